/*
 * Drives CTavrixEvSink from both ends: event text goes in through HandleEvent, Invoke or the fake
 * server's Fire, and the outcome is read from the fake owner as acknowledgements, diagnostics
 * lines and page log rows. The rule tests do without a subscription and call HandleEvent on a sink
 * whose Init found no kept object; Init still gives the sink its links, so it has to come first.
 * The fixture tests add a server and follow the subscription from Init to Exit, with the developer
 * trace and the reference count as further evidence.
 */
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pager/tavrixevsink.h"
#include "platform/tavrix/tavrix.h"
#include "platform/trace/devtrace.h"
#include "store/pagelog.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/faketavrix.h"

namespace {

using Lines = std::vector<std::string>;

// Collects the developer trace while it lives.
class TraceCapture {
public:
    // The lambda keeps this, so the object must stay in place while it is installed, and the
    // destructor has to take it out before the members go.
    TraceCapture() {
        DevTraceSetSink([this](const std::string& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    ~TraceCapture() { DevTraceSetSink({}); }
    // Empties the collection, so a comparison sees just the lines written since the previous Take.
    Lines Take() {
        std::lock_guard lock(m_mutex);
        Lines lines;
        lines.swap(m_lines);
        return lines;
    }

private:
    std::mutex m_mutex;
    Lines m_lines;
};

// One event against one set of settings. resets are the numbers acknowledged at once, lines the
// diagnostics; they are checked apart, since switching diagnostics off must not stop an
// acknowledgement.
struct EventCase {
    const char* name;
    std::string event;
    std::string serverName;
    bool feedback;
    int state;
    bool diagnostics;
    std::vector<int32_t> resets;
    Lines lines;
};

TEST(EventRulesTest, CallSignedAcknowledgesTheMessageOfThisStation) {
    // A call id is the server name, a colon and the message number; a local project has an empty
    // name, so its ids start with the colon. A foreign prefix is dropped in silence: X:2019 at a
    // local station leaves no line. If the prefix fits but the rest is not wholly a decimal number
    // (a minus is allowed), as in :1001junk, nothing is acknowledged and a line says so. With more
    // than three fields the last one counts, so :1 followed later by :7 gives 7; with two the
    // event is ignored.
    const EventCase cases[] = {
        {"local project",
         R"([CallSigned("Meier","x",":42")])",
         "",
         true,
         4,
         true,
         {42},
         {"Morlec: Sign ID=42\n"}},
        {"local id at a server",
         R"([CallSigned("Meier","x",":42")])",
         "Plant_SRV1",
         true,
         5,
         true,
         {},
         {}},
        {"own server",
         R"([CallSigned("Meier","x","Plant_SRV1:42")])",
         "Plant_SRV1",
         true,
         1,
         true,
         {42},
         {"Morlec: Sign ID=42\n"}},
        {"other station",
         R"([CallSigned("Meier","x","Plant_SRV2:42")])",
         "Plant_SRV1",
         true,
         1,
         true,
         {},
         {}},
        {"prefix is case-sensitive",
         R"([CallSigned("Meier","x","plant_srv1:42")])",
         "Plant_SRV1",
         true,
         1,
         true,
         {},
         {}},
        {"server name before a local station's number",
         R"([CallSigned("a","b","X:2019")])",
         "",
         true,
         4,
         true,
         {},
         {}},
        {"no call id form at all", R"([CallSigned("a","b","foo")])", "", true, 4, true, {}, {}},
        {"embedded",
         "Ereignis 17: [CallSigned(\"Meier\",\"x\",\":42\")] um 12:00",
         "",
         true,
         4,
         true,
         {42},
         {"Morlec: Sign ID=42\n"}},
        {"greedy groups take the last field",
         R"([CallSigned("a",":1","b",":7")])",
         "",
         true,
         4,
         true,
         {7},
         {"Morlec: Sign ID=7\n"}},
        {"negative number of a high message",
         R"([CallSigned("a","b",":-2")])",
         "",
         true,
         4,
         true,
         {-2},
         {"Morlec: Sign ID=-2\n"}},
        {"trailing characters",
         R"([CallSigned("a","b",":1001junk")])",
         "",
         true,
         4,
         true,
         {},
         {"Morlec: Sign ID ignored, not a call id of this station\r\n\t:1001junk\n"}},
        {"hexadecimal",
         R"([CallSigned("a","b",":0x3E9")])",
         "",
         true,
         4,
         true,
         {},
         {"Morlec: Sign ID ignored, not a call id of this station\r\n\t:0x3E9\n"}},
        {"blank and sign",
         R"([CallSigned("a","b",": +1002")])",
         "",
         true,
         4,
         true,
         {},
         {"Morlec: Sign ID ignored, not a call id of this station\r\n\t: +1002\n"}},
        {"no digits",
         R"([CallSigned("a","b","Plant_SRV1:")])",
         "Plant_SRV1",
         true,
         1,
         true,
         {},
         {"Morlec: Sign ID ignored, not a call id of this station\r\n\tPlant_SRV1:\n"}},
        {"malformed, diagnostics off",
         R"([CallSigned("a","b",":0x10")])",
         "",
         true,
         4,
         false,
         {},
         {}},
        {"escaped call id",
         R"([CallSigned("a","b","Pl\"a\\nt:5")])",
         "Pl\"a\\nt",
         true,
         1,
         true,
         {5},
         {"Morlec: Sign ID=5\n"}},
        {"feedback off", R"([CallSigned("a","b",":42")])", "", false, 4, true, {}, {}},
        {"standby", R"([CallSigned("a","b",":42")])", "", true, 2, true, {}, {}},
        // Handed over to wait for the state (below), not acknowledged now.
        {"not yet read",
         R"([CallSigned("a","b",":42")])",
         "",
         true,
         -1,
         true,
         {},
         {"Morlec: Sign ID=42\n"}},
        {"diagnostics off", R"([CallSigned("a","b",":42")])", "", true, 4, false, {42}, {}},
        {"two fields only", R"([CallSigned("a",":42")])", "", true, 4, true, {}, {}},
        {"other event", R"([CallRaised("a","b",":42")])", "", true, 4, true, {}, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        owner.Change([&](PagerSnapshot& s) {
            s.m_strServerName = c.serverName;
            s.m_bSignTavrixToCC = c.feedback;
            s.m_nState = c.state;
        });
        owner.SetDiagnostics(c.diagnostics);
        ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
        sink->Init(&owner.Links());  // no kept object: not subscribed, events still handled
        // The return value says nothing about the outcome: ignored events give 0 too.
        EXPECT_EQ(sink->HandleEvent(c.event), 0);
        EXPECT_EQ(owner.Resets(), c.resets);
        EXPECT_EQ(owner.Lines(), c.lines);
        // The sink works on the owner's links, so it is cut off before the owner goes out of
        // scope.
        sink->Exit();
    }
}

TEST(EventRulesTest, StateNotYetReadHandsTheAcknowledgementOverToWaitForIt) {
    FakePagerLinks owner;
    owner.Change([](PagerSnapshot& s) {
        s.m_bSignTavrixToCC = true;
        s.m_nState = kRedundancyNotRead;
    });
    ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
    sink->Init(&owner.Links());
    sink->HandleEvent(R"([CallSigned("a","b",":42")])");
    // Another station's call is still ignored.
    sink->HandleEvent(R"([CallSigned("a","b","Plant_SRV1:43")])");
    // While the state is unread, 42 must turn up here and not in Resets. The server name is empty,
    // so 43 with its Plant_SRV1 prefix fails the station check, which applies in this state too.
    EXPECT_EQ(owner.OnceActive(), std::vector<int32_t>{42});
    EXPECT_TRUE(owner.Resets().empty());
    sink->Exit();
}

TEST(EventRulesTest, NumberNotInCatalogueIsLeftToTheLink) {
    // The owner looks the number up; a miss changes nothing, the Sign ID line stays.
    FakePagerLinks owner;
    // 99 is missing from this catalogue on purpose: the sink passes the number on without knowing
    // whether it exists, and Resets records the request, not its success.
    owner.SetCatalogue({42});
    owner.Change([](PagerSnapshot& s) {
        s.m_bSignTavrixToCC = true;
        s.m_nState = kRedundancySingleStation;
    });
    ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
    sink->Init(&owner.Links());
    sink->HandleEvent(R"([CallSigned("a","b",":99")])");
    EXPECT_EQ(owner.Resets(), std::vector<int32_t>{99});
    EXPECT_EQ(owner.Lines(), Lines{"Morlec: Sign ID=99\n"});
    sink->Exit();
}

// One event, a change to the common settings, and the row expected. number is the one handed on,
// also when it has to wait for the state; it is 0 when the sink stops the call, with the reason in
// detail. With logged false the members after it are not looked at.
struct RowCase {
    const char* name;
    std::string event;
    std::function<void(PagerSnapshot&)> settings;
    bool logged;
    std::string recipient;
    std::string callId;
    int64_t number;
    std::string detail;
};

// Every CallSigned is on record with the recipient it names, the call and, when the sink
// does not hand it on to be acknowledged, why not; other events leave no row.
TEST(EventRulesTest, EveryCallSignedIsLoggedWithWhatTheSinkMadeOfIt) {
    const auto none = [](PagerSnapshot&) {};
    const RowCase cases[] = {
        {"handed on", R"([CallSigned("Meier","x",":42")])", none, true, "Meier", ":42", 42, ""},
        {"escaped recipient", R"([CallSigned("M\"ei\\er","x",":42")])", none, true, "M\"ei\\er",
         ":42", 42, ""},
        {"feedback off", R"([CallSigned("Meier","x",":42")])",
         [](PagerSnapshot& s) { s.m_bSignTavrixToCC = false; }, true, "Meier", ":42", 0,
         "feedback to WinCC off"},
        {"another instance runs the project", R"([CallSigned("Meier","x",":42")])",
         [](PagerSnapshot& s) { s.m_bProjectOwned = false; }, true, "Meier", ":42", 0,
         "project run by another instance"},
        {"standby", R"([CallSigned("Meier","x",":42")])",
         [](PagerSnapshot& s) { s.m_nState = kRedundancyStandby; }, true, "Meier", ":42", 0,
         "station not active (redundancy state 2)"},
        {"another station's call", R"([CallSigned("Meier","x","Plant_SRV2:42")])", none, true,
         "Meier", "Plant_SRV2:42", 0, "call of another station"},
        {"no form of a call id", R"([CallSigned("Meier","x","foo")])", none, true, "Meier", "foo",
         0, "call of another station"},
        {"no call id of this station", R"([CallSigned("Meier","x",":0x2A")])", none, true, "Meier",
         ":0x2A", 0, "Sign ID ignored, not a call id of this station"},
        {"state not yet read", R"([CallSigned("Meier","x",":42")])",
         [](PagerSnapshot& s) { s.m_nState = kRedundancyNotRead; }, true, "Meier", ":42", 42,
         "waits for the redundancy state"},
        {"no recipient named", R"([CallSigned("","x",":42")])", none, true, "", ":42", 42, ""},
        {"other event", R"([CallRaised("Meier","x",":42")])", none, false, "", "", 0, ""},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        // The common values come first and the case's change last, so a case can take back one of
        // them, such as the feedback flag.
        owner.Change([&](PagerSnapshot& s) {
            s.m_bSignTavrixToCC = true;
            s.m_nState = kRedundancySingleStation;
            s.m_strProject = "C:\\Projekte\\Linie1\\Linie1.MCP";
            c.settings(s);
        });
        ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
        sink->Init(&owner.Links());
        sink->HandleEvent(c.event);
        sink->Exit();
        const auto rows = owner.Recorder().Rows();
        if (!c.logged) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        const PageLogEntry& row = rows[0];
        EXPECT_EQ(row.step, PageStep::kCallSigned);
        EXPECT_EQ(row.project, "C:\\Projekte\\Linie1\\Linie1.MCP");
        EXPECT_EQ(row.recipient, c.recipient);
        EXPECT_EQ(row.callId, c.callId);
        EXPECT_EQ(row.messageNumber, c.number);
        EXPECT_EQ(row.detail, c.detail);
        // The sink leaves the time at 0, and none of its reasons for not acknowledging counts as a
        // fault.
        EXPECT_EQ(row.at, 0);
        EXPECT_FALSE(PageLogIsFault(row));
    }
}

class SinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_owner.SetTavrix(NewFakeTavrixObject(m_server));
        // Feedback and an active state are set here, so a missing acknowledgement in these tests
        // points to the subscription or the stop, not to the settings.
        m_owner.Change([](PagerSnapshot& s) {
            s.m_bSignTavrixToCC = true;
            s.m_nState = kRedundancyMaster;
        });
    }

    // The order of these members matters, as they are destroyed in reverse: the trace is taken out
    // first, then the sink reference is released, and the owner whose links the sink uses goes
    // after it.
    std::shared_ptr<FakeTavrixServer> m_server = std::make_shared<FakeTavrixServer>();
    FakePagerLinks m_owner;
    ComPtr<CTavrixEvSink> m_sink = CTavrixEvSink::Create();
    TraceCapture m_trace;
};

TEST_F(SinkTest, InitSubscribesAndExitUnsubscribes) {
    ASSERT_TRUE(m_sink->Init(&m_owner.Links()));
    EXPECT_TRUE(m_sink->IsSubscribed());
    EXPECT_EQ(m_server->SinkCount(), 1u);
    EXPECT_EQ(m_trace.Take(), Lines{"CTavrixEvSink::Init\n"});
    // The subscription holds no reference of its own: ours and the one AddRef adds.
    EXPECT_EQ(m_sink->AddRef(), 2u);
    m_sink->Release();

    m_server->Fire(R"([CallSigned("Meier","x",":42")])");
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{42});

    m_sink->Exit();
    EXPECT_FALSE(m_sink->IsSubscribed());
    EXPECT_EQ(m_server->SinkCount(), 0u);
    EXPECT_EQ(m_trace.Take(), Lines{"CTavrixEvSink::Exit\n"});
    EXPECT_EQ(m_sink->AddRef(), 2u);
    m_sink->Release();

    // A second Exit only writes its trace line; events reach no owner any more.
    m_sink->Exit();
    EXPECT_EQ(m_trace.Take(), Lines{"CTavrixEvSink::Exit\n"});
    // Two Exits but one Unadvise: the first ended the subscription, so the second had nothing to
    // give back.
    EXPECT_EQ(m_server->UnadviseCalls(), 1);
    m_sink->HandleEvent(R"([CallSigned("Meier","x",":43")])");
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{42});
}

// Both failures look alike from outside: Init returns false and writes the same trace line. The
// reference count must come out of them unchanged, and the Exit that follows must not call
// Unadvise, as there is no subscription to end. Each round has its own sink and owner; the trace
// is the fixture's.
TEST_F(SinkTest, SubscriptionFailures) {
    struct Case {
        const char* name;
        bool keptObject;
        HRESULT adviseError;
    } const cases[] = {
        {"no kept object", false, S_OK},
        {"advise refused", true, CONNECT_E_ADVISELIMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePagerLinks owner;
        auto server = std::make_shared<FakeTavrixServer>();
        server->adviseError = c.adviseError;
        if (c.keptObject) owner.SetTavrix(NewFakeTavrixObject(server));
        ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
        EXPECT_FALSE(sink->Init(&owner.Links()));
        EXPECT_FALSE(sink->IsSubscribed());
        EXPECT_EQ(m_trace.Take(),
                  (Lines{"CTavrixEvSink::Init\n", "AfxConnectionAdvise failed !\n"}));
        EXPECT_EQ(sink->AddRef(), 2u);
        sink->Release();
        sink->Exit();
        EXPECT_EQ(m_trace.Take(), Lines{"CTavrixEvSink::Exit\n"});
        EXPECT_EQ(server->UnadviseCalls(), 0);
    }
}

TEST_F(SinkTest, UnadviseRefusedKeepsTheCookie) {
    ASSERT_TRUE(m_sink->Init(&m_owner.Links()));
    m_server->unadviseError = E_FAIL;
    m_trace.Take();
    m_sink->Exit();
    EXPECT_EQ(m_trace.Take(), (Lines{"CTavrixEvSink::Exit\n", "AfxConnectionUnadvise failed !\n"}));
    EXPECT_TRUE(m_sink->IsSubscribed());
    // Still ours alone, though the server would deliver to it.
    EXPECT_EQ(m_sink->AddRef(), 2u);
    m_sink->Release();
    // The server gives up the subscription before the sink goes.
    std::lock_guard lock(m_server->m_mutex);
    m_server->sinks.clear();
}

TEST_F(SinkTest, AnswersOnlyItsEventInterfaceAndMethod) {
    ComPtr<IUnknown> events;
    EXPECT_EQ(m_sink->QueryInterface(DIID_ITavrixEvents, events.ReceiveVoid()), S_OK);
    EXPECT_EQ(events.Get(), static_cast<IDispatchSink*>(m_sink.Get()));
    ComPtr<IUnknown> other;
    EXPECT_EQ(m_sink->QueryInterface(IID_ITavrixCommand, other.ReceiveVoid()), E_NOINTERFACE);
    EXPECT_FALSE(other);

    ASSERT_TRUE(m_sink->Init(&m_owner.Links()));
    // Starts at a value other than the expected one, so the 0 below proves that Invoke wrote it.
    int32_t result = -1;
    // The text is the same as in the accepted call below, so the dispatch id alone makes the
    // difference.
    EXPECT_EQ(m_sink->Invoke(2, R"([CallSigned("a","b",":42")])", &result), DISP_E_MEMBERNOTFOUND);
    EXPECT_TRUE(m_owner.Resets().empty());
    EXPECT_EQ(m_sink->Invoke(kTavrixDispIdHandleEvent, R"([CallSigned("a","b",":42")])", &result),
              S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{42});
    m_sink->Exit();
}

TEST_F(SinkTest, ExitFromWithinAnEventReturns) {
    // An owner that ends the subscription while it acknowledges, as a closing window might.
    class ClosingPagerLinks : public FakePagerLinks {
    public:
        // A plain pointer: the fixture keeps the reference, and the sink outlives this local
        // owner. The subscription must therefore be gone when the test ends, which the Exit inside
        // the event takes care of.
        CTavrixEvSink* sink = nullptr;
        bool AcknowledgeInWinCC(int32_t number) override {
            // Runs on the stack of the event being handled: an Exit that waited for running events
            // to finish would wait for itself and hang.
            sink->Exit();
            return FakePagerLinks::AcknowledgeInWinCC(number);
        }
    } owner;
    owner.SetTavrix(NewFakeTavrixObject(m_server));
    owner.Change([](PagerSnapshot& s) {
        s.m_bSignTavrixToCC = true;
        s.m_nState = kRedundancyMaster;
    });
    owner.sink = m_sink.Get();
    ASSERT_TRUE(m_sink->Init(&owner.Links()));
    m_server->Fire(R"([CallSigned("a","b",":42")])");
    // The acknowledgement goes on after Exit has returned, so 42 is recorded although the
    // subscription is gone; 43 afterwards reaches nobody.
    EXPECT_EQ(owner.Resets(), std::vector<int32_t>{42});
    EXPECT_FALSE(m_sink->IsSubscribed());
    m_server->Fire(R"([CallSigned("a","b",":43")])");
    EXPECT_EQ(owner.Resets(), std::vector<int32_t>{42});
}

// Stop and Exit end different things: after Stop and Join the sink is still on the server's list
// but drops the event, and Exit is what takes it off. The stop is final, so a later Init is
// refused and adds no subscription.
TEST_F(SinkTest, AStoppedSinkHandsNoEventOnAndStaysSubscribedUntilExit) {
    ASSERT_TRUE(m_sink->Init(&m_owner.Links()));
    m_sink->Stop();
    m_sink->Join();
    m_server->Fire(R"([CallSigned("Meier","x",":42")])");
    EXPECT_TRUE(m_owner.Resets().empty());
    EXPECT_TRUE(m_sink->IsSubscribed());
    m_trace.Take();
    m_sink->Exit();
    EXPECT_FALSE(m_sink->IsSubscribed());
    EXPECT_EQ(m_server->SinkCount(), 0u);
    EXPECT_EQ(m_trace.Take(), Lines{"CTavrixEvSink::Exit\n"});
    // A stopped sink subscribes no more.
    EXPECT_FALSE(m_sink->Init(&m_owner.Links()));
    EXPECT_EQ(m_server->SinkCount(), 0u);
}

}  // namespace

// The parts of a station stop in their one order while a storm runs through all of them: the
// link on the in-process runtime delivers notifications into the forwarder, which appends to
// the outbox, whose sender delivers; Tavrix events arrive at the sink on threads of their own
// and go to the acknowledgement keeper, which acknowledges at the link; a window thread
// supervises the keeper and the outbox. The parts stop link, keeper, sink, outbox while all of
// it goes on. Every part's outward calls are watched: none begins once the part has joined,
// none reaches WinCC through a stopped link, and every command the outbox took before its
// Stop is delivered or waits in its journal. Run under ThreadSanitizer this shows the stop
// protocol's locking.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/settingmodes.h"
#include "lib/utils/diagnostics.h"
#include "pager/alarmforwarder.h"
#include "pager/outbox.h"
#include "platform/clock/systemclock.h"
#include "platform/fs/posixfs.h"
#include "pager/pagerlinks.h"
#include "pager/pagersnapshot.h"
#include "pager/servername.h"
#include "pager/tavrixevsink.h"
#include "platform/com/com.h"
#include "platform/tavrix/tavrix.h"
#include "platform/trace/devtrace.h"
#include "sim/wincc/inprocess.h"
#include "store/pagerecorder.h"
#include "store/stationstore.h"
#include "tests/support/fakepagerecorder.h"
#include "tests/support/faketavrix.h"
#include "tests/support/pollutil.h"
#include "tests/support/tempfolder.h"
#include "store/stationstore.h"
#include "wincc/winccackkeeper.h"
#include "wincc/winccif.h"

namespace {

constexpr uint32_t kMessages = 200;
const char* const kProject = "C:\\Projekte\\Halt\\Halt.MCP";
const char* const kServer = "Plant_SRV1";

// Counts the calls through one seam, and those that begin once the part behind it has ended.
struct CallWatch {
    std::atomic<bool> ended{false};
    std::atomic<long> calls{0};
    std::atomic<long> late{0};

    void Enter() {
        if (ended) ++late;
        ++calls;
    }
};

// The keeper's page log rows; this test counts calls, not rows.
class NoRows : public IPageRecorder {
public:
    void Record(PageLogEntry /*entry*/) override {}
};

// The link's calls into the forwarder.
class WatchedHandler : public IWinCCAlarmHandler {
public:
    WatchedHandler(IWinCCAlarmHandler& inner, CallWatch& watch) : m_inner(inner), m_watch(watch) {}
    void OnShutdown() override {
        m_watch.Enter();
        m_inner.OnShutdown();
    }
    void OnAlarmNew(CWinCCAlarm alarm) override {
        m_watch.Enter();
        m_inner.OnAlarmNew(std::move(alarm));
    }
    void OnAlarmSigned(CWinCCAlarm alarm) override {
        m_watch.Enter();
        m_inner.OnAlarmSigned(std::move(alarm));
    }
    void OnAlarmGone(CWinCCAlarm alarm) override {
        m_watch.Enter();
        m_inner.OnAlarmGone(std::move(alarm));
    }
    void OnAlarmNotConfigured(int32_t number, uint32_t state) override {
        m_watch.Enter();
        m_inner.OnAlarmNotConfigured(number, state);
    }

private:
    IWinCCAlarmHandler& m_inner;
    CallWatch& m_watch;
};

// The keeper's calls into the link, with the answers the link gave once it had ended.
class WatchedAckLink : public IWinCCAckLink {
public:
    explicit WatchedAckLink(CallWatch& watch) : m_watch(watch) {}
    void Attach(IWinCCAckLink& inner) { m_inner = &inner; }
    WinCCAckResult TryAcknowledge(int32_t number, std::string* reason) override {
        m_watch.Enter();
        const bool linkEnded = linkJoined;
        const WinCCAckResult result = m_inner->TryAcknowledge(number, reason);
        if (linkEnded && result != WinCCAckResult::kLinkDown) ++answeredAfterLinkEnded;
        return result;
    }

    std::atomic<bool> linkJoined{false};
    std::atomic<long> answeredAfterLinkEnded{0};

private:
    CallWatch& m_watch;
    IWinCCAckLink* m_inner = nullptr;
};

// The sink's calls into the keeper.
class WatchedAcknowledger : public IWinCCAcknowledger {
public:
    WatchedAcknowledger(IWinCCAcknowledger& inner, CallWatch& watch)
        : m_inner(inner), m_watch(watch) {}
    bool AcknowledgeInWinCC(int32_t number) override {
        m_watch.Enter();
        return m_inner.AcknowledgeInWinCC(number);
    }
    void AcknowledgeOnceActive(int32_t number) override {
        m_watch.Enter();
        m_inner.AcknowledgeOnceActive(number);
    }

private:
    IWinCCAcknowledger& m_inner;
    CallWatch& m_watch;
};

// Keeps the outbox's lines; every other line is dropped, as the storm writes many.
class OutboxLines : public IDiagnostics {
public:
    bool IsDiagnosticsOn() override { return false; }
    void WriteDiagnostics(const std::string& text) override {
        if (text.rfind("Morlec: Outbox", 0) != 0) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(text);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

PagerSnapshot ForwardingEverything() {
    PagerSnapshot settings;
    settings.m_bSendAllMessages = true;
    settings.m_strDefaultTarget = "Meier";
    settings.m_nHandleSigning = kSigningAsAcknowledgement;
    settings.m_nHandleGoing = kGoingAsGoneEvent;
    settings.m_bSignTavrixToCC = true;
    settings.m_strServerName = kServer;
    settings.m_nState = kRedundancyMaster;
    return settings;
}

TEST(StopOrder, PartsStoppedInOrderDuringAStormTakeNoCallAndLoseNoCommand) {
    DevTraceSetSink([](const std::string&) {});
    TempFolder folder("morlec-stop-order");
    ASSERT_TRUE(folder.Valid());
    CPosixFs storeFiles;
    std::unique_ptr<CStationStore> store;
    ASSERT_TRUE(CStationStore::Open(storeFiles, folder.File("station.db"), "", store).usable);
    auto server = std::make_shared<FakeTavrixServer>();
    RegisterFakeTavrix(server);

    CSystemClock clock;
    OutboxLines diagnostics;
    CPagerSnapshotBoard settings;
    settings.Publish(ForwardingEverything());
    CKeptTavrix tavrix;
    tavrix.Set(NewFakeTavrixObject(server));

    CallWatch toForwarder, toLink, toKeeper, toServer;
    std::atomic<long> delivered{0};
    // Delivery fails now and then, so the sender also waits out its (short) retry delays.
    CPagerOutbox outbox(
        diagnostics,
        [&](const std::string&, bool&) -> std::string {
            toServer.Enter();
            if (toServer.calls % 50 == 0) throw ComError(RPC_E_SERVER_UNAVAILABLE);
            ++delivered;
            return "OK";
        },
        clock, PagerRetryDelays{1, 4});
    outbox.OpenStore(*store);
    FakePageRecorder recorder;
    CAlarmForwarder forwarder(settings, diagnostics, outbox, recorder);
    WatchedHandler handler(forwarder, toForwarder);
    OdkInProcess backend;
    CWinCCInterface link(handler, diagnostics, backend);
    WatchedAckLink ackLink(toLink);
    ackLink.Attach(link);
    std::unique_ptr<CStationStore> ackStore;
    ASSERT_TRUE(CStationStore::OpenMemory(ackStore).usable);
    NoRows ackRows;
    CWinCCAckKeeper keeper(ackLink, *ackStore, ackRows, diagnostics, clock, 60000);
    WatchedAcknowledger acknowledger(keeper, toKeeper);
    const PagerLinks links{settings, diagnostics, tavrix, acknowledger, recorder};
    ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();

    backend.Engine().Run(wsim::GenerateProject(kMessages), kProject);
    ASSERT_TRUE(link.Connection().OpenProject(kProject));
    ASSERT_TRUE(link.GetClassList());
    ASSERT_TRUE(link.GetAlarmList(0, 0));
    ASSERT_TRUE(link.Connection().Connect(""));
    ASSERT_TRUE(sink->Init(&links));
    outbox.Start();

    std::atomic<bool> stop{false};
    std::atomic<long> stormRounds{0};
    std::atomic<long> invoked{0};
    std::thread runtime([&] {
        while (!stop) {
            backend.Engine().Storm(50);
            // Paced by the callback thread, so the storm lasts as long as its handling.
            backend.WaitIdle();
            ++stormRounds;
        }
    });
    std::vector<std::thread> events;
    for (int t = 0; t < 2; ++t) {
        events.emplace_back([&, t] {
            // The server's threads keep delivering, also after the subscription ended.
            ComPtr<CTavrixEvSink> mine = sink;
            int32_t number = 1 + t;
            while (!stop) {
                const std::string id = PagerClientCallId(kServer, number);
                int32_t result = 0;
                mine->Invoke(kTavrixDispIdHandleEvent, "[CallSigned(\"a\",\"b\",\"" + id + "\")]",
                             &result);
                ++invoked;
                number = number % static_cast<int32_t>(kMessages) + 1;
            }
        });
    }
    std::thread window([&] {
        while (!stop) {
            keeper.Supervise(true, true);
            outbox.ServerBack();
            (void)outbox.GetState();
            std::this_thread::yield();
        }
    });

    // Everything runs before the first part stops.
    ASSERT_TRUE(PollUntil(
        [&] {
            return toForwarder.calls > 3000 && delivered > 500 && toLink.calls > 50 &&
                   toKeeper.calls > 50;
        },
        std::chrono::milliseconds(120000)));

    link.Stop();
    link.Join();
    toForwarder.ended = true;
    ackLink.linkJoined = true;
    const size_t acksAsked = backend.Engine().Journal().size();
    keeper.Stop();
    keeper.Join();
    toLink.ended = true;
    sink->Exit();
    toKeeper.ended = true;
    const long committed = toForwarder.calls;
    outbox.Stop();
    outbox.Join();
    toServer.ended = true;
    const long deliveriesAtEnd = toServer.calls;
    const size_t waiting = outbox.GetState().waiting;

    // The storm and the events go on a while against the stopped parts.
    const long roundsAtEnd = stormRounds;
    const long invokedAtEnd = invoked;
    EXPECT_TRUE(
        PollUntil([&] { return stormRounds > roundsAtEnd + 5 && invoked > invokedAtEnd + 200; },
                  std::chrono::milliseconds(60000)));
    stop = true;
    runtime.join();
    for (std::thread& thread : events) thread.join();
    window.join();

    EXPECT_EQ(toForwarder.late, 0);
    EXPECT_EQ(toLink.late, 0);
    EXPECT_EQ(toKeeper.late, 0);
    EXPECT_EQ(toServer.late, 0);
    EXPECT_EQ(toServer.calls, deliveriesAtEnd);
    EXPECT_EQ(ackLink.answeredAfterLinkEnded, 0);
    EXPECT_EQ(backend.Engine().Journal().size(), acksAsked);
    EXPECT_FALSE(sink->IsSubscribed());
    // Every notification that reached the forwarder made one command, and the outbox took
    // each of them: each was delivered once, or waits in the store for the next start.
    EXPECT_EQ(delivered + static_cast<long>(waiting), committed);
    for (const std::string& line : diagnostics.Lines()) {
        EXPECT_EQ(line.find("refused"), std::string::npos) << line;
    }
    CPagerOutbox next(
        diagnostics, [](const std::string&, bool&) { return std::string("OK"); }, clock);
    next.OpenStore(*store);
    EXPECT_EQ(next.GetState().waiting, waiting);
    RecordProperty("commands", static_cast<int>(committed));
    RecordProperty("waiting", static_cast<int>(waiting));

    sink.Reset();
    tavrix.Set({});
    ComUnregisterClass(CLSID_Tavrix);
    DevTraceSetSink({});
}

}  // namespace

/*
 * Drives the renewal of the kept Tavrix object and its event sink against a fake server that can
 * restart, refuse to create an object, refuse a subscription or break an object with an answer.
 * The fixture first brings object, recipient list and sink into working order. A test then damages
 * something and calls Supervise in place of the regular tick. The outcome is read from the owner's
 * log lines and resets and from the server's counts of objects and sinks.
 */
#include "pager/tavrixrenewal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pager/targetlist.h"
#include "platform/tavrix/tavrix.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/faketavrix.h"

namespace {

using Lines = std::vector<std::string>;

// The escape is one Latin-1 byte and ends after E4 because the next letter, n, is no hex digit.
// Lines are compared whole, so the final newline counts too.
const char* const kRenewedLine =
    "Morlec: Tavrix-Verbindung neu aufgebaut, Ereignisse abonniert, Empf\xE4ngerliste gelesen\n";

class RenewalTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFakeTavrix(m_server);
        m_server->targetTable = "Meier\t1\t2\t3\t4\r\n";
        m_owner.Change([](PagerSnapshot& s) {
            s.m_nState = kRedundancyMaster;
            s.m_bSignTavrixToCC = true;
        });
        // 42 is the one known message number, the same that Acknowledge puts behind the colon.
        m_owner.SetCatalogue({42});
        // The start: kept object, recipient list, sink.
        ASSERT_TRUE(PagerKeepObject(m_owner.Links(), m_targets, nullptr));
        ASSERT_TRUE(m_sink->Init(&m_owner.Links()));
    }
    void TearDown() override {
        // The subscription ends while the owner still holds the object; the object goes next and
        // the class registration last.
        if (m_sink) m_sink->Exit();
        m_owner.SetTavrix({});
        ComUnregisterClass(CLSID_Tavrix);
    }
    void Acknowledge() { m_server->Fire(R"([CallSigned("Meier","x",":42")])"); }

    std::shared_ptr<FakeTavrixServer> m_server = std::make_shared<FakeTavrixServer>();
    FakePagerLinks m_owner;
    CStringArray m_targets;
    ComPtr<CTavrixEvSink> m_sink = CTavrixEvSink::Create();
    // Built from the owner's links, so m_owner has to stay declared above it.
    CTavrixRenewal m_renewal{m_owner.Links()};
};

TEST_F(RenewalTest, WorkingObjectAndSinkAreLeftAlone) {
    EXPECT_FALSE(m_renewal.NeedsRenewal(m_sink));
    for (int tick = 0; tick < 3; ++tick) EXPECT_FALSE(m_renewal.Supervise(m_sink, m_targets));
    EXPECT_EQ(m_server->ObjectsCreated(), 1);
    EXPECT_TRUE(m_owner.Lines().empty());
    // Asking the object is no command to the server.
    EXPECT_EQ(m_server->Commands(), Lines{"[GetValue(Setup.Targets)]"});
}

TEST_F(RenewalTest, AfterARestartAcknowledgementsArriveAgainAndTheListIsRead) {
    m_server->Restart();
    m_server->targetTable = "Schulz\t1\t2\t3\t4\r\n";
    Acknowledge();
    // The restart ended the old subscription, so this acknowledgement reaches nobody and resets
    // nothing.
    EXPECT_TRUE(m_owner.Resets().empty());
    EXPECT_TRUE(m_renewal.NeedsRenewal(m_sink));

    EXPECT_TRUE(m_renewal.Supervise(m_sink, m_targets));
    EXPECT_EQ(m_owner.Lines(), Lines{kRenewedLine});
    EXPECT_EQ(m_targets, Lines{"Schulz"});
    // The object from before the restart is released, not kept beside the new one.
    EXPECT_EQ(m_server->ObjectsAlive(), 1);
    EXPECT_EQ(m_server->SinkCount(), 1u);
    Acknowledge();
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{42});

    // Every restart is one renewal with one line.
    m_server->Restart();
    EXPECT_TRUE(m_renewal.Supervise(m_sink, m_targets));
    EXPECT_FALSE(m_renewal.Supervise(m_sink, m_targets));
    // The middle line comes from the Acknowledge between the two renewals.
    EXPECT_EQ(m_owner.Lines(), (Lines{kRenewedLine, "Morlec: Sign ID=42\n", kRenewedLine}));
}

TEST_F(RenewalTest, FailedAttemptsWriteOneLineAndAreRepeated) {
    m_server->Restart();
    m_server->createError = CO_E_SERVER_EXEC_FAILURE;
    for (int tick = 0; tick < 3; ++tick) EXPECT_FALSE(m_renewal.Supervise(m_sink, m_targets));
    // Three failed ticks share one line. 80080005 is CO_E_SERVER_EXEC_FAILURE in hexadecimal.
    EXPECT_EQ(m_owner.Lines(), Lines{"Morlec: Tavrix-Verbindung verloren, Neuaufbau "
                                     "fehlgeschlagen: COM error 80080005\n"});
    EXPECT_FALSE(m_owner.GetTavrix());
    // The list of the server that went away is kept.
    EXPECT_EQ(m_targets, Lines{"Meier"});

    m_server->createError = S_OK;
    m_server->adviseError = CONNECT_E_ADVISELIMIT;
    // Creating works now but subscribing does not. That is still no renewal, and it belongs to the
    // same outage, so no second line is written.
    EXPECT_FALSE(m_renewal.Supervise(m_sink, m_targets));
    EXPECT_EQ(m_owner.Lines().size(), 1u);

    m_server->adviseError = S_OK;
    EXPECT_TRUE(m_renewal.Supervise(m_sink, m_targets));
    EXPECT_EQ(m_owner.Lines().back(), kRenewedLine);
    Acknowledge();
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{42});
}

TEST_F(RenewalTest, ObjectBrokenByAnAnswerIsMadeAgainOnce) {
    m_server->targetsBreakObject = true;
    CStringArray targets{"alt"};
    // The list request breaks the kept object...
    EXPECT_FALSE(UpdateTargetList(m_owner.Links(), targets));
    EXPECT_TRUE(m_renewal.NeedsRenewal(m_sink));
    // ...and the renewal leaves a working one, although its own list request breaks the
    // first object it makes.
    EXPECT_TRUE(m_renewal.Supervise(m_sink, targets));
    // The renewal's own list request got no list either, so the caller's entries stay. Supervise
    // still reports success, because object and sink work.
    EXPECT_EQ(targets, Lines{"alt"});
    EXPECT_FALSE(m_renewal.NeedsRenewal(m_sink));
    EXPECT_EQ(m_server->SinkCount(), 1u);
    Acknowledge();
    EXPECT_EQ(m_owner.Resets(), std::vector<int32_t>{42});
}

TEST(KeptObjectLostTest, AbsentOrWithoutConnectionPointCountsAsLost) {
    EXPECT_TRUE(PagerKeptObjectLost(nullptr));
    auto server = std::make_shared<FakeTavrixServer>();
    ComPtr<IUnknown> object = NewFakeTavrixObject(server);
    EXPECT_FALSE(PagerKeptObjectLost(object.Get()));
    server->Restart();
    // The pointer is still set after the restart; being non-null is not enough to count as kept.
    EXPECT_TRUE(PagerKeptObjectLost(object.Get()));
}

}  // namespace

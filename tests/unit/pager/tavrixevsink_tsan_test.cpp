#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/settingmodes.h"
#include "pager/alarmforwarder.h"
#include "pager/tavrixevsink.h"
#include "platform/tavrix/tavrix.h"
#include "platform/trace/devtrace.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/faketavrix.h"

namespace {

// An owner that notices any use after the sink's Exit returned.
class WatchedPagerLinks : public FakePagerLinks {
public:
    std::atomic<bool> gone{false};
    // Counts snapshot reads and acknowledgements made after gone was set. Mutable, because the
    // snapshot is read through a const method.
    mutable std::atomic<int> lateUses{0};

    bool IsDiagnosticsOn() override {
        if (gone) lateUses++;
        return FakePagerLinks::IsDiagnosticsOn();
    }
    bool AcknowledgeInWinCC(int32_t number) override {
        if (gone) lateUses++;
        return FakePagerLinks::AcknowledgeInWinCC(number);
    }
};

TEST(SinkThreadsTest, EventsWhileSettingsChangeAndExitRuns) {
    DevTraceSetSink([](const std::string&) {});
    auto server = std::make_shared<FakeTavrixServer>();
    RegisterFakeTavrix(server);
    auto owner = std::make_unique<WatchedPagerLinks>();
    owner->SetTavrix(NewFakeTavrixObject(server));
    owner->Change([](PagerSnapshot& s) {
        s.m_bSignTavrixToCC = true;
        s.m_nState = kRedundancyMaster;
        s.m_strServerName = "Plant_SRV1";
        s.m_nHandleSigning = kSigningAsAcknowledgement;
    });
    ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
    ASSERT_TRUE(sink->Init(&owner->Links()));

    std::atomic<bool> stop{false};
    std::atomic<int> handled{0};
    std::vector<std::thread> events;
    for (int t = 0; t < 3; ++t) {
        events.emplace_back([&, t] {
            // Events keep coming through the sink's interface, as the server's threads
            // would deliver them, also after the subscription ended.
            ComPtr<CTavrixEvSink> mine = sink;
            while (!stop) {
                int32_t result = 0;
                std::string id = (t == 0 ? "Plant_SRV1:" : ":") + std::to_string(handled.load());
                mine->Invoke(1, "[CallSigned(\"a\",\"b\",\"" + id + "\")]", &result);
                handled++;
            }
        });
    }
    owner->Outbox().Start();
    std::thread alarms([&] {
        // The link's thread sends alarm commands with the same settings meanwhile; the
        // outbox's sender delivers them on a thread of its own.
        CAlarmForwarder forwarder((*owner).Settings(), (*owner), owner->Outbox(),
                                  owner->Recorder());
        CWinCCAlarm alarm;
        alarm.SetNumber(7);
        alarm.m_bActive = true;
        alarm.m_strTarget = "Meier";
        for (int i = 0; i < 200 && !stop; ++i) {
            forwarder.OnAlarmNew(alarm);
            forwarder.OnAlarmSigned(alarm);
        }
    });

    // The window thread changes the settings while events arrive.
    for (int i = 0; handled < 500 || i < 200; ++i) {
        owner->Change([i](PagerSnapshot& s) {
            s.m_strServerName = i % 2 ? "Plant_SRV1" : "";
            s.m_nState = i % 3 ? kRedundancyMaster : kRedundancyStandby;
            s.m_strTxtComming = std::string(static_cast<size_t>(i % 40), 'K');
        });
        owner->SetDiagnostics(i % 2 == 0);
    }
    alarms.join();
    owner->Outbox().Stop();
    owner->Outbox().Join();
    sink->Exit();
    owner->gone = true;
    // Events that arrive after Exit must not reach the owner.
    int after = handled;
    while (handled < after + 100) std::this_thread::yield();
    stop = true;
    for (auto& thread : events) thread.join();

    EXPECT_EQ(owner->lateUses, 0);
    EXPECT_FALSE(owner->Resets().empty());
    EXPECT_EQ(server->SinkCount(), 0u);
    owner.reset();
    ComUnregisterClass(CLSID_Tavrix);
    DevTraceSetSink({});
}

}  // namespace

// Test pages from two threads while the outbox's own threads deliver them and the event sink
// takes their acknowledgements on a server's thread: every page is sent once with a call id
// of its own, and nothing reaches WinCC.

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pager/tavrixevsink.h"
#include "pager/testpage.h"
#include "platform/tavrix/tavrix.h"
#include "platform/trace/devtrace.h"
#include "tests/support/fakepagerlinks.h"
#include "tests/support/faketavrix.h"

namespace {

TEST(TestPageThreadsTest, PagesFromTwoThreadsWhileTheOutboxDeliversAndTheSinkSigns) {
    DevTraceSetSink([](const std::string&) {});
    auto server = std::make_shared<FakeTavrixServer>();
    RegisterFakeTavrix(server);
    FakePagerLinks owner;
    owner.Change([](PagerSnapshot& s) {
        s.m_strServerName = "Plant_SRV1";
        s.m_nState = kRedundancyMaster;
        s.m_bSignTavrixToCC = true;
    });
    ComPtr<CTavrixEvSink> sink = CTavrixEvSink::Create();
    sink->Init(&owner.Links());
    CTestPageSender sender(owner.Outbox(), owner.Recorder());
    owner.Outbox().Start();

    constexpr int kPerThread = 50;
    std::vector<std::thread> senders;
    std::vector<std::vector<std::string>> ids(2);
    for (int t = 0; t < 2; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const TestPageResult result =
                    sender.Send(owner.GetPagerSnapshot(), "Meier", "Test", 1000 + i);
                ids[t].push_back(result.callId);
            }
        });
    }
    // The acknowledgements of pages already queued come on a thread of the server's.
    std::atomic<bool> stop{false};
    std::thread signer([&] {
        int n = 1;
        while (!stop) {
            sink->HandleEvent("[CallSigned(\"Meier\",\"x\",\"Plant_SRV1:test-1000-" +
                              std::to_string(n++ % 100 + 1) + "\")]");
        }
    });
    for (std::thread& thread : senders) thread.join();
    ASSERT_TRUE(owner.Outbox().WaitDrained(10000));
    stop = true;
    signer.join();
    owner.Outbox().Stop();
    owner.Outbox().Join();
    sink->Exit();

    std::set<std::string> unique;
    for (const auto& mine : ids) unique.insert(mine.begin(), mine.end());
    EXPECT_EQ(unique.size(), size_t{2 * kPerThread});
    EXPECT_EQ(server->Commands().size(), size_t{2 * kPerThread});
    EXPECT_TRUE(owner.Resets().empty());
    EXPECT_TRUE(owner.OnceActive().empty());
    ComUnregisterClass(CLSID_Tavrix);
}

}  // namespace

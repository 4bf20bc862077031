// The sending link in front of a recording viewer: messages reach the viewer in their order
// on the sender's own thread, the viewer is looked up once per interval rather than once per
// line, a full queue drops, counts and says it, and a caller never waits for the viewer.

#include "platform/trace/viewersender.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/utils/utils.h"
#include "platform/trace/devtrace.h"
#include "tests/support/fakeclock.h"
#include "tests/support/recordingviewer.h"

namespace {

constexpr int kWait = 10000;

// A recording viewer that counts its look-ups, notes the thread each message arrives on, and
// can be held inside a message until opened.
class HeldViewer : public RecordingViewer {
public:
    ViewerHandle Find(const std::string& title) override {
        std::lock_guard lock(m_mutex);
        ++m_finds;
        return RecordingViewer::Find(title);
    }
    intptr_t SendMessage(const ViewerHandle& viewer, uint32_t message, uintptr_t wparam,
                         intptr_t lparam) override {
        Pass();
        return RecordingViewer::SendMessage(viewer, message, wparam, lparam);
    }
    intptr_t SendCopyData(const ViewerHandle& viewer, uintptr_t wparam, uintptr_t dataKind,
                          const void* data, uint32_t size) override {
        Pass();
        return RecordingViewer::SendCopyData(viewer, wparam, dataKind, data, size);
    }
    void Hold() {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void Open() {
        std::lock_guard lock(m_mutex);
        m_held = false;
        m_changed.notify_all();
    }
    int Finds() {
        std::lock_guard lock(m_mutex);
        return m_finds;
    }
    bool AllOnThreadsOtherThan(std::thread::id caller) {
        std::lock_guard lock(m_mutex);
        for (const std::thread::id& id : m_threads) {
            if (id == caller) return false;
        }
        return !m_threads.empty();
    }

private:
    void Pass() {
        std::unique_lock lock(m_mutex);
        m_threads.push_back(std::this_thread::get_id());
        m_changed.wait(lock, [this] { return !m_held; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_finds = 0;
    std::vector<std::thread::id> m_threads;
};

// One line as the diagnostics send it: the connect message, a new block, the text.
void SendLine(IViewerBackend& link, const std::string& text) {
    const ViewerHandle viewer = link.Find("Vesk");
    link.SendMessage(viewer, kUtilsTraceMessage, kUtilsTraceCodeConnect, 0);
    link.SendMessage(viewer, kUtilsTraceMessage, kUtilsTraceCodeCommand, 0x80000000);
    link.SendCopyData(viewer, 0, 4, text.c_str(), static_cast<uint32_t>(text.size() + 1));
}

class ViewerSenderTest : public testing::Test {
protected:
    void SetUp() override { m_viewer.SetRunning(true); }

    HeldViewer m_viewer;
    CFakeClock m_clock{1000};
};

TEST_F(ViewerSenderTest, LinesReachTheViewerInOrderOnTheSendersThreadWithOneLookUp) {
    CViewerSender sender(m_viewer, m_clock);
    for (int i = 0; i < 100; ++i) SendLine(sender, "line " + std::to_string(i) + "\n");
    ASSERT_TRUE(sender.WaitSent(kWait));
    const std::vector<std::string> sent = m_viewer.Take();
    ASSERT_EQ(sent.size(), 300u);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[3 * i], "connect");
        EXPECT_EQ(sent[3 * i + 1], "command 80000000");
        EXPECT_EQ(sent[3 * i + 2], "text line " + std::to_string(i) + "\n");
    }
    EXPECT_EQ(m_viewer.Finds(), 1);
    EXPECT_EQ(sender.Lookups(), 1u);
    EXPECT_TRUE(m_viewer.AllOnThreadsOtherThan(std::this_thread::get_id()));
}

// A viewer started or ended later is found at the next look-up after the interval.
TEST_F(ViewerSenderTest, TheViewerIsLookedUpAgainOncePerInterval) {
    CViewerSender sender(m_viewer, m_clock);
    m_viewer.SetRunning(false);
    EXPECT_EQ(sender.Find("Vesk"), "");
    // No viewer: nothing is queued.
    EXPECT_EQ(sender.SendMessage("", kUtilsTraceMessage, kUtilsTraceCodeConnect, 0), 0);
    m_viewer.SetRunning(true);
    m_clock.Advance(CViewerSender::kFindAgainMs - 1);
    EXPECT_EQ(sender.Find("Vesk"), "");
    m_clock.Advance(1);
    EXPECT_EQ(sender.Find("Vesk"), "vesk");
    EXPECT_EQ(m_viewer.Finds(), 2);
    // Across the wrap of the tick counter as well.
    m_clock.Set(0xFFFFFFF0u);
    EXPECT_EQ(sender.Find("Vesk"), "vesk");
    m_clock.Advance(CViewerSender::kFindAgainMs / 2);
    EXPECT_EQ(sender.Find("Vesk"), "vesk");
    EXPECT_EQ(m_viewer.Finds(), 3);
}

// A viewer that did not take a text has ended or is another: the next look-up asks again at
// once.
TEST_F(ViewerSenderTest, ATextTheViewerDidNotTakeMakesTheNextFindLookAgain) {
    CViewerSender sender(m_viewer, m_clock);
    m_viewer.SetAnswers(1, 0);
    SendLine(sender, "lost\n");
    ASSERT_TRUE(sender.WaitSent(kWait));
    EXPECT_EQ(m_viewer.Finds(), 1);
    sender.Find("Vesk");
    EXPECT_EQ(m_viewer.Finds(), 2);
    sender.Find("Vesk");
    EXPECT_EQ(m_viewer.Finds(), 2);
}

// A viewer that does not answer holds no caller: the messages wait in the queue up to its
// bound, then a run of them is dropped, counted and said, and the lines after the viewer caught
// up arrive.
TEST_F(ViewerSenderTest, FullQueueDropsCountsAndSaysItWithoutHoldingTheCaller) {
    std::mutex linesMutex;
    std::vector<std::string> lines;
    DevTraceSetSink([&](const std::string& line) {
        std::lock_guard lock(linesMutex);
        lines.push_back(line);
    });
    const std::string text(100, 'x');
    const size_t cost = text.size() + 1 + std::strlen("vesk") + CViewerSender::kMessageBytes;
    int taken = 0;
    {
        CViewerSender sender(m_viewer, m_clock, 10 * cost);
        m_viewer.Hold();
        const ViewerHandle viewer = sender.Find("Vesk");
        // Every text counts as taken, so that none comes again character by character.
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(sender.SendCopyData(viewer, 0, 4, text.c_str(), 101), 1);
        // Ten fit; the one the viewer holds has left the queue, so one more may have.
        taken = 40 - static_cast<int>(sender.Dropped());
        EXPECT_GE(taken, 10);
        EXPECT_LE(taken, 11);
        m_viewer.Open();
        ASSERT_TRUE(sender.WaitSent(kWait));
        EXPECT_EQ(sender.SendCopyData(viewer, 0, 4, "after", 6), 1);
        ASSERT_TRUE(sender.WaitSent(kWait));
        const std::vector<std::string> texts = m_viewer.TakeTexts();
        ASSERT_EQ(texts.size(), static_cast<size_t>(taken + 1));
        EXPECT_EQ(texts.back(), "after");
    }
    DevTraceSetSink({});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("CViewerSender: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("the bound of " + std::to_string(10 * cost) + " bytes is reached"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "CViewerSender: the trace viewer caught up; " + std::to_string(40 - taken) +
                            " messages for it were dropped\n");
}

// The end sends what is still queued.
TEST_F(ViewerSenderTest, EndSendsWhatIsQueued) {
    {
        CViewerSender sender(m_viewer, m_clock);
        for (int i = 0; i < 20; ++i) SendLine(sender, "end " + std::to_string(i) + "\n");
    }
    EXPECT_EQ(m_viewer.TakeTexts().size(), 20u);
}

}  // namespace

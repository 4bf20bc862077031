/*
 * Checks what the trace functions send to a viewer, using RecordingViewer in place of a real one.
 * A test connects the link, usually drops the connect message with Take, then traces and compares
 * the recorded messages. The viewer's answers decide the path: text goes as copy data, or
 * character by character if that is refused, and nothing goes out if no viewer runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "lib/utils/tracelink.h"
#include "lib/utils/utils.h"
#include "tests/support/recordingviewer.h"

namespace {

// The trace link against a viewer that records what it is sent.
class UtilsTraceLink : public ::testing::Test {
protected:
    // Makes a viewer available but does not connect; each test does that itself.
    void SetUp() override { Viewer("viewer-1", 1); }
    void TearDown() override {
        Viewer("", 1);
        UtilsTraceConnect(m_link);
    }

    // The viewer that runs ("": none) and whether it takes copy data; it answers the
    // connect message with 77.
    void Viewer(const ViewerHandle& running, intptr_t copyDataAnswer) {
        m_viewer.SetRunning(running);
        m_viewer.SetAnswers(77, copyDataAnswer);
    }
    std::vector<ViewerSent> Take() { return m_viewer.TakeSent(); }

    // Declared before the link, which is built on it and so has to be destroyed first.
    RecordingViewer m_viewer;
    CUtilsTraceLink m_link{m_viewer};
};

TEST_F(UtilsTraceLink, ConnectSendsCodeTwoAndAnswers) {
    EXPECT_EQ(UtilsTraceConnect(m_link), 77);
    auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].viewer, "viewer-1");
    EXPECT_EQ(sent[0].message, 0x464u);
    EXPECT_EQ(sent[0].wparam, 2u);
    EXPECT_EQ(sent[0].value, 0);
}

TEST_F(UtilsTraceLink, CommandAndTextAsCopyData) {
    UtilsTraceConnect(m_link);
    Take();
    UtilsTraceCommand(m_link, 0x80000000u);
    UtilsTraceText(m_link, "Morlec: an\n");
    auto sent = Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, 0x464u);
    EXPECT_EQ(sent[0].wparam, 9u);
    // The top bit must not turn into a sign: where intptr_t has 64 bits, the expected value is
    // positive.
    EXPECT_EQ(sent[0].value, static_cast<intptr_t>(0x80000000u));
    EXPECT_EQ(sent[1].message, 0u);
    EXPECT_EQ(sent[1].wparam, 0u);
    EXPECT_EQ(sent[1].value, 4);
    EXPECT_EQ(sent[1].data, std::string("Morlec: an\n", 12));  // with its zero byte
}

TEST_F(UtilsTraceLink, RefusedCopyDataFallsBackToCharacters) {
    Viewer("viewer-1", 0);
    UtilsTraceConnect(m_link);
    Take();
    UtilsTraceText(m_link, "a\xE4");
    auto sent = Take();
    // One refused copy data message, then one message for each of the two characters; the closing
    // zero byte is not sent this way.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].message, 0u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(sent[i].message, 0x464u);
        EXPECT_EQ(sent[i].wparam, 6u);
    }
    EXPECT_EQ(sent[1].value, 'a');
    EXPECT_EQ(sent[2].value, -28);  // 0xE4 sign-extended from 8 bits
}

TEST_F(UtilsTraceLink, NothingIsSentWithoutAViewer) {
    Viewer("", 1);
    EXPECT_EQ(UtilsTraceConnect(m_link), 0);
    UtilsTraceCommand(m_link, 1);
    UtilsTraceText(m_link, "dropped");
    UtilsTrace(m_link, "%s", "dropped");
    EXPECT_TRUE(Take().empty());
}

TEST_F(UtilsTraceLink, TraceHasNoLengthLimit) {
    UtilsTraceConnect(m_link);
    Take();
    const std::string text(10000, 'z');
    UtilsTrace(m_link, "%s|%d", text.c_str(), 5);
    auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    // 10000 characters, "|5" and the zero byte make 10003 bytes in a single message.
    EXPECT_EQ(sent[0].data, text + "|5" + std::string(1, '\0'));
}

// Threads trace while the window thread connects again and again; the remembered viewer
// is shared between them.
TEST_F(UtilsTraceLink, ConcurrentConnectAndTrace) {
    // Thread 0 switches between two viewers and reconnects while three others trace. Their order
    // is open, so the test only demands that no message went out without a viewer; a race detector
    // can find more in the same run.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                if (t == 0) {
                    Viewer(i % 2 ? "viewer-1" : "viewer-2", 1);
                    UtilsTraceConnect(m_link);
                } else {
                    UtilsTraceCommand(m_link, 0x80000000u);
                    UtilsTrace(m_link, "line %d of %d", i, t);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& sent : Take()) EXPECT_FALSE(sent.viewer.empty());
}

}  // namespace

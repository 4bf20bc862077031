#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "lib/utils/utils.h"
#include "tests/support/recordingviewer.h"

namespace {

// The trace link against a viewer that records what it is sent.
class UtilsTraceLink : public ::testing::Test {
protected:
    void SetUp() override { Viewer("viewer-1", 1); }
    void TearDown() override {
        Viewer("", 1);
        UtilsTraceConnect();
    }

    // The viewer that runs ("": none) and whether it takes copy data; it answers the
    // connect message with 77.
    void Viewer(const ViewerHandle& running, intptr_t copyDataAnswer) {
        m_viewer.SetRunning(running);
        m_viewer.SetAnswers(77, copyDataAnswer);
    }
    std::vector<ViewerSent> Take() { return m_viewer.TakeSent(); }

    RecordingViewer m_viewer;
};

TEST_F(UtilsTraceLink, ConnectSendsCodeTwoAndAnswers) {
    EXPECT_EQ(UtilsTraceConnect(), 77);
    auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].viewer, "viewer-1");
    EXPECT_EQ(sent[0].message, 0x464u);
    EXPECT_EQ(sent[0].wparam, 2u);
    EXPECT_EQ(sent[0].value, 0);
}

TEST_F(UtilsTraceLink, CommandAndTextAsCopyData) {
    UtilsTraceConnect();
    Take();
    UtilsTraceCommand(0x80000000u);
    UtilsTraceText("Morlec: an\n");
    auto sent = Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].message, 0x464u);
    EXPECT_EQ(sent[0].wparam, 9u);
    EXPECT_EQ(sent[0].value, static_cast<intptr_t>(0x80000000u));
    EXPECT_EQ(sent[1].message, 0u);
    EXPECT_EQ(sent[1].wparam, 0u);
    EXPECT_EQ(sent[1].value, 4);
    EXPECT_EQ(sent[1].data, std::string("Morlec: an\n", 12));  // with its zero byte
}

TEST_F(UtilsTraceLink, RefusedCopyDataFallsBackToCharacters) {
    Viewer("viewer-1", 0);
    UtilsTraceConnect();
    Take();
    UtilsTraceText("a\xE4");
    auto sent = Take();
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
    EXPECT_EQ(UtilsTraceConnect(), 0);
    UtilsTraceCommand(1);
    UtilsTraceText("dropped");
    UtilsTrace("%s", "dropped");
    EXPECT_TRUE(Take().empty());
}

TEST_F(UtilsTraceLink, TraceHasNoLengthLimit) {
    UtilsTraceConnect();
    Take();
    const std::string text(10000, 'z');
    UtilsTrace("%s|%d", text.c_str(), 5);
    auto sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].data, text + "|5" + std::string(1, '\0'));
}

// Threads trace while the window thread connects again and again; the remembered viewer
// is shared between them.
TEST_F(UtilsTraceLink, ConcurrentConnectAndTrace) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i) {
                if (t == 0) {
                    Viewer(i % 2 ? "viewer-1" : "viewer-2", 1);
                    UtilsTraceConnect();
                } else {
                    UtilsTraceCommand(0x80000000u);
                    UtilsTrace("line %d of %d", i, t);
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& sent : Take()) EXPECT_FALSE(sent.viewer.empty());
}

}  // namespace

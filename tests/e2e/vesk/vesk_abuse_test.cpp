#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/trace/linebuilder.h"
#include "platform/trace/viewerwire.h"
#include "tests/support/serverabuse.h"
#include "tests/support/tempfolder.h"

// vesk under clients that misbehave, run out its descriptors or race it for its endpoint.

#ifndef __has_feature
#define __has_feature(feature) 0
#endif

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kTraceMessage = 0x464;
constexpr uint64_t kCodeConnect = 2;
constexpr uint64_t kCopyDataText = 4;

bool Exchange(IpcSocket& socket, const ViewerRequest& request, int64_t* answer) {
    std::string payload;
    return socket.SendFrame(ViewerEncodeRequest(request)) && socket.RecvFrame(payload, 64) &&
           ViewerDecodeAnswer(payload, *answer);
}

// The trace link's first message: a viewer answers it with 1.
bool ConnectAnswered(IpcSocket& socket) {
    ViewerRequest request;
    request.message = kTraceMessage;
    request.wparam = kCodeConnect;
    int64_t answer = 0;
    return Exchange(socket, request, &answer) && answer == 1;
}

class VeskAbuse : public ::testing::Test {
protected:
    RuntimeFolder m_runtime{"morlec-vesk-abuse"};
    TempFolder m_files{"morlec-vesk-abuse-files"};
    ServerUnderTest m_vesk{
        "vesk", {"--output", m_files.File("lines.txt")}, "Vesk", ConnectAnswered};
};

TEST_F(VeskAbuse, OutOfDescriptorsKeepsServingAndRecovers) {
    CheckOutOfDescriptors(m_vesk, m_files.Path());
}

TEST_F(VeskAbuse, EndsOnSigtermWhileOutOfDescriptors) {
    CheckEndsWhileOutOfDescriptors(m_vesk, m_files.Path());
}

TEST_F(VeskAbuse, StalledFrameIsDroppedAfterItsDeadline) {
    CheckStalledFrame(m_vesk, m_files.Path());
}

TEST_F(VeskAbuse, HugeAnnouncementIsDroppedAtOnce) {
    CheckHugeAnnouncement(m_vesk, m_files.Path());
}

TEST_F(VeskAbuse, OfTwoStartsOnAStaleEndpointExactlyOneServes) {
    CheckStartRace(m_vesk, m_files.Path(), 50);
}

TEST_F(VeskAbuse, StartsUnderAStrictUmask) {
    CheckStrictUmask(m_vesk, m_files.Path());
}

// A line that never ends is printed in pieces as it comes; vesk keeps none of it.
TEST_F(VeskAbuse, LineWithoutEndIsPrintedInPieces) {
    ChildProcess vesk;
    ASSERT_TRUE(StartServer(vesk, m_vesk, m_files.File("vesk.err")));
    IpcSocket sender = ConnectTo(m_vesk);
    ASSERT_TRUE(sender.IsValid());
    const ProcessMemory before = ReadProcessMemory(vesk.Pid());
    constexpr size_t kBlock = 32 * 1024;
    constexpr size_t kBlocks = 128;  // 4 MiB in all
    ViewerRequest request;
    request.kind = ViewerRequestKind::kCopyData;
    request.dataKind = kCopyDataText;
    request.data.assign(kBlock, 'x');
    for (size_t i = 0; i < kBlocks; ++i) {
        int64_t answer = 0;
        ASSERT_TRUE(Exchange(sender, request, &answer));
        ASSERT_EQ(answer, 1);
    }
    // All but the last piece is out before the line has ended.
    const std::string lines = m_files.File("lines.txt");
    EXPECT_TRUE(PollUntil([&] {
        return ReadWholeFile(lines).size() + CLineBuilder::kDefaultMaxPiece >= kBlock * kBlocks;
    }));
    // Under a sanitizer freed blocks stay resident for a while (AddressSanitizer's quarantine,
    // ThreadSanitizer's shadow), so there the pieces in the output are the proof.
#if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer)
    const ProcessMemory after = ReadProcessMemory(vesk.Pid());
    EXPECT_LT(after.peakKb, before.peakKb + 2 * 1024)
        << "grew by " << after.peakKb - before.peakKb << " KiB";
#else
    (void)before;
#endif
    sender.Close();
    EXPECT_EQ(vesk.Terminate(), 0);
    const std::string printed = ReadWholeFile(lines);
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line, in pieces";
}

// The end comes through vesk's own signal handling, also when its endpoint file is gone.
TEST_F(VeskAbuse, EndsOnSigtermWithoutItsEndpoint) {
    ChildProcess vesk;
    ASSERT_TRUE(StartServer(vesk, m_vesk, m_files.File("vesk.err")));
    ASSERT_EQ(::unlink(IpcEndpointPath("Vesk").c_str()), 0);
    EXPECT_EQ(vesk.Terminate(), 0);
}

}  // namespace

#include <string>

#include <gtest/gtest.h>

#include "platform/ipc/unixsocket.h"
#include "platform/tavrix/wire.h"
#include "tests/support/serverabuse.h"
#include "tests/support/tempfolder.h"

// tavrix-sim under clients that misbehave, run out its descriptors or race it for its
// endpoint.

namespace {

// The greeting every accepted connection gets first.
bool Greeted(IpcSocket& socket) {
    std::string frame;
    return socket.RecvFrame(frame) && frame == kTavrixGreeting;
}

// A control request without arguments, which the server answers (with an error that names
// the missing command).
bool ControlAnswered(IpcSocket& socket) {
    std::string frame;
    if (!socket.SendFrame(kTavrixControl) || !socket.RecvFrame(frame)) return false;
    return frame.starts_with(kTavrixControlOk) || frame.starts_with(kTavrixControlError);
}

class TavrixSimAbuse : public ::testing::Test {
protected:
    RuntimeFolder m_runtime{"morlec-tavrix-abuse"};
    TempFolder m_files{"morlec-tavrix-abuse-files"};
    ServerUnderTest m_sim{"tavrix-sim", {"serve"}, kTavrixEndpointName, ControlAnswered, Greeted};
};

TEST_F(TavrixSimAbuse, OutOfDescriptorsKeepsServingAndRecovers) {
    CheckOutOfDescriptors(m_sim, m_files.Path());
}

TEST_F(TavrixSimAbuse, EndsOnSigtermWhileOutOfDescriptors) {
    CheckEndsWhileOutOfDescriptors(m_sim, m_files.Path());
}

TEST_F(TavrixSimAbuse, StalledFrameIsDroppedAfterItsDeadline) {
    CheckStalledFrame(m_sim, m_files.Path());
}

TEST_F(TavrixSimAbuse, HugeAnnouncementIsDroppedAtOnce) {
    CheckHugeAnnouncement(m_sim, m_files.Path());
}

TEST_F(TavrixSimAbuse, OfTwoStartsOnAStaleEndpointExactlyOneServes) {
    CheckStartRace(m_sim, m_files.Path(), 25);
}

TEST_F(TavrixSimAbuse, StartsUnderAStrictUmask) {
    CheckStrictUmask(m_sim, m_files.Path());
}

}  // namespace

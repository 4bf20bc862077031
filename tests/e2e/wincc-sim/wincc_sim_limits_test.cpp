#include <string>

#include <gtest/gtest.h>

#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkwire.h"
#include "tests/support/serverabuse.h"
#include "tests/support/tempfolder.h"

// wincc-sim under clients that misbehave, run out its descriptors or race it for its
// endpoint.

namespace {

// A data-manager query that needs no project: wincc-sim answers it with a reply of the
// same sequence number.
bool IsConnectedAnswered(IpcSocket& socket) {
    constexpr uint32_t kSeq = 41;
    std::string reply;
    if (!socket.SendFrame(OdkWireWriter(OdkWireKind::kDmIsConnected, kSeq).Take()) ||
        !socket.RecvFrame(reply)) {
        return false;
    }
    OdkWireKind kind{};
    uint32_t seq = 0;
    return OdkWireHead(reply, &kind, &seq) && kind == OdkWireKind::kReply && seq == kSeq;
}

class WinccSimLimits : public ::testing::Test {
protected:
    RuntimeFolder m_runtime{"morlec-wincc-abuse"};
    TempFolder m_files{"morlec-wincc-abuse-files"};
    ServerUnderTest m_sim{"wincc-sim", {"serve"}, "wincc-sim", IsConnectedAnswered};
};

TEST_F(WinccSimLimits, OutOfDescriptorsKeepsServingAndRecovers) {
    CheckOutOfDescriptors(m_sim, m_files.Path());
}

TEST_F(WinccSimLimits, EndsOnSigtermWhileOutOfDescriptors) {
    CheckEndsWhileOutOfDescriptors(m_sim, m_files.Path());
}

TEST_F(WinccSimLimits, StalledFrameIsDroppedAfterItsDeadline) {
    CheckStalledFrame(m_sim, m_files.Path());
}

TEST_F(WinccSimLimits, HugeAnnouncementIsDroppedAtOnce) {
    CheckHugeAnnouncement(m_sim, m_files.Path());
}

TEST_F(WinccSimLimits, OfTwoStartsOnAStaleEndpointExactlyOneServes) {
    CheckStartRace(m_sim, m_files.Path(), 25);
}

TEST_F(WinccSimLimits, StartsUnderAStrictUmask) {
    CheckStrictUmask(m_sim, m_files.Path());
}

}  // namespace

// The three server programs (wincc-sim, tavrix-sim, vesk) under clients that misbehave, run
// out their descriptors or race them for their endpoints: every check against every server,
// one table. Then what only vesk does with a line that never ends and without its endpoint.

#include <unistd.h>

#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/ipc/runtimedir.h"
#include "platform/ipc/unixsocket.h"
#include "platform/odk/odkwire.h"
#include "platform/tavrix/wire.h"
#include "platform/trace/linebuilder.h"
#include "platform/trace/viewerwire.h"
#include "tests/support/pollutil.h"
#include "tests/support/serverabuse.h"
#include "tests/support/tempfolder.h"

#ifndef __has_feature
#define __has_feature(feature) 0
#endif

namespace {

// ---- The servers and their well-behaved exchanges --------------------------------------------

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

// The greeting every connection tavrix-sim accepts gets first.
bool Greeted(IpcSocket& socket) {
    std::string frame;
    return socket.RecvFrame(frame) && frame == kTavrixGreeting;
}

// A control request without arguments, which tavrix-sim answers (with an error that names
// the missing command).
bool ControlAnswered(IpcSocket& socket) {
    std::string frame;
    if (!socket.SendFrame(kTavrixControl) || !socket.RecvFrame(frame)) return false;
    return frame.starts_with(kTavrixControlOk) || frame.starts_with(kTavrixControlError);
}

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

enum class Server { kWinccSim, kTavrixSim, kVesk };

// The server as the checks run it, its files in folder.
ServerUnderTest Described(Server server, const TempFolder& folder) {
    switch (server) {
        case Server::kWinccSim:
            return {"wincc-sim", {"serve"}, "wincc-sim", IsConnectedAnswered};
        case Server::kTavrixSim:
            return {"tavrix-sim", {"serve"}, kTavrixEndpointName, ControlAnswered, Greeted};
        case Server::kVesk:
            return {"vesk", {"--output", folder.File("lines.txt")}, "Vesk", ConnectAnswered};
    }
    return {};
}

// How many times two starts race for a stale endpoint: vesk starts fastest, so it races
// most often in the same time.
int StartRaceRounds(Server server) {
    return server == Server::kVesk ? 50 : 25;
}

std::string NameOf(Server server) {
    switch (server) {
        case Server::kWinccSim:
            return "WinccSim";
        case Server::kTavrixSim:
            return "TavrixSim";
        case Server::kVesk:
            return "Vesk";
    }
    return "Unknown";
}

// ---- The checks --------------------------------------------------------------------------

struct AbuseCheck {
    const char* name;
    void (*run)(Server server, const ServerUnderTest& described, const std::string& folder);
};

const AbuseCheck kChecks[] = {
    {"OutOfDescriptorsKeepsServingAndRecovers",
     [](Server, const ServerUnderTest& described, const std::string& folder) {
         CheckOutOfDescriptors(described, folder);
     }},
    {"EndsOnSigtermWhileOutOfDescriptors",
     [](Server, const ServerUnderTest& described, const std::string& folder) {
         CheckEndsWhileOutOfDescriptors(described, folder);
     }},
    {"StalledFrameIsDroppedAfterItsDeadline",
     [](Server, const ServerUnderTest& described, const std::string& folder) {
         CheckStalledFrame(described, folder);
     }},
    {"HugeAnnouncementIsDroppedAtOnce",
     [](Server, const ServerUnderTest& described, const std::string& folder) {
         CheckHugeAnnouncement(described, folder);
     }},
    {"OfTwoStartsOnAStaleEndpointExactlyOneServes",
     [](Server server, const ServerUnderTest& described, const std::string& folder) {
         CheckStartRace(described, folder, StartRaceRounds(server));
     }},
    {"StartsUnderAStrictUmask",
     [](Server, const ServerUnderTest& described, const std::string& folder) {
         CheckStrictUmask(described, folder);
     }},
};

// ---- The table ---------------------------------------------------------------------------

class ServerAbuse : public ::testing::TestWithParam<std::tuple<Server, const AbuseCheck*>> {
protected:
    RuntimeFolder m_runtime{"morlec-server-abuse"};
    TempFolder m_files{"morlec-server-abuse-files"};
};

TEST_P(ServerAbuse, Holds) {
    const auto [server, check] = GetParam();
    ASSERT_TRUE(m_runtime.Valid() && m_files.Valid());
    check->run(server, Described(server, m_files), m_files.Path());
}

std::vector<const AbuseCheck*> EveryCheck() {
    std::vector<const AbuseCheck*> checks;
    for (const AbuseCheck& check : kChecks) checks.push_back(&check);
    return checks;
}

INSTANTIATE_TEST_SUITE_P(EveryServerEveryCheck, ServerAbuse,
                         ::testing::Combine(::testing::Values(Server::kWinccSim, Server::kTavrixSim,
                                                              Server::kVesk),
                                            ::testing::ValuesIn(EveryCheck())),
                         [](const auto& info) {
                             return NameOf(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param)->name;
                         });

// ---- What only vesk does -----------------------------------------------------------------

class VeskAbuse : public ::testing::Test {
protected:
    RuntimeFolder m_runtime{"morlec-vesk-abuse"};
    TempFolder m_files{"morlec-vesk-abuse-files"};
    ServerUnderTest m_vesk = Described(Server::kVesk, m_files);
};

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

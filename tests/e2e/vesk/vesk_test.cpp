/*
 * Runs vesk as a child process, sends it trace lines over this process's own trace link, and
 * checks what it prints, how it exits and whether its endpoint file comes and goes. The fixture
 * names a runtime folder in the environment, and the link finds the viewer through it. Tests that
 * send lines to a viewer first wait for its READY, since a connect with no viewer returns 0 and
 * the text is lost. Output arrives asynchronously, so checks on it poll up to a common deadline
 * before they compare.
 */
#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "lib/utils/tracelink.h"
#include "lib/utils/utils.h"
#include "platform/ipc/unixsocket.h"
#include "tests/support/childprocess.h"
#include "tests/support/descriptors.h"
#include "tests/support/tempfolder.h"
#include "platform/trace/viewersocket.h"

namespace {

// The trace link over the runtime folder's endpoints, as the program makes it; this test's own.
CUtilsTraceLink& TraceLink() {
    // The link holds on to this object, so it is declared first: statics are built in this order
    // and destroyed in reverse. Being static, the link also keeps its remembered viewer from one
    // call to the next.
    static CViewerSocketLink viewers;
    static CUtilsTraceLink link(viewers);
    return link;
}

using namespace std::chrono_literals;
constexpr auto kDeadline = 10s;
constexpr uint32_t kNewBlock = 0x80000000u;

// Replaces the time stamp at the start of every printed line by "<TS>".
std::string MarkTimeStamps(const std::string& printed) {
    // The group in front keeps the line break, which $1 puts back, and the blank after the stamp
    // goes with it: "12:34:56.789 Ende" becomes "<TS>Ende". Only the shape is checked, so an hour
    // of 29 would match too.
    static const std::regex stamp("(^|\n)[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3} ");
    return std::regex_replace(printed, stamp, "$1<TS>");
}

// Each test has its own runtime folder (where vesk's endpoint lives) and files.
class VeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.Valid());
        m_runtime = m_dir.Path() + "/run";
        setenv("MORLEC_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    // The variable belongs to the whole process and would otherwise go on naming this test's
    // folder after the test.
    void TearDown() override { unsetenv("MORLEC_RUNTIME_DIR"); }
    // The name chooses only the file for standard error; the program is vesk in any case. A start
    // that fails is recorded with EXPECT, because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    std::unique_ptr<ChildProcess> StartVesk(std::vector<std::string> args,
                                            const char* name = "vesk") {
        auto vesk = std::make_unique<ChildProcess>();
        EXPECT_TRUE(vesk->Start("vesk", args, {.stderrPath = m_dir.Path() + "/" + name + ".err"}));
        return vesk;
    }
    std::string Endpoint() const { return m_runtime + "/Vesk"; }

    TempFolder m_dir{"morlec-vesk"};
    std::string m_runtime;
};

// The lines a program sends as its diagnostics: a connect and a new line block before each.
void TraceLine(const std::string& text) {
    UtilsTraceConnect(TraceLink());
    UtilsTraceCommand(TraceLink(), kNewBlock);
    UtilsTraceText(TraceLink(), text);
}

// The parameter is true for the default mode and false for --no-copydata; both must print the same
// text.
class VeskDelivery : public VeskTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VeskDelivery, LinesReachTheViewerWithTimeStamps) {
    const bool copyData = GetParam();
    const std::string file = m_dir.Path() + "/trace.txt";
    std::vector<std::string> args{"--output", file};
    if (!copyData) args.push_back("--no-copydata");
    auto vesk = StartVesk(args);
    ASSERT_TRUE(vesk->WaitForOutput("READY\n", kDeadline));

    EXPECT_NE(UtilsTraceConnect(TraceLink()), 0);
    UtilsTraceCommand(TraceLink(), kNewBlock);
    // The single byte FC must come out as the UTF-8 pair C3 BC. The literal is split because the b
    // and e that follow are hex digits and would be read as part of the escape.
    UtilsTraceText(TraceLink(),
                   "Morlec: Verbindung zu WinCC \xfc"
                   "ber Tavrix\n");
    UtilsTraceConnect(TraceLink());
    UtilsTraceCommand(TraceLink(), kNewBlock);
    UtilsTrace(TraceLink(), "CWinCCInterface::Connect(): %08X %s\n", 0x1234u, "Fehler");
    // One block with a line break inside: the second line gets no stamp of its own.
    TraceLine("Erste Zeile\r\n\tFortsetzung\r\n");
    // Nothing ends this line but the next block, before which the viewer has to add the line
    // break.
    TraceLine("ohne Zeilenende");
    TraceLine("Ende\n");

    const std::string expected =
        "<TS>Morlec: Verbindung zu WinCC \xc3\xbc"
        "ber Tavrix\n"
        "<TS>CWinCCInterface::Connect(): 00001234 Fehler\n"
        "<TS>Erste Zeile\r\n\tFortsetzung\r\n"
        "<TS>ohne Zeilenende\n"
        "<TS>Ende\n";
    // Waits for the last line sent. The search is case-sensitive, so the earlier "Zeilenende" does
    // not satisfy it.
    ASSERT_TRUE(PollUntil([&] { return ReadWholeFile(file).find("Ende\n") != std::string::npos; },
                          kDeadline))
        << ReadWholeFile(file);
    EXPECT_EQ(MarkTimeStamps(ReadWholeFile(file)), expected);
    ASSERT_TRUE(vesk->WaitForOutput("Ende\n", kDeadline));
    // Compared with the stamps left in: standard output and the file must agree to the
    // millisecond, and READY goes to standard output alone.
    EXPECT_EQ(vesk->Output(), "READY\n" + ReadWholeFile(file));

    EXPECT_EQ(vesk->Stop(SIGTERM, kDeadline), 0);
    EXPECT_FALSE(std::filesystem::exists(Endpoint()));
}

INSTANTIATE_TEST_SUITE_P(Modes, VeskDelivery, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "CopyData" : "PerCharacter";
                         });

TEST_F(VeskTest, WithoutViewerTracingDoesNothing) {
    EXPECT_EQ(UtilsTraceConnect(TraceLink()), 0);
    UtilsTraceCommand(TraceLink(), kNewBlock);
    UtilsTraceText(TraceLink(), "niemand hoert zu\n");
    UtilsTrace(TraceLink(), "%s\n", "auch nicht");
    EXPECT_FALSE(std::filesystem::exists(Endpoint()));
}

TEST_F(VeskTest, AViewerThatEndedIsForgottenAndANewOneFound) {
    const std::string file = m_dir.Path() + "/trace.txt";
    {
        auto vesk = StartVesk({});
        ASSERT_TRUE(vesk->WaitForOutput("READY\n", kDeadline));
        TraceLine("eins\n");
        ASSERT_TRUE(vesk->WaitForOutput("eins\n", kDeadline));
        EXPECT_EQ(vesk->Stop(SIGINT, kDeadline), 0);
    }
    // The remembered viewer is gone: sending fails quietly, the next connect finds none.
    UtilsTraceText(TraceLink(), "verloren\n");
    EXPECT_EQ(UtilsTraceConnect(TraceLink()), 0);

    auto again = StartVesk({"--output", file});
    ASSERT_TRUE(again->WaitForOutput("READY\n", kDeadline));
    TraceLine("zwei\n");
    ASSERT_TRUE(PollUntil([&] { return ReadWholeFile(file).find("zwei\n") != std::string::npos; },
                          kDeadline));
    // The whole file is compared, so the text sent while no viewer ran must not turn up late.
    EXPECT_EQ(MarkTimeStamps(ReadWholeFile(file)), "<TS>zwei\n");
}

TEST_F(VeskTest, ASecondViewerRefusesToStart) {
    auto first = StartVesk({});
    ASSERT_TRUE(first->WaitForOutput("READY\n", kDeadline));
    // A separate error file keeps the refusal apart from what the first viewer writes.
    auto second = StartVesk({}, "second");
    EXPECT_EQ(second->Wait(kDeadline), 1);
    EXPECT_EQ(second->Output(), "");
    EXPECT_NE(ReadWholeFile(m_dir.Path() + "/second.err").find("already served"),
              std::string::npos);

    // The first one still serves.
    TraceLine("noch da\n");
    EXPECT_TRUE(first->WaitForOutput("noch da\n", kDeadline));
}

TEST_F(VeskTest, ForeignFramesAndEndedSendersAreClosedAtOnce) {
    auto vesk = StartVesk({});
    ASSERT_TRUE(vesk->WaitForOutput("READY\n", kDeadline));
    // Taken after READY and before any peer connects, as the count the viewer has to return to.
    const size_t idle = IdleDescriptors(vesk->Pid());
    std::vector<IpcSocket> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(IpcConnect(Endpoint()));
        ASSERT_TRUE(peers.back().IsValid());
    }
    // Not a trace link: the viewer ends this connection now, with no other client coming.
    ASSERT_TRUE(peers[0].SendFrame("HELLO"));
    // Bounds the recv below: a connection left open ends in -1 after ten seconds instead of
    // hanging the test, while 0 means the viewer closed it.
    peers[0].SetReceiveTimeout(static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::milliseconds>(kDeadline).count()));
    char byte = 0;
    EXPECT_EQ(::recv(peers[0].Fd(), &byte, 1, 0), 0) << "the connection stayed open";
    // Senders that went away leave nothing open behind them.
    peers.clear();
    // The viewer notices closed peers in its own time, hence the polling for an exact match.
    EXPECT_TRUE(PollUntil([&] { return OpenDescriptors(vesk->Pid()) == idle; }, kDeadline))
        << OpenDescriptors(vesk->Pid()) << " descriptors open, " << idle << " when idle";
    // The viewer still serves.
    TraceLine("weiter\n");
    EXPECT_TRUE(vesk->WaitForOutput("weiter\n", kDeadline));
}

struct BadArguments {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
};

TEST_F(VeskTest, OptionsOutsideTheListAreRefused) {
    // A command line that is refused exits with 2, an output file that cannot be opened with 1,
    // and help with 0; none of them may get as far as READY.
    const BadArguments kCases[] = {
        {"Unknown", {"--verbose"}, 2},
        {"OutputWithoutFile", {"--output"}, 2},
        {"RuntimeDirWithoutFolder", {"--runtime-dir"}, 2},
        {"UnwritableOutput", {"--output", "/nonexistent-folder/x.txt"}, 1},
        {"Help", {"--help"}, 0},
    };
    for (const BadArguments& c : kCases) {
        SCOPED_TRACE(c.name);
        auto vesk = StartVesk(c.args);
        EXPECT_EQ(vesk->Wait(kDeadline), c.exitCode);
        EXPECT_EQ(vesk->Output().find("READY\n"), std::string::npos);
    }
}

TEST_F(VeskTest, RuntimeDirOptionChoosesTheFolder) {
    const std::string other = m_dir.Path() + "/other";
    auto vesk = StartVesk({"--runtime-dir", other});
    ASSERT_TRUE(vesk->WaitForOutput("READY\n", kDeadline));
    EXPECT_TRUE(std::filesystem::is_socket(other + "/Vesk"));
    EXPECT_EQ(UtilsTraceConnect(TraceLink()), 0);  // not in this process's runtime folder

    // The same link object must find the viewer once the variable changes, so a failed connect
    // must not tie it to the earlier folder.
    setenv("MORLEC_RUNTIME_DIR", other.c_str(), 1);
    EXPECT_NE(UtilsTraceConnect(TraceLink()), 0);
    EXPECT_EQ(vesk->Stop(SIGTERM, kDeadline), 0);
    EXPECT_FALSE(std::filesystem::exists(other + "/Vesk"));
}

}  // namespace

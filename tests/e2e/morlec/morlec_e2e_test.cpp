// morlec as a process between wincc-sim, tavrix-sim and vesk: an alarm's road as each side
// sees it, one instance per project, the hidden start, and the ways the program ends.

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/support/tempfolder.h"

namespace {

using namespace std::chrono_literals;
using testing::AllOf;
using testing::EndsWith;
using testing::StartsWith;

const char* const kRemoteProject = "\\\\SRV1\\Projekte\\Linie2.MCP";

// A send2 line: recipient, text, the empty third field; the priority before the source is
// the project's business.
testing::Matcher<std::string> IsSend2(const std::string& target, const std::string& text,
                                      const std::string& cliid) {
    return AllOf(StartsWith("ACCEPT [send2(\"" + target + "\",\"" + text + "\",\"\","),
                 EndsWith(CallEnd(cliid)));
}

class MorlecE2eTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_plant.Start()) << m_plant.Report(); }

    // The configuration and the plant's catalogue for a project, then the start.
    bool Start(MorlecProgram& morlec, const std::vector<std::string>& settings,
               const std::string& catalogueTitle, const std::vector<std::string>& args) {
        return morlec.Valid() && morlec.WriteConfig(settings) &&
               morlec.WriteCatalogue(catalogueTitle) && morlec.Start(args);
    }

    Plant m_plant;
};

TEST_F(MorlecE2eTest, ForwardsStateChangesAndFeedsRecipientsAcknowledgementBack) {
    MorlecProgram morlec;
    ASSERT_TRUE(Start(morlec, ShiftSettings(kPlantProject), "Klaeranlage", {"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();

    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    ASSERT_TRUE(m_plant.WinCC({"raise", "1002"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1001")) && m_plant.WaitTavrix(CallEnd(":1002")))
        << m_plant.Report();
    // The default recipient, or the message's own; the catalogue's Latin-1 text arrives in
    // the server's UTF-8.
    EXPECT_THAT(LineWith(m_plant.TavrixJournal(), CallEnd(":1001")),
                IsSend2("Schulz", "Zulaufpumpwerk: Pumpe 1 Motorschutz ausgelöst", ":1001"));
    EXPECT_THAT(LineWith(m_plant.TavrixJournal(), CallEnd(":1002")),
                IsSend2("Meier.1", "Zulaufpumpwerk: Pumpe 2 Motorschutz ausgelöst", ":1002"));

    // The operator acknowledges 1001 in WinCC: the call is acknowledged by its id.
    ASSERT_TRUE(m_plant.WinCC({"ack", "1001"}));
    EXPECT_TRUE(m_plant.WaitTavrix("ACCEPT [SignCid(:1001)]\n")) << m_plant.Report();

    // The recipient acknowledges 1002 on the pager: WinCC is asked to acknowledge it.
    ASSERT_TRUE(m_plant.Tavrix({"ack", ":1002", "Meier.1"}));
    ASSERT_TRUE(m_plant.WaitWinCC("ack 1002 ")) << m_plant.Report();
    EXPECT_THAT(LineWith(m_plant.WinCCJournal(), "ack 1002 "), EndsWith(" ok"));

    // 1001 goes. Its notification comes after WinCC's acknowledged notification of 1002,
    // which was not passed back to the server as a second acknowledgement.
    ASSERT_TRUE(m_plant.WinCC({"clear", "1001"}));
    EXPECT_TRUE(m_plant.WaitTavrix("ACCEPT [GoneCid(:1001)]\n")) << m_plant.Report();
    const std::string journal = m_plant.TavrixJournal();
    EXPECT_EQ(CountOf(journal, "SignCid(:1002)"), 0u) << journal;
    EXPECT_EQ(CountOf(journal, "REJECT"), 0u) << journal;
    EXPECT_EQ(CountOf(journal, "send2("), 2u) << journal;
    EXPECT_TRUE(StillRuns(morlec.Process()));
}

TEST_F(MorlecE2eTest, SecondStartForTheSameProjectShowsTheFirstAndEnds) {
    MorlecProgram first;
    ASSERT_TRUE(Start(first, ShiftSettings(kPlantProject), "Klaeranlage", {"-HIDE", "-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << first.Errors();

    // The same program again, options and all, and a copy in another folder whose
    // configuration names the same project: each asks the first to show itself and ends.
    EXPECT_EQ(first.RunAnother({"-DEBUG", "/hide", "plant.MCP"}), 0);
    MorlecProgram copy("morlec-e2e-copy");
    ASSERT_TRUE(copy.Valid() && copy.WriteConfig(ShiftSettings(kPlantProject)));
    EXPECT_EQ(copy.RunAnother({}), 0);

    // Only the first connected, and it still forwards, once.
    EXPECT_TRUE(StillRuns(first.Process()));
    ASSERT_TRUE(m_plant.WinCC({"raise", "1003"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1003"))) << m_plant.Report();
    EXPECT_EQ(CountOf(m_plant.VeskOutput(), " OK("), 1u) << m_plant.VeskOutput();
    EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "send2("), 1u) << m_plant.TavrixJournal();
}

TEST_F(MorlecE2eTest, TwoProgramFoldersWithDifferentProjectsRunSideBySide) {
    MorlecProgram local("morlec-e2e-local");
    MorlecProgram remote("morlec-e2e-remote");
    ASSERT_TRUE(Start(local, ShiftSettings(kPlantProject), "Klaeranlage", {"-DEBUG"}));
    ASSERT_TRUE(Start(remote, ShiftSettings(kRemoteProject), "Linie2", {"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << local.Errors();
    ASSERT_TRUE(m_plant.WaitActive("Linie2_SRV1")) << m_plant.Report() << remote.Errors();
    // The project on another computer takes the message service with a server name.
    EXPECT_THAT(m_plant.VeskOutput(), testing::HasSubstr("MSRTStartMsgServiceMC:00000000"));

    // Each raises its own call for the same message.
    ASSERT_TRUE(m_plant.WinCC({"raise", "1004"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1004"))) << m_plant.Report();
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd("Linie2_SRV1:1004"))) << m_plant.Report();

    // A recipient acknowledges the remote station's call: that station alone acknowledges
    // the message in WinCC, and the local station passes WinCC's acknowledgement on to its
    // own call, while the remote one takes it as no change.
    ASSERT_TRUE(m_plant.Tavrix({"ack", "Linie2_SRV1:1004", "Schulz"}));
    EXPECT_TRUE(m_plant.WaitTavrix("ACCEPT [SignCid(:1004)]\n")) << m_plant.Report();
    EXPECT_EQ(CountOf(m_plant.WinCCJournal(), "ack 1004 "), 1u) << m_plant.WinCCJournal();
    EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "SignCid(Linie2_SRV1:1004)"), 0u)
        << m_plant.TavrixJournal();

    EXPECT_TRUE(StillRuns(local.Process()));
    EXPECT_TRUE(StillRuns(remote.Process()));
}

TEST_F(MorlecE2eTest, HiddenStartWithoutDiagnosticsStillForwards) {
    MorlecProgram morlec;
    ASSERT_TRUE(Start(morlec, ShiftSettings(kPlantProject), "Klaeranlage", {"/hide"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1005"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1005"))) << m_plant.Report();
    EXPECT_THAT(LineWith(m_plant.TavrixJournal(), CallEnd(":1005")),
                IsSend2("Schulz", "Rechenanlage: Rechengutpresse Störung", ":1005"));

    ASSERT_TRUE(m_plant.WinCC({"ack", "1005"}));
    EXPECT_TRUE(m_plant.WaitTavrix("ACCEPT [SignCid(:1005)]\n")) << m_plant.Report();
    // Diagnostics are off: the viewer heard nothing but the faults, which are always said
    // (the plant's probe of the station, message 9999, is one WinCC does not know).
    std::istringstream heard(m_plant.VeskOutput());
    std::string line;
    ASSERT_TRUE(std::getline(heard, line));
    EXPECT_EQ(line, "READY");
    while (std::getline(heard, line)) {
        EXPECT_NE(line.find(" Morlec: Page log: "), std::string::npos) << line;
    }
}

TEST_F(MorlecE2eTest, TerminateOnShutdownEndsWithTheProjectAndEndsTavrix) {
    MorlecProgram morlec;
    std::vector<std::string> settings = ShiftSettings(kPlantProject);
    settings.insert(settings.end(), {"TerminateOnShutdown=1", "ExitTavrixOnClose=1"});
    ASSERT_TRUE(Start(morlec, settings, "Klaeranlage", {"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitConnected()) << m_plant.Report() << morlec.Errors();

    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_plant.WinCC({"stop"}));
    EXPECT_EQ(morlec.Process().Wait(10s), 0) << morlec.Errors();
    const auto took = std::chrono::steady_clock::now() - stopped;
    // About a second: the project's deactivation is reported at once, the next
    // supervision tick would notice it within a second.
    EXPECT_LT(took, 2s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms";
    EXPECT_TRUE(m_plant.WaitTavrix("ACCEPT [exit()]\n")) << m_plant.Report();
    EXPECT_EQ(m_plant.TavrixProcess().Wait(), 0);
}

TEST_F(MorlecE2eTest, WithoutTerminateOnShutdownTheProgramWaitsForTheNextProject) {
    MorlecProgram morlec;
    std::vector<std::string> settings = ShiftSettings(kPlantProject);
    settings.push_back("ExitTavrixOnClose=1");
    ASSERT_TRUE(Start(morlec, settings, "Klaeranlage", {"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitConnected()) << m_plant.Report() << morlec.Errors();

    // The link disconnects at once when the project is deactivated; the program connects
    // again only after a supervision tick has seen that no project runs, and disconnects
    // once more then.
    ASSERT_TRUE(m_plant.WinCC({"stop"}));
    ASSERT_TRUE(m_plant.WaitVesk("project gets deactivated")) << m_plant.Report();
    ASSERT_TRUE(m_plant.WaitVeskCount("Verbindung zu WinCC geschlossen.", 2)) << m_plant.Report();
    ASSERT_TRUE(m_plant.WinCC({"run", Plant::ProjectFile(), "--as", kPlantProject}));
    ASSERT_TRUE(m_plant.WaitConnected(2)) << m_plant.Report() << morlec.Errors();
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report();

    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report();
    EXPECT_TRUE(StillRuns(morlec.Process()));
    EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "[exit()]"), 0u);
}

// The signals by which a person or a service manager ends a process (kill, systemctl stop,
// an update's restart, the terminal gone) end the program as "Morlec beenden" does: in order,
// leaving its files as they were, and telling Tavrix to end only when "Mit Morlec auch Tavrix
// beenden" is ticked. A paging server that serves other clients too stays up otherwise.
struct EndSignalCase {
    int signal;
    bool exitTavrix;
};

class MorlecEndSignalTest : public MorlecE2eTest,
                            public testing::WithParamInterface<EndSignalCase> {};

TEST_P(MorlecEndSignalTest, EndsInOrderAndEndsTavrixOnlyWhenTicked) {
    MorlecProgram morlec;
    std::vector<std::string> settings = ShiftSettings(kPlantProject);
    settings.push_back(std::string("ExitTavrixOnClose=") + (GetParam().exitTavrix ? "1" : "0"));
    ASSERT_TRUE(Start(morlec, settings, "Klaeranlage", {"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1003"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1003"))) << m_plant.Report();
    const std::string config = morlec.ReadFile("morlec.cfg");
    const std::string catalogue = morlec.ReadFile("Klaeranlage.MLX");

    EXPECT_EQ(morlec.Process().Stop(GetParam().signal), 0) << morlec.Errors();
    if (GetParam().exitTavrix) {
        EXPECT_TRUE(m_plant.WaitTavrix("ACCEPT [exit()]\n")) << m_plant.Report();
        EXPECT_EQ(m_plant.TavrixProcess().Wait(), 0);
    } else {
        // The program has ended, so whatever it sent is in the journal by now.
        EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "[exit()]"), 0u) << m_plant.Report();
        EXPECT_TRUE(StillRuns(m_plant.TavrixProcess()));
        // The server still serves: a second station's alarm is paged.
        MorlecProgram next;
        ASSERT_TRUE(Start(next, ShiftSettings(kPlantProject), "Klaeranlage", {"-DEBUG"}));
        ASSERT_TRUE(m_plant.WaitConnected(2)) << m_plant.Report() << next.Errors();
        ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << next.Errors();
        ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
        EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report() << next.Errors();
        EXPECT_EQ(next.Process().Terminate(), 0) << next.Errors();
    }
    EXPECT_EQ(morlec.ReadFile("morlec.cfg"), config);
    EXPECT_EQ(morlec.ReadFile("Klaeranlage.MLX"), catalogue);
    // The store stays: it is the station's memory of pages, whatever ended the program.
    EXPECT_EQ(morlec.Entries(),
              (std::set<std::string>{"morlec", "morlec.cfg", "Klaeranlage.MLX", "morlec.db"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, MorlecEndSignalTest,
                         testing::Values(EndSignalCase{SIGTERM, false},
                                         EndSignalCase{SIGINT, false}, EndSignalCase{SIGHUP, false},
                                         EndSignalCase{SIGTERM, true}, EndSignalCase{SIGINT, true},
                                         EndSignalCase{SIGHUP, true}),
                         [](const testing::TestParamInfo<EndSignalCase>& info) {
                             return std::string("SIG") + sigabbrev_np(info.param.signal) +
                                    (info.param.exitTavrix ? "EndsTavrix" : "LeavesTavrix");
                         });

// Signals the program has no use for change nothing: it goes on forwarding and ends in
// order afterwards.
TEST_F(MorlecE2eTest, StraySignalsChangeNothing) {
    MorlecProgram morlec;
    ASSERT_TRUE(Start(morlec, ShiftSettings(kPlantProject), "Klaeranlage", {"-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();

    for (int signal : {SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        ASSERT_EQ(::kill(morlec.Process().Pid(), signal), 0);
    }
    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report() << morlec.Errors();
    EXPECT_TRUE(StillRuns(morlec.Process()));
    EXPECT_EQ(morlec.Process().Terminate(), 0) << morlec.Errors();
}

// Standard error is a pipe whose reader went away before the program wrote its first trace
// line: every line after that fails, and the program runs on.
TEST_F(MorlecE2eTest, StandardErrorClosedByItsReaderDoesNotEndTheProgram) {
    TempFolder logs("morlec-e2e-stderr");
    ASSERT_TRUE(logs.Valid());
    const std::string fifo = logs.Path() + "/stderr.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader must exist while the program's standard error is opened, so that opening
    // it does not wait; it goes once the program has started.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    MorlecProgram morlec;
    const bool started = morlec.Valid() && morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                         morlec.WriteCatalogue("Klaeranlage") && morlec.Start({"-DEBUG"}, fifo);
    ::close(reader);
    ASSERT_TRUE(started);

    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1002"}));
    EXPECT_TRUE(m_plant.WaitTavrix(CallEnd(":1002"))) << m_plant.Report();
    EXPECT_EQ(morlec.Process().Terminate(), 0);
}

}  // namespace

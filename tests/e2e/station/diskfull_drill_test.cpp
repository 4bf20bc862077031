// morlec with its program folder on a small file system that fills up: a settings write and
// a catalogue save fail, each with a diagnostics line, the files stay as they were, no
// temporary is left, and the program goes on forwarding. Once space is free again the next
// change is written.
//
// The small file system is a tmpfs mounted over the program folder in a mount namespace of
// the program's own, so the drill needs the right to make one: root's, or an unprivileged
// user namespace. The program file itself is bound into the folder from the build, where it
// takes no space. The test sees the folder through /proc/<pid>/root.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/e2e/station/killdrill.h"

namespace {

using namespace std::chrono_literals;

// Room for the program's files, not for the filler as well.
constexpr const char* kTmpfsSize = "256k";

// Mounts the tmpfs over the folder, puts the staged files and the program into it, and runs
// the program there with the remaining arguments.
constexpr const char* kLaunch = R"(set -e
folder=$1; stage=$2; program=$3; size=$4; shift 4
mount -t tmpfs -o "size=$size,mode=0700" morlec-drill "$folder"
cp "$stage"/* "$folder"/
: > "$folder/morlec"
mount --bind "$program" "$folder/morlec"
exec "$folder/morlec" "$@"
)";

// The words that start a command in a mount namespace of its own, or empty with the reason
// why none can be made here.
std::vector<std::string> MountNamespace(std::string& why) {
    const std::string unshare = FindOnPath("unshare");
    if (unshare.empty()) {
        why = "unshare (util-linux) is not installed";
        return {};
    }
    // Root makes the namespace directly; anyone else in a user namespace of their own, where
    // they are root too.
    std::vector<std::string> prefix{unshare, ::geteuid() == 0 ? "--mount" : "-rm", "--propagation",
                                    "private", "--"};
    TempFolder probe("morlec-diskfull-probe");
    std::vector<std::string> args(prefix.begin() + 1, prefix.end());
    args.insert(args.end(),
                {"/bin/sh", "-c", "mount -t tmpfs -o size=64k none \"$1\"", "sh", probe.Path()});
    std::string output;
    ChildOptions options;
    options.mergeStderr = true;
    if (RunProgram(prefix[0], args, &output, options) != 0) {
        why =
            "no tmpfs can be mounted in a private mount namespace here (needs root or "
            "unprivileged user namespaces): " +
            output;
        return {};
    }
    return prefix;
}

// Fills the file system of the folder: a filler file as large as it will grow.
void Fill(const std::string& folder) {
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // The last bytes that fit.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

class DiskFullDrillTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        m_namespace = MountNamespace(why);
        if (m_namespace.empty()) GTEST_SKIP() << why;
        if (!m_display.Valid()) GTEST_SKIP() << m_display.Why();
        ASSERT_TRUE(m_folder.Valid() && m_stage.Valid() && m_logs.Valid());
        ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
    }

    // The program in the folder on the small tmpfs, with the configuration and catalogue of
    // a shift.
    bool Start() {
        std::string config;
        for (const std::string& line : ShiftSettings(kPlantProject)) config += line + "\r\n";
        m_stage.Write("morlec.cfg", config);
        m_stage.Write("Klaeranlage.MLX", PlantCatalogue());
        std::vector<std::string> args(m_namespace.begin() + 1, m_namespace.end());
        args.insert(args.end(), {"/bin/sh", "-c", kLaunch, "sh", m_folder.Path(), m_stage.Path(),
                                 BuiltProgram("morlec"), kTmpfsSize});
        ChildOptions options;
        options.stderrPath = m_logs.File("morlec.err");
        return m_morlec.Start(m_namespace[0], args, options);
    }

    // The program folder as the program sees it.
    std::string Inside() {
        return "/proc/" + std::to_string(m_morlec.Pid()) + "/root" + m_folder.Path();
    }
    std::string Read(const std::string& name) { return ReadWholeFile(Inside() + "/" + name); }
    std::string Errors() { return ReadWholeFile(m_logs.File("morlec.err")); }

    std::vector<std::string> m_namespace;
    DrillDisplay m_display;
    Plant m_plant;
    TempFolder m_folder{"morlec-diskfull-program"};
    TempFolder m_stage{"morlec-diskfull-stage"};
    TempFolder m_logs{"morlec-diskfull-logs"};
    // Declared last, so it ends before the folders go.
    ChildProcess m_morlec;
};

TEST_F(DiskFullDrillTest, SavesFailWithADiagnosticsLineTheFilesStayAndPagingGoesOn) {
    ASSERT_TRUE(Start());
    const std::string window = m_display.FindMainWindow(m_morlec.Pid(), "Klaeranlage", 30s);
    ASSERT_FALSE(window.empty()) << Errors();
    // Diagnostics on by their check box: -DEBUG would open the diagnostics window, which
    // takes the keyboard whenever it shows.
    ASSERT_TRUE(m_display.Focus(window));
    ChildProcess diagnose;
    ASSERT_TRUE(m_display.StartKeys(diagnose, "alt+d", 1, 0));
    EXPECT_EQ(diagnose.WaitToEnd(), 0);
    ASSERT_TRUE(PagesAgain(m_plant)) << m_plant.Report() << Errors();
    ASSERT_TRUE(m_plant.WaitVesk("MsgNew(1001)")) << m_plant.VeskOutput();
    const std::string config = Read("morlec.cfg");
    const std::string catalogue = Read("Klaeranlage.MLX");
    ASSERT_FALSE(config.empty());
    ASSERT_FALSE(catalogue.empty());

    Fill(Inside());
    // A check box changed: its setting cannot be written.
    const std::string configPath = m_folder.Path() + "/morlec.cfg";
    ASSERT_TRUE(m_display.Focus(window));
    ChildProcess keys;
    ASSERT_TRUE(m_display.StartKeys(keys, kToggleSettingKey, 1, 0));
    EXPECT_EQ(keys.WaitToEnd(), 0);
    EXPECT_TRUE(m_plant.WaitVesk("Writing " + configPath + " failed: ", 20s))
        << m_plant.VeskOutput() << "--- standard error\n"
        << Errors();
    // An import: the catalogue cannot be saved.
    const std::string cataloguePath = m_folder.Path() + "/Klaeranlage.MLX";
    ChildProcess clicks;
    ASSERT_TRUE(m_display.StartClicks(clicks, window, kImportButtonX, kImportButtonY, 1, 0));
    EXPECT_EQ(clicks.WaitToEnd(), 0);
    EXPECT_TRUE(m_plant.WaitVesk("Saving " + cataloguePath + " failed: ", 20s))
        << m_plant.VeskOutput();

    // The files are as they were, no temporary is left, and the alarms still reach Tavrix.
    EXPECT_EQ(Read("morlec.cfg"), config);
    EXPECT_EQ(Read("Klaeranlage.MLX"), catalogue);
    EXPECT_TRUE(Temporaries(Inside()).empty()) << Temporaries(Inside()).front();
    EXPECT_TRUE(PagesAgain(m_plant)) << m_plant.Report();
    EXPECT_TRUE(StillRuns(m_morlec)) << Errors();

    // Space again: the next change is written, with nothing restarted.
    ASSERT_EQ(::unlink((Inside() + "/filler").c_str()), 0) << errno;
    ASSERT_TRUE(m_display.Focus(window));
    ChildProcess again;
    ASSERT_TRUE(m_display.StartKeys(again, kToggleSettingKey, 1, 0));
    EXPECT_EQ(again.WaitToEnd(), 0);
    EXPECT_TRUE(PollUntil([&] { return Read("morlec.cfg") != config; }, 20s)) << Errors();
    EXPECT_NE(Read("morlec.cfg").find("TerminateOnShutdown="), std::string::npos)
        << Read("morlec.cfg");
}

}  // namespace

// One morlec per project, whatever happens to the running one: its project changes at run
// time, it is stopped while starts queue up in front of it, or it ended with the power and
// left its lock file behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"

namespace {

using namespace std::chrono_literals;

const char* const kRemoteProject = "\\\\SRV1\\Projekte\\Linie2.MCP";
const char* const kRemoteServer = "Linie2_SRV1";

// The files of morlec's single-instance endpoints in the runtime folder.
std::vector<std::string> MorlecEndpoints(const std::string& runtime, const std::string& suffix) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        const std::string name = entry.path().filename().string();
        const bool lock = name.ends_with(".lock");
        if (name.starts_with("morlec-") && lock == (suffix == ".lock")) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A stopped process is resumed when the test ends, on every path, before it is killed.
class Stopped {
public:
    explicit Stopped(pid_t pid) : m_pid(pid) { m_stopped = ::kill(pid, SIGSTOP) == 0; }
    ~Stopped() { Resume(); }
    bool Valid() const { return m_stopped; }
    void Resume() {
        if (m_stopped) ::kill(m_pid, SIGCONT);
        m_stopped = false;
    }

private:
    pid_t m_pid;
    bool m_stopped = false;
};

// Clients that connect without waiting, until the endpoint's backlog is full.
class Crowd {
public:
    Crowd(const std::string& path, size_t count) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        for (size_t i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) break;
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                m_fds.push_back(fd);
            } else {
                ++m_refused;
                ::close(fd);
            }
        }
    }
    ~Crowd() {
        for (int fd : m_fds) ::close(fd);
    }
    size_t Waiting() const { return m_fds.size(); }
    size_t Refused() const { return m_refused; }

private:
    std::vector<int> m_fds;
    size_t m_refused = 0;
};

class MorlecInstanceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_plant.Start()) << m_plant.Report(); }

    bool Start(MorlecProgram& morlec, const std::string& project,
               const std::vector<std::string>& catalogues) {
        if (!morlec.Valid() || !morlec.WriteConfig(ShiftSettings(project))) return false;
        for (const std::string& title : catalogues) {
            if (!morlec.WriteCatalogue(title)) return false;
        }
        return morlec.Start({"-HIDE", "-DEBUG"});
    }

    Plant m_plant;
};

TEST_F(MorlecInstanceTest, ProjectChangedAtRunTimeTakesItsEndpointAndGivesUpTheOld) {
    MorlecProgram other("morlec-e2e-other");
    ASSERT_TRUE(Start(other, kRemoteProject, {"Linie2"}));
    ASSERT_TRUE(m_plant.WaitActive(kRemoteServer)) << m_plant.Report() << other.Errors();
    MorlecProgram changing("morlec-e2e-changing");
    ASSERT_TRUE(Start(changing, kPlantProject, {"Klaeranlage", "Linie2"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << changing.Errors();

    // The configuration is changed beside the running program, as a mirrored one is: its
    // next pass, one interval (half a second at test speed) after opening, takes the other
    // instance's project.
    ASSERT_TRUE(changing.WriteConfig(ShiftSettings(kRemoteProject)));
    const timespec later[2] = {{std::time(nullptr) + 10, 0}, {std::time(nullptr) + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, changing.ConfigFile().c_str(), later, 0), 0);
    ASSERT_TRUE(m_plant.WaitVesk("in einem anderen Morlec; hier wird nichts weitergeleitet", 30s))
        << m_plant.Report() << changing.Errors();

    // The old project's endpoint is free: a start for it runs and forwards.
    MorlecProgram old("morlec-e2e-old");
    ASSERT_TRUE(Start(old, kPlantProject, {"Klaeranlage"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << old.Errors();
    EXPECT_TRUE(StillRuns(old.Process())) << old.Errors();

    // Each project pages once: the changed instance stands aside for the one that runs its
    // new project.
    ASSERT_TRUE(m_plant.WinCC({"raise", "1003"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1003")) &&
                m_plant.WaitTavrix(CallEnd(std::string(kRemoteServer) + ":1003")))
        << m_plant.Report();
    // A recipient's acknowledgement is fed back by that one alone.
    ASSERT_TRUE(m_plant.Tavrix({"ack", std::string(kRemoteServer) + ":1003", "Schulz"}));
    ASSERT_TRUE(m_plant.WaitWinCC("ack 1003 ")) << m_plant.Report();

    // The other instance goes as a crash takes it: at its next tick the changed one takes the
    // project over, and forwards.
    other.Process().Kill();
    ASSERT_TRUE(m_plant.WaitVesk("Meldungen werden wieder weitergeleitet")) << m_plant.Report();
    ASSERT_TRUE(m_plant.WinCC({"raise", "1004"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(std::string(kRemoteServer) + ":1004")))
        << m_plant.Report();

    // A start for the new project finds it served and ends.
    MorlecProgram again("morlec-e2e-again");
    ASSERT_TRUE(again.Valid() && again.WriteConfig(ShiftSettings(kRemoteProject)));
    EXPECT_EQ(again.RunAnother({}), 0);

    EXPECT_TRUE(StillRuns(changing.Process())) << changing.Errors();
    EXPECT_TRUE(StillRuns(old.Process())) << old.Errors();
    const std::string journal = m_plant.TavrixJournal();
    EXPECT_EQ(CountOf(journal, CallEnd(":1003")), 1u) << journal;
    EXPECT_EQ(CountOf(journal, CallEnd(std::string(kRemoteServer) + ":1003")), 1u) << journal;
    EXPECT_EQ(CountOf(journal, CallEnd(":1004")), 1u) << journal;
    EXPECT_EQ(CountOf(journal, CallEnd(std::string(kRemoteServer) + ":1004")), 1u) << journal;
    EXPECT_EQ(CountOf(m_plant.WinCCJournal(), "ack 1003 "), 1u) << m_plant.WinCCJournal();
    // The crashed instance's lock was taken over with a line.
    EXPECT_THAT(changing.Errors(), testing::HasSubstr("taken over")) << changing.Errors();
}

TEST_F(MorlecInstanceTest, StartInFrontOfAStoppedInstanceWithAFullBacklogDoesNotRunBesideIt) {
    MorlecProgram first;
    ASSERT_TRUE(Start(first, kPlantProject, {"Klaeranlage"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << first.Errors();
    const std::vector<std::string> endpoints = MorlecEndpoints(m_plant.RuntimeDir(), "");
    ASSERT_EQ(endpoints.size(), 1u);
    const ino_t served = InodeOf(endpoints[0]);

    MorlecProgram copy("morlec-e2e-copy");
    ASSERT_TRUE(copy.Valid() && copy.WriteConfig(ShiftSettings(kPlantProject)));
    {
        Stopped stopped(first.Process().Pid());
        ASSERT_TRUE(stopped.Valid());
        Crowd crowd(endpoints[0], 200);
        EXPECT_GT(crowd.Refused(), 0u) << "the backlog never filled";
        // The start cannot reach the instance, yet the instance holds the endpoint: the
        // start ends, and the instance's socket is the one it was.
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(copy.RunAnother({}, 20s), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - began, 15s);
        EXPECT_THAT(copy.AnotherErrors(), testing::HasSubstr("did not answer; this start ends"));
        EXPECT_EQ(InodeOf(endpoints[0]), served);
        EXPECT_EQ(MorlecEndpoints(m_plant.RuntimeDir(), "").size(), 1u);
    }

    // Resumed, the instance serves and forwards as before, once.
    ASSERT_TRUE(m_plant.WinCC({"raise", "1001"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1001"))) << m_plant.Report();
    EXPECT_EQ(copy.RunAnother({}), 0);
    EXPECT_TRUE(StillRuns(first.Process())) << first.Errors();
    EXPECT_EQ(CountOf(m_plant.TavrixJournal(), "send2("), 1u) << m_plant.TavrixJournal();
}

TEST_F(MorlecInstanceTest, EmptyLockFileLeftByAPowerLossDoesNotHoldTheStart) {
    std::string lockPath;
    {
        MorlecProgram crashed("morlec-e2e-crashed");
        ASSERT_TRUE(Start(crashed, kPlantProject, {"Klaeranlage"}));
        ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << crashed.Errors();
        const std::vector<std::string> locks = MorlecEndpoints(m_plant.RuntimeDir(), ".lock");
        ASSERT_EQ(locks.size(), 1u);
        lockPath = locks[0];
        crashed.Process().Kill();
    }
    // The power went before the lock file's text reached the disk.
    ASSERT_EQ(::truncate(lockPath.c_str(), 0), 0);

    MorlecProgram morlec;
    ASSERT_TRUE(Start(morlec, kPlantProject, {"Klaeranlage"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();
    EXPECT_THAT(morlec.Errors(), testing::HasSubstr(lockPath + ": left behind empty"));
    ASSERT_TRUE(m_plant.WinCC({"raise", "1002"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1002"))) << m_plant.Report();
    // It holds the endpoint as any start does: a second start ends.
    EXPECT_EQ(morlec.RunAnother({}), 0);
    EXPECT_TRUE(StillRuns(morlec.Process())) << morlec.Errors();
}

TEST_F(MorlecInstanceTest, LockFileThatIsAFolderNeverLetsTwoInstancesRun) {
    std::string lockPath;
    {
        MorlecProgram crashed("morlec-e2e-crashed");
        ASSERT_TRUE(Start(crashed, kPlantProject, {"Klaeranlage"}));
        ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << crashed.Errors();
        const std::vector<std::string> locks = MorlecEndpoints(m_plant.RuntimeDir(), ".lock");
        ASSERT_EQ(locks.size(), 1u);
        lockPath = locks[0];
        crashed.Process().Kill();
    }
    // A folder that holds something takes the lock file's place.
    ASSERT_EQ(::unlink(lockPath.c_str()), 0);
    ASSERT_EQ(::mkdir(lockPath.c_str(), 0700), 0);
    const std::string kept = lockPath + "/kept";
    ASSERT_EQ(::mkdir(kept.c_str(), 0700), 0);

    // Nothing tells whether another instance runs: the start refuses, and leaves the folder.
    MorlecProgram morlec;
    ASSERT_TRUE(morlec.Valid() && morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                morlec.WriteCatalogue("Klaeranlage"));
    EXPECT_EQ(morlec.RunAnother({"-HIDE", "-DEBUG"}), 1);
    EXPECT_THAT(morlec.AnotherErrors(),
                testing::HasSubstr("morlec: cannot start: the single-instance test for"));
    EXPECT_THAT(morlec.AnotherErrors(),
                testing::HasSubstr(lockPath + " is a folder that is not empty"));
    EXPECT_NE(InodeOf(kept), 0u);

    // Emptied, the folder is taken over, and the instance holds the endpoint as any start.
    ASSERT_EQ(::rmdir(kept.c_str()), 0);
    ASSERT_TRUE(morlec.Start({"-HIDE", "-DEBUG"}));
    ASSERT_TRUE(m_plant.WaitActive()) << m_plant.Report() << morlec.Errors();
    EXPECT_THAT(morlec.Errors(), testing::HasSubstr(lockPath + ": cannot be used as a lock (an "
                                                               "empty folder); replaced"));
    ASSERT_TRUE(m_plant.WinCC({"raise", "1002"}));
    ASSERT_TRUE(m_plant.WaitTavrix(CallEnd(":1002"))) << m_plant.Report();
    EXPECT_EQ(morlec.RunAnother({}), 0);
    EXPECT_TRUE(StillRuns(morlec.Process())) << morlec.Errors();
    EXPECT_EQ(CountOf(m_plant.TavrixJournal(), CallEnd(":1002")), 1u) << m_plant.TavrixJournal();
}

}  // namespace

// morlec killed with SIGKILL while it writes its files: in the middle of a burst of settings
// writes (a check box of the window toggled by its key), of catalogue saves (the import
// button clicked) and of a mirroring pass that copies a large catalogue from the partner's
// folder. After every kill each file holds a whole content, the one before the write or the
// one after it, and the next start opens the window, connects and forwards. Temporaries a
// killed writer left are gone after the next save of their file.
//
// 20 rounds of writes and one killed mirroring copy; 100 rounds and five copies with --long
// or MORLEC_DRILL_LONG=1.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/morlec/morlecprogram.h"
#include "tests/e2e/morlec/plant.h"
#include "tests/e2e/station/killdrill.h"
#include "tests/support/pollutil.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kCatalogue = "Klaeranlage.MLX";
constexpr const char* kConfig = "morlec.cfg";
// A mirroring pass starts about one interval after the window opened, half a second at test
// speed; the deadline leaves room for a loaded machine.
constexpr auto kMirrorDeadline = 30s;

enum class Work { kSettings, kCatalogue };

int Rounds() {
    return KillDrillLong() ? 100 : 20;
}

// The seed of the kill moments: MORLEC_DRILL_SEED repeats a run.
unsigned Seed() {
    const char* given = std::getenv("MORLEC_DRILL_SEED");
    return given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
}

// The modification time with its nanoseconds, to see that a save of equal bytes happened.
timespec ModifiedAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {};
    return status.st_mtim;
}

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A catalogue as large as a plant's of many thousand messages, in the file format.
std::string LargeCatalogue(size_t messages) {
    std::string bytes = PlantCatalogue();
    for (size_t i = 0; i < messages; ++i) {
        const std::string number = std::to_string(20000 + i);
        bytes += number + "\t1\t\t2\tNebenanlage " + number +
                 ": Sammelst\xF6rung Schaltschrank, Meldung aus der Fernwirkstation\t\t3\r\n";
    }
    return bytes;
}

class KillDrillTest : public testing::Test {
protected:
    void SetUp() override {
        if (!m_display.Valid()) GTEST_SKIP() << m_display.Why();
        ASSERT_TRUE(m_plant.Start()) << m_plant.Report();
        ASSERT_TRUE(m_morlec.Valid() && m_morlec.WriteConfig(ShiftSettings(kPlantProject)) &&
                    m_morlec.WriteCatalogue("Klaeranlage"));
        const unsigned seed = Seed();
        m_random.seed(seed);
        // The seed repeats a failed run.
        RecordProperty("seed", std::to_string(seed));
        std::cout << "seed " << seed << "\n";
    }

    // Starts the program and sees that the start works: the window opens, the station
    // connects and is active, and an alarm raised now is paged. The window's id.
    std::string StartAndCheck() {
        if (!m_morlec.Start({})) return {};
        const std::string window =
            m_display.FindMainWindow(m_morlec.Process().Pid(), "Klaeranlage", 30s);
        if (window.empty()) {
            ADD_FAILURE() << "no window\n" << m_morlec.Errors();
            return {};
        }
        if (!PagesAgain(m_plant)) {
            ADD_FAILURE() << "the alarm was not paged\n" << m_plant.Report() << m_morlec.Errors();
            return {};
        }
        return window;
    }

    // One settings write or one catalogue save, waited for: the file's time changes.
    bool WriteOnce(Work work, const std::string& window) {
        const std::string file = m_morlec.File(work == Work::kSettings ? kConfig : kCatalogue);
        const timespec before = ModifiedAt(file);
        ChildProcess sender;
        const bool sent =
            work == Work::kSettings
                ? m_display.Focus(window) && m_display.StartKeys(sender, kToggleSettingKey, 1, 0)
                : m_display.StartClicks(sender, window, kImportButtonX, kImportButtonY, 1, 0);
        if (sent && sender.WaitToEnd() == 0 &&
            PollUntil([&] { return !SameTime(ModifiedAt(file), before); }, 20s))
            return true;
        const std::string errors = m_morlec.Errors();
        ADD_FAILURE() << "no write of " << file << "; the end of the standard error:\n"
                      << errors.substr(errors.size() > 3000 ? errors.size() - 3000 : 0);
        return false;
    }

    DrillDisplay m_display;
    Plant m_plant;
    MorlecProgram m_morlec{"morlec-kill-drill"};
    std::mt19937 m_random;
};

TEST_F(KillDrillTest, EveryFileIsWholeAfterKillsDuringWritesAndTheNextStartWorks) {
    // The contents a whole file can have: the catalogue as an import saves it, and the
    // configuration with the check box on and off.
    std::string window = StartAndCheck();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WriteOnce(Work::kCatalogue, window)) << m_morlec.Errors();
    const std::string imported = m_morlec.ReadFile(kCatalogue);
    ASSERT_TRUE(WriteOnce(Work::kCatalogue, window)) << m_morlec.Errors();
    ASSERT_EQ(m_morlec.ReadFile(kCatalogue), imported) << "an import saves the same bytes again";
    ASSERT_TRUE(WriteOnce(Work::kSettings, window));
    const std::string one = m_morlec.ReadFile(kConfig);
    ASSERT_TRUE(WriteOnce(Work::kSettings, window));
    const std::string other = m_morlec.ReadFile(kConfig);
    ASSERT_NE(one, other);
    const std::set<std::string> wholeConfigs{one, other};
    m_morlec.Process().Kill();

    const int rounds = Rounds();
    int midWrite = 0;
    std::uniform_int_distribution<int> randomDelay(0, 600);
    std::uniform_int_distribution<int> randomInside(0, 500);
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        window = StartAndCheck();
        ASSERT_FALSE(window.empty());

        // A burst of writes, and the kill at a random moment of it; every other round the
        // kill waits for a temporary of this process, so that it falls inside a write.
        const Work work = round % 2 == 0 ? Work::kSettings : Work::kCatalogue;
        const std::string target = work == Work::kSettings ? kConfig : kCatalogue;
        const pid_t pid = m_morlec.Process().Pid();
        ChildProcess sender;
        ASSERT_TRUE(
            work == Work::kSettings
                ? m_display.Focus(window) && m_display.StartKeys(sender, kToggleSettingKey, 400, 2)
                : m_display.StartClicks(sender, window, kImportButtonX, kImportButtonY, 200, 20));
        if (round % 4 < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + randomDelay(m_random)));
        } else {
            // Where no temporary shows within the wait, the kill comes all the same and the
            // round counts as one between writes.
            (void)PollUntil([&] { return HasTemporaryOf(m_morlec.Folder(), target, pid); }, 20s,
                            200us);
            std::this_thread::sleep_for(std::chrono::microseconds(randomInside(m_random)));
        }
        m_morlec.Process().Kill();
        sender.Kill();
        ASSERT_TRUE(m_display.ReleaseInput());
        if (HasTemporaryOf(m_morlec.Folder(), target, pid)) ++midWrite;

        EXPECT_TRUE(wholeConfigs.count(m_morlec.ReadFile(kConfig)))
            << "configuration file not whole:\n"
            << m_morlec.ReadFile(kConfig);
        EXPECT_EQ(m_morlec.ReadFile(kCatalogue), imported) << "catalogue file not whole";
    }
    std::cout << rounds << " rounds, " << midWrite << " kills inside a write, "
              << Temporaries(m_morlec.Folder()).size() << " temporaries left\n";
    RecordProperty("kills_inside_a_write", midWrite);

    // The next start works, and its first save of each file takes the killed writers'
    // temporaries away.
    window = StartAndCheck();
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(WriteOnce(Work::kSettings, window));
    ASSERT_TRUE(WriteOnce(Work::kCatalogue, window));
    EXPECT_TRUE(Temporaries(m_morlec.Folder()).empty())
        << Temporaries(m_morlec.Folder()).size() << " temporaries left, the first "
        << Temporaries(m_morlec.Folder()).front();
    EXPECT_TRUE(StillRuns(m_morlec.Process())) << m_morlec.Errors();
}

TEST_F(KillDrillTest, CatalogueIsWholeAfterKillsDuringMirroringCopies) {
    // The partner's catalogue is large and newer, so each pass copies it, and the copy
    // takes long enough to be killed in.
    TempFolder partner("morlec-kill-drill-partner");
    ASSERT_TRUE(partner.Valid());
    const std::string partnerCatalogue =
        partner.Write(kCatalogue, LargeCatalogue(KillDrillLong() ? 100000 : 40000));
    const timespec later[2] = {{std::time(nullptr) + 3600, 0}, {std::time(nullptr) + 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, partnerCatalogue.c_str(), later, 0), 0);
    ASSERT_TRUE(
        m_morlec.WriteFile("morlec.cfg2", "[Redundancy]\r\nCfgPath2=" + partner.Path() + "\r\n"));
    const std::set<std::string> wholeCatalogues{PlantCatalogue(), ReadWholeFile(partnerCatalogue)};

    const int rounds = KillDrillLong() ? 5 : 1;
    std::uniform_int_distribution<int> randomDelay(0, 2000);
    int midCopy = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A copy that was completed carried the partner's time over; the station's own,
        // older catalogue comes back so that the next pass copies again.
        ASSERT_TRUE(m_morlec.WriteCatalogue("Klaeranlage"));
        ASSERT_FALSE(StartAndCheck().empty());
        const pid_t pid = m_morlec.Process().Pid();
        // The copy is read and checked in memory first, so its temporary lives only while it
        // is written: looked for closely, and a copy that ended between two looks counts too.
        // A whole copy carries the partner's time over.
        const std::string local = m_morlec.Folder() + "/" + kCatalogue;
        const auto copied = [&] {
            struct stat st {};
            return ::stat(local.c_str(), &st) == 0 && st.st_mtime == later[1].tv_sec;
        };
        const bool began = PollUntil(
            [&] { return HasTemporaryOf(m_morlec.Folder(), kCatalogue, pid) || copied(); },
            kMirrorDeadline, 200us);
        ASSERT_TRUE(began) << "no mirroring copy began\n" << m_plant.Report();
        std::this_thread::sleep_for(std::chrono::microseconds(randomDelay(m_random)));
        m_morlec.Process().Kill();
        if (HasTemporaryOf(m_morlec.Folder(), kCatalogue, pid)) ++midCopy;
        EXPECT_TRUE(wholeCatalogues.count(m_morlec.ReadFile(kCatalogue)))
            << "catalogue file not whole, " << m_morlec.ReadFile(kCatalogue).size() << " bytes";
    }
    std::cout << rounds << " copies killed, " << midCopy << " inside the copy\n";

    // The next start works with whichever catalogue the kill left.
    EXPECT_FALSE(StartAndCheck().empty());
}

}  // namespace

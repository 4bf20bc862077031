/*
 * Runs mirror passes over real files in a temporary folder and checks what was copied, reloaded
 * and reported. File times are set by hand and the timeout runs on a fake clock, so the two-second
 * rule and the interval are tested without waiting. A test changes files, then Pass() moves the
 * clock beyond the deadline and Tick() starts MirrorPass, which calls back into FakeMirrorOwner.
 * That fake reloads the same settings object the pass works on, so the later steps of a pass see
 * the new values. The second half puts unreadable or wrong files in place and expects one refusal
 * line over two passes.
 */
#include "config/mirror.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "config/profilefile.h"
#include "tests/support/noise.h"
#include "tests/support/fakeclock.h"
#include "tests/support/tempfolder.h"
#include "wincc/winccalarmarray.h"
#include "tests/support/systemfiles.h"

namespace {

using Lines = std::vector<std::string>;

// A moment well in the past, so no file the test makes is touched by the real clock.
constexpr std::time_t kBase = 1700000000;
// The fake clock's reading in milliseconds when the deadline is armed; the first test gives its
// ticks as offsets from it.
constexpr uint32_t kOpened = 5000;

// The station as the mirroring sees it: every reload counted, diagnostics recorded.
class FakeMirrorOwner : public IMirrorOwner {
public:
    // Keeps a reference, so the settings object must outlive the owner; the fixture declares it
    // first for that reason.
    explicit FakeMirrorOwner(CMorlecSettings& settings) : m_settings(settings) {}

    // Really loads the file besides counting, so a test can check the values taken over, and a
    // changed project name counts for the catalogue step of the same pass.
    void ReloadSettings() override {
        ++settingsReloads;
        m_settings.LoadSettings(true);
    }
    // The given file, or the one of the current project in the configuration file's folder.
    std::string GetCatalogueFile() const override {
        // With catalogueFile empty, a project "C:\P\Linie2.MCP" gives Linie2.MLX in the folder of
        // the configuration file.
        if (!catalogueFile.empty()) return catalogueFile;
        return UtilsMakePath(UtilsGetDirectory(m_settings.GetConfigFile()),
                             UtilsGetFileTitle(m_settings.m_strProject), "MLX");
    }
    void ReloadCatalogue() override { ++catalogueReloads; }
    void WriteDiagnostics(const std::string& text) override { lines.push_back(text); }
    // Asks the program's own catalogue check, so the broken files below are judged by the real
    // rule and not by one made up for the test.
    bool IsCatalogueText(std::string_view bytes) const override {
        return CWinCCAlarmArray::IsCatalogueText(bytes);
    }
    // A member rather than the constant, so that a test can lower the limit and get by with a
    // small file.
    uint64_t CatalogueMaxSize() const override { return catalogueMaxSize; }

    std::string catalogueFile;
    uint64_t catalogueMaxSize = kCatalogueMaxSize;
    int settingsReloads = 0;
    int catalogueReloads = 0;
    Lines lines;

private:
    CMorlecSettings& m_settings;
};

class MirrorTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_folder.File("partner"));
        m_local = m_folder.File("morlec.cfg");
        m_partner = m_folder.File("partner/morlec.cfg");
        m_localCatalogue = m_folder.File("Linie1.MLX");
        m_partnerCatalogue = m_folder.File("partner/Linie1.MLX");
        m_owner.catalogueFile = m_localCatalogue;
        // Assigned into the existing member instead of making a new object: m_owner holds a
        // reference to this one.
        m_settings = CMorlecSettings(TestSystemFiles(), m_local);

        // Written and dated before the load, so that the settings start out in step with a file of
        // time kBase. Edits in the tests are then measured as seconds ahead of kBase.
        WriteFile(m_local, "[Settings]\r\nTxtComming=lokal\r\n", kBase);
        m_settings.LoadSettings(true);
        // Set in memory only; the file written above has no key for the partner's folder. A test
        // without a partner clears it again.
        m_settings.m_strCfgPath2 = m_folder.File("partner");
        WriteFile(m_localCatalogue, "1\t1\tMeier\t1\tKessel\t\r\n", kBase);

        // The window opens at kOpened and arms the deadline.
        m_clock.Set(kOpened);
        m_timeout.Set(kMirrorInterval);
        m_now = kOpened;
    }

    // A failed ASSERT returns from this helper alone; the test that called it runs on, marked as
    // failed.
    static void SetTime(const std::string& path, std::time_t seconds) {
        struct utimbuf times {
            seconds, seconds
        };
        ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
    }
    // The order matters: writing stamps the file with the real clock's time, so the wanted time
    // has to be set afterwards.
    static void WriteFile(const std::string& path, const std::string& bytes, std::time_t time) {
        WriteWholeFile(path, bytes);
        SetTime(path, time);
    }
    // Gives 0 for a missing file, which no time near kBase can be mistaken for.
    static std::time_t TimeOf(const std::string& path) {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) return 0;
        return status.st_mtime;
    }

    // One supervision tick's share of the mirroring: a pass when one is due.
    void Tick() {
        if (MirrorDue(m_timeout)) MirrorPass(m_settings, m_owner, m_faults);
    }
    // The next pass that does its work: a second tick after the deadline.
    void Pass() {
        // m_now adds up over the calls, so each call lands 1000 ms beyond a deadline armed by the
        // one before. With an interval of 30000 the first pass runs at 5000 + 31000 = 36000 and
        // the second at 67000.
        m_now += kMirrorInterval + 1000;
        m_clock.Set(m_now);
        Tick();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // folder outlives what works in it, m_settings outlives the owner that refers to it, and
    // m_clock is there before m_timeout is built on it.
    TempFolder m_folder{"morlec-config"};
    std::string m_local, m_partner, m_localCatalogue, m_partnerCatalogue;
    CMorlecSettings m_settings{TestSystemFiles(), ""};
    FakeMirrorOwner m_owner{m_settings};
    CFakeClock m_clock;
    CTimeout m_timeout{m_clock};
    // One object serves all passes of a test; a fresh one for each pass would lose whatever the
    // first had noted down.
    CMirrorFaults m_faults;
    uint32_t m_now = 0;
};

// The expected lines are compared byte for byte: "\r\n" and a tab stand before the path, but a
// plain "\n" ends the text.
std::string NotFound(const std::string& path) {
    return "Morlec: Second project file not found\r\n\t" + path + "\n";
}
std::string Copying(const std::string& path) {
    return "Morlec: Copying project data from file\r\n\t" + path + "\n";
}
std::string Failed(const std::string& path) {
    return "Morlec: Copying project data FAILED\r\n\t" + path + "\n";
}

// The partner's file is 10 seconds newer from the start, so a pass at any of these ticks would
// show as a reload. The deadline itself is not yet due: nothing happens at exactly 30000 ms, while
// 30100 ms starts the pass.
TEST_F(MirrorTest, WorksOnlyOnceEveryThirtySeconds) {
    WriteFile(m_partner, "[Settings]\r\nTxtComming=partner\r\n", kBase + 10);
    for (uint32_t ms : {0u, 1000u, 29000u, 30000u}) {
        m_clock.Set(kOpened + ms);
        Tick();
        EXPECT_EQ(m_owner.settingsReloads, 0) << ms;
    }
    m_clock.Set(kOpened + 30100);
    Tick();
    EXPECT_EQ(m_owner.settingsReloads, 1);

    // Armed again by the pass: the next tick does nothing.
    WriteFile(m_partner, "[Settings]\r\nTxtComming=wieder\r\n", kBase + 20);
    // The partner is again 10 seconds ahead of the copy, so its age would allow a takeover; only
    // the clock, 1000 ms after the last pass, holds it back.
    m_clock.Set(kOpened + 31100);
    Tick();
    EXPECT_EQ(m_owner.settingsReloads, 1);
}

// ahead is the number of seconds added to kBase for the changed file and may be negative; copied
// tells whether the pass must act on it, which for a hand edit means a reload. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores and must be unique
// within its suite.
struct NewerCase {
    const char* name;
    std::time_t ahead;
    bool copied;
};

class PartnerConfiguration : public MirrorTest, public testing::WithParamInterface<NewerCase> {};

// The bound is strict: 2 seconds ahead leaves the local file alone, 3 seconds ahead replaces it.
// No partner catalogue exists here, so the passes also write "not found" lines, which this test
// does not look at.
TEST_P(PartnerConfiguration, IsTakenOverOnlyWhenMoreThanTwoSecondsNewer) {
    const std::string partnerBytes = "[Settings]\r\nTxtComming=partner\r\n";
    WriteFile(m_partner, partnerBytes, kBase + GetParam().ahead);
    Pass();
    if (GetParam().copied) {
        EXPECT_EQ(ReadWholeFile(m_local), partnerBytes);
        EXPECT_EQ(TimeOf(m_local), kBase + GetParam().ahead);
        EXPECT_EQ(m_owner.settingsReloads, 1);
        EXPECT_EQ(m_settings.m_strTxtComming, "partner");
        // The remembered time has to move along with the copy. Left at kBase, it would make the
        // copied file, 3 or 10 seconds ahead, look like an edit by hand at the next pass.
        EXPECT_EQ(m_settings.m_tmConfigFile, kBase + GetParam().ahead);
    } else {
        EXPECT_EQ(ReadWholeFile(m_local), "[Settings]\r\nTxtComming=lokal\r\n");
        EXPECT_EQ(m_owner.settingsReloads, 0);
    }

    // The copy carries the partner's time, so the next pass takes over nothing again.
    Pass();
    // The counter runs over both passes, so 1 means that the second added nothing.
    EXPECT_EQ(m_owner.settingsReloads, GetParam().copied ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Mirror, PartnerConfiguration,
    testing::Values(NewerCase{"Same", 0, false}, NewerCase{"OneSecond", 1, false},
                    NewerCase{"TwoSeconds", 2, false}, NewerCase{"ThreeSeconds", 3, true},
                    NewerCase{"TenSeconds", 10, true}, NewerCase{"Older", -10, false}),
    [](const auto& info) { return std::string(info.param.name); });

class HandEdit : public MirrorTest, public testing::WithParamInterface<NewerCase> {};

// The local file itself is changed, and its time is measured against the one remembered at
// loading. The partner's catalogue, 100 seconds newer, is bait: with the partner's folder cleared
// it must be neither copied nor mentioned.
TEST_P(HandEdit, OfTheLocalFileIsReloadedWithoutAPartner) {
    m_settings.m_strCfgPath2.clear();
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 100);
    WriteFile(m_local, "[Settings]\r\nTxtComming=von Hand\r\n", kBase + GetParam().ahead);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, GetParam().copied ? 1 : 0);
    EXPECT_EQ(m_settings.m_strTxtComming, GetParam().copied ? "von Hand" : "lokal");
    // Without a partner no catalogue is looked at.
    EXPECT_TRUE(m_owner.lines.empty());
    EXPECT_EQ(m_owner.catalogueReloads, 0);
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");

    Pass();
    // The reload has brought the remembered time up to the file's, so the same edit does not count
    // twice.
    EXPECT_EQ(m_owner.settingsReloads, GetParam().copied ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Mirror, HandEdit,
                         testing::Values(NewerCase{"TwoSecondsAfterTheWrite", 2, false},
                                         NewerCase{"ThreeSecondsAfterTheWrite", 3, true},
                                         NewerCase{"TenSecondsAfterTheWrite", 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class PartnerCatalogue : public MirrorTest, public testing::WithParamInterface<NewerCase> {};

// The catalogue follows the same two-second rule as the configuration, but its time is compared
// with that of the local catalogue file, and a takeover is announced in the diagnostics.
TEST_P(PartnerCatalogue, IsTakenOverOnlyWhenMoreThanTwoSecondsNewer) {
    const std::string partnerBytes = "1\t0\tHuber\t1\tKessel\tAlternativ\r\n";
    WriteFile(m_partnerCatalogue, partnerBytes, kBase + GetParam().ahead);
    Pass();
    if (GetParam().copied) {
        EXPECT_EQ(m_owner.lines, Lines{Copying(m_partnerCatalogue)});
        EXPECT_EQ(ReadWholeFile(m_localCatalogue), partnerBytes);
        EXPECT_EQ(m_owner.catalogueReloads, 1);
    } else {
        EXPECT_TRUE(m_owner.lines.empty());
        EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");
        EXPECT_EQ(m_owner.catalogueReloads, 0);
    }
    // There is no partner configuration in this test, so a catalogue that changes must not cause
    // the settings to be loaded again.
    EXPECT_EQ(m_owner.settingsReloads, 0);

    m_owner.lines.clear();
    Pass();
    EXPECT_TRUE(m_owner.lines.empty());
    EXPECT_EQ(m_owner.catalogueReloads, GetParam().copied ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Mirror, PartnerCatalogue,
                         testing::Values(NewerCase{"OneSecond", 1, false},
                                         NewerCase{"TwoSeconds", 2, false},
                                         NewerCase{"TenSeconds", 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two passes give two equal lines. This differs from a refused file, which the tests further down
// expect to be reported once.
TEST_F(MirrorTest, MissingPartnerCatalogueIsReportedAtEveryPass) {
    Pass();
    Pass();
    EXPECT_EQ(m_owner.lines, (Lines{NotFound(m_partnerCatalogue), NotFound(m_partnerCatalogue)}));
    EXPECT_EQ(m_owner.catalogueReloads, 0);
}

// Without a local catalogue there is no time to compare with, so the two-second rule does not
// apply and a partner file 100 seconds older than kBase is still copied.
TEST_F(MirrorTest, MissingLocalCatalogueTakesThePartners) {
    std::filesystem::remove(m_localCatalogue);
    // Even a partner catalogue older than the configuration file is taken.
    WriteFile(m_partnerCatalogue, "7\t1\t\t1\tTor\t\r\n", kBase - 100);
    Pass();
    EXPECT_EQ(m_owner.lines, Lines{Copying(m_partnerCatalogue)});
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "7\t1\t\t1\tTor\t\r\n");
    EXPECT_EQ(m_owner.catalogueReloads, 1);
}

// The outbox's journal holds what this station still has to page: a partner's journal,
// newer or not, is never taken over, and the station's own is left alone.
TEST_F(MirrorTest, OutboxJournalsAreNeverCopied) {
    // Had the journals fallen under the two-second rule, the partner's, 100 seconds ahead, would
    // win. The newer configuration and catalogue beside it give the pass real copying to do in the
    // same folders.
    WriteFile(m_folder.File("partner/Linie1.outbox"), "partner", kBase + 100);
    WriteFile(m_folder.File("Linie1.outbox"), "own", kBase);
    WriteFile(m_partner, "[Settings]\r\nTxtComming=partner\r\n", kBase + 100);
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 100);
    Pass();
    Pass();
    EXPECT_EQ(ReadWholeFile(m_folder.File("Linie1.outbox")), "own");
    EXPECT_EQ(ReadWholeFile(m_folder.File("partner/Linie1.outbox")), "partner");
}

TEST_F(MirrorTest, FailedCatalogueCopyIsReportedAndRetried) {
    // The program folder's catalogue cannot be written while its folder is missing.
    m_owner.catalogueFile = m_folder.File("weg/Linie1.MLX");
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 10);
    Pass();
    // The "Copying" line comes before the attempt, so a failure shows as two lines, and the
    // catalogue is not reloaded.
    EXPECT_EQ(m_owner.lines, (Lines{Copying(m_partnerCatalogue), Failed(m_partnerCatalogue)}));
    EXPECT_EQ(m_owner.catalogueReloads, 0);

    m_owner.lines.clear();
    std::filesystem::create_directory(m_folder.File("weg"));
    // The local catalogue is still missing, so this pass tries the copy again without a change on
    // the partner's side.
    Pass();
    EXPECT_EQ(m_owner.lines, Lines{Copying(m_partnerCatalogue)});
    EXPECT_EQ(ReadWholeFile(m_folder.File("weg/Linie1.MLX")), "1\t0\tHuber\t1\tKessel\t\r\n");
    EXPECT_EQ(m_owner.catalogueReloads, 1);
}

TEST_F(MirrorTest, FailedConfigurationCopyIsSilentAndRetried) {
    // A folder in the local file's place cannot be replaced by a copy.
    m_settings = CMorlecSettings(TestSystemFiles(), m_folder.File("blocked.cfg"));
    std::filesystem::create_directory(m_folder.File("blocked.cfg"));
    // The folder gets the time that m_tmConfigFile is set to below, so it does not look edited by
    // hand; that would bring a line of its own, as in the test of broken local files.
    SetTime(m_folder.File("blocked.cfg"), kBase);
    // The assignment above replaced what SetUp had prepared, and nothing is loaded here, so the
    // remembered time and the partner's folder are set by hand.
    m_settings.m_tmConfigFile = kBase;
    m_settings.m_strCfgPath2 = m_folder.File("partner");
    WriteFile(m_folder.File("partner/blocked.cfg"), "[Settings]\r\nTxtComming=partner\r\n",
              kBase + 10);
    // Equal in age to the local catalogue, so it is neither copied nor reported missing. Without
    // this file, the check for empty diagnostics would fail on a "not found" line.
    WriteFile(m_partnerCatalogue, "1\t1\tMeier\t1\tKessel\t\r\n", kBase);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, 0);
    EXPECT_TRUE(m_owner.lines.empty());

    std::filesystem::remove(m_folder.File("blocked.cfg"));
    // Dated kBase again, so the partner's file is still 10 seconds ahead and the pass can copy it
    // now that a plain file is in its place.
    WriteFile(m_folder.File("blocked.cfg"), "[Settings]\r\n", kBase);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, 1);
    EXPECT_EQ(ReadWholeFile(m_folder.File("blocked.cfg")), "[Settings]\r\nTxtComming=partner\r\n");
}

// A missing local configuration ends the whole pass, not just its own step: the partner's
// catalogue is 10 seconds newer as well and is still left alone.
TEST_F(MirrorTest, MissingLocalConfigurationMirrorsNothing) {
    std::filesystem::remove(m_local);
    WriteFile(m_partner, "[Settings]\r\nTxtComming=partner\r\n", kBase + 10);
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 10);
    Pass();
    EXPECT_FALSE(std::filesystem::exists(m_local));
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");
    EXPECT_EQ(m_owner.settingsReloads, 0);
    EXPECT_EQ(m_owner.catalogueReloads, 0);
    EXPECT_TRUE(m_owner.lines.empty());
}

TEST_F(MirrorTest, ReloadedConfigurationNamesTheCatalogueThatIsCompared) {
    // The partner switched to another project: its catalogue is the one taken over.
    m_owner.catalogueFile.clear();
    // The pass has to handle the configuration first and ask for the catalogue's name after the
    // reload. The new project then leads to Linie2.MLX, which is missing locally and so is copied.
    // If the name were taken before, the equally new Linie1.MLX would be copied instead.
    WriteFile(m_partner, "[Settings]\r\nProject=C:\\P\\Linie2.MCP\r\n", kBase + 10);
    WriteFile(m_folder.File("partner/Linie2.MLX"), "2\t1\t\t1\tPumpe\t\r\n", kBase + 10);
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 10);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, 1);
    EXPECT_EQ(m_owner.lines, Lines{Copying(m_folder.File("partner/Linie2.MLX"))});
    EXPECT_EQ(ReadWholeFile(m_folder.File("Linie2.MLX")), "2\t1\t\t1\tPumpe\t\r\n");
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");
}

}  // namespace

namespace {

// A partner or local file that is no valid file of its kind, as the test makes it in place
// of the file at path: given bytes, a folder, a FIFO, or a link to an endless device.
enum class Broken { kBytes, kFolder, kFifo, kEndlessDevice };

// bytes is used for kBytes only. fault is the text expected in the brackets of the refusal line,
// so a file refused for another reason fails the test.
struct BrokenCase {
    const char* name;
    Broken kind;
    std::string bytes;
    const char* fault;
};

// The time is set last, since creating or writing the entry stamps it with the real clock. Setting
// it does not open the file, so a FIFO does not block here.
void MakeBroken(const BrokenCase& c, const std::string& path, std::time_t time) {
    std::filesystem::remove(path);
    switch (c.kind) {
        case Broken::kBytes:
            WriteWholeFile(path, c.bytes);
            break;
        case Broken::kFolder:
            std::filesystem::create_directory(path);
            break;
        case Broken::kFifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        // Leaves before the utime call below, which follows links and would go for the time of the
        // device itself.
        case Broken::kEndlessDevice:
            // /dev/zero's own time is long after kBase, so the link always looks newer.
            std::filesystem::create_symlink("/dev/zero", path);
            return;
    }
    struct utimbuf times {
        time, time
    };
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// The pass on a thread of its own, so a pass that waits on a file fails the test at the
// deadline instead of holding it; a writer that comes and goes then ends a FIFO at path.
void PassWithin(const std::function<void()>& pass, const std::string& path) {
    // launch::async is needed: a deferred call would not start until get(), and wait_for would
    // report it as not ready at once.
    auto done = std::async(std::launch::async, pass);
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the pass waited on " << path;
        // Opening without blocking succeeds only while a reader has the FIFO open, and otherwise
        // fails instead of holding the test too. Once the writer has come and gone, the reader
        // sees the end of the file and the pass can go on.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    // Joins the pass before the caller looks at the settings and the owner, which the other thread
    // was changing, and passes on an exception thrown there.
    done.get();
}

// Used whole for the configurations, whose limit is far higher. The catalogue case takes the first
// 4000 bytes, which stay under its limit of 4096, so that the content is refused and not the size.
const std::string kCatalogueNoise = TestNoise(20000);

class BrokenPartnerCatalogue : public MirrorTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenPartnerCatalogue, IsRefusedOnceAndTheLocalOneKept) {
    // Lowered so that a line of some 5000 characters is too large; the number returns in the
    // expected text "larger than 4096 bytes".
    m_owner.catalogueMaxSize = 4096;
    MakeBroken(GetParam(), m_partnerCatalogue, kBase + 10);
    const std::string refused = std::string("Morlec: Second project file refused (") +
                                GetParam().fault + "), the local one is kept\r\n\t" +
                                m_partnerCatalogue + "\n";
    PassWithin([this] { Pass(); }, m_partnerCatalogue);
    // The whole list is compared, so this also shows that no "Copying" line was written before the
    // refusal.
    EXPECT_EQ(m_owner.lines, Lines{refused});
    // Said once: the next pass finds the same file and says nothing.
    PassWithin([this] { Pass(); }, m_partnerCatalogue);
    EXPECT_EQ(m_owner.lines, Lines{refused});
    EXPECT_EQ(ReadWholeFile(m_localCatalogue), "1\t1\tMeier\t1\tKessel\t\r\n");
    EXPECT_EQ(m_owner.catalogueReloads, 0);

    // A good file in its place is taken over at the next pass.
    std::filesystem::remove_all(m_partnerCatalogue);
    // The broken entry has to be gone by now: writing to the FIFO would wait for a reader, and
    // writing to the link would end in the device.
    WriteFile(m_partnerCatalogue, "1\t0\tHuber\t1\tKessel\t\r\n", kBase + 20);
    m_owner.lines.clear();
    Pass();
    EXPECT_EQ(m_owner.lines, Lines{Copying(m_partnerCatalogue)});
    EXPECT_EQ(m_owner.catalogueReloads, 1);
}

// The faults are of three kinds: the entry is no regular file, its content is not a catalogue, or
// it is too large. The last case is 5010 bytes in the tab layout of a catalogue line, so that size
// is what it is refused for.
INSTANTIATE_TEST_SUITE_P(
    Mirror, BrokenPartnerCatalogue,
    testing::Values(BrokenCase{"Fifo", Broken::kFifo, "", "no regular file"},
                    BrokenCase{"LinkToDevZero", Broken::kEndlessDevice, "", "no regular file"},
                    BrokenCase{"BinaryGarbage", Broken::kBytes, kCatalogueNoise.substr(0, 4000),
                               "not a valid file of its kind"},
                    BrokenCase{"TextOfAnotherKind", Broken::kBytes,
                               "[Settings]\r\nProject=C:\\x.MCP\r\nDefaultTarget=Meier\r\n",
                               "not a valid file of its kind"},
                    BrokenCase{"LargerThanTheReaderTakes", Broken::kBytes,
                               std::string(5000, '1') + "\t1\t\t1\tx\t\r\n",
                               "larger than 4096 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

class BrokenPartnerConfiguration : public MirrorTest,
                                   public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenPartnerConfiguration, IsRefusedOnceAndTheSettingsKept) {
    MakeBroken(GetParam(), m_partner, kBase + 10);
    // The same bytes and time as the local catalogue, so the catalogue step has nothing to copy or
    // report and the list holds the refusal alone.
    WriteFile(m_partnerCatalogue, "1\t1\tMeier\t1\tKessel\t\r\n", kBase);
    const std::string refused = std::string("Morlec: Second configuration file refused (") +
                                GetParam().fault + "), the local one is kept\r\n\t" + m_partner +
                                "\n";
    PassWithin([this] { Pass(); }, m_partner);
    PassWithin([this] { Pass(); }, m_partner);
    EXPECT_EQ(m_owner.lines, Lines{refused});
    EXPECT_EQ(ReadWholeFile(m_local), "[Settings]\r\nTxtComming=lokal\r\n");
    EXPECT_EQ(m_owner.settingsReloads, 0);
    EXPECT_EQ(m_settings.m_strTxtComming, "lokal");
}

// An empty file is refused like garbage, so it cannot replace the local settings. In the last case
// the header "[Settings]" with its line end adds 12 bytes to kProfileMaxSize semicolons, which
// puts the file just over the limit.
INSTANTIATE_TEST_SUITE_P(
    Mirror, BrokenPartnerConfiguration,
    testing::Values(BrokenCase{"Fifo", Broken::kFifo, "", "no regular file"},
                    BrokenCase{"LinkToDevZero", Broken::kEndlessDevice, "", "no regular file"},
                    BrokenCase{"Empty", Broken::kBytes, "", "not a valid file of its kind"},
                    BrokenCase{"BinaryGarbage", Broken::kBytes, kCatalogueNoise,
                               "not a valid file of its kind"},
                    BrokenCase{"LargerThanTheReaderTakes", Broken::kBytes,
                               "[Settings]\r\n" + std::string(kProfileMaxSize, ';'),
                               "larger than 4194304 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

class BrokenLocalConfiguration : public MirrorTest,
                                 public testing::WithParamInterface<BrokenCase> {};

// With no partner set, the refusal can only come from the check for edits by hand. The file stays
// 10 seconds ahead of the remembered time after the first pass, so the second meets it again and
// has to keep quiet about it.
TEST_P(BrokenLocalConfiguration, IsNotReadAgainAndSaysSoOnce) {
    m_settings.m_strCfgPath2.clear();
    MakeBroken(GetParam(), m_local, kBase + 10);
    const std::string refused = std::string("Morlec: Configuration file not read again (") +
                                GetParam().fault + "), the settings are kept\r\n\t" + m_local +
                                "\n";
    PassWithin([this] { Pass(); }, m_local);
    PassWithin([this] { Pass(); }, m_local);
    EXPECT_EQ(m_owner.lines, Lines{refused});
    EXPECT_EQ(m_owner.settingsReloads, 0);
    EXPECT_EQ(m_settings.m_strTxtComming, "lokal");

    // Mended, it is read again.
    std::filesystem::remove_all(m_local);
    // The good file gets a later time than the broken one, as a real correction would, and is 20
    // seconds ahead of the time still remembered from SetUp.
    WriteFile(m_local, "[Settings]\r\nTxtComming=wieder gut\r\n", kBase + 20);
    Pass();
    EXPECT_EQ(m_owner.settingsReloads, 1);
    EXPECT_EQ(m_settings.m_strTxtComming, "wieder gut");
}

// A folder is tested here too; it is why the test clears the path with remove_all before it writes
// the good file.
INSTANTIATE_TEST_SUITE_P(
    Mirror, BrokenLocalConfiguration,
    testing::Values(BrokenCase{"Folder", Broken::kFolder, "", "no regular file"},
                    BrokenCase{"Fifo", Broken::kFifo, "", "no regular file"},
                    BrokenCase{"Empty", Broken::kBytes, "", "not a valid file of its kind"},
                    BrokenCase{"BinaryGarbage", Broken::kBytes, kCatalogueNoise,
                               "not a valid file of its kind"},
                    BrokenCase{"LargerThanTheReaderTakes", Broken::kBytes,
                               "[Settings]\r\n" + std::string(kProfileMaxSize, ';'),
                               "larger than 4194304 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

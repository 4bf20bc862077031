#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fakeclock.h"
#include "tests/support/pollutil.h"
#include "tests/unit/station/stationfixture.h"

namespace {

using Log = std::vector<std::string>;

// A fixed time for the local files; a partner file that must count as newer gets kBase + 10.
constexpr std::time_t kBase = 1700000000;

// A station whose redundancy file names a partner folder beside its program folder.
class Mirroring : public StationTest {
protected:
    void SetUp() override {
        StationTest::SetUp();
        m_partner = ProgramFile("partner");
        std::filesystem::create_directory(m_partner);
        Write(ProgramFile("morlec.cfg2"), "[Redundancy]\r\nCfgPath2=" + m_partner + "\r\n", kBase);
    }
    static void Write(const std::string& path, const std::string& bytes, std::time_t time) {
        {
            // The block closes the stream before utime runs; data flushed later would set the
            // modification time anew.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        struct utimbuf times {
            time, time
        };
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
    static size_t Count(const Log& log, const std::string& prefix) {
        return static_cast<size_t>(std::count_if(
            log.begin(), log.end(), [&](const auto& e) { return e.rfind(prefix, 0) == 0; }));
    }

    std::string m_partner;
};

TEST_F(Mirroring, NewerPartnerConfigurationIsAppliedOnceAfterThirtySeconds) {
    Write(ConfigFile(),
          std::string("[Settings]\r\nProject=") + kLocalProject + "\r\nTxtComming=lokal\r\n",
          kBase);
    Write(m_partner + "/morlec.cfg",
          std::string("[Settings]\r\nProject=") + kRemoteProject +
              "\r\nTxtComming=Partner\r\nSendAllMessages=0\r\nDefaultTarget=Huber\r\n",
          kBase + 10);
    CMorlecStation& station = Open();

    TickFor(29000);
    EXPECT_EQ(m_view.Text(kIdcTxtComming), "lokal");
    EXPECT_EQ(m_view.Caption(), "Morlec - Linie1");

    TickFor(2000);
    EXPECT_EQ(m_view.Text(kIdcTxtComming), "Partner");
    EXPECT_FALSE(m_view.Checked(kIdcSendAllMessages));
    EXPECT_EQ(m_view.Text(kIdcDefaultTarget), "Huber");
    EXPECT_EQ(m_view.Caption(), "Morlec - Plant_SRV1");
    EXPECT_EQ(m_view.Text(kIdcProject), kRemoteProject);
    EXPECT_EQ(station.Snapshot().Get()->m_strServerName, "Plant_SRV1");
    EXPECT_EQ(station.Snapshot().Get()->m_strTxtComming, "Partner");
    EXPECT_EQ(ReadFile(ConfigFile()), ReadFile(m_partner + "/morlec.cfg"));

    // The copy carries the partner's time: the next passes take over nothing.
    m_view.TakeLog();
    TickFor(62000);
    EXPECT_EQ(Count(m_view.Log(), "SetCaption"), 0u);
}

// A setting that was not stored loses its mark when the partner's configuration is taken
// over: the controls show what the file holds again.
TEST_F(Mirroring, TakenOverConfigurationEndsTheMarksOfSettingsNotStored) {
    const std::string local = std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n";
    Write(ConfigFile(), local, kBase);
    Write(m_partner + "/morlec.cfg",
          std::string("[Settings]\r\nProject=") + kLocalProject + "\r\nTxtComming=Partner\r\n",
          kBase + 10);
    CMorlecStation& station = Open();
    std::filesystem::remove(ConfigFile());
    std::filesystem::create_directory(ConfigFile());  // no file can replace a folder
    m_view.Type(kIdcTxtComming, "VORSICHT");
    station.OnTextChanged(kIdcTxtComming);
    EXPECT_EQ(m_view.Unstored(), std::vector<int>{kIdcTxtComming});

    std::filesystem::remove(ConfigFile());
    Write(ConfigFile(), local, kBase);
    TickFor(31000);
    EXPECT_EQ(m_view.Text(kIdcTxtComming), "Partner");
    EXPECT_TRUE(m_view.Unstored().empty());
    EXPECT_EQ(m_view.Text(kIdcStatus).find("nicht gespeichert"), std::string::npos)
        << m_view.Text(kIdcStatus);
}

// The interval is the context's: a test runs the 30 s mirroring at its own speed.
TEST_F(Mirroring, IntervalComesFromTheContext) {
    m_timings.mirrorInterval = 5000;
    Write(ConfigFile(), "[Settings]\r\nTxtComming=lokal\r\n", kBase);
    Write(m_partner + "/morlec.cfg", "[Settings]\r\nTxtComming=Partner\r\n", kBase + 10);
    Open();
    TickFor(4000);
    EXPECT_EQ(m_view.Text(kIdcTxtComming), "lokal");
    TickFor(2000);
    EXPECT_EQ(m_view.Text(kIdcTxtComming), "Partner");
}

// The end stops the mirroring after the outbox: a pass in flight runs to its end first, as a
// copy is never cut off halfway, and its outcome is never swapped in.
TEST_F(Mirroring, CloseWaitsForThePassInFlightAndTakesNothingOfIt) {
    Write(ConfigFile(), std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n", kBase);
    Write(ProgramFile("Linie1.MLX"), "1\t0\t\t1\tKessel\t\t0\r\n", kBase);
    HeldBackFile partner(m_files, m_partner + "/Linie1.MLX", kBase + 10);
    ASSERT_TRUE(partner.Valid());
    CMorlecStation& station = Open(true);
    m_viewer.Take();
    m_now += 31000;
    m_clock.Set(m_now);
    station.OnTimer();

    // The partner's file comes once the steps before the mirroring's are done: the kept
    // Tavrix object is released right before it.
    std::thread partnerDisk([&] {
        EXPECT_TRUE(PollUntil([&] { return m_tavrix->ObjectsAlive() == 0; }));
        partner.Release("1\t1\tMeier\t1\tKessel\tAlt\t0\r\n");
    });
    station.Close();
    partnerDisk.join();

    EXPECT_EQ(ReadFile(ProgramFile("Linie1.MLX")), "1\t1\tMeier\t1\tKessel\tAlt\t0\r\n");
    EXPECT_EQ(station.Link().Catalogue().GetAlarmsCopy()[0].m_strTarget, "");
    // The pass's lines go with its outcome.
    EXPECT_EQ(Count(m_viewer.TakeTexts(), "Morlec: Copying project data"), 0u);
    // Nothing runs again after the end: neither a tick nor an event of the window.
    m_view.TakeLog();
    station.OnTimer();
    station.OnClicked(kIdcImport);
    EXPECT_TRUE(m_view.Log().empty());
}

struct ReloadedPriorityCase {
    const char* name;
    const char* project;  // the partner's; only the local one can be opened
    const char* use;      // the partner's "UseMessagePriority"
    bool offered;
    bool used;
};

class ReloadedPriority : public Mirroring,
                         public testing::WithParamInterface<ReloadedPriorityCase> {};

// A reload reads the partner's choice and applies its project's priorities anew.
TEST_P(ReloadedPriority, FollowsThePartnersSettingsAndProject) {
    Write(ConfigFile(), std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n", kBase);
    Write(m_partner + "/morlec.cfg",
          std::string("[Settings]\r\nProject=") + GetParam().project +
              "\r\nUseMessagePriority=" + GetParam().use + "\r\n",
          kBase + 10);
    CMorlecStation& station = Open();
    ASSERT_TRUE(m_view.Enabled(kIdcUseMessagePriority));
    ASSERT_TRUE(station.Snapshot().Get()->m_bUseMessagePriority);

    TickFor(31000);
    EXPECT_EQ(m_view.Enabled(kIdcUseMessagePriority), GetParam().offered);
    EXPECT_EQ(m_view.Checked(kIdcUseMessagePriority), GetParam().used);
    EXPECT_EQ(station.Snapshot().Get()->m_bUseMessagePriority, GetParam().used);
    EXPECT_EQ(SettingsKeys()["UseMessagePriority"], GetParam().use);
}

INSTANTIATE_TEST_SUITE_P(Station, ReloadedPriority,
                         testing::Values(ReloadedPriorityCase{"SwitchedOff", kLocalProject, "0",
                                                              true, false},
                                         ReloadedPriorityCase{"ProjectWithoutPriorities",
                                                              kRemoteProject, "1", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Mirroring, OwnWritesAreNoReasonToReload) {
    // No partner configuration is written here, and the edit happens after Open, so a SetCaption
    // entry would mean the station reloaded because of its own edit.
    Write(ConfigFile(), "[Settings]\r\nTxtComming=lokal\r\n", kBase);
    CMorlecStation& station = Open();
    m_view.Type(kIdcTxtComming, "neu");
    station.OnTextChanged(kIdcTxtComming);
    m_view.TakeLog();
    TickFor(31000);
    EXPECT_EQ(Count(m_view.Log(), "SetCaption"), 0u);
}

// A hand-edited configuration is checked when the station opens and when a pass takes a
// changed file up; what the check finds is said whatever the diagnostics switch says.
TEST_F(Mirroring, FindingsOfAHandEditAreSaidAtOpeningAndWhenTheEditIsTakenUp) {
    Write(ConfigFile(), "[Settings]\r\nHandleSigning=7\r\n", kBase);
    Open();
    EXPECT_EQ(Count(m_viewer.TakeTexts(), "Morlec: Check: " + ConfigFile() +
                                              ":2: [Settings] HandleSigning=7: not a whole "
                                              "number from 0 to 3\n"),
              1u);

    Write(ConfigFile(), "[Settings]\r\nHandleSigning=1\r\nSendAllMessages=yes\r\n", kBase + 10);
    TickFor(31000);
    const Log texts = m_viewer.TakeTexts();
    EXPECT_EQ(Count(texts, "Morlec: Check: "), 1u);
    EXPECT_EQ(Count(texts, "Morlec: Check: " + ConfigFile() +
                               ":3: [Settings] SendAllMessages=yes: not 0 or 1; it reads as 0 "
                               "(off)\n"),
              1u);

    // The file stays as it is: the next passes take nothing up and say nothing again.
    TickFor(62000);
    EXPECT_EQ(Count(m_viewer.TakeTexts(), "Morlec: Check: "), 0u);
}

TEST_F(Mirroring, NewerPartnerCatalogueIsCopiedAndReloadedWithItsLines) {
    Write(ConfigFile(), std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n", kBase);
    Write(ProgramFile("Linie1.MLX"), "1\t0\t\t1\tKessel\t\t0\r\n", kBase);
    CMorlecStation& station = Open(true);
    m_viewer.Take();

    TickFor(31000);
    EXPECT_EQ(m_viewer.TakeTexts(),
              Log{"Morlec: Second project file not found\r\n\t" + m_partner + "/Linie1.MLX\n"});

    Write(m_partner + "/Linie1.MLX", "1\t1\tMeier\t1\tKessel\tAlt\t0\r\n", kBase + 10);
    TickFor(31000);
    const Log texts = m_viewer.TakeTexts();
    EXPECT_EQ(
        Count(texts, "Morlec: Copying project data from file\r\n\t" + m_partner + "/Linie1.MLX\n"),
        1u);
    const CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    ASSERT_EQ(alarms.GetSize(), 1);
    EXPECT_TRUE(alarms[0].m_bActive);
    EXPECT_EQ(alarms[0].m_strTarget, "Meier");
    EXPECT_EQ(alarms[0].m_strSendText, "Alt");
}

// A catalogue taken over from the partner is checked as the local one is at the opening.
TEST_F(Mirroring, BrokenLineOfAPartnersCatalogueIsSaidWhenItIsTakenOver) {
    Write(ConfigFile(), std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n", kBase);
    Write(ProgramFile("Linie1.MLX"), "1\t0\t\t1\tKessel\t\t0\r\n", kBase);
    Open();
    EXPECT_EQ(Count(m_viewer.TakeTexts(), "Morlec: Check: "), 0u);

    // Most of its lines are records, so it reads as a catalogue and is taken over.
    Write(m_partner + "/Linie1.MLX",
          "1\t1\tMeier\t1\tKessel\tAlt\t0\r\n2\t1\tHuber\r\n3\t1\t\t1\tPumpe\t\t0\r\n", kBase + 10);
    TickFor(31000);
    const Log texts = m_viewer.TakeTexts();
    EXPECT_EQ(Count(texts, "Morlec: Check: "), 1u);
    EXPECT_EQ(Count(texts, "Morlec: Check: " + ProgramFile("Linie1.MLX") +
                               ":2: 3 fields where a record has at least 6 separated by tabs; "
                               "the line is skipped\n"),
              1u);
}

// The window thread only starts a pass: while the worker still waits for the partner's
// catalogue, ticks return and change nothing; the tick after the pass swaps it all in.
TEST_F(Mirroring, TicksGoOnWhileThePassCopies) {
    Write(ConfigFile(), std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n", kBase);
    Write(ProgramFile("Linie1.MLX"), "1\t0\t\t1\tKessel\t\t0\r\n", kBase);
    HeldBackFile partner(m_files, m_partner + "/Linie1.MLX", kBase + 10);
    ASSERT_TRUE(partner.Valid());
    CMorlecStation& station = Open(true);
    m_viewer.Take();

    m_now += 31000;
    m_clock.Set(m_now);
    station.OnTimer();
    // More ticks while the pass runs start no other pass; neither ends the running one.
    for (int tick = 0; tick < 3; ++tick) {
        m_now += 1000;
        m_clock.Set(m_now);
        station.OnTimer();
    }
    EXPECT_TRUE(m_viewer.TakeTexts().empty());
    EXPECT_EQ(station.Link().Catalogue().GetAlarmsCopy()[0].m_strTarget, "");

    partner.Release("1\t1\tMeier\t1\tKessel\tAlt\t0\r\n");
    station.WaitMirroringPass();
    Tick();
    EXPECT_EQ(m_viewer.TakeTexts(),
              Log{"Morlec: Copying project data from file\r\n\t" + m_partner + "/Linie1.MLX\n"});
    const CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    ASSERT_EQ(alarms.GetSize(), 1);
    EXPECT_EQ(alarms[0].m_strTarget, "Meier");
    EXPECT_EQ(ReadFile(ProgramFile("Linie1.MLX")), "1\t1\tMeier\t1\tKessel\tAlt\t0\r\n");
}

// The operator assigns a recipient while a pass copies the partner's catalogue: the step
// waits for the pass and takes its outcome in first, so the pass neither overwrites the
// operator's saved file nor swaps an older catalogue over the assignment.
TEST_F(Mirroring, AssignmentDuringAPassComesAfterIt) {
    Write(ConfigFile(), std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n", kBase);
    Write(ProgramFile("Linie1.MLX"), "1\t0\t\t1\tKessel\t\t0\r\n", kBase);
    HeldBackFile partner(m_files, m_partner + "/Linie1.MLX", kBase + 10);
    ASSERT_TRUE(partner.Valid());
    CMorlecStation& station = Open();

    m_now += 31000;
    m_clock.Set(m_now);
    station.OnTimer();
    partner.Release("1\t1\tMeier\t1\tKessel\tAlt\t0\r\n");
    std::vector<std::string> targetsSeen;
    m_view.assignment = [&](const CWinCCClassArray&, CWinCCAlarmArray& alarms,
                            const std::vector<std::string>&) {
        targetsSeen.push_back(alarms[0].m_strTarget);
        alarms[0].m_strTarget = "Schulz";
        return true;
    };
    station.OnClicked(kIdcAssign);

    // The dialog opened on the partner's catalogue, and what it gave back stays.
    EXPECT_EQ(targetsSeen, std::vector<std::string>{"Meier"});
    Tick();
    EXPECT_EQ(station.Link().Catalogue().GetAlarmsCopy()[0].m_strTarget, "Schulz");
    EXPECT_NE(ReadFile(ProgramFile("Linie1.MLX")).find("Schulz"), std::string::npos);
}

// The operator changes a setting while a pass reads the settings that were changed from
// outside: the read is older than the operator's write and is not swapped in, and the next
// pass reads the file again, which holds both changes.
TEST_F(Mirroring, OperatorsChangeDuringThePassIsKept) {
    Write(ConfigFile(), std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n", kBase);
    Write(ProgramFile("Linie1.MLX"), "1\t0\t\t1\tKessel\t\t0\r\n", kBase);
    CMorlecStation& station = Open();
    Write(ConfigFile(),
          std::string("[Settings]\r\nProject=") + kLocalProject + "\r\nDefaultTarget=Huber\r\n",
          kBase + 10);
    HeldBackFile partner(m_files, m_partner + "/Linie1.MLX", kBase + 10);
    ASSERT_TRUE(partner.Valid());

    m_now += 31000;
    m_clock.Set(m_now);
    station.OnTimer();
    m_view.Type(kIdcTxtComming, "neu");
    station.OnTextChanged(kIdcTxtComming);
    partner.Release("1\t1\tMeier\t1\tKessel\tAlt\t0\r\n");
    station.WaitMirroringPass();

    Tick();
    EXPECT_EQ(m_view.Text(kIdcTxtComming), "neu");
    EXPECT_EQ(station.Settings().m_strDefaultTarget, "");
    // The partner's catalogue belongs to the project all the same.
    EXPECT_EQ(station.Link().Catalogue().GetAlarmsCopy()[0].m_strTarget, "Meier");

    // The next pass is due at the next tick and swapped in at the one after.
    TickFor(2000);
    EXPECT_EQ(m_view.Text(kIdcTxtComming), "neu");
    EXPECT_EQ(station.Snapshot().Get()->m_strTxtComming, "neu");
    EXPECT_EQ(station.Settings().m_strDefaultTarget, "Huber");
    EXPECT_EQ(m_view.Text(kIdcDefaultTarget), "Huber");
}

}  // namespace

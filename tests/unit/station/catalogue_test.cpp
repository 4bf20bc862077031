/*
 * Drives the station through a scripted view and a simulated WinCC engine, and checks what the
 * import, preselection and assignment buttons do to the message catalogue. A test writes the
 * configuration, opens the station, clicks a control by its id, then compares the catalogue in
 * memory, the file on disk, the message boxes or the wait cursor. Callbacks in the view stand for
 * the two dialogs: they edit the array they get and return true for OK or false for Cancel. A
 * failure or a changed project must be in place before the click that is to meet it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "station/stationtexts.h"
#include "tests/unit/station/stationfixture.h"
#include "tests/support/systemfiles.h"

namespace {

using Log = std::vector<std::string>;

// The station's project is configured, its message configuration open.
class Catalogue : public StationTest {
protected:
    // The configuration is written before Open() so that the station starts with it. extra follows
    // directly after the Project line and so lands in [Settings]; it must consist of whole lines
    // ending in CR LF. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    CMorlecStation& OpenWithProject(const std::string& extra = "") {
        WriteConfig(std::string("[Settings]\r\nProject=") + kLocalProject + "\r\n" + extra);
        CMorlecStation& station = Open();
        EXPECT_TRUE(station.Link().Connection().IsProjectOpen());
        return station;
    }
    std::string CatalogueFile() const { return ProgramFile("Linie1.MLX"); }
    // Binary mode keeps the CR LF and tabs exactly as given, so that a test can compare the file
    // byte for byte later. The tests call this before they open the station.
    void WriteCatalogue(const std::string& bytes) const {
        std::ofstream out(CatalogueFile(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Keeps the order of the array, so a comparison with the result also catches a wrong order or
    // a number that appears twice.
    static std::vector<int32_t> Numbers(const CWinCCAlarmArray& alarms) {
        std::vector<int32_t> numbers;
        for (int i = 0; i < alarms.GetSize(); ++i) numbers.push_back(alarms[i].GetNumber());
        return numbers;
    }
};

TEST_F(Catalogue, ImportTakesTheBlocksFromTheCombosAndSavesTheFile) {
    CMorlecStation& station = OpenWithProject();
    m_view.Type(kIdcTextBlock, "2");
    m_view.Select(kIdcTargetBlock, 3);
    // Drops what opening the station and filling the combos logged; otherwise log.front() below
    // would not belong to the import.
    m_view.TakeLog();
    station.OnClicked(kIdcImport);

    // The click itself saves both combos: the typed text goes in as "2", the selected index 3 as
    // "3". Text and recipient of message 1 below then come from these two blocks.
    EXPECT_EQ(SettingsKeys()["TextBlock"], "2");
    EXPECT_EQ(SettingsKeys()["TargetBlock"], "3");
    const CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    EXPECT_EQ(Numbers(alarms), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(alarms[0].m_strText, "Druck hoch");
    EXPECT_EQ(alarms[0].m_strTarget, "Meier");
    EXPECT_TRUE(std::filesystem::exists(CatalogueFile()));
    EXPECT_TRUE(m_view.MessageBoxes().empty());
    const Log log = m_view.Log();
    ASSERT_FALSE(log.empty());
    // The wait cursor encloses everything else the import does to the view: it is the first entry
    // in the log and its release the last.
    EXPECT_EQ(log.front(), "WaitCursor 1");
    EXPECT_EQ(log.back(), "WaitCursor 0");
}

// The stored list 1;2 gives way to entry 0 of the combo, which is saved as its visible text and
// not as a number. The untouched recipient combo is saved as 0, and all three messages are still
// read.
TEST_F(Catalogue, ImportStoresAutomaticTextBlocksAsShown) {
    CMorlecStation& station = OpenWithProject("TextBlock=1;2\r\n");
    m_view.Select(kIdcTextBlock, 0);
    station.OnClicked(kIdcImport);
    EXPECT_EQ(SettingsKeys()["TextBlock"], "<automatisch>");
    EXPECT_EQ(SettingsKeys()["TargetBlock"], "0");
    EXPECT_EQ(station.Link().Catalogue().GetAlarmsCopy().GetSize(), 3);
}

TEST_F(Catalogue, ImportSaysHowManyMessagesItReadThenTheStatusComesBack) {
    RunProject();
    CMorlecStation& station = OpenWithProject();
    // The first tick brings the project's name into the status line; that is the text which has to
    // return once the note has expired.
    Tick();
    ASSERT_EQ(m_view.Text(kIdcStatus), kLocalProject);
    station.OnClicked(kIdcImport);
    EXPECT_EQ(m_view.Text(kIdcStatus), "3 Meldungen aus WinCC gelesen.");
    EXPECT_TRUE(m_view.MessageBoxes().empty());
    // Runs one tick less than the note lasts. Were kNoteTicks 5, the loop would tick four times
    // with the note still standing, and the single tick after it would be the fifth, which
    // restores the status.
    for (int tick = 1; tick < kNoteTicks; ++tick) Tick();
    EXPECT_EQ(m_view.Text(kIdcStatus), "3 Meldungen aus WinCC gelesen.");
    Tick();
    EXPECT_EQ(m_view.Text(kIdcStatus), kLocalProject);
}

TEST_F(Catalogue, ANoteGivesWayToANewStatus) {
    RunProject();
    CMorlecStation& station = OpenWithProject();
    Tick();
    station.OnClicked(kIdcImport);
    // The project stops: the supervision's status replaces the note and stays.
    Engine().Stop();
    // The stop has to be worked through before the tick, or the tick could still find the old
    // state.
    WaitIdle();
    Tick();
    EXPECT_EQ(m_view.Text(kIdcStatus), "Keine Verbindung zu WinnCC.");
    // Long enough for a note to run out: if the replaced note were still being counted, its end
    // would show here as a change of the status.
    for (int tick = 0; tick < kNoteTicks; ++tick) Tick();
    EXPECT_EQ(m_view.Text(kIdcStatus), "Keine Verbindung zu WinnCC.");
}

// A record holds number, forwarding flag, recipient, class, text, text to send and priority,
// separated by tabs. The import matches records by number: message 1 keeps Huber, "Alt 1" and its
// flag while no recipient block is chosen. With block 3 WinCC supplies the recipient, so Meier
// replaces Huber, but the text to send still comes from the previous catalogue.
TEST_F(Catalogue, ImportKeepsTheFilesRecipientsOnlyWithoutARecipientBlock) {
    WriteCatalogue("1\t1\tHuber\t1\tKessel\tAlt 1\t0\r\n");
    CMorlecStation& station = OpenWithProject();
    station.OnClicked(kIdcImport);
    CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    ASSERT_NE(alarms.Find(1), nullptr);
    EXPECT_EQ(alarms.Find(1)->m_strTarget, "Huber");
    EXPECT_EQ(alarms.Find(1)->m_strSendText, "Alt 1");
    EXPECT_TRUE(alarms.Find(1)->m_bActive);

    m_view.Select(kIdcTargetBlock, 3);
    station.OnClicked(kIdcImport);
    alarms = station.Link().Catalogue().GetAlarmsCopy();
    EXPECT_EQ(alarms.Find(1)->m_strTarget, "Meier");
    EXPECT_EQ(alarms.Find(1)->m_strSendText, "Alt 1");
}

// The file must stay the same byte for byte, and the wait cursor must also be released on the way
// out through the error.
TEST_F(Catalogue, FailedImportShowsString104AndLeavesTheFile) {
    const std::string file = "1\t1\tHuber\t1\tKessel\tAlt 1\t0\r\n";
    WriteCatalogue(file);
    CMorlecStation& station = OpenWithProject();
    Engine().InjectFailure(wsim::SimCall::kMSCSEnumMessage, wsim::SimFailure{0x3001, true, false});
    station.OnClicked(kIdcImport);
    EXPECT_EQ(m_view.MessageBoxes(),
              Log{"Die Liste der Alarme konnte nicht von WinCC ausgelesen werden."});
    EXPECT_EQ(ReadFile(CatalogueFile()), file);
    EXPECT_EQ(m_view.WaitDepth(), 0);
}

// Here the enumeration succeeds but yields nothing. That counts as a failed import, with a message
// of its own, and the catalogue holds the file's record 7 again instead of being left empty.
TEST_F(Catalogue, EmptyProjectShowsString115AndReloadsTheFile) {
    const std::string file = "7\t1\tHuber\t1\tTor\tAlt 7\t0\r\n";
    WriteCatalogue(file);
    wsim::SimProject empty = MakeStationProject();
    empty.messages.clear();
    Engine().SetProject(empty, kLocalProject);
    CMorlecStation& station = OpenWithProject();
    station.OnClicked(kIdcImport);
    EXPECT_EQ(m_view.MessageBoxes(), Log{"Es konnten keine Alarme von WinCC ausgelesen werden."});
    EXPECT_EQ(Numbers(station.Link().Catalogue().GetAlarmsCopy()), std::vector<int32_t>{7});
    EXPECT_EQ(ReadFile(CatalogueFile()), file);
}

TEST_F(Catalogue, ImportTooLargeToBeReadBackIsRefusedAndKeepsThePreviousCatalogue) {
    const std::string file = "7\t1\tHuber\t1\tTor\tAlt 7\t0\r\n";
    WriteCatalogue(file);
    CMorlecStation& station = OpenWithProject();
    // The three messages of the project take about 90 bytes in the file.
    station.Link().Catalogue().SetFileMaxSize(64);
    station.OnClicked(kIdcImport);
    // The literal is split because a hex escape takes in every hex digit that follows: in "\xDF"
    // "er" the e would otherwise become part of the escape, as would the c and the b further down.
    EXPECT_EQ(m_view.MessageBoxes(),
              Log{"Der Katalog mit 3 Meldungen w\xE4re gr\xF6\xDF"
                  "er als 64 Bytes und k\xF6nnte beim n\xE4"
                  "chsten Start nicht gelesen werden.\nDer Import wird nicht \xFC"
                  "bernommen, der bisherige Katalog bleibt."});
    EXPECT_EQ(ReadFile(CatalogueFile()), file);
    const CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    EXPECT_EQ(Numbers(alarms), std::vector<int32_t>{7});
    EXPECT_EQ(alarms[0].m_strTarget, "Huber");
    EXPECT_NE(m_view.Text(kIdcStatus), "3 Meldungen aus WinCC gelesen.");
    EXPECT_EQ(m_view.WaitDepth(), 0);

    // Within the limit, the same import is taken.
    station.Link().Catalogue().SetFileMaxSize(kCatalogueMaxSize);
    station.OnClicked(kIdcImport);
    // The boxes add up over the test, so a count of 1 is still the earlier refusal and means that
    // the second import reported nothing.
    EXPECT_EQ(m_view.MessageBoxes().size(), 1u);
    EXPECT_NE(ReadFile(CatalogueFile()), file);
    EXPECT_EQ(Numbers(station.Link().Catalogue().GetAlarmsCopy()), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Catalogue, LimitInWordsCountsInGroupsOfThousands) {
    CMorlecStation& station = OpenWithProject();
    wsim::SimProject many = MakeStationProject();
    // A copy, not a reference, because the list it comes from is cleared on the next line.
    const wsim::SimMessage model = many.messages.front();
    many.messages.clear();
    for (int32_t number = 1; number <= 1200; ++number) {
        wsim::SimMessage message = model;
        message.number = static_cast<uint32_t>(number);
        many.messages.push_back(message);
    }
    Engine().SetProject(many, kLocalProject);
    // 1200 records cannot fit: even two bytes each would make 2400, above the 2048 allowed. This
    // limit is worded as 2 KB, while the 64 of the test above is given in bytes.
    station.Link().Catalogue().SetFileMaxSize(2 * 1024);
    station.OnClicked(kIdcImport);
    ASSERT_EQ(m_view.MessageBoxes().size(), 1u);
    // rfind with position 0 can match only at the start, so the result is 0 when the text begins
    // with these words and npos otherwise.
    EXPECT_EQ(m_view.MessageBoxes()[0].rfind("Der Katalog mit 1.200 Meldungen w\xE4re gr\xF6\xDF"
                                             "er als 2 KB ",
                                             0),
              0u)
        << m_view.MessageBoxes()[0];
}

TEST_F(Catalogue, PreselectionOnAnEmptyCatalogueImportsFirstAndSavesOnOk) {
    CMorlecStation& station = OpenWithProject("SendAllMessages=0\r\n");
    // Stays -1 if the dialog callback never runs, so the comparison with 2 also proves that the
    // dialog was opened.
    int classes = -1;
    m_view.preselection = [&](const CWinCCClassArray& cls, CWinCCAlarmArray& alarms) {
        classes = cls.GetSize();
        EXPECT_EQ(alarms.GetSize(), 3);
        // Index and message number differ by one here: alarms[1] is message 2, which is why
        // Find(2) is active afterwards and Find(1) is not.
        alarms[1].m_bActive = true;
        return true;
    };
    station.OnClicked(kIdcPreselect);
    EXPECT_EQ(classes, 2);
    const CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    EXPECT_TRUE(alarms.Find(2)->m_bActive);
    EXPECT_FALSE(alarms.Find(1)->m_bActive);

    // The file holds the choice: a new load finds it.
    CWinCCAlarmArray loaded;
    loaded.LoadFile(TestSystemFiles(), kLocalProject);
    ASSERT_NE(loaded.Find(2), nullptr);
    EXPECT_TRUE(loaded.Find(2)->m_bActive);
    EXPECT_EQ(m_view.WaitDepth(), 0);
}

// The callback changes the array and then cancels. Neither the file nor the station's catalogue
// may show the change, so the dialog must not work on the live catalogue.
TEST_F(Catalogue, CancelledPreselectionWritesNothing) {
    CMorlecStation& station = OpenWithProject("SendAllMessages=0\r\n");
    station.OnClicked(kIdcImport);
    const std::string file = ReadFile(CatalogueFile());
    m_view.preselection = [](const CWinCCClassArray&, CWinCCAlarmArray& alarms) {
        alarms[0].m_bActive = true;
        return false;
    };
    station.OnClicked(kIdcPreselect);
    EXPECT_EQ(ReadFile(CatalogueFile()), file);
    EXPECT_FALSE(station.Link().Catalogue().GetAlarmsCopy().Find(1)->m_bActive);
}

// The catalogue is empty, so the click imports first and it is this import that meets the failure.
// One message box appears and the dialog still opens.
TEST_F(Catalogue, PreselectionOpensEvenWhenTheFirstImportFailed) {
    CMorlecStation& station = OpenWithProject("SendAllMessages=0\r\n");
    Engine().InjectFailure(wsim::SimCall::kMSCSEnumClass, wsim::SimFailure{0x3001, true, false});
    m_view.TakeLog();
    station.OnClicked(kIdcPreselect);
    const Log log = m_view.Log();
    EXPECT_EQ(m_view.MessageBoxes(),
              Log{"Die Liste der Alarme konnte nicht von WinCC ausgelesen werden."});
    EXPECT_NE(std::find(log.begin(), log.end(), "RunPreselection"), log.end());
}

// The same failure as above, but the catalogue is already filled and no import comes first. It now
// hits the reading of the classes for the dialog, which therefore does not open.
TEST_F(Catalogue, PreselectionStopsWhenTheClassesCannotBeRead) {
    CMorlecStation& station = OpenWithProject("SendAllMessages=0\r\n");
    station.OnClicked(kIdcImport);
    Engine().InjectFailure(wsim::SimCall::kMSCSEnumClass, wsim::SimFailure{0x3001, true, false});
    m_view.TakeLog();
    station.OnClicked(kIdcPreselect);
    const Log log = m_view.Log();
    EXPECT_EQ(m_view.MessageBoxes(),
              Log{"Die Liste der Alarme konnte nicht von WinCC ausgelesen werden."});
    EXPECT_EQ(std::find(log.begin(), log.end(), "RunPreselection"), log.end());
    EXPECT_EQ(m_view.WaitDepth(), 0);
}

// The dialog's array was taken before message 2 was raised. Writing it back whole would reset that
// state, so on OK the operator's choice has to be merged into the current catalogue.
TEST_F(Catalogue, StatesThatChangeWhileTheDialogIsOpenAreKept) {
    RunProject();
    CMorlecStation& station = OpenWithProject("SendAllMessages=0\r\n");
    Tick();
    station.OnClicked(kIdcImport);
    m_view.preselection = [&](const CWinCCClassArray&, CWinCCAlarmArray& alarms) {
        // A message comes while the operator chooses.
        Engine().Raise(2);
        // Waits until the message has arrived, so that the change surely falls within the time the
        // dialog is open.
        EXPECT_TRUE(m_backend.WaitIdle());
        alarms[0].m_bActive = true;
        return true;
    };
    station.OnClicked(kIdcPreselect);
    const CWinCCAlarmArray alarms = station.Link().Catalogue().GetAlarmsCopy();
    EXPECT_EQ(alarms.Find(2)->m_dwState, 1u);
    EXPECT_TRUE(alarms.Find(1)->m_bActive);
}

TEST_F(Catalogue, AssignmentReadsTheRecipientsAgainAndSavesOnOk) {
    CMorlecStation& station = OpenWithProject("DefaultTarget=Bereitschaft\r\n");
    station.OnClicked(kIdcImport);
    // Set after the station has opened, so these names can only be seen if the click reads the
    // table again.
    m_tavrix->targetTable = "Zoe\t1\t2\t3\t4\r\nalbert\t1\t2\t3\t4\r\n";
    Log offered;
    m_view.assignment = [&](const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                            const std::vector<std::string>& targets) {
        EXPECT_EQ(classes.GetSize(), 2);
        offered = targets;
        alarms[2].m_strTarget = "Zoe";
        alarms[2].m_strSendText = "Tor offen!";
        return true;
    };
    station.OnClicked(kIdcAssign);
    EXPECT_EQ(offered, (Log{"Zoe", "albert"}));
    // The dialog gets the names in the table's order, while the combo sorts them without regard to
    // case: by bytes, Z would come before a. The default recipient stays although the table does
    // not list it.
    EXPECT_EQ(m_view.Items(kIdcDefaultTarget), (Log{"albert", "Zoe"}));
    EXPECT_EQ(m_view.Text(kIdcDefaultTarget), "Bereitschaft");

    CWinCCAlarmArray loaded;
    loaded.LoadFile(TestSystemFiles(), kLocalProject);
    ASSERT_NE(loaded.Find(3), nullptr);
    EXPECT_EQ(loaded.Find(3)->m_strTarget, "Zoe");
    EXPECT_EQ(loaded.Find(3)->m_strSendText, "Tor offen!");
    EXPECT_EQ(m_view.WaitDepth(), 0);
}

TEST_F(Catalogue, CancelledAssignmentWritesNothing) {
    CMorlecStation& station = OpenWithProject();
    station.OnClicked(kIdcImport);
    const std::string file = ReadFile(CatalogueFile());
    m_view.assignment = [](const CWinCCClassArray&, CWinCCAlarmArray& alarms,
                           const std::vector<std::string>&) {
        alarms[0].m_strSendText = "verworfen";
        return false;
    };
    station.OnClicked(kIdcAssign);
    EXPECT_EQ(ReadFile(CatalogueFile()), file);
    EXPECT_EQ(station.Link().Catalogue().GetAlarmsCopy().Find(1)->m_strSendText, "");
}

TEST_F(Catalogue, AssignmentWithoutTavrixKeepsTheListAndStillOpens) {
    m_tavrix->targetTable = "Meier\t1\t2\t3\t4\r\n";
    CMorlecStation& station = OpenWithProject();
    // Set only after opening, so the first reading of the table succeeds and the one on the click
    // fails; the list from the first reading must survive.
    m_tavrix->commandError = RPC_E_DISCONNECTED;
    // The checks in the callback prove nothing if it never runs, hence the flag.
    bool opened = false;
    m_view.assignment = [&](const CWinCCClassArray&, CWinCCAlarmArray&,
                            const std::vector<std::string>& targets) {
        opened = true;
        EXPECT_EQ(targets, Log{"Meier"});
        return false;
    };
    station.OnClicked(kIdcAssign);
    EXPECT_TRUE(opened);
    EXPECT_EQ(m_view.Items(kIdcDefaultTarget), Log{"Meier"});
}

}  // namespace

/*
 * Checks the model behind a message preselection dialog: which catalogue records its number, text
 * and class filters show, in what order, and which check marks reach the caller. The tests build a
 * model on the fixture's classes, alarms and filter store, call Open, drive it as a user would,
 * and compare rows, counts and stored keys. The model edits marks on its own copy, so the
 * fixture's catalogue shows a change only after Ok. Filters take another path: they go to the
 * configuration file as they are applied, so the tests read that file back separately.
 */
#include "station/preselectmodel.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/profile.h"
#include "config/settings.h"
#include "platform/process/programpath.h"
#include "station/rowlistener.h"
#include "tests/support/tempfolder.h"
#include "tests/support/plantcatalogue.h"
#include "tests/support/systemfiles.h"

namespace {

// Returned by ReadKey as the default when a key is absent, which keeps a removed key distinct from
// one stored with an empty value.
constexpr const char* kMissing = "<missing>";

CWinCCClass MakeClass(uint32_t number, const std::string& name) {
    CWinCCClass cls;
    cls.m_nNumber = number;
    cls.m_strName = name;
    return cls;
}

// Points the program path into a folder while it lives.
class ProgramFolder : public TempFolder {
public:
    // The path is redirected only if the folder could be created; SetUp stops the test otherwise.
    ProgramFolder() : TempFolder("morlec-preselect") {
        if (Valid()) PlatformSetProgramPathForTest(Path() + "/morlec");
    }
    // A derived destructor body runs before the base destructor, so the override is reset while
    // the TempFolder part still exists.
    ~ProgramFolder() { PlatformSetProgramPathForTest(""); }
};

// Each test has a program folder of its own, so the configuration file beside the program
// starts missing.
class PreselectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.Valid());
        // Confirms that the redirection took effect before any test writes a key, so writes land
        // in the temporary folder.
        ASSERT_EQ(m_settings.GetConfigFile(), m_folder.Path() + "/morlec.cfg");
        // The escape is the single byte 0xF6. It ends there because "r" is not a hex digit; a
        // following a to f or digit would be taken into the escape.
        m_classes.Add(MakeClass(1, "St\xF6rung"));
        m_classes.Add(MakeClass(2, "Warnung"));
        m_classes.Add(MakeClass(3, "Alarm"));
        // Class 4 is not in the list: it is shown as "Class#4".
        m_alarms.Add(MakeAlarm(1, 1, "Motor"));
        m_alarms.Add(MakeAlarm(10, 1, "Motorschutz"));
        // Records are added out of number order (123 before 21, both before 5), so expectations in
        // ascending order show that the model sorts.
        m_alarms.Add(MakeAlarm(123, 2, "Der Motor l\xE4uft"));
        m_alarms.Add(MakeAlarm(21, 2, "motor aus"));
        m_alarms.Add(MakeAlarm(5, 3, "Druck 1.5 bar"));
        // Differs from record 5 only where that has a dot, so a filter that took the dot as a
        // wildcard would show both.
        m_alarms.Add(MakeAlarm(6, 3, "Druck 1x5 bar"));
        m_alarms.Add(MakeAlarm(7, 1, "Ventil (3)"));
        m_alarms.Add(MakeAlarm(8, 4, "Ventil 3"));
    }
    // Builds a new profile object per call, so the value comes from the configuration file and not
    // from a model's state.
    std::string ReadKey(const std::string& key) const {
        return CProfile(TestSystemFiles(), m_settings.GetConfigFile())
            .ReadString("Preselect", key, kMissing);
    }
    void WriteKey(const std::string& key, const char* value) const {
        CProfile(TestSystemFiles(), m_settings.GetConfigFile())
            .WriteString("Preselect", key, value);
    }

    // The numbers of the rows shown, in display order.
    static std::vector<int32_t> Shown(const CPreselectModel& model) {
        std::vector<int32_t> numbers;
        // A row is a position in the filtered view, while GetRecord gives the index into the
        // model's catalogue; using the row as that index would be wrong as soon as rows are
        // filtered or sorted.
        for (int row = 0; row < model.GetRowCount(); ++row)
            numbers.push_back(model.GetAlarms()[model.GetRecord(row)].GetNumber());
        return numbers;
    }
    // Gives -1 when the filters hide the record, so callers that pass the result to SetChecked
    // must have the record on show.
    static int RowOf(const CPreselectModel& model, int32_t number) {
        for (int row = 0; row < model.GetRowCount(); ++row) {
            if (model.GetAlarms()[model.GetRecord(row)].GetNumber() == number) return row;
        }
        return -1;
    }
    // Looks the entry up by name because its index depends on how the class box is sorted; -1
    // means there is no such entry.
    static int EntryOf(const CPreselectModel& model, const std::string& name) {
        const auto& entries = model.GetClassEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == name) return static_cast<int>(i);
        }
        return -1;
    }
    // Reads the fixture's catalogue, not the model's copy, and so tells what Ok handed back.
    std::set<int32_t> ActiveInCaller() const {
        std::set<int32_t> numbers;
        for (int i = 0; i < m_alarms.GetSize(); ++i) {
            if (m_alarms[i].m_bActive) numbers.insert(m_alarms[i].GetNumber());
        }
        return numbers;
    }

    // Must stay the first member: members are built in declaration order, and the program path has
    // to point into the folder before the settings and filter store are built.
    ProgramFolder m_folder;
    CMorlecSettings m_settings{TestSystemFiles()};  // the configuration file beside the program
    CSettingsFilterStore m_filters{m_settings};
    CWinCCClassArray m_classes;
    CWinCCAlarmArray m_alarms;
};

struct FilterCase {
    const char* name;
    std::string number;
    std::string text;
    std::string className;  // the class box entry chosen
    // In display order, which is ascending by number here because the filter test never sorts.
    std::vector<int32_t> shown;
};

class PreselectFilter : public PreselectTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(PreselectFilter, ShowsTheMatchingRecords) {
    const FilterCase& c = GetParam();
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    int entry = EntryOf(model, c.className);
    // Stops the case on a misspelt class name instead of handing -1 to SelectClass.
    ASSERT_GE(entry, 0);
    model.SelectClass(entry);
    // Applied after the class is chosen, so the rows compared have passed all three filters.
    model.Apply(c.number, c.text);
    EXPECT_EQ(Shown(model), c.shown);
}

// Without stars a pattern must match the whole text, so "Motor" leaves out "Motorschutz". Numbers
// are matched as decimal text: "?" keeps 1, 5, 6, 7 and 8. The twelve wildcards are six pairs of
// star and question mark and need at least six characters, which drops only the five-letter
// "Motor". In the last case "1*" leaves 1, 10 and 123, and the class then removes 123.
const FilterCase kFilterCases[] = {
    {"NumberStarListsItsPrefix", "1*", "*", "*", {1, 10, 123}},
    {"ExactTextOnly", "*", "Motor", "*", {1}},
    {"StarsContainCaseSensitively", "*", "*Motor*", "*", {1, 10, 123}},
    {"DotLiteral", "*", "*1.5*", "*", {5}},
    {"BracketLiteral", "*", "*(*", "*", {7}},
    {"EmptyFieldsCountAsStar", "", "", "*", {1, 5, 6, 7, 8, 10, 21, 123}},
    {"BlankFieldsCountAsStar", " \t", "\r\n", "*", {1, 5, 6, 7, 8, 10, 21, 123}},
    {"FieldsTrimmed", "  1*  ", "\t*Motor* ", "*", {1, 10, 123}},
    {"QuestionOneCharacter", "?", "*", "*", {1, 5, 6, 7, 8}},
    {"TwelveWildcards", "*", "*?*?*?*?*?*?", "*", {5, 6, 7, 8, 10, 21, 123}},
    {"ClassByName", "*", "*", "Warnung", {21, 123}},
    {"ThreeFiltersTogether", "1*", "*Motor*", "St\xF6rung", {1, 10}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PreselectFilter, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreselectTest, ClassFilterFromProfileSelectsItsEntry) {
    WriteKey("FilterClass", "Warnung");
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    EXPECT_EQ(model.GetClassEntries()[static_cast<size_t>(model.GetClassEntry())], "Warnung");
    EXPECT_EQ(Shown(model), (std::vector<int32_t>{21, 123}));
}

TEST_F(PreselectTest, ClassFilterFromProfileWithoutEntryFallsBackToStar) {
    WriteKey("FilterClass", "Pumpen");
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    EXPECT_EQ(model.GetFilterClass(), "*");
    // Entry 0 is the star, so box and filter agree after the fallback.
    EXPECT_EQ(model.GetClassEntry(), 0);
    EXPECT_EQ(model.GetRowCount(), 8);
    // Only choosing a class writes the class filter.
    EXPECT_EQ(ReadKey("FilterClass"), "Pumpen");
}

TEST_F(PreselectTest, EmptyClassFilterFromProfileCountsAsStar) {
    WriteKey("FilterClass", "");
    // Makes sure the key is really present and empty; a missing key would test a different path.
    ASSERT_EQ(ReadKey("FilterClass"), "");
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    EXPECT_EQ(model.GetFilterClass(), "*");
    EXPECT_EQ(model.GetClassEntry(), 0);
    EXPECT_EQ(model.GetRowCount(), 8);
}

TEST_F(PreselectTest, ClassBoxListsStarThenNamesIgnoringCase) {
    // Lower case on purpose: in byte order "betrieb" would come after "Warnung". Class 4 gets no
    // entry although a record uses it, because the box is filled from the class list.
    m_classes.Add(MakeClass(5, "betrieb"));
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    EXPECT_EQ(model.GetClassEntries(),
              (std::vector<std::string>{"*", "Alarm", "betrieb", "St\xF6rung", "Warnung"}));
    // The class column shows the list's name, or "Class#" and the number.
    model.Apply("8", "*");
    EXPECT_EQ(model.GetCellText(0, CPreselectModel::kColClass), "Class#4");
    EXPECT_EQ(model.GetCellText(0, CPreselectModel::kColNumber), "8");
    EXPECT_EQ(model.GetCellText(0, CPreselectModel::kColText), "Ventil 3");
}

TEST_F(PreselectTest, OpeningStoresTheFiltersAndStarRemovesItsKey) {
    WriteKey("FilterNumber", "*");
    // The quotes enclose the blanks as part of the stored value. The model ends up with neither,
    // and opening writes the trimmed text back.
    WriteKey("FilterText", "\"  *Motor* \"");
    {
        CPreselectModel model(m_classes, m_alarms, m_filters);
        model.Open();
        EXPECT_EQ(model.GetFilterText(), "*Motor*");
        EXPECT_FALSE(model.IsApplyEnabled());
        // Cancelled: the model ends without Ok.
    }
    // Opening alone removed the key: a star is stored as no key at all.
    EXPECT_EQ(ReadKey("FilterNumber"), kMissing);
    EXPECT_EQ(ReadKey("FilterText"), "*Motor*");

    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    model.FilterEdited();
    EXPECT_TRUE(model.IsApplyEnabled());
    // The empty text counts as a star, so its key is removed while the number key is written.
    model.Apply("1*", "");
    EXPECT_FALSE(model.IsApplyEnabled());
    EXPECT_EQ(ReadKey("FilterNumber"), "1*");
    EXPECT_EQ(ReadKey("FilterText"), kMissing);

    model.SelectClass(EntryOf(model, "Alarm"));
    EXPECT_EQ(ReadKey("FilterClass"), "Alarm");
    model.SelectClass(0);
    EXPECT_EQ(ReadKey("FilterClass"), kMissing);

    // The next opening starts with the filters of this one.
    CPreselectModel next(m_classes, m_alarms, m_filters);
    next.Open();
    EXPECT_EQ(next.GetFilterNumber(), "1*");
    EXPECT_EQ(Shown(next), (std::vector<int32_t>{1, 10, 123}));
}

TEST_F(PreselectTest, CheckMarksSurviveAFilterChange) {
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    model.SetChecked(RowOf(model, 7), true);
    model.Apply("*", "Motor");
    ASSERT_EQ(RowOf(model, 7), -1);
    // No record of class Alarm has the text "Motor", so the list is empty here and the mark on 7
    // has to outlive that as well.
    model.SelectClass(EntryOf(model, "Alarm"));
    model.SelectClass(0);
    model.Apply("*", "*");
    EXPECT_TRUE(model.IsChecked(RowOf(model, 7)));
    // Hides record 7 again before Ok, which must also hand back marks on rows not shown.
    model.Apply("1*", "*");
    model.Ok();
    EXPECT_EQ(ActiveInCaller(), (std::set<int32_t>{7}));
}

TEST_F(PreselectTest, AllAndNoneActOnTheShownRowsOnly) {
    for (int i = 0; i < m_alarms.GetSize(); ++i)
        m_alarms[i].m_bActive = m_alarms[i].GetNumber() > 9;
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    EXPECT_EQ(model.GetCheckedCount(), 3);  // 10, 21 and 123
    model.Apply("1*", "*");
    // The rows shown are 1, 10 and 123. Record 1 had no mark, so the count falls by two, from 3 to
    // 1, and hidden record 21 keeps its mark.
    model.CheckNone();
    EXPECT_EQ(model.GetCheckedCount(), 1);
    model.Apply("*", "Ventil*");
    model.CheckAll();
    // A mark set twice or cleared twice is counted once.
    model.CheckAll();
    model.SetChecked(RowOf(model, 7), true);
    EXPECT_EQ(model.GetCheckedCount(), 3);
    model.Ok();
    // 10 and 123 were cleared with 1, 7 and 8 set; 21 was hidden both times.
    EXPECT_EQ(ActiveInCaller(), (std::set<int32_t>{7, 8, 21}));
}

TEST_F(PreselectTest, OnlySelectedShowsCheckedRecords) {
    m_alarms[2].m_bActive = true;  // 123
    m_alarms[4].m_bActive = true;  // 5
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    model.SetChecked(RowOf(model, 8), true);
    model.SetOnlySelected(true);
    EXPECT_EQ(Shown(model), (std::vector<int32_t>{5, 8, 123}));
    // The second number is the size of the catalogue and does not shrink with the filter.
    EXPECT_EQ(model.GetCountText(), " 3 von 8 Meldungen");
    model.SetOnlySelected(false);
    EXPECT_EQ(model.GetRowCount(), 8);
}

TEST_F(PreselectTest, CancelLeavesTheCallersCatalogueUnchanged) {
    const CWinCCAlarmArray before = m_alarms;
    {
        // The inner scope ends the model without Ok before the catalogues are compared.
        CPreselectModel model(m_classes, m_alarms, m_filters);
        model.Open();
        model.CheckAll();
        model.SetChecked(0, false);
    }
    ASSERT_EQ(m_alarms.GetSize(), before.GetSize());
    for (int i = 0; i < before.GetSize(); ++i) EXPECT_TRUE(SameRecord(m_alarms[i], before[i]));
}

TEST_F(PreselectTest, OkGivesBackEveryFieldOfTheCopy) {
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    // A change made in the live catalogue while the dialog is open is overwritten by OK.
    m_alarms[0].m_dwState = 2;
    model.SetChecked(RowOf(model, 1), true);
    model.Ok();
    EXPECT_EQ(m_alarms[0].m_dwState, 0u);
    EXPECT_TRUE(m_alarms[0].m_bActive);
    // Lookup by number must still lead to the element in the caller's array after the records are
    // written back.
    EXPECT_EQ(m_alarms.Find(1), &m_alarms[0]);
}

TEST_F(PreselectTest, SortByClassOrdersByClassNumber) {
    m_classes.RemoveAll();
    // Names run against the numbers: sorting by name would put class 2 ("A") first. Records 1 and
    // 3 share class 2 and stay in number order.
    m_classes.Add(MakeClass(1, "Z"));
    m_classes.Add(MakeClass(2, "A"));
    m_alarms.RemoveAll();
    m_alarms.Add(MakeAlarm(1, 2, "a"));
    m_alarms.Add(MakeAlarm(2, 1, "b"));
    m_alarms.Add(MakeAlarm(3, 2, "c"));
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    EXPECT_EQ(Shown(model), (std::vector<int32_t>{1, 2, 3}));
    model.Sort(CPreselectModel::kColClass);
    EXPECT_EQ(Shown(model), (std::vector<int32_t>{2, 1, 3}));
    EXPECT_EQ(model.GetCellText(0, CPreselectModel::kColClass), "Z");
}

TEST_F(PreselectTest, SortOrdersNumbersUnsignedAndTextsByBytes) {
    m_alarms.RemoveAll();
    m_alarms.Add(MakeAlarm(-1, 1, "a"));
    m_alarms.Add(MakeAlarm(20, 1, "\xC4rger"));
    m_alarms.Add(MakeAlarm(3, 1, "B"));
    m_alarms.Add(MakeAlarm(100, 1, "A"));
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    // Read as unsigned, -1 is 4294967295 and comes last.
    EXPECT_EQ(Shown(model), (std::vector<int32_t>{3, 20, 100, -1}));
    model.Sort(CPreselectModel::kColText);
    // First bytes are 0x41, 0x42, 0x61 and 0xC4; compared as signed characters, 0xC4 would be
    // negative and come first.
    EXPECT_EQ(Shown(model), (std::vector<int32_t>{100, 3, -1, 20}));
    // A refill keeps the sort column.
    model.Apply("*", "*");
    EXPECT_EQ(Shown(model), (std::vector<int32_t>{100, 3, -1, 20}));
}

TEST_F(PreselectTest, ClickingTheSortColumnAgainDoesNotReverse) {
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    model.Sort(CPreselectModel::kColText);
    const std::vector<int32_t> sorted = Shown(model);
    model.Sort(CPreselectModel::kColText);
    EXPECT_EQ(Shown(model), sorted);
    EXPECT_EQ(model.GetSortColumn(), CPreselectModel::kColText);
}

TEST_F(PreselectTest, EmptyCatalogue) {
    m_alarms.RemoveAll();
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    EXPECT_EQ(model.GetRowCount(), 0);
    EXPECT_EQ(model.GetCountText(), " 0 von 0 Meldungen");
    // With no rows, marking, sorting and Ok must all pass without touching a record.
    model.CheckAll();
    model.Sort(CPreselectModel::kColText);
    model.Ok();
    EXPECT_EQ(m_alarms.GetSize(), 0);
}

TEST_F(PreselectTest, CountLineAndHeadings) {
    CPreselectModel model(m_classes, m_alarms, m_filters);
    model.Open();
    model.Apply("1*", "*");
    // No record is marked here, so the 3 counts shown rows, not checked ones.
    EXPECT_EQ(model.GetCountText(), " 3 von 8 Meldungen");
    EXPECT_EQ(CPreselectModel::GetColumnHeading(0), "Nummer");
    EXPECT_EQ(CPreselectModel::GetColumnHeading(1), "Text");
    EXPECT_EQ(CPreselectModel::GetColumnHeading(2), "Klasse");
    // An index past the three columns gives an empty heading.
    EXPECT_EQ(CPreselectModel::GetColumnHeading(3), "");
}

// What a window's item model is told: a reset around every refill and sort, a change of
// the rows whose marks changed.
class RecordingListener : public IRowListener {
public:
    void OnRowsAboutToReset() override { m_events.push_back("about"); }
    void OnRowsReset() override { m_events.push_back("reset"); }
    void OnRowsChanged(int first, int last) override {
        // Both ends are inclusive, so a single changed row 1 is recorded as "1-1".
        m_events.push_back(std::to_string(first) + "-" + std::to_string(last));
    }
    std::vector<std::string> m_events;
};

TEST_F(PreselectTest, ListenerHearsResetsAndChanges) {
    CPreselectModel model(m_classes, m_alarms, m_filters);
    RecordingListener listener;
    // Set before Open so that the first fill is recorded too.
    model.SetListener(&listener);
    model.Open();
    model.Apply("1*", "*");
    model.SetChecked(1, true);
    model.CheckNone();
    model.Sort(CPreselectModel::kColNumber);
    model.Sort(CPreselectModel::kColText);
    // Open and Apply give one reset pair each. CheckNone reports all three shown rows, "0-2",
    // though only row 1 was marked. Sorting by number adds nothing because that is already the
    // sort column; sorting by text gives the last pair.
    EXPECT_EQ(listener.m_events, (std::vector<std::string>{"about", "reset", "about", "reset",
                                                           "1-1", "0-2", "about", "reset"}));
}

}  // namespace

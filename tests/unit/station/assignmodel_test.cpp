#include "station/assignmodel.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "station/assigninput.h"
#include "station/assignview.h"
#include "tests/support/plantcatalogue.h"

namespace {

// The list as the key rules see it. Like the real list, a change of selection is reported
// back to the input handler.
class FakeAssignView : public IAssignView {
public:
    // The set is ordered, so its first element is the topmost selected row.
    int GetFirstSelectedRow() const override {
        return m_selected.empty() ? -1 : *m_selected.begin();
    }
    // The selection is changed before it is reported, so a handler that asks for the selected row
    // in RowChanged gets the new state.
    void SetRowSelected(int row, bool selected) override {
        if (selected)
            m_selected.insert(row);
        else
            m_selected.erase(row);
        if (m_pInput) m_pInput->RowChanged(row);
    }
    void ShowTextEditor(int row, const std::string& text) override {
        m_nEditorRow = row;
        m_strEditor = text;
    }
    std::string GetTextEditorText() const override { return m_strEditor; }
    // Hiding resets only the row. The text stays, so it can still be read after the editor has
    // closed.
    void HideTextEditor() override { m_nEditorRow = -1; }
    void ShowRecipientList(int row, int entry) override {
        m_nListRow = row;
        m_nListEntry = entry;
    }
    int GetRecipientListEntry() const override { return m_nListEntry; }
    void HideRecipientList() override { m_nListRow = -1; }
    void ShowDropButton(int row) override { m_nButtonRow = row; }
    void HideDropButton() override { m_nButtonRow = -1; }

    // The operator selects one row (-1: none), as a click does.
    void Select(int row) {
        // Works on a copy, because SetRowSelected erases from m_selected and would invalidate the
        // loop's iterator. The old row is dropped before the new one is added, so the handler sees
        // a moment without selection. Selecting the row that is already selected reports nothing.
        const std::set<int> before = m_selected;
        for (int old : before) {
            if (old != row) SetRowSelected(old, false);
        }
        if (row >= 0 && !m_selected.count(row)) SetRowSelected(row, true);
    }

    // Not owned. Null until the fixture's constructor sets it; until then changes of selection go
    // unreported.
    CAssignInput* m_pInput = nullptr;
    std::set<int> m_selected;
    int m_nEditorRow = -1;  // -1: hidden
    std::string m_strEditor;
    int m_nListRow = -1;  // -1: hidden
    int m_nListEntry = -1;
    int m_nButtonRow = -1;  // -1: hidden
};

// The lower-case "meier" makes the sort rule visible: ignoring case it stands before "Schulz", by
// byte value it would come last.
const CStringArray kTargets = {"Schulz", "meier", "Bereitschaft"};

// The flag says whether the message is selected; 11 is not and gets no row. The other three are
// added as 9, 10, 2, an order that none of the sorts below produces, so a sort that did nothing
// would be noticed.
CWinCCAlarmArray MakeCatalogue() {
    CWinCCAlarmArray alarms;
    alarms.Add(MakeAlarm(9, 1, "Pumpe", true, "Pumpe steht", "Meier"));
    alarms.Add(MakeAlarm(10, 1, "Motor", true, "Motor heiss", "Schulz"));
    alarms.Add(MakeAlarm(11, 1, "Ventil", false, "Ventil zu", "Wache"));
    alarms.Add(MakeAlarm(2, 1, "Druck", true, "", ""));
    return alarms;
}

// The rows start in the order of the numbers: 2, 9, 10.
constexpr int kRow2 = 0;
constexpr int kRow9 = 1;
constexpr int kRow10 = 2;

class AssignTest : public ::testing::Test {
protected:
    AssignTest() { m_view.m_pInput = &m_input; }

    // Goes from the row to the record's index and reads the model's working state, not m_alarms.
    // The two differ between an edit and Ok.
    const CWinCCAlarm& RecordOfRow(int row) const {
        return m_model.GetAlarms()[m_model.GetRecord(row)];
    }
    std::vector<int32_t> Shown() const {
        std::vector<int32_t> numbers;
        for (int row = 0; row < m_model.GetRowCount(); ++row)
            numbers.push_back(RecordOfRow(row).GetNumber());
        return numbers;
    }
    // Compares exactly, so the name must be spelled as in kTargets; -1 if it is not offered.
    int EntryOf(const std::string& name) const {
        const CStringArray& entries = m_model.GetRecipientEntries();
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == name) return static_cast<int>(i);
        }
        return -1;
    }

    // The order of these members matters. m_before has to copy the catalogue before an edit can
    // reach it, and the model and the view must exist before the input handler that is built from
    // them.
    CWinCCAlarmArray m_alarms = MakeCatalogue();
    const CWinCCAlarmArray m_before = m_alarms;
    CAssignModel m_model{m_alarms, kTargets};
    FakeAssignView m_view;
    CAssignInput m_input{m_model, m_view};
};

TEST_F(AssignTest, UnselectedMessagesAreAbsentAndComeBackUnchanged) {
    // The rows open in the order of the numbers, as "Nummer" sorts them.
    EXPECT_EQ(Shown(), (std::vector<int32_t>{2, 9, 10}));
    EXPECT_EQ(m_model.GetSortColumn(), CAssignModel::kColNumber);
    for (int row = 0; row < m_model.GetRowCount(); ++row) {
        m_view.Select(row);
        m_input.Handle(EAssignInput::kEnter);
        m_view.m_strEditor = "Neu";
        m_input.Handle(EAssignInput::kEnter);
        m_model.SetRecipient(row, 0);
    }
    m_input.Ok();
    for (int i = 0; i < m_alarms.GetSize(); ++i) {
        if (m_alarms[i].GetNumber() == 11) {
            EXPECT_TRUE(SameRecord(m_alarms[i], m_before[i]));
        } else {
            EXPECT_EQ(m_alarms[i].m_strSendText, "Neu");
            EXPECT_EQ(m_alarms[i].m_strTarget, "");
        }
    }
}

TEST_F(AssignTest, CellsAndHeadings) {
    EXPECT_EQ(m_model.GetCellText(kRow9, CAssignModel::kColNumber), "9");
    EXPECT_EQ(m_model.GetCellText(kRow9, CAssignModel::kColText), "Pumpe");
    EXPECT_EQ(m_model.GetCellText(kRow9, CAssignModel::kColSendText), "Pumpe steht");
    EXPECT_EQ(m_model.GetCellText(kRow9, CAssignModel::kColTarget), "Meier");
    // One past the last column: an unknown column gives an empty text.
    EXPECT_EQ(m_model.GetCellText(kRow9, 4), "");
    EXPECT_EQ(CAssignModel::GetColumnHeading(0), "Nummer");
    EXPECT_EQ(CAssignModel::GetColumnHeading(1), "WinCC-Text");
    EXPECT_EQ(CAssignModel::GetColumnHeading(2), "Alternativ-Text");
    EXPECT_EQ(CAssignModel::GetColumnHeading(3), "Empf\xE4nger");
}

TEST_F(AssignTest, EnterStoresTheText) {
    m_view.Select(kRow10);
    // True means that the input is used up; false lets it go on to the list or the dialog.
    EXPECT_TRUE(m_input.Handle(EAssignInput::kEnter));
    EXPECT_EQ(m_view.m_nEditorRow, kRow10);
    EXPECT_EQ(m_view.m_strEditor, "Motor heiss");
    m_view.m_strEditor = "Motor zu heiss";
    EXPECT_TRUE(m_input.Handle(EAssignInput::kEnter));
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    EXPECT_FALSE(m_model.IsEditingText());
    EXPECT_EQ(RecordOfRow(kRow10).m_strSendText, "Motor zu heiss");
    EXPECT_EQ(m_model.GetCellText(kRow10, CAssignModel::kColSendText), "Motor zu heiss");
}

TEST_F(AssignTest, EscapeClosesTheEditorWithoutChange) {
    m_view.Select(kRow9);
    EXPECT_TRUE(m_input.Handle(EAssignInput::kF2));
    m_view.m_strEditor = "verworfen";
    // The typed text is dropped: the record still holds what it held before F2.
    EXPECT_TRUE(m_input.Handle(EAssignInput::kEscape));
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    EXPECT_EQ(RecordOfRow(kRow9).m_strSendText, "Pumpe steht");
    // Without an open editor Escape goes on to the dialog, which cancels.
    EXPECT_FALSE(m_input.Handle(EAssignInput::kEscape));
}

TEST_F(AssignTest, TabGoesOnAndLeavesNoRowSelectedAfterTheLast) {
    m_view.Select(kRow2);
    m_input.Handle(EAssignInput::kEnter);
    m_view.m_strEditor = "A";
    EXPECT_TRUE(m_input.Handle(EAssignInput::kTab));
    EXPECT_EQ(m_view.m_selected, (std::set<int>{kRow9}));
    EXPECT_EQ(m_view.m_nEditorRow, kRow9);
    EXPECT_EQ(m_view.m_strEditor, "Pumpe steht");
    m_view.m_strEditor = "B";
    m_input.Handle(EAssignInput::kTab);
    EXPECT_EQ(m_view.m_nEditorRow, kRow10);
    m_view.m_strEditor = "C";
    EXPECT_TRUE(m_input.Handle(EAssignInput::kTab));
    EXPECT_TRUE(m_view.m_selected.empty());
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    EXPECT_EQ(m_view.m_nButtonRow, -1);
    EXPECT_FALSE(m_model.IsEditingText());
    EXPECT_EQ(RecordOfRow(kRow2).m_strSendText, "A");
    EXPECT_EQ(RecordOfRow(kRow9).m_strSendText, "B");
    EXPECT_EQ(RecordOfRow(kRow10).m_strSendText, "C");
}

TEST_F(AssignTest, F2ReloadsTheStoredText) {
    m_view.Select(kRow9);
    m_input.Handle(EAssignInput::kF2);
    m_view.m_strEditor = "xyz";
    // In an open editor F2 does not store: "xyz" is thrown away and the edit goes on with the
    // record's text.
    EXPECT_TRUE(m_input.Handle(EAssignInput::kF2));
    EXPECT_EQ(m_view.m_nEditorRow, kRow9);
    EXPECT_EQ(m_view.m_strEditor, "Pumpe steht");
    EXPECT_TRUE(m_model.IsEditingText());
}

TEST_F(AssignTest, AltDownOpensTheRecipientListAndEnterTakesItsEntry) {
    m_view.Select(kRow9);
    // Opens the list and yet returns false, so the result says nothing about whether something
    // happened.
    EXPECT_FALSE(m_input.Handle(EAssignInput::kAltDown));
    EXPECT_EQ(m_view.m_nListRow, kRow9);
    // "Meier" is offered as "meier": the search ignores case.
    EXPECT_EQ(m_view.m_nListEntry, EntryOf("meier"));
    m_view.m_nListEntry = EntryOf("Bereitschaft");
    // With the list open, Enter takes the entry selected in the view, closes the list and writes
    // the recipient to the record.
    EXPECT_TRUE(m_input.Handle(EAssignInput::kEnter));
    EXPECT_EQ(m_view.m_nListRow, -1);
    EXPECT_FALSE(m_model.IsRecipientListOpen());
    EXPECT_EQ(RecordOfRow(kRow9).m_strTarget, "Bereitschaft");
    // A second Alt+Down closes the list it opened.
    m_input.Handle(EAssignInput::kAltDown);
    m_input.Handle(EAssignInput::kAltDown);
    EXPECT_EQ(m_view.m_nListRow, -1);
}

TEST_F(AssignTest, TheEmptyEntryClearsTheRecipient) {
    m_view.Select(kRow10);
    m_input.Handle(EAssignInput::kAltDown);
    // Sets what the operator would pick; entry 0 replaces "Schulz" by an empty recipient.
    m_view.m_nListEntry = 0;
    m_input.Handle(EAssignInput::kEnter);
    EXPECT_EQ(RecordOfRow(kRow10).m_strTarget, "");
    EXPECT_EQ(m_model.GetRecipientEntries()[0], "");
}

TEST_F(AssignTest, ClicksOnTheSelectedRowOpenItsEditors) {
    m_view.Select(kRow2);
    // Another row: the click goes on to the list, which selects that row.
    EXPECT_FALSE(m_input.Handle(EAssignInput::kMouseDown, kRow9, CAssignModel::kColSendText));
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    // The WinCC text cannot be edited, so a click on it goes on to the list even in the selected
    // row.
    EXPECT_FALSE(m_input.Handle(EAssignInput::kMouseDown, kRow2, CAssignModel::kColText));
    EXPECT_TRUE(m_input.Handle(EAssignInput::kMouseDown, kRow2, CAssignModel::kColSendText));
    EXPECT_EQ(m_view.m_nEditorRow, kRow2);
    // With the editor open any click takes the text over and does nothing else.
    m_view.m_strEditor = "Druck zu hoch";
    EXPECT_TRUE(m_input.Handle(EAssignInput::kMouseDown, kRow2, CAssignModel::kColTarget));
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    EXPECT_EQ(m_view.m_nListRow, -1);
    EXPECT_EQ(RecordOfRow(kRow2).m_strSendText, "Druck zu hoch");
    // The same click as before now opens the list, because the editor is closed. The recipient is
    // still empty, which preselects entry 0.
    EXPECT_TRUE(m_input.Handle(EAssignInput::kMouseDown, kRow2, CAssignModel::kColTarget));
    EXPECT_EQ(m_view.m_nListRow, kRow2);
    EXPECT_EQ(m_view.m_nListEntry, 0);
    // A click on the open list goes on to it; releasing the button takes its entry.
    EXPECT_FALSE(m_input.Handle(EAssignInput::kMouseDown, -1, -1));
    m_view.m_nListEntry = EntryOf("Schulz");
    // Returns false although it takes the entry, so the list still gets its own mouse event.
    EXPECT_FALSE(m_input.Handle(EAssignInput::kMouseUpOnRecipientList));
    EXPECT_EQ(m_view.m_nListRow, -1);
    EXPECT_EQ(RecordOfRow(kRow2).m_strTarget, "Schulz");
}

TEST_F(AssignTest, OpeningSelectsTheFirstRowSoThatKeysEditIt) {
    m_input.Open();
    EXPECT_EQ(m_view.GetFirstSelectedRow(), 0);
    EXPECT_EQ(m_view.m_nButtonRow, 0);
    EXPECT_TRUE(m_input.Handle(EAssignInput::kF2));
    EXPECT_EQ(m_view.m_nEditorRow, 0);
    // Opened again with a row selected, the selection stays.
    m_view.Select(kRow9);
    m_input.Open();
    EXPECT_EQ(m_view.GetFirstSelectedRow(), kRow9);
}

TEST_F(AssignTest, DoubleClickOnTheSelectedRowOpensTheCellsEditor) {
    // On a row not selected yet the first click of the pair selects it and the list goes on.
    EXPECT_FALSE(m_input.Handle(EAssignInput::kDoubleClick, kRow2, CAssignModel::kColText));
    m_view.Select(kRow2);
    EXPECT_TRUE(m_input.Handle(EAssignInput::kDoubleClick, kRow2, CAssignModel::kColText));
    EXPECT_EQ(m_view.m_nEditorRow, kRow2);
    // With the editor open the double click goes on to it (a word is selected there).
    EXPECT_FALSE(m_input.Handle(EAssignInput::kDoubleClick, kRow2, CAssignModel::kColSendText));
    EXPECT_EQ(m_view.m_nEditorRow, kRow2);
    m_input.CancelTextEdit();
    EXPECT_TRUE(m_input.Handle(EAssignInput::kDoubleClick, kRow2, CAssignModel::kColTarget));
    EXPECT_EQ(m_view.m_nListRow, kRow2);
    // The list the first click opened stays open.
    EXPECT_FALSE(m_input.Handle(EAssignInput::kDoubleClick, kRow2, CAssignModel::kColTarget));
    EXPECT_EQ(m_view.m_nListRow, kRow2);
    // Below the last row nothing opens.
    m_input.OpenOrCloseRecipientList();
    EXPECT_FALSE(m_input.Handle(EAssignInput::kDoubleClick, -1, -1));
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    EXPECT_EQ(m_view.m_nListRow, -1);
}

TEST_F(AssignTest, HintSaysHowACellIsEdited) {
    EXPECT_NE(m_model.GetHint().find("F2"), std::string::npos);
    EXPECT_EQ(m_model.GetRowOfRecord(m_model.GetRecord(kRow9)), kRow9);
    EXPECT_EQ(m_model.GetRowOfRecord(2), -1);  // message 11 is not selected
}

TEST_F(AssignTest, AltDownWhileEditingKeepsTheEditorOpen) {
    m_view.Select(kRow10);
    m_input.Handle(EAssignInput::kEnter);
    m_view.m_strEditor = "T";
    m_input.Handle(EAssignInput::kAltDown);
    // Editor and list can be open together on one row. The list comes first: one Enter takes its
    // entry and leaves the editor alone, the next one stores the text.
    EXPECT_EQ(m_view.m_nListRow, kRow10);
    EXPECT_EQ(m_view.m_nEditorRow, kRow10);
    m_view.m_nListEntry = EntryOf("meier");
    EXPECT_TRUE(m_input.Handle(EAssignInput::kEnter));
    EXPECT_EQ(RecordOfRow(kRow10).m_strTarget, "meier");
    EXPECT_EQ(m_view.m_nEditorRow, kRow10);
    EXPECT_TRUE(m_input.Handle(EAssignInput::kEnter));
    EXPECT_EQ(RecordOfRow(kRow10).m_strSendText, "T");
}

TEST_F(AssignTest, StartingTheEditWhileTheListIsOpenOnlyClosesTheList) {
    m_view.Select(kRow10);
    // Calls the handler's methods directly, because F2 is ignored while the list is open and would
    // never get as far as StartTextEdit.
    m_input.OpenOrCloseRecipientList();
    m_input.StartTextEdit();
    EXPECT_EQ(m_view.m_nListRow, -1);
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    EXPECT_FALSE(m_model.IsEditingText());
    // F2 does nothing while the list is open.
    m_input.OpenOrCloseRecipientList();
    EXPECT_FALSE(m_input.Handle(EAssignInput::kF2));
    EXPECT_EQ(m_view.m_nEditorRow, -1);
}

TEST_F(AssignTest, ARowChangeCancelsTheEditAndMovesTheButton) {
    m_view.Select(kRow10);
    EXPECT_EQ(m_view.m_nButtonRow, kRow10);
    m_input.Handle(EAssignInput::kEnter);
    m_view.m_strEditor = "verloren";
    // Selecting another row reports the change to the handler, which closes the editor without
    // storing and moves the button to the new row.
    m_view.Select(kRow9);
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    EXPECT_EQ(m_view.m_nButtonRow, kRow9);
    EXPECT_EQ(RecordOfRow(kRow10).m_strSendText, "Motor heiss");
    m_input.Handle(EAssignInput::kAltDown);
    m_view.Select(-1);
    EXPECT_EQ(m_view.m_nListRow, -1);
    EXPECT_EQ(m_view.m_nButtonRow, -1);
    // Without a selected row the keys open nothing.
    EXPECT_TRUE(m_input.Handle(EAssignInput::kEnter));
    EXPECT_FALSE(m_input.Handle(EAssignInput::kAltDown));
    EXPECT_EQ(m_view.m_nEditorRow, -1);
    EXPECT_EQ(m_view.m_nListRow, -1);
}

TEST_F(AssignTest, OkTakesOverATextStillOpenInTheEditor) {
    m_view.Select(kRow2);
    m_input.Handle(EAssignInput::kEnter);
    m_view.m_strEditor = "Druck zu hoch";
    // No second Enter was sent: Ok has to fetch the text from the open editor itself. The check
    // looks at the caller's catalogue, not at the model.
    m_input.Ok();
    EXPECT_EQ(m_alarms.Find(2)->m_strSendText, "Druck zu hoch");
}

TEST_F(AssignTest, CancelLeavesTheCallersCatalogueUnchanged) {
    m_view.Select(kRow9);
    m_input.Handle(EAssignInput::kEnter);
    m_view.m_strEditor = "Neu";
    m_input.Handle(EAssignInput::kEnter);
    m_model.SetRecipient(kRow9, 0);
    // Makes sure that the edit did arrive in the model; otherwise an unchanged catalogue would
    // prove nothing. Cancelling is simply never calling Ok.
    ASSERT_EQ(RecordOfRow(kRow9).m_strSendText, "Neu");
    for (int i = 0; i < m_before.GetSize(); ++i) EXPECT_TRUE(SameRecord(m_alarms[i], m_before[i]));
}

TEST_F(AssignTest, SortByAlternativeTextPutsEmptyTextsFirst) {
    // The alternative texts are "" for 2, "Motor heiss" for 10 and "Pumpe steht" for 9.
    m_model.Sort(CAssignModel::kColSendText);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{2, 10, 9}));
    // A second click sorts again in the same direction.
    m_model.Sort(CAssignModel::kColSendText);
    EXPECT_EQ(Shown(), (std::vector<int32_t>{2, 10, 9}));
    EXPECT_EQ(m_model.GetSortColumn(), CAssignModel::kColSendText);
}

// A column to sort by and the message numbers expected from top to bottom. The name becomes part
// of the test's name.
struct SortCase {
    const char* name;
    int column;
    std::vector<int32_t> shown;
};

class AssignSort : public AssignTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(AssignSort, SortsAscending) {
    m_model.Sort(GetParam().column);
    EXPECT_EQ(Shown(), GetParam().shown);
}

const SortCase kSortCases[] = {
    {"NumberAsNumber", CAssignModel::kColNumber, {2, 9, 10}},
    {"WinCCText", CAssignModel::kColText, {2, 10, 9}},
    {"AlternativeText", CAssignModel::kColSendText, {2, 10, 9}},
    {"RecipientEmptyFirst", CAssignModel::kColTarget, {2, 9, 10}},
    {"OtherColumnKeepsOrder", 7, {2, 9, 10}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AssignSort, ::testing::ValuesIn(kSortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AssignTest, ASortKeepsTheEditorOnItsMessage) {
    m_view.Select(kRow10);
    m_input.Handle(EAssignInput::kEnter);
    m_model.Sort(CAssignModel::kColNumber);
    // The edit belongs to the message and not to the row: sorting by number gives 2, 9, 10, so the
    // editor opened on row 0 is now on row 2. CommitText returns the row it stored to.
    EXPECT_EQ(m_model.GetEditRow(), 2);
    EXPECT_EQ(m_model.CommitText("Motor kalt"), 2);
    EXPECT_EQ(m_model.GetAlarms().Find(10)->m_strSendText, "Motor kalt");
}

TEST_F(AssignTest, RecipientEntriesStartEmptyAndAreSortedIgnoringCase) {
    EXPECT_EQ(m_model.GetRecipientEntries(), (CStringArray{"", "Bereitschaft", "meier", "Schulz"}));
    CWinCCAlarmArray alarms = MakeCatalogue();
    CAssignModel model(alarms, CStringArray{});
    // Even without targets the empty entry is offered, so a recipient can still be cleared.
    EXPECT_EQ(model.GetRecipientEntries(), CStringArray{""});
}

TEST_F(AssignTest, RecipientListPreselectsByPrefix) {
    CWinCCAlarmArray alarms;
    alarms.Add(MakeAlarm(1, 1, "a", true, "", "Wache"));
    alarms.Add(MakeAlarm(2, 1, "b", true, "", "Mei"));
    alarms.Add(MakeAlarm(3, 1, "c", true, "", "Meier;Schulz"));
    alarms.Add(MakeAlarm(4, 1, "d", true, "", ""));
    CAssignModel model(alarms, kTargets);
    // A recipient no longer offered stays; the list selects what begins with it, if any.
    EXPECT_EQ(model.OpenRecipientList(0), -1);
    EXPECT_EQ(model.OpenRecipientList(1), 2);
    EXPECT_EQ(model.OpenRecipientList(2), -1);
    EXPECT_EQ(model.OpenRecipientList(3), 0);
    // Opening the list only looks for an entry; the record keeps its recipient until one is
    // chosen.
    EXPECT_EQ(model.GetAlarms()[0].m_strTarget, "Wache");
    // Rows and entries both run from 0 to 3, so 4 is the first value out of range for either
    // argument, and it is refused.
    EXPECT_FALSE(model.SetRecipient(0, 4));
    EXPECT_FALSE(model.SetRecipient(4, 1));
}

TEST(AssignEmpty, NoSelectedMessageGivesNoRows) {
    CWinCCAlarmArray alarms;
    alarms.Add(MakeAlarm(1, 1, "a", false));
    CAssignModel model(alarms, {});
    EXPECT_EQ(model.GetRowCount(), 0);
    // The line below the list says why it is empty and where messages are chosen.
    EXPECT_NE(model.GetHint().find("Vorauswahl festlegen"), std::string::npos);
    model.Sort(CAssignModel::kColText);
    model.Ok("offen");
    EXPECT_EQ(alarms[0].m_strSendText, "");
}

}  // namespace

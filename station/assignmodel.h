#pragma once

// What the recipient and text assignment dialog does with its data, without a window: a
// working copy of the catalogue, one row for each message selected for forwarding, the
// recipient entries, the in-place edits of a row's alternative text and recipient, the sort
// orders, and the copy given back on OK. Messages not selected have no row and come back
// unchanged. Every cell and row look-up takes constant time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/utils/utils.h"
#include "wincc/winccalarmarray.h"

class IRowListener;

class CAssignModel {
public:
    enum EColumn {
        kColNumber = 0,
        kColText = 1,
        kColSendText = 2,
        kColTarget = 3,
        kColumnCount = 4
    };

    // Copies the catalogue and makes a row for every record with m_bActive set, sorted by
    // "Nummer" as a heading click sorts (9 before 10). The recipient entries are the empty text,
    // then targets sorted as a sorted list box sorts. alarms must outlive the model; it is written
    // only by Ok.
    CAssignModel(CWinCCAlarmArray& alarms, const CStringArray& targets);

    // Told of every change of the rows; nullptr for none. Not owned.
    void SetListener(IRowListener* listener) { m_pListener = listener; }

    // "Nummer", "WinCC-Text", "Alternativ-Text" and "Empfänger" from the string table.
    static std::string GetColumnHeading(int column);

    // Rows are numbered 0 to GetRowCount() - 1 in display order. GetRecord and GetCellText
    // expect one of these; the editing operations ignore any other row.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // Index in the working copy of the record that row stands for.
    int GetRecord(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // The text of a cell; empty for a column outside the four.
    std::string GetCellText(int row, int column) const;
    // The row of a record of the working copy; -1 for a record without a row.
    int GetRowOfRecord(int record) const { return RowOf(record); }

    // The line below the list: how a cell is edited, or, while the list is empty, why.
    std::string GetHint() const;

    // A click on a column's heading: the rows are sorted ascending by it, every time (number
    // unsigned, texts byte by byte, so empty texts come first). kColNumber at opening.
    void Sort(int column);
    int GetSortColumn() const { return m_nSortColumn; }

    // The text editor over a row's "Alternativ-Text". BeginEditText opens it on row and gives
    // the stored text to show; on a row already being edited it gives the stored text again.
    std::string BeginEditText(int row);
    // Stores text as the edited row's alternative text and closes the editor; nothing when
    // no editor is open. Returns the row that was edited, or -1.
    int CommitText(const std::string& text);
    // Closes the editor; the record keeps its text.
    void CancelEdit() { m_nEditRecord = -1; }
    bool IsEditingText() const { return m_nEditRecord >= 0; }
    int GetEditRow() const { return RowOf(m_nEditRecord); }

    // The recipient list under a row's "Empfänger": entry 0 is the empty text.
    const CStringArray& GetRecipientEntries() const { return m_recipientEntries; }
    // Opens the list on row and returns the entry to select: the first that begins with the
    // row's recipient, ignoring case (the empty entry for none), or -1 when none does.
    int OpenRecipientList(int row);
    void CloseRecipientList() { m_nListRecord = -1; }
    bool IsRecipientListOpen() const { return m_nListRecord >= 0; }
    int GetRecipientListRow() const { return RowOf(m_nListRecord); }
    // Entry entry becomes the row's recipient; the empty entry clears it. False, and no
    // change, for a row or entry that does not exist.
    bool SetRecipient(int row, int entry);

    // OK: the working copy replaces the caller's catalogue. A text still open in the editor
    // (pendingText, the editor's content) is stored first, so typing a text and pressing OK
    // keeps it. Cancel needs no call.
    void Ok(const std::optional<std::string>& pendingText = std::nullopt);
    const CWinCCAlarmArray& GetAlarms() const { return m_Alarms; }

private:
    int RowOf(int record) const;
    bool IsRow(int row) const { return row >= 0 && row < GetRowCount(); }
    void RowChanged(int row);

    CWinCCAlarmArray* m_pAlarms;
    IRowListener* m_pListener = nullptr;
    CWinCCAlarmArray m_Alarms;
    CStringArray m_recipientEntries;
    int32_t m_nSortColumn = kColNumber;

    // Record index of each row, in display order, and row of each record (-1: no row).
    std::vector<int> m_rows;
    std::vector<int> m_rowOfRecord;
    // The records the editor and the recipient list were opened on; -1 while closed. Kept
    // by record, so a sort cannot move an open editor onto another message.
    int m_nEditRecord = -1;
    int m_nListRecord = -1;
};

#pragma once

// What the preselection dialog does, without a window: a working copy of the catalogue, the
// number, text and class filters with their keys in section "Preselect", the rows the filters
// show in the current sort order, their check marks (a record's m_bActive), and the copy given
// back on OK. A window shows the rows and forwards its controls' events to the operations
// below; every cell, check mark and row look-up takes constant time after a refill.

#include <cstdint>
#include <string>
#include <vector>

#include "wincc/winccalarmarray.h"
#include "wincc/winccclass.h"

#include "station/preselectfilters.h"

class IRowListener;

class CPreselectModel {
public:
    enum EColumn { kColNumber = 0, kColText = 1, kColClass = 2, kColumnCount = 3 };

    // Copies the catalogue; the three filters are "*" and the sort column is 0 until Open.
    // classes, alarms and the filter store must outlive the model; alarms is written only
    // by Ok. The filters are read from the store at Open and every change is handed to it.
    CPreselectModel(const CWinCCClassArray& classes, CWinCCAlarmArray& alarms,
                    IPreselectFilterStore& filters);

    // Told of every change of the rows; nullptr for none. Not owned.
    void SetListener(IRowListener* listener) { m_pListener = listener; }

    // The headings "Nummer", "Text" and "Klasse" from the string table; empty for others.
    static std::string GetColumnHeading(int column);

    // The dialog's start: reads the three filters from section "Preselect", builds the class
    // box, selects the entry the class filter begins with (none: the filter becomes "*"), and
    // applies the number and text filters, which stores them.
    void Open();

    // Apply: the edit fields' texts, trimmed of white space, empty meaning "*", become the
    // number and text filters; both are written to the profile ("*" removes a key), then the
    // rows are refilled and Apply is disabled.
    void Apply(const std::string& numberField, const std::string& textField);
    // An edit field's text changed: Apply is enabled.
    void FilterEdited() { m_bApplyEnabled = true; }
    bool IsApplyEnabled() const { return m_bApplyEnabled; }
    const std::string& GetFilterNumber() const { return m_strFilterNumber; }
    const std::string& GetFilterText() const { return m_strFilterText; }
    const std::string& GetFilterClass() const { return m_strFilterClass; }

    // The class box: "*" first, then every class name of the list, sorted as the box sorts.
    const std::vector<std::string>& GetClassEntries() const { return m_classEntries; }
    int GetClassEntry() const { return m_nClassEntry; }
    // Another class entry was chosen: it becomes the class filter, is written to the
    // profile, and the rows are refilled. An index outside the box changes nothing.
    void SelectClass(int entry);

    // "Nur ausgewählte Meldungen": with it only checked records are shown. Refills.
    void SetOnlySelected(bool onlySelected);
    bool IsOnlySelected() const { return m_bOnlySelected; }

    // Rows are numbered 0 to GetRowCount() - 1 in display order; the operations that take a
    // row expect one of these.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // Index in the working copy of the record that row stands for.
    int GetRecord(int row) const { return m_rows[static_cast<size_t>(row)]; }
    // The text of a cell; empty for a column outside the three.
    const std::string& GetCellText(int row, int column) const;
    // A row's check mark is its record's m_bActive in the working copy, so a mark set in the
    // list is taken over at once and survives every refill, whatever the filters hide.
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    // "alle" and "keine": only the rows shown; hidden records keep their marks.
    void CheckAll() { SetAllChecked(true); }
    void CheckNone() { SetAllChecked(false); }

    // A click on a column's heading: nothing when it already is the sort column, else the
    // rows are sorted ascending by it (number unsigned, text byte by byte, class by number).
    void Sort(int column);
    int GetSortColumn() const { return m_nSortColumn; }

    // " <rows> von <records> Meldungen", as of the last refill.
    const std::string& GetCountText() const { return m_strCount; }
    // How many records of the working copy are checked, shown or hidden: kept up to date by
    // every change of a mark, so the count line can say it after each click.
    long GetCheckedCount() const { return m_nChecked; }

    // OK: the working copy replaces the caller's catalogue. Cancel needs no call.
    void Ok();
    const CWinCCAlarmArray& GetAlarms() const { return m_Alarms; }

private:
    void Fill();
    void SortRows();
    void SetAllChecked(bool checked);
    const std::string& ClassNameOf(int record) const;

    const CWinCCClassArray* m_pClasses;
    CWinCCAlarmArray* m_pAlarms;
    IPreselectFilterStore* m_pFilterStore;
    IRowListener* m_pListener = nullptr;

    CWinCCAlarmArray m_Alarms;
    std::string m_strFilterNumber = "*";
    std::string m_strFilterText = "*";
    std::string m_strFilterClass = "*";
    int32_t m_nSortColumn = 0;
    bool m_bOnlySelected = false;
    bool m_bApplyEnabled = false;

    std::vector<std::string> m_classEntries;
    int m_nClassEntry = 0;

    // Made once, as the working copy never changes size: each record's number as text, and
    // its class's name as an index into m_classNames (one name per class number in use).
    std::vector<std::string> m_numberTexts;
    std::vector<std::string> m_classNames;
    std::vector<uint16_t> m_classSlots;

    // Record index of each row shown, in display order.
    std::vector<int> m_rows;
    std::string m_strCount;
    long m_nChecked = 0;
};

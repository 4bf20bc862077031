#pragma once

// The alarm catalogue: every configured message with the operator's forwarding choices,
// and the tab-separated catalogue file beside the program that keeps those choices.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "wincc/winccalarm.h"

// Takes no lock: its owner serialises every use, the const look-up included, because a
// look-up may bring the number index up to date.
class CWinCCAlarmArray {
public:
    CWinCCAlarmArray() = default;
    CWinCCAlarmArray(const CWinCCAlarmArray& other);
    // Assigning an array to itself leaves it unchanged.
    CWinCCAlarmArray& operator=(const CWinCCAlarmArray& other);
    // Moving takes the records without copying them and leaves the source empty.
    CWinCCAlarmArray(CWinCCAlarmArray&& other) noexcept;
    CWinCCAlarmArray& operator=(CWinCCAlarmArray&& other) noexcept;
    ~CWinCCAlarmArray() = default;

    int GetSize() const;
    bool IsEmpty() const;
    CWinCCAlarm& operator[](int i);
    const CWinCCAlarm& operator[](int i) const;
    int Add(const CWinCCAlarm& alarm);  // returns the new element's index
    void RemoveAll();

    // The first record with that number, or nullptr; constant time on average. It stays
    // right whatever a caller changes through a reference or pointer it keeps: the number
    // of a record is changed only through operations that report it, and the look-up
    // after a renumbering builds the index anew. The pointer stays valid only until the
    // array is emptied, refilled, assigned or added to (adding may move every record).
    CWinCCAlarm* Find(int32_t number);
    const CWinCCAlarm* Find(int32_t number) const;

    // The catalogue file of a project: the program's folder, the project's file title,
    // the extension "MLX".
    static std::string GetFileName(const std::string& project);
    // Replaces the records by one per line of the project's catalogue file (none when
    // there is no file). Lines with fewer than six fields are skipped; a line of any
    // length is read whole, and CR LF, LF and CR all end a line.
    void LoadFile(const std::string& project);
    // Applies the catalogue file to the records already present: the active flag and the
    // send text, and the recipients when keepTargets is set.
    void MergeFile(const std::string& project, bool keepTargets);
    // Writes every record to the catalogue file, a tab, CR, LF or form feed of a text as a
    // blank. False when the new file could not be written completely: the previous file then
    // stays whole, the developer trace has the line "Saving <file> failed: <reason>", and
    // reason (when given) receives the reason.
    bool SaveFile(const std::string& project, std::string* reason = nullptr) const;

private:
    friend class CWinCCAlarm;

    int AddMoved(CWinCCAlarm&& alarm);
    int FindIndex(int32_t number) const;
    // Marks every record as held by an array (after the records were copied or moved).
    void ClaimRecords();
    void RebuildIndex() const;
    // Called when a record held by any array changed its number.
    static void NoteRenumbering();
    static uint64_t Renumberings();

    std::vector<CWinCCAlarm> m_alarms;
    // number -> index of the first record with that number.
    mutable std::unordered_map<int32_t, int> m_index;
    // The count of renumberings the index has seen. Renumbering is rare (the catalogue's
    // own operations never do it), so one count for all arrays keeps the look-up to a
    // single comparison and the records free of a pointer to their array.
    mutable uint64_t m_nRenumberingsSeen = Renumberings();
};

#pragma once

// The alarm link's catalogue store: the value field, the class list and the catalogue of
// messages with their live notification state, behind one lock. The window thread loads,
// merges, saves and hands back copies; the notification thread updates single records; a
// third thread may mark a record acknowledged. No operation calls out while it holds the
// lock.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "wincc/winccalarm.h"
#include "wincc/winccalarmarray.h"
#include "wincc/winccclass.h"

class CWinCCCatalogue {
public:
    // What a notified state did to the catalogue.
    enum class Update {
        kUnknown,     // no record with that number
        kOtherGroup,  // the record follows the other notification group
        kNoChange,    // the record already held that state
        kChanged,     // the record took the state; the copy holds it
    };

    // Takes a notified state for the first record with that number; with kChanged, copy
    // receives the updated record.
    Update ApplyState(int32_t number, uint32_t state, uint16_t group, CWinCCAlarm& copy);
    // Marks the first record with that number acknowledged, so that WinCC's acknowledged
    // notification that follows is taken as no change. False when there is none.
    bool MarkAcknowledged(int32_t number);
    // Whether a record with that number exists.
    bool Contains(int32_t number) const;

    // Replaces the catalogue by the project's catalogue file (states start at 0 again).
    void LoadCatalogue(IFsBackend& files, const std::string& project);
    // Takes the operator's choices from the file; live states are kept.
    void MergeCatalogue(IFsBackend& files, const std::string& project, bool keepTargets);
    // Writes the catalogue file. False with the reason when it could not be written, which
    // leaves the old file whole; notes receive a line for every text stored changed.
    bool SaveCatalogue(IFsBackend& files, const std::string& project, std::string* reason,
                       std::vector<std::string>* notes = nullptr) const {
        return WriteCatalogue(files, project, reason, notes) == CatalogueSave::kSaved;
    }
    // SaveCatalogue, telling a catalogue too large to be read back (not written) from a file
    // that could not be written.
    CatalogueSave WriteCatalogue(IFsBackend& files, const std::string& project, std::string* reason,
                                 std::vector<std::string>* notes = nullptr) const;
    // The largest catalogue file that is read and written; kCatalogueMaxSize unless a test
    // sets a smaller one. Set before the catalogue is first loaded.
    void SetFileMaxSize(uint64_t bytes) { m_fileMaxSize = bytes; }
    uint64_t FileMaxSize() const { return m_fileMaxSize; }

    CWinCCAlarmArray GetAlarmsCopy() const;
    // The selection dialogs' hand-back. Records still in the catalogue under the same
    // number and position keep the states taken while the dialog was open.
    void SetAlarms(const CWinCCAlarmArray& alarms);
    // Replaces the catalogue as it is (an import).
    void StoreAlarms(const CWinCCAlarmArray& alarms);
    // The same, taking the records over without copying them; the lock is held only for the
    // exchange. Returns the records replaced, so the caller decides where they are freed.
    CWinCCAlarmArray ExchangeAlarms(CWinCCAlarmArray&& alarms);
    CWinCCClassArray GetClassesCopy() const;
    void StoreClasses(const CWinCCClassArray& classes);
    bool IsCatalogueEmpty() const;
    int GetAlarmCount() const;
    // Counts every replacement of the catalogue as a whole (load, merge, hand-back, import,
    // exchange); a notified state or an acknowledgement changes no record set and no count.
    uint64_t GetGeneration() const;

    // The text that replaces the @...@ spans at the next import.
    void SetValueField(const std::string& valueField);
    std::string GetValueField() const;
    // Replaces every @...@ span of the message text by the value field.
    void ReplaceValues(CWinCCAlarm& alarm) const;
    // Replaces every @...@ span of the text by the given value field.
    static void ReplaceValueSpans(std::string& text, const std::string& valueField);

private:
    mutable std::mutex m_mutex;
    std::string m_strValueField;
    CWinCCClassArray m_Classes;
    CWinCCAlarmArray m_Alarms;
    uint64_t m_nGeneration = 0;
    // Read and set on the window thread only, as are the file's loads and saves.
    uint64_t m_fileMaxSize = kCatalogueMaxSize;
};

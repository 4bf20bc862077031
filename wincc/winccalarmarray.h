#pragma once

// The alarm catalogue: every configured message with the operator's forwarding choices,
// and the tab-separated catalogue file beside the program that keeps those choices.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "wincc/winccalarm.h"

class IFsBackend;

// The largest catalogue file that is read, written or taken over from a partner. A catalogue
// of 100,000 messages with long texts stays far below it (about 870,000 messages of short
// texts fill it); the program never writes a larger one, so a larger file is no catalogue of
// ours.
inline constexpr uint64_t kCatalogueMaxSize = 64 * 1024 * 1024;

// What writing a catalogue file did.
enum class CatalogueSave {
    kSaved,
    // The file would be larger than the limit, so it could not be read back: nothing was
    // written, and the previous file stays whole.
    kTooLarge,
    // The file could not be written; the previous file stays whole.
    kFailed,
};

// Takes no lock: its owner serialises every change; a const look-up changes nothing.
class CWinCCAlarmArray {
public:
    // A record as the array holds it: every field may be changed through it but the number,
    // which the array finds it by and which was given when the record was made. It cannot be
    // renumbered, loaded again or assigned another record in place; a copy of it is a plain
    // record again.
    class Held : public CWinCCAlarm {
    public:
        explicit Held(CWinCCAlarm&& alarm) : CWinCCAlarm(std::move(alarm)) {}
        Held(const Held&) = default;
        Held(Held&&) = default;
        Held& operator=(const Held&) = delete;
        Held& operator=(Held&&) = delete;
        ~Held() = default;

    private:
        friend class CWinCCAlarmArray;
        // Only the array assigns a held record, when it is assigned another array whole.
        void AssignFrom(const Held& other) { CWinCCAlarm::operator=(other); }

        using CWinCCAlarm::Load;
        using CWinCCAlarm::SetNumber;
    };

    CWinCCAlarmArray() = default;
    CWinCCAlarmArray(const CWinCCAlarmArray& other) = default;
    // Assigning an array to itself leaves it unchanged.
    CWinCCAlarmArray& operator=(const CWinCCAlarmArray& other);
    // Moving takes the records without copying them and leaves the source empty.
    CWinCCAlarmArray(CWinCCAlarmArray&& other) noexcept;
    CWinCCAlarmArray& operator=(CWinCCAlarmArray&& other) noexcept;
    ~CWinCCAlarmArray() = default;

    int GetSize() const;
    bool IsEmpty() const;
    Held& operator[](int i);
    const CWinCCAlarm& operator[](int i) const;
    int Add(const CWinCCAlarm& alarm);  // returns the new element's index
    void RemoveAll();

    // The first record with that number in array order, or nullptr; constant time on
    // average. A caller may change any field of a held record through it but its number. The
    // pointer stays valid only until the array is emptied, refilled, assigned or added to
    // (adding may move every record).
    Held* Find(int32_t number);
    const CWinCCAlarm* Find(int32_t number) const;

    // The catalogue file of a project: the program's folder, the project's file title,
    // the extension "MLX".
    static std::string GetFileName(const std::string& project);
    // Replaces the records by one per line of the project's catalogue file (none when
    // there is no file, or it is no regular file or larger than maxSize; a file larger than
    // maxSize gets a line in the developer trace). Lines with fewer than six fields are
    // skipped; a line of any length is read whole, and CR LF, LF and CR all end a line.
    void LoadFile(IFsBackend& files, const std::string& project,
                  uint64_t maxSize = kCatalogueMaxSize);
    // Applies the catalogue file to the records already present: the active flag and the
    // send text, and the recipients when keepTargets is set. The file is read as LoadFile
    // reads it.
    void MergeFile(IFsBackend& files, const std::string& project, bool keepTargets,
                   uint64_t maxSize = kCatalogueMaxSize);
    // Whether bytes read as a catalogue file: no zero byte, and most of the lines that are not
    // empty records whose number reads whole as a number. Every file the program writes
    // does; a file of some other kind or of random bytes does not.
    static bool IsCatalogueText(std::string_view bytes);
    // Why one line of a catalogue file (without its line end) does not read as the record it
    // was meant to be: too few fields, so LoadFile skips it, or a number field that does not
    // read whole as a number and so reads as 0 (the class also when it is beyond 16 bits).
    // Empty when the line reads as a record.
    static std::string CatalogueLineFault(const std::string& line);
    // The recipient one line of a catalogue file names, as LoadFile reads it; empty when the
    // line is no record or names none.
    static std::string CatalogueLineTarget(const std::string& line);
    // Writes every record to the catalogue file, a tab, CR, LF or form feed of a text as a
    // blank; every other text reads back byte for byte, double quotes included, except a
    // text with an odd number of quotes that begins and ends with one: its last quote is
    // left out, with a diagnostics line for notes (when given). False when the new file
    // could not be written completely: the previous file then stays whole, the developer
    // trace has the line "Saving <file> failed: <reason>", and reason (when given) receives
    // the reason.
    bool SaveFile(IFsBackend& files, const std::string& project, std::string* reason = nullptr,
                  std::vector<std::string>* notes = nullptr) const {
        return Save(files, project, kCatalogueMaxSize, reason, notes) == CatalogueSave::kSaved;
    }
    // SaveFile, telling a catalogue whose file would be larger than maxSize, and so could not
    // be read back, from a file that could not be written. A catalogue too large is not
    // written at all: the previous file stays, and reason receives the sizes.
    CatalogueSave Save(IFsBackend& files, const std::string& project, uint64_t maxSize,
                       std::string* reason = nullptr,
                       std::vector<std::string>* notes = nullptr) const;

private:
    int AddMoved(CWinCCAlarm&& alarm);
    int FindIndex(int32_t number) const;

    std::vector<Held> m_alarms;
    // number -> index of the first record with that number, kept up to date by every
    // operation that adds or removes records.
    std::unordered_map<int32_t, int> m_index;
};

#include "wincc/winccalarmarray.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/utils/atomicfile.h"
#include "lib/utils/linereader.h"
#include "lib/utils/utils.h"
#include "platform/fs/fs.h"
#include "platform/process/programpath.h"
#include "platform/trace/devtrace.h"

namespace {

// Fields of a catalogue line.
enum : size_t {
    kFieldNumber,
    kFieldActive,
    kFieldTarget,
    kFieldClass,
    kFieldText,
    kFieldSendText,
    kFieldPrio
};
constexpr int kMinFields = 6;

constexpr int kWrittenFields = 7;

// The fields of one line. The quote rule lets a quoted stretch hold tabs; the writer never
// puts a tab into a field, and it balances the quotes of every field it writes. A line whose
// quotes merge fields that the tabs alone keep apart was therefore written without that
// balance (by an earlier version, or by hand with a lone quote in a text): it is read again
// by the tabs alone, where the quote rule leaves it too few fields to be a record, or one
// short of the seven fields every written line has. False when the line is no record.
bool SplitCatalogLine(const std::string& line, CStringArray& fields) {
    fields.clear();
    const int quoted = UtilsSplit(line, fields, '\t', true);
    if (quoted >= kWrittenFields) return true;
    const int tabs = static_cast<int>(std::count(line.begin(), line.end(), '\t')) + 1;
    if (quoted >= kMinFields && tabs != kWrittenFields) return true;
    if (tabs < kMinFields) return false;
    fields.clear();
    return UtilsSplit(line, fields, '\t', false) >= kMinFields;
}

// Opens the catalogue file for reading: only a regular file of at most maxSize bytes, opened
// without waiting, so a FIFO or a device in its place never holds the reader and an endless
// or huge file never fills the memory. A file too large is no catalogue this program wrote:
// the developer trace says so, as nothing else would tell why no message was read.
std::unique_ptr<IFsReader> OpenCatalog(IFsBackend& files, const std::string& fileName,
                                       uint64_t maxSize) {
    std::unique_ptr<IFsReader> file;
    if (FsOpenRead(files, fileName, file) != 0) return nullptr;
    FsStatus status;
    if (file->Status(status) != 0 || status.kind != FsKind::kRegular) return nullptr;
    if (status.size > maxSize) {
        DevTrace(
            "Reading %s: it has %llu bytes, more than the %llu a catalogue may have; no "
            "message is read from it\n",
            fileName.c_str(), static_cast<unsigned long long>(status.size),
            static_cast<unsigned long long>(maxSize));
        return nullptr;
    }
    return file;
}

// Calls fn(fields) for every line of the file that has enough fields; a line is read whole
// whatever its length, so a long text never cuts a record apart, and a file whose line ends
// were changed by another system's editor or copy loses no record. Reading stops at maxSize
// bytes also for a file that grows meanwhile. False when the file cannot be opened.
template <typename Fn>
bool ForEachCatalogLine(IFsBackend& files, const std::string& fileName, uint64_t maxSize, Fn fn) {
    std::unique_ptr<IFsReader> file = OpenCatalog(files, fileName, maxSize);
    if (!file) return false;
    CUtilsLineReader reader(*file);
    std::string line;
    CStringArray fields;
    while (reader.Consumed() <= maxSize && reader.ReadTextLine(line)) {
        if (SplitCatalogLine(line, fields)) fn(fields);
    }
    return true;
}

// A number field that reads whole as a number with automatic base, as the writer and a
// hand editor write them.
bool IsWholeNumber(const std::string& field) {
    char* end = nullptr;
    errno = 0;
    std::strtol(field.c_str(), &end, 0);
    return end == field.c_str() + field.size() && errno == 0;
}

// A field as a finding quotes it: at most 40 bytes, a control character as '?', so that one
// finding stays one short line whatever the file holds.
std::string Shown(const std::string& field) {
    constexpr size_t kShownBytes = 40;
    std::string shown = field.substr(0, kShownBytes);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (field.size() > kShownBytes) shown += "...";
    return shown;
}

int32_t ReadNumber(const std::string& field) {
    return UtilsTextToLong(field, 0);
}

// One written text: as "%s" writes it, up to an embedded zero byte. A tab would split the
// record's fields, and a CR, LF or form feed its line, so each is written as a blank.
//
// The reader takes one double quote off each end of a field, and a field with an odd number
// of quotes swallows the tabs behind it. So a text with quotes is written with as many
// quotes added at its ends as make their number even and are taken off again: both ends for
// an even number, else the end that is no quote. A text with an odd number of quotes at both
// ends cannot come back as it is; its last quote is left out (the smallest change that reads
// back), and false says so.
bool AppendText(std::string& out, const std::string& text) {
    std::string_view written(text.c_str(), ::strnlen(text.c_str(), text.size()));
    const size_t quotes = static_cast<size_t>(std::count(written.begin(), written.end(), '"'));
    bool whole = true;
    if (quotes % 2 == 1 && written.front() == '"' && written.back() == '"') {
        written.remove_suffix(1);
        whole = false;
    }
    const bool even = quotes % 2 == 0 || !whole;
    const bool before = quotes > 0 && (even || written.back() != '"');
    const bool after = quotes > 0 && (even || !before);
    if (before) out += '"';
    const size_t start = out.size();
    out.append(written);
    for (size_t i = start; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\t' || c == '\r' || c == '\n' || c == '\f') out[i] = ' ';
    }
    if (after) out += '"';
    return whole;
}

void AppendNumber(std::string& out, long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

}  // namespace

bool CWinCCAlarmArray::IsCatalogueText(std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos) return false;
    size_t records = 0;
    size_t others = 0;
    CStringArray fields;
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n\f", begin);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string line(bytes.substr(begin, end - begin));
        begin = end + 1;
        if (line.empty()) continue;
        const bool record = SplitCatalogLine(line, fields) && !fields[kFieldNumber].empty() &&
                            IsWholeNumber(fields[kFieldNumber]);
        ++(record ? records : others);
    }
    return others < records || (records == 0 && others == 0);
}

std::string CWinCCAlarmArray::CatalogueLineFault(const std::string& line) {
    CStringArray fields;
    if (!SplitCatalogLine(line, fields)) {
        const size_t tabs = static_cast<size_t>(std::count(line.begin(), line.end(), '\t'));
        return UtilsFormatText(
            "%zu field%s where a record has at least %d separated by tabs; the line is skipped",
            tabs + 1, tabs == 0 ? "" : "s", kMinFields);
    }
    struct NumberField {
        size_t index;
        const char* name;
    };
    static constexpr NumberField kNumberFields[] = {{kFieldNumber, "message number"},
                                                    {kFieldActive, "forwarding flag"},
                                                    {kFieldClass, "class"},
                                                    {kFieldPrio, "priority"}};
    for (const NumberField& number : kNumberFields) {
        if (number.index >= fields.size()) continue;
        const std::string& field = fields[number.index];
        if (field.empty() || !IsWholeNumber(field)) {
            return UtilsFormatText("the %s \"%s\" is no whole number; it reads as %ld", number.name,
                                   Shown(field).c_str(), static_cast<long>(ReadNumber(field)));
        }
    }
    const int32_t wclass = ReadNumber(fields[kFieldClass]);
    if (wclass < 0 || wclass > 0xFFFF) {
        return UtilsFormatText("the class %ld is beyond 65535; it reads as %u",
                               static_cast<long>(wclass), static_cast<unsigned>(wclass & 0xFFFF));
    }
    return {};
}

std::string CWinCCAlarmArray::CatalogueLineTarget(const std::string& line) {
    CStringArray fields;
    if (!SplitCatalogLine(line, fields)) return {};
    return fields[kFieldTarget];
}

std::string CWinCCAlarmArray::GetFileName(const std::string& project) {
    return UtilsMakePath(UtilsGetDirectory(PlatformProgramPath()), UtilsGetFileTitle(project),
                         "MLX");
}

void CWinCCAlarmArray::LoadFile(IFsBackend& files, const std::string& project, uint64_t maxSize) {
    RemoveAll();
    ForEachCatalogLine(files, GetFileName(project), maxSize, [this](CStringArray& fields) {
        CWinCCAlarm alarm;
        alarm.SetNumber(ReadNumber(fields[kFieldNumber]));
        alarm.m_bActive = ReadNumber(fields[kFieldActive]) != 0;
        alarm.m_strTarget = std::move(fields[kFieldTarget]);
        alarm.m_wClass = static_cast<uint16_t>(ReadNumber(fields[kFieldClass]));
        alarm.m_strText = std::move(fields[kFieldText]);
        alarm.m_strSendText = std::move(fields[kFieldSendText]);
        if (fields.size() > kFieldPrio) alarm.m_nPrio = ReadNumber(fields[kFieldPrio]);
        AddMoved(std::move(alarm));
    });
}

void CWinCCAlarmArray::MergeFile(IFsBackend& files, const std::string& project, bool keepTargets,
                                 uint64_t maxSize) {
    ForEachCatalogLine(files, GetFileName(project), maxSize,
                       [this, keepTargets](CStringArray& fields) {
                           int i = FindIndex(ReadNumber(fields[kFieldNumber]));
                           if (i < 0) return;
                           Held& alarm = m_alarms[static_cast<size_t>(i)];
                           alarm.m_bActive = ReadNumber(fields[kFieldActive]) != 0;
                           if (keepTargets) alarm.m_strTarget = std::move(fields[kFieldTarget]);
                           alarm.m_strSendText = std::move(fields[kFieldSendText]);
                       });
}

CatalogueSave CWinCCAlarmArray::Save(IFsBackend& files, const std::string& project,
                                     uint64_t maxSize, std::string* reason,
                                     std::vector<std::string>* notes) const {
    const std::string fileName = GetFileName(project);
    // Written as a whole file, so a write error, a full disk or a crash leaves the old
    // catalogue whole. A catalogue whose file would pass the limit of the reader is given up
    // as soon as it does: the temporary file goes, the old catalogue stays.
    CUtilsAtomicFile file(files, fileName);
    constexpr size_t kFlushSize = 1 << 20;
    std::string out;
    uint64_t flushed = 0;
    bool tooLarge = false;
    if (file.Ok()) out.reserve(std::min(kFlushSize, m_alarms.size() * 96) + 4096);
    for (size_t i = 0; file.Ok() && i < m_alarms.size(); ++i) {
        const CWinCCAlarm& alarm = m_alarms[i];
        AppendNumber(out, alarm.GetNumber());
        out += '\t';
        AppendNumber(out, alarm.m_bActive ? 1 : 0);
        out += '\t';
        const auto appendText = [&](const std::string& text, const char* what) {
            if (AppendText(out, text) || notes == nullptr) return;
            notes->push_back(UtilsFormatText(
                "Morlec: Message %ld: the last double quote of its %s cannot be stored and is "
                "left out\n",
                static_cast<long>(alarm.GetNumber()), what));
        };
        appendText(alarm.m_strTarget, "recipients");
        out += '\t';
        AppendNumber(out, alarm.m_wClass);
        out += '\t';
        appendText(alarm.m_strText, "text");
        out += '\t';
        appendText(alarm.m_strSendText, "alternative text");
        out += '\t';
        AppendNumber(out, alarm.m_nPrio);
        out += "\r\n";
        if (flushed + out.size() > maxSize) {
            tooLarge = true;
            break;
        }
        if (out.size() >= kFlushSize) {
            file.Write(out);
            flushed += out.size();
            out.clear();
        }
    }
    if (tooLarge) {
        const std::string why = UtilsFormatText(
            "the catalogue of %d messages would take more than the %llu bytes a catalogue file "
            "may have to be read back; it is not written",
            GetSize(), static_cast<unsigned long long>(maxSize));
        DevTrace("Saving %s refused: %s\n", fileName.c_str(), why.c_str());
        if (reason != nullptr) *reason = why;
        return CatalogueSave::kTooLarge;
    }
    if (file.Write(out) && file.Commit()) return CatalogueSave::kSaved;
    const std::string why = file.Reason();
    DevTrace("Saving %s failed: %s\n", fileName.c_str(), why.c_str());
    if (reason != nullptr) *reason = why;
    return CatalogueSave::kFailed;
}

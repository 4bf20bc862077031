#include "wincc/winccalarmarray.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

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

// Calls fn(fields) for every line of the file that has enough fields; a line is read whole
// whatever its length, so a long text never cuts a record apart, and a file whose line ends
// were changed by another system's editor or copy loses no record. False when the file
// cannot be opened.
template <typename Fn>
bool ForEachCatalogLine(const std::string& fileName, Fn fn) {
    std::unique_ptr<FsReader> file;
    if (FsOpenRead(fileName, file) != 0) return false;
    CUtilsLineReader reader(*file);
    std::string line;
    CStringArray fields;
    while (reader.ReadTextLine(line)) {
        fields.clear();
        if (UtilsSplit(line, fields, '\t', true) < kMinFields) continue;
        fn(fields);
    }
    return true;
}

int32_t ReadNumber(const std::string& field) {
    return UtilsTextToLong(field, 0);
}

// One written text: as "%s" writes it, up to an embedded zero byte. A tab would split the
// record's fields, and a CR, LF or form feed its line, so each is written as a blank.
void AppendText(std::string& out, const std::string& text) {
    const size_t start = out.size();
    out.append(text.c_str(), ::strnlen(text.c_str(), text.size()));
    for (size_t i = start; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\t' || c == '\r' || c == '\n' || c == '\f') out[i] = ' ';
    }
}

void AppendNumber(std::string& out, long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

}  // namespace

std::string CWinCCAlarmArray::GetFileName(const std::string& project) {
    return UtilsMakePath(UtilsGetDirectory(PlatformProgramPath()), UtilsGetFileTitle(project),
                         "MLX");
}

void CWinCCAlarmArray::LoadFile(const std::string& project) {
    RemoveAll();
    ForEachCatalogLine(GetFileName(project), [this](CStringArray& fields) {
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

void CWinCCAlarmArray::MergeFile(const std::string& project, bool keepTargets) {
    ForEachCatalogLine(GetFileName(project), [this, keepTargets](CStringArray& fields) {
        int i = FindIndex(ReadNumber(fields[kFieldNumber]));
        if (i < 0) return;
        CWinCCAlarm& alarm = m_alarms[static_cast<size_t>(i)];
        alarm.m_bActive = ReadNumber(fields[kFieldActive]) != 0;
        if (keepTargets) alarm.m_strTarget = std::move(fields[kFieldTarget]);
        alarm.m_strSendText = std::move(fields[kFieldSendText]);
    });
}

bool CWinCCAlarmArray::SaveFile(const std::string& project, std::string* reason) const {
    const std::string fileName = GetFileName(project);
    // Written as a whole file, so a write error, a full disk or a crash leaves the old
    // catalogue whole.
    CUtilsAtomicFile file(fileName);
    constexpr size_t kFlushSize = 1 << 20;
    std::string out;
    if (file.Ok()) out.reserve(std::min(kFlushSize, m_alarms.size() * 96) + 4096);
    for (size_t i = 0; file.Ok() && i < m_alarms.size(); ++i) {
        const CWinCCAlarm& alarm = m_alarms[i];
        AppendNumber(out, alarm.GetNumber());
        out += '\t';
        AppendNumber(out, alarm.m_bActive ? 1 : 0);
        out += '\t';
        AppendText(out, alarm.m_strTarget);
        out += '\t';
        AppendNumber(out, alarm.m_wClass);
        out += '\t';
        AppendText(out, alarm.m_strText);
        out += '\t';
        AppendText(out, alarm.m_strSendText);
        out += '\t';
        AppendNumber(out, alarm.m_nPrio);
        out += "\r\n";
        if (out.size() >= kFlushSize) {
            file.Write(out);
            out.clear();
        }
    }
    if (file.Write(out) && file.Commit()) return true;
    const std::string why = file.Reason();
    DevTrace("Saving %s failed: %s\n", fileName.c_str(), why.c_str());
    if (reason != nullptr) *reason = why;
    return false;
}

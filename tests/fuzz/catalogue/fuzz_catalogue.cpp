// Feeds the input as a catalogue file through load, merge, save and a second load. Clean
// records must come back unchanged from what was saved, whatever the length of their line.
// The buffered line reader must give the same pieces as UtilsReadLine, and the same whole
// lines as a plain reading of the bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lib/utils/linereader.h"
#include "lib/utils/utils.h"
#include "platform/process/programpath.h"
#include "tests/support/tempfolder.h"
#include "wincc/winccalarmarray.h"

namespace {

const std::string kProject = "C:\\Projekte\\Fuzz.MCP";

// A folder of its own for the program path, removed again when the process ends.
const std::string& ProgramFolder() {
    static const TempFolder folder("fuzz-catalogue");
    [[maybe_unused]] static const bool pointed = [] {
        if (!folder.Valid()) std::abort();
        PlatformSetProgramPathForTest(folder.Path() + "/morlec");
        return true;
    }();
    return folder.Path();
}

// Characters that a saved field cannot carry through the line format.
bool Clean(const std::string& text) {
    for (char c : text) {
        if (c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0' || c == '"') return false;
    }
    return true;
}

// The whole lines of the content by the reader's rules, byte by byte: a CR, form feed or zero
// byte ends a line, a line feed starts it again, and the rest at the end is a line unless it
// is nothing or the line feed of a last CR LF.
std::vector<std::string> WholeLines(const std::string& content) {
    std::vector<std::string> lines;
    std::string line;
    size_t taken = 0;
    for (char c : content) {
        ++taken;
        if (c == '\n') {
            line.clear();
        } else if (c == '\r' || c == '\f' || c == '\0') {
            lines.push_back(line);
            line.clear();
            taken = 0;
        } else {
            line += c;
        }
    }
    if (taken > 1 || (taken == 1 && !line.empty())) lines.push_back(line);
    return lines;
}

void CompareLineReaders(const std::string& fileName, const std::string& content) {
    std::FILE* ours = std::fopen(fileName.c_str(), "rb");
    std::FILE* theirs = std::fopen(fileName.c_str(), "rb");
    if (ours == nullptr || theirs == nullptr) std::abort();
    CUtilsLineReader reader(ours);
    std::string a, b;
    for (;;) {
        bool moreA = reader.ReadLine(a);
        bool moreB = UtilsReadLine(theirs, b);
        if (moreA != moreB || a != b) std::abort();
        if (!moreA) break;
    }
    std::fclose(theirs);

    // Whole lines, once through the smallest buffer, so that long lines span many fills.
    const std::vector<std::string> expected = WholeLines(content);
    for (size_t bufferSize : {size_t{0}, size_t{64} * 1024}) {
        std::rewind(ours);
        CUtilsLineReader whole(ours, bufferSize);
        std::vector<std::string> lines;
        while (whole.ReadWholeLine(a)) lines.push_back(a);
        if (lines != expected) std::abort();
    }
    std::fclose(ours);
}

bool Same(const CWinCCAlarm& a, const CWinCCAlarm& b) {
    return a.GetNumber() == b.GetNumber() && a.m_bActive == b.m_bActive &&
           a.m_strTarget == b.m_strTarget && a.m_wClass == b.m_wClass &&
           a.m_strText == b.m_strText && a.m_strSendText == b.m_strSendText &&
           a.m_nPrio == b.m_nPrio;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProgramFolder();
    const std::string fileName = CWinCCAlarmArray::GetFileName(kProject);
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    CompareLineReaders(fileName, std::string(reinterpret_cast<const char*>(data), size));

    CWinCCAlarmArray alarms;
    alarms.LoadFile(kProject);
    alarms.MergeFile(kProject, true);
    alarms.SaveFile(kProject);

    CWinCCAlarmArray again;
    again.LoadFile(kProject);

    bool clean = true;
    for (int i = 0; clean && i < alarms.GetSize(); ++i) {
        const CWinCCAlarm& a = alarms[i];
        clean = Clean(a.m_strTarget) && Clean(a.m_strText) && Clean(a.m_strSendText);
    }
    if (!clean) return 0;
    if (again.GetSize() != alarms.GetSize()) std::abort();
    for (int i = 0; i < alarms.GetSize(); ++i) {
        if (!Same(alarms[i], again[i])) std::abort();
    }
    return 0;
}

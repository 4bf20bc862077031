// Feeds the input as a catalogue file through load, merge, save and a second load. Clean
// records must come back unchanged from what was saved, and the catalogue's buffered line
// reader must give the same lines as UtilsReadLine.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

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

// The line reader sees 4096 bytes from the LF before a line; a longer line is cut.
bool LinesFit(const std::string& content) {
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find("\r\n", start);
        if (end == std::string::npos) end = content.size();
        if (end - start > 4094) return false;
        start = end + 2;
    }
    return true;
}

void CompareLineReaders(const std::string& fileName) {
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
    std::fclose(ours);
    std::fclose(theirs);
}

bool Same(const CWinCCAlarm& a, const CWinCCAlarm& b) {
    return a.GetNumber() == b.GetNumber() && a.m_bActive == b.m_bActive && a.m_strTarget == b.m_strTarget &&
           a.m_wClass == b.m_wClass && a.m_strText == b.m_strText &&
           a.m_strSendText == b.m_strSendText && a.m_nPrio == b.m_nPrio;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ProgramFolder();
    const std::string fileName = CWinCCAlarmArray::GetFileName(kProject);
    {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    CompareLineReaders(fileName);

    CWinCCAlarmArray alarms;
    alarms.LoadFile(kProject);
    alarms.MergeFile(kProject, true);
    alarms.SaveFile(kProject);

    std::string saved;
    {
        std::ifstream in(fileName, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CWinCCAlarmArray again;
    again.LoadFile(kProject);

    bool clean = LinesFit(saved);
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

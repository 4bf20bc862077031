// Feeds the input as a catalogue file through load, merge, save and a second load. Every
// record must come back from what was saved, whatever the length of its line, a tab or line
// break of a text as a blank. The buffered line reader must give the same pieces as
// UtilsReadLine, and the same text lines as a plain reading of the bytes. The files are held
// in memory, so an input costs no disk work.

#include <stdio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/utils/linereader.h"
#include "lib/utils/utils.h"
#include "platform/fs/fs.h"
#include "platform/fs/memoryfs.h"
#include "platform/process/programpath.h"
#include "wincc/winccalarmarray.h"

namespace {

const std::string kProject = "C:\\Projekte\\Fuzz.MCP";

// The in-memory files of every input, handed to the code under test, with the program in a
// folder of its own.
FsMemoryBackend& Files() {
    static FsMemoryBackend files;
    [[maybe_unused]] static const bool installed = [] {
        if (files.MakeFolder("/fuzz") != 0) std::abort();
        PlatformSetProgramPathForTest("/fuzz/morlec");
        return true;
    }();
    return files;
}

// Characters that change a text's fields when it is read back: the quotation mark of the
// field rules, and a zero byte, which ends the text as written.
bool Clean(const std::string& text) {
    for (char c : text) {
        if (c == '\0' || c == '"') return false;
    }
    return true;
}

// A text as it loads back: a tab, CR, LF or form feed is written as a blank.
std::string Blanked(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\r' || c == '\n' || c == '\f') c = ' ';
    }
    return text;
}

// The text lines of the content, byte by byte: CR LF, a CR, an LF, a form feed or a zero byte
// ends a line, and the rest at the end is a line unless it is nothing.
std::vector<std::string> TextLines(const std::string& content) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n' || c == '\f' || c == '\0') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) lines.push_back(line);
    return lines;
}

std::unique_ptr<IFsReader> Open(const std::string& fileName) {
    std::unique_ptr<IFsReader> file;
    if (FsOpenRead(Files(), fileName, file) != 0) std::abort();
    return file;
}

// UtilsReadLine reads a file of the C library: the content as a stream in memory.
void CompareLineReaders(const std::string& fileName, std::string content) {
    std::unique_ptr<IFsReader> ours = Open(fileName);
    std::FILE* theirs = ::fmemopen(content.data(), content.size(), "rb");
    if (theirs == nullptr) std::abort();
    CUtilsLineReader reader(*ours);
    std::string a, b;
    for (;;) {
        bool moreA = reader.ReadLine(a);
        bool moreB = UtilsReadLine(theirs, b);
        if (moreA != moreB || a != b) std::abort();
        if (!moreA) break;
    }
    std::fclose(theirs);

    // Text lines, once through the smallest buffer, so that long lines span many fills.
    const std::vector<std::string> expected = TextLines(content);
    for (size_t bufferSize : {size_t{0}, size_t{64} * 1024}) {
        ours = Open(fileName);
        CUtilsLineReader whole(*ours, bufferSize);
        std::vector<std::string> lines;
        while (whole.ReadTextLine(a)) lines.push_back(a);
        if (lines != expected) std::abort();
    }
}

// b is a as saved and loaded again.
bool Same(const CWinCCAlarm& a, const CWinCCAlarm& b) {
    return a.GetNumber() == b.GetNumber() && a.m_bActive == b.m_bActive &&
           Blanked(a.m_strTarget) == b.m_strTarget && a.m_wClass == b.m_wClass &&
           Blanked(a.m_strText) == b.m_strText && Blanked(a.m_strSendText) == b.m_strSendText &&
           a.m_nPrio == b.m_nPrio;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FsMemoryBackend& files = Files();
    const std::string fileName = CWinCCAlarmArray::GetFileName(kProject);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (files.WriteFile(fileName, bytes) != 0) std::abort();

    CompareLineReaders(fileName, std::string(bytes));

    CWinCCAlarmArray alarms;
    alarms.LoadFile(files, kProject);
    alarms.MergeFile(files, kProject, true);
    if (!alarms.SaveFile(files, kProject)) std::abort();

    CWinCCAlarmArray again;
    again.LoadFile(files, kProject);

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

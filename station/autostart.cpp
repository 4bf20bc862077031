#include "station/autostart.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "lib/utils/atomicfile.h"
#include "lib/utils/utils.h"
#include "platform/fs/fs.h"
#include "platform/process/programfolder.h"
#include "platform/process/programpath.h"
#include "platform/text/latin1.h"

namespace {

constexpr const char* kHideOption = " -HIDE";
// An entry is a few hundred bytes; a larger file is not one this program wrote.
constexpr size_t kMaxEntrySize = 64 * 1024;

// A word of the Exec key: quoted when it holds a character the key reserves, with the four
// characters that stay special inside quotes escaped; a percent sign is doubled either way
// so that it is not taken for a field code.
std::string ExecWord(const std::string& word) {
    bool quote = word.empty();
    std::string quoted;
    for (char c : word) {
        if (std::strchr(" \t\n\"'\\><~|&;$*?#()`", c)) quote = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        if (c == '%') quoted += '%';
    }
    if (!quote) return quoted;
    return "\"" + quoted + "\"";
}

// A value of type string in a desktop entry: a backslash and the control characters the
// format knows are escaped.
std::string EntryString(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

uint32_t PathHash(const std::string& path) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

bool ReadEntry(IFsBackend& files, const std::string& path, std::string& text) {
    std::unique_ptr<IFsReader> file;
    if (FsOpenRead(files, path, file) != 0) return false;
    char buffer[4096];
    size_t got = 0;
    do {
        if (file->Read(buffer, sizeof buffer, got) != 0) return false;
        text.append(buffer, got);
        if (text.size() > kMaxEntrySize) return false;
    } while (got > 0);
    return true;
}

bool MakeFolder(IFsBackend& files, const std::string& path, std::string* error) {
    const int result = FsMakeFolder(files, path);
    if (result == 0 || result == EEXIST) return true;
    if (error) *error = path + ": " + std::strerror(result);
    return false;
}

}  // namespace

AutostartProgram AutostartThisProgram() {
    AutostartProgram program;
    program.configHome = PlatformConfigHome();
    program.executable = PlatformExecutablePath();
    program.installed = PlatformProgramFolder().installed;
    return program;
}

std::string AutostartEntryPath(const AutostartProgram& program) {
    std::string name = "morlec.desktop";
    if (!program.installed) {
        char hash[16];
        std::snprintf(hash, sizeof hash, "%08x", PathHash(program.executable));
        name = std::string("morlec-") + hash + ".desktop";
    }
    return program.configHome + "/autostart/" + name;
}

std::string AutostartExecValue(const AutostartProgram& program) {
    if (program.installed) return std::string("morlec") + kHideOption;
    if (program.executable.empty() || !TextIsUtf8(program.executable)) return {};
    return EntryString(ExecWord(program.executable) + kHideOption);
}

std::string AutostartEntryText(const AutostartProgram& program) {
    const std::string exec = AutostartExecValue(program);
    if (exec.empty()) return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Morlec\n"
           "Comment=Morlec beim Anmelden ohne sichtbares Fenster starten\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=morlec\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartIsOn(IFsBackend& files, const AutostartProgram& program) {
    const std::string exec = AutostartExecValue(program);
    std::string text;
    if (exec.empty() || !ReadEntry(files, AutostartEntryPath(program), text)) return false;
    CStringArray lines;
    UtilsSplit(text, lines, '\n', false);
    bool starts = false;
    for (std::string line : lines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return false;
        if (line == "Exec=" + exec) starts = true;
    }
    return starts;
}

bool AutostartSet(IFsBackend& files, const AutostartProgram& program, bool on, std::string* error) {
    if (program.configHome.empty()) {
        if (error) *error = "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    const std::string path = AutostartEntryPath(program);
    if (!on) {
        if (!AutostartIsOn(files, program)) return true;
        const int result = FsRemove(files, path);
        if (result == 0 || result == ENOENT) return true;
        if (error) *error = path + ": " + std::strerror(result);
        return false;
    }
    const std::string text = AutostartEntryText(program);
    if (text.empty()) {
        if (error) *error = program.executable + ": the path is no UTF-8 text";
        return false;
    }
    if (!MakeFolder(files, program.configHome, error) ||
        !MakeFolder(files, program.configHome + "/autostart", error))
        return false;
    std::string reason;
    if (!UtilsReplaceFile(files, path, text, &reason)) {
        if (error) *error = path + ": " + reason;
        return false;
    }
    return true;
}

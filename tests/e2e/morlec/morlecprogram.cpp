#include "tests/e2e/morlec/morlecprogram.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "station/stationcontext.h"
#include "tests/e2e/morlec/plant.h"

void UseTheBuildOfThisProgram() {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    const auto build = exe.parent_path().parent_path();
    setenv("MORLEC_BIN_DIR", (build / "bin").c_str(), 0);
    // The build tree's cache names the sources.
    std::ifstream cache(build / "CMakeCache.txt");
    for (std::string line; std::getline(cache, line);) {
        const std::string key = "Morlec_SOURCE_DIR:STATIC=";
        if (line.rfind(key, 0) == 0)
            setenv("MORLEC_SOURCE_DIR", line.substr(key.size()).c_str(), 0);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A benchmark measures the program as a station runs it: the mirroring at its own
    // interval, not at test speed.
    setenv("MORLEC_MIRROR_INTERVAL_MS", std::to_string(StationTimings{}.mirrorInterval).c_str(), 0);
}

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program finds its files by the path it was started from, so the copy must be a file
// of the folder, not a symbolic link (the kernel reports a link's target). A hard link is
// as good as a copy and costs nothing; a copy serves across file systems.
bool PlaceProgram(const std::string& built, const std::string& target) {
    std::error_code error;
    std::filesystem::create_hard_link(built, target, error);
    if (!error) return true;
    return std::filesystem::copy_file(built, target, error) && !error;
}

}  // namespace

std::vector<std::string> ShiftSettings(const std::string& project) {
    return {"[Settings]",    "Project=" + project, "SendAllMessages=1",   "HandleSigning=2",
            "HandleGoing=2", "SignTavrixToCC=1",   "DefaultTarget=Schulz"};
}

std::string PlantCatalogue() {
    // Number, selected, recipient, class, text, alternative text, priority; texts in
    // Latin-1 as the program keeps them.
    return "1001\t1\t\t1\tZulaufpumpwerk: Pumpe 1 Motorschutz ausgel\xF6st\t\t5\r\n"
           "1002\t1\tMeier.1\t1\tZulaufpumpwerk: Pumpe 2 Motorschutz ausgel\xF6st\t\t5\r\n"
           "1003\t1\t\t5\tZulaufpumpwerk: F\xFCllstand {Wert} m zu hoch\t\t5\r\n"
           "1004\t1\t\t2\tRechenanlage: Rechen 1 \xDC"
           "berlast\t\t5\r\n"
           "1005\t1\t\t3\tRechenanlage: Rechengutpresse St\xF6rung\t\t5\r\n" +
           std::string(kProbeMessage) + "\t1\t\t4\tProbe\t\t0\r\n";
}

MorlecProgram::MorlecProgram(const std::string& prefix) : m_folder(prefix) {
    if (!m_folder.Valid() || !m_logs.Valid()) return;
    m_program = File("morlec");
    m_valid = PlaceProgram(BuiltProgram("morlec"), m_program);
}

bool MorlecProgram::WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

bool MorlecProgram::WriteConfig(const std::vector<std::string>& lines) const {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return WriteFile("morlec.cfg", bytes);
}

bool MorlecProgram::WriteCatalogue(const std::string& title) const {
    return WriteFile(title + ".MLX", PlantCatalogue());
}

std::string MorlecProgram::ReadFile(const std::string& name) const {
    return ReadAll(File(name));
}

std::set<std::string> MorlecProgram::Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

bool MorlecProgram::Start(const std::vector<std::string>& args) {
    return Start(args, m_logs.Path() + "/morlec.err");
}

void UseTestSpeedMirroring() {
    setenv("MORLEC_MIRROR_INTERVAL_MS", kTestMirrorInterval, 0);
}

bool MorlecProgram::Start(const std::vector<std::string>& args, const std::string& stderrPath) {
    // A window needs a window platform; without one the program is drawn off screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UseTestSpeedMirroring();
    ChildOptions options;
    options.stderrPath = stderrPath;
    return m_valid && m_process.Start(m_program, args, options);
}

int MorlecProgram::RunAnother(const std::vector<std::string>& args,
                              std::chrono::milliseconds deadline) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    UseTestSpeedMirroring();
    ChildProcess another;
    ChildOptions options;
    options.stderrPath = m_logs.Path() + "/another.err";
    m_anotherOutput.clear();
    if (!another.Start(m_program, args, options)) return -1;
    const int code = another.Wait(deadline);
    m_anotherOutput = another.Output();
    return code;
}

std::string MorlecProgram::Errors() const {
    return ReadAll(m_logs.Path() + "/morlec.err");
}

std::string MorlecProgram::AnotherErrors() const {
    return ReadAll(m_logs.Path() + "/another.err");
}

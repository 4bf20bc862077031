/*
 * Makes uniquely named folders and ties their removal to the life of an object, with whole-file
 * helpers around them. RuntimeFolder adds the environment variable on top: it is set after the
 * base has made the folder and put back before the base removes it. The two functions at the end
 * scan a folder for temporary files, one once and one repeatedly until a deadline.
 */
#include "tests/support/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/pollutil.h"

std::string MakeTempFolder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    const std::string pattern =
        (error ? std::string("/tmp") : base.string()) + "/" + prefix + "-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so it needs a writable copy with its
    // own terminating zero.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700.
    if (!mkdtemp(name.data())) return {};
    return name.data();
}

TempFolder::TempFolder(const std::string& prefix) : m_path(MakeTempFolder(prefix)) {}

TempFolder::~TempFolder() {
    if (m_path.empty()) return;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = File(name);
    WriteWholeFile(path, bytes);
    return path;
}

std::vector<std::string> TempFolder::Entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_path, error))
        names.push_back(entry.path().filename().string());
    return names;
}

RuntimeFolder::RuntimeFolder(const std::string& prefix) : TempFolder(prefix) {
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    if (const char* previous = std::getenv("MORLEC_RUNTIME_DIR")) m_previous = previous;
    if (Valid()) setenv("MORLEC_RUNTIME_DIR", Path().c_str(), 1);
}

RuntimeFolder::~RuntimeFolder() {
    if (!Valid()) return;
    if (m_previous)
        setenv("MORLEC_RUNTIME_DIR", m_previous->c_str(), 1);
    else
        unsetenv("MORLEC_RUNTIME_DIR");
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

size_t TemporaryFilesIn(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().extension() == ".tmp";
    return count;
}

bool WaitForTemporaryOf(const std::string& folder, long process) {
    // The dots on both sides keep process 12 from matching "x.123.tmp".
    const std::string mark = "." + std::to_string(process) + ".";
    return PollUntil(
        [&] {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.path().filename().string().find(mark) != std::string::npos) return true;
            }
            return false;
        },
        std::chrono::seconds(20), std::chrono::microseconds(200));
}

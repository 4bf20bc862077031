#include "tests/support/tempfolder.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

std::string MakeTempFolder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    const std::string pattern = (error ? std::string("/tmp") : base.string()) + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700.
    if (!mkdtemp(name.data())) return {};
    return name.data();
}

TempFolder::TempFolder(const std::string& prefix) : m_path(MakeTempFolder(prefix)) {}

TempFolder::~TempFolder() {
    if (m_path.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

RuntimeFolder::RuntimeFolder(const std::string& prefix) : TempFolder(prefix) {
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

#include "tools/vesk/lineoutput.h"

#include <chrono>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/text/latin1.h"

CLineOutput::~CLineOutput() {
    if (m_file) std::fclose(m_file);
}

bool CLineOutput::OpenFile(const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = file;
    return true;
}

void CLineOutput::Write(const std::string& segment, bool newLine) {
    std::string text = (newLine ? TimeStamp() : std::string()) + TextLatin1ToUtf8(segment);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    if (m_file) {
        std::fwrite(text.data(), 1, text.size(), m_file);
        std::fflush(m_file);
    }
}

std::string TimeStamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d.%03d ", local.tm_hour, local.tm_min,
                  local.tm_sec, static_cast<int>(ms));
    return buffer;
}

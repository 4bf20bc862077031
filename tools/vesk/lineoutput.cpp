/*
 * Writes line segments as UTF-8 to standard output and an optional file, flushing both at once so
 * that a reader sees them without delay. One mutex guards the file handle, the print switch and
 * the writing.
 */
#include "tools/vesk/lineoutput.h"

#include <chrono>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/text/latin1.h"
#include "platform/trace/timestamp.h"

CLineOutput::~CLineOutput() {
    if (m_file) std::fclose(m_file);
}

bool CLineOutput::OpenFile(const std::string& path, std::string* error) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    // Reached after a successful open, so a failed one leaves the previous file in use.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = file;
    return true;
}

void CLineOutput::SetPrintLines(bool print) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_print = print;
}

void CLineOutput::Write(const std::string& segment, bool newLine) {
    std::string text = (newLine ? TimeStamp() : std::string()) + TextLatin1ToUtf8(segment);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_print) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
    if (m_file) {
        std::fwrite(text.data(), 1, text.size(), m_file);
        std::fflush(m_file);
    }
}

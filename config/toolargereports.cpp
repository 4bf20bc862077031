/*
 * Decides under one lock whether a file's name or status differs from the last report.
 */
#include "config/toolargereports.h"

bool CTooLargeReports::FirstReport(const std::string& fileName, const FsStatus& status) {
    std::lock_guard lock(m_mutex);
    if (fileName == m_strLastName && status.inode == m_last.inode &&
        status.device == m_last.device && status.size == m_last.size &&
        status.modified.tv_sec == m_last.modified.tv_sec &&
        status.modified.tv_nsec == m_last.modified.tv_nsec)
        return false;
    // Only one file is remembered, so reports for A, B and A again all return true.
    m_strLastName = fileName;
    m_last = status;
    return true;
}

/*
 * Builds the call ids of this station from a UNC project path, reads the message number back out
 * of them and tells which redundancy states count as active.
 */
#include "pager/servername.h"

#include <charconv>

#include "lib/utils/utils.h"
#include "wincc/winccstates.h"

std::string PagerServerName(const std::string& projectPath) {
    if (projectPath.size() < 2 || projectPath[0] != '\\' || projectPath[1] != '\\') return {};
    size_t hostEnd = projectPath.find('\\', 2);
    // For \\SRV1\Proj\Plant.mcp hostEnd is 6, so the 4 characters SRV1 are taken; without a
    // further backslash the whole rest is the host.
    std::string host =
        projectPath.substr(2, hostEnd == std::string::npos ? std::string::npos : hostEnd - 2);
    return UtilsGetFileTitle(projectPath) + "_" + host;
}

std::string PagerClientCallId(const std::string& serverName, int32_t number) {
    return serverName + ":" + UtilsLongToText(number);
}

bool PagerCallIdNumber(const std::string& numberText, int32_t* number) {
    int32_t value = 0;
    const char* begin = numberText.data();
    const char* end = begin + numberText.size();
    auto [ptr, error] = std::from_chars(begin, end, value, 10);
    // Empty text and values beyond int32_t, such as 2147483648, set error; 12x stops at the x,
    // short of end. On failure the caller's number stays untouched.
    if (error != std::errc() || ptr != end) return false;
    // from_chars still takes leading zeros and "-0"; the writer never produces them.
    if (UtilsLongToText(value) != numberText) return false;
    if (number) *number = value;
    return true;
}

bool IsActiveStation(int state) {
    return state == kRedundancyMaster || state == kRedundancySingleStation ||
           state == kRedundancyClient;
}

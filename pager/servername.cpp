/*
 * Derives the station's call identity from its project path and decides from the redundancy state
 * whether it forwards.
 */
#include "pager/servername.h"

#include "lib/utils/utils.h"
#include "wincc/winccstates.h"

std::string PagerServerName(const std::string& projectPath) {
    if (projectPath.size() < 2 || projectPath[0] != '\\' || projectPath[1] != '\\') return {};
    // Searching starts behind the leading pair: in \\PC1\Proj the next backslash is at 5, giving 3
    // characters from 2.
    size_t hostEnd = projectPath.find('\\', 2);
    std::string host =
        projectPath.substr(2, hostEnd == std::string::npos ? std::string::npos : hostEnd - 2);
    return UtilsGetFileTitle(projectPath) + "_" + host;
}

std::string PagerClientCallId(const std::string& serverName, int32_t number) {
    return serverName + ":" + UtilsLongToText(number);
}

bool IsActiveStation(int state) {
    return state == kRedundancyMaster || state == kRedundancySingleStation ||
           state == kRedundancyClient;
}

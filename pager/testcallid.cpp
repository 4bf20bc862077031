/*
 * Builds the call ids of test pages and recognises them again by their form alone, without
 * remembering which ids were given out. Both checks cut off the station's part and leave the rest
 * to IsTestPart.
 */
#include "pager/testcallid.h"

namespace {

bool AllDigits(std::string_view text) {
    // Without this, "test--1" would pass with an empty time.
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// "test-<digits>-<digits>", the part after the station's colon.
bool IsTestPart(std::string_view part) {
    if (!part.starts_with(kPagerTestCallIdMark)) return false;
    part.remove_prefix(kPagerTestCallIdMark.size());
    // Splits at the first hyphen: "test-1700-3" gives "1700" and "3", while in "test-1700-3-4" the
    // second part "3-4" fails AllDigits.
    const size_t hyphen = part.find('-');
    if (hyphen == std::string_view::npos) return false;
    return AllDigits(part.substr(0, hyphen)) && AllDigits(part.substr(hyphen + 1));
}

}  // namespace

std::string PagerTestCallId(const std::string& serverName, int64_t at, uint32_t sequence) {
    // A clock before 1970 would put a minus sign into the form; such a time counts as 0.
    return serverName + ":" + std::string(kPagerTestCallIdMark) + std::to_string(at < 0 ? 0 : at) +
           "-" + std::to_string(sequence);
}

bool PagerIsTestCallId(const std::string& serverName, std::string_view callId) {
    const std::string prefix = serverName + ":";
    if (!callId.starts_with(prefix)) return false;
    return IsTestPart(callId.substr(prefix.size()));
}

bool PagerIsAnyTestCallId(std::string_view callId) {
    // The last colon counts, so a server name may itself hold colons.
    const size_t colon = callId.rfind(':');
    return colon != std::string_view::npos && IsTestPart(callId.substr(colon + 1));
}

#pragma once

// The call id of a test page, "<ServerName>:test-<time>-<n>". A message's call id is its
// number after the colon, so no message's can take this form, and the event sink tells a
// test page's acknowledgement by it before it looks for a message.

#include <cstdint>
#include <string>
#include <string_view>

// What the station's part of a call id holds after the colon for a test page: the mark, the
// time in milliseconds since 1970 and a number counting the test pages of the run.
inline constexpr std::string_view kPagerTestCallIdMark = "test-";

// "<serverName>:test-<at>-<sequence>".
std::string PagerTestCallId(const std::string& serverName, int64_t at, uint32_t sequence);
// Whether callId is a test page's of the station of serverName: its server part, the colon,
// the mark and then two decimal numbers joined by a hyphen, nothing else.
bool PagerIsTestCallId(const std::string& serverName, std::string_view callId);
// Whether callId is a test page's of any station (the text after its last colon has the form).
bool PagerIsAnyTestCallId(std::string_view callId);

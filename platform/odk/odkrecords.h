#pragma once

// The configured classes and messages as plain values, and the builders that lay them out
// as the byte records of the configuration client (class, message) and of the message
// service (notification item). Texts in these values are UTF-8; the builders convert them
// where the record holds 8-bit or UTF-16 text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/odk/odk.h"

struct OdkClassDef {
    uint32_t number = 0;
    std::string name;  // UTF-8; may hold characters beyond Latin-1
};

struct OdkMessageDef {
    uint32_t number = 0;
    uint16_t classNumber = 0;
    uint16_t type = 0;
    uint32_t param1 = 0;
    uint16_t wparam1 = 0;
    uint32_t param2 = 0;
    uint16_t wparam2 = 0;
    uint32_t priority = 0;                                  // 0: the project gave the message none
    std::array<std::string, kOdkMsgTextBlockCount> blocks;  // UTF-8, at most 64 characters each
    std::string info;                                       // UTF-8
};

// Longest class name and info text (in characters) that fit their records with the zero.
constexpr size_t kOdkClassNameMax = (kOdkClassOffNumber - kOdkClassOffName) / 2 - 1;
constexpr size_t kOdkMsgTextBlockMax = kOdkMsgTextBlockSize - 1;
constexpr size_t kOdkMsgInfoMax = kOdkMsgInfoSize - 1;

// Fills a zeroed 3448-byte class record: UTF-16LE name at 0 (cut to fit), number at 134.
void OdkBuildClassRecord(const OdkClassDef& def, unsigned char* record);
// Fills a zeroed 1032-byte message record; texts become Latin-1 (a character beyond U+00FF
// becomes '?') and are cut to their fields.
void OdkBuildMessageRecord(const OdkMessageDef& def, unsigned char* record);
// Fills a zeroed 450-byte notification item: state at 0, number at 4.
void OdkBuildNotifyItem(uint32_t state, uint32_t number, unsigned char* item);

// UTF-16 conversions of the class records; Latin-1 and UTF-8 checks are in
// platform/text/latin1.h.
// Decoding fails (false) on malformed UTF-8.
bool OdkUtf8ToUtf16(std::string_view utf8, std::u16string* out);
std::string OdkUtf16ToUtf8(std::u16string_view utf16);

// The text of an error record: up to its zero byte, never beyond the field.
std::string OdkErrorText(const CMN_ERROR& error);

// Reads a 141-byte tag key: key type at 0, the 8-bit name at 8 (at most 128 characters).
void OdkReadTagKey(const unsigned char* key, DWORD* type, std::string* name);
// Writes a tag value into a 298-byte value record: VT_I4, or VT_BSTR whose UTF-16 text this
// thread keeps until its next tag read.
void OdkBuildTagValue(bool isText, int32_t number, std::string_view textUtf8,
                      unsigned char* record);

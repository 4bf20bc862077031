/*
 * Ties a profile to one section name, so that callers pass only the key. Each read or write is one
 * call into the profile; no value is kept here, so a later read asks the profile again.
 */
#include "config/section.h"

#include <string>

CSection::CSection(const CProfile& profile, std::string name)
    : m_Profile(profile), m_strName(std::move(name)) {}

CSection::~CSection() = default;

void CSection::GetString(const std::string& key, std::string& text,
                         const std::string& defaultText) const {
    text = m_Profile.ReadString(m_strName, key, defaultText);
}

void CSection::GetInt(const std::string& key, int32_t& value, int32_t defaultValue) const {
    value = m_Profile.ReadInt(m_strName, key, defaultValue);
}

void CSection::GetBool(const std::string& key, bool& flag, bool defaultFlag) const {
    int32_t value = 0;
    // The default travels as 1 or 0 so that GetInt can supply it; a stored 2 or -1 sets the flag
    // too.
    GetInt(key, value, defaultFlag ? 1 : 0);
    flag = value != 0;
}

bool CSection::WriteString(const std::string& key, const std::string& value,
                           const char* defaultValue, std::string* error) const {
    // Only the blank (0x20) calls for the quotation marks; a tab at either end is not kept,
    // as in every file these settings were ever written to.
    if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
        // A value of one blank becomes three characters, the blank between two quotation marks,
        // and ProfileFindValue takes that outer pair off again.
        std::string quoted = "\"" + value + "\"";
        return m_Profile.WriteString(m_strName, key, quoted.c_str(), defaultValue, error);
    }
    return m_Profile.WriteString(m_strName, key, value.c_str(), defaultValue, error);
}

bool CSection::WriteInt(const std::string& key, int32_t value, std::string* error) const {
    return m_Profile.WriteString(m_strName, key, std::to_string(value).c_str(), nullptr, error);
}

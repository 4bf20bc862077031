#pragma once

// One section of a profile file. The profile is not owned and must outlive the section.

#include <cstdint>
#include <string>

#include "config/profile.h"

class CSection {
public:
    CSection(const CProfile& profile, std::string name);
    virtual ~CSection();

    const std::string& GetName() const { return m_strName; }

    void GetString(const std::string& key, std::string& text,
                   const std::string& defaultText = std::string()) const;
    void GetInt(const std::string& key, int32_t& value, int32_t defaultValue = 0) const;
    // The flag is set when the stored number is not 0.
    void GetBool(const std::string& key, bool& flag, bool defaultFlag = false) const;
    // A value with a blank at either end is written in double quotation marks, so that the
    // blank survives reading.
    // error as CProfile::WriteString gives it.
    bool WriteString(const std::string& key, const std::string& value,
                     const char* defaultValue = nullptr, std::string* error = nullptr) const;
    // Written as "%d", never with a default.
    bool WriteInt(const std::string& key, int32_t value, std::string* error = nullptr) const;

private:
    const CProfile& m_Profile;
    std::string m_strName;
};

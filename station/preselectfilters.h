#pragma once

// The preselection's filters and the one door through which the dialog reads them and hands
// every change back. The station implements the door over its settings; the dialog's model
// keeps its own copy of the filters and never touches the settings record.

#include <string>

class CMorlecSettings;

// The three keys of section "Preselect"; "*" lets everything through.
struct PreselectFilters {
    std::string m_strFilterNumber = "*";
    std::string m_strFilterText = "*";
    std::string m_strFilterClass = "*";
};

class IPreselectFilterStore {
public:
    virtual ~IPreselectFilterStore() = default;
    // The filters as the profile holds them now.
    virtual PreselectFilters ReadFilters() = 0;
    // Stores the number and text filters ("*" removes a key).
    virtual void WriteFilters(const std::string& filterNumber, const std::string& filterText) = 0;
    // Stores the class filter ("*" removes the key).
    virtual void WriteFilterClass(const std::string& filterClass) = 0;
};

// The door over a settings record alone, without the station's diagnostics; for a model
// that runs outside the station.
class CSettingsFilterStore : public IPreselectFilterStore {
public:
    explicit CSettingsFilterStore(CMorlecSettings& settings) : m_settings(settings) {}
    PreselectFilters ReadFilters() override;
    void WriteFilters(const std::string& filterNumber, const std::string& filterText) override;
    void WriteFilterClass(const std::string& filterClass) override;

private:
    CMorlecSettings& m_settings;
};

#include "station/preselectfilters.h"

#include "config/settings.h"

PreselectFilters CSettingsFilterStore::ReadFilters() {
    m_settings.LoadPreselect();
    PreselectFilters filters;
    filters.m_strFilterNumber = m_settings.m_strFilterNumber;
    filters.m_strFilterText = m_settings.m_strFilterText;
    filters.m_strFilterClass = m_settings.m_strFilterClass;
    return filters;
}

void CSettingsFilterStore::WriteFilters(const std::string& filterNumber,
                                        const std::string& filterText) {
    m_settings.WriteFilters(filterNumber, filterText);
}

void CSettingsFilterStore::WriteFilterClass(const std::string& filterClass) {
    m_settings.WriteFilterClass(filterClass);
}

#pragma once

// The main window as the pager sees it: settings that tests change at any time, recorded
// diagnostics lines and acknowledgements, a catalogue of message numbers and the kept
// server object.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "pager/pagerowner.h"

class FakeOwner : public CPagerOwner {
public:
    PagerSnapshot GetPagerSnapshot() const override {
        std::lock_guard lock(m_mutex);
        return m_settings;
    }
    bool IsDiagnosticsOn() override {
        std::lock_guard lock(m_mutex);
        return m_bDiagnose;
    }
    void WriteDiagnostics(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        if (m_bDiagnose) m_lines.push_back(text);
    }
    bool AcknowledgeInWinCC(int32_t number) override {
        std::lock_guard lock(m_mutex);
        m_resets.push_back(number);
        return m_catalogue.count(number) != 0;
    }
    ComPtr<IUnknown> GetTavrix() const override {
        std::lock_guard lock(m_mutex);
        return m_pTavrix;
    }

    // Changes the settings under the lock, as the window thread would.
    template <class F>
    void Change(F change) {
        std::lock_guard lock(m_mutex);
        change(m_settings);
    }
    void SetDiagnostics(bool on) {
        std::lock_guard lock(m_mutex);
        m_bDiagnose = on;
    }
    void SetTavrix(ComPtr<IUnknown> tavrix) override {
        std::lock_guard lock(m_mutex);
        m_pTavrix = std::move(tavrix);
    }
    void SetCatalogue(std::set<int32_t> numbers) {
        std::lock_guard lock(m_mutex);
        m_catalogue = std::move(numbers);
    }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    std::vector<int32_t> Resets() const {
        std::lock_guard lock(m_mutex);
        return m_resets;
    }

private:
    mutable std::mutex m_mutex;
    PagerSnapshot m_settings;
    bool m_bDiagnose = true;
    std::vector<std::string> m_lines;
    std::vector<int32_t> m_resets;
    std::set<int32_t> m_catalogue;
    ComPtr<IUnknown> m_pTavrix;
};

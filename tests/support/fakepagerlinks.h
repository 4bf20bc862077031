#pragma once

// The links the pager's parts are wired to (PagerLinks), faked as a test holds them: settings
// that tests change at any time (published whole, as the station does), recorded diagnostics
// lines, an acknowledgement keeper that records what it is handed against a catalogue of
// message numbers, the kept server object, a page recorder that keeps the rows, and an
// outbox that delivers to the registered server when the test pumps it (no sender thread).

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pager/outbox.h"
#include "pager/pagerlinks.h"
#include "pager/pagersnapshot.h"
#include "pager/tavrixsend.h"
#include "platform/clock/systemclock.h"
#include "platform/fs/posixfs.h"
#include "tests/support/fakepagerecorder.h"

class FakePagerLinks : public IDiagnostics, public IWinCCAcknowledger {
public:
    // The outbox's rows (the decisions it commits, its delivery tries) go to the same recorder.
    FakePagerLinks() {
        m_board.Publish(m_settings);
        m_outbox.SetRecorder(m_recorder);
    }

    // What the pager's parts are handed.
    const PagerLinks& Links() const { return m_links; }
    const CPagerSnapshotBoard& Settings() const { return m_board; }
    IDiagnostics& Diagnostics() { return *this; }
    CPagerOutbox& Outbox() { return m_outbox; }
    FakePageRecorder& Recorder() { return m_recorder; }

    PagerSnapshot GetPagerSnapshot() const { return *m_board.Get(); }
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
    void AcknowledgeOnceActive(int32_t number) override {
        std::lock_guard lock(m_mutex);
        m_onceActive.push_back(number);
    }
    ComPtr<IUnknown> GetTavrix() const { return m_tavrix.Get(); }
    void SetTavrix(ComPtr<IUnknown> tavrix) { m_tavrix.Set(std::move(tavrix)); }

    // Changes the settings and publishes them, as the window thread would.
    template <class F>
    void Change(F change) {
        std::lock_guard lock(m_mutex);
        change(m_settings);
        m_board.Publish(m_settings);
    }
    void SetDiagnostics(bool on) {
        std::lock_guard lock(m_mutex);
        m_bDiagnose = on;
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
    // The acknowledgements handed over to wait for the station's state.
    std::vector<int32_t> OnceActive() const {
        std::lock_guard lock(m_mutex);
        return m_onceActive;
    }

private:
    mutable std::mutex m_mutex;
    PagerSnapshot m_settings;
    CPagerSnapshotBoard m_board;
    CKeptTavrix m_tavrix;
    bool m_bDiagnose = true;
    std::vector<std::string> m_lines;
    std::vector<int32_t> m_resets;
    std::vector<int32_t> m_onceActive;
    std::set<int32_t> m_catalogue;
    FakePageRecorder m_recorder;
    const PagerLinks m_links{m_board, *this, m_tavrix, *this, m_recorder};
    // Last, so it goes first: it writes lines into the members above.
    CSystemClock m_clock;
    CPagerOutbox m_outbox{*this, PagerDeliverAlarmCommand, m_clock};
};

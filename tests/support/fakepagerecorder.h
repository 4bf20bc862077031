#pragma once

// A page recorder that keeps every row it is handed, in order, for the tests of the parts
// that record (the forwarder, the event sink, the outbox, the acknowledgement keeper).
// Any thread.

#include <mutex>
#include <utility>
#include <vector>

#include "store/pagelog.h"
#include "store/pagerecorder.h"

class FakePageRecorder : public IPageRecorder {
public:
    void Record(PageLogEntry entry) override {
        std::lock_guard lock(m_mutex);
        m_rows.push_back(std::move(entry));
    }

    std::vector<PageLogEntry> Rows() const {
        std::lock_guard lock(m_mutex);
        return m_rows;
    }
    std::vector<PageLogEntry> TakeRows() {
        std::lock_guard lock(m_mutex);
        std::vector<PageLogEntry> rows;
        rows.swap(m_rows);
        return rows;
    }
    // The steps of the rows in order, for tables of expected steps.
    std::vector<PageStep> Steps() const {
        std::lock_guard lock(m_mutex);
        std::vector<PageStep> steps;
        for (const PageLogEntry& row : m_rows) steps.push_back(row.step);
        return steps;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<PageLogEntry> m_rows;
};

#pragma once

// The test page: a page the operator sends by hand to one recipient of the server's list, to
// see that the way to a person's pager works before the first alarm does. It goes through the
// outbox as every page does (committed to the store, delivered at least once) and is recorded
// in the page log as a test, with the call id of testcallid.h, which no message's can be.

#include <cstdint>
#include <mutex>
#include <string>

#include "pager/outbox.h"
#include "pager/testcallid.h"
#include "pager/pagersnapshot.h"

// Why a test page is not sent now.
enum class TestPageRefusal {
    kNone = 0,
    kNotActive,    // the station's redundancy state is known and not active (Standby)
    kNoRecipient,  // no recipient was chosen
    kNoText,       // the text is empty
    kOutboxFull,   // the outbox took no more
};

// What sending a test page came to: the refusal (kNone when queued), the call id it was queued
// with, the state of a station not active and, for a full outbox, the outbox's line.
struct TestPageResult {
    TestPageRefusal refusal = TestPageRefusal::kNone;
    std::string callId;
    int32_t state = 0;
    std::string detail;
};

// Queues test pages into the outbox; any thread.
class CTestPageSender {
public:
    // outbox and recorder must outlive the sender; the recorder gets the row of a page the
    // outbox refused, which the page log counts and names as a fault.
    CTestPageSender(CPagerOutbox& outbox, IPageRecorder& recorder)
        : m_outbox(outbox), m_recorder(recorder) {}

    // Queues "[send2(recipient, text, ...)]" with a test page's call id, and the page log's
    // row "queued" marked as a test, decided at `at` (milliseconds since 1970), unless the
    // settings' station is known not to be active, the recipient is empty or the text is.
    // A state not yet read does not refuse it: the test page needs the server, not WinCC,
    // and only a station that knows it is Standby leaves the paging to its partner. The
    // text is fitted to what the server takes, as every page text is.
    TestPageResult Send(const PagerSnapshot& settings, const std::string& recipient,
                        const std::string& text, int64_t at);

private:
    CPagerOutbox& m_outbox;
    IPageRecorder& m_recorder;
    std::mutex m_mutex;
    uint32_t m_nSequence = 0;  // guarded by m_mutex
};

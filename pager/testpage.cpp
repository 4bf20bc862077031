/*
 * Checks a test page's settings, recipient and text in that order, then gives it a call id and
 * appends it to the outbox together with its page log row. A page the outbox takes carries its row
 * along in the command; for one it refuses, the same row is changed and goes straight to the
 * recorder.
 */
#include "pager/testpage.h"

#include <utility>

#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "platform/tavrix/language.h"

TestPageResult CTestPageSender::Send(const PagerSnapshot& settings, const std::string& recipient,
                                     const std::string& text, int64_t at) {
    TestPageResult result;
    if (settings.m_nState != kRedundancyNotRead && !IsActiveStation(settings.m_nState)) {
        result.refusal = TestPageRefusal::kNotActive;
        result.state = settings.m_nState;
        result.detail = UtilsFormatText("redundancy state %d", static_cast<int>(settings.m_nState));
        return result;
    }
    if (recipient.empty()) {
        result.refusal = TestPageRefusal::kNoRecipient;
        return result;
    }
    if (text.empty()) {
        result.refusal = TestPageRefusal::kNoText;
        return result;
    }
    uint32_t sequence = 0;
    {
        // The lock covers the counter alone, so threads sending at the same moment get different
        // numbers and none waits here for another's Append.
        std::lock_guard lock(m_mutex);
        sequence = ++m_nSequence;
    }
    result.callId = PagerTestCallId(settings.m_strServerName, at, sequence);

    PageLogEntry row;
    row.at = at;
    row.step = PageStep::kQueued;
    row.project = settings.m_strProject;
    row.text = text;
    row.recipient = recipient;
    row.callId = result.callId;
    row.test = true;
    // A test page has no message whose priority it could take: it goes with 0, as every
    // page goes while the messages' priorities are not used.
    PagerCommand command{PagerCommandKind::kSend2, result.callId,
                         TavrixSend2CommandFitted(recipient, text, 0, result.callId, nullptr)};
    row.command = command.text;
    // The command gets a copy of the row, because the move into Append gives the command away and
    // the row is still needed after a refusal.
    command.logRows = {row};
    std::string refusal;
    if (m_outbox.Append(std::move(command), &refusal)) return result;

    result.refusal = TestPageRefusal::kOutboxFull;
    result.detail = refusal;
    // Strips the line end from the outbox's text: "full\r\n" becomes "full".
    while (!result.detail.empty() &&
           (result.detail.back() == '\n' || result.detail.back() == '\r')) {
        result.detail.pop_back();
    }
    row.step = PageStep::kNotForwarded;
    row.reason = NotForwardedReason::kOutboxFull;
    row.command.clear();
    row.detail = result.detail;
    m_recorder.Record(std::move(row));
    // The caller gets no id for a page that was not queued, though the recorded row keeps it. The
    // sequence number stays used up.
    result.callId.clear();
    return result;
}

/*
 * Settles once, at construction, whether the station lets a test page go, and drives the dialog's
 * view from that verdict. Open must fill the view first; after that each change of recipient or
 * text recomputes the send button. OnSend passes the choice to the send callback and turns its
 * result into a note. The station data is a fixed snapshot, so a later state change shows only
 * through that result.
 */
#include "station/testpagemodel.h"

#include <utility>

#include "lib/utils/utils.h"
#include "pager/servername.h"
#include "wincc/winccstates.h"

// m_strBlocked is computed from the member, as the parameter has been moved from; m_station must
// stay declared before it.
CTestPageModel::CTestPageModel(ITestPageView& view, TestPageStation station,
                               const std::string& host, const std::string& time, TestPageSend send)
    : m_view(view),
      m_station(std::move(station)),
      m_strText(UtilsFormatText(kTestPageText, host.c_str(), time.c_str())),
      m_send(std::move(send)),
      m_strBlocked(Blocked(m_station)) {}

// The first reason wins: with no server, the empty list is not mentioned.
std::string CTestPageModel::Blocked(const TestPageStation& station) {
    if (!station.tavrixThere) return kTestPageNoTavrix;
    if (station.recipients.empty()) return kTestPageNoRecipients;
    // A state not yet read lets the page go, as the sender does: only a station that knows
    // it is not active leaves the paging to its partner.
    if (station.state != kRedundancyNotRead && !IsActiveStation(station.state)) {
        return NotActiveNote(station.state);
    }
    return {};
}

std::string CTestPageModel::NotActiveNote(int32_t state) {
    if (state == kRedundancyStandby) return kTestPageStandby;
    return UtilsFormatText(kTestPageNotActive, static_cast<int>(state));
}

void CTestPageModel::Open() {
    m_view.SetRecipients(m_station.recipients);
    m_view.SetPageText(m_strText);
    m_view.SetCallId("");
    m_view.EnableChoice(CanSend());
    // With a single recipient there is nothing to choose.
    if (CanSend() && m_station.recipients.size() == 1) m_view.SetRecipient(0);
    m_view.SetNote(CanSend() ? kTestPageChoose : m_strBlocked);
    // Comes last because it reads back the selection and text set above; SetRecipient does not
    // trigger OnRecipientChanged.
    UpdateSend();
}

void CTestPageModel::OnRecipientChanged() {
    UpdateSend();
}

void CTestPageModel::OnTextChanged() {
    UpdateSend();
}

void CTestPageModel::UpdateSend() {
    const int recipient = m_view.GetRecipient();
    // With two recipients, indexes 0 and 1 pass; -1, no selection, fails.
    m_view.EnableSend(CanSend() && recipient >= 0 &&
                      static_cast<size_t>(recipient) < m_station.recipients.size() &&
                      !m_view.GetPageText().empty());
}

void CTestPageModel::OnSend() {
    const int recipient = m_view.GetRecipient();
    // Empty text is not stopped here: a kNoText refusal from the callback reports it.
    if (!CanSend() || recipient < 0 ||
        static_cast<size_t>(recipient) >= m_station.recipients.size()) {
        return;
    }
    const TestPageResult result =
        m_send(m_station.recipients[static_cast<size_t>(recipient)], m_view.GetPageText());
    switch (result.refusal) {
        case TestPageRefusal::kNone:
            // Only a queued page sets the call id, so a refusal leaves the previous one showing.
            m_view.SetCallId(result.callId);
            m_view.SetNote(kTestPageQueued);
            return;
        case TestPageRefusal::kNotActive:
            // The state changed since the dialog opened; the sender's word is the station's now.
            m_view.SetNote(NotActiveNote(result.state));
            return;
        case TestPageRefusal::kNoRecipient:
            m_view.SetNote(kTestPageChoose);
            return;
        case TestPageRefusal::kNoText:
            m_view.SetNote(kTestPageNoText);
            return;
        case TestPageRefusal::kOutboxFull:
            m_view.SetNote(kTestPageOutboxFull);
            return;
    }
}

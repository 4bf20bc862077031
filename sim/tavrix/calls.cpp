#include "sim/tavrix/calls.h"

#include "sim/tavrix/printable.h"

namespace {

const char* StateName(TavrixCall::State state) {
    switch (state) {
        case TavrixCall::State::kRaised:
            return "raised";
        case TavrixCall::State::kAcknowledged:
            return "acknowledged";
        case TavrixCall::State::kAborted:
            return "aborted";
        case TavrixCall::State::kGone:
            return "gone";
    }
    return "?";
}

}  // namespace

const TavrixCall& TavrixCallTable::Raise(const std::string& callId, const std::string& recipient,
                                         const std::string& text, const std::string& source,
                                         int priority) {
    TavrixCall call;
    call.number = m_next++;
    call.callId = callId;
    call.recipient = recipient;
    call.text = text;
    call.source = source;
    call.priority = priority;
    std::vector<size_t>& open = m_open[callId];
    // The newest open call of the id is the one a reader of the list wants to know about.
    if (!open.empty()) call.stillOpen = m_calls[open.back()].number;
    m_calls.push_back(std::move(call));
    open.push_back(m_calls.size() - 1);
    return m_calls.back();
}

std::vector<unsigned> TavrixCallTable::Close(const std::string& callId, TavrixCall::State state,
                                             const std::string& by) {
    std::vector<unsigned> changed;
    const auto open = m_open.find(callId);
    if (open == m_open.end()) return changed;
    // The places are in the order the calls were raised, so the numbers come out ascending.
    for (size_t place : open->second) {
        TavrixCall& call = m_calls[place];
        call.state = state;
        call.acknowledgedBy = by;
        changed.push_back(call.number);
    }
    m_open.erase(open);
    return changed;
}

std::string TavrixCallTable::List() const {
    // Every line has all eight columns, empty ones included, so that a column is found by
    // its place.
    std::string list;
    for (const TavrixCall& call : m_calls) {
        list += std::to_string(call.number) + '\t' + StateName(call.state) + '\t' +
                TavrixPrintable(call.callId) + '\t' + TavrixPrintable(call.recipient) + '\t' +
                std::to_string(call.priority) + '\t' + TavrixPrintable(call.text) + '\t' +
                TavrixPrintable(call.acknowledgedBy) + '\t';
        if (call.stillOpen != 0) {
            list += "raised again while " + std::to_string(call.stillOpen) + " open";
        }
        list += '\n';
    }
    return list;
}

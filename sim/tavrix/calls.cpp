#include "sim/tavrix/calls.h"

#include "sim/tavrix/printable.h"

namespace {

const char* StateName(TavrixCall::State state) {
    switch (state) {
        case TavrixCall::State::Raised:
            return "raised";
        case TavrixCall::State::Acknowledged:
            return "acknowledged";
        case TavrixCall::State::Aborted:
            return "aborted";
        case TavrixCall::State::Gone:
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
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
        if (it->callId == callId && it->state == TavrixCall::State::Raised) {
            call.stillOpen = it->number;
            break;
        }
    }
    m_calls.push_back(std::move(call));
    return m_calls.back();
}

std::vector<unsigned> TavrixCallTable::Close(const std::string& callId, TavrixCall::State state,
                                             const std::string& by) {
    std::vector<unsigned> changed;
    for (TavrixCall& call : m_calls) {
        if (call.callId != callId || call.state != TavrixCall::State::Raised) continue;
        call.state = state;
        call.acknowledgedBy = by;
        changed.push_back(call.number);
    }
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

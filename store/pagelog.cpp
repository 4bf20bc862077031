/*
 * Sorts log rows into faults and ordinary steps, and turns step and reason codes into the short
 * words of the diagnostics. The functions are plain switches without shared state, so they can be
 * called from any thread in any order. The writer asks PageLogIsFault once when a row is recorded
 * and again when its batch is written, so the answer must depend on the entry alone.
 */
#include "store/pagelog.h"

bool PageLogIsFault(const PageLogEntry& entry) {
    switch (entry.step) {
        case PageStep::kRefused:
        case PageStep::kAckRefused:
            return true;
        // Here the step alone does not decide: with kStandby the row is no fault, with kOutboxFull
        // it is.
        case PageStep::kNotForwarded:
            return entry.reason == NotForwardedReason::kNotInCatalogue ||
                   entry.reason == NotForwardedReason::kNoRecipient ||
                   entry.reason == NotForwardedReason::kOutboxFull;
        // A step added to the enum is no fault until it is listed above; kNotReached ends here
        // too.
        default:
            return false;
    }
}

const char* PageStepName(PageStep step) {
    switch (step) {
        case PageStep::kCame:
            return "came";
        case PageStep::kAcknowledged:
            return "acknowledged";
        case PageStep::kGone:
            return "gone";
        case PageStep::kQueued:
            return "queued";
        case PageStep::kNotForwarded:
            return "not forwarded";
        case PageStep::kSent:
            return "sent";
        case PageStep::kAnswer:
            return "answer";
        case PageStep::kRefused:
            return "refused";
        case PageStep::kNotReached:
            return "not reached";
        case PageStep::kSentAgain:
            return "sent again";
        case PageStep::kCallSigned:
            return "CallSigned";
        case PageStep::kAckDone:
            return "acknowledged in WinCC";
        case PageStep::kAckKept:
            return "acknowledgement kept";
        case PageStep::kAckHandedOver:
            return "acknowledgement handed over";
        case PageStep::kAckRefused:
            return "acknowledgement refused";
    }
    // Reached only by a number outside the enum, which a cast from a stored row can give.
    return "";
}

const char* NotForwardedReasonName(NotForwardedReason reason) {
    switch (reason) {
        case NotForwardedReason::kNone:
            // FaultLine tests for kNone first, so it never prints empty brackets.
            return "";
        case NotForwardedReason::kStandby:
            return "station Standby";
        case NotForwardedReason::kHandlingOff:
            return "handling off for this kind";
        case NotForwardedReason::kNotSelected:
            return "not selected";
        case NotForwardedReason::kNotInCatalogue:
            return "not in the catalogue";
        case NotForwardedReason::kNoRecipient:
            return "no recipient";
        case NotForwardedReason::kOtherInstance:
            return "project run by another instance";
        case NotForwardedReason::kOutboxFull:
            return "outbox full";
    }
    return "";
}

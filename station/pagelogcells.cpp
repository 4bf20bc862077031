/*
 * Maps a page log row and a column to a cell of two strings: fixed German text that can be
 * translated, and data passed through untouched. PageLogCellOf picks the column and leaves those
 * that depend on the step to helpers, which give an empty cell for steps with nothing to show
 * there. PageLogCellText joins the two halves, and PageLogCellTexts runs PageLogCellOf over
 * made-up rows to collect a column's fixed texts, so its lists must keep up with the enums.
 */
#include "station/pagelogcells.h"

#include <algorithm>

#include "platform/text/hex.h"

namespace {

// The switch has no default label, so a compiler can warn when a new reason lacks its text; the
// return after it catches values outside the enumerators.
const char* ReasonText(NotForwardedReason reason) {
    switch (reason) {
        case NotForwardedReason::kNone:
            return "nicht weitergeleitet";
        case NotForwardedReason::kStandby:
            return "nicht weitergeleitet - Station im Standby";
        case NotForwardedReason::kHandlingOff:
            return "nicht weitergeleitet - Behandlung ausgeschaltet";
        case NotForwardedReason::kNotSelected:
            return "nicht weitergeleitet - nicht ausgew\xE4hlt";
        case NotForwardedReason::kNotInCatalogue:
            return "nicht weitergeleitet - nicht im Katalog";
        case NotForwardedReason::kNoRecipient:
            return "nicht weitergeleitet - kein Empf\xE4nger";
        case NotForwardedReason::kOtherInstance:
            return "nicht weitergeleitet - Projekt in anderer Instanz";
        case NotForwardedReason::kOutboxFull:
            return "nicht weitergeleitet - Ausgang voll";
    }
    return "nicht weitergeleitet";
}

const char* EventText(PageStep step) {
    switch (step) {
        case PageStep::kCame:
            return "kam";
        case PageStep::kAcknowledged:
            return "quittiert";
        case PageStep::kGone:
            return "ging";
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // "c" of "ckmeldung" would be one.
        case PageStep::kCallSigned:
            return "R\xFC"
                   "ckmeldung";
        default:
            return "";
    }
}

PageLogCell Outcome(const PageLogEntry& row) {
    switch (row.step) {
        case PageStep::kQueued:
            return {"eingereiht", {}};
        case PageStep::kNotForwarded:
            return {ReasonText(row.reason), row.detail};
        case PageStep::kSent:
            return {"gesendet", {}};
        case PageStep::kSentAgain:
            return {"erneut gesendet", {}};
        case PageStep::kAnswer:
            return {"Antwort von Tavrix", row.detail};
        case PageStep::kRefused:
            return {"von Tavrix abgewiesen", row.detail};
        // The detail wins over the code. The cast keeps the 32-bit pattern, so a code of
        // -2147467259 shows as 0x80004005 and not as a negative number.
        case PageStep::kNotReached:
            return {"Tavrix nicht erreicht", row.detail.empty()
                                                 ? "0x" + TextHex(static_cast<uint32_t>(row.code))
                                                 : row.detail};
        default:
            return {};
    }
}

PageLogCell AckInWinCC(const PageLogEntry& row) {
    switch (row.step) {
        // The detail goes in as data, so it is shown as it came and is not offered for
        // translation.
        case PageStep::kCallSigned:
            return {{}, row.detail};
        case PageStep::kAckDone:
            return {"in WinCC quittiert", {}};
        case PageStep::kAckKept:
            return {"aufbewahrt, bis WinCC erreichbar ist", {}};
        case PageStep::kAckHandedOver:
            return {
                "an WinCC \xFC"
                "bergeben, ohne Antwort",
                {}};
        // Here the code wins, in decimal, and the detail is used only when the code is 0; the
        // order is the reverse of kNotReached in Outcome.
        case PageStep::kAckRefused:
            return {"von WinCC abgewiesen", row.code != 0 ? std::to_string(row.code) : row.detail};
        default:
            return {};
    }
}

// The recipient field has two uses: for these steps PageLogCellOf shows it under kAckBy, for all
// others under kRecipient, so one row never fills both columns. A new acknowledgement step belongs
// here as well as in AckInWinCC.
bool IsAcknowledgementRow(PageStep step) {
    return step == PageStep::kCallSigned || step == PageStep::kAckDone ||
           step == PageStep::kAckKept || step == PageStep::kAckHandedOver ||
           step == PageStep::kAckRefused;
}

}  // namespace

const char* PageLogHeading(PageLogColumn column) {
    switch (column) {
        case PageLogColumn::kTime:
            return "Zeit";
        case PageLogColumn::kNumber:
            return "Meldung";
        case PageLogColumn::kText:
            return "Text";
        case PageLogColumn::kEvent:
            return "Ereignis";
        case PageLogColumn::kOutcome:
            return "Was daraus wurde";
        case PageLogColumn::kRecipient:
            return "Empf\xE4nger";
        case PageLogColumn::kCallId:
            return "Ruf-ID";
        case PageLogColumn::kAckBy:
            return "Quittiert von";
        case PageLogColumn::kAckInWinCC:
            return "Quittung in WinCC";
    }
    return "";
}

PageLogCell PageLogCellOf(const PageLogEntry& row, PageLogColumn column) {
    switch (column) {
        case PageLogColumn::kTime:
            return {};
        case PageLogColumn::kNumber:
            // A test page names no message: its rows say what they are instead.
            if (row.test) return {"Testruf", {}};
            // Number 0 stands for no message and leaves the cell empty.
            return {{}, row.messageNumber != 0 ? std::to_string(row.messageNumber) : std::string()};
        case PageLogColumn::kText:
            return {{}, row.text};
        case PageLogColumn::kEvent:
            return {EventText(row.step), {}};
        case PageLogColumn::kOutcome:
            return Outcome(row);
        case PageLogColumn::kRecipient:
            return {{}, IsAcknowledgementRow(row.step) ? std::string() : row.recipient};
        case PageLogColumn::kCallId:
            return {{}, row.callId};
        case PageLogColumn::kAckBy:
            return {{}, IsAcknowledgementRow(row.step) ? row.recipient : std::string()};
        case PageLogColumn::kAckInWinCC:
            return AckInWinCC(row);
    }
    return {};
}

// Only a text that is not empty goes through translate; without a translate function it stays as
// it is. Text "von WinCC abgewiesen" with data "5" gives "von WinCC abgewiesen: 5"; when one half
// is empty, the other stands alone without the colon.
std::string PageLogCellText(const PageLogCell& cell,
                            const std::function<std::string(const std::string&)>& translate) {
    const std::string text = translate && !cell.text.empty() ? translate(cell.text) : cell.text;
    if (text.empty()) return cell.data;
    if (cell.data.empty()) return text;
    return text + ": " + cell.data;
}

std::vector<std::string> PageLogCellTexts(PageLogColumn column) {
    // Every step, the step of a decision not to forward with every reason, and a test page's
    // rows: the cells they make are all the texts there are.
    constexpr PageStep kSteps[] = {
        PageStep::kCame,      PageStep::kAcknowledged,  PageStep::kGone,
        PageStep::kQueued,    PageStep::kNotForwarded,  PageStep::kSent,
        PageStep::kAnswer,    PageStep::kRefused,       PageStep::kNotReached,
        PageStep::kSentAgain, PageStep::kCallSigned,    PageStep::kAckDone,
        PageStep::kAckKept,   PageStep::kAckHandedOver, PageStep::kAckRefused};
    constexpr NotForwardedReason kReasons[] = {
        NotForwardedReason::kNone,           NotForwardedReason::kStandby,
        NotForwardedReason::kHandlingOff,    NotForwardedReason::kNotSelected,
        NotForwardedReason::kNotInCatalogue, NotForwardedReason::kNoRecipient,
        NotForwardedReason::kOtherInstance,  NotForwardedReason::kOutboxFull};
    std::vector<std::string> texts;
    // Looks at the text half alone, since data differs from row to row. The linear search drops
    // repeats and keeps the order of first appearance.
    auto take = [&](const PageLogEntry& row) {
        std::string text = PageLogCellOf(row, column).text;
        if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end())
            texts.push_back(std::move(text));
    };
    // The test flag changes only the number column, whose single fixed text is "Testruf".
    for (bool test : {false, true}) {
        for (PageStep step : kSteps) {
            for (NotForwardedReason reason : kReasons) {
                PageLogEntry row;
                row.step = step;
                row.reason = reason;
                row.test = test;
                take(row);
                // Only kNotForwarded reads the reason, so the other 14 steps need one row each: 14
                // + 8 = 22 rows per value of test, 44 in all.
                if (step != PageStep::kNotForwarded) break;
            }
        }
    }
    return texts;
}

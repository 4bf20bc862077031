/*
 * Turns the recipient table of the Tavrix server into lists of names. Two parsers read the same
 * table text and differ in whether a trailing shift number is cut off. Two requests fetch that
 * text: one hands it back raw, the other goes through the kept object and parses it at once. Both
 * requests turn a ComError or std::exception into false with a written reason.
 */
#include "pager/targetlist.h"

#include <algorithm>

#include "pager/tavrixsend.h"
#include "platform/regexp/regexp.h"
#include "platform/tavrix/language.h"

CStringArray PagerParseTargetTable(const std::string& rawList) {
    CStringArray rawTargets;
    UtilsSplitByText(rawList, rawTargets, "\r\n", true);

    CRegExp extractShift;
    extractShift.Compile(R"(^(.*)\.([0-9]+)$)");

    CStringArray targets;
    for (const std::string& line : rawTargets) {
        CStringArray targetInfo;
        // The field count is tested first, so targetInfo[0] is read only on a line that has
        // fields.
        if (UtilsSplit(line, targetInfo, '\t', true) < 5 || targetInfo[0].empty()) continue;
        std::string targetName = targetInfo[0];
        // The first group is greedy, so only the last number goes: Meier.1.2 becomes Meier.1.
        // Meier.1 and Meier.2 both become Meier, which the search below lists once.
        if (extractShift.Search(targetName)) targetName = extractShift.GetGroup(1);
        if (std::find(targets.begin(), targets.end(), targetName) == targets.end()) {
            targets.push_back(targetName);
        }
    }
    return targets;
}

CStringArray PagerTargetTableEntries(const std::string& rawList) {
    CStringArray rawTargets;
    UtilsSplitByText(rawList, rawTargets, "\r\n", true);
    CStringArray entries;
    for (const std::string& line : rawTargets) {
        CStringArray targetInfo;
        if (UtilsSplit(line, targetInfo, '\t', true) < 5 || targetInfo[0].empty()) continue;
        if (std::find(entries.begin(), entries.end(), targetInfo[0]) == entries.end()) {
            entries.push_back(targetInfo[0]);
        }
    }
    return entries;
}

bool PagerReadTargetTable(std::string& rawList, std::string& why) {
    try {
        rawList = PagerSendAlarmCommand(kTavrixGetTargets);
        // A refusal arrives as ordinary result text, not as an exception, so it is tested here;
        // rawList then holds the refusal instead of a table.
        if (PagerIsRefusal(rawList)) {
            why = "Tavrix refused the request: " + rawList;
            return false;
        }
        return true;
    } catch (const ComError& error) {
        const HRESULT hr = error.Error();
        const char* words = hr == CO_E_SERVER_EXEC_FAILURE || hr == REGDB_E_CLASSNOTREG
                                ? "Tavrix does not run"
                            : hr == RPC_E_TIMEOUT || hr == RPC_E_SERVER_UNAVAILABLE
                                ? "Tavrix does not answer in time"
                                : "Tavrix could not be asked";
        why = std::string(words) + " (" + ComErrorText(hr) + ")";
    } catch (const std::exception& error) {
        why = std::string("Tavrix could not be asked (") + error.what() + ")";
    }
    return false;
}

bool UpdateTargetList(const PagerLinks& links, CStringArray& targets) {
    try {
        ComPtr<IUnknown> tavrix = links.tavrix.Get();
        if (!tavrix) {
            links.diagnostics.WriteDiagnostics(
                "Morlec: UpdateTargetList: keine Verbindung zu Tavrix\n");
            return false;
        }
        std::string rawList = PagerCommandResult(tavrix.Get(), kTavrixGetTargets);
        // Assigned only after the request and the parsing succeeded, so an exception leaves the
        // old list; a table without usable lines does replace it with an empty one.
        targets = PagerParseTargetTable(rawList);
        return true;
    } catch (const ComError& error) {
        links.diagnostics.WriteDiagnostics(PagerComErrorLine("Morlec: UpdateTargetList", error));
    } catch (const std::exception& error) {
        links.diagnostics.WriteDiagnostics(
            UtilsFormatText("Morlec: UpdateTargetList: %s\n", error.what()));
    }
    return false;
}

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
        if (UtilsSplit(line, targetInfo, '\t', true) < 5 || targetInfo[0].empty()) continue;
        std::string targetName = targetInfo[0];
        if (extractShift.Search(targetName)) targetName = extractShift.GetGroup(1);
        if (std::find(targets.begin(), targets.end(), targetName) == targets.end()) {
            targets.push_back(targetName);
        }
    }
    return targets;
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

#pragma once

// The recipient list: the names of the recipients defined in the Tavrix server, read from
// its recipient table through the kept object.

#include <string>

#include "lib/utils/utils.h"
#include "pager/pagerlinks.h"

// Recipient names of one table text (lines split at CR LF, fields at tabs, quote-aware):
// lines with at least 5 fields and a non-empty first field; a trailing dot with digits (the
// shift number) dropped; each name once, in the order of first appearance.
CStringArray PagerParseTargetTable(const std::string& rawList);

// Fills the list from "[GetValue(Setup.Targets)]" sent through the kept object. When
// the object is absent or the request fails, the list is kept, a diagnostics line written
// and false returned. Throws nothing.
bool UpdateTargetList(const PagerLinks& links, CStringArray& targets);

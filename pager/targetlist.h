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

// The first fields of the table's recipient lines as the server gives them, shift numbers
// kept ("Meier.1"), each once: the names a page may be sent to besides those of
// PagerParseTargetTable.
CStringArray PagerTargetTableEntries(const std::string& rawList);

// Asks a server object of its own (made from CLSID_Tavrix, released afterwards) for the
// recipient table: true with its text; false with why in words and the HRESULT, for example
// "Tavrix does not run (COM error 80080005)". For a caller without a kept object, such as the
// check of the program folder's files. Throws nothing.
bool PagerReadTargetTable(std::string& rawList, std::string& why);

// Fills the list from "[GetValue(Setup.Targets)]" sent through the kept object. When
// the object is absent or the request fails, the list is kept, a diagnostics line written
// and false returned. Throws nothing.
bool UpdateTargetList(const PagerLinks& links, CStringArray& targets);

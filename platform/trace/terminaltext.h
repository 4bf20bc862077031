#pragma once

// The developer trace's Latin-1 lines as a terminal shows them: standard error is read in the
// encoding of the user's locale, so a line goes out in it, as the Qt and socket boundaries
// convert theirs.

#include <string>
#include <string_view>

// The character encoding of the locale the environment names (LC_ALL, LC_CTYPE, LANG), as
// nl_langinfo(CODESET) gives it ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"), without changing
// the process's own locale; "ANSI_X3.4-1968" when the environment names no usable locale.
std::string TraceLocaleCodeset();

// latin1 in the encoding codeset: UTF-8 (in any spelling, "utf8" included) gets every byte as
// its code point; any other encoding gets the bytes as they are, which an 8-bit terminal of
// Latin-1 shows right and an ASCII one shows no worse than before.
std::string TraceTerminalText(std::string_view latin1, std::string_view codeset);

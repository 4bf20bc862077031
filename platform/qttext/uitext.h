#pragma once

// The windows' language. The program's texts are German, in the source and in the string
// table; the windows show them through this one door, which hands back the translation of
// the desktop's language when one is installed (context "Morlec"), else the text itself.
// Data (paths, names, numbers, recipients) never passes through it, and neither do the
// diagnostics lines, which stay as they are.

#include <string>

#include <QString>

// The translation context of every window text.
inline constexpr const char* kUiContext = "Morlec";

// A window's own text, UTF-8 as written in the source.
QString UiText(const char* utf8);
// A text of the program (Latin-1), translated line by line: a line without a translation
// is shown as it is. A line with numbers is found by its text with the numbers as %1, %2...
QString UiText(const std::string& latin1);

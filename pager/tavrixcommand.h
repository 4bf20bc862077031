#pragma once

// Composing the commands of Tavrix's bracketed command language. Every text that comes from
// the catalogue, the settings or the project is escaped before it is inserted, so that no
// text can end its field or add a command: the server reads a backslash as "the next
// character is literal" in every field.

#include <string>

inline constexpr const char* kTavrixGetTargets = "[GetValue(Setup.Targets)]";
inline constexpr const char* kTavrixExit = "[exit()]";

// Escapes a text for a quoted field: a backslash becomes \\ and a double quote \".
std::string TavrixEscapeQuoted(const std::string& text);
// Escapes a text for an unquoted field: as quoted, and also , ( ) [ ] get a backslash.
std::string TavrixEscapeBare(const std::string& text);
// Undoes either escaping: a backslash makes the next character literal; a lone backslash
// at the end is kept.
std::string TavrixUnescape(const std::string& text);

// "[send2("target","text","",prio,"Morlec","cliId",)]" with the texts escaped.
std::string TavrixSend2Command(const std::string& target, const std::string& text, int prio,
                               const std::string& cliId);
// "[SignCid(cliId)]", "[abortcid(cliId)]", "[GoneCid(cliId)]" with the id escaped.
std::string TavrixSignCidCommand(const std::string& cliId);
std::string TavrixAbortCidCommand(const std::string& cliId);
std::string TavrixGoneCidCommand(const std::string& cliId);

#pragma once

#include <string>
#include <string_view>

// The paging server's bracketed command language: one command per request, such as
// [send2("recipient","text","",prio,"Morlec","cliid",)] or [SignCid(cliid)].

enum class TavrixVerb { Send2, SignCid, AbortCid, GoneCid, GetValue, Exit };

struct TavrixRequest {
    TavrixVerb verb = TavrixVerb::Exit;
    // send2: the six filled fields (the seventh is always empty).
    std::string recipient;
    std::string text;
    std::string extra;
    int priority = 0;
    std::string source;
    // send2, SignCid, abortcid, GoneCid: the client call id.
    std::string callId;
    // GetValue: the name of the value ("Setup.Targets").
    std::string name;
};

// Longest command text the server takes.
inline constexpr size_t kTavrixMaxCommand = 64 * 1024;

// Parses one command. In every field a backslash makes the next character literal; a quoted
// field ends at an unescaped double quote, an unquoted one at an unescaped ',' or ')'.
// False and *error (a short reason) for anything that is not exactly one valid command.
bool TavrixParseCommand(std::string_view command, TavrixRequest* request, std::string* error);

// A text as the inside of a quoted field: backslash and double quote escaped.
std::string TavrixQuoteField(std::string_view text);

// A text with every byte outside printable ASCII (and outside well-formed UTF-8 when the
// whole text is not UTF-8) written as \xNN, so that it fits on one journal line.
std::string TavrixPrintable(std::string_view text);

#pragma once

// The Tavrix server's bracketed command language, in one place for both sides: the pager
// writes commands and reads events with it, tavrix-sim reads commands and writes events
// with it, and the tests' fake server reads commands with it, so no side can drift.
//
// A command is "[name(field,field,...)]". In every field a backslash makes the next
// character literal. A quoted field ends at the first unescaped double quote; an unquoted
// field ends at an unescaped ',' or ')', and an unescaped '"', '(', '[' or ']' in it is an
// error. Every text inserted into a field is escaped, so no text can end its field or
// start another command.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kTavrixGetTargets = "[GetValue(Setup.Targets)]";
inline constexpr const char* kTavrixExit = "[exit()]";

// Longest command text the server takes, in bytes of the wire's UTF-8. Both the server's
// check and the pager's shortening of page texts use it, so a page that was shortened
// always fits.
inline constexpr size_t kTavrixMaxCommand = 64 * 1024;

// ---- Escaping -------------------------------------------------------------------------

// A text as the inside of a quoted field: a backslash becomes \\ and a double quote \".
std::string TavrixEscapeQuoted(std::string_view text);
// A text as an unquoted field: as quoted, and , ( ) [ ] and the control characters get a
// backslash too, so a call id with a tab or line end is read back whole.
std::string TavrixEscapeBare(std::string_view text);
// Undoes either escaping: a backslash makes the next character literal; a lone backslash
// at the end is kept.
std::string TavrixUnescape(std::string_view text);

// ---- Building commands and events -----------------------------------------------------

// "[send2("target","text","",prio,"Morlec","cliId",)]" with the texts escaped.
std::string TavrixSend2Command(std::string_view target, std::string_view text, int prio,
                               std::string_view cliId);
// A send2 command the server takes whatever the page text holds: control characters that a
// text may not carry (all but tab, CR and LF) become blanks, and a text that would make the
// command longer than kTavrixMaxCommand on the wire is shortened at a character boundary.
// *changed (may be null) tells whether the text was altered. The recipient and the call id
// are inserted unchanged: a command they make invalid is still refused by the server.
std::string TavrixSend2CommandFitted(std::string_view target, std::string_view text, int prio,
                                     std::string_view cliId, bool* changed);
// Size of a Latin-1 text once converted to UTF-8 for the wire.
size_t TavrixWireSize(std::string_view latin1);
// "[SignCid(cliId)]", "[abortcid(cliId)]", "[GoneCid(cliId)]" with the id escaped.
std::string TavrixSignCidCommand(std::string_view cliId);
std::string TavrixAbortCidCommand(std::string_view cliId);
std::string TavrixGoneCidCommand(std::string_view cliId);
// "[CallSigned("recipient","field","cliId")]" with the texts escaped.
std::string TavrixCallSignedEvent(std::string_view recipient, std::string_view field,
                                  std::string_view cliId);

// ---- Reading commands and events ------------------------------------------------------

struct TavrixField {
    std::string value;  // unescaped
    bool quoted = false;
};

// One command split into its name and fields, without checking what the name expects.
struct TavrixCommandText {
    std::string name;
    std::vector<TavrixField> fields;
};

// Splits text into name and fields by the rules above. A comma right before the closing
// parenthesis leaves one empty last field. False and *error (a short reason) unless text is
// exactly one command with nothing after it.
bool TavrixSplitCommand(std::string_view text, TavrixCommandText* command, std::string* error);

enum class TavrixVerb { kSend2, kSignCid, kAbortCid, kGoneCid, kGetValue, kExit };

struct TavrixRequest {
    TavrixVerb verb = TavrixVerb::kExit;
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

// How a command text is encoded: inside the program every byte is a Latin-1 character; on
// the wire to the server the text is UTF-8 and must be well-formed.
enum class TavrixEncoding { kLatin1, kUtf8 };

// Parses one command and checks it against what its keyword expects. Control characters
// other than tab and line ends (which only a quoted field may hold) are refused. False and
// *error (a short reason) for anything that is not exactly one valid command.
bool TavrixParseCommand(std::string_view text, TavrixEncoding encoding, TavrixRequest* request,
                        std::string* error);

// Finds a CallSigned event anywhere in text: the keyword in square brackets with three
// double-quoted fields, matched with greedy groups, so that a field holding quote, comma,
// quote moves the split to the last such sequence. The third field, unescaped, goes to
// *cliId, and the first, the recipient who signed, to *recipient when it is given.
bool TavrixMatchCallSigned(const std::string& text, std::string* cliId,
                           std::string* recipient = nullptr);

#include "platform/tavrix/language.h"

#include <charconv>

#include "platform/regexp/regexp.h"
#include "platform/text/latin1.h"

namespace {

// The keyword CallSigned in square brackets with three quoted fields; greedy groups.
constexpr const char* kCallSignedPattern = R"re(\[CallSigned\("(.*)","(.*)","(.*)"\)\])re";

// Control bytes: C0 and DEL. Only tab, CR and LF may stand in a command at all.
bool IsControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

bool IsTextBreak(char c) {
    return c == '\t' || c == '\r' || c == '\n';
}

std::string Escape(std::string_view text, std::string_view special, bool controls) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (special.find(c) != std::string_view::npos || (controls && IsControl(c))) out += '\\';
        out += c;
    }
    return out;
}

// Bytes one Latin-1 character of a quoted text takes on the wire, escape included.
size_t QuotedWireSize(char c) {
    if (c == '"' || c == '\\') return 2;
    return static_cast<unsigned char>(c) >= 0x80 ? 2 : 1;
}

std::string CidCommand(std::string_view name, std::string_view cliId) {
    std::string command = "[";
    command += name;
    command += '(';
    command += TavrixEscapeBare(cliId);
    command += ")]";
    return command;
}

bool Fail(std::string* error, std::string reason) {
    *error = std::move(reason);
    return false;
}

// Reads one quoted field from just after its opening quote; pos ends after the closing one.
bool ReadQuoted(std::string_view text, size_t& pos, std::string* value, std::string* error) {
    while (true) {
        if (pos >= text.size()) return Fail(error, "unterminated quoted field");
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (pos + 1 >= text.size()) return Fail(error, "backslash at end of command");
            *value += text[pos + 1];
            pos += 2;
        } else {
            *value += c;
            ++pos;
        }
    }
}

// Reads one unquoted field; pos ends at the ',' or ')' after it, or at the end of text.
bool ReadBare(std::string_view text, size_t& pos, std::string* value, std::string* error) {
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ',' || c == ')') return true;
        if (c == '\\') {
            if (pos + 1 >= text.size()) return Fail(error, "backslash at end of command");
            *value += text[pos + 1];
            pos += 2;
        } else if (c == '"' || c == '(' || c == '[' || c == ']') {
            return Fail(error, std::string("unescaped '") + c + "' in field");
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Line ends and tabs belong into quoted texts only.
            return Fail(error, "control character");
        } else {
            *value += c;
            ++pos;
        }
    }
    return true;
}

// Reads the fields between '(' and ')' from pos on; pos ends after the ')'.
bool ReadFields(std::string_view text, size_t& pos, std::vector<TavrixField>* fields,
                std::string* error) {
    if (pos < text.size() && text[pos] == ')') {
        ++pos;
        return true;
    }
    while (true) {
        TavrixField field;
        if (pos < text.size() && text[pos] == '"') {
            field.quoted = true;
            ++pos;
            if (!ReadQuoted(text, pos, &field.value, error)) return false;
            if (pos < text.size() && text[pos] != ',' && text[pos] != ')') {
                return Fail(error, "text after quoted field");
            }
        } else if (!ReadBare(text, pos, &field.value, error)) {
            return false;
        }
        fields->push_back(std::move(field));
        if (pos >= text.size()) return Fail(error, "missing ')'");
        if (text[pos++] == ')') return true;
    }
}

// A priority: a decimal number of 32 bits with an optional '-', nothing else.
bool ReadPriority(const std::string& text, int* value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, *value);
    return ec == std::errc() && ptr == last;
}

bool CheckCallId(const std::vector<TavrixField>& fields, TavrixRequest* request,
                 std::string* error) {
    if (fields.size() != 1) return Fail(error, "expects one call id");
    if (fields[0].value.empty()) return Fail(error, "empty call id");
    request->callId = fields[0].value;
    return true;
}

bool CheckSend2(const std::vector<TavrixField>& fields, TavrixRequest* request,
                std::string* error) {
    if (fields.size() != 7) {
        return Fail(error, "send2 expects 7 fields, got " + std::to_string(fields.size()));
    }
    for (size_t i : {0, 1, 2, 4, 5}) {
        if (!fields[i].quoted) return Fail(error, "field " + std::to_string(i + 1) + " not quoted");
    }
    if (fields[3].quoted || !ReadPriority(fields[3].value, &request->priority)) {
        return Fail(error, "priority is not a number");
    }
    if (fields[6].quoted || !fields[6].value.empty()) return Fail(error, "seventh field not empty");
    if (fields[0].value.empty()) return Fail(error, "empty recipient");
    if (fields[5].value.empty()) return Fail(error, "empty call id");
    request->recipient = fields[0].value;
    request->text = fields[1].value;
    request->extra = fields[2].value;
    request->source = fields[4].value;
    request->callId = fields[5].value;
    return true;
}

}  // namespace

std::string TavrixEscapeQuoted(std::string_view text) {
    return Escape(text, "\\\"", false);
}

std::string TavrixEscapeBare(std::string_view text) {
    // An unquoted field ends at a control character unless it is escaped; the server takes
    // tab, CR and LF escaped this way, so a call raised with such an id can be closed.
    return Escape(text, "\\\",()[]", true);
}

std::string TavrixUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

std::string TavrixSend2Command(std::string_view target, std::string_view text, int prio,
                               std::string_view cliId) {
    // Built by concatenation rather than a bounded format, so a long text is never cut
    // and the command always keeps its closing bracket.
    return "[send2(\"" + TavrixEscapeQuoted(target) + "\",\"" + TavrixEscapeQuoted(text) +
           "\",\"\"," + std::to_string(prio) + ",\"Morlec\",\"" + TavrixEscapeQuoted(cliId) +
           "\",)]";
}

size_t TavrixWireSize(std::string_view latin1) {
    size_t size = latin1.size();
    for (char c : latin1) {
        if (static_cast<unsigned char>(c) >= 0x80) ++size;
    }
    return size;
}

std::string TavrixSend2CommandFitted(std::string_view target, std::string_view text, int prio,
                                     std::string_view cliId, bool* changed) {
    std::string page(text);
    for (char& c : page) {
        if (IsControl(c) && !IsTextBreak(c)) c = ' ';
    }
    bool altered = page != text;
    // The room is what the command leaves for the escaped text; a Latin-1 text has a
    // character boundary after every byte, and cutting before escaping never splits an
    // escape from the character it guards.
    const size_t frame = TavrixWireSize(TavrixSend2Command(target, "", prio, cliId));
    const size_t room = frame < kTavrixMaxCommand ? kTavrixMaxCommand - frame : 0;
    size_t used = 0;
    size_t keep = 0;
    while (keep < page.size() && used + QuotedWireSize(page[keep]) <= room) {
        used += QuotedWireSize(page[keep]);
        ++keep;
    }
    if (keep < page.size()) {
        page.resize(keep);
        altered = true;
    }
    if (changed) *changed = altered;
    return TavrixSend2Command(target, page, prio, cliId);
}

std::string TavrixSignCidCommand(std::string_view cliId) {
    return CidCommand("SignCid", cliId);
}

std::string TavrixAbortCidCommand(std::string_view cliId) {
    return CidCommand("abortcid", cliId);
}

std::string TavrixGoneCidCommand(std::string_view cliId) {
    return CidCommand("GoneCid", cliId);
}

std::string TavrixCallSignedEvent(std::string_view recipient, std::string_view field,
                                  std::string_view cliId) {
    return "[CallSigned(\"" + TavrixEscapeQuoted(recipient) + "\",\"" + TavrixEscapeQuoted(field) +
           "\",\"" + TavrixEscapeQuoted(cliId) + "\")]";
}

bool TavrixSplitCommand(std::string_view text, TavrixCommandText* command, std::string* error) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    *command = TavrixCommandText();
    if (text.empty()) return Fail(error, "empty command");
    if (text[0] != '[') return Fail(error, "missing '['");
    const size_t open = text.find('(', 1);
    if (open == std::string_view::npos) return Fail(error, "missing '('");
    command->name = std::string(text.substr(1, open - 1));
    size_t pos = open + 1;
    if (!ReadFields(text, pos, &command->fields, error)) return false;
    if (pos >= text.size()) return Fail(error, "missing ']'");
    if (text[pos] != ']') return Fail(error, "text after ')'");
    if (pos + 1 != text.size()) return Fail(error, "text after ']'");
    return true;
}

bool TavrixParseCommand(std::string_view text, TavrixEncoding encoding, TavrixRequest* request,
                        std::string* error) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    *request = TavrixRequest();
    if (text.empty()) return Fail(error, "empty command");
    if (text.size() > kTavrixMaxCommand) return Fail(error, "command too long");
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Tab and line ends may stand in a quoted text; every other control byte is junk.
        const bool textBreak = c == '\t' || c == '\r' || c == '\n';
        if ((b < 0x20 && !textBreak) || b == 0x7F) return Fail(error, "control character");
    }
    if (encoding == TavrixEncoding::kUtf8 && !TextIsUtf8(text)) {
        return Fail(error, "command is not UTF-8");
    }
    TavrixCommandText command;
    if (!TavrixSplitCommand(text, &command, error)) return false;
    const std::string& keyword = command.name;
    const std::vector<TavrixField>& fields = command.fields;

    if (keyword == "send2") {
        request->verb = TavrixVerb::kSend2;
        return CheckSend2(fields, request, error);
    }
    if (keyword == "SignCid" || keyword == "abortcid" || keyword == "GoneCid") {
        request->verb = keyword == "SignCid"    ? TavrixVerb::kSignCid
                        : keyword == "abortcid" ? TavrixVerb::kAbortCid
                                                : TavrixVerb::kGoneCid;
        return CheckCallId(fields, request, error);
    }
    if (keyword == "GetValue") {
        request->verb = TavrixVerb::kGetValue;
        if (fields.size() != 1 || fields[0].quoted) return Fail(error, "expects one value name");
        if (fields[0].value != "Setup.Targets") {
            return Fail(error, "unknown value " + fields[0].value);
        }
        request->name = fields[0].value;
        return true;
    }
    if (keyword == "exit") {
        request->verb = TavrixVerb::kExit;
        if (!fields.empty()) return Fail(error, "exit takes no fields");
        return true;
    }
    return Fail(error, "unknown keyword " + keyword);
}

bool TavrixMatchCallSigned(const std::string& text, std::string* cliId, std::string* recipient) {
    CRegExp callSigned;
    callSigned.Compile(kCallSignedPattern);
    if (!callSigned.Search(text)) return false;
    *cliId = TavrixUnescape(callSigned.GetGroup(3));
    if (recipient) *recipient = TavrixUnescape(callSigned.GetGroup(1));
    return true;
}

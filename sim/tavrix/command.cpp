/*
 * Parses one bracketed command into a TavrixRequest, and writes texts in escaped or printable
 * form. TavrixParseCommand checks the whole text first, then cuts out the keyword and has
 * ParseFields split the rest. Only when the closing bracket proves to be the last character does
 * it look at the keyword and at the number and form of the fields. Every failure leaves its reason
 * in *error, and the request may by then be partly filled, so it counts only after true.
 */
#include "sim/tavrix/command.h"

#include <charconv>
#include <vector>

#include "platform/text/hex.h"
#include "platform/text/latin1.h"

namespace {

struct Field {
    // Held without the enclosing quotes and with the escapes resolved.
    std::string value;
    // Kept because the value alone cannot tell "5" in quotes from a plain 5, a difference the
    // checks of send2 and GetValue depend on.
    bool quoted = false;
};

// Reads the fields between '(' and ')' from pos on; pos ends after the ')'.
bool ParseFields(std::string_view text, size_t& pos, std::vector<Field>* fields,
                 std::string* error) {
    const size_t end = text.size();
    // "()" gives no fields at all, which is what exit needs. Beyond this point at least one field
    // is added, even if it is empty.
    if (pos < end && text[pos] == ')') {
        ++pos;
        return true;
    }
    while (true) {
        Field field;
        if (pos < end && text[pos] == '"') {
            field.quoted = true;
            ++pos;
            while (true) {
                // The comma operator stores the reason first and then yields false as the return
                // value.
                if (pos >= end) return *error = "unterminated quoted field", false;
                const char c = text[pos];
                if (c == '\\') {
                    if (pos + 1 >= end) return *error = "backslash at end of command", false;
                    // The next character is taken as it stands: a backslash and an n give the
                    // letter n, not a line end.
                    field.value += text[pos + 1];
                    pos += 2;
                } else if (c == '"') {
                    ++pos;
                    break;
                } else {
                    field.value += c;
                    ++pos;
                }
            }
            // Even a blank after the closing quote is refused. At the end of the text this test is
            // skipped, and the check after the field reports the missing ')'.
            if (pos < end && text[pos] != ',' && text[pos] != ')') {
                return *error = "text after quoted field", false;
            }
        } else {
            while (true) {
                if (pos >= end) break;
                const char c = text[pos];
                if (c == '\\') {
                    if (pos + 1 >= end) return *error = "backslash at end of command", false;
                    field.value += text[pos + 1];
                    pos += 2;
                } else if (c == ',' || c == ')') {
                    // The separator stays unread here, because the end of the outer loop consumes
                    // it and decides by it whether another field follows.
                    break;
                } else if (c == '"' || c == '(' || c == '[' || c == ']') {
                    return *error = std::string("unescaped '") + c + "' in field", false;
                } else if (static_cast<unsigned char>(c) < 0x20) {
                    // Line ends and tabs belong into quoted texts only.
                    return *error = "control character", false;
                } else {
                    // Blanks are kept as well, so a priority written as " 5" fails later in
                    // ParseInt.
                    field.value += c;
                    ++pos;
                }
            }
        }
        fields->push_back(std::move(field));
        if (pos >= end) return *error = "missing ')'", false;
        // After a comma another round always follows, so "a,)" gives two fields, the second empty.
        // The empty seventh field of send2 comes about this way.
        if (text[pos++] == ')') return true;
    }
}

bool ParseInt(const std::string& text, int* value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [ptr, ec] = std::from_chars(first, last, *value);
    // from_chars stops at the first character that does not fit, so "5x" has no error code and is
    // refused only because ptr falls short of last.
    return ec == std::errc() && ptr == last;
}

bool CheckCallId(const std::vector<Field>& fields, TavrixRequest* request, std::string* error) {
    if (fields.size() != 1) return *error = "expects one call id", false;
    if (fields[0].value.empty()) return *error = "empty call id", false;
    request->callId = fields[0].value;
    return true;
}

bool CheckSend2(const std::vector<Field>& fields, TavrixRequest* request, std::string* error) {
    if (fields.size() != 7) {
        return *error = "send2 expects 7 fields, got " + std::to_string(fields.size()), false;
    }
    // Indexes count from 0 but the message from 1. Indexes 3 and 6 are left out because priority
    // and the last field must be unquoted.
    for (size_t i : {0, 1, 2, 4, 5}) {
        if (!fields[i].quoted)
            return *error = "field " + std::to_string(i + 1) + " not quoted", false;
    }
    if (fields[3].quoted || !ParseInt(fields[3].value, &request->priority)) {
        return *error = "priority is not a number", false;
    }
    if (fields[6].quoted || !fields[6].value.empty()) {
        return *error = "seventh field not empty", false;
    }
    // Recipient and call id must hold something; text, extra and source may be empty.
    if (fields[0].value.empty()) return *error = "empty recipient", false;
    if (fields[5].value.empty()) return *error = "empty call id", false;
    request->recipient = fields[0].value;
    request->text = fields[1].value;
    request->extra = fields[2].value;
    request->source = fields[4].value;
    request->callId = fields[5].value;
    return true;
}

}  // namespace

bool TavrixParseCommand(std::string_view text, TavrixRequest* request, std::string* error) {
    std::string ignored;
    // Lets all later steps write a reason without testing for null. The request has no such
    // fallback and must not be null.
    if (error == nullptr) error = &ignored;
    *request = TavrixRequest();
    if (text.empty()) return *error = "empty command", false;
    if (text.size() > kTavrixMaxCommand) return *error = "command too long", false;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const unsigned char b = static_cast<unsigned char>(c);
        // Tab and line ends may stand in a quoted text; every other control byte is junk.
        const bool textBreak = c == '\t' || c == '\r' || c == '\n';
        if ((b < 0x20 && !textBreak) || b == 0x7F) return *error = "control character", false;
    }
    if (!TextIsUtf8(text)) return *error = "command is not UTF-8", false;
    if (text[0] != '[') return *error = "missing '['", false;
    size_t pos = 1;
    // Everything up to the first '(' is the keyword, blanks included, so "[exit ()]" ends as an
    // unknown keyword.
    const size_t open = text.find('(', pos);
    if (open == std::string_view::npos) return *error = "missing '('", false;
    const std::string keyword(text.substr(pos, open - pos));
    pos = open + 1;
    std::vector<Field> fields;
    if (!ParseFields(text, pos, &fields, error)) return false;
    // ParseFields leaves pos just behind the ')', which may be the end of the text, so this test
    // must precede the access to text[pos].
    if (pos >= text.size()) return *error = "missing ']'", false;
    if (text[pos] != ']') return *error = "text after ')'", false;
    if (pos + 1 != text.size()) return *error = "text after ']'", false;

    if (keyword == "send2") {
        request->verb = TavrixVerb::Send2;
        return CheckSend2(fields, request, error);
    }
    // Keywords are compared with their exact case; "signcid" is unknown.
    if (keyword == "SignCid" || keyword == "abortcid" || keyword == "GoneCid") {
        request->verb = keyword == "SignCid"    ? TavrixVerb::SignCid
                        : keyword == "abortcid" ? TavrixVerb::AbortCid
                                                : TavrixVerb::GoneCid;
        return CheckCallId(fields, request, error);
    }
    if (keyword == "GetValue") {
        request->verb = TavrixVerb::GetValue;
        if (fields.size() != 1 || fields[0].quoted) return *error = "expects one value name", false;
        if (fields[0].value != "Setup.Targets")
            return *error = "unknown value " + fields[0].value, false;
        request->name = fields[0].value;
        return true;
    }
    if (keyword == "exit") {
        request->verb = TavrixVerb::Exit;
        if (!fields.empty()) return *error = "exit takes no fields", false;
        return true;
    }
    return *error = "unknown keyword " + keyword, false;
}

std::string TavrixQuoteField(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (char c : text) {
        // Undoes what ParseFields does: a"b becomes a\"b and is read back as a"b. The enclosing
        // quotes are left to the caller.
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string TavrixPrintable(std::string_view text) {
    // Decided once for the whole text: a single malformed byte causes all bytes from 0x80 up to be
    // escaped, well-formed sequences included.
    const bool keepHighBytes = TextIsUtf8(text);
    std::string printable;
    printable.reserve(text.size());
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Tabs and line ends fail this test and are escaped, which keeps the tab-separated lines
        // of TavrixCallTable::List intact.
        if ((b >= 0x20 && b < 0x7F) || (b >= 0x80 && keepHighBytes)) {
            printable += c;
        } else {
            printable += "\\x" + TextHex(b, 2);
        }
    }
    return printable;
}

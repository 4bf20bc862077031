/*
 * Joins fixed command syntax with escaped fields. The send2 texts stand in quotes, where backslash
 * and quote need escaping; the ids of the other commands stand bare, so separators and brackets
 * are escaped too. Both forms unescape to the same call id.
 */
#include "pager/tavrixcommand.h"

#include <string_view>

namespace {

std::string Escape(const std::string& text, std::string_view special) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // One pass over the input, so an added backslash is not escaped again: a"b becomes a\"b.
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The name goes in unescaped, so it must be a fixed command word.
std::string CidCommand(const char* name, const std::string& cliId) {
    return std::string("[") + name + "(" + TavrixEscapeBare(cliId) + ")]";
}

}  // namespace

std::string TavrixEscapeQuoted(const std::string& text) { return Escape(text, "\\\""); }

std::string TavrixEscapeBare(const std::string& text) { return Escape(text, "\\\",()[]"); }

std::string TavrixUnescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Skipping the backslash and copying its successor unseen turns a doubled backslash into
        // one.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

std::string TavrixSend2Command(const std::string& target, const std::string& text, int prio,
                               const std::string& cliId) {
    // Built by concatenation rather than a bounded format, so a long text is never cut
    // and the command always keeps its closing bracket.
    return "[send2(\"" + TavrixEscapeQuoted(target) + "\",\"" + TavrixEscapeQuoted(text) +
           "\",\"\"," + std::to_string(prio) + ",\"Morlec\",\"" + TavrixEscapeQuoted(cliId) +
           "\",)]";
}

std::string TavrixSignCidCommand(const std::string& cliId) { return CidCommand("SignCid", cliId); }

std::string TavrixAbortCidCommand(const std::string& cliId) {
    return CidCommand("abortcid", cliId);
}

std::string TavrixGoneCidCommand(const std::string& cliId) { return CidCommand("GoneCid", cliId); }

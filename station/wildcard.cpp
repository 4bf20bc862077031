/*
 * Turns a wildcard into an anchored expression that Compile hands to the matcher; Matches then
 * answers from what the last Compile left.
 */
#include "station/wildcard.h"

#include <string_view>

#include "platform/regexp/regexp.h"

std::string WildcardToExpression(const std::string& wildcard) {
    // The characters that mean something to the matcher outside a wildcard.
    constexpr std::string_view kSpecial = "$()+.[\\]^|";
    std::string expression;
    // Each character yields at most two, plus the anchors, so appending never reallocates: "a*.b"
    // becomes "^a.*\.b$", 8 of 10 reserved.
    expression.reserve(wildcard.size() * 2 + 2);
    expression += '^';
    for (char c : wildcard) {
        if (c == '*') {
            expression += ".*";
        } else if (c == '?') {
            expression += '.';
        } else {
            if (kSpecial.find(c) != std::string_view::npos) expression += '\\';
            expression += c;
        }
    }
    expression += '$';
    return expression;
}

CWildcard::CWildcard() : m_re(std::make_unique<CRegExp>()) {}

CWildcard::~CWildcard() = default;

bool CWildcard::Compile(const std::string& wildcard) {
    bool compiled = m_re->Compile(WildcardToExpression(wildcard));
    // Recomputed on each call, so a refused pattern clears the flag an earlier "**" set; an empty
    // one becomes "^$" and stays with the matcher.
    m_bMatchesAll =
        compiled && !wildcard.empty() && wildcard.find_first_not_of('*') == std::string::npos;
    return compiled;
}

bool CWildcard::Matches(const std::string& text) {
    if (m_bMatchesAll) return true;
    return m_re->Search(text);
}

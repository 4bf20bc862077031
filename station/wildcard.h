#pragma once

// Filter texts of the selection dialogs: wildcard patterns ("*" any run of characters, "?"
// exactly one) that must match a whole text, case-sensitively, every other character taken
// literally.

#include <memory>
#include <string>

class CRegExp;

// The regular expression of a wildcard pattern: ^ and $ around it, "*" as ".*", "?" as ".",
// the matcher's special characters behind a backslash. Wildcards become no groups, so a
// pattern may hold any number of them without reaching the matcher's limit of nine groups.
std::string WildcardToExpression(const std::string& wildcard);

// One compiled wildcard pattern.
class CWildcard {
public:
    CWildcard();
    ~CWildcard();
    CWildcard(const CWildcard&) = delete;
    CWildcard& operator=(const CWildcard&) = delete;

    // False when the matcher refused the expression; every Matches is false then.
    bool Compile(const std::string& wildcard);
    bool Matches(const std::string& text);

private:
    std::unique_ptr<CRegExp> m_re;
    // A pattern of stars only matches every text, so the matcher is not asked at all.
    bool m_bMatchesAll = false;
};

#pragma once

// The regular-expression matcher: Spencer syntax (^ $ . [ ] * + ? ( ) | and backslash
// escapes, groups 1 to 9) on Latin-1 bytes, case-sensitive, '.' matching any byte
// including line ends. A pattern that does not compile makes every search fail and writes
// "regerror: %s\n" to the developer trace.

#include <memory>
#include <string>

class CRegExp {
public:
    CRegExp();
    ~CRegExp();
    CRegExp(const CRegExp&) = delete;
    CRegExp& operator=(const CRegExp&) = delete;

    bool Compile(const std::string& pattern);
    bool IsCompiled() const;
    // Searches anywhere in text; on success the groups refer to this text.
    bool Search(const std::string& text);
    // Text of group 1 to 9 of the last successful search (0: the whole match); empty if none.
    std::string GetGroup(int group) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

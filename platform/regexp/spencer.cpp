#include "platform/regexp/spencer.h"

#include <bitset>
#include <cstdio>

namespace {

// Spencer's matcher holds the whole match and nine groups.
constexpr int kMaxGroups = 9;

// Flags of a parsed piece, as Spencer's compiler tracks them: whether it always consumes
// at least one character. A repeated operand that can match the empty text is refused.
constexpr int kHasWidth = 1;

std::string EscapeByte(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return std::string(1, static_cast<char>(c));
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x{%02x}", c);
    return buffer;
}

// A recursive-descent parser that follows the structure of Spencer's compiler (reg,
// regbranch, regpiece, regatom), so that exactly the patterns it accepts compile and every
// construct keeps its meaning. The output uses only escaped literals, classes of escaped
// bytes, groups, anchors, alternation and the three repetition operators.
class Translator {
public:
    explicit Translator(const std::string& pattern) : m_p(pattern) {}

    SpencerTranslation Run() {
        SpencerTranslation result;
        int flags = 0;
        std::string out;
        if (!Reg(false, out, flags)) {
            result.error = m_error;
            return result;
        }
        result.ok = true;
        result.re2Pattern = std::move(out);
        result.groups = m_groups;
        return result;
    }

private:
    bool AtEnd() const { return m_pos >= m_p.size(); }
    unsigned char Peek() const { return AtEnd() ? 0 : static_cast<unsigned char>(m_p[m_pos]); }

    bool Fail(const char* message) {
        m_error = message;
        return false;
    }

    // One alternation, at the top level or inside parentheses.
    bool Reg(bool paren, std::string& out, int& flags) {
        flags = kHasWidth;
        if (paren) {
            if (m_groups >= kMaxGroups) return Fail("too many ()");
            ++m_groups;
            out += '(';
        }
        bool first = true;
        for (;;) {
            if (!first) out += '|';
            first = false;
            int branchFlags = 0;
            if (!Branch(out, branchFlags)) return false;
            if (!(branchFlags & kHasWidth)) flags &= ~kHasWidth;
            if (Peek() != '|' || AtEnd()) break;
            ++m_pos;
        }
        if (paren) {
            if (AtEnd() || Peek() != ')') return Fail("unmatched ()");
            ++m_pos;
            out += ')';
        } else if (!AtEnd()) {
            return Fail(Peek() == ')' ? "unmatched ()" : "junk on end");
        }
        return true;
    }

    bool Branch(std::string& out, int& flags) {
        flags = 0;
        while (!AtEnd() && Peek() != '|' && Peek() != ')') {
            int pieceFlags = 0;
            if (!Piece(out, pieceFlags)) return false;
            flags |= pieceFlags & kHasWidth;
        }
        return true;
    }

    static bool IsRepeat(unsigned char c) { return c == '*' || c == '+' || c == '?'; }

    bool Piece(std::string& out, int& flags) {
        std::string atom;
        int atomFlags = 0;
        if (!Atom(atom, atomFlags)) return false;
        if (AtEnd() || !IsRepeat(Peek())) {
            out += atom;
            flags = atomFlags;
            return true;
        }
        unsigned char op = Peek();
        if (!(atomFlags & kHasWidth) && op != '?') return Fail("*+ operand could be empty");
        ++m_pos;
        out += atom;
        out += static_cast<char>(op);
        flags = op == '+' ? kHasWidth : 0;
        if (!AtEnd() && IsRepeat(Peek())) return Fail("nested *?+");
        return true;
    }

    bool Atom(std::string& out, int& flags) {
        unsigned char c = Peek();
        ++m_pos;
        switch (c) {
            case '^':
                // Wrapped, so that a following '?' repeats the anchor as Spencer does.
                out += "(?:\\A)";
                flags = 0;
                return true;
            case '$':
                out += "(?:\\z)";
                flags = 0;
                return true;
            case '.':
                out += "(?s:.)";
                flags = kHasWidth;
                return true;
            case '[':
                flags = kHasWidth;
                return Bracket(out);
            case '(': {
                int groupFlags = 0;
                if (!Reg(true, out, groupFlags)) return false;
                flags = groupFlags & kHasWidth;
                return true;
            }
            case '|':
            case ')':
                return Fail("internal urp");
            case '?':
            case '+':
            case '*':
                return Fail("?+* follows nothing");
            case '\\':
                // A backslash makes the next character literal, whatever it is.
                if (AtEnd()) return Fail("trailing \\");
                out += EscapeByte(Peek());
                ++m_pos;
                flags = kHasWidth;
                return true;
            default:
                out += EscapeByte(c);
                flags = kHasWidth;
                return true;
        }
    }

    // A bracket expression. Inside it a backslash is an ordinary character; ']' or '-' right
    // after the opening (or after '^') is literal, as is a '-' before the closing ']'. A range
    // runs from the character before the '-' to the one after it.
    bool Bracket(std::string& out) {
        bool negate = false;
        std::bitset<256> set;
        if (Peek() == '^' && !AtEnd()) {
            negate = true;
            ++m_pos;
        }
        if (!AtEnd() && (Peek() == ']' || Peek() == '-')) {
            set.set(Peek());
            ++m_pos;
        }
        while (!AtEnd() && Peek() != ']') {
            if (Peek() == '-') {
                ++m_pos;
                if (AtEnd() || Peek() == ']') {
                    set.set('-');
                } else {
                    unsigned from = static_cast<unsigned char>(m_p[m_pos - 2]) + 1;
                    unsigned to = Peek();
                    if (from > to + 1) return Fail("invalid [] range");
                    for (unsigned b = from; b <= to; ++b) set.set(b);
                    ++m_pos;
                }
            } else {
                set.set(Peek());
                ++m_pos;
            }
        }
        if (AtEnd()) return Fail("unmatched []");
        ++m_pos;
        // The class string of Spencer's compiler is zero-terminated, so a zero byte can never
        // be one of its members, and the negated class never matches it either.
        set.reset(0);
        if (negate) {
            set.flip();
            set.reset(0);
        }
        out += ClassOf(set);
        return true;
    }

    static std::string ClassOf(const std::bitset<256>& set) {
        // RE2 has no empty class; a class of no byte matches nothing.
        if (set.none()) return "[^\\x{00}-\\x{ff}]";
        std::string out = "[";
        for (unsigned b = 0; b < 256;) {
            if (!set.test(b)) {
                ++b;
                continue;
            }
            unsigned e = b;
            while (e + 1 < 256 && set.test(e + 1)) ++e;
            out += EscapeByte(static_cast<unsigned char>(b));
            if (e > b) {
                out += '-';
                out += EscapeByte(static_cast<unsigned char>(e));
            }
            b = e + 1;
        }
        out += ']';
        return out;
    }

    const std::string& m_p;
    size_t m_pos = 0;
    int m_groups = 0;
    std::string m_error;
};

}  // namespace

SpencerTranslation SpencerToRe2(const std::string& pattern) {
    return Translator(pattern).Run();
}

#include "platform/regexp/regexp.h"

#include <vector>

#include <re2/re2.h>

#include "platform/regexp/spencer.h"
#include "platform/trace/devtrace.h"

struct CRegExp::Impl {
    std::unique_ptr<RE2> re;
    // Texts of the whole match (0) and groups 1 to 9 of the last successful search.
    std::vector<std::string> groups;
};

namespace {

RE2::Options MatcherOptions() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_case_sensitive(true);
    options.set_dot_nl(true);
    options.set_log_errors(false);
    // Leftmost-first with greedy repetition gives the groups a backtracking matcher gives.
    options.set_longest_match(false);
    return options;
}

}  // namespace

CRegExp::CRegExp() : m_impl(std::make_unique<Impl>()) {}

CRegExp::~CRegExp() = default;

bool CRegExp::Compile(const std::string& pattern) {
    m_impl->re.reset();
    m_impl->groups.clear();
    SpencerTranslation translation = SpencerToRe2(pattern);
    if (!translation.ok) {
        DevTrace("regerror: %s\n", translation.error.c_str());
        return false;
    }
    auto re = std::make_unique<RE2>(translation.re2Pattern, MatcherOptions());
    if (!re->ok()) {
        // The translation only produces constructs RE2 knows, so this is a limit such as
        // the pattern's memory budget.
        DevTrace("regerror: %s\n", re->error().c_str());
        return false;
    }
    m_impl->re = std::move(re);
    return true;
}

bool CRegExp::IsCompiled() const {
    return m_impl->re != nullptr;
}

// A failed search leaves the groups of the last successful one in place.
bool CRegExp::Search(const std::string& text) {
    if (!m_impl->re) return false;
    const int count = 1 + m_impl->re->NumberOfCapturingGroups();
    std::vector<re2::StringPiece> pieces(static_cast<size_t>(count));
    if (!m_impl->re->Match(text, 0, text.size(), RE2::UNANCHORED, pieces.data(), count))
        return false;
    m_impl->groups.clear();
    m_impl->groups.reserve(pieces.size());
    for (const re2::StringPiece& piece : pieces) {
        // A group that took no part in the match has no data and gives the empty text.
        m_impl->groups.emplace_back(piece.data() ? std::string(piece.data(), piece.size())
                                                 : std::string());
    }
    return true;
}

std::string CRegExp::GetGroup(int group) const {
    if (group < 0 || static_cast<size_t>(group) >= m_impl->groups.size()) return std::string();
    return m_impl->groups[static_cast<size_t>(group)];
}

#include "lib/utils/utils.h"

#include <string>

namespace {

struct Field {
    std::string text;
    size_t separator;  // position of the separator that ended the field, npos at the end
};

// Reads one field from `start`: separators inside a quoted stretch do not divide, and with
// quoting on one leading and one trailing double quote are taken off the field. An empty
// separator never matches, so the rest of the text is one field.
Field NextField(const std::string& text, size_t start, const std::string& separator, bool quotes) {
    size_t found = std::string::npos;
    bool quoted = false;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') quoted = false;
        } else if (quotes && c == '"') {
            quoted = true;
        } else if (!separator.empty() && c == separator[0] &&
                   (separator.size() == 1 || text.compare(i, separator.size(), separator) == 0)) {
            found = i;
            break;
        }
    }
    size_t end = found == std::string::npos ? text.size() : found;
    std::string field = text.substr(start, end - start);
    if (quotes && !field.empty()) {
        if (field.front() == '"') field.erase(0, 1);
        if (!field.empty() && field.back() == '"') field.pop_back();
    }
    return {std::move(field), found};
}

int SplitFields(const std::string& text, CStringArray& array, const std::string& separator,
                bool quotes) {
    // An empty text appends nothing and counts nothing, whatever the array held before.
    if (text.empty()) return 0;
    size_t start = 0;
    for (;;) {
        Field field = NextField(text, start, separator, quotes);
        array.push_back(std::move(field.text));
        if (field.separator == std::string::npos) break;
        start = field.separator + separator.size();
    }
    return static_cast<int>(array.size());
}

}  // namespace

std::string UtilsGetField(const std::string& text, int field, char separator, bool quotes) {
    if (field < 1) return {};
    // Lists written with the semicolon are read as well where a comma is asked for.
    if (separator == ',' && text.find(',') == std::string::npos) separator = ';';
    const std::string sep(1, separator);
    size_t start = 0;
    for (int n = 1; n < field; ++n) {
        Field skipped = NextField(text, start, sep, quotes);
        if (skipped.separator == std::string::npos) return {};
        start = skipped.separator + 1;
        if (start >= text.size()) return {};
    }
    return NextField(text, start, sep, quotes).text;
}

int UtilsSplit(const std::string& text, CStringArray& array, char separator, bool quotes) {
    return SplitFields(text, array, std::string(1, separator), quotes);
}

int UtilsSplitByText(const std::string& text, CStringArray& array, const std::string& separator,
                     bool quotes) {
    return SplitFields(text, array, separator, quotes);
}

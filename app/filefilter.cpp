/*
 * Splits the filter at its bars, then walks the fields in pairs, a text and its patterns, and
 * builds one Qt name filter from each pair.
 */
#include "app/filefilter.h"

#include <vector>

#include <QRegularExpression>
#include <QString>

#include "platform/qttext/qttext.h"

namespace {

// Empty fields are kept, since the caller finds the list's end by them: "a|b||" gives "a", "b", ""
// and "".
std::vector<std::string> SplitBars(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = filter.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(filter.substr(start));
            return parts;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
    QStringList filters;
    const std::vector<std::string> parts = SplitBars(filter);
    // The list ends at its first empty field, as the "||" at its end ends it.
    for (size_t i = 0; i + 1 < parts.size() && !parts[i].empty() && !parts[i + 1].empty(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : ToQString(parts[i + 1]).split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (trimmed.isEmpty()) continue;
            patterns << (trimmed == QStringLiteral("*.*") ? QStringLiteral("*") : trimmed);
        }
        // A pattern field of only blanks and semicolons ends the list too; the filters built
        // before it stay.
        if (patterns.isEmpty()) break;
        QString text = ToQString(parts[i]);
        // Only the last parenthesis goes: "Text (x) (*.txt)" becomes "Text (x)".
        static const QRegularExpression kTrailingList(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        text.remove(kTrailingList);
        filters << text + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")");
    }
    return filters;
}

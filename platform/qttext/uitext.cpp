#include "platform/qttext/uitext.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include "platform/qttext/qttext.h"

namespace {

// A line's translation. A line with numbers in it ("288 Meldungen aus WinCC gelesen.") is
// looked up with each number as %1, %2, ... and the numbers are put back into what is found.
QString TranslateLine(const QString& line) {
    const QByteArray source = line.toUtf8();
    const QString found = QCoreApplication::translate(kUiContext, source.constData());
    if (found != line) return found;
    static const QRegularExpression number(QStringLiteral("[0-9]+"));
    QStringList numbers;
    QString pattern;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& match : number.globalMatch(line)) {
        numbers << match.captured();
        pattern +=
            line.mid(at, match.capturedStart() - at) + u'%' + QString::number(numbers.size());
        at = match.capturedEnd();
    }
    if (numbers.isEmpty() || numbers.size() > 9) return line;
    pattern += line.mid(at);
    const QByteArray key = pattern.toUtf8();
    QString translated = QCoreApplication::translate(kUiContext, key.constData());
    if (translated == pattern) return line;
    for (const QString& value : numbers) translated = translated.arg(value);
    return translated;
}

}  // namespace

QString UiText(const char* utf8) {
    return QCoreApplication::translate(kUiContext, utf8);
}

QString UiText(const std::string& latin1) {
    QStringList lines = ToQString(latin1).split(u'\n');
    for (QString& line : lines) {
        if (!line.isEmpty()) line = TranslateLine(line);
    }
    return lines.join(u'\n');
}

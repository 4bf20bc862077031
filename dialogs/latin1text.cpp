/*
 * Converts between Latin-1 bytes and Qt strings by explicit length, so embedded zero bytes
 * survive, and rejects input beyond that range.
 */
#include "dialogs/latin1text.h"

#include <QByteArray>

QString ToQString(const std::string& latin1) {
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

std::string ToLatin1(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QValidator::State CLatin1Validator::validate(QString& input, int& pos) const {
    (void)pos;
    for (QChar c : input) {
        if (c.unicode() > 0xFF) return Invalid;
    }
    // Empty input ends here too, so a field can be cleared.
    return Acceptable;
}

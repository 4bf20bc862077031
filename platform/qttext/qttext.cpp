#include "platform/qttext/qttext.h"

#include <algorithm>

#include <QByteArray>
#include <QComboBox>
#include <QLineEdit>

QString ToQString(const std::string& latin1) {
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

std::string ToLatin1(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool IsLatin1(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

QValidator::State CLatin1Validator::validate(QString& input, int& pos) const {
    (void)pos;
    return IsLatin1(input) ? Acceptable : Invalid;
}

void AcceptLatin1Only(QLineEdit* edit) {
    edit->setValidator(new CLatin1Validator(edit));
}

void AcceptLatin1Only(QComboBox* combo) {
    // The combo box hands its validator on to the edit it owns, now and when it makes a new one.
    combo->setValidator(new CLatin1Validator(combo));
}

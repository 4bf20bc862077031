#pragma once

// The boundary between the program's 8-bit Latin-1 texts and Qt's Unicode strings.

#include <string>

#include <QString>
#include <QValidator>

QString ToQString(const std::string& latin1);
// Every character of text must lie within U+0000 to U+00FF; the edit fields make sure of it
// with CLatin1Validator.
std::string ToLatin1(const QString& text);

// Refuses input that holds a character beyond U+00FF, which the program's texts cannot
// carry, so an edit field never shows a text other than the one that is stored.
class CLatin1Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

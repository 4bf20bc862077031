#pragma once

// The boundary between the program's 8-bit Latin-1 texts and Qt's Unicode strings, shared by
// every window: the conversion both ways and the validator of every editable field.

#include <string>

#include <QString>
#include <QValidator>

class QComboBox;
class QLineEdit;

QString ToQString(const std::string& latin1);
// A character beyond U+00FF becomes '?'; the editable fields never hold one, as
// CLatin1Validator refuses it.
std::string ToLatin1(const QString& text);
// True when every character of text lies within U+0000 to U+00FF, so that ToLatin1 keeps it.
bool IsLatin1(const QString& text);

// Refuses input that holds a character beyond U+00FF, which the program's texts cannot
// carry, so an edit field never shows a text other than the one that is stored.
class CLatin1Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Gives the field a CLatin1Validator of its own.
void AcceptLatin1Only(QLineEdit* edit);
// The same for the edit of an editable combo box.
void AcceptLatin1Only(QComboBox* combo);

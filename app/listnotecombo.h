#pragma once

// A combo box that says why its list is empty. Qt opens an empty list as one blank row, which
// looks like a blank item to choose; this box opens no list then and shows its note instead,
// at the box as a tooltip, and in its empty edit as the placeholder.

#include <QComboBox>
#include <QString>

class CListNoteCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Why the list is empty; an empty note while it has items.
    void SetNote(const QString& note);
    const QString& Note() const { return m_note; }

    void showPopup() override;

private:
    QString m_note;
};

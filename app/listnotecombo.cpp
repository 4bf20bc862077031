#include "app/listnotecombo.h"

#include <QLineEdit>
#include <QPoint>
#include <QToolTip>

void CListNoteCombo::SetNote(const QString& note) {
    m_note = note;
    if (QLineEdit* edit = lineEdit()) edit->setPlaceholderText(note);
}

void CListNoteCombo::showPopup() {
    if (count() > 0) {
        QComboBox::showPopup();
        return;
    }
    // Alt+Down, F4 and a click on the arrow all come here: each is told why nothing opens.
    if (!m_note.isEmpty()) QToolTip::showText(mapToGlobal(QPoint(0, height())), m_note, this);
}

#pragma once

// What screen readers see of a combo box: named by its label, its value the text it shows.
// Qt names a combo box by its value on this platform and leaves its label to a relation,
// so a reader that reads names says "nein" or "<automatisch>" where the operator needs to
// hear "Weitergabe von Quittierungen". The name is the box's accessible name where one is
// set, else the text of the label whose buddy it is, and only without either its value.
// Its children and actions are those of Qt's own: the popup list, the edit of an editable
// box, and opening and closing the list.

#include <QAccessibleWidget>

class QComboBox;

class CAccessibleComboBox : public QAccessibleWidget {
public:
    explicit CAccessibleComboBox(QComboBox* combo);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    QString localizedActionDescription(const QString& actionName) const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QComboBox* Combo() const;
};

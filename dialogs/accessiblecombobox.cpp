/*
 * Answers a screen reader's questions from the live QComboBox and keeps no state of its own. Child
 * 0 is the popup's view and child 1 the line edit, if there is one; childCount, child and
 * indexOfChild must agree on this numbering. Requests not handled here go on to QAccessibleWidget.
 */
#include "dialogs/accessiblecombobox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>

CAccessibleComboBox::CAccessibleComboBox(QComboBox* combo)
    : QAccessibleWidget(combo, QAccessible::ComboBox) {}

QComboBox* CAccessibleComboBox::Combo() const {
    // The constructor takes nothing but a QComboBox, so the cast fits the widget.
    return static_cast<QComboBox*>(widget());
}

int CAccessibleComboBox::childCount() const {
    return Combo()->lineEdit() ? 2 : 1;
}

QAccessibleInterface* CAccessibleComboBox::child(int index) const {
    if (index == 0) return QAccessible::queryAccessibleInterface(Combo()->view());
    if (index == 1 && Combo()->lineEdit())
        return QAccessible::queryAccessibleInterface(Combo()->lineEdit());
    return nullptr;
}

int CAccessibleComboBox::indexOfChild(const QAccessibleInterface* child) const {
    if (!child) return -1;
    // Children are told apart by the object behind them, not by the interface pointer.
    if (child->object() == Combo()->view()) return 0;
    if (Combo()->lineEdit() && child->object() == Combo()->lineEdit()) return 1;
    return -1;
}

QAccessibleInterface* CAccessibleComboBox::childAt(int x, int y) const {
    QLineEdit* edit = Combo()->lineEdit();
    // x and y are screen coordinates, so the edit's rectangle is mapped to the screen first. The
    // popup's view is not looked for here.
    if (edit && QRect(edit->mapToGlobal(QPoint(0, 0)), edit->size()).contains(x, y))
        return child(1);
    return nullptr;
}

QString CAccessibleComboBox::text(QAccessible::Text t) const {
    const QComboBox* combo = Combo();
    const QString value = combo->lineEdit() ? combo->lineEdit()->text() : combo->currentText();
    if (t == QAccessible::Value) return value;
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    // The widget's own rule: its accessible name, else its label's text without the
    // mnemonic's mark.
    const QString name = QAccessibleWidget::text(QAccessible::Name);
    return name.isEmpty() ? value : name;
}

QAccessible::State CAccessibleComboBox::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // The same test decides in doAction whether to open or close, so the state told and the action
    // taken agree.
    state.expanded = Combo()->view()->isVisible();
    state.editable = Combo()->isEditable();
    return state;
}

QStringList CAccessibleComboBox::actionNames() const {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

QString CAccessibleComboBox::localizedActionDescription(const QString& actionName) const {
    if (actionName == showMenuAction() || actionName == pressAction())
        return QComboBox::tr("Open the combo box selection popup");
    return QAccessibleWidget::localizedActionDescription(actionName);
}

void CAccessibleComboBox::doAction(const QString& actionName) {
    if (actionName == showMenuAction() || actionName == pressAction()) {
        // Both actions toggle: with the list open, a second press closes it.
        if (Combo()->view()->isVisible())
            Combo()->hidePopup();
        else
            Combo()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

QStringList CAccessibleComboBox::keyBindingsForAction(const QString& actionName) const {
    if (actionName == showMenuAction() || actionName == pressAction())
        return {QKeySequence(Qt::ALT | Qt::Key_Down).toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

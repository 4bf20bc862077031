/*
 * Drops key presses that would type text while Alt is held, through an event filter on the
 * application object, which sees events before the widget they are sent to. The filter is a child
 * of the application and is found again by its object name, so repeated calls install just one.
 */
#include "platform/qttext/altkeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

constexpr const char* kFilterName = "morlec-alt-typing-filter";

class CAltTypingFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier)) return false;
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint()) return false;
        // True ends the delivery, so the field never gets the key; for other objects false lets it
        // pass.
        return IsField(watched);
    }

private:
    // The widgets that turn a key's text into input. Menus are none of them: there a letter
    // with Alt chooses the item it marks.
    static bool IsField(QObject* object) {
        return qobject_cast<QLineEdit*>(object) || qobject_cast<QComboBox*>(object) ||
               qobject_cast<QAbstractSpinBox*>(object) || qobject_cast<QTextEdit*>(object) ||
               qobject_cast<QPlainTextEdit*>(object);
    }
};

}  // namespace

void IgnoreAltTypingInFields() {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object nothing is installed, and a later call can still do it.
    if (!app || app->findChild<QObject*>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new CAltTypingFilter(app);
    filter->setObjectName(QLatin1String(kFilterName));
    app->installEventFilter(filter);
}

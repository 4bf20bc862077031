/*
 * Compares the pixels that texts need in the widgets' current fonts and styles with the width they
 * were given, and the rectangles of controls with the window and with one another. Each check
 * stops at its first finding and returns it as a sentence with the numbers, ready to be a test's
 * failure message. LayoutProblem first gathers the controls worth checking, then looks at each
 * alone and last at the pairs, with every place mapped to the window's coordinates so that
 * controls from different group boxes can be compared.
 */
#include "tests/gui/windowfit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

namespace {

QString Shown(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// The text a control shows, without its mnemonic marks.
QString Caption(const QString& text) {
    QString caption = text;
    // A doubled mark stands for a real ampersand, so it is parked as \x01 while the single marks
    // are removed: "Save && &Close" becomes "Save & Close".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return caption;
}

// True for a control that lives inside a list (its in-place editors and buttons), whose
// place the list gives it.
bool InsideList(const QWidget* control, const QWidget* window) {
    // The walk ends below the window, so a list that holds the window itself does not count.
    for (const QWidget* up = control->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(up)) return true;
    }
    return false;
}

}  // namespace

QString ColumnCutProblem(const QTreeView* list, const QList<ColumnTexts>& columns) {
    const QHeaderView* header = list->header();
    const QStyle* style = list->style();
    const int arrow = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    const int check = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    for (const ColumnTexts& entry : columns) {
        const int width = list->columnWidth(entry.column);
        const QString heading = list->model()->headerData(entry.column, Qt::Horizontal).toString();
        // The arrow's width is added whether or not the list is sorted by this column: a heading
        // of 60 pixels with an arrow of 12 needs 72 and is reported in a column of 70.
        const int headingWidth = header->fontMetrics().horizontalAdvance(heading) + arrow;
        if (headingWidth > width) {
            return QStringLiteral("heading \"%1\" needs %2 pixels, its column is %3")
                .arg(heading)
                .arg(headingWidth)
                .arg(width);
        }
        // With no texts given, only the heading of the column is checked.
        for (const QString& text : entry.texts) {
            const int needed =
                list->fontMetrics().horizontalAdvance(text) + (entry.checkable ? check : 0);
            if (needed > width) {
                return QStringLiteral("\"%1\" needs %2 pixels in column %3 of %4")
                    .arg(text)
                    .arg(needed)
                    .arg(entry.column)
                    .arg(width);
            }
        }
    }
    return QString();
}

QString LayoutProblem(const QWidget* window) {
    QList<const QWidget*> controls;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the control would show if the window did, so the check also
        // works on a window that is still hidden.
        if (!control->isVisibleTo(window) || InsideList(control, window)) continue;
        if (qobject_cast<const QGroupBox*>(control)) continue;
        const bool captioned =
            qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QLabel*>(control);
        // Only the window's own controls: the parts of a list, a box or a scroll area are
        // placed by their owner.
        if (!captioned && !(control->focusPolicy() & Qt::TabFocus)) continue;
        // A direct child of the window counts, and so does a child of a group box at any depth.
        if (control->parentWidget() != window &&
            !qobject_cast<const QGroupBox*>(control->parentWidget()))
            continue;
        controls << control;
    }
    for (const QWidget* control : controls) {
        const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
        if (!window->rect().contains(place)) {
            return QStringLiteral("%1 at %2 leaves the window %3x%4")
                .arg(control->objectName(), Shown(place))
                .arg(window->width())
                .arg(window->height());
        }
        // Stays 0 for controls that are neither label nor button, and for labels that wrap or show
        // a picture, so the width check below passes them.
        int needed = 0;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (!label->wordWrap() && label->pixmap().isNull()) {
                text = Caption(label->text());
                needed = label->fontMetrics().horizontalAdvance(text);
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            text = Caption(button->text());
            // The hint includes the indicator beside a check box's text, so a check box is held to
            // the whole of it.
            needed = button->sizeHint().width();
            // A push button's hint keeps a minimum width of the style's; its text is what
            // must fit.
            if (!qobject_cast<const QCheckBox*>(control))
                needed = std::min(needed, button->fontMetrics().horizontalAdvance(text) +
                                              button->fontMetrics().averageCharWidth());
        }
        if (needed > control->width()) {
            return QStringLiteral("\"%1\" needs %2 pixels, its control is %3 wide")
                .arg(text)
                .arg(needed)
                .arg(control->width());
        }
    }
    // Starting j after i compares each pair once and no control with itself.
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QRect a(controls[i]->mapTo(window, QPoint(0, 0)), controls[i]->size());
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            const QRect b(controls[j]->mapTo(window, QPoint(0, 0)), controls[j]->size());
            // Neighbours that only touch are accepted: a control at x 0 with width 10 covers
            // pixels 0 to 9 and does not meet one that starts at 10.
            if (a.intersects(b)) {
                return QStringLiteral("%1 at %2 lies over %3 at %4")
                    .arg(controls[i]->objectName(), Shown(a), controls[j]->objectName(), Shown(b));
            }
        }
    }
    return QString();
}

QString OffScreenProblem(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    for (const QScreen* screen : QGuiApplication::screens()) {
        // One screen must hold the whole frame, so a window that straddles two screens is
        // reported.
        if (screen->availableGeometry().contains(frame)) return QString();
    }
    return QStringLiteral("%1 at %2 lies on no screen").arg(window->windowTitle(), Shown(frame));
}

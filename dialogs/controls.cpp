/*
 * Measures and arranges controls and windows for the dialogs. The column helpers ask the widget's
 * style for sizes, so widths follow the font and theme in use. The window helpers only compute a
 * size or place, which the caller applies; they share ReservedFrame, so that fitting, centring and
 * restoring allow for the same title bar and frame. The tab order is derived from where the
 * controls stand at the time of the call.
 */
#include "dialogs/controls.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMargins>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QStyleOption>
#include <QTreeView>
#include <QWidget>

#include "dialogs/dialogunits.h"
#include "station/windowplace.h"
#include "wincc/winccalarmarray.h"

void SetControlId(QObject* control, int id) {
    control->setObjectName(QString::number(id));
}

int ListColumnSpace(const QAbstractScrollArea* list) {
    // The scroll bar's width is taken off even while none is shown, so columns that fill the space
    // still fit once it appears. A list 500 wide with a 16 pixel bar and a 1 pixel frame leaves
    // 482.
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return list->width() - scrollBar - 2 * list->frameWidth();
}

int ColumnWidthFor(const QTreeView* list, int column, const QList<QString>& texts, bool checkable) {
    // The heading's own hint counts the sort arrow only while one is shown; the lists show
    // it on one column at a time, so every column keeps room for it.
    QStyleOptionHeader heading;
    heading.initFrom(list->header());
    heading.text =
        list->model() ? list->model()->headerData(column, Qt::Horizontal).toString() : QString();
    heading.sortIndicator = QStyleOptionHeader::SortDown;
    heading.fontMetrics = list->header()->fontMetrics();
    int width = list->header()
                    ->style()
                    ->sizeFromContents(QStyle::CT_HeaderSection, &heading, QSize(), list->header())
                    .width();
    // The larger of the two hints counts, and the entries below can only widen it, so a column
    // without texts is as wide as its heading.
    width = std::max(width, list->header()->sectionSizeHint(column));

    QStyleOptionViewItem cell;
    cell.initFrom(list->viewport());
    cell.font = list->font();
    cell.fontMetrics = list->fontMetrics();
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    // The check box takes space beside the text, so a checkable column must be measured with it or
    // its longest text would be cut off.
    if (checkable) {
        cell.features |= QStyleOptionViewItem::HasCheckIndicator;
        cell.checkState = Qt::Checked;
    }
    for (const QString& text : texts) {
        cell.text = text;
        width = std::max(
            width,
            list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &cell, QSize(), list).width());
    }
    return width;
}

// The two extremes are enough, since no number between them has more characters than the longer of
// the two: 7, 45 and 1200 give "7" and "1200". A single alarm gives the same text twice, an empty
// array an empty list.
QList<QString> NumberTexts(const CWinCCAlarmArray& alarms) {
    if (alarms.GetSize() == 0) return {};
    int32_t lowest = alarms[0].GetNumber();
    int32_t highest = lowest;
    for (int i = 1; i < alarms.GetSize(); ++i) {
        lowest = std::min(lowest, alarms[i].GetNumber());
        highest = std::max(highest, alarms[i].GetNumber());
    }
    return {QString::number(lowest), QString::number(highest)};
}

void StyleTemplateGroupBox(QGroupBox* group, const CDialogUnits& units) {
    // The title is placed from the top of the margin, which is only half of BaseY high, so it
    // reaches down over the border line. The last rule applies only to a group box whose dynamic
    // property "untitled" is true; this function doesn't set it.
    group->setStyleSheet(
        QStringLiteral(
            "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
            " left: %2px; padding: 0px %3px; }"
            "QGroupBox[untitled=\"true\"]::title { padding: 0px; }")
            .arg(units.BaseY() / 2)
            .arg(units.X(4))
            .arg(units.X(1)));
    // Moves the box behind its siblings, so that controls standing inside its frame without being
    // its children stay visible and clickable.
    group->lower();
}

namespace {

// The frame and title bar that the window manager adds are not known before the window is
// shown; a title bar's height and a frame's width on each side are kept free for them.
QMargins ReservedFrame(const QWidget* window) {
    const QStyle* style = window->style();
    // Window managers draw title bars somewhat higher than a style's own.
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) * 3 / 2;
    const int frame = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    // With a style title height of 24 and a frame of 4, the margins are 40 at the top and 4 on the
    // other sides.
    return QMargins(frame, title + frame, frame, frame);
}

}  // namespace

QSize FitToScreen(const QWidget* window, const QSize& size) {
    const QScreen* screen = window->screen();
    if (!screen) return size;
    // Only ever shrinks: a size that already fits comes back unchanged, and width and height are
    // limited separately.
    return size.boundedTo(screen->availableGeometry().marginsRemoved(ReservedFrame(window)).size());
}

QPoint PlaceOnScreen(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen) return window->pos();
    // A window's position is that of its frame's outer corner.
    const QRect available = screen->availableGeometry();
    const QSize framed = window->size().grownBy(ReservedFrame(window));
    // Centres the framed window, and the lower limit of 0 keeps an oversized one at the area's top
    // left, so its title bar stays on the screen. A framed width of 600 in an area of 1000 starts
    // 200 from the left.
    return QPoint(available.x() + std::max(0, (available.width() - framed.width()) / 2),
                  available.y() + std::max(0, (available.height() - framed.height()) / 2));
}

QRect KeptPlaceOnScreen(const QWidget* window, const QPoint& framePos, const QSize& size) {
    const QMargins frame = ReservedFrame(window);
    // The place is chosen for the window with its frame, so the frame is added here and taken off
    // again at the end. The result pairs the frame's corner with the size of the content, at least
    // 1 by 1.
    const QSize framed = size.grownBy(frame);
    std::vector<PlaceRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        screens.push_back({area.x(), area.y(), area.width(), area.height()});
    }
    const PlaceRect placed =
        PlaceOnScreens({framePos.x(), framePos.y(), framed.width(), framed.height()}, screens);
    return QRect(QPoint(placed.x, placed.y),
                 QSize(placed.width, placed.height).shrunkBy(frame).expandedTo(QSize(1, 1)));
}

namespace {

// Where a control stands in its window, whichever group box holds it.
QRect PlaceInWindow(const QWidget* control) {
    // Controls in different group boxes have positions relative to different parents; only window
    // coordinates can be compared.
    return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

}  // namespace

// Sorts by top edge, cuts the result into visual rows, sorts each row from left to right and links
// the whole chain. The controls need their final places and a common window before this is called.
void SetTabOrderByPlace(const QList<QWidget*>& controls) {
    std::vector<QWidget*> stops;
    for (QWidget* control : controls) {
        if (control->focusPolicy() & Qt::TabFocus) stops.push_back(control);
    }
    std::stable_sort(stops.begin(), stops.end(), [](const QWidget* a, const QWidget* b) {
        return PlaceInWindow(a).top() < PlaceInWindow(b).top();
    });
    std::vector<QWidget*> ordered;
    for (size_t first = 0; first < stops.size();) {
        const QRect head = PlaceInWindow(stops[first]);
        // A control joins the row while its centre is not below the bottom of the row's topmost
        // control. With a head from 10 to 29, a control from 15 to 28 (centre 21) joins, while one
        // from 24 to 43 (centre 33) starts the next row. Comparing with the head alone keeps a row
        // from creeping downwards.
        size_t end = first + 1;
        while (end < stops.size() && PlaceInWindow(stops[end]).center().y() <= head.bottom()) ++end;
        std::stable_sort(stops.begin() + static_cast<std::ptrdiff_t>(first),
                         stops.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const QWidget* a, const QWidget* b) {
                             return PlaceInWindow(a).x() < PlaceInWindow(b).x();
                         });
        ordered.insert(ordered.end(), stops.begin() + static_cast<std::ptrdiff_t>(first),
                       stops.begin() + static_cast<std::ptrdiff_t>(end));
        first = end;
    }
    // Links neighbours from first to last, as setTabOrder needs to build a chain; fewer than two
    // stops leave the order untouched.
    for (size_t i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1], ordered[i]);
}

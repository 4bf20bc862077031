#include "dialogs/controls.h"

#include <algorithm>
#include <vector>

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QScreen>
#include <QString>
#include <QStyle>
#include <QWidget>

#include "dialogs/dialogunits.h"

void SetControlId(QObject* control, int id) {
    control->setObjectName(QString::number(id));
}

int ListColumnSpace(const QAbstractScrollArea* list) {
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return list->width() - scrollBar - 2 * list->frameWidth();
}

void StyleTemplateGroupBox(QGroupBox* group, const CDialogUnits& units) {
    group->setStyleSheet(
        QStringLiteral(
            "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: %1px; }"
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
            " left: %2px; padding: 0px %3px; }"
            "QGroupBox[untitled=\"true\"]::title { padding: 0px; }")
            .arg(units.BaseY() / 2)
            .arg(units.X(4))
            .arg(units.X(1)));
    group->lower();
}

QSize FitToScreen(const QWidget* window, const QSize& size) {
    const QScreen* screen = window->screen();
    if (!screen) return size;
    // The frame and title bar that the window manager adds are not known before the window
    // is shown; a title bar's height and a frame's width are kept free for them.
    const QStyle* style = window->style();
    const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int frame = 2 * style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const QSize available = screen->availableGeometry().size() - QSize(frame, title + frame);
    return size.boundedTo(available);
}

void SetTabOrderByPlace(const QList<QWidget*>& controls) {
    std::vector<QWidget*> stops;
    for (QWidget* control : controls) {
        if (control->focusPolicy() & Qt::TabFocus) stops.push_back(control);
    }
    std::stable_sort(stops.begin(), stops.end(), [](const QWidget* a, const QWidget* b) {
        return a->geometry().top() < b->geometry().top();
    });
    std::vector<QWidget*> ordered;
    for (size_t first = 0; first < stops.size();) {
        const QRect head = stops[first]->geometry();
        size_t end = first + 1;
        while (end < stops.size() && stops[end]->geometry().center().y() <= head.bottom()) ++end;
        std::stable_sort(stops.begin() + static_cast<std::ptrdiff_t>(first),
                         stops.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        ordered.insert(ordered.end(), stops.begin() + static_cast<std::ptrdiff_t>(first),
                       stops.begin() + static_cast<std::ptrdiff_t>(end));
        first = end;
    }
    for (size_t i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1], ordered[i]);
}

/*
 * Names controls by their template id in decimal and computes the width left for list columns,
 * deducting the scroll bar even when none shows.
 */
#include "dialogs/controls.h"

#include <QAbstractScrollArea>
#include <QStyle>
#include <QString>

void SetControlId(QObject* control, int id) {
    control->setObjectName(QString::number(id));
}

int ListColumnSpace(const QAbstractScrollArea* list) {
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    return list->width() - scrollBar - 2 * list->frameWidth();
}

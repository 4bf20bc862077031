#pragma once

// Small helpers for the controls of the dialog templates.

class QAbstractScrollArea;
class QObject;

// Gives a control its template id as object name, so that it is found by "1021".
void SetControlId(QObject* control, int id);

// The width a list's columns share when they fill it: the list's width without the frame on
// both sides and without a vertical scroll bar.
int ListColumnSpace(const QAbstractScrollArea* list);

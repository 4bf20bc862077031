#pragma once

// Small helpers for the controls of the dialog templates.

class CDialogUnits;
class CWinCCAlarmArray;
class QAbstractScrollArea;
class QGroupBox;
template <typename T>
class QList;
class QObject;
class QPoint;
class QRect;
class QSize;
class QString;
class QTreeView;
class QWidget;

// Gives a control its template id as object name, so that it is found by "1021".
void SetControlId(QObject* control, int id);

// The width a list's columns share when they fill it: the list's width without the frame on
// both sides and without a vertical scroll bar.
int ListColumnSpace(const QAbstractScrollArea* list);

// The width a list's column needs to show its heading whole, with room for the sort arrow,
// and each of texts whole in a cell of its rows, with room for a check box when the column's
// cells have one: the sizes the list's style gives its heading and its cells in the list's
// font, so that a larger font widens the column.
int ColumnWidthFor(const QTreeView* list, int column, const QList<QString>& texts,
                   bool checkable = false);

// The texts of the lowest and the highest message number of alarms: the widest numbers a
// list of them shows.
QList<QString> NumberTexts(const CWinCCAlarmArray& alarms);

// A group box of a template is a frame around the controls it gathers. Its frame line runs
// through the middle of the title, where the template expects it, so the controls placed
// below the title keep their distance from the line.
void StyleTemplateGroupBox(QGroupBox* group, const CDialogUnits& units);

// Chains the Tab key through the controls that take the focus by it, as they stand: top to
// bottom, and left to right within a row. A control whose middle lies within the height of
// a row's first control belongs to that row. Places are compared in the window, so a control
// inside a group box is ordered with those beside the box.
void SetTabOrderByPlace(const QList<QWidget*>& controls);

// Shrinks a window's size to the screen's available area, so that its title bar stays on
// screen; size when it fits.
QSize FitToScreen(const QWidget* window, const QSize& size);

// Where a window of its present size stands centred on its screen, its title bar and frame
// kept within the screen as FitToScreen reckons them: the top left of its frame.
QPoint PlaceOnScreen(const QWidget* window);

// Where a window of size opens whose frame was left with its top left at framePos: there,
// while its frame (as FitToScreen reckons it) lies within one screen's available area;
// otherwise moved onto the screen it overlaps most or lies nearest to, and shrunk to it where
// it is larger. The rectangle's corner is the frame's, its size the window's own.
QRect KeptPlaceOnScreen(const QWidget* window, const QPoint& framePos, const QSize& size);

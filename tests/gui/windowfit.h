#pragma once

// Checks that a window shows what it holds whole: its controls' captions, the headings and
// the widest entries of a list's columns, and its place on the screens.

#include <QList>
#include <QString>
#include <QStringList>

class QTreeView;
class QWidget;

// A column of a list and the entries that must fit it.
struct ColumnTexts {
    int column;
    QStringList texts;
    bool checkable;  // the column's cells have a check box before the text
};

// What is cut, empty when nothing is: a heading (with room for the sort arrow) wider than
// its section, or an entry (with its check box) wider than its column.
QString ColumnCutProblem(const QTreeView* list, const QList<ColumnTexts>& columns);

// What is wrong with the controls a window shows, empty when nothing is: a caption of a
// button, check box or one-line label wider than its control, a control that reaches out of
// the window, or two controls over each other. Group boxes and the controls inside lists
// are left out.
QString LayoutProblem(const QWidget* window);

// Where the window's frame leaves the available area of every screen, empty when it lies
// within one.
QString OffScreenProblem(const QWidget* window);

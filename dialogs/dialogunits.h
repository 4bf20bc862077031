#pragma once

// Dialog units of a template font: the positions of a dialog template are given in quarters
// of the font's average character width and eighths of its height. The main window and the
// selection dialogs turn them into pixels with this one class from the font they are shown
// in (the user's, or the platform's default), so every template keeps its proportions with
// any font.

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

class CDialogUnits {
public:
    // The base units of font: the average width of the 52 Latin letters, rounded, and the
    // font's height.
    explicit CDialogUnits(const QFont& font);

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }
    // Horizontal and vertical dialog units in pixels, rounded to the nearest pixel.
    int X(int units) const;
    int Y(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;
    // The spacing of the resize rules: half a horizontal base unit and a quarter of a
    // vertical one, in pixels, remainders dropped.
    int MarginX() const { return m_nBaseX / 2; }
    int MarginY() const { return m_nBaseY / 4; }

    // Puts control at its template place.
    void Place(QWidget* control, int x, int y, int width, int height) const;

private:
    int m_nBaseX;
    int m_nBaseY;
};

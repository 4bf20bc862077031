#pragma once

// Dialog units of a template font: the positions of a dialog template are given in quarters
// of the font's average character width and eighths of its height, and are turned into
// pixels the way the template loader of the original platform does it.

#include <QFont>
#include <QRect>

class QWidget;

class CDialogUnits {
public:
    // The base units of font: the average width of the 52 Latin letters, rounded, and the
    // font's height.
    explicit CDialogUnits(const QFont& font);

    // The font of the selection dialogs' templates, "MS Shell Dlg" 8 (a sans-serif font of
    // 8 points where that family is not installed).
    static QFont TemplateFont();

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }
    // Horizontal and vertical dialog units in pixels, rounded to the nearest pixel.
    int X(int units) const;
    int Y(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;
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

#include "dialogs/dialogunits.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

namespace {

// Rounds value * numerator / denominator to the nearest integer, halves away from zero.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

}  // namespace

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_nBaseX = (letters / 26 + 1) / 2;
    m_nBaseY = metrics.height();
}

int CDialogUnits::X(int units) const {
    return MulDiv(units, m_nBaseX, 4);
}

int CDialogUnits::Y(int units) const {
    return MulDiv(units, m_nBaseY, 8);
}

QRect CDialogUnits::ToPixels(int x, int y, int width, int height) const {
    // The right and bottom edges are converted, not the sizes, so that neighbouring
    // controls meet without gaps from rounding.
    const int left = X(x);
    const int top = Y(y);
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

QSize CDialogUnits::Size(int width, int height) const {
    return QSize(X(width), Y(height));
}

void CDialogUnits::Place(QWidget* control, int x, int y, int width, int height) const {
    control->setGeometry(ToPixels(x, y, width, height));
}

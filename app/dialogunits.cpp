#include "app/dialogunits.h"

#include <QFontMetrics>
#include <QString>

namespace {

// Rounds a * b / c to the nearest integer, as the platform's MulDiv does for the positive
// values of a template.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>((product + c / 2) / c);
}

}  // namespace

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width is taken over the 52 letters and rounded the way the dialog manager
    // rounds it, so a template keeps its proportions with any font.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
    if (m_baseX < 1) m_baseX = 1;
    if (m_baseY < 1) m_baseY = 1;
}

int CDialogUnits::X(int units) const {
    return MulDiv(units, m_baseX, 4);
}

int CDialogUnits::Y(int units) const {
    return MulDiv(units, m_baseY, 8);
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const {
    // Both edges are converted, so neighbouring controls meet exactly as in the template.
    const int left = X(x);
    const int top = Y(y);
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

QSize CDialogUnits::Size(int width, int height) const {
    return QSize(X(width), Y(height));
}

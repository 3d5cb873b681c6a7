/*
 * Measures contrast by WCAG's relative luminance and searches the straight blend between two
 * colours for the first one that stands out enough.
 */
#include "skin/Contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {

qreal luminance(const QColor &c)
{
    // Undoes the sRGB curve, since the weights below apply to linear light.
    auto linear = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal ratio(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // Symmetric in its arguments; the 0.05 keeps the divisor above zero, and black on white gives
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor standingOut(const QColor &from, const QColor &toward, const QList<QColor> &against, qreal least)
{
    const QColor a = from.toRgb();
    const QColor b = toward.toRgb();
    constexpr int steps = 64;
    // Both ends are tried, nearest to `from` first, so a colour that already suffices is kept.
    for (int i = 0; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        const QColor c = QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                          float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
        // Rounded to whole channels as it will be drawn, then measured.
        const QColor drawn(c.red(), c.green(), c.blue());
        // An empty list passes at once and yields `from`.
        if (std::all_of(against.cbegin(), against.cend(), [&](const QColor &x) { return ratio(drawn, x) >= least; }))
            return drawn;
    }
    // Reached when even `toward` falls short of `least`, so callers cannot count on the ratio.
    return QColor(b.red(), b.green(), b.blue());
}

} // namespace contrast

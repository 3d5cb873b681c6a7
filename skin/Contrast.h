#pragma once

#include <QColor>
#include <QList>

// Contrast as WCAG measures it, and colours chosen by it.
namespace contrast {

// Relative luminance in sRGB, from 0 for black to 1 for white.
qreal luminance(const QColor &c);

// From 1 (the same) to 21 (black on white).
qreal ratio(const QColor &a, const QColor &b);

// The first colour on the way from `from` to `toward` that stands out by at
// least `least` from every colour of `against`; `toward` if none does.
QColor standingOut(const QColor &from, const QColor &toward, const QList<QColor> &against, qreal least);

} // namespace contrast

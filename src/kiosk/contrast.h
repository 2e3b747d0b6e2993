#ifndef CONTRAST_H
#define CONTRAST_H

#include <QColor>

// How far apart two colours stand for an eye, as the web's accessibility
// guidelines (WCAG 2) measure it: the ratio of their relative luminances,
// each plus 0.05, from 1 (the same) to 21 (black on white). Text needs 4.5
// to read in daylight, a mark or a control's part 3 to be seen at all.
namespace Contrast {

const qreal Text = 4.5;
const qreal Mark = 3;

qreal luminance(const QColor &aColour);
qreal ratio(const QColor &aOne, const QColor &aOther);
// aColour made only as much darker or lighter as it takes to stand aRatio
// from aGround, keeping its hue: away from the ground where that is
// possible, else through it to the other side.
QColor against(const QColor &aColour, const QColor &aGround, qreal aRatio);

}

#endif

#include "kiosk/contrast.h"

#include <cmath>

namespace {

// What the ratios are aimed at: a little over each floor, so that rounding
// to whole 8-bit channels never takes a colour back below it.
const qreal Headroom = 1.02;

qreal linear(qreal aChannel)
{
    return aChannel <= 0.04045 ? aChannel / 12.92 : std::pow((aChannel + 0.055) / 1.055, 2.4);
}

qreal encoded(qreal aLinear)
{
    const qreal value = aLinear <= 0.0031308 ? aLinear * 12.92 : 1.055 * std::pow(aLinear, 1 / 2.4) - 0.055;
    return qBound(0.0, value, 1.0);
}

// aColour with its luminance taken to aWanted: scaled down towards black,
// or mixed up towards white, in linear light, so that its hue stays.
QColor withLuminance(const QColor &aColour, qreal aWanted)
{
    const qreal shown = Contrast::luminance(aColour);
    qreal channels[3] = {linear(aColour.redF()), linear(aColour.greenF()), linear(aColour.blueF())};
    for (qreal &channel : channels) {
        if (aWanted < shown)
            channel *= aWanted / shown;
        else if (shown < 1)
            channel += (1 - channel) * (aWanted - shown) / (1 - shown);
    }
    return QColor::fromRgbF(float(encoded(channels[0])), float(encoded(channels[1])), float(encoded(channels[2])),
                            aColour.alphaF());
}

}

namespace Contrast {

qreal luminance(const QColor &aColour)
{
    const QColor rgb = aColour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

qreal ratio(const QColor &aOne, const QColor &aOther)
{
    const qreal one = luminance(aOne) + 0.05;
    const qreal other = luminance(aOther) + 0.05;
    return one > other ? one / other : other / one;
}

QColor against(const QColor &aColour, const QColor &aGround, qreal aRatio)
{
    if (ratio(aColour, aGround) >= aRatio)
        return aColour;
    const qreal wanted = aRatio * Headroom;
    const qreal ground = luminance(aGround) + 0.05;
    const qreal darker = ground / wanted - 0.05;
    const qreal lighter = ground * wanted - 0.05;
    const bool darkerFits = darker >= 0;
    const bool lighterFits = lighter <= 1;
    const bool goDarker = luminance(aColour) <= luminance(aGround) ? darkerFits || !lighterFits : !lighterFits;
    if (goDarker && !darkerFits)
        return QColor(Qt::black);
    if (!goDarker && !lighterFits)
        return QColor(Qt::white);
    QColor shown = withLuminance(aColour.toRgb(), goDarker ? darker : lighter);
    // Whole channels can still leave it a hair short: a step further then.
    const int step = goDarker ? -1 : 1;
    while (ratio(shown, aGround) < aRatio && shown != QColor(goDarker ? Qt::black : Qt::white)) {
        shown.setRgb(qBound(0, shown.red() + step, 255), qBound(0, shown.green() + step, 255),
                     qBound(0, shown.blue() + step, 255), shown.alpha());
    }
    return shown;
}

}

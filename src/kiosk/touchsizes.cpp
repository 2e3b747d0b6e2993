#include "kiosk/touchsizes.h"

#include <QFont>
#include <QFontMetricsF>
#include <QScreen>

#include <cmath>

namespace {

const qreal MmPerInch = 25.4;
// A little over the 9 mm and 2 mm that a finger needs, so that rounding and
// a layout's odd pixel never take a target below them.
const qreal TargetMm = 9.3;
const qreal GapMm = 2.1;
const qreal ListIconMm = 15;
// The desktop's own density, for a screen that tells nothing of its size.
const qreal DesktopDpi = 96;

}

TouchSizes TouchSizes::ofScreen(const QScreen *aScreen)
{
    const QSize size = aScreen->geometry().size();
    bool given = false;
    const qreal inches = qEnvironmentVariable("SITESCHEDULER_SCREEN_INCHES").toDouble(&given);
    if (given && inches > 0)
        return TouchSizes(std::hypot(size.width(), size.height()) / (inches * MmPerInch));
    const QSizeF mm = aScreen->physicalSize();
    if (mm.width() > 0 && mm.height() > 0)
        return TouchSizes(std::hypot(size.width(), size.height()) / std::hypot(mm.width(), mm.height()));
    return TouchSizes(DesktopDpi / MmPerInch);
}

TouchSizes::TouchSizes(qreal aPixelsPerMm) : pixelsPerMm_(aPixelsPerMm)
{
}

qreal TouchSizes::pixelsPerMm() const
{
    return pixelsPerMm_;
}

int TouchSizes::pixels(qreal aMm) const
{
    return int(std::ceil(aMm * pixelsPerMm_));
}

int TouchSizes::target() const
{
    return pixels(TargetMm);
}

int TouchSizes::gap() const
{
    return pixels(GapMm);
}

int TouchSizes::listIcon() const
{
    return pixels(ListIconMm);
}

QFont TouchSizes::withCapHeight(const QFont &aFont, qreal aCapMm) const
{
    const qreal wanted = aCapMm * pixelsPerMm_;
    QFont font = aFont;
    // Capitals are about seven tenths of the pixel size in most faces; the
    // face at hand is measured from there on.
    // A face that reports no capitals stops at four times that.
    int size = qMax(1, int(wanted / 0.75));
    font.setPixelSize(size);
    while (QFontMetricsF(font).capHeight() < wanted && size < 4 * wanted)
        font.setPixelSize(++size);
    return font;
}

#ifndef TOUCHSIZES_H
#define TOUCHSIZES_H

#include <QtGlobal>

class QFont;
class QScreen;

// How large things must be on one screen for a gloved finger and for reading
// at arm's length, in that screen's pixels. A target is at least 9 mm square
// and stands 2 mm from its neighbours; text has capitals at least 3 mm high.
class TouchSizes
{
public:
    // The screen's own report of its size, unless SITESCHEDULER_SCREEN_INCHES
    // gives its diagonal in inches: that setting wins whenever it is set,
    // since a framebuffer that reports no size is taken by the toolkit to be
    // 100 dpi, and the two cannot be told apart.
    static TouchSizes ofScreen(const QScreen *aScreen);

    explicit TouchSizes(qreal aPixelsPerMm);

    qreal pixelsPerMm() const;
    // The fewest whole pixels that are at least aMm millimetres.
    int pixels(qreal aMm) const;
    int target() const;
    int gap() const;
    int listIcon() const;
    // aFont at the smallest pixel size whose capitals are aCapMm high.
    QFont withCapHeight(const QFont &aFont, qreal aCapMm) const;

private:
    qreal pixelsPerMm_;
};

#endif

#ifndef TOUCHSTYLE_H
#define TOUCHSTYLE_H

#include "kiosk/touchsizes.h"

#include <QProxyStyle>

class QStyleOptionSlider;
class QStyleOptionViewItem;

// The application's style, with every part that a finger takes made a
// finger's size: slider handles, the arrows of spin boxes and time edits
// (side by side, apart, each a target), scroll bars, menu rows. A tap on a
// slider's groove moves the handle there rather than by a page.
//
// It is also drawn for daylight: every text of a list or a calendar stands
// at least 4.5:1 from what is behind it, and every mark (a day's coloured
// ground, the selection, a scroll bar's handle, the calendar's month
// arrows) 3:1 from what is beside it. Today carries a bar under its
// number, whichever day is selected.
class TouchStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit TouchStyle(QStyle *aBase);

    void setSizes(const TouchSizes &aSizes);

    using QProxyStyle::polish;
    void polish(QPalette &aPalette) override;

    int pixelMetric(PixelMetric aMetric, const QStyleOption *aOption, const QWidget *aWidget) const override;
    int styleHint(StyleHint aHint, const QStyleOption *aOption, const QWidget *aWidget,
                  QStyleHintReturn *aReturnData) const override;
    QSize sizeFromContents(ContentsType aType, const QStyleOption *aOption, const QSize &aSize,
                           const QWidget *aWidget) const override;
    QRect subControlRect(ComplexControl aControl, const QStyleOptionComplex *aOption, SubControl aSubControl,
                         const QWidget *aWidget) const override;
    void drawComplexControl(ComplexControl aControl, const QStyleOptionComplex *aOption, QPainter *aPainter,
                            const QWidget *aWidget) const override;
    void drawControl(ControlElement aElement, const QStyleOption *aOption, QPainter *aPainter,
                     const QWidget *aWidget) const override;
    QIcon standardIcon(StandardPixmap aIcon, const QStyleOption *aOption, const QWidget *aWidget) const override;

private:
    QColor makeReadable(QStyleOptionViewItem *aItem, const QWidget *aWidget) const;
    void drawTodayBar(const QStyleOptionViewItem &aItem, QPainter *aPainter) const;
    void drawScrollBar(const QStyleOptionSlider *aBar, QPainter *aPainter, const QWidget *aWidget) const;
    void drawSpinBox(const QStyleOptionComplex *aOption, QPainter *aPainter, const QWidget *aWidget) const;
    void drawSpinButton(const QStyleOptionComplex *aOption, QPainter *aPainter, const QWidget *aWidget,
                        SubControl aButton) const;

    TouchSizes sizes;
};

#endif

#ifndef TOUCHSTYLE_H
#define TOUCHSTYLE_H

#include "kiosk/touchsizes.h"

#include <QProxyStyle>

// The application's style, with every part that a finger takes made a
// finger's size: slider handles, the arrows of spin boxes and time edits
// (side by side, apart, each a target), scroll bars, menu rows. A tap on a
// slider's groove moves the handle there rather than by a page.
class TouchStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit TouchStyle(QStyle *aBase);

    void setSizes(const TouchSizes &aSizes);

    int pixelMetric(PixelMetric aMetric, const QStyleOption *aOption, const QWidget *aWidget) const override;
    int styleHint(StyleHint aHint, const QStyleOption *aOption, const QWidget *aWidget,
                  QStyleHintReturn *aReturnData) const override;
    QSize sizeFromContents(ContentsType aType, const QStyleOption *aOption, const QSize &aSize,
                           const QWidget *aWidget) const override;
    QRect subControlRect(ComplexControl aControl, const QStyleOptionComplex *aOption, SubControl aSubControl,
                         const QWidget *aWidget) const override;
    void drawComplexControl(ComplexControl aControl, const QStyleOptionComplex *aOption, QPainter *aPainter,
                            const QWidget *aWidget) const override;

private:
    void drawSpinBox(const QStyleOptionComplex *aOption, QPainter *aPainter, const QWidget *aWidget) const;
    void drawSpinButton(const QStyleOptionComplex *aOption, QPainter *aPainter, const QWidget *aWidget,
                        SubControl aButton) const;

    TouchSizes sizes;
};

#endif

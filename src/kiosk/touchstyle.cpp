#include "kiosk/touchstyle.h"

#include <QAbstractSpinBox>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOption>

TouchStyle::TouchStyle(QStyle *aBase) : QProxyStyle(aBase), sizes(1)
{
}

void TouchStyle::setSizes(const TouchSizes &aSizes)
{
    sizes = aSizes;
}

int TouchStyle::pixelMetric(PixelMetric aMetric, const QStyleOption *aOption, const QWidget *aWidget) const
{
    switch (aMetric) {
    case PM_SliderThickness:
    case PM_SliderControlThickness:
    case PM_SliderLength:
    case PM_ScrollBarExtent:
    case PM_ScrollBarSliderMin:
    case PM_MenuScrollerHeight:
        return sizes.target();
    default:
        return QProxyStyle::pixelMetric(aMetric, aOption, aWidget);
    }
}

int TouchStyle::styleHint(StyleHint aHint, const QStyleOption *aOption, const QWidget *aWidget,
                          QStyleHintReturn *aReturnData) const
{
    switch (aHint) {
    case SH_Slider_AbsoluteSetButtons:
        return Qt::LeftButton;
    case SH_Slider_PageSetButtons:
        return Qt::MiddleButton;
    case SH_ScrollBar_LeftClickAbsolutePosition:
        return true;
    default:
        return QProxyStyle::styleHint(aHint, aOption, aWidget, aReturnData);
    }
}

QSize TouchStyle::sizeFromContents(ContentsType aType, const QStyleOption *aOption, const QSize &aSize,
                                   const QWidget *aWidget) const
{
    const QSize size = QProxyStyle::sizeFromContents(aType, aOption, aSize, aWidget);
    switch (aType) {
    case CT_SpinBox: {
        const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(aOption);
        if (!spin || spin->buttonSymbols == QAbstractSpinBox::NoButtons)
            return size;
        const int frame = 2 * proxy()->pixelMetric(PM_SpinBoxFrameWidth, aOption, aWidget);
        return QSize(aSize.width() + frame + 2 * (sizes.target() + sizes.gap()),
                     qMax(sizes.target(), aSize.height() + frame));
    }
    case CT_MenuItem:
        return QSize(size.width() + sizes.gap(), qMax(size.height(), sizes.target()));
    default:
        return size;
    }
}

// A spin box's two arrows stand side by side at its right end, down first,
// each a target's width and a gap from the other and from the edit field.
QRect TouchStyle::subControlRect(ComplexControl aControl, const QStyleOptionComplex *aOption, SubControl aSubControl,
                                 const QWidget *aWidget) const
{
    const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(aOption);
    if (aControl != CC_SpinBox || !spin || spin->buttonSymbols == QAbstractSpinBox::NoButtons)
        return QProxyStyle::subControlRect(aControl, aOption, aSubControl, aWidget);
    const QRect whole = aOption->rect;
    const int button = qMin(sizes.target(), (whole.width() - 2 * sizes.gap()) / 3);
    const QRect up(whole.right() - button + 1, whole.top(), button, whole.height());
    const QRect down = up.translated(-button - sizes.gap(), 0);
    const QRect frame(whole.topLeft(), QPoint(down.left() - sizes.gap() - 1, whole.bottom()));
    const int frameWidth = spin->frame ? proxy()->pixelMetric(PM_SpinBoxFrameWidth, aOption, aWidget) : 0;
    switch (aSubControl) {
    case SC_SpinBoxUp:
        return visualRect(aOption->direction, whole, up);
    case SC_SpinBoxDown:
        return visualRect(aOption->direction, whole, down);
    case SC_SpinBoxEditField:
        return visualRect(aOption->direction, whole, frame.adjusted(frameWidth, frameWidth, -frameWidth, -frameWidth));
    case SC_SpinBoxFrame:
        return visualRect(aOption->direction, whole, frame);
    default:
        return QRect();
    }
}

void TouchStyle::drawComplexControl(ComplexControl aControl, const QStyleOptionComplex *aOption, QPainter *aPainter,
                                    const QWidget *aWidget) const
{
    const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(aOption);
    if (aControl == CC_SpinBox && spin && spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
        drawSpinBox(aOption, aPainter, aWidget);
        return;
    }
    QProxyStyle::drawComplexControl(aControl, aOption, aPainter, aWidget);
}

void TouchStyle::drawSpinBox(const QStyleOptionComplex *aOption, QPainter *aPainter, const QWidget *aWidget) const
{
    const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(aOption);
    if (spin->frame) {
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(*spin);
        frame.rect = proxy()->subControlRect(CC_SpinBox, spin, SC_SpinBoxFrame, aWidget);
        frame.lineWidth = proxy()->pixelMetric(PM_SpinBoxFrameWidth, spin, aWidget);
        frame.midLineWidth = 0;
        proxy()->drawPrimitive(PE_PanelLineEdit, &frame, aPainter, aWidget);
    }
    drawSpinButton(aOption, aPainter, aWidget, SC_SpinBoxDown);
    drawSpinButton(aOption, aPainter, aWidget, SC_SpinBoxUp);
}

// One arrow as a push button of its own, with a triangle that fills half of
// it, greyed when the spin box cannot step that way.
void TouchStyle::drawSpinButton(const QStyleOptionComplex *aOption, QPainter *aPainter, const QWidget *aWidget,
                                SubControl aButton) const
{
    const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(aOption);
    const bool up = aButton == SC_SpinBoxUp;
    const bool canStep = spin->stepEnabled & (up ? QAbstractSpinBox::StepUpEnabled : QAbstractSpinBox::StepDownEnabled);
    QStyleOptionButton button;
    button.QStyleOption::operator=(*spin);
    button.rect = proxy()->subControlRect(CC_SpinBox, spin, aButton, aWidget);
    button.state &= ~(State_HasFocus | State_Sunken | State_MouseOver);
    if (!canStep)
        button.state &= ~State_Enabled;
    else if (spin->activeSubControls == aButton && (spin->state & State_Sunken))
        button.state |= State_Sunken;
    else
        button.state |= State_Raised;
    proxy()->drawPrimitive(PE_PanelButtonCommand, &button, aPainter, aWidget);

    const QRectF box = button.rect;
    const qreal half = box.height() / 4;
    const QPointF centre = box.center();
    const qreal tip = up ? -half / 2 : half / 2;
    const QPolygonF arrow({QPointF(centre.x() - half, centre.y() - tip), QPointF(centre.x() + half, centre.y() - tip),
                           QPointF(centre.x(), centre.y() + tip)});
    const QPalette::ColorGroup group = (button.state & State_Enabled) ? QPalette::Active : QPalette::Disabled;
    aPainter->save();
    aPainter->setRenderHint(QPainter::Antialiasing);
    aPainter->setPen(Qt::NoPen);
    aPainter->setBrush(spin->palette.color(group, QPalette::ButtonText));
    aPainter->drawPolygon(arrow);
    aPainter->restore();
}

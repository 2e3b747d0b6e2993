#include "kiosk/touchstyle.h"

#include "clock.h"
#include "kiosk/arrowiconengine.h"
#include "kiosk/contrast.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOption>

namespace {

// The selection stands 3:1 from a day's mark, which itself stands 3:1 from
// the ground beside it, so that a selected day shows among marked ones.
const qreal SelectionOnBase = 10;
// Greys above this saturation are colours of their own: a ground in one says
// something about its item, such as a day's events.
const int GreySaturation = 32;
// A scroll bar's groove, a shade under the window so that its length shows.
const int GrooveDarker = 110;

// The day a cell of a calendar's grid stands for, invalid for a cell of
// another view or a heading. The toolkit keeps the cell's date to itself;
// its grid starts on the first of the shown month or on a day of the month
// before, and then runs on one day a cell.
QDate dayOfCell(const QModelIndex &aIndex, const QWidget *aWidget)
{
    const auto *calendar = aWidget ? qobject_cast<const QCalendarWidget *>(aWidget->parentWidget()) : nullptr;
    if (!calendar || !aIndex.isValid())
        return QDate();
    const int firstRow = calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    const int firstColumn = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    if (aIndex.row() < firstRow || aIndex.column() < firstColumn)
        return QDate();
    const int firstDay = aIndex.model()->index(firstRow, firstColumn).data().toInt();
    const QDate firstOfShown(calendar->yearShown(), calendar->monthShown(), 1);
    QDate start = firstDay == 1 ? firstOfShown : firstOfShown.addMonths(-1);
    start.setDate(start.year(), start.month(), firstDay);
    const int columns = aIndex.model()->columnCount() - firstColumn;
    return start.addDays((aIndex.row() - firstRow) * columns + aIndex.column() - firstColumn);
}

}

TouchStyle::TouchStyle(QStyle *aBase) : QProxyStyle(aBase), sizes(1)
{
}

void TouchStyle::setSizes(const TouchSizes &aSizes)
{
    sizes = aSizes;
}

// The toolkit's selection colours read at a desk; in daylight the selection
// is taken darker, and its text as far from it as it needs.
void TouchStyle::polish(QPalette &aPalette)
{
    QProxyStyle::polish(aPalette);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor base = aPalette.color(group, QPalette::Base);
        const QColor selection = Contrast::against(aPalette.color(group, QPalette::Highlight), base, SelectionOnBase);
        aPalette.setColor(group, QPalette::Highlight, selection);
        aPalette.setColor(
            group, QPalette::HighlightedText,
            Contrast::against(aPalette.color(group, QPalette::HighlightedText), selection, Contrast::Text));
    }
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
    if (const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(aOption); bar && aControl == CC_ScrollBar) {
        drawScrollBar(bar, aPainter, aWidget);
        return;
    }
    QProxyStyle::drawComplexControl(aControl, aOption, aPainter, aWidget);
}

void TouchStyle::drawControl(ControlElement aElement, const QStyleOption *aOption, QPainter *aPainter,
                             const QWidget *aWidget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(aOption);
    if (aElement == CE_ItemViewItem && item) {
        QStyleOptionViewItem readable(*item);
        const QColor frame = makeReadable(&readable, aWidget);
        QProxyStyle::drawControl(aElement, &readable, aPainter, aWidget);
        // The item's own mark, kept around the selection in a frame.
        if (frame.isValid()) {
            const QRect cell = item->rect;
            const int width = qMax(1, sizes.gap() / 2);
            aPainter->fillRect(QRect(cell.left(), cell.top(), cell.width(), width), frame);
            aPainter->fillRect(QRect(cell.left(), cell.bottom() - width + 1, cell.width(), width), frame);
            aPainter->fillRect(QRect(cell.left(), cell.top(), width, cell.height()), frame);
            aPainter->fillRect(QRect(cell.right() - width + 1, cell.top(), width, cell.height()), frame);
        }
        if (dayOfCell(item->index, aWidget) == Clock::now().date())
            drawTodayBar(readable, aPainter);
        return;
    }
    QProxyStyle::drawControl(aElement, aOption, aPainter, aWidget);
}

// The calendar's month arrows stand on its month bar, which is drawn in the
// selection colour: they are drawn in the bar's text colour, as large as the
// buttons that hold them.
QIcon TouchStyle::standardIcon(StandardPixmap aIcon, const QStyleOption *aOption, const QWidget *aWidget) const
{
    if ((aIcon == SP_ArrowLeft || aIcon == SP_ArrowRight) && qobject_cast<const QCalendarWidget *>(aWidget)) {
        const QPalette &palette = aWidget->palette();
        const QColor arrow = Contrast::against(palette.color(QPalette::HighlightedText),
                                               palette.color(QPalette::Highlight), Contrast::Mark);
        return QIcon(new ArrowIconEngine(aIcon == SP_ArrowLeft ? Qt::LeftArrow : Qt::RightArrow, arrow));
    }
    return QProxyStyle::standardIcon(aIcon, aOption, aWidget);
}

// Today carries a bar under its number in the number's own colour, which
// stands from every ground a day has (plain, marked, gone by, selected):
// drawn here rather than in the calendar's formats, it stays through the
// formats being filled again, and whichever day is selected.
void TouchStyle::drawTodayBar(const QStyleOptionViewItem &aItem, QPainter *aPainter) const
{
    const QRect cell = aItem.rect;
    const QPalette::ColorRole role = (aItem.state & State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    const int frame = qMax(1, sizes.gap() / 2);
    const int thickness = qMax(2, sizes.gap() / 3);
    const int textBottom = cell.center().y() + QFontMetrics(aItem.font).ascent() / 2 + thickness;
    const int top = qMin(textBottom, cell.bottom() - frame - thickness);
    const int width = qMax(thickness, cell.width() / 2);
    aPainter->fillRect(QRect(cell.center().x() - width / 2, top, width, thickness), aItem.palette.color(role));
}

// One item of a list or a calendar, with its colours taken only as far as it
// takes to read in daylight. A ground of a colour of its own (a day's mark)
// or of an item that cannot be chosen (a day gone by) stands 3:1 from the
// view's ground, and the text 4.5:1 from its own ground. The selection keeps
// the kiosk's one colour, so that a person finds it at a glance; a view that
// selects an item in a colour of its own, to keep the item's mark showing,
// has that colour framing the selection instead: the colour is returned, for
// the frame, invalid when there is none.
QColor TouchStyle::makeReadable(QStyleOptionViewItem *aItem, const QWidget *aWidget) const
{
    QPalette &palette = aItem->palette;
    // The ground is drawn in the view's colour group, the text in the item's.
    const bool viewEnabled = aWidget ? aWidget->isEnabled() : bool(aItem->state & State_Enabled);
    const bool active = aItem->state & State_Active;
    const QPalette::ColorGroup viewGroup
        = !viewEnabled ? QPalette::Disabled : (active ? QPalette::Active : QPalette::Inactive);
    const QPalette::ColorGroup textGroup
        = !(aItem->state & State_Enabled) ? QPalette::Disabled : (active ? QPalette::Active : QPalette::Inactive);
    if (aItem->state & State_Selected) {
        const QColor selection = QApplication::palette(aWidget).color(viewGroup, QPalette::Highlight);
        const QColor given = palette.color(viewGroup, QPalette::Highlight);
        const QColor text = QApplication::palette(aWidget).color(textGroup, QPalette::HighlightedText);
        palette.setColor(QPalette::Highlight, selection);
        palette.setColor(QPalette::HighlightedText, Contrast::against(text, selection, Contrast::Text));
        if (given == selection)
            return QColor();
        return Contrast::against(given, palette.color(viewGroup, QPalette::Base), Contrast::Mark);
    }
    const QColor base = palette.color(viewGroup, QPalette::Base);
    QColor ground = aItem->backgroundBrush.style() == Qt::NoBrush ? base : aItem->backgroundBrush.color();
    const bool telling = ground.hsvSaturation() > GreySaturation || !(aItem->state & State_Enabled);
    if (ground != base && telling) {
        ground = Contrast::against(ground, base, Contrast::Mark);
        aItem->backgroundBrush = ground;
    }
    palette.setColor(QPalette::Text,
                     Contrast::against(palette.color(textGroup, QPalette::Text), ground, Contrast::Text));
    return QColor();
}

// A groove a shade under the window, a handle 3:1 from it, and at each end a
// button with an arrow that fills half of it: the base styles' handles
// hardly stand out from their grooves, and their arrows are a few pixels.
void TouchStyle::drawScrollBar(const QStyleOptionSlider *aBar, QPainter *aPainter, const QWidget *aWidget) const
{
    const QPalette &palette = aBar->palette;
    const QColor groove = palette.color(QPalette::Window).darker(GrooveDarker);
    aPainter->fillRect(aBar->rect, groove);

    const bool across = aBar->orientation == Qt::Horizontal;
    const QColor arrow
        = Contrast::against(palette.color(QPalette::ButtonText), palette.color(QPalette::Button), Contrast::Mark);
    const struct
    {
        SubControl part;
        Qt::ArrowType direction;
    } ends[] = {{SC_ScrollBarSubLine, across ? Qt::LeftArrow : Qt::UpArrow},
                {SC_ScrollBarAddLine, across ? Qt::RightArrow : Qt::DownArrow}};
    for (const auto &end : ends) {
        QStyleOptionButton button;
        button.QStyleOption::operator=(*aBar);
        button.rect = proxy()->subControlRect(CC_ScrollBar, aBar, end.part, aWidget);
        if (button.rect.isEmpty())
            continue;
        button.state &= ~(State_HasFocus | State_Sunken | State_MouseOver | State_On);
        if ((aBar->activeSubControls & end.part) && (aBar->state & State_Sunken))
            button.state |= State_Sunken;
        else
            button.state |= State_Raised;
        proxy()->drawPrimitive(PE_PanelButtonCommand, &button, aPainter, aWidget);
        ArrowIconEngine::draw(aPainter, button.rect, end.direction, arrow);
    }

    // The handle leaves a strip of the groove along each side, so that the
    // two are seen side by side.
    const QRect handle = proxy()->subControlRect(CC_ScrollBar, aBar, SC_ScrollBarSlider, aWidget);
    const int strip = sizes.gap() / 4;
    const QRect shown = across ? handle.adjusted(0, strip, 0, -strip) : handle.adjusted(strip, 0, -strip, 0);
    aPainter->fillRect(shown, Contrast::against(palette.color(QPalette::Dark), groove, Contrast::Mark));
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

#include "kiosk/kioskmode.h"

#include "clock.h"
#include "input/press.h"
#include "kiosk/touchstyle.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QCalendarWidget>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QSet>
#include <QSlider>
#include <QWindow>

namespace {

const qreal TextCapMm = 3.2;
const qreal HeadingCapMm = 4.5;
// A mouse's double click may land as far apart as a finger's double tap:
// about 6 mm, what the kiosk unit widens the toolkit's touch distance to on
// a 7-inch panel. Many single-touch panels present themselves as an absolute
// pointer, whose taps the toolkit takes for a mouse's clicks, double only
// within 5 px: 1 mm there, where a gloved finger's second tap lands a few
// millimetres from its first.
const qreal DoubleTapMm = 6.0;
// The part of an icon-only button that its icon takes.
const qreal ButtonIconShare = 0.6;

// The parts of screens that grow with the events they list, each by its
// screen's class and its own name in the screen's form. In the kiosk they
// scroll, so that the screen never grows past the display.
struct GrowingPart
{
    const char *screen;
    const char *part;
};
const GrowingPart GrowingParts[]
    = {{"MainWindow", "todayPanelLayout"}, {"ShowInfoDialog", "dateLabel"}, {"ShowInfoDialog", "eventList"}};

bool isScreen(const QWidget *aWidget)
{
    return aWidget->isWindow() && (aWidget->windowType() == Qt::Window || aWidget->windowType() == Qt::Dialog);
}

// Where aPart stands in the box layout that holds it, or -1.
int placeIn(QBoxLayout *aHolder, const QObject *aPart)
{
    for (int i = 0; aHolder && i < aHolder->count(); ++i) {
        QLayoutItem *item = aHolder->itemAt(i);
        if (item->layout() == aPart || item->widget() == aPart)
            return i;
    }
    return -1;
}

// aLayout's own widgets, bottom first, as they lie one over another. One
// pass over each list, whatever the number of rows.
QWidgetList widgetsInStackingOrder(const QLayout *aLayout)
{
    QWidgetList stacked;
    QWidget *parent = aLayout->parentWidget();
    if (!parent)
        return stacked;
    QSet<const QObject *> laidOut;
    for (int i = 0; i < aLayout->count(); ++i)
        laidOut.insert(aLayout->itemAt(i)->widget());
    for (QObject *child : parent->children()) {
        if (child->isWidgetType() && laidOut.contains(child))
            stacked << static_cast<QWidget *>(child);
    }
    return stacked;
}

// A label that a screen words for a mouse may give a finger's words too.
void wordForFinger(QWidget *aWidget)
{
    const QVariant words = aWidget->property("touchText");
    if (auto *label = qobject_cast<QLabel *>(aWidget); label && words.isValid())
        label->setText(words.toString());
}

// The scroll area whose content aHolder lays out, or none.
QScrollArea *scrollAreaOf(const QLayout *aHolder)
{
    const QWidget *content = aHolder ? aHolder->parentWidget() : nullptr;
    const QWidget *viewport = content ? content->parentWidget() : nullptr;
    return viewport ? qobject_cast<QScrollArea *>(viewport->parentWidget()) : nullptr;
}

}

KioskMode::KioskMode(QScreen *aScreen, QObject *parent)
    : QObject(parent), screen(aScreen), touch(TouchSizes::ofScreen(aScreen)), desktopFont(QApplication::font())
{
    // The touch style wraps whatever style the application has; a second
    // kiosk on the same application gives the same style its own sizes.
    auto *style = qobject_cast<TouchStyle *>(QApplication::style());
    if (!style) {
        style = new TouchStyle(QApplication::style());
        QApplication::setStyle(style);
    }
    style->setSizes(touch);
    QApplication::setFont(touch.withCapHeight(desktopFont, TextCapMm));
    Press::setMouseDoubleClickDistance(touch.pixels(DoubleTapMm));
    qApp->installEventFilter(this);
}

KioskMode::~KioskMode()
{
    Press::setMouseDoubleClickDistance(0);
    QApplication::setFont(desktopFont);
}

bool KioskMode::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (!aWatched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(aWatched);
    if (auto *box = qobject_cast<QMessageBox *>(widget); box && keepMessageFilled(box, aEvent))
        return true;
    if (aEvent->type() == QEvent::Polish) {
        fitToFinger(widget);
        wordForFinger(widget);
        if (isScreen(widget)) {
            scrollGrowingPart(widget);
            layOut(widget);
            refusePastDays(widget);
        }
    } else if (aEvent->type() == QEvent::Show && isScreen(widget)) {
        fillScreen(widget);
        dragToScroll(widget, true);
    } else if (aEvent->type() == QEvent::Hide && isScreen(widget)) {
        dragToScroll(widget, false);
    }
    return false;
}

void KioskMode::fitToFinger(QWidget *aWidget) const
{
    // A font set on the widget itself marks a heading. Hairline strokes, such
    // as the Today heading's, do not read at arm's length: none is thinner
    // than the regular weight.
    if (aWidget->testAttribute(Qt::WA_SetFont)) {
        QFont heading = touch.withCapHeight(aWidget->font(), HeadingCapMm);
        if (heading.weight() < QFont::Normal)
            heading.setWeight(QFont::Normal);
        aWidget->setFont(heading);
    }
    const int target = touch.target();
    if (auto *button = qobject_cast<QAbstractButton *>(aWidget)) {
        button->setMinimumSize(qMax(button->minimumWidth(), target), qMax(button->minimumHeight(), target));
        if (button->text().isEmpty() && !button->icon().isNull()) {
            const int icon = int(target * ButtonIconShare);
            button->setIconSize(QSize(icon, icon));
        }
    } else if (qobject_cast<QAbstractSpinBox *>(aWidget) || qobject_cast<QSlider *>(aWidget)) {
        aWidget->setMinimumHeight(qMax(aWidget->minimumHeight(), target));
    } else if (auto *list = qobject_cast<QListView *>(aWidget)) {
        list->setIconSize(QSize(touch.listIcon(), touch.listIcon()));
        list->setSpacing(touch.gap());
        // Items are laid out again for the width the screen has when full.
        list->setResizeMode(QListView::Adjust);
    }
}

// Every layout of the screen puts a gap between its targets. The calendar's
// own column is left as it is: the weekday names stand between its month
// bar and its days already, and its height goes to the days.
void KioskMode::layOut(QWidget *aScreen) const
{
    const QList<QLayout *> layouts = aScreen->findChildren<QLayout *>();
    for (QLayout *layout : layouts) {
        if (!qobject_cast<QCalendarWidget *>(layout->parentWidget()))
            spaceOut(layout);
    }
    // A screen that fills the display has no use for a least size, and
    // telling the window system one after the window exists only draws a
    // warning from platforms that have no window manager to tell.
    if (aScreen->layout())
        aScreen->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    QWidget *content = aScreen;
    if (auto *window = qobject_cast<QMainWindow *>(aScreen))
        content = window->centralWidget();
    // Nothing lies beyond the display's edges to keep a target from, and on
    // a short panel the calendar's days need every row of pixels: only text
    // is kept off the sides.
    if (content && content->layout()) {
        const int margin = touch.gap() / 2;
        content->layout()->setContentsMargins(margin, 0, margin, 0);
    }
}

void KioskMode::spaceOut(QLayout *aLayout) const
{
    if (auto *grid = qobject_cast<QGridLayout *>(aLayout)) {
        grid->setHorizontalSpacing(touch.gap());
        grid->setVerticalSpacing(touch.gap());
        return;
    }
    aLayout->setSpacing(touch.gap());
}

// The growing part moves, in its place, into a scroll area that a finger
// drags and that shows its scroll bar while there is more than it shows.
void KioskMode::scrollGrowingPart(QWidget *aScreen) const
{
    for (const GrowingPart &growing : GrowingParts) {
        if (!aScreen->inherits(growing.screen))
            continue;
        QObject *part = aScreen->findChild<QObject *>(QString::fromLatin1(growing.part));
        auto *grownLayout = qobject_cast<QLayout *>(part);
        auto *grownWidget = qobject_cast<QWidget *>(part);
        // The day details show their events as text or as buttons, never both.
        if (grownWidget && grownWidget->isHidden())
            continue;
        QBoxLayout *holder = nullptr;
        if (grownLayout)
            holder = qobject_cast<QBoxLayout *>(grownLayout->parent());
        else if (grownWidget && grownWidget->parentWidget())
            holder = qobject_cast<QBoxLayout *>(grownWidget->parentWidget()->layout());
        // A part that its screen already scrolls is only to follow a finger.
        if (QScrollArea *area = scrollAreaOf(holder)) {
            area->setObjectName(QStringLiteral("kioskScrollArea"));
            continue;
        }
        const int place = placeIn(holder, part);
        if (place < 0)
            continue;

        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        // The content grows with its rows as they are laid out, not later
        // when the scroll area has its turn: squeezed into the height it had,
        // every row would move up, and back down again.
        column->setSizeConstraint(QLayout::SetMinimumSize);
        if (grownLayout) {
            // The layout's widgets are given their new parent in the
            // layout's order, not in the order they lie one over another: a
            // row's button made to lie beneath its texts would come over
            // them. They are stacked again as they lay.
            const QWidgetList stacked = widgetsInStackingOrder(grownLayout);
            holder->takeAt(place);
            column->addLayout(grownLayout);
            for (QWidget *widget : stacked)
                widget->raise();
        } else {
            delete holder->takeAt(place);
            column->addWidget(grownWidget);
        }
        column->addStretch(1);

        auto *area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidgetResizable(true);
        area->setWidget(content);
        holder->insertWidget(place, area, 1);
        area->setObjectName(QStringLiteral("kioskScrollArea"));
    }
}

// The date picker's calendar in the kiosk takes only today and later: the
// days before stand on a ground of their own, as days that cannot be chosen,
// and a tap on one leaves the selection where it was. Today is the program's,
// read as the picker opens.
void KioskMode::refusePastDays(QWidget *aScreen) const
{
    if (!aScreen->inherits("ChooseDatesDialog"))
        return;
    if (auto *calendar = aScreen->findChild<QCalendarWidget *>())
        calendar->setMinimumDate(Clock::now().date());
}

// The screen's scrolled lists follow a finger's drag while it is shown. A
// finger on a list reaches it as the left-button mouse events that the
// toolkit makes of an unclaimed touch, as a mouse's would. The gesture is let
// go when the screen is hidden, before it goes: a list destroyed while it
// holds the gesture leaves the gesture's recognizer behind in Qt for good.
void KioskMode::dragToScroll(QWidget *aScreen, bool aFollow) const
{
    const QList<QScrollArea *> areas = aScreen->findChildren<QScrollArea *>(QStringLiteral("kioskScrollArea"));
    for (QScrollArea *area : areas) {
        QWidget *viewport = area->viewport();
        if (!aFollow) {
            QScroller::ungrabGesture(viewport);
            continue;
        }
        QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
        // A list of a few dozen rows: a flick glides a short way and stops
        // at the ends without springing back.
        QScrollerProperties glide = QScroller::scroller(viewport)->scrollerProperties();
        glide.setScrollMetric(QScrollerProperties::DecelerationFactor, 0.5);
        glide.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                              QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
        QScroller::scroller(viewport)->setScrollerProperties(glide);
    }
}

void KioskMode::fillScreen(QWidget *aScreen) const
{
    if (QWindow *window = aScreen->windowHandle()) {
        window->setScreen(screen);
        window->setFlags(window->flags() | Qt::FramelessWindowHint);
    }
    aScreen->setGeometry(screen->geometry());
    aScreen->setWindowState(aScreen->windowState() | Qt::WindowFullScreen);
}

// A message box sizes itself to its text as it is shown and whenever its
// layout asks, each time after every filter has seen the event: it is made
// to fill the display once it is up, and its layout's requests are answered
// here, without the box's own shrinking.
bool KioskMode::keepMessageFilled(QMessageBox *aBox, const QEvent *aEvent) const
{
    if (aEvent->type() == QEvent::ShowToParent) {
        aBox->setFixedSize(screen->geometry().size());
        fillScreen(aBox);
        return false;
    }
    if (aEvent->type() == QEvent::LayoutRequest && aBox->isVisible() && aBox->layout()) {
        aBox->layout()->activate();
        return true;
    }
    return false;
}

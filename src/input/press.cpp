/*
 * Both of() overloads reduce an event to the same three values, which follows() compares; the
 * mouse distance is one setting for the whole program.
 */
#include "input/press.h"

#include "platform/qtcompat.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>

namespace {

int mouseDoubleClickDistance = 0;

}

Press::Press(QPointF aAt, qint64 aTime, bool aByFinger) : at(aAt), time(aTime), finger(aByFinger)
{
}

Press Press::of(const QMouseEvent *aEvent)
{
    // The toolkit turns a touch that no widget takes into mouse events.
    return Press(QtCompat::globalPosition(aEvent), qint64(aEvent->timestamp()),
                 aEvent->source() != Qt::MouseEventNotSynthesized);
}

Press Press::of(const QTouchEvent *aEvent)
{
    return Press(QtCompat::globalPosition(aEvent), qint64(aEvent->timestamp()), true);
}

void Press::setMouseDoubleClickDistance(int aPixels)
{
    mouseDoubleClickDistance = aPixels;
}

bool Press::byFinger() const
{
    return finger;
}

bool Press::follows(const Press &aFirst) const
{
    // A default Press has time -1, so it pairs with nothing.
    if (time < 0 || aFirst.time < 0 || finger != aFirst.finger)
        return false;
    const QStyleHints *hints = QGuiApplication::styleHints();
    const qint64 sinceFirst = time - aFirst.time;
    // The interval itself is too late: at 400 ms, a press after 399 ms pairs and one after 400 ms
    // does not.
    if (sinceFirst < 0 || sinceFirst >= hints->mouseDoubleClickInterval())
        return false;
    int distance = hints->touchDoubleTapDistance();
    if (!finger)
        distance = mouseDoubleClickDistance > 0 ? mouseDoubleClickDistance : hints->mouseDoubleClickDistance();
    // Each axis is measured alone: at distance 5, a press 5 right and 5 down still pairs.
    return qAbs(at.x() - aFirst.at.x()) <= distance && qAbs(at.y() - aFirst.at.y()) <= distance;
}

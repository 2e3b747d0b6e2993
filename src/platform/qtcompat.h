#ifndef QTCOMPAT_H
#define QTCOMPAT_H

// The calls that differ between Qt 5.15 and Qt 6, each behind one name that
// the rest of the code uses whichever Qt it is built with.

#include <QFont>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QtGlobal>

namespace QtCompat {

// Weight 2 on Qt 5's 0-99 scale, far below Light (25). Qt 6 weighs fonts on
// the 1-1000 OpenType scale, where the old 2 maps to its nearest weight,
// Thin: exactly what Qt 6's deprecated setLegacyWeight(2) would set.
inline void setLegacyWeightTwo(QFont &font)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    font.setWeight(QFont::Thin);
#else
    font.setWeight(2);
#endif
}

// Where a mouse event happened, in its widget and on the screen.
inline QPoint position(const QMouseEvent *aEvent)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return aEvent->position().toPoint();
#else
    return aEvent->pos();
#endif
}

inline QPointF globalPosition(const QMouseEvent *aEvent)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return aEvent->globalPosition();
#else
    return aEvent->screenPos();
#endif
}

// Where the first finger of a touch event is on the screen.
inline QPointF globalPosition(const QTouchEvent *aEvent)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return aEvent->points().isEmpty() ? QPointF() : aEvent->points().first().globalPosition();
#else
    return aEvent->touchPoints().isEmpty() ? QPointF() : aEvent->touchPoints().first().screenPos();
#endif
}

}

#endif

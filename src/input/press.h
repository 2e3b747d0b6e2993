#ifndef PRESS_H
#define PRESS_H

#include <QPointF>
#include <QtGlobal>

class QMouseEvent;
class QTouchEvent;

// One press of a finger or of a mouse button: where on the screen, when by
// the toolkit's time of input events, and whether a finger made it. Two
// presses make a double tap, or a double click, when the second follows the
// first within the toolkit's double-click interval and distance.
class Press
{
public:
    Press() = default;
    static Press of(const QMouseEvent *aEvent);
    static Press of(const QTouchEvent *aEvent);

    // The distance, in pixels, within which two presses of a mouse button
    // make a double click, in place of the toolkit's; 0 gives the toolkit's
    // back. Qt 6.4 has no setter for its own distance.
    static void setMouseDoubleClickDistance(int aPixels);

    bool byFinger() const;
    // Whether this press makes a double tap or click with aFirst: the same
    // kind of press, soon enough after it and near enough to it.
    bool follows(const Press &aFirst) const;

private:
    Press(QPointF aAt, qint64 aTime, bool aByFinger);

    QPointF at;
    qint64 time = -1;
    bool finger = false;
};

#endif

#include "firstpaint.h"

#include <QEvent>
#include <QTimer>

bool FirstPaint::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aEvent->type() == QEvent::Paint && !painted) {
        painted = true;
        aWatched->removeEventFilter(this);
        QTimer::singleShot(0, this, then);
    }
    return false;
}

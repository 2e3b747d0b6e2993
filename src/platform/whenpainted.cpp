/*
 * An event filter catches the widget's first paint and queues the callback.
 */
#include "platform/whenpainted.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

WhenPainted::WhenPainted(QWidget *aWidget, std::function<void()> aThen) : QObject(aWidget), then(std::move(aThen))
{
    aWidget->installEventFilter(this);
}

bool WhenPainted::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aEvent->type() == QEvent::Paint) {
        aWatched->removeEventFilter(this);
        // The filter runs before the widget paints, so calling directly would delay it.
        QTimer::singleShot(0, this, [this] { then(); });
    }
    return false;
}

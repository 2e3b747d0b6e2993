#include "firstpaint.h"

#include <QDialog>
#include <QElapsedTimer>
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

double msToFirstPaint(const std::function<QDialog *()> &aMake)
{
    QElapsedTimer clock;
    clock.start();
    QDialog *screen = aMake();
    double painted = 0;
    FirstPaint done(screen, [&] {
        painted = clock.nsecsElapsed() / 1e6;
        screen->reject();
    });
    screen->exec();
    delete screen;
    return painted;
}

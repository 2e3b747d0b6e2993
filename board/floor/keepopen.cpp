// The board's own ending for the plain start-up window: where the
// benchmarks' window quits once painted, this one says so on its standard
// error (the journal's) and stays open, as the program's main window does,
// until it is crashed or stopped. Only what startup_plain.cpp calls.

#include "firstpaint.h"

#include <QEvent>
#include <QTimer>

#include <cstdio>

bool FirstPaint::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aEvent->type() == QEvent::Paint && !painted) {
        painted = true;
        aWatched->removeEventFilter(this);
        QTimer::singleShot(0, this, then);
    }
    return false;
}

std::function<void()> quitOncePainted(QWidget * /*aWindow*/, int /*argc*/, char * /*argv*/[])
{
    return [] {
        std::fputs("startup_plain: painted\n", stderr);
        std::fflush(stderr);
    };
}

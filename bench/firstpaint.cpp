/*
 * Catches a widget's first paint with an event filter, then runs a callback from the event loop.
 * Two callers use that callback to end a dialog's modal loop, after timing or picturing it; a
 * third hands back a callback that quits the application.
 */
#include "firstpaint.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QPixmap>
#include <QTimer>

bool FirstPaint::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aEvent->type() == QEvent::Paint && !painted) {
        painted = true;
        aWatched->removeEventFilter(this);
        // The filter sees the event before the widget does, so the call waits for the event loop,
        // by when the paint is over. Returning false below lets the widget paint.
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

std::function<void()> quitOncePainted(QWidget *aWindow, int argc, char *argv[])
{
    const QString picture = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    return [aWindow, picture] {
        if (!picture.isEmpty())
            aWindow->grab().save(picture, "PNG");
        QApplication::quit();
    };
}

bool savePicture(const std::function<QDialog *()> &aMake, const QString &aFile)
{
    QDialog *screen = aMake();
    bool saved = false;
    FirstPaint done(screen, [&] {
        saved = screen->grab().save(aFile, "PNG");
        screen->reject();
    });
    screen->exec();
    delete screen;
    return saved;
}

#include "input/tapguard.h"

#include <QCoreApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTouchEvent>

TapGuard::TapGuard(QObject *parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool TapGuard::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    switch (aEvent->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // Every screen but the main window is a dialog. The second tap of a
        // double tap that opened one would land on what the new screen has
        // under the finger, and one that closed a screen on the screen beneath.
        if (aWatched->isWidgetType() && qobject_cast<QDialog *>(aWatched))
            screenChanged = true;
        return false;
    case QEvent::TouchBegin:
        if (!aWatched->isWindowType() || !holdsBack(Press::of(static_cast<QTouchEvent *>(aEvent))))
            return false;
        // Taken, so that the toolkit makes no mouse press of it either.
        aEvent->accept();
        return true;
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (!aWatched->isWindowType() || held != Held::Finger)
            return false;
        if (aEvent->type() != QEvent::TouchUpdate)
            held = Held::Nothing;
        aEvent->accept();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        if (!aWatched->isWindowType())
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(aEvent);
        // The mouse events that the toolkit makes of a touch go with it.
        if (mouse->source() != Qt::MouseEventNotSynthesized)
            return held == Held::Finger;
        if (aEvent->type() == QEvent::MouseButtonPress)
            return holdsBack(Press::of(mouse));
        if (held != Held::MouseButton)
            return false;
        if (aEvent->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
            held = Held::Nothing;
        return true;
    }
    default:
        return false;
    }
}

bool TapGuard::holdsBack(const Press &aPress)
{
    const bool through = screenChanged && aPress.follows(lastPress);
    lastPress = aPress;
    if (!through) {
        screenChanged = false;
        held = Held::Nothing;
        return false;
    }
    // The guard stays up: a third quick tap on the spot is held back too.
    held = aPress.byFinger() ? Held::Finger : Held::MouseButton;
    return true;
}

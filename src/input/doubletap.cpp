/*
 * Pairs the presses that reach a view's viewport. A left press is remembered as the first; one
 * that follows it on the same item becomes the second, and its release emits doubleTapped(). The
 * filter takes no event from the view.
 */
#include "input/doubletap.h"

#include "platform/qtcompat.h"

#include <QAbstractItemView>
#include <QMouseEvent>

DoubleTap::DoubleTap(QAbstractItemView *aView) : QObject(aView), view(aView)
{
    view->viewport()->installEventFilter(this);
}

bool DoubleTap::eventFilter(QObject *, QEvent *aEvent)
{
    switch (aEvent->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(aEvent);
        if (mouse->button() != Qt::LeftButton)
            break;
        const Press press = Press::of(mouse);
        const QModelIndex item = view->indexAt(QtCompat::position(mouse));
        if (item.isValid() && item == firstItem && press.follows(firstPress)) {
            secondItem = item;
            // The pair is used up, so a quick third tap begins a new one.
            firstItem = QPersistentModelIndex();
            firstPress = Press();
        } else {
            firstItem = item;
            firstPress = press;
            secondItem = QPersistentModelIndex();
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        // The view's doubleClicked() takes this one.
        firstItem = QPersistentModelIndex();
        secondItem = QPersistentModelIndex();
        break;
    case QEvent::MouseButtonRelease:
        if (secondItem.isValid() && static_cast<QMouseEvent *>(aEvent)->button() == Qt::LeftButton) {
            const QModelIndex item = secondItem;
            // Cleared before the signal, since a slot may run an event loop that brings events
            // back here.
            secondItem = QPersistentModelIndex();
            emit doubleTapped(item);
        }
        break;
    default:
        break;
    }
    return false;
}

#ifndef DOUBLETAP_H
#define DOUBLETAP_H

#include "input/press.h"

#include <QObject>
#include <QPersistentModelIndex>

class QAbstractItemView;

// Makes a double tap of two taps on one item of a view that the toolkit
// makes no double click of: Qt 6.4 loses the double click of a finger whose
// second tap lands even a pixel away from its first. A double click that the
// toolkit does make is left to the view's own doubleClicked().
class DoubleTap : public QObject
{
    Q_OBJECT

public:
    explicit DoubleTap(QAbstractItemView *aView);

signals:
    // At the release of the second tap.
    void doubleTapped(const QModelIndex &aItem);

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    QAbstractItemView *view;
    Press firstPress;
    QPersistentModelIndex firstItem;
    // The item of a second tap that is down, and that the toolkit has not
    // made a double click of.
    QPersistentModelIndex secondItem;
};

#endif

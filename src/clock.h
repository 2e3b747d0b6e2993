#ifndef CLOCK_H
#define CLOCK_H

#include <QDateTime>
#include <QMetaObject>

#include <functional>

class QObject;

// The program's one reading of the time of day. Tests pin it to a fixed
// moment so that nothing they check depends on when they run.
namespace Clock {

QDateTime now();
void pin(const QDateTime &aMoment);
void unpin();
// Calls aReaction, for as long as aContext lives, each time the clock is
// pinned, moved or unpinned: what follows the clock reads it again then.
QMetaObject::Connection whenSet(QObject *aContext, std::function<void()> aReaction);

}

#endif

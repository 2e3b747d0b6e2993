#ifndef CLOCK_H
#define CLOCK_H

#include <QDateTime>

// The program's one reading of the time of day. Tests pin it to a fixed
// moment so that nothing they check depends on when they run.
namespace Clock {

QDateTime now();
void pin(const QDateTime &aMoment);
void unpin();

}

#endif

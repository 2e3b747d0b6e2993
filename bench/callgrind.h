#ifndef CALLGRIND_H
#define CALLGRIND_H

#include <QByteArray>

// Instructions counted by valgrind's callgrind: repeatable where time is
// not. Runs the shell command under callgrind with the given options and
// returns the count it reports, or 0 when it reports none.
double callgrindInstructions(const QByteArray &aOptions, const QByteArray &aCommand);

#endif

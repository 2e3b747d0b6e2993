#ifndef LAUNCH_H
#define LAUNCH_H

#include <QByteArray>
#include <QList>

// The wall time, in milliseconds, of one run of a program from its start
// to its end: aCommand is the program's path and its arguments. A program
// that does not end with status 0 ends the benchmark, since its figure
// would mean nothing.
double launchedMs(const QList<QByteArray> &aCommand);

#endif

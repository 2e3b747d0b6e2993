#ifndef SCHEDULETEXT_H
#define SCHEDULETEXT_H

#include <QString>

// Everything the person is told about the kept schedule, in one place.
namespace ScheduleText {

QString title();
// A file that could not be used, why, and where it was moved.
QString unusable(const QString &aPath, const QString &aWhy, const QString &aMovedTo);
QString damaged();
QString newer();
QString folder();
QString noPermission();
// A file that could not be used and could not be moved aside either.
QString notMoved(const QString &aPath, const QString &aWhy);
QString inUse(const QString &aPath);
QString noDriver();
// No file could be made, or the one there cannot be written for now.
QString cannotMake(const QString &aPath);
QString notKept(const QString &aPath, const QString &aWhy);
QString diskFull();
QString writeFailed();
// The line that stays on the main window while events are not kept, with
// the first part of what the person was told about it.
QString notKeeping(const QString &aTold);

}

#endif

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
// The file was read but cannot be written for now, or cannot be made.
QString notWritable(const QString &aPath);
QString notKept(const QString &aPath, const QString &aWhy);
QString diskFull();
QString readOnly();
QString writeFailed();

}

#endif

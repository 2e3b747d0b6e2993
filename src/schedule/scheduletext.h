#ifndef SCHEDULETEXT_H
#define SCHEDULETEXT_H

#include <QString>

// Everything the person is told about the kept schedule, in one place.
namespace ScheduleText {

QString title();
// A file that could not be used, why, where it was moved, and how its
// events can be had again.
QString unusable(const QString &aPath, const QString &aWhy, const QString &aMovedTo);
QString damaged();
QString newer();
// A schedule of this version whose layout is not this version's.
QString wrongShape();
// A file that could not be used and could not be moved aside either.
QString notMoved(const QString &aPath, const QString &aWhy);
// aHolder is the process that holds the file, 0 when it is not known.
QString inUse(const QString &aPath, qint64 aHolder);
QString noDriver();
// No file could be made, or the one there cannot be written for now.
QString cannotMake(const QString &aPath, const QString &aWhy);
QString notKept(const QString &aPath, const QString &aWhy);
QString diskFull();
QString writeFailed(int aCode);
QString readFailed(int aCode);
QString readOnlyDisk();
// aUser is the user the program runs as.
QString permissionDenied(const QString &aUser);
QString heldElsewhere(qint64 aHolder);
// A file that is left where it is because the system would not let it be
// read.
QString notRead(const QString &aPath, const QString &aWhy);
QString unreadable(const QString &aUser);
// An SQLite database that this program did not make.
QString notOurs(const QString &aPath);
// Events whose hours or day cannot be shown.
QString leftOut(const QString &aPath, int aCount);

// A path refused at start, in one line, and why.
QString refused(const QString &aPath, const QString &aWhy);
QString isFolder();
QString isPipe();
QString isDevice();
QString isSocket();
QString isNoFile();
QString notSqlite();
QString danglingLink();
QString foreignLink();
QString noFolder(const QString &aFolder);
QString nameTooLong(int aLongest);
QString cannotLook(const QString &aWhy);
// The line that stays on the main window while events are not kept, with
// the first part of what the person was told about it.
QString notKeeping(const QString &aTold);

}

#endif

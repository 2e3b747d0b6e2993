/*
 * Builds the messages about the kept schedule, each passed through text() for translation and then
 * filled with paths, reasons and numbers. There are two sorts: whole messages, and short clauses
 * that begin in lower case and have no full stop, because they are put after a colon inside a
 * whole message. Many whole messages have a first paragraph that says what happened and a second,
 * after an empty line, that says what becomes of the events. notKeeping() relies on that division.
 * Nothing is stored here; each call builds its string anew.
 */
#include "schedule/scheduletext.h"

#include <QCoreApplication>

namespace ScheduleText {

namespace {

// Looks the words up in the translation context "Schedule". A count of 0 or more replaces %n and
// selects the plural form; the default of -1 means that the message has no count.
QString text(const char *aText, int aCount = -1)
{
    return QCoreApplication::translate("Schedule", aText, nullptr, aCount);
}

}

QString title()
{
    return text("Schedule");
}

// The three values go in with one call of arg(), so a path that itself contains "%2" is left as it
// is; chained calls would put the reason into it. %3 stands twice in the text and both places are
// filled.
QString unusable(const QString &aPath, const QString &aWhy, const QString &aMovedTo)
{
    return text("The schedule in %1 could not be used: %2.\n\n"
                "The old file is set aside, unchanged, as %3. Its events are not in the new schedule, which "
                "starts empty. To get them back, end the program and start it with --schedule %3: a Site "
                "Scheduler that can read that file shows them (a newer version, or this one once SQLite's "
                "own tools have mended a damaged file).")
        .arg(aPath, aWhy, aMovedTo);
}

// A clause for the aWhy of a message such as unusable(), which gives "could not be used: it is
// damaged, or it is not a schedule." A capital or a full stop here would spoil that sentence.
QString damaged()
{
    return text("it is damaged, or it is not a schedule");
}

QString newer()
{
    return text("it was made by a newer version of Site Scheduler");
}

QString wrongShape()
{
    return text("it is a schedule of this version whose tables are not as this version makes them, "
                "so no event could be kept in it");
}

QString notMoved(const QString &aPath, const QString &aWhy)
{
    return text("The schedule in %1 could not be used: %2. It could not be moved aside either.\n\n"
                "Events made now are not kept: they are gone when the program ends.")
        .arg(aPath, aWhy);
}

// The holder's clause comes from heldElsewhere(): 4711 gives "is in use: another program (process
// 4711) holds it, most likely another Site Scheduler."
QString inUse(const QString &aPath, qint64 aHolder)
{
    return text("The schedule in %1 is in use: %2, most likely another Site Scheduler.\n\n"
                "Events made here are not kept: they are gone when the program ends. To keep them, end that "
                "program and start this one again, or start it with another file after --schedule.")
        .arg(aPath, heldElsewhere(aHolder));
}

QString noDriver()
{
    return text("Events cannot be kept: Qt's SQLite driver is not installed.\n\n"
                "Events made now are gone when the program ends.");
}

// Unlike notMoved() and notRead(), this promises that the events are kept once the file can be
// written, so it fits only a failure after which writing is tried again.
QString cannotMake(const QString &aPath, const QString &aWhy)
{
    return text("The schedule in %1 cannot be written for now: %2.\n\n"
                "Events made now stay until the program ends, and are kept as soon as the file can be written: "
                "the program tries again at each Accept.")
        .arg(aPath, aWhy);
}

QString notKept(const QString &aPath, const QString &aWhy)
{
    return text("This event is not kept in %1: %2.\n\n"
                "It stays until the program ends. The program tries again to keep it at the next Accept.")
        .arg(aPath, aWhy);
}

QString diskFull()
{
    return text("the disk is full");
}

QString writeFailed(int aCode)
{
    return text("the file could not be written (SQLite's error %1)").arg(aCode);
}

QString readFailed(int aCode)
{
    return text("the file could not be read (SQLite's error %1)").arg(aCode);
}

QString readOnlyDisk()
{
    return text("the disk it is on is read-only");
}

QString permissionDenied(const QString &aUser)
{
    return text("permission denied for user %1, whom the program runs as: that user may not change the file "
                "or its folder")
        .arg(aUser);
}

QString heldElsewhere(qint64 aHolder)
{
    // Zero or less means that the process is not known, and no number is shown.
    if (aHolder <= 0)
        return text("another program holds it");
    return text("another program (process %1) holds it").arg(aHolder);
}

QString notRead(const QString &aPath, const QString &aWhy)
{
    return text("The schedule in %1 could not be read: %2. It is left where it is, as it is.\n\n"
                "Events made now are not kept: they are gone when the program ends.")
        .arg(aPath, aWhy);
}

QString unreadable(const QString &aUser)
{
    return text("permission denied for user %1, whom the program runs as: that user may not read the file").arg(aUser);
}

QString notOurs(const QString &aPath)
{
    return text("%1 is a database of another program, not a schedule. It is left where it is, as it is.\n\n"
                "Events made now are not kept: they are gone when the program ends. "
                "Start the program with another file after --schedule to keep them.")
        .arg(aPath);
}

// The count fills %n inside text(), before arg() puts in the path: 3 gives "those 3 are not
// shown".
QString leftOut(const QString &aPath, int aCount)
{
    return text("Some events in the schedule in %1 hold an hour outside 0 to 24 or a day that is no date: "
                "those %n are not shown. They stay in the file as they are.",
                aCount)
        .arg(aPath);
}

// Kept free of line breaks for the command line. With isFolder() as the reason it reads "cannot
// hold the schedule: it is a folder. Nothing was changed there".
QString refused(const QString &aPath, const QString &aWhy)
{
    return text("sitescheduler: %1 cannot hold the schedule: %2. Nothing was changed there; "
                "choose another file with --schedule.")
        .arg(aPath, aWhy);
}

QString isFolder()
{
    return text("it is a folder");
}

QString isPipe()
{
    return text("it is a named pipe (FIFO)");
}

QString isDevice()
{
    return text("it is a device");
}

QString isSocket()
{
    return text("it is a socket");
}

QString isNoFile()
{
    return text("it is not a regular file");
}

QString notSqlite()
{
    return text("it is a file that is not a schedule (it does not begin as an SQLite database)");
}

QString danglingLink()
{
    return text("it is a link to a file that does not exist");
}

QString foreignLink()
{
    return text("it is a link, and not to a regular file of the user's own");
}

QString noFolder(const QString &aFolder)
{
    return text("the folder %1 does not exist").arg(aFolder);
}

// The limit is in bytes of the encoded name, not in characters, so a name with accented letters
// may reach it sooner than its length suggests.
QString nameTooLong(int aLongest)
{
    return text("its name is too long for the files kept beside it: at most %1 bytes here").arg(aLongest);
}

QString cannotLook(const QString &aWhy)
{
    return text("it cannot be looked at: %1").arg(aWhy);
}

// Keeps what comes before the first empty line, or the whole text if there is none. From
// noDriver() it makes "Events made now are not kept. Events cannot be kept: Qt's SQLite driver is
// not installed." A message whose first paragraph does not make sense alone would read badly here.
QString notKeeping(const QString &aTold)
{
    return text("Events made now are not kept. %1").arg(aTold.section(QStringLiteral("\n\n"), 0, 0));
}

}

#include "schedule/scheduletext.h"

#include <QCoreApplication>

namespace ScheduleText {

namespace {

QString text(const char *aText)
{
    return QCoreApplication::translate("Schedule", aText);
}

}

QString title()
{
    return text("Schedule");
}

QString unusable(const QString &aPath, const QString &aWhy, const QString &aMovedTo)
{
    return text("The schedule in %1 could not be used: %2.\n\n"
                "The program started with an empty schedule. The old file is kept, unchanged, as %3.")
        .arg(aPath, aWhy, aMovedTo);
}

QString damaged()
{
    return text("it is damaged, or it is not a schedule");
}

QString newer()
{
    return text("it was made by a newer version of Site Scheduler");
}

QString folder()
{
    return text("it is a folder");
}

QString noPermission()
{
    return text("the program may not read it");
}

QString notMoved(const QString &aPath, const QString &aWhy)
{
    return text("The schedule in %1 could not be used: %2. It could not be moved aside either.\n\n"
                "Events made now are not kept: they are gone when the program ends.")
        .arg(aPath, aWhy);
}

QString inUse(const QString &aPath)
{
    return text("The schedule in %1 is in use by another Site Scheduler.\n\n"
                "Events made here are not kept: they are gone when the program ends.")
        .arg(aPath);
}

QString noDriver()
{
    return text("Events cannot be kept: Qt's SQLite driver is not installed.\n\n"
                "Events made now are gone when the program ends.");
}

QString cannotMake(const QString &aPath)
{
    return text("The schedule in %1 cannot be written for now.\n\n"
                "Events made now stay until the program ends, and are kept as soon as the file can be written: "
                "the program tries again at each Accept.")
        .arg(aPath);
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

QString writeFailed()
{
    return text("the file could not be written");
}

QString notKeeping(const QString &aTold)
{
    return text("Events made now are not kept. %1").arg(aTold.section(QStringLiteral("\n\n"), 0, 0));
}

}

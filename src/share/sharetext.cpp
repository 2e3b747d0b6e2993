/*
 * Turns the state of the schedule's sharing into finished sentences for the screen and the
 * journal. Callers pass in the times, counts and reasons, the present moment included, so nothing
 * here reads a clock or keeps state. Each sentence is looked up for translation first and filled
 * in afterwards.
 */
#include "share/sharetext.h"

#include "datetext.h"

#include <QCoreApplication>

namespace {

QString tr(const char *aText)
{
    return QCoreApplication::translate("ShareText", aText);
}

// The hour alone for today, with the day for any other.
QString moment(const QDateTime &aWhen, const QDateTime &aNow)
{
    // Both moments are compared as local dates: at two hours ahead of UTC, 23:30 UTC is already
    // 01:30 of the next day.
    const QDateTime when = aWhen.toLocalTime();
    const QString time = when.toString(QStringLiteral("HH:mm"));
    return when.date() == aNow.toLocalTime().date() ? time : tr("%1 on %2").arg(time, dateText(when.date()));
}

} // namespace

namespace ShareText {

QString sharing()
{
    return tr("Sharing the schedule with the site's calendar.");
}

QString sharedAt(const QDateTime &aWhen, const QDateTime &aNow)
{
    return tr("Shared with the site's calendar at %1.").arg(moment(aWhen, aNow));
}

QString changeOverruled()
{
    return tr("The change made on this board was not kept: the event was changed or removed elsewhere while it "
              "was open, and the server's version stands.");
}

QString removalOverruled()
{
    return tr("The event was not removed on this board: it was changed or removed elsewhere while it was open, "
              "and the server's version stands.");
}

QString notShared(const QDateTime &aSince, const QString &aWhy, const QDateTime &aNow)
{
    if (aSince.isNull())
        return tr("Not shared yet. %1 Trying again.").arg(aWhy);
    // Both values go in with one call, so a percent sign and digit inside the reason is not taken
    // for a place to fill.
    return tr("Not shared since %1. %2 Trying again.").arg(moment(aSince, aNow), aWhy);
}

QString leftOut(int aCount)
{
    return aCount == 1 ? tr("1 event of the site's calendar could not be read and is not shown.")
                       : tr("%1 events of the site's calendar could not be read and are not shown.").arg(aCount);
}

QString journalFailure(const QString &aWhy)
{
    return tr("sitescheduler: the schedule is not shared for now: %1").arg(aWhy);
}

QString malformed(const QString &aHref, const QString &aWhy)
{
    return tr("sitescheduler: %1 of the site's calendar is left out: %2").arg(aHref, aWhy);
}

}

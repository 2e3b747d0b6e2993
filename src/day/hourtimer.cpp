#include "day/hourtimer.h"

#include "clock.h"

#include <QTimer>

namespace {

const int LongestWaitMs = 60 * 1000;

QDateTime fullHour(const QDateTime &aMoment)
{
    return QDateTime(aMoment.date(), QTime(aMoment.time().hour(), 0));
}

}

HourTimer::HourTimer(QObject *parent) : QObject(parent), timer(new QTimer(this)), hourSeen(fullHour(Clock::now()))
{
    timer->setSingleShot(true);
    // A coarse timer may fire minutes late over an hour's wait.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &HourTimer::check);
    Clock::whenSet(this, [this] { check(); });
    waitForNextHour();
}

void HourTimer::check()
{
    const QDateTime hour = fullHour(Clock::now());
    if (hour != hourSeen) {
        hourSeen = hour;
        emit hourBegan();
    }
    waitForNextHour();
}

// The wait is counted on the local time of day, which is what the rows
// show, whatever the zone's distance from UTC.
void HourTimer::waitForNextHour()
{
    const QTime time = Clock::now().time();
    const int intoHour = (time.minute() * 60 + time.second()) * 1000 + time.msec();
    timer->start(qMin(LongestWaitMs, 3600 * 1000 - intoHour));
}

#ifndef SHAREDCALENDAR_H
#define SHAREDCALENDAR_H

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QTimer>

// The site's calendar as the share's benchmarks fill radicale with it, and
// how long their event loop was kept from anything else.
namespace SharedCalendar {

// The first day of the calendar's events: they take the year from it, a
// few on each day, in its zone (Europe/Berlin).
QDate firstDay();
// A whole calendar of aCount events as the board writes them, in its zone
// with the zone's VTIMEZONE once, which radicale takes as one object for
// each event.
QByteArray of(int aCount);

}

// The largest gap between the firings of a 1 ms timer: how long the event
// loop of this process was kept from anything else.
class StallMeter
{
public:
    StallMeter();
    // Closes the gap still open, when the measured work ended before the
    // timer could fire again.
    void tick();
    double longest() const { return double(longestGap) / 1e6; }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longestGap = 0;
};

#endif

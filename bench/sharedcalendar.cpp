/*
 * Builds one large calendar by writing a calendar for each event and cutting out its parts, and
 * measures the longest gap between timer firings.
 */
#include "sharedcalendar.h"

#include "share/calendarobject.h"

#include <QTimeZone>

#include <algorithm>

QDate SharedCalendar::firstDay()
{
    return QDate(2031, 5, 13);
}

QByteArray SharedCalendar::of(int aCount)
{
    const QTimeZone zone("Europe/Berlin");
    QByteArray events;
    QByteArray timezone;
    for (int n = 0; n < aCount; ++n) {
        CalendarObject::BoardEvent event;
        event.id = QStringLiteral("bench-%1").arg(n);
        event.type = QStringLiteral("concrete");
        event.typeName = QStringLiteral("Pour concrete");
        // Event 365 falls on the first day again, from 11 to 13, where event 0 ran from 6 to 8.
        event.day = firstDay().addDays(n % 365);
        event.startHour = 6 + n % 10;
        event.endHour = event.startHour + 2;
        const QByteArray text = CalendarObject(event, zone).text();
        const qsizetype begin = text.indexOf("BEGIN:VEVENT");
        const qsizetype end = text.indexOf("END:VEVENT");
        // The cut stops short of the end line, so it is put back.
        events += text.mid(begin, end - begin) + "END:VEVENT\r\n";
        if (timezone.isEmpty()) {
            const qsizetype zoneBegin = text.indexOf("BEGIN:VTIMEZONE");
            const qsizetype zoneEnd = text.indexOf("END:VTIMEZONE");
            if (zoneBegin >= 0 && zoneEnd > zoneBegin)
                timezone = text.mid(zoneBegin, zoneEnd - zoneBegin) + "END:VTIMEZONE\r\n";
        }
    }
    // A count of 0 gives a calendar without events or zone.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Site Scheduler//bench//EN\r\n" + timezone + events
        + "END:VCALENDAR\r\n";
}

StallMeter::StallMeter()
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    // Started before the timer: with last at 0, the first gap counts from here.
    clock.start();
    timer.start();
}

void StallMeter::tick()
{
    const qint64 now = clock.nsecsElapsed();
    longestGap = std::max(longestGap, now - last);
    last = now;
}

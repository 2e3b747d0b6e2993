#ifndef CALENDAROBJECT_H
#define CALENDAROBJECT_H

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

class QTimeZone;
struct icalcomponent_impl;

// One iCalendar object of the shared calendar: a VCALENDAR with its events
// and the zones they name, kept as libical's tree so that what the board
// does not understand travels on unchanged.
//
// A board event becomes one VEVENT whose UID is the event's id in the
// schedule file, SUMMARY the type's name as shown and X-SITESCHEDULER-TYPE
// the type's stable name, from its start hour to its end hour in the
// board's zone (TZID and the zone's VTIMEZONE); end hour 24 is the next
// day's 00:00. The time editor lets an end come before its start: such an
// event is written as running overnight to the end hour of the next day,
// which is how another calendar shows it (17:00 to 08:00 the next
// morning), and carries the board's own hours in X-SITESCHEDULER-START-HOUR
// and X-SITESCHEDULER-END-HOUR so that it comes back to the board as it
// left. Those two are trusted only while the times still say what they
// were written with: once another calendar moves the event, its times win.
class CalendarObject
{
public:
    // An event of the board, in plain values.
    struct BoardEvent
    {
        QString id;
        QString type;
        QString typeName;
        QDate day;
        int startHour = 0;
        int endHour = 0;
    };
    // What one day of an occurrence takes, in the whole hours of the board's
    // zone that cover it: 0 to 24 for a whole day.
    struct Occurrence
    {
        QString uid;
        QString name;
        // The type's stable name, when the board made the event; empty
        // otherwise.
        QString type;
        QDate day;
        int startHour = 0;
        int endHour = 0;
    };

    // A new object for aEvent, at sequence 0, in the board's zone aZone.
    CalendarObject(const BoardEvent &aEvent, const QTimeZone &aZone);
    // Reads an object as a server holds it; error() says what is wrong
    // with one that cannot be read.
    explicit CalendarObject(const QByteArray &aText);
    ~CalendarObject();
    CalendarObject(const CalendarObject &) = delete;
    CalendarObject &operator=(const CalendarObject &) = delete;

    // Empty when the object was read; else why it was not, in plain words.
    QString error() const;
    QByteArray text() const;
    QString uid() const;
    int sequence() const;
    // Every day, from aFrom to aTo, that an occurrence of the object's
    // events takes, ordered by day and start hour.
    QList<Occurrence> occurrences(const QDate &aFrom, const QDate &aTo, const QTimeZone &aZone) const;
    // Moves the event to aEvent's day and hours and gives it aEvent's type,
    // leaving the UID and every other property and component as they were,
    // and counts the change in SEQUENCE.
    void change(const BoardEvent &aEvent, const QTimeZone &aZone);

private:
    icalcomponent_impl *calendar = nullptr;
    // The calendar's first event that is no exception of a series: the one
    // the board changes.
    icalcomponent_impl *event = nullptr;
    QString why;
};

#endif

#include "share/calendarobject.h"

#include "clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>

namespace {

const char ProductId[] = "-//Site Scheduler//Board//EN";
const char TypeProperty[] = "X-SITESCHEDULER-TYPE";
const char StartHourProperty[] = "X-SITESCHEDULER-START-HOUR";
const char EndHourProperty[] = "X-SITESCHEDULER-END-HOUR";
// A series that never ends is followed no further than this many
// occurrences from the days asked for, so that a rule of every second
// cannot hold the board up; and no further than this many before them,
// where libical cannot start a series late (a rule with COUNT).
const int MostOccurrences = 100000;
const int MostSkipped = 1000000;

// A time on the board's wall clock.
struct Wall
{
    QDate date;
    QTime time;
};

bool operator<(const Wall &aLeft, const Wall &aRight)
{
    return aLeft.date < aRight.date || (aLeft.date == aRight.date && aLeft.time < aRight.time);
}

bool operator==(const Wall &aLeft, const Wall &aRight)
{
    return aLeft.date == aRight.date && aLeft.time == aRight.time;
}

// libical stops the program on some errors unless told not to, and a
// server's object is no reason to stop a board.
void keepGoingOnErrors()
{
    icalerror_set_errors_are_fatal(0);
}

QByteArray zoneId(const QTimeZone &aZone)
{
    return aZone.id();
}

// libical's own zones, which it makes from the system's zone database, carry
// a prefix before the zone's name in their TZID; the board names its zone
// plainly, as most calendars do.
bool isZone(const icaltimezone *aZone, const QByteArray &aId)
{
    const char *tzid = icaltimezone_get_tzid(const_cast<icaltimezone *>(aZone));
    if (tzid == nullptr)
        return false;
    const QByteArray named(tzid);
    return named == aId || named.endsWith('/' + aId);
}

// The board's zone as libical knows it, or null when it does not (a POSIX
// rule in TZ, or UTC): then the board writes its times in UTC.
icaltimezone *libicalZone(const QTimeZone &aZone)
{
    const QByteArray id = zoneId(aZone);
    if (id.isEmpty() || id == "UTC")
        return nullptr;
    icaltimezone *zone = icaltimezone_get_builtin_timezone(id.constData());
    if (zone == nullptr || zone == icaltimezone_get_utc_timezone() || icaltimezone_get_component(zone) == nullptr)
        return nullptr;
    return zone;
}

// Resolves a time property's TZID against the zones the object holds, then
// against libical's own, as the standard asks. A zone found in neither
// leaves the time on the board's own wall clock, as a floating time is.
// Every object carries its zone's VTIMEZONE, and libical works out a zone's
// changes anew, from its first rule (1970, often), for each zone object it
// is asked a time of: about a millisecond for every object read. A zone of
// the same text is read once in the process, and kept to its end; a few
// dozen at most, since the objects of one calendar share a handful.
class ZoneCache
{
public:
    ZoneCache() = default;
    ~ZoneCache()
    {
        for (icaltimezone *zone : std::as_const(zones))
            icaltimezone_free(zone, 1);
    }
    ZoneCache(const ZoneCache &) = delete;
    ZoneCache &operator=(const ZoneCache &) = delete;

    // The kept zone of aOwn's text; aOwn itself once the cache is full.
    icaltimezone *of(icaltimezone *aOwn)
    {
        const int MostZones = 64;
        icalcomponent *definition = icaltimezone_get_component(aOwn);
        if (definition == nullptr)
            return aOwn;
        char *text = icalcomponent_as_ical_string_r(definition);
        const QByteArray key(text);
        icalmemory_free_buffer(text);
        const auto found = zones.constFind(key);
        if (found != zones.constEnd())
            return found.value();
        if (zones.size() >= MostZones)
            return aOwn;
        icaltimezone *kept = icaltimezone_new();
        icaltimezone_set_component(kept, icalcomponent_new_clone(definition));
        zones.insert(key, kept);
        return kept;
    }

private:
    QHash<QByteArray, icaltimezone *> zones;
};

icaltimezone *keptZone(icaltimezone *aOwn)
{
    static ZoneCache cache;
    return aOwn == nullptr ? nullptr : cache.of(aOwn);
}

icaltimetype zonedTime(icalcomponent *aCalendar, icalproperty *aProperty, icaltimetype aTime)
{
    if (icaltime_is_null_time(aTime) || aTime.is_date || icaltime_is_utc(aTime))
        return aTime;
    icalparameter *tzid = icalproperty_get_first_parameter(aProperty, ICAL_TZID_PARAMETER);
    if (tzid == nullptr)
        return aTime;
    const char *name = icalparameter_get_tzid(tzid);
    icaltimezone *zone = keptZone(icalcomponent_get_timezone(aCalendar, name));
    if (zone == nullptr)
        zone = icaltimezone_get_builtin_timezone(name);
    if (zone == nullptr)
        zone = icaltimezone_get_builtin_timezone_from_tzid(name);
    return icaltime_set_timezone(&aTime, zone);
}

icaltimetype propertyTime(icalcomponent *aCalendar, icalcomponent *aEvent, icalproperty_kind aKind)
{
    icalproperty *property = icalcomponent_get_first_property(aEvent, aKind);
    if (property == nullptr)
        return icaltime_null_time();
    icaltimetype time = icaltime_null_time();
    switch (aKind) {
    case ICAL_DTSTART_PROPERTY:
        time = icalproperty_get_dtstart(property);
        break;
    case ICAL_DTEND_PROPERTY:
        time = icalproperty_get_dtend(property);
        break;
    case ICAL_RECURRENCEID_PROPERTY:
        time = icalproperty_get_recurrenceid(property);
        break;
    default:
        break;
    }
    return zonedTime(aCalendar, property, time);
}

// A time on the board's wall clock: a date, a floating time and a time in
// the board's own zone as they are written, so that a board event at an hour
// the clocks skip comes back at that hour; any other is converted.
Wall wallOf(icaltimetype aTime, const QTimeZone &aZone)
{
    const QDate date(aTime.year, aTime.month, aTime.day);
    if (aTime.is_date)
        return {date, QTime(0, 0)};
    if (aTime.zone == nullptr || (!icaltime_is_utc(aTime) && isZone(aTime.zone, zoneId(aZone))))
        return {date, QTime(aTime.hour, aTime.minute, aTime.second)};
    const time_t seconds = icaltime_as_timet_with_zone(aTime, aTime.zone);
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(seconds, aZone);
    return {moment.date(), moment.time()};
}

// The board's hour on aDay; hour 24 is the next day's first moment.
Wall boardWall(const QDate &aDay, int aHour)
{
    if (aHour >= 24)
        return {aDay.addDays(1), QTime(0, 0)};
    return {aDay, QTime(std::max(aHour, 0), 0)};
}

Wall boardStart(const CalendarObject::BoardEvent &aEvent)
{
    return boardWall(aEvent.day, aEvent.startHour);
}

// An end before the start runs overnight, to that hour of the next day.
Wall boardEnd(const CalendarObject::BoardEvent &aEvent)
{
    const QDate day = aEvent.endHour < aEvent.startHour ? aEvent.day.addDays(1) : aEvent.day;
    return boardWall(day, aEvent.endHour);
}

// Whether the times alone would not bring the board's hours back.
bool needsBoardHours(const CalendarObject::BoardEvent &aEvent)
{
    return aEvent.endHour < aEvent.startHour || aEvent.startHour >= 24;
}

icalproperty *xProperty(icalcomponent *aEvent, const char *aName)
{
    for (icalproperty *property = icalcomponent_get_first_property(aEvent, ICAL_X_PROPERTY); property != nullptr;
         property = icalcomponent_get_next_property(aEvent, ICAL_X_PROPERTY)) {
        const char *name = icalproperty_get_x_name(property);
        if (name != nullptr && qstricmp(name, aName) == 0)
            return property;
    }
    return nullptr;
}

QString xValue(icalcomponent *aEvent, const char *aName)
{
    icalproperty *property = xProperty(aEvent, aName);
    if (property == nullptr)
        return QString();
    const char *value = icalproperty_get_x(property);
    return value == nullptr ? QString() : QString::fromUtf8(value);
}

void setXValue(icalcomponent *aEvent, const char *aName, const QString &aValue)
{
    icalproperty *property = xProperty(aEvent, aName);
    if (property == nullptr) {
        property = icalproperty_new_x(aValue.toUtf8().constData());
        icalproperty_set_x_name(property, aName);
        icalcomponent_add_property(aEvent, property);
        return;
    }
    icalproperty_set_x(property, aValue.toUtf8().constData());
}

void removeProperties(icalcomponent *aEvent, icalproperty_kind aKind)
{
    icalproperty *property = icalcomponent_get_first_property(aEvent, aKind);
    while (property != nullptr) {
        icalcomponent_remove_property(aEvent, property);
        icalproperty_free(property);
        property = icalcomponent_get_first_property(aEvent, aKind);
    }
}

void removeXProperty(icalcomponent *aEvent, const char *aName)
{
    icalproperty *property = xProperty(aEvent, aName);
    while (property != nullptr) {
        icalcomponent_remove_property(aEvent, property);
        icalproperty_free(property);
        property = xProperty(aEvent, aName);
    }
}

bool holdsZone(icalcomponent *aCalendar, const QByteArray &aId)
{
    for (icalcomponent *zone = icalcomponent_get_first_component(aCalendar, ICAL_VTIMEZONE_COMPONENT); zone != nullptr;
         zone = icalcomponent_get_next_component(aCalendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
        if (tzid != nullptr && aId == icalproperty_get_tzid(tzid))
            return true;
    }
    return false;
}

// The board's zone, named plainly, placed before the events as calendars
// write it, unless the object holds it already.
void addZone(icalcomponent *aCalendar, icaltimezone *aZone, const QByteArray &aId)
{
    if (holdsZone(aCalendar, aId))
        return;
    icalcomponent *zone = icalcomponent_new_clone(icaltimezone_get_component(aZone));
    icalproperty *tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
    if (tzid != nullptr)
        icalproperty_set_tzid(tzid, aId.constData());
    icalcomponent *first = icalcomponent_get_first_component(aCalendar, ICAL_ANY_COMPONENT);
    // libical adds a component only at the end: the events go after it again.
    QList<icalcomponent *> after;
    for (icalcomponent *child = first; child != nullptr;
         child = icalcomponent_get_next_component(aCalendar, ICAL_ANY_COMPONENT))
        after.append(child);
    for (icalcomponent *child : after)
        icalcomponent_remove_component(aCalendar, child);
    icalcomponent_add_component(aCalendar, zone);
    for (icalcomponent *child : after)
        icalcomponent_add_component(aCalendar, child);
}

icaltimetype icalWall(const Wall &aWall)
{
    icaltimetype time = icaltime_null_time();
    time.year = aWall.date.year();
    time.month = aWall.date.month();
    time.day = aWall.date.day();
    time.hour = aWall.time.hour();
    time.minute = aWall.time.minute();
    time.second = aWall.time.second();
    time.is_date = 0;
    return time;
}

// A time property at aWall in the board's zone: local time with the zone's
// TZID where libical knows the zone, UTC where it does not.
icalproperty *timeProperty(icalproperty_kind aKind, const Wall &aWall, const QTimeZone &aZone,
                           const icaltimezone *aKnown)
{
    icaltimetype time = icalWall(aWall);
    if (aKnown == nullptr) {
        const QDateTime moment(aWall.date, aWall.time, aZone);
        time = icaltime_from_timet_with_zone(static_cast<time_t>(moment.toSecsSinceEpoch()), 0,
                                             icaltimezone_get_utc_timezone());
    }
    icalproperty *property
        = aKind == ICAL_DTSTART_PROPERTY ? icalproperty_new_dtstart(time) : icalproperty_new_dtend(time);
    if (aKnown != nullptr)
        icalproperty_add_parameter(property, icalparameter_new_tzid(zoneId(aZone).constData()));
    return property;
}

void stamp(icalcomponent *aEvent)
{
    removeProperties(aEvent, ICAL_DTSTAMP_PROPERTY);
    const icaltimetype now = icaltime_from_timet_with_zone(static_cast<time_t>(Clock::now().toSecsSinceEpoch()), 0,
                                                           icaltimezone_get_utc_timezone());
    icalcomponent_add_property(aEvent, icalproperty_new_dtstamp(now));
}

// Writes aEvent's day, hours and type into the VEVENT aTarget.
void place(icalcomponent *aCalendar, icalcomponent *aTarget, const CalendarObject::BoardEvent &aEvent,
           const QTimeZone &aZone)
{
    icaltimezone *known = libicalZone(aZone);
    if (known != nullptr)
        addZone(aCalendar, known, zoneId(aZone));
    removeProperties(aTarget, ICAL_DTSTART_PROPERTY);
    removeProperties(aTarget, ICAL_DTEND_PROPERTY);
    removeProperties(aTarget, ICAL_DURATION_PROPERTY);
    icalcomponent_add_property(aTarget, timeProperty(ICAL_DTSTART_PROPERTY, boardStart(aEvent), aZone, known));
    icalcomponent_add_property(aTarget, timeProperty(ICAL_DTEND_PROPERTY, boardEnd(aEvent), aZone, known));
    if (needsBoardHours(aEvent)) {
        setXValue(aTarget, StartHourProperty, QString::number(aEvent.startHour));
        setXValue(aTarget, EndHourProperty, QString::number(aEvent.endHour));
    } else {
        removeXProperty(aTarget, StartHourProperty);
        removeXProperty(aTarget, EndHourProperty);
    }
    icalcomponent_set_summary(aTarget, aEvent.typeName.toUtf8().constData());
    setXValue(aTarget, TypeProperty, aEvent.type);
    stamp(aTarget);
}

// The board's hours of an event it made, when its times are still those it
// was written with.
bool boardHours(icalcomponent *aCalendar, icalcomponent *aEvent, const QTimeZone &aZone,
                CalendarObject::BoardEvent *aOut)
{
    bool startRead = false;
    bool endRead = false;
    const int start = xValue(aEvent, StartHourProperty).toInt(&startRead);
    const int end = xValue(aEvent, EndHourProperty).toInt(&endRead);
    if (!startRead || !endRead || start < 0 || start > 24 || end < 0 || end > 24)
        return false;
    const Wall written = wallOf(propertyTime(aCalendar, aEvent, ICAL_DTSTART_PROPERTY), aZone);
    CalendarObject::BoardEvent event;
    event.day = start >= 24 ? written.date.addDays(-1) : written.date;
    event.startHour = start;
    event.endHour = end;
    if (!(boardStart(event) == written))
        return false;
    if (!(boardEnd(event) == wallOf(propertyTime(aCalendar, aEvent, ICAL_DTEND_PROPERTY), aZone)))
        return false;
    *aOut = event;
    return true;
}

int ceilingHour(const QTime &aTime)
{
    return aTime.hour() + (aTime.minute() > 0 || aTime.second() > 0 || aTime.msec() > 0 ? 1 : 0);
}

// The days from aFrom to aTo that the time from aStart to aEnd takes, each
// in whole hours: the start's hour floored, the end's raised, an end at a
// day's first moment the end of the day before.
QList<CalendarObject::Occurrence> cover(const Wall &aStart, const Wall &aEnd, const CalendarObject::Occurrence &aWhat,
                                        const QDate &aFrom, const QDate &aTo)
{
    QList<CalendarObject::Occurrence> days;
    if (!(aStart < aEnd)) {
        if (aStart.date >= aFrom && aStart.date <= aTo) {
            CalendarObject::Occurrence day = aWhat;
            day.day = aStart.date;
            day.startHour = aStart.time.hour();
            day.endHour = ceilingHour(aStart.time);
            days.append(day);
        }
        return days;
    }
    const QDate last = aEnd.time == QTime(0, 0) ? aEnd.date.addDays(-1) : aEnd.date;
    for (QDate date = std::max(aStart.date, aFrom); date <= last && date <= aTo; date = date.addDays(1)) {
        CalendarObject::Occurrence day = aWhat;
        day.day = date;
        day.startHour = date == aStart.date ? aStart.time.hour() : 0;
        day.endHour = date == aEnd.date ? ceilingHour(aEnd.time) : 24;
        days.append(day);
    }
    return days;
}

bool sameMoment(const icaltimetype &aLeft, const icaltimetype &aRight)
{
    if (aLeft.is_date || aRight.is_date)
        return aLeft.year == aRight.year && aLeft.month == aRight.month && aLeft.day == aRight.day;
    return icaltime_as_timet_with_zone(aLeft, aLeft.zone) == icaltime_as_timet_with_zone(aRight, aRight.zone);
}

// A key for a moment, the same for every time that names it.
qint64 momentKey(const icaltimetype &aTime)
{
    return static_cast<qint64>(icaltime_as_timet_with_zone(aTime, aTime.zone));
}

bool holdsMoment(const QList<icaltimetype> &aTimes, const icaltimetype &aTime)
{
    return std::any_of(aTimes.cbegin(), aTimes.cend(),
                       [&aTime](const icaltimetype &aOther) { return sameMoment(aOther, aTime); });
}

// The moments a series leaves out: its EXDATEs, and the occurrences that
// exceptions (events of the same UID with a RECURRENCE-ID) stand in for.
QList<icaltimetype> leftOut(icalcomponent *aCalendar, icalcomponent *aSeries)
{
    QList<icaltimetype> times;
    for (icalproperty *property = icalcomponent_get_first_property(aSeries, ICAL_EXDATE_PROPERTY); property != nullptr;
         property = icalcomponent_get_next_property(aSeries, ICAL_EXDATE_PROPERTY))
        times.append(zonedTime(aCalendar, property, icalproperty_get_exdate(property)));
    const QByteArray uid(icalcomponent_get_uid(aSeries) == nullptr ? "" : icalcomponent_get_uid(aSeries));
    QList<icalcomponent *> exceptions;
    for (icalcomponent *other = icalcomponent_get_first_component(aCalendar, ICAL_VEVENT_COMPONENT); other != nullptr;
         other = icalcomponent_get_next_component(aCalendar, ICAL_VEVENT_COMPONENT)) {
        const char *otherUid = icalcomponent_get_uid(other);
        if (other != aSeries && otherUid != nullptr && uid == otherUid
            && icalcomponent_get_first_property(other, ICAL_RECURRENCEID_PROPERTY) != nullptr)
            exceptions.append(other);
    }
    for (icalcomponent *exception : exceptions)
        times.append(propertyTime(aCalendar, exception, ICAL_RECURRENCEID_PROPERTY));
    return times;
}

// The starts of a series' occurrences from aBegin to a few days past aTo,
// in the series' own zone: its first, its rules' and its RDATEs, less those
// it leaves out.
QList<icaltimetype> starts(icalcomponent *aCalendar, icalcomponent *aSeries, const icaltimetype &aFirst,
                           const QDate &aBegin, const QDate &aTo)
{
    QList<icaltimetype> times{aFirst};
    QSet<qint64> seen{momentKey(aFirst)};
    // A zone's offset moves a time by a day at most.
    const QDate stop = aTo.addDays(2);
    for (icalproperty *property = icalcomponent_get_first_property(aSeries, ICAL_RRULE_PROPERTY); property != nullptr;
         property = icalcomponent_get_next_property(aSeries, ICAL_RRULE_PROPERTY)) {
        const icalrecurrencetype rule = icalproperty_get_rrule(property);
        icalrecur_iterator *iterator = icalrecur_iterator_new(rule, aFirst);
        if (iterator == nullptr)
            continue;
        // A series begun years ago is taken up just before the days asked
        // for, so that its cap counts from there.
        if (rule.count == 0 && QDate(aFirst.year, aFirst.month, aFirst.day) < aBegin) {
            icaltimetype begin = aFirst;
            begin.year = aBegin.year();
            begin.month = aBegin.month();
            begin.day = aBegin.day();
            icalrecur_iterator_set_start(iterator, begin);
        }
        int counted = 0;
        int before = 0;
        while (counted < MostOccurrences && before < MostSkipped) {
            icaltimetype next = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(next) || QDate(next.year, next.month, next.day) > stop)
                break;
            if (QDate(next.year, next.month, next.day) < aBegin) {
                ++before;
                continue;
            }
            ++counted;
            next.zone = aFirst.zone;
            if (!seen.contains(momentKey(next))) {
                seen.insert(momentKey(next));
                times.append(next);
            }
        }
        icalrecur_iterator_free(iterator);
    }
    for (icalproperty *property = icalcomponent_get_first_property(aSeries, ICAL_RDATE_PROPERTY); property != nullptr;
         property = icalcomponent_get_next_property(aSeries, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(property);
        const icaltimetype time = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        const icaltimetype next = zonedTime(aCalendar, property, time);
        if (!icaltime_is_null_time(next) && !seen.contains(momentKey(next))) {
            seen.insert(momentKey(next));
            times.append(next);
        }
    }
    const QList<icaltimetype> skipped = leftOut(aCalendar, aSeries);
    times.erase(std::remove_if(times.begin(), times.end(),
                               [&skipped](const icaltimetype &aTime) { return holdsMoment(skipped, aTime); }),
                times.end());
    return times;
}

// An event's end: its DTEND, its start and DURATION, or, with neither, the
// end of its day for a date and its start for a time, as the standard says.
icaltimetype endOf(icalcomponent *aCalendar, icalcomponent *aEvent, const icaltimetype &aStart)
{
    const icaltimetype end = propertyTime(aCalendar, aEvent, ICAL_DTEND_PROPERTY);
    if (!icaltime_is_null_time(end))
        return end;
    if (icalcomponent_get_first_property(aEvent, ICAL_DURATION_PROPERTY) != nullptr)
        return icaltime_add(aStart, icalcomponent_get_duration(aEvent));
    if (aStart.is_date) {
        icaltimetype nextDay = aStart;
        icaltime_adjust(&nextDay, 1, 0, 0, 0);
        return nextDay;
    }
    return aStart;
}

QString firstError(icalcomponent *aComponent)
{
    icalproperty *error = icalcomponent_get_first_property(aComponent, ICAL_XLICERROR_PROPERTY);
    if (error != nullptr)
        return QString::fromUtf8(icalproperty_get_xlicerror(error));
    for (icalcomponent *child = icalcomponent_get_first_component(aComponent, ICAL_ANY_COMPONENT); child != nullptr;
         child = icalcomponent_get_next_component(aComponent, ICAL_ANY_COMPONENT)) {
        QString found = firstError(child);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString judge(icalcomponent *aCalendar)
{
    if (aCalendar == nullptr)
        return QStringLiteral("This is not iCalendar text.");
    if (icalcomponent_isa(aCalendar) != ICAL_VCALENDAR_COMPONENT)
        return QStringLiteral("This is not one calendar object (VCALENDAR).");
    const QString error = firstError(aCalendar);
    if (!error.isEmpty())
        return QStringLiteral("The calendar object is damaged: %1").arg(error);
    icalcomponent *event = icalcomponent_get_first_component(aCalendar, ICAL_VEVENT_COMPONENT);
    if (event == nullptr)
        return QStringLiteral("The calendar object holds no event.");
    for (; event != nullptr; event = icalcomponent_get_next_component(aCalendar, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype start = propertyTime(aCalendar, event, ICAL_DTSTART_PROPERTY);
        if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
            return QStringLiteral("An event of the calendar object has no start.");
    }
    return QString();
}

icalcomponent *changedEvent(icalcomponent *aCalendar)
{
    for (icalcomponent *event = icalcomponent_get_first_component(aCalendar, ICAL_VEVENT_COMPONENT); event != nullptr;
         event = icalcomponent_get_next_component(aCalendar, ICAL_VEVENT_COMPONENT)) {
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr)
            return event;
    }
    return icalcomponent_get_first_component(aCalendar, ICAL_VEVENT_COMPONENT);
}

}

CalendarObject::CalendarObject(const BoardEvent &aEvent, const QTimeZone &aZone)
{
    keepGoingOnErrors();
    calendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar, icalproperty_new_prodid(ProductId));
    event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_component(calendar, event);
    icalcomponent_set_uid(event, aEvent.id.toUtf8().constData());
    icalcomponent_set_sequence(event, 0);
    place(calendar, event, aEvent, aZone);
}

CalendarObject::CalendarObject(const QByteArray &aText)
{
    keepGoingOnErrors();
    calendar = icalparser_parse_string(aText.constData());
    why = judge(calendar);
    if (!why.isEmpty()) {
        if (calendar != nullptr)
            icalcomponent_free(calendar);
        calendar = nullptr;
        return;
    }
    event = changedEvent(calendar);
}

CalendarObject::~CalendarObject()
{
    if (calendar != nullptr)
        icalcomponent_free(calendar);
}

QString CalendarObject::error() const
{
    return why;
}

QByteArray CalendarObject::text() const
{
    if (calendar == nullptr)
        return QByteArray();
    char *text = icalcomponent_as_ical_string_r(calendar);
    QByteArray copy(text);
    icalmemory_free_buffer(text);
    return copy;
}

QString CalendarObject::uid() const
{
    if (event == nullptr)
        return QString();
    return QString::fromUtf8(icalcomponent_get_uid(event));
}

int CalendarObject::sequence() const
{
    if (event == nullptr)
        return 0;
    return icalcomponent_get_sequence(event);
}

QList<CalendarObject::Occurrence> CalendarObject::occurrences(const QDate &aFrom, const QDate &aTo,
                                                              const QTimeZone &aZone) const
{
    QList<Occurrence> found;
    if (calendar == nullptr)
        return found;
    QList<icalcomponent *> events;
    for (icalcomponent *each = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); each != nullptr;
         each = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        events.append(each);
    for (icalcomponent *each : events) {
        Occurrence what;
        what.uid = QString::fromUtf8(icalcomponent_get_uid(each));
        what.name = QString::fromUtf8(icalcomponent_get_summary(each));
        what.type = xValue(each, TypeProperty);
        BoardEvent made;
        if (boardHours(calendar, each, aZone, &made)) {
            if (made.day >= aFrom && made.day <= aTo) {
                what.day = made.day;
                what.startHour = made.startHour;
                what.endHour = made.endHour;
                found.append(what);
            }
            continue;
        }
        const icaltimetype first = propertyTime(calendar, each, ICAL_DTSTART_PROPERTY);
        const icaltimetype firstEnd = endOf(calendar, each, first);
        const bool exception = icalcomponent_get_first_property(each, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        const icaldurationtype length = icaltime_subtract(firstEnd, first);
        // The earliest start whose occurrence can reach aFrom, with a day
        // each way for the zones.
        const qint64 lengthDays = std::max(0, icaldurationtype_as_int(length)) / 86400 + 2;
        const QList<icaltimetype> times
            = exception ? QList<icaltimetype>{first} : starts(calendar, each, first, aFrom.addDays(-lengthDays), aTo);
        for (const icaltimetype &start : times) {
            const icaltimetype end = sameMoment(start, first) ? firstEnd : icaltime_add(start, length);
            found.append(cover(wallOf(start, aZone), wallOf(end, aZone), what, aFrom, aTo));
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Occurrence &aLeft, const Occurrence &aRight) {
        return aLeft.day < aRight.day || (aLeft.day == aRight.day && aLeft.startHour < aRight.startHour);
    });
    return found;
}

void CalendarObject::change(const BoardEvent &aEvent, const QTimeZone &aZone)
{
    if (event == nullptr)
        return;
    icalcomponent_set_sequence(event, icalcomponent_get_sequence(event) + 1);
    place(calendar, event, aEvent, aZone);
}

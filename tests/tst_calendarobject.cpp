/*
 * Checks that CalendarObject writes a board event as iCalendar text, reads such text and foreign
 * objects back, and changes one without losing the rest of it. Text is what passes between the
 * steps: one object's text() is parsed by a second object, whose occurrences() for a span of days
 * in a given zone are then compared, often as plain lines made by days(). Data functions supply
 * the rows, and one set of office objects feeds both the reading and the changing test. The clock
 * is pinned before each run and released after it, so that stamps can be compared exactly.
 */
#include "clock.h"
#include "share/calendarobject.h"

#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using BoardEvent = CalendarObject::BoardEvent;
using Occurrence = CalendarObject::Occurrence;

namespace {

// The span most rows ask for takes in both of its ends: the weekly meeting on 1 March and the
// audit on 31 March are expected to show.
const QDate FirstDay(2027, 3, 1);
const QDate LastDay(2027, 3, 31);

// The days an object takes, one line each: day, hours, name.
QStringList days(const QList<Occurrence> &aOccurrences)
{
    // The order of the occurrences is kept, so a comparison with an expected list also checks that
    // they come sorted as listed there.
    QStringList lines;
    for (const Occurrence &occurrence : aOccurrences)
        lines.append(QStringLiteral("%1 %2-%3 %4")
                         .arg(occurrence.day.toString(Qt::ISODate))
                         .arg(occurrence.startHour)
                         .arg(occurrence.endHour)
                         .arg(occurrence.name));
    // The name was filled in last, so a percent sign and digit inside it could not be taken for a
    // place to fill. Type and uid are left out; a test that cares for them has to look at the
    // occurrence itself.
    return lines;
}

// The lines of an object's text, each folded line joined up again.
QStringList unfolded(const QByteArray &aText)
{
    // Decoded first, so that lines with letters beyond ASCII can be compared with string literals.
    QString text = QString::fromUtf8(aText);
    // This has to come before the unfolding: with the carriage return still there, a fold would
    // lose its line feed and space but keep the return in the middle of the value.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A continuation line starts with one space that belongs to the fold, not to the value. Just
    // that one goes; a second space would be text.
    text.replace(QStringLiteral("\n "), QString());
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Wraps components in a calendar of a foreign producer. The body must end with its own line break,
// since END:VCALENDAR follows it directly. No zone is added: a row that names Europe/Berlin
// without a VTIMEZONE leaves it to the reader to know that zone by its name.
QByteArray object(const QString &aBody)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Office//Calendar 5.0//EN\r\n%1END:VCALENDAR\r\n")
        .arg(aBody)
        .toUtf8();
}

// A zone of its own name, as Outlook writes one: the reader has to take the
// object's own VTIMEZONE.
const char EasternZone[] = "BEGIN:VTIMEZONE\r\n"
                           "TZID:Eastern Standard Time\r\n"
                           "BEGIN:STANDARD\r\n"
                           "DTSTART:16011104T020000\r\n"
                           "RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11\r\n"
                           "TZOFFSETFROM:-0400\r\n"
                           "TZOFFSETTO:-0500\r\n"
                           "END:STANDARD\r\n"
                           "BEGIN:DAYLIGHT\r\n"
                           "DTSTART:16010311T020000\r\n"
                           "RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3\r\n"
                           "TZOFFSETFROM:-0500\r\n"
                           "TZOFFSETTO:-0400\r\n"
                           "END:DAYLIGHT\r\n"
                           "END:VTIMEZONE\r\n";

}

// QtTest runs the private slots as tests, apart from init() and cleanup(), which it calls around
// each run, and the slots ending in _data, which it calls to fill the table for the slot of the
// same name. A table function under any other name would not be found.
class TestCalendarObject : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boardEventComesBackAsItLeft_data();
    void boardEventComesBackAsItLeft();
    void boardEventCarriesZoneTypeAndStamp();
    void endBeforeStartRunsOvernightElsewhere();
    void officeObjectReadsAsTheBoardShowsIt_data();
    void officeObjectReadsAsTheBoardShowsIt();
    void changeKeepsEverythingElse_data();
    void changeKeepsEverythingElse();
    void changedBoardEventComesBackChanged();
    void movedElsewhereOvernightEventFollowsItsTimes();
    void malformedObjectIsReported_data();
    void malformedObjectIsReported();
    void seriesBegunLongAgoStillShows_data();
    void seriesBegunLongAgoStillShows();

private:
    // Kept out of the slots, or QtTest would run it as a test of its own.
    void addOfficeRows();
};

// Called before each row, not just once for each test, so no row sees a clock left over from
// another.
void TestCalendarObject::init()
{
    // This instant is what DTSTAMP is expected to hold, 20261224T103000Z. It is given in UTC so
    // that the machine's zone has no part in it.
    Clock::pin(QDateTime(QDate(2026, 12, 24), QTime(10, 30), Qt::UTC));
}

// QtTest calls this after a failed run too, which is why the clock is released here and not at the
// end of a test: a failing check returns from the test at once.
void TestCalendarObject::cleanup()
{
    Clock::unpin();
}

// Each case is repeated in each zone, with the zone in the row's name so that a failure tells
// which one it was. The last two columns are the board's own hours, from 0 to 24, and the end may
// lie before the start.
void TestCalendarObject::boardEventComesBackAsItLeft_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The run's own zone (a POSIX rule that libical does not know in the
    // zoned runs), two far from UTC on either side, and one that changes
    // its clocks.
    const QList<QByteArray> zones{QTimeZone::systemTimeZoneId(), "Pacific/Kiritimati", "Pacific/Pago_Pago",
                                  "Europe/Berlin"};
    for (const QByteArray &zone : zones) {
        // Points into the zone's own bytes, which outlive the loop's body; addRow formats them
        // into the row's name straight away.
        const char *name = zone.constData();
        QTest::addRow("lifting, %s", name) << zone << "lifting"
                                           << "Heavy lifting" << QDate(2027, 3, 10) << 9 << 17;
        QTest::addRow("pouring, %s", name) << zone << "pouring"
                                           << "Concrete pouring" << QDate(2027, 3, 10) << 6 << 14;
        // The end is the first moment of 2 January, yet it has to come back as hour 24 of the 1st
        // and not as a second day.
        QTest::addRow("whole day, %s", name) << zone << "lifting"
                                             << "Heavy lifting" << QDate(2027, 1, 1) << 0 << 24;
        // Here the end falls into the next year: 24 on 31 December is midnight on 1 January 2028.
        QTest::addRow("last hour, %s", name) << zone << "pouring"
                                             << "Concrete pouring" << QDate(2027, 12, 31) << 23 << 24;
        // Start and end are the same moment. An overlap test that asks for some length would drop
        // the event.
        QTest::addRow("no length, %s", name) << zone << "lifting"
                                             << "Heavy lifting" << QDate(2027, 5, 5) << 12 << 12;
        // Read by its times alone this would be two pieces, 17-24 and 0-8 on the next day. The
        // board wants its one entry back with the hours 17 and 8.
        QTest::addRow("end before start, %s", name) << zone << "pouring"
                                                    << "Concrete pouring" << QDate(2027, 3, 10) << 17 << 8;
        // Hour 0 as an end and hour 24 as an end can mean the same moment, so the times alone
        // can't tell which of them the board had.
        QTest::addRow("end at midnight before start, %s", name) << zone << "lifting"
                                                                << "Heavy lifting" << QDate(2027, 3, 10) << 5 << 0;
        // A start at 24 is the next day's midnight, but the event still belongs to 10 March and
        // has to be found there.
        QTest::addRow("start at midnight after end, %s", name) << zone << "lifting"
                                                               << "Heavy lifting" << QDate(2027, 3, 10) << 24 << 3;
        // No length and a start on the next day's midnight at once: by its times it would be 0-0
        // on 11 March.
        QTest::addRow("start and end at midnight, %s", name) << zone << "pouring"
                                                             << "Concrete pouring" << QDate(2027, 3, 10) << 24 << 24;
        // Two years to the day after the pinned clock, so that neither writing nor reading may
        // depend on the event being near the present.
        QTest::addRow("two years ahead, %s", name) << zone << "pouring"
                                                   << "Concrete pouring" << QDate(2028, 12, 24) << 7 << 15;
        // Berlin's clocks go from 2:00 to 3:00 that night.
        QTest::addRow("hour the clocks skip, %s", name) << zone << "lifting"
                                                        << "Heavy lifting" << QDate(2027, 3, 28) << 2 << 3;
    }
}

// Writes an event, reads it with a fresh object and expects the same fields, hour for hour.
void TestCalendarObject::boardEventComesBackAsItLeft()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, type);
    QFETCH(QString, typeName);
    QFETCH(QDate, day);
    QFETCH(int, start);
    QFETCH(int, end);
    // An id the system has no data for gives an invalid zone. That is caught here, so that it
    // doesn't show up later as a wrong day or hour.
    const QTimeZone board(zone);
    QVERIFY(board.isValid());
    BoardEvent event;
    event.id = QStringLiteral("5b0c7f3e-2d1a-4c55-9e0f-1f6f2d3c4b5a");
    event.type = type;
    event.typeName = typeName;
    event.day = day;
    event.startHour = start;
    event.endHour = end;
    // The writing object is gone after this line. The reader has nothing but the bytes, so
    // whatever comes back must have been in them.
    const QByteArray text = CalendarObject(event, board).text();

    const CalendarObject read(text);
    QCOMPARE(read.error(), QString());
    QCOMPARE(read.uid(), event.id);
    QCOMPARE(read.sequence(), 0);
    // Three days on either side are asked for, so that a piece split off to a neighbouring day, or
    // an event shifted by a zone far from UTC, is seen. With the day alone such a piece would go
    // unnoticed.
    const QList<Occurrence> found = read.occurrences(day.addDays(-3), day.addDays(3), board);
    // This guards the first() calls below as well: on a wrong size the test returns before it
    // touches an empty list.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().uid, event.id);
    QCOMPARE(found.first().type, type);
    QCOMPARE(found.first().name, typeName);
    QCOMPARE(found.first().day, day);
    QCOMPARE(found.first().startHour, start);
    QCOMPARE(found.first().endHour, end);
}

// Looks at the text itself, since a round trip would also pass if writer and reader shared the
// same mistake.
void TestCalendarObject::boardEventCarriesZoneTypeAndStamp()
{
    // Filled by position: id, type, type name, day, start hour, end hour. A field put in between
    // would shift the ones after it.
    BoardEvent event{
        QStringLiteral("e1"), QStringLiteral("lifting"), QStringLiteral("Heavy lifting"), QDate(2027, 3, 10), 9, 24};
    const QStringList lines = unfolded(CalendarObject(event, QTimeZone("Europe/Berlin")).text());
    QCOMPARE(lines.first(), QStringLiteral("BEGIN:VCALENDAR"));
    QVERIFY(lines.contains(QStringLiteral("PRODID:-//Site Scheduler//Board//EN")));
    QVERIFY(lines.contains(QStringLiteral("VERSION:2.0")));
    QVERIFY(lines.contains(QStringLiteral("BEGIN:VTIMEZONE")));
    QVERIFY(lines.contains(QStringLiteral("TZID:Europe/Berlin")));
    // Counts whole lines equal to this one, so a second event in the object would be noticed.
    QCOMPARE(lines.count(QStringLiteral("BEGIN:VEVENT")), 1);
    QVERIFY(lines.contains(QStringLiteral("UID:e1")));
    QVERIFY(lines.contains(QStringLiteral("SUMMARY:Heavy lifting")));
    QVERIFY(lines.contains(QStringLiteral("X-SITESCHEDULER-TYPE:lifting")));
    QVERIFY(lines.contains(QStringLiteral("DTSTART;TZID=Europe/Berlin:20270310T090000")));
    // Hour 24 is the next day's first moment.
    QVERIFY(lines.contains(QStringLiteral("DTEND;TZID=Europe/Berlin:20270311T000000")));
    QVERIFY(lines.contains(QStringLiteral("DTSTAMP:20261224T103000Z")));
    QVERIFY(lines.contains(QStringLiteral("SEQUENCE:0")));
    // The zone comes before the event that names it.
    QVERIFY(lines.indexOf(QStringLiteral("BEGIN:VTIMEZONE")) < lines.indexOf(QStringLiteral("BEGIN:VEVENT")));
    // With 9 to 24 the times say all there is to say. The board's own hours are written when the
    // end comes before the start, as in the next test.
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("X-SITESCHEDULER-START-HOUR")));
}

// Another calendar sees an end before the start as a night's work to the
// next morning; the board's own hours ride along for the board alone.
void TestCalendarObject::endBeforeStartRunsOvernightElsewhere()
{
    const QTimeZone board("Europe/Berlin");
    // From 17 to 8: the end hour is smaller, so DTEND has to move on to 11 March while the event's
    // day stays the 10th.
    BoardEvent event{
        QStringLiteral("e2"), QStringLiteral("pouring"), QStringLiteral("Concrete pouring"), QDate(2027, 3, 10), 17, 8};
    const QByteArray text = CalendarObject(event, board).text();
    const QStringList lines = unfolded(text);
    QVERIFY(lines.contains(QStringLiteral("DTSTART;TZID=Europe/Berlin:20270310T170000")));
    QVERIFY(lines.contains(QStringLiteral("DTEND;TZID=Europe/Berlin:20270311T080000")));
    QVERIFY(lines.contains(QStringLiteral("X-SITESCHEDULER-START-HOUR:17")));
    QVERIFY(lines.contains(QStringLiteral("X-SITESCHEDULER-END-HOUR:8")));

    // What another calendar that ignores the board's X- properties shows.
    QString foreign = QString::fromUtf8(text);
    // Renaming the start hour is enough. The end hour stays in the text, but half of the pair must
    // not be used, and the reader has to fall back on DTSTART and DTEND. If the name were not
    // found, nothing would be replaced and the comparison below would see the board's single entry
    // 17-8.
    foreign.replace(QStringLiteral("X-SITESCHEDULER-START-HOUR"), QStringLiteral("X-OTHER-A"));
    const CalendarObject elsewhere(foreign.toUtf8());
    QCOMPARE(days(elsewhere.occurrences(FirstDay, LastDay, board)),
             QStringList({"2027-03-10 17-24 Concrete pouring", "2027-03-11 0-8 Concrete pouring"}));
}

// Both columns are set up here, so a data function that calls this needs nothing more. Rows serve
// two tests: the text must read as the expected lines in Berlin time between FirstDay and LastDay,
// and it must also survive a change line by line. The second test leaves the expected column
// alone.
void TestCalendarObject::addOfficeRows()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    // The zone's text goes in ahead of the event. 9:00 there is 14:00 UTC and 15:00 in Berlin;
    // 11:30 becomes 17:30, and the end is rounded up to 18, since the board knows whole hours
    // only.
    QTest::newRow("another zone's times")
        << object(QStringLiteral("%1BEGIN:VEVENT\r\n"
                                 "UID:office-1@office.example\r\n"
                                 "DTSTAMP:20270301T080000Z\r\n"
                                 "DTSTART;TZID=Eastern Standard Time:20270310T090000\r\n"
                                 "DTEND;TZID=Eastern Standard Time:20270310T113000\r\n"
                                 "SUMMARY:Crane inspection\r\n"
                                 "END:VEVENT\r\n")
                      .arg(QLatin1String(EasternZone)))
        // New York is five hours behind UTC then, Berlin one ahead.
        << QStringList{"2027-03-10 15-18 Crane inspection"};
    // After the row above in the same process, so that a reader that kept
    // zones by their name would take the other's rules.
    QTest::newRow("another zone of the same name")
        << object(QStringLiteral("BEGIN:VTIMEZONE\r\n"
                                 "TZID:Eastern Standard Time\r\n"
                                 "BEGIN:STANDARD\r\n"
                                 "DTSTART:16010101T000000\r\n"
                                 "TZOFFSETFROM:+0100\r\n"
                                 "TZOFFSETTO:+0100\r\n"
                                 "END:STANDARD\r\n"
                                 "END:VTIMEZONE\r\n"
                                 "BEGIN:VEVENT\r\n"
                                 "UID:office-17@office.example\r\n"
                                 "DTSTAMP:20270301T080000Z\r\n"
                                 "DTSTART;TZID=Eastern Standard Time:20270310T090000\r\n"
                                 "DTEND;TZID=Eastern Standard Time:20270310T113000\r\n"
                                 "SUMMARY:Crane inspection\r\n"
                                 "END:VEVENT\r\n"))
        << QStringList{"2027-03-10 9-12 Crane inspection"};
    // 23:15 UTC is 0:15 in Berlin on the 11th, so the day changes with the zone. Two hours on is
    // 2:15, rounded up to 3. This row has a DURATION in place of a DTEND.
    QTest::newRow("utc times") << object(QStringLiteral("BEGIN:VEVENT\r\n"
                                                        "UID:office-2@office.example\r\n"
                                                        "DTSTAMP:20270301T080000Z\r\n"
                                                        "DTSTART:20270310T231500Z\r\n"
                                                        "DURATION:PT2H\r\n"
                                                        "SUMMARY:Night delivery\r\n"
                                                        "END:VEVENT\r\n"))
                               << QStringList{"2027-03-11 0-3 Night delivery"};
    // The end date of an all-day event is the first day it no longer takes: an end on the 12th
    // fills the 10th and 11th.
    QTest::newRow("all day") << object(QStringLiteral("BEGIN:VEVENT\r\n"
                                                      "UID:office-3@office.example\r\n"
                                                      "DTSTAMP:20270301T080000Z\r\n"
                                                      "DTSTART;VALUE=DATE:20270310\r\n"
                                                      "DTEND;VALUE=DATE:20270312\r\n"
                                                      "SUMMARY:Site closed\r\n"
                                                      "END:VEVENT\r\n"))
                             << QStringList{"2027-03-10 0-24 Site closed", "2027-03-11 0-24 Site closed"};
    // An all-day event with no end takes one day, here the last one of the span, so an end left
    // out of the search would lose it.
    QTest::newRow("all day without end") << object(QStringLiteral("BEGIN:VEVENT\r\n"
                                                                  "UID:office-4@office.example\r\n"
                                                                  "DTSTAMP:20270301T080000Z\r\n"
                                                                  "DTSTART;VALUE=DATE:20270331\r\n"
                                                                  "SUMMARY:Audit\r\n"
                                                                  "END:VEVENT\r\n"))
                                         << QStringList{"2027-03-31 0-24 Audit"};
    // One piece for each day. The start is rounded down, 20:15 to 20, and the end up, 6:30 to 7;
    // the day between is taken whole.
    QTest::newRow("several days") << object(QStringLiteral("BEGIN:VEVENT\r\n"
                                                           "UID:office-5@office.example\r\n"
                                                           "DTSTAMP:20270301T080000Z\r\n"
                                                           "DTSTART;TZID=Europe/Berlin:20270310T201500\r\n"
                                                           "DTEND;TZID=Europe/Berlin:20270312T063000\r\n"
                                                           "SUMMARY:Road closure\r\n"
                                                           "END:VEVENT\r\n"))
                                  << QStringList{"2027-03-10 20-24 Road closure", "2027-03-11 0-24 Road closure",
                                                 "2027-03-12 0-7 Road closure"};
    // Times without a zone are taken in the zone the reader is asked for. The end at midnight must
    // show as 24 on the 10th and must not leave an empty piece 0-0 on the 11th.
    QTest::newRow("ends at midnight") << object(QStringLiteral("BEGIN:VEVENT\r\n"
                                                               "UID:office-6@office.example\r\n"
                                                               "DTSTAMP:20270301T080000Z\r\n"
                                                               "DTSTART:20270310T220000\r\n"
                                                               "DTEND:20270311T000000\r\n"
                                                               "SUMMARY:Late shift\r\n"
                                                               "END:VEVENT\r\n"))
                                      << QStringList{"2027-03-10 22-24 Late shift"};
    // Every Monday at nine, Berlin time across the change to summer time;
    // the 15th is cancelled and the 22nd's moved to Tuesday afternoon.
    QTest::newRow("weekly with exceptions")
        << object(QStringLiteral("BEGIN:VEVENT\r\n"
                                 "UID:office-7@office.example\r\n"
                                 "DTSTAMP:20270301T080000Z\r\n"
                                 "DTSTART;TZID=Europe/Berlin:20270301T090000\r\n"
                                 "DTEND;TZID=Europe/Berlin:20270301T100000\r\n"
                                 "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
                                 "EXDATE;TZID=Europe/Berlin:20270315T090000\r\n"
                                 "SUMMARY:Site meeting\r\n"
                                 "SEQUENCE:2\r\n"
                                 "END:VEVENT\r\n"
                                 "BEGIN:VEVENT\r\n"
                                 "UID:office-7@office.example\r\n"
                                 "DTSTAMP:20270301T080000Z\r\n"
                                 "RECURRENCE-ID;TZID=Europe/Berlin:20270322T090000\r\n"
                                 "DTSTART;TZID=Europe/Berlin:20270323T130000\r\n"
                                 "DTEND;TZID=Europe/Berlin:20270323T140000\r\n"
                                 "SUMMARY:Site meeting (moved)\r\n"
                                 "END:VEVENT\r\n"))
        << QStringList{"2027-03-01 9-10 Site meeting", "2027-03-08 9-10 Site meeting",
                       "2027-03-23 13-14 Site meeting (moved)", "2027-03-29 9-10 Site meeting"};
    // Its hours are plain; the row is there for what surrounds them: an escaped comma, attendees
    // with parameters, a property of another program and an alarm with a DESCRIPTION of its own.
    // The first attendee's line is longer than the 75 bytes at which iCalendar folds lines, which
    // is why the change test compares unfolded text.
    QTest::newRow("alarm and attendees") << object(
        QStringLiteral("BEGIN:VEVENT\r\n"
                       "UID:office-8@office.example\r\n"
                       "DTSTAMP:20270301T080000Z\r\n"
                       "DTSTART;TZID=Europe/Berlin:20270312T070000\r\n"
                       "DTEND;TZID=Europe/Berlin:20270312T080000\r\n"
                       "SUMMARY:Safety briefing\r\n"
                       "DESCRIPTION:Bring helmets\\, boots and the permit.\r\n"
                       "ORGANIZER;CN=Site Office:mailto:office@office.example\r\n"
                       "ATTENDEE;CN=Anna Berg;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:anna@office."
                       "example\r\n"
                       "ATTENDEE;CN=Crane crew;CUTYPE=GROUP:mailto:crane@office.example\r\n"
                       "X-OFFICE-ROOM:Container 2\r\n"
                       "BEGIN:VALARM\r\n"
                       "ACTION:DISPLAY\r\n"
                       "DESCRIPTION:Briefing in 30 minutes\r\n"
                       "TRIGGER:-PT30M\r\n"
                       "END:VALARM\r\n"
                       "END:VEVENT\r\n")) << QStringList{"2027-03-12 7-8 Safety briefing"};
    // The backslashes before the commas are iCalendar's escapes and must be gone from the name,
    // while the letters must come through UTF-8 unharmed.
    QTest::newRow("letters beyond ascii")
        << object(QStringLiteral("BEGIN:VEVENT\r\n"
                                 "UID:office-9@office.example\r\n"
                                 "DTSTAMP:20270301T080000Z\r\n"
                                 "DTSTART;TZID=Europe/Berlin:20270312T100000\r\n"
                                 "DTEND;TZID=Europe/Berlin:20270312T120000\r\n"
                                 "SUMMARY:Betonage Südflügel – Größe prüfen\\, Ölspur beseitigen\\, Żurawie\r\n"
                                 "END:VEVENT\r\n"))
        << QStringList{"2027-03-12 10-12 Betonage Südflügel – Größe prüfen, Ölspur beseitigen, Żurawie"};
}

void TestCalendarObject::officeObjectReadsAsTheBoardShowsIt_data()
{
    addOfficeRows();
}

void TestCalendarObject::officeObjectReadsAsTheBoardShowsIt()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    const CalendarObject read(text);
    // Asked first, so that an object that could not be read fails with its reason and not with an
    // empty list of days.
    QCOMPARE(read.error(), QString());
    QCOMPARE(days(read.occurrences(FirstDay, LastDay, QTimeZone("Europe/Berlin"))), expected);
}

void TestCalendarObject::changeKeepsEverythingElse_data()
{
    addOfficeRows();
}

// The board moves an office's event; every line but those of its times,
// name, type, sequence and stamp stays, in its order.
void TestCalendarObject::changeKeepsEverythingElse()
{
    QFETCH(QByteArray, text);
    const QTimeZone board("Europe/Berlin");
    // From here on the name hides the helper function object() in this test.
    CalendarObject object(text);
    QCOMPARE(object.error(), QString());
    // Both are taken before the change, which alters the object in place. An object without a
    // SEQUENCE has a number too, and the check below expects one more than it.
    const int sequence = object.sequence();
    const QString uid = object.uid();
    // The id is left empty on purpose: the object has to keep its own UID and not take over the
    // event's.
    object.change({QString(), QStringLiteral("lifting"), QStringLiteral("Heavy lifting"), QDate(2027, 3, 17), 6, 9},
                  board);

    // Read again from the text, so the checks see what would be stored or sent and not what the
    // changed object holds in memory.
    const CalendarObject changed(object.text());
    QCOMPARE(changed.error(), QString());
    QCOMPARE(changed.uid(), uid);
    QCOMPARE(changed.sequence(), sequence + 1);
    const QStringList changedDays = days(changed.occurrences(QDate(2027, 3, 17), QDate(2027, 3, 17), board));
    // The weekly row keeps its rule for Mondays although 17 March is a Wednesday, so the new start
    // has to count as an occurrence by itself. The full list goes into the message to show what
    // was there instead.
    QVERIFY2(changedDays.contains(QStringLiteral("2027-03-17 6-9 Heavy lifting")), qPrintable(changedDays.join('|')));

    const QStringList changedLines = unfolded(changed.text());
    QVERIFY(changedLines.contains(QStringLiteral("X-SITESCHEDULER-TYPE:lifting")));
    // DURATION is listed because the row that has one may get a DTEND in its place.
    const QStringList replaced{"DTSTART", "DTEND", "DURATION", "SUMMARY", "SEQUENCE", "DTSTAMP"};
    // Where the search for the following line begins.
    int next = 0;
    // The series' exception keeps its own times and name.
    bool inException = false;
    for (const QString &line : unfolded(text)) {
        if (line.startsWith(QLatin1String("RECURRENCE-ID")))
            inException = true;
        // The name ends at the first semicolon or colon, so DTSTART is recognised with parameters
        // and without.
        const QString name = line.section(QRegularExpression(QStringLiteral("[;:]")), 0, 0);
        if (!inException && replaced.contains(name))
            continue;
        // Searching from the last match on is what checks the order: a line that moved up is not
        // found any more. Lines added in between, such as the board's type, do no harm.
        const int at = changedLines.indexOf(line, next);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("lost or moved: ") + line));
        // One past the match, so that a line that occurs twice, such as BEGIN:VEVENT in the
        // series, needs two lines in the result.
        next = at + 1;
    }
}

void TestCalendarObject::changedBoardEventComesBackChanged()
{
    // Fourteen hours ahead of UTC: 8:00 on 12 March is still 18:00 on the 11th in UTC, so a change
    // written with the UTC day would show.
    const QTimeZone board("Pacific/Kiritimati");
    // Starts as an overnight event, 20 to 4, so that its text carries the board's own hours and
    // the change has something to clear away.
    BoardEvent event{
        QStringLiteral("e3"), QStringLiteral("pouring"), QStringLiteral("Concrete pouring"), QDate(2027, 3, 10), 20, 4};
    CalendarObject object(event, board);
    event.type = QStringLiteral("lifting");
    event.typeName = QStringLiteral("Heavy lifting");
    event.day = QDate(2027, 3, 12);
    event.startHour = 8;
    event.endHour = 24;
    object.change(event, board);
    // The same event once more: each call counts, even one that changes nothing else, so the
    // sequence ends at 2.
    object.change(event, board);

    const CalendarObject read(object.text());
    QCOMPARE(read.sequence(), 2);
    // The whole month is asked for, which also shows that nothing is left on the 10th.
    QCOMPARE(days(read.occurrences(FirstDay, LastDay, board)), QStringList{"2027-03-12 8-24 Heavy lifting"});
    QCOMPARE(read.occurrences(FirstDay, LastDay, board).first().type, QStringLiteral("lifting"));
    // The hours of the overnight event it was are gone with it.
    QVERIFY(!read.text().contains("X-SITESCHEDULER-START-HOUR"));
}

// Once another calendar moves an overnight board event, the board's hours
// beside it no longer say where it is.
void TestCalendarObject::movedElsewhereOvernightEventFollowsItsTimes()
{
    const QTimeZone board("Europe/Berlin");
    const BoardEvent event{
        QStringLiteral("e4"), QStringLiteral("pouring"), QStringLiteral("Concrete pouring"), QDate(2027, 3, 10), 17, 8};
    // The text carries the hours 17 and 8 beside its times. Just the start is moved below, by two
    // hours, while both hours stay as they were, so they no longer agree with DTSTART.
    QString text = QString::fromUtf8(CalendarObject(event, board).text());
    text.replace(QStringLiteral("DTSTART;TZID=Europe/Berlin:20270310T170000"),
                 QStringLiteral("DTSTART;TZID=Europe/Berlin:20270310T190000"));
    const CalendarObject moved(text.toUtf8());
    QCOMPARE(days(moved.occurrences(FirstDay, LastDay, board)),
             QStringList({"2027-03-10 19-24 Concrete pouring", "2027-03-11 0-8 Concrete pouring"}));
}

// The rows go from no calendar at all to calendars with one bad part. What they share is that no
// event can be read from them with certainty.
void TestCalendarObject::malformedObjectIsReported_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not icalendar") << QByteArray("<html><body>Sign in</body></html>\r\n");
    // Ends inside a date, with neither the event nor the calendar closed.
    QTest::newRow("cut short") << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:x\r\n"
                                             "DTSTART:2027031");
    // A well-formed calendar, but a task is not an event.
    QTest::newRow("no event") << object(
        QStringLiteral("BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Order bricks\r\nEND:VTODO\r\n"));
    // The event is complete; what it lacks is the calendar around it.
    QTest::newRow("bare event") << QByteArray("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20270310T090000\r\nEND:VEVENT\r\n");
    QTest::newRow("no start") << object(QStringLiteral("BEGIN:VEVENT\r\nUID:x\r\nSUMMARY:When\r\nEND:VEVENT\r\n"));
    QTest::newRow("start no time") << object(
        QStringLiteral("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:tomorrow morning\r\nSUMMARY:When\r\nEND:VEVENT\r\n"));
    // The start can be read, yet the object is refused as a whole. Taking it as a single event
    // would hide the occurrences of the rule.
    QTest::newRow("rule no rule") << object(QStringLiteral("BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20270310T090000\r\n"
                                                           "RRULE:FREQ=SOMETIMES\r\nEND:VEVENT\r\n"));
    // The length is given because the first byte is zero: without it the array would end there and
    // this row would repeat the empty one. The 20 bytes include the literal's closing zero.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe BEGIN:VCALENDAR", 20);
}

void TestCalendarObject::malformedObjectIsReported()
{
    QFETCH(QByteArray, text);
    CalendarObject object(text);
    // An object that failed to read reports an error and is empty in every other way: no text to
    // pass on and no days to show.
    QVERIFY(!object.error().isEmpty());
    QVERIFY(object.text().isEmpty());
    QVERIFY(object.occurrences(FirstDay, LastDay, QTimeZone("Europe/Berlin")).isEmpty());
    // A change must not turn it into a new event, though the event given here is complete.
    object.change({QStringLiteral("e5"), QStringLiteral("lifting"), QStringLiteral("Heavy lifting"), FirstDay, 9, 10},
                  QTimeZone("Europe/Berlin"));
    QVERIFY(object.text().isEmpty());
}

// Rows with a start long past, to show that the way to the days asked for is neither cut off nor
// counted wrongly.
void TestCalendarObject::seriesBegunLongAgoStillShows_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("expected");
    // Each begins on 1 March 2007 at 8:30 Berlin time and takes half an
    // hour, twenty years before the days asked for.
    const QDate begun(2007, 3, 1);
    // The half hours begin at half past, so each fills the board's hour it lies in: 0:30 to 1:00
    // shows as 0-1, and 23:30 to midnight as 23-24.
    QStringList hourly;
    for (int hour = 0; hour < 24; ++hour)
        hourly.append(QStringLiteral("2027-03-10 %1-%2 Pump").arg(hour).arg(hour + 1));
    // More than 175,000 occurrences come before this day, so a reader that gave up after some
    // number of steps would show nothing.
    QTest::newRow("hourly") << QStringLiteral("FREQ=HOURLY") << QDate(2027, 3, 10) << QDate(2027, 3, 10) << hourly;
    QStringList everyThirdDay;
    QStringList mondaysAndThursdays;
    QStringList counted;
    // Works the expected days out by plain date arithmetic, independent of the reader. All three
    // rules keep the start's 8:30, so they share one line for each day, also after the clocks
    // change on 28 March.
    for (QDate day = FirstDay; day <= LastDay; day = day.addDays(1)) {
        const QString line = day.toString(Qt::ISODate) + QStringLiteral(" 8-9 Pump");
        // 1 March 2027 is day 7305 after the start, which 3 divides, so the list begins with the
        // 1st, then the 4th and the 7th.
        if (begun.daysTo(day) % 3 == 0)
            everyThirdDay.append(line);
        if (day.dayOfWeek() == Qt::Monday || day.dayOfWeek() == Qt::Thursday)
            mondaysAndThursdays.append(line);
        // The first occurrence is day 0, so the last of 7320 is day 7319. With 1 March at 7305
        // that is 15 March, in the middle of the span.
        if (begun.daysTo(day) < 7320)
            counted.append(line);
    }
    QTest::newRow("every third day") << QStringLiteral("FREQ=DAILY;INTERVAL=3") << FirstDay << LastDay << everyThirdDay;
    QTest::newRow("weekly on two days") << QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TH") << FirstDay << LastDay
                                        << mondaysAndThursdays;
    // A count is reached from the first occurrence, however long ago.
    QTest::newRow("daily with a count ending inside")
        << QStringLiteral("FREQ=DAILY;COUNT=7320") << FirstDay << LastDay << counted;
    // 23:00 UTC on 31 December is midnight in Berlin, two months before the span. A series that is
    // over is no error, it just has no days to show.
    QTest::newRow("ended before") << QStringLiteral("FREQ=HOURLY;UNTIL=20261231T230000Z") << FirstDay << LastDay
                                  << QStringList();
}

void TestCalendarObject::seriesBegunLongAgoStillShows()
{
    QFETCH(QString, rule);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, expected);
    // The rule is all that differs between the rows. The start on 1 March 2007 is a Thursday, so
    // it fits the rule for Mondays and Thursdays too.
    const CalendarObject read(object(QStringLiteral("BEGIN:VEVENT\r\n"
                                                    "UID:pump@office.example\r\n"
                                                    "DTSTAMP:20070301T080000Z\r\n"
                                                    "DTSTART;TZID=Europe/Berlin:20070301T083000\r\n"
                                                    "DTEND;TZID=Europe/Berlin:20070301T090000\r\n"
                                                    "RRULE:%1\r\n"
                                                    "SUMMARY:Pump\r\n"
                                                    "END:VEVENT\r\n")
                                         .arg(rule)));
    QCOMPARE(read.error(), QString());
    QCOMPARE(days(read.occurrences(from, to, QTimeZone("Europe/Berlin"))), expected);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the class with Q_OBJECT is defined in a source file, and it has to come after that class.
QTEST_GUILESS_MAIN(TestCalendarObject)
#include "tst_calendarobject.moc"

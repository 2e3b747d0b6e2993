#include "badserver.h"
#include "childprogram.h"
#include "guitest.h"
#include "mainwindow.h"
#include "radicaleserver.h"
#include "schedule/schedulefile.h"
#include "share/caldavclient.h"
#include "share/sharequeue.h"
#include "share/sharesettings.h"
#include "share/sharesync.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

using GuiTest::child;
using GuiTest::clickButton;
using GuiTest::ModalScript;
using GuiTest::Planned;

namespace {

// How long a sync or what it shows may take before the test gives up on
// it: under the sanitizers, beside the rest of the suite, a sync of a few
// hundred objects has taken more than 15 s.
const int Wait = 60000;
const QDate Today(2031, 5, 14);
const QDateTime Morning(Today, QTime(10, 0));

// Another calendar's event, as the office's calendar program writes one:
// its own zone, an alarm, people asked to come, and a summary that is no
// type of the board's.
const QByteArray OfficeEvent = "BEGIN:VCALENDAR\r\n"
                               "VERSION:2.0\r\n"
                               "PRODID:-//Office//Calendar 1.0//EN\r\n"
                               "BEGIN:VTIMEZONE\r\n"
                               "TZID:Europe/London\r\n"
                               "BEGIN:DAYLIGHT\r\n"
                               "TZOFFSETFROM:+0000\r\n"
                               "TZOFFSETTO:+0100\r\n"
                               "TZNAME:BST\r\n"
                               "DTSTART:19700329T010000\r\n"
                               "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                               "END:DAYLIGHT\r\n"
                               "BEGIN:STANDARD\r\n"
                               "TZOFFSETFROM:+0100\r\n"
                               "TZOFFSETTO:+0000\r\n"
                               "TZNAME:GMT\r\n"
                               "DTSTART:19701025T020000\r\n"
                               "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\n"
                               "END:STANDARD\r\n"
                               "END:VTIMEZONE\r\n"
                               "BEGIN:VEVENT\r\n"
                               "UID:office-inspection@example.org\r\n"
                               "DTSTAMP:20310501T080000Z\r\n"
                               "DTSTART;TZID=Europe/London:20310514T120000\r\n"
                               "DTEND;TZID=Europe/London:20310514T133000\r\n"
                               "SUMMARY:Kranprüfung\r\n"
                               "DESCRIPTION:Bring the logbook.\r\n"
                               "ATTENDEE;CN=Site office:mailto:office@example.org\r\n"
                               "BEGIN:VALARM\r\n"
                               "ACTION:DISPLAY\r\n"
                               "DESCRIPTION:Reminder\r\n"
                               "TRIGGER:-PT30M\r\n"
                               "END:VALARM\r\n"
                               "END:VEVENT\r\n"
                               "END:VCALENDAR\r\n";

// A weekly meeting of the office, Wednesdays 7 to 8, the one of 21 May
// left out.
const QByteArray WeeklyMeeting = "BEGIN:VCALENDAR\r\n"
                                 "VERSION:2.0\r\n"
                                 "PRODID:-//Office//Calendar 1.0//EN\r\n"
                                 "BEGIN:VEVENT\r\n"
                                 "UID:office-meeting@example.org\r\n"
                                 "DTSTAMP:20310501T080000Z\r\n"
                                 "DTSTART:20310507T050000Z\r\n"
                                 "DTEND:20310507T060000Z\r\n"
                                 "RRULE:FREQ=WEEKLY;BYDAY=WE\r\n"
                                 "EXDATE:20310521T050000Z\r\n"
                                 "SUMMARY:Site meeting\r\n"
                                 "END:VEVENT\r\n"
                                 "END:VCALENDAR\r\n";

// A holiday of the site, two whole days.
const QByteArray Holiday = "BEGIN:VCALENDAR\r\n"
                           "VERSION:2.0\r\n"
                           "PRODID:-//Office//Calendar 1.0//EN\r\n"
                           "BEGIN:VEVENT\r\n"
                           "UID:office-holiday@example.org\r\n"
                           "DTSTAMP:20310501T080000Z\r\n"
                           "DTSTART;VALUE=DATE:20310514\r\n"
                           "DTEND;VALUE=DATE:20310516\r\n"
                           "SUMMARY:Site closed\r\n"
                           "END:VEVENT\r\n"
                           "END:VCALENDAR\r\n";

// The program as main() starts it with --schedule FILE --share URL, with
// its sync run by the test rather than by the clock.
struct Board
{
    // aBeforeScreens, when given, is handed the sync before the window takes
    // it, so that what it connects runs before the window's own slots.
    Board(const QString &aPath, const QUrl &aCalendar, const QString &aCaFile,
          const std::function<void(ShareSync *)> &aBeforeScreens = {})
        : schedule(aPath)
    {
        window.keepIn(&schedule);
        ShareSettings settings;
        settings.setAddress(aCalendar.toString());
        client = std::make_unique<CalDavClient>(settings.collection(), settings.userName(), RadicaleServer::password());
        if (!aCaFile.isEmpty())
            client->setCaFile(aCaFile);
        sync = std::make_unique<ShareSync>(schedule.sqlDatabase(), client.get());
        sync->setInterval(24 * 3600 * 1000);
        if (aBeforeScreens)
            aBeforeScreens(sync.get());
        window.shareThrough(sync.get());
        window.show();
    }
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // Syncs until nothing is left to send and a sync has ended since, or a
    // sync has failed.
    bool syncOnce()
    {
        QSignalSpy ended(sync.get(), &ShareSync::statusChanged);
        sync->syncNow();
        if (!ended.wait(Wait))
            return false;
        for (int i = 0; i < 4 && (sync->isSyncing() || (sync->queued() > 0 && sync->failingSince().isNull())); ++i) {
            if (!ended.wait(Wait))
                return false;
        }
        return sync->failingSince().isNull() && sync->queued() == 0;
    }

    QString shareLine() const
    {
        const auto *line = window.findChild<QLabel *>(QStringLiteral("shareLabel"));
        return line && line->isVisible() ? line->text() : QString();
    }

    ScheduleFile schedule;
    std::unique_ptr<CalDavClient> client;
    std::unique_ptr<ShareSync> sync;
    // Last, so that it goes first: it holds the sync's and the file's
    // events.
    MainWindow window;
};

// Opens View on aDay and taps the event that the day's details list as the
// aTarget-th, then runs aOnEvent on the event's screen; the rest of the
// chain is aRest's, and the screens then close with Back.
bool onEvent(QWidget &aWindow, QDate aDay, int aTarget, const ModalScript::Action &aOnEvent,
             const std::function<void(ModalScript &)> &aRest, bool aDayKeepsEvents)
{
    ModalScript script;
    script.when("ViewDialog", [&](QWidget *calendar) { GuiTest::clickDay(GuiTest::calendarOf(calendar), aDay); })
        .when("ShowInfoDialog",
              [&](QWidget *day) {
                  const QList<QPushButton *> targets = GuiTest::eventTargets(day);
                  QVERIFY(aTarget < targets.size());
                  QTest::mouseClick(targets.at(aTarget), Qt::LeftButton);
              })
        .when("EventDialog", aOnEvent);
    aRest(script);
    return GuiTest::runFromView(aWindow, script, aDayKeepsEvents);
}

// Gives the event its day and hours, and the type of row aTypeRow when the
// chain asks for one; the type stays as it was for -1.
void changeHours(ModalScript &aScript, QDate aDay, int aStart, int aEnd, bool aAsksType, int aTypeRow = -1)
{
    if (aAsksType) {
        aScript.when("AddDialog", [aTypeRow](QWidget *picker) {
            auto *list = child<QListView>(picker, "listView");
            GuiTest::doubleClickItem(list, aTypeRow < 0 ? list->currentIndex().row() : aTypeRow);
        });
    }
    aScript
        .when("ChooseDatesDialog",
              [aDay](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), aDay); })
        .when("CreateEventDialog", [aStart, aEnd](QWidget *editor) {
            GuiTest::setSlider(child<QSlider>(editor, "startTimeSlider"), aStart);
            GuiTest::setSlider(child<QSlider>(editor, "endTimeSlider"), aEnd);
            clickButton(editor, "acceptButton");
        });
}

void removeIt(ModalScript &aScript)
{
    aScript.when("RemoveDialog", [](QWidget *question) { clickButton(question, "removeButton"); });
}

} // namespace

Q_DECLARE_METATYPE(Planned)

class TestSharing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void acceptedEventTravelsAndStays_data();
    void acceptedEventTravelsAndStays();
    void changeAndRemovalTravelBothWays();
    void killBeforeTheFileTakesTheSyncIsMended_data();
    void killBeforeTheFileTakesTheSyncIsMended();
    void editsWithoutSharingAreSentLater();
    void officeEventsShow_data();
    void officeEventsShow();
    void officeEventChangedKeepsWhatTheBoardDoesNotKnow();
    void seriesIsShownButNotEdited();
    void manyOfficeEventsAllShow();
    void openScreensFollowTheSync();
    void bothChangedServersVersionStandsAndIsTold();
    void editOfEventGoneWhileOpenIsTold_data();
    void editOfEventGoneWhileOpenIsTold();
    void lineSaysHowSharingStands();
    void eventsKeptBeforeSharingAreSent();
    void badServerLeavesTheScreensWorking_data();
    void badServerLeavesTheScreensWorking();
    void settingsThatCannotWorkAreRefusedAtStart_data();
    void settingsThatCannotWorkAreRefusedAtStart();

private:
    std::unique_ptr<Board> board();
    bool putOffice(const QString &aName, const QByteArray &aObject);
    bool removeOffice(const QString &aName);
    QByteArray serverText(const QString &aUid);

    RadicaleServer radicale;
    QTemporaryDir files;
    std::unique_ptr<GuiTest::PinnedClock> clock;
    int calendars = 0;
    int boards = 0;
    QString calendar;
};

void TestSharing::initTestCase()
{
    QVERIFY(files.isValid());
    QVERIFY2(radicale.start(), qPrintable(radicale.error()));
}

void TestSharing::init()
{
    clock = std::make_unique<GuiTest::PinnedClock>(Morning);
    calendar = QStringLiteral("site%1").arg(++calendars);
    QVERIFY(radicale.createCalendar(calendar));
}

void TestSharing::cleanup()
{
    clock.reset();
}

std::unique_ptr<Board> TestSharing::board()
{
    return std::make_unique<Board>(files.filePath(QStringLiteral("board%1.schedule").arg(++boards)),
                                   radicale.calendarUrl(calendar), radicale.caFile());
}

bool TestSharing::putOffice(const QString &aName, const QByteArray &aObject)
{
    CalDavClient office(radicale.calendarUrl(calendar), RadicaleServer::user(), RadicaleServer::password());
    office.setCaFile(radicale.caFile());
    QSignalSpy stored(&office, &CalDavClient::stored);
    office.put(aName, aObject, QByteArray());
    return stored.wait(Wait);
}

bool TestSharing::removeOffice(const QString &aName)
{
    CalDavClient office(radicale.calendarUrl(calendar), RadicaleServer::user(), RadicaleServer::password());
    office.setCaFile(radicale.caFile());
    QSignalSpy removed(&office, &CalDavClient::removed);
    office.remove(aName, QByteArray());
    return removed.wait(Wait);
}

QByteArray TestSharing::serverText(const QString &aUid)
{
    CalDavClient office(radicale.calendarUrl(calendar), RadicaleServer::user(), RadicaleServer::password());
    office.setCaFile(radicale.caFile());
    QSignalSpy synced(&office, &CalDavClient::synced);
    office.sync(CalDavState());
    if (!synced.wait(Wait))
        return QByteArray();
    const auto changes = synced.constFirst().constFirst().value<CalDavChanges>();
    for (const CalDavObject &object : changes.changed) {
        if (object.data.contains("UID:" + aUid.toUtf8()))
            return object.data;
    }
    return QByteArray();
}

void TestSharing::acceptedEventTravelsAndStays_data()
{
    QTest::addColumn<Planned>("event");
    QTest::newRow("heavy lifting today") << Planned{0, Today, 14, 16};
    QTest::newRow("concrete pouring, the whole day") << Planned{1, Today, 0, 24};
    QTest::newRow("ending before it starts") << Planned{0, Today, 22, 6};
    QTest::newRow("two years ahead") << Planned{1, Today.addYears(2).addDays(-3), 7, 9};
}

// What one board accepts shows on the other after its sync, as it shows on
// the first, and stays there after the second starts again on its file with
// the server gone.
void TestSharing::acceptedEventTravelsAndStays()
{
    QFETCH(Planned, event);
    auto first = board();
    auto second = board();
    QVERIFY(GuiTest::add(first->window, event));
    QVERIFY(first->syncOnce());
    QVERIFY(second->syncOnce());
    const QStringList shown = GuiTest::view(first->window, {event.day});
    QVERIFY(!shown.constFirst().isEmpty());
    QCOMPARE(GuiTest::view(second->window, {event.day}), shown);
    QCOMPARE(GuiTest::panel(second->window), GuiTest::panel(first->window));

    const QString file = second->schedule.fileName();
    second.reset();
    radicale.stop();
    second = std::make_unique<Board>(file, radicale.calendarUrl(calendar), radicale.caFile());
    QCOMPARE(GuiTest::view(second->window, {event.day}), shown);
    QCOMPARE(GuiTest::panel(second->window), GuiTest::panel(first->window));
    QVERIFY(radicale.restart());
}

void TestSharing::changeAndRemovalTravelBothWays()
{
    auto first = board();
    auto second = board();
    QVERIFY(GuiTest::add(first->window, {0, Today, 14, 16}));
    QVERIFY(first->syncOnce());
    QVERIFY(second->syncOnce());
    QCOMPARE(GuiTest::panel(second->window), QStringList{"Heavy lifting | Time: 14 - 16"});

    QVERIFY(onEvent(
        second->window, Today, 0, [](QWidget *screen) { clickButton(screen, "changeButton"); },
        [](ModalScript &aScript) { changeHours(aScript, Today, 15, 18, true, 1); }, true));
    QCOMPARE(GuiTest::panel(second->window), QStringList{"Concrete pouring | Time: 15 - 18"});
    QVERIFY(second->syncOnce());
    QVERIFY(first->syncOnce());
    QCOMPARE(GuiTest::panel(first->window), QStringList{"Concrete pouring | Time: 15 - 18"});

    QVERIFY(onEvent(
        first->window, Today, 0, [](QWidget *screen) { clickButton(screen, "removeButton"); }, removeIt, false));
    QVERIFY(first->syncOnce());
    QVERIFY(second->syncOnce());
    QCOMPARE(GuiTest::panel(second->window), QStringList());
    QCOMPARE(GuiTest::view(second->window, {Today}), QStringList{QString()});
}

void TestSharing::killBeforeTheFileTakesTheSyncIsMended_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QStringList>("today");
    QTest::newRow("changed on the other board") << false << QStringList{"Concrete pouring | Time: 15 - 18"};
    QTest::newRow("removed on the other board") << true << QStringList();
}

// A board killed after its sync committed what the other board did to one
// of its events, and before its own row took it: at the next start the row
// takes it, where it used to keep the old version, or an event the server
// had lost, for good.
void TestSharing::killBeforeTheFileTakesTheSyncIsMended()
{
    QFETCH(bool, removed);
    QFETCH(QStringList, today);
    auto first = board();
    auto second = board();
    QVERIFY(GuiTest::add(first->window, {0, Today, 14, 16}));
    QVERIFY(first->syncOnce());
    QVERIFY(second->syncOnce());
    if (removed) {
        QVERIFY(onEvent(
            second->window, Today, 0, [](QWidget *screen) { clickButton(screen, "removeButton"); }, removeIt, false));
    } else {
        QVERIFY(onEvent(
            second->window, Today, 0, [](QWidget *screen) { clickButton(screen, "changeButton"); },
            [](ModalScript &aScript) { changeHours(aScript, Today, 15, 18, true, 1); }, true));
    }
    QVERIFY(second->syncOnce());

    // The file and its log as a kill leaves them, copied when the sync
    // tells what it committed and before the window's slots write the row.
    const QString path = first->schedule.fileName();
    const QString killed = files.filePath(QStringLiteral("killed%1.schedule").arg(boards));
    bool copied = false;
    const auto copyOnce = [&] {
        if (!copied)
            copied = QFile::copy(path, killed) && QFile::copy(path + "-wal", killed + "-wal");
    };
    first.reset();
    first = std::make_unique<Board>(path, radicale.calendarUrl(calendar), radicale.caFile(), [&](ShareSync *aSync) {
        QObject::connect(aSync, &ShareSync::eventsArrived, aSync, copyOnce);
        QObject::connect(aSync, &ShareSync::eventsGone, aSync, copyOnce);
    });
    QVERIFY(first->syncOnce());
    QCOMPARE(GuiTest::panel(first->window), today);
    first.reset();
    QVERIFY(copied);

    // Started again with no sync, which would bring the server's version.
    auto restarted = std::make_unique<Board>(killed, radicale.calendarUrl(calendar), radicale.caFile());
    QTRY_COMPARE(GuiTest::panel(restarted->window), today);
    // And it stays so: the mend was written, once.
    restarted.reset();
    restarted = std::make_unique<Board>(killed, radicale.calendarUrl(calendar), radicale.caFile());
    QTRY_COMPARE(GuiTest::panel(restarted->window), today);
    QCOMPARE(restarted->sync->untaken(), QStringList());
}

// What the person does on a board started without sharing, on a file that
// it shared before, is sent once it shares again: nothing of it is lost,
// and a removed event does not come back as another's.
void TestSharing::editsWithoutSharingAreSentLater()
{
    auto first = board();
    QVERIFY(GuiTest::add(first->window, {0, Today, 14, 16}));
    QVERIFY(GuiTest::add(first->window, {1, Today, 8, 10}));
    QVERIFY(first->syncOnce());
    const QString path = first->schedule.fileName();
    first.reset();
    {
        // As main() starts it with --schedule alone.
        ScheduleFile schedule(path);
        MainWindow window;
        window.keepIn(&schedule);
        const std::unique_ptr<ShareQueue> queue = ShareQueue::ofSharedFile(&schedule);
        QVERIFY(queue);
        window.show();
        QVERIFY(onEvent(
            window, Today, 1, [](QWidget *screen) { clickButton(screen, "removeButton"); }, removeIt, true));
        QVERIFY(onEvent(
            window, Today, 0, [](QWidget *screen) { clickButton(screen, "changeButton"); },
            [](ModalScript &aScript) { changeHours(aScript, Today, 15, 18, true, 1); }, true));
        QVERIFY(GuiTest::add(window, {0, Today, 20, 22}));
        QCOMPARE(GuiTest::panel(window),
                 (QStringList{"Concrete pouring | Time: 15 - 18", "Heavy lifting | Time: 20 - 22"}));
    }
    {
        // A file never shared holds none of the sharing's tables, and is
        // given no queue.
        ScheduleFile alone(files.filePath(QStringLiteral("alone%1.schedule").arg(boards)));
        MainWindow window;
        window.keepIn(&alone);
        QVERIFY(alone.isKeeping());
        QVERIFY(!ShareQueue::ofSharedFile(&alone));
    }

    first = std::make_unique<Board>(path, radicale.calendarUrl(calendar), radicale.caFile());
    QVERIFY(first->syncOnce());
    auto second = board();
    QVERIFY(second->syncOnce());
    for (Board *site : {first.get(), second.get()}) {
        QStringList today = GuiTest::panel(site->window);
        today.sort();
        QCOMPARE(today, (QStringList{"Concrete pouring | Time: 15 - 18", "Heavy lifting | Time: 20 - 22"}));
    }
}

void TestSharing::officeEventsShow_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QList<QDate>>("days");
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QStringList>("panel");
    // 12:00 to 13:30 in London is 13:00 to 14:30 here: the whole hours that
    // cover it are 13 to 15.
    QTest::newRow("another zone, a summary of other letters")
        << OfficeEvent << QList<QDate>{Today} << QStringList{"14.5.2031|13-15  Kranprüfung\n"}
        << QStringList{"Kranprüfung | Time: 13 - 15"};
    QTest::newRow("whole days, two of them")
        << Holiday << QList<QDate>{Today, Today.addDays(1), Today.addDays(2)}
        << QStringList{"14.5.2031|0-24  Site closed\n", "15.5.2031|0-24  Site closed\n", QString()}
        << QStringList{"Site closed | Time: 0 - 24"};
    QTest::newRow("weekly, one left out")
        << WeeklyMeeting << QList<QDate>{Today, Today.addDays(7), Today.addDays(14), Today.addDays(42)}
        << QStringList{"14.5.2031|7-8  Site meeting\n", QString(), "28.5.2031|7-8  Site meeting\n",
                       "25.6.2031|7-8  Site meeting\n"}
        << QStringList();
}

void TestSharing::officeEventsShow()
{
    QFETCH(QByteArray, object);
    QFETCH(QList<QDate>, days);
    QFETCH(QStringList, details);
    QFETCH(QStringList, panel);
    auto site = board();
    QVERIFY(putOffice(QStringLiteral("office.ics"), object));
    QVERIFY(site->syncOnce());
    QCOMPARE(GuiTest::view(site->window, days), details);
    QCOMPARE(GuiTest::panel(site->window), panel);
}

// The board moves another calendar's event in its day and hours; its type,
// which the board's catalogue does not have, is neither asked for nor lost,
// nor is anything else of it.
void TestSharing::officeEventChangedKeepsWhatTheBoardDoesNotKnow()
{
    auto site = board();
    QVERIFY(putOffice(QStringLiteral("office.ics"), OfficeEvent));
    QVERIFY(site->syncOnce());
    QVERIFY(onEvent(
        site->window, Today, 0, [](QWidget *screen) { clickButton(screen, "changeButton"); },
        [](ModalScript &aScript) { changeHours(aScript, Today.addDays(1), 8, 11, false); }, false));
    QCOMPARE(GuiTest::view(site->window, {Today.addDays(1)}), QStringList{"15.5.2031|8-11  Kranprüfung\n"});
    QVERIFY(site->syncOnce());
    const QByteArray text = serverText(QStringLiteral("office-inspection@example.org"));
    QVERIFY2(text.contains("20310515T080000"), text.constData());
    for (const QByteArray &kept :
         {QByteArray("SUMMARY:Kranprüfung"), QByteArray("DESCRIPTION:Bring the logbook."),
          QByteArray("ATTENDEE;CN=Site office:mailto:office@example.org"), QByteArray("TRIGGER:-PT30M")})
        QVERIFY2(text.contains(kept), kept.constData());

    QVERIFY(onEvent(
        site->window, Today.addDays(1), 0, [](QWidget *screen) { clickButton(screen, "removeButton"); }, removeIt,
        false));
    QVERIFY(site->syncOnce());
    QVERIFY(serverText(QStringLiteral("office-inspection@example.org")).isEmpty());
}

// A day of a series is shown, and neither changed nor removed by the board,
// whose screens could only write it back as one day.
void TestSharing::seriesIsShownButNotEdited()
{
    auto site = board();
    QVERIFY(putOffice(QStringLiteral("meeting.ics"), WeeklyMeeting));
    QVERIFY(site->syncOnce());
    bool looked = false;
    QVERIFY(onEvent(
        site->window, Today, 0,
        [&looked](QWidget *screen) {
            QVERIFY(!child<QPushButton>(screen, "changeButton")->isEnabled());
            QVERIFY(!child<QPushButton>(screen, "removeButton")->isEnabled());
            looked = true;
            clickButton(screen, "backButton");
        },
        [](ModalScript &) {}, true));
    QVERIFY(looked);
}

// Both boards change one event before either syncs: the server's version,
// the first to reach it, stands on both, and the second board's person is
// told what became of theirs.
// More of the office's events than the board shows in one turn of its
// event loop: every one of them shows under "Today", after the sync that
// brings them and on the board's next start with the server away.
void TestSharing::manyOfficeEventsAllShow()
{
    const int Many = 300;
    QByteArray deliveries = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Office//Calendar 1.0//EN\r\n";
    for (int n = 0; n < Many; ++n) {
        deliveries += "BEGIN:VEVENT\r\nUID:delivery-" + QByteArray::number(n)
            + "@example.org\r\nDTSTAMP:20310501T080000Z\r\nDTSTART:20310514T100000Z\r\n"
              "DTEND:20310514T120000Z\r\nSUMMARY:Delivery "
            + QByteArray::number(n) + "\r\nEND:VEVENT\r\n";
    }
    deliveries += "END:VCALENDAR\r\n";
    calendar = QStringLiteral("site%1").arg(++calendars);
    QVERIFY(radicale.createCalendar(calendar, deliveries));
    auto site = board();
    QVERIFY(site->syncOnce());
    const auto sortedPanel = [&site] {
        QStringList rows = GuiTest::panel(site->window);
        rows.sort();
        return rows;
    };
    QTRY_COMPARE_WITH_TIMEOUT(sortedPanel().size(), Many, Wait);
    const QStringList shown = sortedPanel();
    QVERIFY2(shown.contains(QStringLiteral("Delivery 299 | Time: 12 - 14")), qPrintable(shown.join('\n')));

    const QString file = site->schedule.fileName();
    site.reset();
    radicale.stop();
    site = std::make_unique<Board>(file, radicale.calendarUrl(calendar), radicale.caFile());
    QTRY_COMPARE_WITH_TIMEOUT(sortedPanel(), shown, Wait);
    QVERIFY(radicale.restart());
}

// The calendar left open while a sync brings the office's two days and
// another takes them away marks them and then no longer, and so does the
// day's list left open, without being opened again.
void TestSharing::openScreensFollowTheSync()
{
    auto site = board();
    QVERIFY(GuiTest::add(site->window, {0, Today, 14, 16}));
    const QDate second = Today.addDays(1);
    const auto officeComesAndGoes
        = [&site, this](const std::function<bool()> &aShown, const std::function<bool()> &aGone) {
              QVERIFY(putOffice(QStringLiteral("holiday.ics"), Holiday));
              QVERIFY(site->syncOnce());
              // The sync has ended: only the toolkit's showing of new rows
              // is left.
              QTRY_VERIFY(aShown());
              QVERIFY(removeOffice(QStringLiteral("holiday.ics")));
              QVERIFY(site->syncOnce());
              QTRY_VERIFY(aGone());
          };
    ModalScript script;
    script
        .when("ViewDialog",
              [&](QWidget *screen) {
                  QCalendarWidget *calendar = GuiTest::calendarOf(screen);
                  const auto marked
                      = [calendar, second] { return GuiTest::looksMarked(GuiTest::dayGround(calendar, second)); };
                  QVERIFY(!marked());
                  officeComesAndGoes(marked, [&marked] { return !marked(); });
                  GuiTest::clickDay(calendar, Today);
              })
        .when("ShowInfoDialog", [&](QWidget *day) {
            const QString own = QStringLiteral("14.5.2031|14-16  Heavy lifting\n");
            QCOMPARE(GuiTest::dayDetailsText(day), own);
            officeComesAndGoes([day, own] { return GuiTest::dayDetailsText(day) == own + "0-24  Site closed\n"; },
                               [day, own] { return GuiTest::dayDetailsText(day) == own; });
            clickButton(day, "backButton");
        });
    QVERIFY(GuiTest::runFromView(site->window, script, false));
}

void TestSharing::bothChangedServersVersionStandsAndIsTold()
{
    auto first = board();
    auto second = board();
    QVERIFY(GuiTest::add(first->window, {0, Today, 14, 16}));
    QVERIFY(first->syncOnce());
    QVERIFY(second->syncOnce());
    for (auto *site : {first.get(), second.get()}) {
        const int end = site == first.get() ? 17 : 20;
        QVERIFY(onEvent(
            site->window, Today, 0, [](QWidget *screen) { clickButton(screen, "changeButton"); },
            [end](ModalScript &aScript) { changeHours(aScript, Today, 14, end, true); }, true));
    }
    QVERIFY(first->syncOnce());
    second->syncOnce();
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), Wait);
    auto *told = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    QVERIFY2(told->text().contains("Heavy lifting on 14.5.2031, 14 to 20"), qPrintable(told->text()));
    told->button(QMessageBox::Ok)->click();
    QCOMPARE(GuiTest::panel(second->window), QStringList{"Heavy lifting | Time: 14 - 17"});
    QCOMPARE(GuiTest::panel(first->window), QStringList{"Heavy lifting | Time: 14 - 17"});
}

// The first board removes or changes an event while its screen is open on
// the second, whose sync then brings that: the second's change or removal
// is not made to what is no longer shown, and the person is told.
void TestSharing::editOfEventGoneWhileOpenIsTold_data()
{
    QTest::addColumn<bool>("madeHere");
    QTest::addColumn<bool>("removedElsewhere");
    QTest::addColumn<bool>("removedHere");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("left");

    const QString notChanged = "The change made on this board was not kept";
    const QString notRemoved = "The event was not removed on this board";
    const QStringList changed{"Heavy lifting | Time: 14 - 17"};
    QTest::newRow("changed here, removed elsewhere") << false << true << false << notChanged << QStringList();
    QTest::newRow("changed here and elsewhere") << false << false << false << notChanged << changed;
    QTest::newRow("removed here, changed elsewhere") << false << false << true << notRemoved << changed;
    QTest::newRow("this board's own, removed here and elsewhere")
        << true << true << true << notRemoved << QStringList();
}

void TestSharing::editOfEventGoneWhileOpenIsTold()
{
    QFETCH(bool, madeHere);
    QFETCH(bool, removedElsewhere);
    QFETCH(bool, removedHere);
    QFETCH(QString, told);
    QFETCH(QStringList, left);
    auto elsewhere = board();
    auto here = board();
    Board *maker = madeHere ? here.get() : elsewhere.get();
    QVERIFY(GuiTest::add(maker->window, {0, Today, 14, 16}));
    QVERIFY(maker->syncOnce());
    QVERIFY((madeHere ? elsewhere : here)->syncOnce());

    if (removedElsewhere) {
        QVERIFY(onEvent(
            elsewhere->window, Today, 0, [](QWidget *screen) { clickButton(screen, "removeButton"); }, removeIt,
            false));
    } else {
        QVERIFY(onEvent(
            elsewhere->window, Today, 0, [](QWidget *screen) { clickButton(screen, "changeButton"); },
            [](ModalScript &aScript) { changeHours(aScript, Today, 14, 17, true); }, true));
    }
    QVERIFY(elsewhere->syncOnce());

    QString box;
    QVERIFY(onEvent(
        here->window, Today, 0,
        [&here, removedHere](QWidget *screen) {
            QVERIFY(here->syncOnce());
            clickButton(screen, removedHere ? "removeButton" : "changeButton");
        },
        [removedHere, &box](ModalScript &aScript) {
            if (removedHere)
                removeIt(aScript);
            else
                changeHours(aScript, Today, 15, 18, true);
            aScript.when("QMessageBox", [&box](QWidget *screen) {
                auto *message = qobject_cast<QMessageBox *>(screen);
                box = message->text();
                message->button(QMessageBox::Ok)->click();
            });
        },
        !left.isEmpty()));
    QVERIFY2(box.startsWith(told), qPrintable(box));
    QCOMPARE(GuiTest::panel(here->window), left);
    QVERIFY(here->syncOnce());
    QVERIFY(elsewhere->syncOnce());
    QCOMPARE(GuiTest::panel(elsewhere->window), left);
}

// The line says when the schedule was last shared, or since when it has not
// been and why, and no box is shown for a sync that will be tried again.
void TestSharing::lineSaysHowSharingStands()
{
    auto site = board();
    QCOMPARE(site->shareLine(), QString("Sharing the schedule with the site's calendar."));
    QVERIFY(site->syncOnce());
    QCOMPARE(site->shareLine(), QString("Shared with the site's calendar at 10:00."));

    clock->moveTo(Morning.addSecs(3600));
    radicale.stop();
    QVERIFY(GuiTest::add(site->window, {0, Today, 14, 16}));
    QVERIFY(!site->syncOnce());
    QCOMPARE(site->shareLine(), QString("Not shared since 10:00. The server cannot be reached. Trying again."));
    QVERIFY(!QApplication::activeModalWidget());

    clock->moveTo(Morning.addDays(1));
    QVERIFY(radicale.restart());
    QVERIFY(site->syncOnce());
    QCOMPARE(site->shareLine(), QString("Shared with the site's calendar at 10:00."));
}

// A file kept before sharing was set up sends its events at the first
// sync, once: a second start sends none again.
void TestSharing::eventsKeptBeforeSharingAreSent()
{
    const QString path = files.filePath(QStringLiteral("board%1.schedule").arg(++boards));
    {
        ScheduleFile schedule(path);
        MainWindow window;
        window.keepIn(&schedule);
        window.show();
        QVERIFY(GuiTest::add(window, {0, Today, 14, 16}));
        QVERIFY(GuiTest::add(window, {1, Today.addDays(3), 6, 8}));
    }
    auto first = std::make_unique<Board>(path, radicale.calendarUrl(calendar), radicale.caFile());
    QVERIFY(first->syncOnce());
    first.reset();
    first = std::make_unique<Board>(path, radicale.calendarUrl(calendar), radicale.caFile());
    QVERIFY(first->syncOnce());
    auto second = board();
    QVERIFY(second->syncOnce());
    QCOMPARE(GuiTest::panel(second->window), QStringList{"Heavy lifting | Time: 14 - 16"});
    QCOMPARE(GuiTest::view(second->window, {Today.addDays(3)}), QStringList{"17.5.2031|6-8  Concrete pouring\n"});
    QCOMPARE(GuiTest::view(first->window, {Today, Today.addDays(3)}),
             (QStringList{"14.5.2031|14-16  Heavy lifting\n", "17.5.2031|6-8  Concrete pouring\n"}));
}

void TestSharing::badServerLeavesTheScreensWorking_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("why");
    const auto row = [](const char *aName, BadServer::Fault aFault, CalDavClient::Failure aFailure) {
        QTest::newRow(aName) << int(aFault) << CalDavClient::reason(aFailure);
    };
    row("wrong password", BadServer::Fault::RefusesPassword, CalDavClient::Failure::PasswordRefused);
    row("redirect to another host", BadServer::Fault::RedirectsElsewhere, CalDavClient::Failure::RedirectRefused);
    row("an answer of 100 MB", BadServer::Fault::AnswersEndlessly, CalDavClient::Failure::TooLarge);
    // The event accepted during the first sync is sent at the next, whose
    // put the server answers with what is no answer either.
    row("an answer that is no WebDAV", BadServer::Fault::AnswersGarbage, CalDavClient::Failure::Refused);
    row("never an answer", BadServer::Fault::NeverAnswers, CalDavClient::Failure::TimedOut);
    QTest::newRow("a certificate not trusted")
        << -1 << CalDavClient::reason(CalDavClient::Failure::CertificateUntrusted);
}

// Whatever the server does, a person goes on making events while the sync
// runs, the line says why the schedule is not shared, and no box comes.
void TestSharing::badServerLeavesTheScreensWorking()
{
    QFETCH(int, fault);
    QFETCH(QString, why);
    std::unique_ptr<BadServer> server;
    if (fault >= 0)
        server = std::make_unique<BadServer>(BadServer::Fault(fault));
    const QString path = files.filePath(QStringLiteral("board%1.schedule").arg(++boards));
    Board site(path, server ? server->calendarUrl() : radicale.calendarUrl(calendar),
               server ? QString() : radicale.otherCaFile());
    // A server that never answers is given up soon, here.
    site.client->setTimeout(3000);
    QSignalSpy ended(site.sync.get(), &ShareSync::statusChanged);
    site.sync->syncNow();
    QVERIFY(GuiTest::add(site.window, {0, Today, 14, 16}));
    QCOMPARE(GuiTest::panel(site.window), QStringList{"Heavy lifting | Time: 14 - 16"});
    // The sync that was running, and the one that sends the event.
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() >= 2, Wait);
    QCOMPARE(site.shareLine(), QStringLiteral("Not shared yet. %1 Trying again.").arg(why));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestSharing::settingsThatCannotWorkAreRefusedAtStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("said");
    const QString good = QStringLiteral("https://alice@127.0.0.1:1/alice/site/");
    const QString open = files.filePath(QStringLiteral("open-password"));
    const QString secret = files.filePath(QStringLiteral("password"));
    const QString notCertificates = files.filePath(QStringLiteral("not-certificates.pem"));
    QTest::newRow("plain http to another machine")
        << QStringList{"--share", "http://alice@192.0.2.1/alice/site/"} << QByteArray("must start with https://");
    QTest::newRow("a password in the address") << QStringList{"--share", "https://alice:secret@127.0.0.1:1/alice/site/"}
                                               << QByteArray("holds a password: give it in a password file instead");
    QTest::newRow("password file that others may read")
        << QStringList{"--share", good, "--share-password-file", open} << QByteArray(open.toUtf8());
    QTest::newRow("password file missing")
        << QStringList{"--share", good, "--share-password-file", secret + "-missing"} << QByteArray("cannot be read");
    QTest::newRow("CA file without certificates")
        << QStringList{"--share", good, "--share-password-file", secret, "--share-ca-file", notCertificates}
        << QByteArray("holds no certificate to trust");
}

// Before any window, with status 2 and the reason, so that the service's
// log says what to mend; nothing of the schedule is made.
void TestSharing::settingsThatCannotWorkAreRefusedAtStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);
    const auto write = [](const QString &aPath, QFileDevice::Permissions aPermissions) {
        QFile file(aPath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("secret\n") > 0);
        file.close();
        QVERIFY(file.setPermissions(aPermissions));
    };
    write(files.filePath(QStringLiteral("open-password")),
          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    write(files.filePath(QStringLiteral("password")), QFile::ReadOwner | QFile::WriteOwner);
    write(files.filePath(QStringLiteral("not-certificates.pem")), QFile::ReadOwner | QFile::WriteOwner);
    const QString schedule = files.filePath(QStringLiteral("refused.schedule"));
    QList<QByteArray> command = ChildProgram::ofBuild(PROGRAM_PATH);
    command << "--schedule" << QFile::encodeName(schedule);
    for (const QString &argument : std::as_const(arguments))
        command << argument.toUtf8();
    ChildProgram program(command, {"QT_QPA_PLATFORM=offscreen"});
    QVERIFY2(program.finish(), program.failure().constData());
    QVERIFY2(program.exitedWith(2), program.err.constData());
    QVERIFY2(program.err.contains(said), program.err.constData());
    QVERIFY(!QFile::exists(schedule));
}

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (!RadicaleServer::installed()) {
        std::fprintf(stderr, "Skipped: /usr/bin/radicale is not installed\n");
        return 77;
    }
    TestSharing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharing.moc"

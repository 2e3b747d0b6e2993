#include "badserver.h"
#include "radicaleserver.h"
#include "share/caldavclient.h"
#include "share/sharesettings.h"
#include "share/sharesync.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstdio>
#include <memory>

namespace {

const int Wait = 15000;
const QDate Day(2026, 3, 9);
const QString OfficeUid = QStringLiteral("meeting-7@office.example");
const QByteArray OfficeEvent = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Office//Calendar 5.0//EN\r\n"
                               "BEGIN:VEVENT\r\nUID:meeting-7@office.example\r\nDTSTAMP:20260301T080000Z\r\n"
                               "DTSTART;TZID=Europe/Berlin:20260309T070000\r\n"
                               "DTEND;TZID=Europe/Berlin:20260309T150000\r\nSUMMARY:Site meeting\r\n"
                               "DESCRIPTION:Bring the permit.\r\nX-OFFICE-ROOM:Container 2\r\n"
                               "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Soon\r\nTRIGGER:-PT30M\r\n"
                               "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

CalendarObject::BoardEvent boardEvent(const QString &aId, int aStartHour, int aEndHour, const QDate &aDay = Day)
{
    CalendarObject::BoardEvent event;
    event.id = aId;
    event.type = QStringLiteral("concrete");
    event.typeName = QStringLiteral("Pour concrete");
    event.day = aDay;
    event.startHour = aStartHour;
    event.endHour = aEndHour;
    return event;
}

}

// One board: its own schedule file's connection, its client and its sync
// engine, with what the engine reported.
class Board
{
public:
    Board(const QString &aPath, const QUrl &aCalendar, const QString &aCaFile)
        : connection(QStringLiteral("board%1").arg(++boards))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(aPath);
        database.open();
        // As the program makes its client: the address names the user, the
        // password comes from a file of the user's own.
        ShareSettings settings;
        QFile password(aPath + QStringLiteral(".password"));
        const bool read = settings.setAddress(aCalendar.toString()) && password.open(QIODevice::WriteOnly)
            && password.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
            && password.write(RadicaleServer::password().toUtf8() + "\n") > 0 && password.flush()
            && settings.readPassword(password.fileName());
        client = std::make_unique<CalDavClient>(settings.collection(), settings.userName(), settings.password());
        client->setCaFile(aCaFile);
        remake();
        QVERIFY2(read, qPrintable(settings.error()));
    }
    ~Board()
    {
        sync.reset();
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // A new engine on the file's state, as after the program was killed
    // and started again.
    void remake()
    {
        sync = std::make_unique<ShareSync>(database(), client.get());
        sync->setZone(QTimeZone("Europe/Berlin"));
        QObject::connect(sync.get(), &ShareSync::eventsArrived, [this](const QStringList &aUids) { arrived += aUids; });
        QObject::connect(sync.get(), &ShareSync::eventsGone, [this](const QStringList &aUids) { gone += aUids; });
        QObject::connect(sync.get(), &ShareSync::overruled,
                         [this](const QString &aSentence) { overruled.append(aSentence); });
        QObject::connect(sync.get(), &ShareSync::refused,
                         [this](const QString &aSentence) { refused.append(aSentence); });
    }

    QSqlDatabase database() const { return QSqlDatabase::database(connection, false); }

    // Syncs once, and says whether it succeeded.
    bool syncOnce()
    {
        arrived.clear();
        gone.clear();
        QSignalSpy ended(sync.get(), &ShareSync::statusChanged);
        sync->syncNow();
        // A sync that fails on the schedule file ends inside the call.
        if (ended.isEmpty() && !ended.wait(Wait))
            return false;
        return sync->failure().isEmpty() && !sync->lastSuccess().isNull();
    }

    // The hours of the event's first day, as the server's version says.
    QPair<int, int> hours(const QString &aUid) const
    {
        const auto days = sync->occurrences(aUid, Day.addDays(-7), Day.addDays(7));
        return days.isEmpty() ? qMakePair(-1, -1) : qMakePair(days.constFirst().startHour, days.constFirst().endHour);
    }

    QString connection;
    std::unique_ptr<CalDavClient> client;
    std::unique_ptr<ShareSync> sync;
    QStringList arrived;
    QStringList gone;
    QStringList overruled;
    QStringList refused;

private:
    static int boards;
};

int Board::boards = 0;

class TestShareSync : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addIsSeenByTheOther();
    void changeAndRemovalTravel_data();
    void changeAndRemovalTravel();
    void changeKeepsWhatTheBoardDoesNotKnow();
    void bothChangedServersVersionStands();
    void removedOnOneSideServersVersionStands_data();
    void removedOnOneSideServersVersionStands();
    void serverAwayThenBackConverges();
    void pauseGrowsWhileServerIsAway();
    void unreadableObjectIsCountedAndLeftOut();
    void resentAfterKillDoublesNothing_data();
    void resentAfterKillDoublesNothing();
    void unchangedSyncCostsTheSameAtAnySize();
    void refusedForGoodLeavesTheQueue_data();
    void refusedForGoodLeavesTheQueue();
    void boardShowsItsQueuedEdits_data();
    void boardShowsItsQueuedEdits();
    void officeObjectIsChangedInPlace();
    void connectionClosedBetweenSyncs();
    void storedWithoutEtagIsChangedAgain_data();
    void storedWithoutEtagIsChangedAgain();
    void skippedObjectsAreFetchedAgain();
    void killedBetweenBatchesResumes();

private:
    // Two boards sharing a new calendar.
    void twoBoards(std::unique_ptr<Board> &aFirst, std::unique_ptr<Board> &aSecond);
    std::unique_ptr<Board> board(const QString &aCalendar);
    // What the server holds, read by a client of the test's own.
    QList<CalDavObject> serverObjects(const QString &aCalendar);
    std::unique_ptr<Board> board(const BadServer &aServer);
    // Puts an object as another calendar would, and says whether the
    // server took it.
    static bool put(const QUrl &aCalendar, const QString &aHref, const QByteArray &aData,
                    const QByteArray &aEtag = QByteArray());
    // Puts an event made by the office's calendar, with properties the
    // board does not know, and says whether the server took it.
    bool putOfficeEvent(const QString &aCalendar);

    RadicaleServer radicale;
    QTemporaryDir files;
    int calendars = 0;
    int boardFiles = 0;
    QString calendar;
};

void TestShareSync::initTestCase()
{
    QVERIFY(files.isValid());
    QVERIFY2(radicale.start(), qPrintable(radicale.error()));
}

std::unique_ptr<Board> TestShareSync::board(const QString &aCalendar)
{
    return std::make_unique<Board>(files.filePath(QStringLiteral("board%1.schedule").arg(++boardFiles)),
                                   radicale.calendarUrl(aCalendar), radicale.caFile());
}

void TestShareSync::twoBoards(std::unique_ptr<Board> &aFirst, std::unique_ptr<Board> &aSecond)
{
    calendar = QStringLiteral("site%1").arg(++calendars);
    QVERIFY(radicale.createCalendar(calendar));
    aFirst = board(calendar);
    aSecond = board(calendar);
    QVERIFY(aFirst->sync->isValid() && aSecond->sync->isValid());
}

QList<CalDavObject> TestShareSync::serverObjects(const QString &aCalendar)
{
    CalDavClient client(radicale.calendarUrl(aCalendar), RadicaleServer::user(), RadicaleServer::password());
    client.setCaFile(radicale.caFile());
    QSignalSpy synced(&client, &CalDavClient::synced);
    client.sync(CalDavState());
    if (!synced.wait(Wait))
        return {};
    return synced.constFirst().at(0).value<CalDavChanges>().changed;
}

void TestShareSync::addIsSeenByTheOther()
{
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> office;
    twoBoards(board, office);
    QVERIFY(board->sync->queueAdd(boardEvent(QStringLiteral("pour-1"), 7, 15)));
    QCOMPARE(board->sync->queued(), 1);
    QVERIFY(board->syncOnce());
    QCOMPARE(board->sync->queued(), 0);

    QVERIFY(office->syncOnce());
    QCOMPARE(office->arrived, QStringList{QStringLiteral("pour-1")});
    QCOMPARE(office->hours(QStringLiteral("pour-1")), qMakePair(7, 15));
    const auto days = office->sync->occurrences(QStringLiteral("pour-1"), Day, Day);
    QCOMPARE(days.count(), 1);
    QCOMPARE(days.constFirst().type, QStringLiteral("concrete"));
    QCOMPARE(serverObjects(calendar).count(), 1);
}

void TestShareSync::changeAndRemovalTravel_data()
{
    QTest::addColumn<bool>("fromOffice");
    QTest::newRow("from the board that added it") << false;
    QTest::newRow("from the other") << true;
}

void TestShareSync::changeAndRemovalTravel()
{
    QFETCH(bool, fromOffice);
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> office;
    twoBoards(board, office);
    const QString id = QStringLiteral("scaffold");
    QVERIFY(board->sync->queueAdd(boardEvent(id, 7, 15)));
    QVERIFY(board->syncOnce());
    QVERIFY(office->syncOnce());
    Board &from = fromOffice ? *office : *board;
    Board &to = fromOffice ? *board : *office;

    QVERIFY(from.sync->queueChange(boardEvent(id, 9, 17)));
    QVERIFY(from.syncOnce());
    QVERIFY(to.syncOnce());
    QCOMPARE(to.arrived, QStringList{id});
    QCOMPARE(to.hours(id), qMakePair(9, 17));

    QVERIFY(from.sync->queueRemove(id));
    QVERIFY(from.syncOnce());
    QVERIFY(from.arrived.isEmpty());
    QVERIFY(to.syncOnce());
    QCOMPARE(to.gone, QStringList{id});
    QCOMPARE(to.hours(id), qMakePair(-1, -1));
    QVERIFY(board->overruled.isEmpty() && office->overruled.isEmpty());
    QVERIFY(serverObjects(calendar).isEmpty());
}

void TestShareSync::changeKeepsWhatTheBoardDoesNotKnow()
{
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> unused;
    twoBoards(board, unused);
    QVERIFY(board->sync->queueAdd(boardEvent(QStringLiteral("crane"), 7, 15)));
    QVERIFY(board->syncOnce());

    // The office's calendar adds a note of its own to the board's event.
    const QList<CalDavObject> objects = serverObjects(calendar);
    QCOMPARE(objects.count(), 1);
    CalDavClient office(radicale.calendarUrl(calendar), RadicaleServer::user(), RadicaleServer::password());
    office.setCaFile(radicale.caFile());
    QSignalSpy stored(&office, &CalDavClient::stored);
    office.put(objects.constFirst().href,
               QByteArray(objects.constFirst().data).replace("END:VEVENT", "X-OFFICE-NOTE:Bring gloves\r\nEND:VEVENT"),
               objects.constFirst().etag);
    QVERIFY(stored.wait(Wait));

    QVERIFY(board->syncOnce());
    QVERIFY(board->sync->queueChange(boardEvent(QStringLiteral("crane"), 10, 12)));
    QVERIFY(board->syncOnce());
    QVERIFY(board->overruled.isEmpty());
    const QList<CalDavObject> after = serverObjects(calendar);
    QCOMPARE(after.count(), 1);
    QVERIFY(after.constFirst().data.contains("X-OFFICE-NOTE:Bring gloves"));
    QCOMPARE(board->hours(QStringLiteral("crane")), qMakePair(10, 12));
}

void TestShareSync::bothChangedServersVersionStands()
{
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> office;
    twoBoards(board, office);
    const QString id = QStringLiteral("delivery");
    QVERIFY(board->sync->queueAdd(boardEvent(id, 7, 15)));
    QVERIFY(board->syncOnce());
    QVERIFY(office->syncOnce());

    QVERIFY(office->sync->queueChange(boardEvent(id, 9, 17)));
    QVERIFY(board->sync->queueChange(boardEvent(id, 10, 12)));
    QVERIFY(office->syncOnce());
    QVERIFY(board->syncOnce());
    QCOMPARE(board->overruled.count(), 1);
    QVERIFY(board->overruled.constFirst().contains(QStringLiteral("Pour concrete")));
    QCOMPARE(board->arrived, QStringList{id});
    QCOMPARE(board->hours(id), qMakePair(9, 17));
    QCOMPARE(board->sync->queued(), 0);

    QVERIFY(office->syncOnce());
    QVERIFY(office->arrived.isEmpty());
    QCOMPARE(office->hours(id), qMakePair(9, 17));
    QVERIFY(office->overruled.isEmpty());
    const QList<CalDavObject> objects = serverObjects(calendar);
    QCOMPARE(objects.count(), 1);
    QCOMPARE(CalendarObject(objects.constFirst().data).uid(), id);
}

void TestShareSync::removedOnOneSideServersVersionStands_data()
{
    QTest::addColumn<bool>("removedFirst");
    QTest::newRow("removed there, then changed here") << true;
    QTest::newRow("changed there, then removed here") << false;
}

void TestShareSync::removedOnOneSideServersVersionStands()
{
    QFETCH(bool, removedFirst);
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> office;
    twoBoards(board, office);
    const QString id = QStringLiteral("skip");
    QVERIFY(board->sync->queueAdd(boardEvent(id, 7, 15)));
    QVERIFY(board->syncOnce());
    QVERIFY(office->syncOnce());

    QVERIFY(removedFirst ? office->sync->queueRemove(id) : office->sync->queueChange(boardEvent(id, 9, 17)));
    QVERIFY(removedFirst ? board->sync->queueChange(boardEvent(id, 10, 12)) : board->sync->queueRemove(id));
    QVERIFY(office->syncOnce());
    QVERIFY(board->syncOnce());
    QCOMPARE(board->overruled.count(), 1);
    QCOMPARE(board->sync->queued(), 0);
    if (removedFirst) {
        QCOMPARE(board->gone, QStringList{id});
        QCOMPARE(board->hours(id), qMakePair(-1, -1));
        QVERIFY(serverObjects(calendar).isEmpty());
    } else {
        // The removal is overruled: the event comes back as changed there.
        QCOMPARE(board->arrived, QStringList{id});
        QCOMPARE(board->hours(id), qMakePair(9, 17));
        QCOMPARE(serverObjects(calendar).count(), 1);
    }
    QVERIFY(office->syncOnce());
    QVERIFY(office->arrived.isEmpty() && office->gone.isEmpty());
    QVERIFY(office->overruled.isEmpty());
}

void TestShareSync::serverAwayThenBackConverges()
{
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> office;
    twoBoards(board, office);
    QVERIFY(board->sync->queueAdd(boardEvent(QStringLiteral("first"), 7, 15)));
    QVERIFY(board->syncOnce());
    QVERIFY(office->syncOnce());

    radicale.stop();
    QVERIFY(board->sync->queueChange(boardEvent(QStringLiteral("first"), 9, 17)));
    QVERIFY(board->sync->queueAdd(boardEvent(QStringLiteral("second"), 6, 8)));
    QVERIFY(office->sync->queueAdd(boardEvent(QStringLiteral("third"), 12, 14)));
    QVERIFY(!board->syncOnce());
    QVERIFY(!office->syncOnce());
    QVERIFY(!board->sync->failure().isEmpty());
    QVERIFY(!board->sync->failingSince().isNull());
    QCOMPARE(board->sync->queued(), 2);
    QCOMPARE(office->sync->queued(), 1);

    QVERIFY2(radicale.restart(), qPrintable(radicale.error()));
    QVERIFY(board->syncOnce());
    QVERIFY(office->syncOnce());
    QVERIFY(board->syncOnce());
    QVERIFY(board->sync->failingSince().isNull());
    for (Board *each : {board.get(), office.get()}) {
        QCOMPARE(each->sync->queued(), 0);
        QCOMPARE(each->hours(QStringLiteral("first")), qMakePair(9, 17));
        QCOMPARE(each->hours(QStringLiteral("second")), qMakePair(6, 8));
        QCOMPARE(each->hours(QStringLiteral("third")), qMakePair(12, 14));
        QVERIFY(each->overruled.isEmpty());
    }
    QCOMPARE(serverObjects(calendar).count(), 3);
}

void TestShareSync::pauseGrowsWhileServerIsAway()
{
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> unused;
    twoBoards(board, unused);
    board->sync->setInterval(30000);
    QVERIFY(board->syncOnce());
    QCOMPARE(board->sync->nextPause(), 30000);

    radicale.stop();
    QList<int> pauses;
    for (int attempt = 0; attempt < 10; ++attempt) {
        QVERIFY(!board->syncOnce());
        pauses.append(board->sync->nextPause());
    }
    QCOMPARE(pauses, QList<int>({5000, 10000, 20000, 40000, 80000, 160000, 320000, 640000, 900000, 900000}));
    const QDateTime since = board->sync->failingSince();
    QVERIFY(!since.isNull());
    QVERIFY(!board->sync->failure().isEmpty());

    QVERIFY2(radicale.restart(), qPrintable(radicale.error()));
    QVERIFY(board->syncOnce());
    QCOMPARE(board->sync->nextPause(), 30000);
    QVERIFY(board->sync->failingSince().isNull());
    QVERIFY(board->sync->failure().isEmpty());
}

void TestShareSync::unreadableObjectIsCountedAndLeftOut()
{
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> unused;
    twoBoards(board, unused);
    CalDavClient office(radicale.calendarUrl(calendar), RadicaleServer::user(), RadicaleServer::password());
    office.setCaFile(radicale.caFile());
    QSignalSpy stored(&office, &CalDavClient::stored);
    // A task, which the office's calendar keeps beside the events and the
    // board cannot show.
    office.put(QStringLiteral("task.ics"),
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Site Scheduler//tests//EN\r\nBEGIN:VTODO\r\n"
               "UID:task\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Order skips\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
               QByteArray());
    QVERIFY(stored.wait(Wait));
    QVERIFY(board->sync->queueAdd(boardEvent(QStringLiteral("good"), 7, 15)));
    QSignalSpy told(board->sync.get(), &ShareSync::malformedObject);

    QVERIFY(board->syncOnce());
    QVERIFY(board->arrived.isEmpty());
    QCOMPARE(board->sync->malformed(), 1);
    QCOMPARE(told.count(), 1);
    QVERIFY(told.constFirst().at(0).toString().endsWith(QLatin1String("/task.ics")));
    QVERIFY(!told.constFirst().at(1).toString().isEmpty());
    // Not fetched again while the server keeps it as it is.
    const int before = board->client->requestsSent();
    QVERIFY(board->syncOnce());
    QCOMPARE(board->client->requestsSent() - before, 1);
    QCOMPARE(board->sync->malformed(), 1);
    QCOMPARE(told.count(), 1);
    QCOMPARE(board->sync->uids(), QStringList{QStringLiteral("good")});
    QCOMPARE(board->hours(QStringLiteral("good")), qMakePair(7, 15));
}

void TestShareSync::resentAfterKillDoublesNothing_data()
{
    QTest::addColumn<bool>("changing");
    QTest::newRow("add") << false;
    QTest::newRow("change") << true;
}

void TestShareSync::resentAfterKillDoublesNothing()
{
    QFETCH(bool, changing);
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> office;
    twoBoards(board, office);
    const QString id = QStringLiteral("kerb");
    QSqlQuery query(board->database());
    if (changing) {
        QVERIFY(board->sync->queueAdd(boardEvent(id, 7, 15)));
        QVERIFY(board->syncOnce());
    }
    // The file as it was before the server's answer was recorded.
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE before_answer AS SELECT * FROM share_objects")));
    const auto event = boardEvent(id, 9, 17);
    QVERIFY(changing ? board->sync->queueChange(event) : board->sync->queueAdd(event));
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE queued_before AS SELECT * FROM share_queue")));
    QVERIFY(board->syncOnce());
    QCOMPARE(board->sync->queued(), 0);

    // Killed after the server took it, before the entry left the queue.
    board->sync.reset();
    QVERIFY(query.exec(QStringLiteral("DELETE FROM share_objects")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO share_objects SELECT * FROM before_answer")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO share_queue SELECT * FROM queued_before")));
    board->remake();
    QCOMPARE(board->sync->queued(), 1);
    QVERIFY(board->syncOnce());
    QCOMPARE(board->sync->queued(), 0);
    QVERIFY(board->overruled.isEmpty());
    QCOMPARE(board->hours(id), qMakePair(9, 17));

    QVERIFY(office->syncOnce());
    QCOMPARE(office->arrived, QStringList{id});
    QCOMPARE(office->hours(id), qMakePair(9, 17));
    QCOMPARE(serverObjects(calendar).count(), 1);
}

void TestShareSync::unchangedSyncCostsTheSameAtAnySize()
{
    QList<int> costs;
    for (const int size : {2, 40}) {
        std::unique_ptr<Board> board;
        std::unique_ptr<Board> office;
        twoBoards(board, office);
        for (int index = 0; index < size; ++index)
            QVERIFY(
                board->sync->queueAdd(boardEvent(QStringLiteral("event-%1").arg(index), 7, 15, Day.addDays(index))));
        QVERIFY(board->syncOnce());
        QVERIFY(office->syncOnce());
        QCOMPARE(office->arrived.count(), size);
        for (Board *each : {board.get(), office.get()}) {
            const int before = each->client->requestsSent();
            QVERIFY(each->syncOnce());
            QVERIFY(each->arrived.isEmpty() && each->gone.isEmpty());
            costs.append(each->client->requestsSent() - before);
        }
    }
    // The sync-collection report alone, however large the calendar.
    QCOMPARE(costs, QList<int>({1, 1, 1, 1}));
}

void TestShareSync::refusedForGoodLeavesTheQueue_data()
{
    QTest::addColumn<QString>("id");
    // What the board does to the event after adding it: nothing, change or
    // remove it.
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("forGood");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("add forbidden") << QStringLiteral("forbidden-1") << QString() << true
                                   << QStringLiteral("The server refused Pour concrete on 9.3.2026 made on this board: "
                                                     "it is on this board only, and not shared.");
    QTest::newRow("add of data not taken") << QStringLiteral("unsupported-1") << QString() << true
                                           << QStringLiteral("The server refused Pour concrete on 9.3.2026 made on "
                                                             "this board: it is on this board only, and not shared.");
    QTest::newRow("change of a read-only event")
        << QStringLiteral("locked-1") << QStringLiteral("change") << true
        << QStringLiteral("The server refused the change to Pour concrete on 9.3.2026 made on this board: the "
                          "server's version stands.");
    QTest::newRow("removal of a read-only event")
        << QStringLiteral("locked-1") << QStringLiteral("remove") << true
        << QStringLiteral("The server refused a removal made on this board: the event stays as the server holds it.");
    QTest::newRow("server busy for a while") << QStringLiteral("busy-1") << QString() << false << QString();
}

void TestShareSync::refusedForGoodLeavesTheQueue()
{
    QFETCH(QString, id);
    QFETCH(QString, then);
    QFETCH(bool, forGood);
    QFETCH(QString, sentence);
    BadServer server(BadServer::Fault::RefusesSomeObjects);
    Board board(files.filePath(QStringLiteral("board%1.schedule").arg(++boardFiles)), server.calendarUrl(), QString());
    QVERIFY(board.sync->queueAdd(boardEvent(id, 7, 15)));
    if (!then.isEmpty()) {
        QVERIFY(board.syncOnce());
        QCOMPARE(board.sync->queued(), 0);
        QVERIFY(then == QLatin1String("change") ? board.sync->queueChange(boardEvent(id, 9, 17))
                                                : board.sync->queueRemove(id));
    }
    // Behind the refused entry, and made on top of it.
    QVERIFY(board.sync->queueChange(boardEvent(id, 10, 12)));
    QVERIFY(board.sync->queueAdd(boardEvent(QStringLiteral("kept-1"), 7, 15)));
    const bool synced = board.syncOnce();
    if (!forGood) {
        // Tried again at the next sync, and nothing behind it is lost.
        QVERIFY(!synced);
        QCOMPARE(board.sync->queued(), 3);
        QVERIFY(board.refused.isEmpty());
        return;
    }
    QVERIFY2(synced, qPrintable(board.sync->failure()));
    QCOMPARE(board.sync->queued(), 0);
    QCOMPARE(board.refused, QStringList{sentence});
    QVERIFY(board.overruled.isEmpty());
    // Where the server holds a version, the board takes it back.
    QCOMPARE(board.arrived.contains(id), !then.isEmpty());
}

bool TestShareSync::putOfficeEvent(const QString &aCalendar)
{
    CalDavClient office(radicale.calendarUrl(aCalendar), RadicaleServer::user(), RadicaleServer::password());
    office.setCaFile(radicale.caFile());
    QSignalSpy stored(&office, &CalDavClient::stored);
    office.put(QStringLiteral("office-made.ics"), OfficeEvent, QByteArray());
    return stored.wait(Wait);
}

void TestShareSync::boardShowsItsQueuedEdits_data()
{
    QTest::addColumn<QString>("id");
    // What the board did since the last sync, in order: "add H H",
    // "change H H" or "remove".
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("startHour");
    QTest::addColumn<int>("endHour");
    const QString office = OfficeUid;
    const QString board = QStringLiteral("pour-9");
    QTest::newRow("office's, untouched") << office << QStringList() << true << 7 << 15;
    QTest::newRow("office's, changed") << office << QStringList{"change 9 17"} << true << 9 << 17;
    QTest::newRow("office's, changed twice") << office << QStringList{"change 9 17", "change 5 6"} << true << 5 << 6;
    QTest::newRow("office's, changed then removed")
        << office << QStringList{"change 9 17", "remove"} << false << -1 << -1;
    QTest::newRow("added, not yet sent") << board << QStringList{"add 6 8"} << true << 6 << 8;
    QTest::newRow("added and changed, not yet sent")
        << board << QStringList{"add 6 8", "change 10 14"} << true << 10 << 14;
    QTest::newRow("added and removed, not yet sent") << board << QStringList{"add 6 8", "remove"} << false << -1 << -1;
    QTest::newRow("never there") << board << QStringList() << false << -1 << -1;
}

void TestShareSync::boardShowsItsQueuedEdits()
{
    QFETCH(QString, id);
    QFETCH(QStringList, edits);
    QFETCH(bool, shown);
    QFETCH(int, startHour);
    QFETCH(int, endHour);
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> unused;
    twoBoards(board, unused);
    QVERIFY(putOfficeEvent(calendar));
    QVERIFY(board->syncOnce());
    QCOMPARE(board->sync->uids(), QStringList{OfficeUid});

    for (const QString &edit : std::as_const(edits)) {
        const QStringList words = edit.split(QLatin1Char(' '));
        if (words.constFirst() == QLatin1String("remove")) {
            QVERIFY(board->sync->queueRemove(id));
        } else {
            const auto event = boardEvent(id, words.at(1).toInt(), words.at(2).toInt());
            QVERIFY(words.constFirst() == QLatin1String("add") ? board->sync->queueAdd(event)
                                                               : board->sync->queueChange(event));
        }
    }
    QCOMPARE(board->sync->uids().contains(id), shown);
    QCOMPARE(board->hours(id), qMakePair(startHour, endHour));
    // The office's event stays shown whatever the board did to another.
    if (id != OfficeUid)
        QVERIFY(board->sync->uids().contains(OfficeUid));

    // What the board showed is what the server then holds.
    QVERIFY(board->syncOnce());
    QCOMPARE(board->sync->queued(), 0);
    QVERIFY(board->overruled.isEmpty());
    QCOMPARE(board->sync->uids().contains(id), shown);
    QCOMPARE(board->hours(id), qMakePair(startHour, endHour));
}

void TestShareSync::officeObjectIsChangedInPlace()
{
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> office;
    twoBoards(board, office);
    QVERIFY(putOfficeEvent(calendar));
    QVERIFY(board->syncOnce());
    QVERIFY(board->sync->queueChange(boardEvent(OfficeUid, 10, 12)));
    QVERIFY(board->syncOnce());
    QVERIFY(board->overruled.isEmpty());

    QList<CalDavObject> objects = serverObjects(calendar);
    QCOMPARE(objects.count(), 1);
    QVERIFY(objects.constFirst().href.endsWith(QLatin1String("/office-made.ics")));
    for (const char *kept : {"DESCRIPTION:Bring the permit.", "X-OFFICE-ROOM:Container 2", "TRIGGER:-PT30M",
                             "PRODID:-//Office//Calendar 5.0//EN"})
        QVERIFY2(objects.constFirst().data.contains(kept), kept);
    QVERIFY(office->syncOnce());
    QCOMPARE(office->hours(OfficeUid), qMakePair(10, 12));

    QVERIFY(board->sync->queueRemove(OfficeUid));
    QVERIFY(board->syncOnce());
    QVERIFY(serverObjects(calendar).isEmpty());
    QVERIFY(board->sync->uids().isEmpty());
    QVERIFY(office->syncOnce());
    QCOMPARE(office->gone, QStringList{OfficeUid});
}

void TestShareSync::connectionClosedBetweenSyncs()
{
    std::unique_ptr<Board> board;
    std::unique_ptr<Board> office;
    twoBoards(board, office);
    QVERIFY(board->sync->queueAdd(boardEvent(QStringLiteral("early"), 7, 15)));
    QVERIFY(board->syncOnce());

    // The schedule file closes the connection after a failed write.
    board->database().close();
    QVERIFY(!board->sync->queueAdd(boardEvent(QStringLiteral("lost"), 7, 15)));
    QVERIFY(!board->syncOnce());
    QVERIFY(!board->sync->failure().isEmpty());

    QVERIFY(board->database().open());
    QVERIFY(board->sync->queueAdd(boardEvent(QStringLiteral("late"), 9, 17)));
    QVERIFY2(board->syncOnce(), qPrintable(board->sync->failure()));
    QCOMPARE(board->sync->uids(), QStringList({QStringLiteral("early"), QStringLiteral("late")}));
    QVERIFY(office->syncOnce());
    QCOMPARE(office->sync->uids(), QStringList({QStringLiteral("early"), QStringLiteral("late")}));
    QCOMPARE(office->hours(QStringLiteral("late")), qMakePair(9, 17));
}

std::unique_ptr<Board> TestShareSync::board(const BadServer &aServer)
{
    return std::make_unique<Board>(files.filePath(QStringLiteral("board%1.schedule").arg(++boardFiles)),
                                   aServer.calendarUrl(), QString());
}

bool TestShareSync::put(const QUrl &aCalendar, const QString &aHref, const QByteArray &aData, const QByteArray &aEtag)
{
    CalDavClient office(aCalendar, RadicaleServer::user(), RadicaleServer::password());
    QSignalSpy stored(&office, &CalDavClient::stored);
    office.put(aHref, aData, aEtag);
    return stored.wait(Wait);
}

void TestShareSync::storedWithoutEtagIsChangedAgain_data()
{
    // Whether the change is queued with the add, before any answer; else
    // the file is left as by a sync that ended before it learnt the
    // ETag, and the office may then have moved the event.
    QTest::addColumn<bool>("withTheAdd");
    QTest::addColumn<bool>("changedElsewhere");
    QTest::newRow("added and changed in one sync") << true << false;
    QTest::newRow("changed with the ETag never learnt") << false << false;
    QTest::newRow("changed elsewhere meanwhile") << false << true;
}

void TestShareSync::storedWithoutEtagIsChangedAgain()
{
    QFETCH(bool, withTheAdd);
    QFETCH(bool, changedElsewhere);
    BadServer server(BadServer::Fault::StoresWithoutEtags);
    std::unique_ptr<Board> board = this->board(server);
    const QString id = QStringLiteral("formwork");
    QVERIFY(board->sync->queueAdd(boardEvent(id, 7, 15)));
    if (!withTheAdd) {
        QVERIFY(board->syncOnce());
        QSqlQuery query(board->database());
        QVERIFY(query.exec(QStringLiteral("UPDATE share_objects SET etag = ''")));
    }
    if (changedElsewhere) {
        // The office moves it, knowing the ETag from its own fetch.
        CalDavClient office(server.calendarUrl(), RadicaleServer::user(), RadicaleServer::password());
        QSignalSpy fetched(&office, &CalDavClient::fetched);
        office.fetch(id + QStringLiteral(".ics"));
        QVERIFY(fetched.wait(Wait));
        const CalDavObject theirs = fetched.constFirst().at(0).value<CalDavObject>();
        CalendarObject moved(theirs.data);
        moved.change(boardEvent(id, 12, 18), QTimeZone("Europe/Berlin"));
        QVERIFY(put(server.calendarUrl(), theirs.href, moved.text(), theirs.etag));
    }
    QVERIFY(board->sync->queueChange(boardEvent(id, 9, 17)));
    QVERIFY2(board->syncOnce(), qPrintable(board->sync->failure()));
    QCOMPARE(board->sync->queued(), 0);
    QCOMPARE(board->overruled.count(), changedElsewhere ? 1 : 0);
    QCOMPARE(board->hours(id), changedElsewhere ? qMakePair(12, 18) : qMakePair(9, 17));

    // And once more, from what that sync learnt.
    QVERIFY(board->sync->queueChange(boardEvent(id, 10, 11)));
    QVERIFY(board->syncOnce());
    QCOMPARE(board->overruled.count(), changedElsewhere ? 1 : 0);
    std::unique_ptr<Board> other = this->board(server);
    QVERIFY(other->syncOnce());
    QCOMPARE(other->hours(id), qMakePair(10, 11));
}

void TestShareSync::skippedObjectsAreFetchedAgain()
{
    BadServer server(BadServer::Fault::StoresWithoutEtags);
    const auto text
        = [](const QString &aId) { return CalendarObject(boardEvent(aId, 7, 15), QTimeZone("Europe/Berlin")).text(); };
    for (const char *name : {"fine-1", "flaky-1", "missing-1"})
        QVERIFY(put(server.calendarUrl(), QLatin1String(name) + QStringLiteral(".ics"), text(QLatin1String(name))));
    QVERIFY(put(server.calendarUrl(), QStringLiteral("garbage-1.ics"), "not a calendar"));
    std::unique_ptr<Board> board = this->board(server);
    QSignalSpy malformed(board->sync.get(), &ShareSync::malformedObject);

    QVERIFY(board->syncOnce());
    QCOMPARE(board->sync->uids(), QStringList{QStringLiteral("fine-1")});
    QCOMPARE(malformed.count(), 1);
    QVERIFY(malformed.constFirst().at(0).toString().endsWith(QLatin1String("/garbage-1.ics")));

    // The token has moved past them; they are asked for again all the same.
    QVERIFY(board->syncOnce());
    QCOMPARE(board->arrived.count(), 2);
    QCOMPARE(board->sync->uids(), QStringList({"fine-1", "flaky-1", "missing-1"}));
    QCOMPARE(board->hours(QStringLiteral("missing-1")), qMakePair(7, 15));
    QCOMPARE(malformed.count(), 1);
    QCOMPARE(board->sync->malformed(), 1);

    // Nothing is left to ask for: the report alone.
    const int before = board->client->requestsSent();
    QVERIFY(board->syncOnce());
    QCOMPARE(board->client->requestsSent() - before, 1);
    QVERIFY(board->arrived.isEmpty());
}

void TestShareSync::killedBetweenBatchesResumes()
{
    calendar = QStringLiteral("site%1").arg(++calendars);
    const int count = 40;
    QByteArray events;
    for (int n = 0; n < count; ++n)
        events += QStringLiteral("BEGIN:VEVENT\r\nUID:crew-%1\r\nDTSTAMP:20260301T080000Z\r\n"
                                 "DTSTART:20260309T%20000Z\r\nDTEND:20260309T%30000Z\r\nSUMMARY:Crew %1\r\n"
                                 "END:VEVENT\r\n")
                      .arg(n)
                      .arg(6 + n % 10, 2, 10, QLatin1Char('0'))
                      .arg(8 + n % 10, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    QVERIFY(radicale.createCalendar(calendar,
                                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Office//Calendar 5.0//EN\r\n" + events
                                        + "END:VCALENDAR\r\n"));
    std::unique_ptr<Board> board = this->board(calendar);
    QVERIFY(board->syncOnce());
    QCOMPARE(board->arrived.count(), count);

    // Killed after the first batches were recorded, before the last moved
    // the token on.
    board->sync.reset();
    QSqlQuery query(board->database());
    QVERIFY(query.exec(QStringLiteral("DELETE FROM share_objects WHERE uid IN (SELECT uid FROM share_objects "
                                      "ORDER BY uid LIMIT 20)")));
    QVERIFY(query.exec(QStringLiteral("DELETE FROM share_state")));
    board->remake();
    const int before = board->client->requestsSent();
    QVERIFY(board->syncOnce());
    // The report, and one multiget of what was not recorded.
    QCOMPARE(board->client->requestsSent() - before, 2);
    QCOMPARE(board->arrived.count(), count / 2);
    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT uid) FROM share_objects")) && query.next());
    QCOMPARE(query.value(0).toInt(), count);
    QCOMPARE(query.value(1).toInt(), count);
    QCOMPARE(board->sync->uids().count(), count);
    QVERIFY(board->syncOnce());
    QVERIFY(board->arrived.isEmpty());
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!RadicaleServer::installed()) {
        std::fprintf(stderr, "Skipped: /usr/bin/radicale is not installed\n");
        return 77;
    }
    TestShareSync test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sharesync.moc"

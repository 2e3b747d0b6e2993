// What the sync engine costs against Debian's radicale on this machine, over
// TLS on loopback: a board's first sync of a collection of 10,000 events,
// against the bare client fetching the same objects without the engine's
// bookkeeping; what a sync costs on the network when nothing changed, at 100
// and at 10,000 objects, and when another client changed one; and the
// longest stall of the event loop during a first sync. Everything is
// measured in this process, which runs the engine on its own event loop as
// the program does; the requests and bytes are those the client counts: the
// requests sent and the bodies sent and received, not HTTP's headers nor
// TLS.
//   bench_share [RUNS]   first syncs of each kind, 3 by default

#include "radicaleserver.h"
#include "share/caldavclient.h"
#include "share/calendarobject.h"
#include "share/sharesync.h"
#include "sharedcalendar.h"
#include "stats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
#include <memory>

namespace {

const QString Table = QStringLiteral("Share sync");
const int Large = 10000;
const int Small = 100;
// Long enough for radicale to answer 10,000 objects on a slow machine.
const int Wait = 600000;
// One frame at 60 Hz: a longer stall is one a person sees.
const double Frame = 16;

// What a client sent and received, counted from when it was made.
struct Traffic
{
    explicit Traffic(const CalDavClient &aClient)
        : requests(aClient.requestsSent()), sent(aClient.bytesSent()), received(aClient.bytesReceived())
    {
    }
    Traffic since(const Traffic &aBefore) const
    {
        Traffic difference = *this;
        difference.requests -= aBefore.requests;
        difference.sent -= aBefore.sent;
        difference.received -= aBefore.received;
        return difference;
    }
    QString text() const
    {
        return QStringLiteral("%1 requests, %2 bytes sent, %3 received").arg(requests).arg(sent).arg(received);
    }
    int requests;
    qint64 sent;
    qint64 received;
};

std::unique_ptr<CalDavClient> clientOf(const RadicaleServer &aServer, const QString &aCalendar)
{
    auto client = std::make_unique<CalDavClient>(aServer.calendarUrl(aCalendar), RadicaleServer::user(),
                                                 RadicaleServer::password());
    client->setCaFile(aServer.caFile());
    return client;
}

// One board on an empty schedule file, its client and its engine.
class Board
{
public:
    Board(const RadicaleServer &aServer, const QString &aCalendar, const QString &aPath)
        : connection(QStringLiteral("board%1").arg(++boards)), client(clientOf(aServer, aCalendar))
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(aPath);
        database.open();
        // Before the engine's own, so that the time from here to the end of
        // the sync is the engine's handling of what the client fetched.
        QObject::connect(client.get(), &CalDavClient::synced, [this] { handed = clock.nsecsElapsed(); });
        sync = std::make_unique<ShareSync>(database, client.get());
        sync->setZone(QTimeZone("Europe/Berlin"));
    }
    ~Board()
    {
        sync.reset();
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // Syncs once: false when it failed.
    bool syncOnce()
    {
        QSignalSpy ended(sync.get(), &ShareSync::statusChanged);
        clock.start();
        sync->syncNow();
        if (!ended.wait(Wait)) {
            std::fprintf(stderr, "the sync did not end\n");
            return false;
        }
        took = clock.nsecsElapsed();
        if (!sync->failure().isEmpty()) {
            std::fprintf(stderr, "the sync failed: %s\n", qPrintable(sync->failure()));
            return false;
        }
        return true;
    }
    double milliseconds() const { return double(took) / 1e6; }
    double engineMilliseconds() const { return double(took - handed) / 1e6; }

    QString connection;
    std::unique_ptr<CalDavClient> client;
    std::unique_ptr<ShareSync> sync;

private:
    static int boards;
    QElapsedTimer clock;
    qint64 handed = 0;
    qint64 took = 0;
};

int Board::boards = 0;

// The bare client's fetch of the whole collection; empty when it failed.
CalDavChanges fetchAll(CalDavClient &aClient, double *aMilliseconds)
{
    QSignalSpy synced(&aClient, &CalDavClient::synced);
    QElapsedTimer clock;
    clock.start();
    aClient.sync(CalDavState());
    if (!synced.wait(Wait)) {
        std::fprintf(stderr, "the bare client fetched nothing\n");
        return CalDavChanges();
    }
    *aMilliseconds = double(clock.nsecsElapsed()) / 1e6;
    return synced.constFirst().at(0).value<CalDavChanges>();
}

bool putChanged(const RadicaleServer &aServer, const QString &aCalendar, const CalDavObject &aObject)
{
    auto office = clientOf(aServer, aCalendar);
    QSignalSpy stored(office.get(), &CalDavClient::stored);
    // A note of the office's own, as another calendar adds one.
    office->put(aObject.href,
                QByteArray(aObject.data).replace("END:VEVENT", "X-OFFICE-NOTE:Bring gloves\r\nEND:VEVENT"),
                aObject.etag);
    return stored.wait(Wait);
}

int run(int aRuns)
{
    RadicaleServer radicale;
    QTemporaryDir files;
    if (!files.isValid() || !radicale.start()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(radicale.error()));
        return 1;
    }
    // Names of one length, so that the bytes of both sizes compare.
    const QString large = QStringLiteral("large");
    const QString small = QStringLiteral("small");
    if (!radicale.createCalendar(large, SharedCalendar::of(Large), Wait / 1000)
        || !radicale.createCalendar(small, SharedCalendar::of(Small))) {
        std::fprintf(stderr, "%s\n", qPrintable(radicale.error()));
        return 1;
    }

    // Once before the measured runs, so that radicale's caches are warm for
    // the first of them as for the others.
    auto bare = clientOf(radicale, large);
    double ignored = 0;
    const CalDavChanges all = fetchAll(*bare, &ignored);
    if (all.changed.size() != Large) {
        std::fprintf(stderr, "the collection holds %lld objects, not %d\n", qlonglong(all.changed.size()), Large);
        return 1;
    }

    QList<double> engine;
    QList<double> floor;
    QList<double> stalls;
    QList<double> floorStalls;
    QList<double> handling;
    QString engineTraffic;
    QString floorTraffic;
    std::unique_ptr<Board> board;
    for (int n = 0; n < aRuns; ++n) {
        {
            auto client = clientOf(radicale, large);
            StallMeter meter;
            double took = 0;
            if (fetchAll(*client, &took).changed.size() != Large)
                return 1;
            meter.tick();
            floor.append(took);
            floorStalls.append(meter.longest());
            floorTraffic = Traffic(*client).text();
        }
        board = std::make_unique<Board>(radicale, large, files.filePath(QStringLiteral("board%1.schedule").arg(n)));
        StallMeter meter;
        if (!board->sync->isValid() || !board->syncOnce())
            return 1;
        meter.tick();
        engine.append(board->milliseconds());
        stalls.append(meter.longest());
        handling.append(board->engineMilliseconds());
        engineTraffic = Traffic(*board->client).text();
    }
    Stats::compared(Table, QStringLiteral("first sync of 10,000 events, ms"), Stats::median(engine),
                    Stats::median(floor), QStringLiteral("the bare client's fetch of them"), Stats::spread(engine), 0,
                    QStringLiteral("%1 runs; engine: %2; bare client: %3; the engine's handling of the fetched "
                                   "objects, median %4 ms")
                        .arg(aRuns)
                        .arg(engineTraffic, floorTraffic)
                        .arg(Stats::median(handling), 0, 'f', 0));
    Stats::compared(Table, QStringLiteral("longest stall of the event loop in a first sync of 10,000 events, ms"),
                    Stats::median(stalls), Frame, QStringLiteral("one frame at 60 Hz, ms"), Stats::spread(stalls), 1.0,
                    QStringLiteral("target <= 16 ms; the engine's handling of the 10,000 fetched objects, a few "
                                   "milliseconds at a time in turns of the event loop, median %1 ms from start to "
                                   "end; the bare client's longest stall, median %2 ms")
                        .arg(Stats::median(handling), 0, 'f', 0)
                        .arg(Stats::median(floorStalls), 0, 'f', 1));

    // A sync with nothing changed on either side, at both sizes.
    Board smallBoard(radicale, small, files.filePath(QStringLiteral("small.schedule")));
    if (!smallBoard.syncOnce())
        return 1;
    QList<Traffic> unchanged;
    for (Board *each : {&smallBoard, board.get()}) {
        const Traffic before(*each->client);
        if (!each->syncOnce())
            return 1;
        unchanged.append(Traffic(*each->client).since(before));
    }
    const QString sizes
        = QStringLiteral("100 objects: %1; 10,000 objects: %2").arg(unchanged.at(0).text(), unchanged.at(1).text());
    const QString atSmall = QStringLiteral("the same at 100 objects");
    Stats::compared(Table, QStringLiteral("requests of a sync with no change, at 10,000 objects"),
                    unchanged.at(1).requests, unchanged.at(0).requests, atSmall, QStringLiteral("repeatable"), 1.0,
                    sizes);
    Stats::compared(Table, QStringLiteral("bytes sent and received in a sync with no change, at 10,000 objects"),
                    double(unchanged.at(1).sent + unchanged.at(1).received),
                    double(unchanged.at(0).sent + unchanged.at(0).received), atSmall, QStringLiteral("repeatable"), 1.0,
                    sizes);

    // Another client changes one object; the board's next sync brings it.
    if (!putChanged(radicale, large, all.changed.at(Large / 2)))
        return 1;
    QSignalSpy arrived(board->sync.get(), &ShareSync::eventsArrived);
    const Traffic before(*board->client);
    if (!board->syncOnce())
        return 1;
    const Traffic one = Traffic(*board->client).since(before);
    if (arrived.count() != 1 || arrived.constFirst().at(0).toStringList().size() != 1) {
        std::fprintf(stderr, "the other client's change did not arrive as one event\n");
        return 1;
    }
    const QString unchangedLarge = QStringLiteral("a sync with no change at 10,000 objects");
    Stats::compared(Table, QStringLiteral("requests of a sync of one change by another client, at 10,000 objects"),
                    one.requests, unchanged.at(1).requests, unchangedLarge, QStringLiteral("repeatable"), 0,
                    one.text());
    Stats::compared(Table,
                    QStringLiteral("bytes sent and received in a sync of one change by another client, at 10,000 "
                                   "objects"),
                    double(one.sent + one.received), double(unchanged.at(1).sent + unchanged.at(1).received),
                    unchangedLarge, QStringLiteral("repeatable"), 0, one.text());
    return 0;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (!RadicaleServer::installed()) {
        std::fprintf(stderr, "Share figures skipped: /usr/bin/radicale is not installed\n");
        return 0;
    }
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 3;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_share [RUNS]\n");
        return 2;
    }
    return run(runs);
}

// What sharing costs the program itself, beside the engine alone that
// bench_share measures: start-up with --share against start-up with
// --schedule alone; the longest stall of the GUI thread while a board's
// first sync brings 10,000 events from Debian's radicale into the kiosk's
// window (the storage, the shared schedule and the Today list); and the
// board's next start with those 10,000 shared events in its file: the
// longest stall while they are loaded after the first paint, and the time
// to the first paint against a file that shares none.
//   bench_sharing STARTUP_SHARE STARTUP_SHAREPAINT FOLDER RUNS
// FOLDER is where the schedule files are made; RUNS start-ups of each kind
// (first syncs and loads: 3, whatever RUNS).

#include "callgrind.h"
#include "eventmodel.h"
#include "guitest.h"
#include "kiosk/kioskmode.h"
#include "launch.h"
#include "mainwindow.h"
#include "platform/whenpainted.h"
#include "radicaleserver.h"
#include "schedule/schedulefile.h"
#include "share/caldavclient.h"
#include "share/sharesync.h"
#include "sharedcalendar.h"
#include "stats.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

const QString Table = QStringLiteral("Sharing in the program");
const int Large = 10000;
const int Syncs = 3;
// Long enough for radicale to answer 10,000 objects on a slow machine.
const int Wait = 600000;
// One frame at 60 Hz: a longer stall is one a person sees.
const double Frame = 16;

// Early on a day of the shared calendar, before its first event starts:
// every one of the day's events is listed under "Today".
QDateTime morning()
{
    return QDateTime(SharedCalendar::firstDay().addDays(30), QTime(5, 0));
}

// How many of the calendar's events fall on morning()'s day.
int eventsOfTheDay()
{
    const int day = int(SharedCalendar::firstDay().daysTo(morning().date()));
    int count = 0;
    for (int n = 0; n < Large; ++n)
        count += n % 365 == day ? 1 : 0;
    return count;
}

// Runs the event loop until aDone holds, without a sleep that the stall
// meter would take for the program's; false after Wait ms.
bool waitUntil(const std::function<bool()> &aDone)
{
    const QDeadlineTimer deadline(Wait);
    while (!aDone()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

// A port on loopback where nothing answers: one that was free a moment ago.
quint16 silentPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

void makeEmptySchedule(const QString &aPath)
{
    QFile::remove(aPath);
    EventModel types(nullptr);
    types.addEvent(QIcon(), QStringLiteral("Heavy lifting"));
    ScheduleFile file(aPath);
    qDeleteAll(file.open(types.model()));
}

// A board as main() starts it with --kiosk --schedule FILE --share URL:
// the sharing is set up in the turn after the window's first paint.
class Board
{
public:
    Board(const QString &aPath, const QUrl &aCalendar, const QString &aCaFile)
        : kiosk(QGuiApplication::primaryScreen()), schedule(aPath)
    {
        window.showAsBoard();
        window.keepIn(&schedule);
        new WhenPainted(&window, [this] { painted = true; });
        window.show();
        calendar = aCalendar;
        caFile = aCaFile;
    }
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    bool waitForPaint()
    {
        return waitUntil([this] { return painted; });
    }
    void share()
    {
        makeEngine();
        window.shareThrough(sync.get());
        shared = true;
    }
    // As main() does it: the engine, the window's sharing and the first
    // sync each in a turn of its own.
    void shareInTurns()
    {
        makeEngine();
        QTimer::singleShot(0, &window, [this] {
            window.shareThrough(sync.get());
            shared = true;
            QTimer::singleShot(0, sync.get(), &ShareSync::start);
        });
    }
    bool waitForShown()
    {
        return waitUntil([this] { return shared && !window.isShowingShared(); });
    }
    bool listsTheDay() const
    {
        const QStringList rows = GuiTest::panel(const_cast<MainWindow &>(window));
        if (rows.size() == eventsOfTheDay())
            return true;
        std::fprintf(stderr, "Today lists %lld rows, not %d\n", qlonglong(rows.size()), eventsOfTheDay());
        return false;
    }

    KioskMode kiosk;
    ScheduleFile schedule;
    std::unique_ptr<CalDavClient> client;
    std::unique_ptr<ShareSync> sync;
    // Last, so that it goes first: it holds the sync's and the file's
    // events.
    MainWindow window;

private:
    void makeEngine()
    {
        client = std::make_unique<CalDavClient>(calendar, RadicaleServer::user(), RadicaleServer::password());
        client->setCaFile(caFile);
        sync = std::make_unique<ShareSync>(schedule.sqlDatabase(), client.get());
        sync->setZone(QTimeZone("Europe/Berlin"));
        // The syncs are the bench's, not the clock's.
        sync->setInterval(24 * 3600 * 1000);
    }

    QUrl calendar;
    QString caFile;
    bool painted = false;
    bool shared = false;
};

bool copyFile(const QString &aFrom, const QString &aTo)
{
    QFile::remove(aTo);
    return QFile::copy(aFrom, aTo);
}

// Start-up with --share against start-up with --schedule alone, both on
// an empty schedule: aToPaint quits at the first paint, aProgram once the
// sharing has been set up in the turn after it.
void startUp(const QByteArray &aProgram, const QByteArray &aToPaint, const QDir &aFolder, int aRuns,
             const QByteArray &aSilent)
{
    const QByteArray alone = QFile::encodeName(aFolder.filePath(QStringLiteral("bench-alone.db")));
    const QByteArray shared = QFile::encodeName(aFolder.filePath(QStringLiteral("bench-shared.db")));
    makeEmptySchedule(QString::fromLocal8Bit(alone));
    makeEmptySchedule(QString::fromLocal8Bit(shared));
    const QString floorName = QStringLiteral("start-up with --schedule alone");
    const QString where = QStringLiteral("an empty schedule; --share to a loopback port where nothing answers; ");
    for (const QByteArray &program : {aToPaint, aProgram}) {
        const bool toPaint = program == aToPaint;
        const QList<QByteArray> withoutShare{program, "--schedule", alone};
        const QList<QByteArray> withShare{program, "--schedule", shared, "--share", aSilent};
        // Once each before, so that the share's tables are made in the file
        // as on a board's every start but its first.
        launchedMs(withoutShare);
        launchedMs(withShare);
        QList<double> without, with;
        for (int i = 0; i < aRuns; ++i) {
            without << launchedMs(withoutShare);
            with << launchedMs(withShare);
        }
        const QString to = toPaint ? QStringLiteral("to the first paint")
                                   : QStringLiteral("to the end of the sharing's set-up after the first paint");
        const QString detail = where
            + (toPaint
                   ? QStringLiteral("measured to the first paint (startup_sharepaint)")
                   : QStringLiteral("measured to the first paint and, with --share, the turns after it that make "
                                    "the client (its TLS set-up), the engine, the shared schedule and the first sync "
                                    "(startup_share)"));
        Stats::compared(Table, QStringLiteral("start-up wall time with --share, %1, ms").arg(to), Stats::median(with),
                        Stats::median(without), floorName, Stats::spread(with), 0, detail);
        const double countedWithout = callgrindInstructions("", withoutShare.join(' '));
        const double countedWith = callgrindInstructions("", withShare.join(' '));
        if (countedWithout > 0 && countedWith > 0)
            Stats::compared(Table, QStringLiteral("start-up instructions with --share, %1 (callgrind)").arg(to),
                            countedWith, countedWithout, floorName, QStringLiteral("repeatable"), toPaint ? 1.02 : 0,
                            detail);
    }
    QFile::remove(QString::fromLocal8Bit(alone));
}

// The first syncs; the last one's file is left at aKept.
bool firstSyncs(const RadicaleServer &aRadicale, const QDir &aFolder, const QString &aKept)
{
    QList<double> stalls, afterStalls, syncMs, shownMs;
    for (int n = 0; n < Syncs; ++n) {
        const QString path = aFolder.filePath(QStringLiteral("bench-sync%1.db").arg(n));
        makeEmptySchedule(path);
        {
            Board board(path, aRadicale.calendarUrl(QStringLiteral("large")), aRadicale.caFile());
            if (!board.waitForPaint())
                return false;
            board.share();
            QSignalSpy ended(board.sync.get(), &ShareSync::statusChanged);
            StallMeter meter;
            QElapsedTimer clock;
            clock.start();
            board.sync->syncNow();
            if (!ended.wait(Wait) || !board.sync->failure().isEmpty()) {
                std::fprintf(stderr, "the first sync failed: %s\n", qPrintable(board.sync->failure()));
                return false;
            }
            syncMs << double(clock.nsecsElapsed()) / 1e6;
            StallMeter after;
            if (!board.waitForShown())
                return false;
            meter.tick();
            after.tick();
            shownMs << double(clock.nsecsElapsed()) / 1e6;
            stalls << meter.longest();
            afterStalls << after.longest();
            if (!board.listsTheDay())
                return false;
        }
        if (n == Syncs - 1 && !copyFile(path, aKept))
            return false;
        QFile::remove(path);
    }
    Stats::compared(Table,
                    QStringLiteral("longest stall of the GUI thread in a first sync of 10,000 events into the "
                                   "kiosk's window, ms"),
                    Stats::median(stalls), Frame, QStringLiteral("one frame at 60 Hz, ms"), Stats::spread(stalls), 1.0,
                    QStringLiteral("target <= 16 ms; this process: MainWindow on a board, keepIn(), "
                                   "shareThrough() against radicale over TLS on loopback, median of %1 syncs; "
                                   "the sync took median %2 ms and its events were all shown %3 ms after its "
                                   "start; the longest stall after the sync ended, median %4 ms")
                        .arg(Syncs)
                        .arg(Stats::median(syncMs), 0, 'f', 0)
                        .arg(Stats::median(shownMs), 0, 'f', 0)
                        .arg(Stats::median(afterStalls), 0, 'f', 1));
    return true;
}

// The board's next start on the file that the first sync left.
bool nextStarts(const QByteArray &aToPaint, const QDir &aFolder, const QString &aKept, int aRuns,
                const QByteArray &aSilent)
{
    const QUrl silent(QString::fromLatin1(aSilent));
    QList<double> stalls, shownMs;
    const QString path = aFolder.filePath(QStringLiteral("bench-next.db"));
    for (int n = 0; n < Syncs; ++n) {
        if (!copyFile(aKept, path))
            return false;
        Board board(path, silent, QString());
        if (!board.waitForPaint())
            return false;
        StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        board.shareInTurns();
        if (!board.waitForShown())
            return false;
        meter.tick();
        stalls << meter.longest();
        shownMs << double(clock.nsecsElapsed()) / 1e6;
        if (!board.listsTheDay())
            return false;
    }
    Stats::compared(Table,
                    QStringLiteral("longest stall of the GUI thread after the first paint, loading 10,000 shared "
                                   "events, ms"),
                    Stats::median(stalls), Frame, QStringLiteral("one frame at 60 Hz, ms"), Stats::spread(stalls), 1.0,
                    QStringLiteral("target <= 16 ms; this process: MainWindow on a board on the file of a first "
                                   "sync, shareThrough() and then start() as main() does, the server away, median of "
                                   "%1 starts; all shown %2 ms after the set-up began")
                        .arg(Syncs)
                        .arg(Stats::median(shownMs), 0, 'f', 0));

    const QByteArray empty = QFile::encodeName(aFolder.filePath(QStringLiteral("bench-shared.db")));
    const QByteArray full = QFile::encodeName(path);
    const QList<QByteArray> withNone{aToPaint, "--schedule", empty, "--share", aSilent};
    const QList<QByteArray> withMany{aToPaint, "--schedule", full, "--share", aSilent};
    launchedMs(withNone);
    launchedMs(withMany);
    QList<double> none, many;
    for (int i = 0; i < aRuns; ++i) {
        none << launchedMs(withNone);
        many << launchedMs(withMany);
    }
    Stats::compared(
        Table, QStringLiteral("start-up wall time to the first paint with 10,000 shared events in the file, ms"),
        Stats::median(many), Stats::median(none), QStringLiteral("the same with none shared"), Stats::spread(many), 1.1,
        QStringLiteral("startup_sharepaint, to the first paint, --share to a loopback port where "
                       "nothing answers; the shared events are loaded after it"));
    QFile::remove(path);
    QFile::remove(QString::fromLocal8Bit(empty));
    return true;
}

}

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_sharing STARTUP_SHARE STARTUP_SHAREPAINT FOLDER RUNS\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QByteArray program = argv[1];
    const QDir folder(QString::fromLocal8Bit(argv[3]));
    const int runs = std::atoi(argv[4]);
    const QByteArray silent = "https://127.0.0.1:" + QByteArray::number(silentPort()) + "/alice/site/";
    startUp(program, argv[2], folder, runs, silent);
    if (!RadicaleServer::installed()) {
        std::fprintf(stderr, "Sharing figures with radicale skipped: /usr/bin/radicale is not installed\n");
        return 0;
    }
    RadicaleServer radicale;
    if (!radicale.start()
        || !radicale.createCalendar(QStringLiteral("large"), SharedCalendar::of(Large), Wait / 1000)) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(radicale.error()));
        return 1;
    }
    GuiTest::PinnedClock clock(morning());
    const QString kept = folder.filePath(QStringLiteral("bench-kept.db"));
    const bool measured = firstSyncs(radicale, folder, kept) && nextStarts(argv[2], folder, kept, runs, silent);
    QFile::remove(kept);
    return measured ? 0 : 1;
}

// Reading a kept schedule at start, at 0, 1,000 and 10,000 events: the
// program's start-up with --schedule against its plain floor's, which reads
// the same rows through plain Qt SQL into plain structs before the same
// plain window shows (wall time, from exec to the first paint's end); and,
// inside one process, the schedule file's opening (reading every row into
// events, checking the file and taking it for writing) against the plain
// reading alone. Then what the start check costs, SQLite's quick check
// against its full one, at 10,000 and 100,000 events. One JSON line a
// figure on standard output.
//   bench_reading STARTUP_SCHEDULE STARTUP_PLAINSCHEDULE FOLDER RUNS
// FOLDER is where the files are made: on the disk to be measured.

#include "eventmodel.h"
#include "launch.h"
#include "schedule/schedulefile.h"
#include "stats.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock cannot jump when the system time is set, and the double keeps fractions of a
// millisecond, which the small files need.
double msSince(Clock::time_point aBegan)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - aBegan).count();
}

// A schedule of aCount events: its layout made by the schedule file, its
// rows added in one transaction, as many Accepts would have added them.
void makeSchedule(const QString &aPath, int aCount, const QAbstractItemModel *aTypes)
{
    // The empty suffix is the database itself. The other three are SQLite's companion files: one
    // left by an earlier run would be matched by name to the new database, so all go together.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(aPath + QLatin1String(suffix));
    {
        // The inner block destroys the schedule file before the plain connection below opens the
        // same path, so the two never hold it at once.
        ScheduleFile file(aPath);
        file.open(aTypes);
    }
    {
        // The handle and the query live in a block of their own because
        // QSqlDatabase::removeDatabase must run after both are gone; otherwise Qt warns that the
        // connection is still in use.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        database.setDatabaseName(aPath);
        // Without the transaction each insert would be a commit of its own, which at 100,000 rows
        // would take far longer than the measuring.
        if (!database.open() || !database.transaction()) {
            std::fprintf(stderr, "%s cannot be made\n", qPrintable(aPath));
            std::exit(1);
        }
        QSqlQuery insert(database);
        insert.prepare(QStringLiteral("INSERT INTO event (id, type, day, start_hour, end_hour, location) "
                                      "VALUES (?, ?, ?, ?, ?, '')"));
        // Row 0 is Heavy lifting on 2031-05-14 from 0 to 1; row 25 is Concrete pouring on
        // 2031-06-08 from 1 to 2. At row 365 the day is 2031-05-14 again, with hours 5 to 6. An
        // end hour of 24 occurs, at every start of 23. The type names are the two that main puts
        // in the model, and seq is left for the table to fill.
        for (int n = 0; n < aCount; ++n) {
            insert.bindValue(0, QUuid::createUuid().toString(QUuid::WithoutBraces));
            insert.bindValue(1, n % 2 ? QStringLiteral("Concrete pouring") : QStringLiteral("Heavy lifting"));
            insert.bindValue(2, QDate(2031, 5, 14).addDays(n % 365).toString(Qt::ISODate));
            insert.bindValue(3, n % 24);
            insert.bindValue(4, n % 24 + 1);
            insert.exec();
        }
        database.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// Each call makes a new ScheduleFile, so every run pays for the whole opening. The file object
// outlives the reading of the clock, which keeps its destruction out of the figure. A wrong count
// or a notice ends the program, since a partial read would pass for a fast one.
double programMs(const QString &aPath, const QAbstractItemModel *aTypes, int aExpected)
{
    ScheduleFile file(aPath);
    const auto began = Clock::now();
    const QList<MEvent *> events = file.open(aTypes);
    const double taken = msSince(began);
    if (events.size() != aExpected || !file.notice().isEmpty()) {
        std::fprintf(stderr, "the schedule file read %d of %d events\n", int(events.size()), aExpected);
        std::exit(1);
    }
    // The events returned by open are the caller's to delete; that is done after the time is
    // taken.
    qDeleteAll(events);
    return taken;
}

// The plain floor's row: the file's columns as Qt SQL gives them.
struct Row
{
    // The members stand in the order of the SELECT in floorMs, which fills them by position: a
    // column added or moved there must be added or moved here too.
    qint64 seq;
    QString id;
    QString type;
    QString day;
    qint64 start;
    qint64 end;
    QString location;
};

double floorMs(const QString &aPath, int aExpected)
{
    std::vector<Row> rows;
    const auto began = Clock::now();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
        database.setDatabaseName(aPath);
        database.open();
        QSqlQuery query(database);
        // Forward only spares Qt from caching rows already passed, which would make the floor
        // slower than it has to be.
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT seq, id, type, day, start_hour, end_hour, location FROM event ORDER BY seq"));
        while (query.next()) {
            rows.push_back({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                            query.value(3).toString(), query.value(4).toLongLong(), query.value(5).toLongLong(),
                            query.value(6).toString()});
        }
    }
    // The block's end has already released the query, so that is counted. The connection itself
    // closes in removeDatabase, after the clock is read.
    const double taken = msSince(began);
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    if (int(rows.size()) != aExpected) {
        std::fprintf(stderr, "the floor read %d of %d events\n", int(rows.size()), aExpected);
        std::exit(1);
    }
    return taken;
}

double checkMs(const QString &aPath, const QString &aCheck)
{
    double taken = 0;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        // With immutable=1 SQLite takes no locks and looks for no journal. The option is only
        // understood in a file: URI, hence QSQLITE_OPEN_URI below, and the full encoding keeps a
        // question mark in the path from starting the options early.
        database.setDatabaseName(QUrl::fromLocalFile(aPath).toString(QUrl::FullyEncoded)
                                 + QStringLiteral("?immutable=1"));
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
        database.open();
        QSqlQuery query(database);
        const auto began = Clock::now();
        // A check that finds nothing wrong gives the single row "ok"; a failed statement, no row
        // or other text ends the program.
        if (!query.exec(QStringLiteral("PRAGMA ") + aCheck) || !query.next()
            || query.value(0).toString() != QLatin1String("ok")) {
            std::fprintf(stderr, "%s failed\n", qPrintable(aCheck));
            std::exit(1);
        }
        taken = msSince(began);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return taken;
}

// The ratio is median over median, and the spread is the program's alone. Medians of 12 and 10
// give 1.2, which misses a target of 1.15. A target of 0 means none: target and verdict are then
// null.
void figure(const QString &aTable, const QString &aFigure, const QList<double> &aProgram, const QList<double> &aFloor,
            const QString &aFloorName, double aTarget)
{
    const double program = Stats::median(aProgram);
    const double floor = Stats::median(aFloor);
    const double ratio = program / floor;
    QJsonObject line{
        {"table", aTable},
        {"figure", aFigure},
        {"program", program},
        {"floor", floor},
        {"floor_name", aFloorName},
        {"ratio", ratio},
        {"spread", Stats::spread(aProgram)},
        {"target", aTarget > 0 ? QJsonValue(QStringLiteral("<= %1").arg(aTarget, 0, 'f', 2)) : QJsonValue()},
        {"verdict", aTarget > 0 ? QJsonValue(ratio <= aTarget ? "met" : "missed") : QJsonValue()}};
    std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
    // Flushed so that each figure appears when it is ready, even through a pipe, where output is
    // otherwise held back.
    std::fflush(stdout);
}

}

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_reading STARTUP_SCHEDULE STARTUP_PLAINSCHEDULE FOLDER RUNS\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QByteArray startup = argv[1];
    const QByteArray plainStartup = argv[2];
    const QDir folder(QString::fromLocal8Bit(argv[3]));
    const int runs = std::atoi(argv[4]);
    EventModel types(nullptr);
    types.addEvent(QIcon(), QStringLiteral("Heavy lifting"));
    types.addEvent(QIcon(), QStringLiteral("Concrete pouring"));

    for (const int count : {0, 1000, 10000}) {
        const QString path = folder.filePath(QStringLiteral("bench-reading-%1.db").arg(count));
        makeSchedule(path, count, types.model());
        const QByteArray file = QFile::encodeName(path);
        QList<double> started, plainStarted;
        // One launch of each program goes unrecorded, so that the first measured run does not pay
        // alone for cold caches.
        launchedMs({startup, "--schedule", file});
        launchedMs({plainStartup, file});
        // The two programs take turns, so a slow spell of the machine falls on both sides of the
        // ratio.
        for (int run = 0; run < runs; ++run) {
            started << launchedMs({startup, "--schedule", file});
            plainStarted << launchedMs({plainStartup, file});
        }
        // Only the 10,000-event figures carry a target; the smaller sizes are reported without a
        // verdict.
        figure(QStringLiteral("Kept schedule"),
               QStringLiteral("start-up wall time with %L1 kept events, ms (offscreen)").arg(count), started,
               plainStarted, QStringLiteral("plain Qt SQL floor"), count == 10000 ? 1.15 : 0);
        QList<double> program, plain;
        programMs(path, types.model(), count);
        floorMs(path, count);
        for (int run = 0; run < runs; ++run) {
            program << programMs(path, types.model(), count);
            plain << floorMs(path, count);
        }
        figure(
            QStringLiteral("Kept schedule"),
            QStringLiteral("reading %L1 kept events in one process, ms (opening, check and lock included)").arg(count),
            program, plain, QStringLiteral("plain Qt SQL floor"), count == 10000 ? 1.15 : 0);
        QFile::remove(path);
    }
    // Here the full check takes the program's place and the quick check the floor's, so the ratio
    // says how many times dearer the full one is.
    for (const int count : {10000, 100000}) {
        const QString path = folder.filePath(QStringLiteral("bench-check-%1.db").arg(count));
        makeSchedule(path, count, types.model());
        QList<double> full, quick;
        for (int run = 0; run < runs; ++run) {
            full << checkMs(path, QStringLiteral("integrity_check"));
            quick << checkMs(path, QStringLiteral("quick_check"));
        }
        figure(QStringLiteral("Kept schedule"),
               QStringLiteral("SQLite's full check of %L1 events, ms (after an end that was not clean)").arg(count),
               full, quick, QStringLiteral("its quick check (after a clean end)"), 0);
        QFile::remove(path);
    }
    // A missed target shows only in its line's verdict; the exit status is still 0.
    return 0;
}

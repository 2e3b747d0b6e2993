// The sync kill test's board: it opens the schedule file given, queues one
// round's adds, changes and removes of its events, each with the board's own
// record of the event in the same transaction, and syncs once. Given a delay,
// it kills itself that many microseconds after the sync began, however busy
// the machine is that started it; given no round, it only syncs what an
// earlier board left. It says how many entries it found queued, and "synced", with the sync's microseconds, when
// the sync succeeded, and fails when anything of the board's was overruled
// or refused, which a board alone on its calendar never is.

#include "share/caldavclient.h"
#include "share/sharesync.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <signal.h>
#include <thread>
#include <unistd.h>

namespace {

const QDate FirstDay(2026, 3, 9);
// Beyond this many events a round mostly removes, so that the calendar
// stays small over hundreds of rounds.
const int Crowded = 16;

struct BoardRow
{
    QString id;
    int startHour = 0;
    int endHour = 0;
    QDate day;
};

QList<BoardRow> boardRows(const QSqlDatabase &aDatabase)
{
    QList<BoardRow> rows;
    QSqlQuery query(aDatabase);
    if (!query.exec(QStringLiteral("SELECT id, start_hour, end_hour, day FROM board_events ORDER BY id")))
        return rows;
    while (query.next())
        rows.append(BoardRow{query.value(0).toString(), query.value(1).toInt(), query.value(2).toInt(),
                             QDate::fromString(query.value(3).toString(), Qt::ISODate)});
    return rows;
}

CalendarObject::BoardEvent boardEvent(const BoardRow &aRow)
{
    CalendarObject::BoardEvent event;
    event.id = aRow.id;
    event.type = QStringLiteral("concrete");
    event.typeName = QStringLiteral("Pour concrete");
    event.day = aRow.day;
    event.startHour = aRow.startHour;
    event.endHour = aRow.endHour;
    return event;
}

bool keepRow(const QSqlDatabase &aDatabase, const BoardRow &aRow)
{
    QSqlQuery query(aDatabase);
    if (!query.prepare(QStringLiteral("INSERT OR REPLACE INTO board_events (id, start_hour, end_hour, day) "
                                      "VALUES (?, ?, ?, ?)")))
        return false;
    query.addBindValue(aRow.id);
    query.addBindValue(aRow.startHour);
    query.addBindValue(aRow.endHour);
    query.addBindValue(aRow.day.toString(Qt::ISODate));
    return query.exec();
}

bool dropRow(const QSqlDatabase &aDatabase, const QString &aId)
{
    QSqlQuery query(aDatabase);
    if (!query.prepare(QStringLiteral("DELETE FROM board_events WHERE id = ?")))
        return false;
    query.addBindValue(aId);
    return query.exec();
}

// One round's three to five steps, the same for the same round on every run.
bool queueRound(const QSqlDatabase &aDatabase, ShareSync &aSync, int aRound)
{
    std::mt19937 random(static_cast<std::mt19937::result_type>(aRound));
    QList<BoardRow> rows = boardRows(aDatabase);
    const int steps = 3 + static_cast<int>(random() % 3);
    for (int step = 0; step < steps; ++step) {
        const unsigned int pick = random() % 6;
        const bool adding = rows.isEmpty() || (rows.size() < Crowded && pick < 2);
        BoardRow row;
        if (adding) {
            row.id = QStringLiteral("round%1-step%2").arg(aRound).arg(step);
            row.day = FirstDay.addDays(static_cast<int>(random() % 14));
        } else {
            row = rows.at(static_cast<int>(random() % static_cast<unsigned int>(rows.size())));
        }
        if (!adding && (pick >= 4 || rows.size() >= Crowded)) {
            if (!aSync.queueRemove(row.id) || !dropRow(aDatabase, row.id))
                return false;
            rows.erase(
                std::remove_if(rows.begin(), rows.end(), [&row](const BoardRow &aRow) { return aRow.id == row.id; }),
                rows.end());
            continue;
        }
        row.startHour = 6 + static_cast<int>(random() % 6);
        row.endHour = row.startHour + 1 + static_cast<int>(random() % 8);
        if (!(adding ? aSync.queueAdd(boardEvent(row)) : aSync.queueChange(boardEvent(row)))
            || !keepRow(aDatabase, row))
            return false;
        if (adding)
            rows.append(row);
    }
    return true;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(qEnvironmentVariable("SYNCKILL_FILE"));
    QSqlQuery pragma(database);
    // As the schedule file is kept.
    if (!database.open() || !pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"))
        || !pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"))
        || !pragma.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS board_events (id TEXT PRIMARY KEY, "
                                       "start_hour INTEGER, end_hour INTEGER, day TEXT)")))
        return 3;
    const QUrl url(qEnvironmentVariable("SYNCKILL_URL"));
    CalDavClient client(url, url.userName(), qEnvironmentVariable("SYNCKILL_PASSWORD"));
    if (!client.setCaFile(qEnvironmentVariable("SYNCKILL_CA")))
        return 3;
    ShareSync sync(database, &client);
    if (!sync.isValid())
        return 3;
    sync.setZone(QTimeZone("Europe/Berlin"));
    if (qEnvironmentVariableIsSet("SYNCKILL_ROUND")) {
        if (!database.transaction())
            return 4;
        if (!queueRound(database, sync, qEnvironmentVariableIntValue("SYNCKILL_ROUND")) || !database.commit())
            return 4;
    }

    // What the sync begins with, for the test to tell kills in the sending
    // from kills in the reading.
    std::printf("queued %d\n", sync.queued());
    std::fflush(stdout);
    const auto began = std::chrono::steady_clock::now();
    if (qEnvironmentVariableIsSet("SYNCKILL_AFTER_US")) {
        const auto after = std::chrono::microseconds(qEnvironmentVariableIntValue("SYNCKILL_AFTER_US"));
        std::thread([after] {
            std::this_thread::sleep_for(after);
            ::kill(::getpid(), SIGKILL);
        }).detach();
    }
    // One board alone on its calendar: nothing of its may be overruled or
    // refused, even sent again after a kill.
    QStringList overruled;
    QObject::connect(&sync, &ShareSync::overruled, &application,
                     [&overruled](const QString &aSentence) { overruled.append(aSentence); });
    QObject::connect(&sync, &ShareSync::refused, &application,
                     [&overruled](const QString &aSentence) { overruled.append(aSentence); });
    QObject::connect(&sync, &ShareSync::statusChanged, &application, [&] {
        if (!overruled.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(overruled.join(QLatin1Char('\n'))));
            application.exit(6);
            return;
        }
        if (!sync.failure().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(sync.failure()));
            application.exit(2);
            return;
        }
        const auto took
            = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
        std::printf("synced %lld\n", static_cast<long long>(took.count()));
        application.exit(0);
    });
    sync.syncNow();
    return application.exec();
}

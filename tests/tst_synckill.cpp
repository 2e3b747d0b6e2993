#include "childprogram.h"
#include "radicaleserver.h"
#include "share/caldavclient.h"
#include "share/calendarobject.h"

#include <QCoreApplication>
#include <QHash>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstdio>
#include <random>

namespace {

const int Wait = 15000;
// Kills over the run, and a clean sync and a check after every few. Where
// each program takes seconds to start, under an emulator, the build asks
// for fewer through SYNC_KILLS.
const int Kills = qEnvironmentVariableIsSet("SYNC_KILLS") ? qEnvironmentVariableIntValue("SYNC_KILLS") : 200;
const int KillsPerCheck = 2;
const QString Calendar = QStringLiteral("site");

struct Held
{
    int startHour = 0;
    int endHour = 0;
    QDate day;
};

}

// Boards killed at random moments of their syncs, all on one schedule file
// and one calendar: after each few, a board that is left alone finishes the
// sync, and the file and the server must then hold the same events, each
// once, with what the board last made of it.
class TestSyncKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedSyncLosesAndDoublesNothing();

private:
    // Runs a board on the file; -1 for no round queued, 0 for no kill.
    // False when it failed, neither syncing nor being killed.
    bool runBoard(int aRound, int aKillAfterUs, bool *aKilled = nullptr, qint64 *aTookUs = nullptr,
                  int *aQueued = nullptr);
    void checkAgreement();

    RadicaleServer radicale;
    QTemporaryDir files;
    QString path;
};

void TestSyncKill::initTestCase()
{
    QVERIFY(files.isValid());
    QVERIFY2(radicale.start(), qPrintable(radicale.error()));
    QVERIFY(radicale.createCalendar(Calendar));
    path = files.filePath(QStringLiteral("board.schedule"));
}

bool TestSyncKill::runBoard(int aRound, int aKillAfterUs, bool *aKilled, qint64 *aTookUs, int *aQueued)
{
    QList<QByteArray> environment{
        "SYNCKILL_FILE=" + path.toLocal8Bit(), "SYNCKILL_URL=" + radicale.calendarUrl(Calendar).toEncoded(),
        "SYNCKILL_PASSWORD=" + RadicaleServer::password().toUtf8(), "SYNCKILL_CA=" + radicale.caFile().toLocal8Bit()};
    if (aRound >= 0)
        environment.append("SYNCKILL_ROUND=" + QByteArray::number(aRound));
    if (aKillAfterUs > 0)
        environment.append("SYNCKILL_AFTER_US=" + QByteArray::number(aKillAfterUs));
    ChildProgram board(ChildProgram::ofBuild(CHILD_PATH), environment);
    if (!board.finish(30)) {
        qWarning("%s", board.failure().constData());
        return false;
    }
    if (aKilled)
        *aKilled = board.killed();
    if (board.killed())
        return true;
    const QList<QByteArray> lines = board.out.trimmed().split('\n');
    if (!board.exitedWith(0) || lines.size() != 2 || !lines.at(0).startsWith("queued ")
        || !lines.at(1).startsWith("synced ")) {
        qWarning("The board did not sync: %s", board.err.constData());
        return false;
    }
    if (aQueued)
        *aQueued = lines.at(0).mid(7).toInt();
    if (aTookUs)
        *aTookUs = lines.at(1).mid(7).toLongLong();
    return true;
}

void TestSyncKill::checkAgreement()
{
    QHash<QString, Held> board;
    int queued = -1;
    QHash<QString, QByteArray> known;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("SELECT id, start_hour, end_hour, day FROM board_events")));
        while (query.next())
            board.insert(query.value(0).toString(),
                         Held{query.value(1).toInt(), query.value(2).toInt(),
                              QDate::fromString(query.value(3).toString(), Qt::ISODate)});
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM share_queue")) && query.next());
        queued = query.value(0).toInt();
        QVERIFY(query.exec(QStringLiteral("SELECT href, etag FROM share_objects")));
        while (query.next())
            known.insert(query.value(0).toString(), query.value(1).toByteArray());
        query.finish();
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    QCOMPARE(queued, 0);

    CalDavClient client(radicale.calendarUrl(Calendar), RadicaleServer::user(), RadicaleServer::password());
    QVERIFY(client.setCaFile(radicale.caFile()));
    QSignalSpy synced(&client, &CalDavClient::synced);
    client.sync(CalDavState());
    QVERIFY(synced.wait(Wait));
    const auto server = synced.constFirst().at(0).value<CalDavChanges>().changed;

    QHash<QString, QString> hrefByUid;
    QHash<QString, QByteArray> etags;
    for (const CalDavObject &object : server) {
        const CalendarObject read(object.data);
        QVERIFY2(read.error().isEmpty(), qPrintable(object.href));
        const QString uid = read.uid();
        QVERIFY2(!hrefByUid.contains(uid), qPrintable(QStringLiteral("%1 is on the server twice").arg(uid)));
        QVERIFY2(board.contains(uid), qPrintable(QStringLiteral("%1 is on the server, not on the board").arg(uid)));
        hrefByUid.insert(uid, object.href);
        etags.insert(object.href, object.etag);
        const Held held = board.value(uid);
        const auto days = read.occurrences(held.day, held.day, QTimeZone("Europe/Berlin"));
        QCOMPARE(days.size(), 1);
        QCOMPARE(qMakePair(days.constFirst().startHour, days.constFirst().endHour),
                 qMakePair(held.startHour, held.endHour));
    }
    for (auto each = board.cbegin(); each != board.cend(); ++each)
        QVERIFY2(hrefByUid.contains(each.key()), qPrintable(QStringLiteral("%1 is lost").arg(each.key())));
    // What the file says the server holds is what it holds.
    QCOMPARE(known, etags);
}

void TestSyncKill::killedSyncLosesAndDoublesNothing()
{
    // A sync that is not killed, for how long one takes here.
    qint64 usual = 0;
    QVERIFY(runBoard(0, 0, nullptr, &usual));
    QVERIFY(usual > 0);
    checkAgreement();

    std::mt19937 random(20261225);
    int kills = 0;
    int unkilled = 0;
    // Clean syncs that found entries a killed board had left: the kills
    // fell in the sending, and not only in the reading.
    int leftInQueue = 0;
    int round = 1;
    // The moments are spread over the usual sync; a board that ends its
    // sync first is not counted, and every round queues more.
    while (kills < Kills && round < 4 * Kills) {
        for (int killsHere = 0; killsHere < KillsPerCheck && round < 4 * Kills; ++round) {
            const int after = 1 + static_cast<int>(random() % static_cast<std::mt19937::result_type>(usual));
            bool killed = false;
            QVERIFY2(runBoard(round, after, &killed), qPrintable(QStringLiteral("round %1").arg(round)));
            if (killed) {
                ++killsHere;
                ++kills;
            } else {
                ++unkilled;
            }
        }
        int left = 0;
        QVERIFY2(runBoard(-1, 0, nullptr, nullptr, &left),
                 qPrintable(QStringLiteral("the sync after round %1").arg(round - 1)));
        if (left > 0)
            ++leftInQueue;
        checkAgreement();
        if (QTest::currentTestFailed()) {
            qWarning("after round %d", round - 1);
            return;
        }
    }
    QCOMPARE(kills, Kills);
    QVERIFY(leftInQueue > 0);
    qInfo("%d boards killed in their syncs, %d ended theirs first, over %d rounds; %d of %d clean syncs found "
          "entries left; a sync took %lld us",
          kills, unkilled, round, leftInQueue, Kills / KillsPerCheck, usual);
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (!RadicaleServer::installed()) {
        std::fprintf(stderr, "Skipped: /usr/bin/radicale is not installed\n");
        return 77;
    }
    TestSyncKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_synckill.moc"

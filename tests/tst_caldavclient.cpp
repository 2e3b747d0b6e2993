/*
 * Drives a CalDavClient against two kinds of server: one real radicale, started once and shared,
 * for storing, conflicts, syncs and refusals, and a BadServer made per test for answers a sound
 * server would not give. The client reports through signals, which Outcomes records; a test sends
 * a request, waits in next() for one more outcome, then checks which signal came, what it carried
 * and often how many requests it cost. Outcomes must exist before the request it is to record.
 * storedObject() and syncedFrom() wrap that sequence for the steps a test builds on.
 */
#include "badserver.h"
#include "radicaleserver.h"
#include "share/caldavclient.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

// In milliseconds, the longest wait for one outcome unless a test asks for more.
const int Wait = 15000;

// The smallest calendar object the tests store. Its stamps are fixed, so two texts with one UID
// differ in their summary alone, which is what the tests look for afterwards. Lines end in CR LF,
// as iCalendar requires.
QByteArray eventText(const QByteArray &aUid, const QByteArray &aSummary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Site Scheduler//tests//EN\r\nBEGIN:VEVENT\r\nUID:" + aUid
        + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260105\r\nSUMMARY:" + aSummary
        + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A whole calendar of a number of events, for radicale to split into as
// many objects.
QByteArray calendarOf(int aCount)
{
    QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Site Scheduler//tests//EN\r\n";
    // A count of 3 gives the UIDs event-0 to event-2 with the summaries "Pour slab 0" to "Pour
    // slab 2". The UIDs must differ, or the events would not become separate objects.
    for (int index = 0; index < aCount; ++index) {
        calendar += "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(index)
            + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20260105\r\nSUMMARY:Pour slab "
            + QByteArray::number(index) + "\r\nEND:VEVENT\r\n";
    }
    return calendar + "END:VCALENDAR\r\n";
}

// The peak of this process's resident memory, in kilobytes, since it was
// last reset.
qint64 peakMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmHWM:   12345 kB": dropping the six characters of the label and
    // trimming leaves "12345 kB", whose first word is the number. Without such a line the result
    // is -1, as when the file does not open.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeakMemory()
{
    // Writing 5 to clear_refs sets the peak back to the memory resident now, so that a later
    // peakMemory() shows the growth since this call and not an earlier test's high mark.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

}

// One client's outcomes, each kept as it comes.
class Outcomes
{
public:
    // Each spy records from its construction on, so what the client reported before is not
    // counted. Two Outcomes on one client both record the same signal: an object that
    // storedObject() stores is also counted by the test's own Outcomes.
    explicit Outcomes(CalDavClient *aClient)
        : stored(aClient, &CalDavClient::stored), removed(aClient, &CalDavClient::removed),
          fetched(aClient, &CalDavClient::fetched), conflicted(aClient, &CalDavClient::conflicted),
          synced(aClient, &CalDavClient::synced), discovered(aClient, &CalDavClient::discovered),
          failed(aClient, &CalDavClient::failed)
    {
    }

    // Adds up the seven signals, so that a wait ends on whatever the client reports, a failure
    // included, and not just on the outcome hoped for.
    int count() const
    {
        return stored.count() + removed.count() + fetched.count() + conflicted.count() + synced.count()
            + discovered.count() + failed.count();
    }

    // Takes the latest failure, whose second argument is the reason. The text is empty when none
    // was reported, as when a wait simply ran out or another outcome came instead.
    QString failure() const
    {
        return failed.isEmpty() ? QString()
                                : CalDavClient::reason(failed.constLast().at(1).value<CalDavClient::Failure>());
    }

    // As the tests read them, stored carries the href and then the ETag, removed the href, failed
    // a path and then the reason; the other four carry one value each, an object, the changes or
    // the collection.
    QSignalSpy stored;
    QSignalSpy removed;
    QSignalSpy fetched;
    QSignalSpy conflicted;
    QSignalSpy synced;
    QSignalSpy discovered;
    QSignalSpy failed;
};

// Qt Test runs initTestCase() first and then the slots in the order declared, each once for every
// row of its _data slot. The tests share one radicale but each takes calendars of its own names,
// so none sees what another stored.
class TestCalDavClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTripKeepsEtags();
    void secondCreateIsRefused();
    void staleEtagGivesServersVersion_data();
    void staleEtagGivesServersVersion();
    void syncSeesAnotherClientsChanges_data();
    void syncSeesAnotherClientsChanges();
    void unchangedSyncCostsTheSameAtAnySize();
    void radicaleRefuses_data();
    void radicaleRefuses();
    void badServerGivesItsReason_data();
    void badServerGivesItsReason();
    void endlessAnswerStopsAtItsBound();
    void redirectWithinTheServerIsFollowed();
    void badObjectIsSkippedAndCounted();
    void serverWithoutSyncCollectionIsComparedByEtags();
    void longListingIsGoneThroughWhole_data();
    void longListingIsGoneThroughWhole();

private:
    std::unique_ptr<CalDavClient> client(const QString &aCalendar);
    // Waits for one more outcome of the client's, and says whether it came.
    static bool next(Outcomes &aOutcomes, int aBefore, int aWait = Wait);
    CalDavChanges syncedFrom(CalDavClient &aClient, const CalDavState &aKnown, int aWait = Wait);
    CalDavObject storedObject(CalDavClient &aClient, const QString &aHref, const QByteArray &aData,
                              const QByteArray &aEtag = QByteArray());

    RadicaleServer radicale;
    // Numbers the calendars of tests that run once a row, since a name must be new to the server
    // each time. In a full run the first test of this kind makes stale1 and stale2, the next
    // shared3 and shared4.
    int calendars = 0;
};

void TestCalDavClient::initTestCase()
{
    // A failure here makes Qt Test pass over all the other slots, those against BadServer too.
    QVERIFY2(radicale.start(), qPrintable(radicale.error()));
}

std::unique_ptr<CalDavClient> TestCalDavClient::client(const QString &aCalendar)
{
    auto client = std::make_unique<CalDavClient>(radicale.calendarUrl(aCalendar), RadicaleServer::user(),
                                                 RadicaleServer::password());
    // The certificate is self-signed, so the client has to be given it as its authority or the TLS
    // handshake would be refused.
    client->setCaFile(radicale.caFile());
    return client;
}

// aBefore is the count from before the awaited outcome: 0 for new Outcomes. Reading the count just
// after sending works too, as long as the client reports from the event loop, which runs inside
// this wait, and not from within the call. False means that nothing came in time.
bool TestCalDavClient::next(Outcomes &aOutcomes, int aBefore, int aWait)
{
    return QTest::qWaitFor([&aOutcomes, aBefore] { return aOutcomes.count() > aBefore; }, aWait);
}

CalDavChanges TestCalDavClient::syncedFrom(CalDavClient &aClient, const CalDavState &aKnown, int aWait)
{
    Outcomes outcomes(&aClient);
    aClient.sync(aKnown);
    // The first outcome of any kind ends the wait. If it is not a sync, the caller gets empty
    // changes, which look like a sync that found nothing; callers therefore check the token or the
    // ctag as well.
    if (!next(outcomes, 0, aWait) || outcomes.synced.isEmpty()) {
        qWarning("no sync: %s", qPrintable(outcomes.failure()));
        return CalDavChanges();
    }
    return outcomes.synced.constFirst().at(0).value<CalDavChanges>();
}

CalDavObject TestCalDavClient::storedObject(CalDavClient &aClient, const QString &aHref, const QByteArray &aData,
                                            const QByteArray &aEtag)
{
    Outcomes outcomes(&aClient);
    // With an empty ETag the put is a creation, with one it is a change to the version that ETag
    // names. The object returned has the server's href and ETag but the data as sent, not as the
    // server may have rewritten it.
    aClient.put(aHref, aData, aEtag);
    if (!next(outcomes, 0) || outcomes.stored.isEmpty()) {
        qWarning("not stored: %s", qPrintable(outcomes.failure()));
        return CalDavObject();
    }
    return CalDavObject{outcomes.stored.constFirst().at(0).toString(), outcomes.stored.constFirst().at(1).toByteArray(),
                        aData};
}

void TestCalDavClient::roundTripKeepsEtags()
{
    QVERIFY(radicale.createCalendar(QStringLiteral("roundtrip"), QByteArray()));
    auto client = this->client(QStringLiteral("roundtrip"));
    Outcomes outcomes(client.get());
    // The object is created by its bare name, yet the client is to report the full path, which the
    // later requests use.
    const QString href = client->collectionPath() + QStringLiteral("pour.ics");

    client->discover();
    QVERIFY(next(outcomes, 0));
    QCOMPARE(outcomes.discovered.count(), 1);
    const auto collection = outcomes.discovered.constFirst().at(0).value<CalDavCollection>();
    QVERIFY(collection.offersSyncCollection);
    QVERIFY(!collection.syncToken.isEmpty());
    QVERIFY(!collection.ctag.isEmpty());

    // The test's own outcomes record this store too, so from here on the waits count from
    // outcomes.count() and not from 0.
    const CalDavObject created = storedObject(*client, QStringLiteral("pour.ics"), eventText("pour", "Pour slab"));
    QCOMPARE(created.href, href);
    QVERIFY(!created.etag.isEmpty());

    client->fetch(href);
    QVERIFY(next(outcomes, outcomes.count()));
    QCOMPARE(outcomes.fetched.count(), 1);
    auto fetched = outcomes.fetched.constLast().at(0).value<CalDavObject>();
    QCOMPARE(fetched.etag, created.etag);
    QVERIFY(fetched.data.contains("SUMMARY:Pour slab"));

    const CalDavObject changed = storedObject(*client, href, eventText("pour", "Pour slab level 2"), created.etag);
    QVERIFY(!changed.etag.isEmpty());
    // A content change must give a new ETag, or another client could not tell that its version is
    // stale.
    QVERIFY(changed.etag != created.etag);
    client->fetch(href);
    QVERIFY(next(outcomes, outcomes.count()));
    fetched = outcomes.fetched.constLast().at(0).value<CalDavObject>();
    QCOMPARE(fetched.etag, changed.etag);
    QVERIFY(fetched.data.contains("SUMMARY:Pour slab level 2"));

    // The removal names the ETag of the change; the one from the creation is stale by now and
    // would give a conflict.
    client->remove(href, changed.etag);
    QVERIFY(next(outcomes, outcomes.count()));
    QCOMPARE(outcomes.removed.count(), 1);
    QCOMPARE(outcomes.removed.constFirst().at(0).toString(), href);
    client->fetch(href);
    QVERIFY(next(outcomes, outcomes.count()));
    // An object that is gone is reported as fetched with no data, not as a failure, which the last
    // check confirms for the whole round trip.
    QVERIFY(outcomes.fetched.constLast().at(0).value<CalDavObject>().data.isEmpty());
    QCOMPARE(outcomes.failed.count(), 0);
}

void TestCalDavClient::secondCreateIsRefused()
{
    QVERIFY(radicale.createCalendar(QStringLiteral("twice")));
    auto first = client(QStringLiteral("twice"));
    auto second = client(QStringLiteral("twice"));
    const CalDavObject created = storedObject(*first, QStringLiteral("crane.ics"), eventText("crane", "Crane arrives"));
    QVERIFY(!created.etag.isEmpty());

    Outcomes outcomes(second.get());
    // The empty ETag says that the object should not exist yet. The server has it already, so the
    // client reports a conflict and hands over the version the server keeps, with the first
    // client's summary and ETag.
    second->put(QStringLiteral("crane.ics"), eventText("crane", "Crane comes later"), QByteArray());
    QVERIFY(next(outcomes, 0));
    QCOMPARE(outcomes.stored.count(), 0);
    QCOMPARE(outcomes.conflicted.count(), 1);
    const auto server = outcomes.conflicted.constFirst().at(0).value<CalDavObject>();
    QCOMPARE(server.etag, created.etag);
    QVERIFY(server.data.contains("SUMMARY:Crane arrives"));
}

void TestCalDavClient::staleEtagGivesServersVersion_data()
{
    QTest::addColumn<bool>("removing");
    QTest::newRow("change") << false;
    QTest::newRow("removal") << true;
}

void TestCalDavClient::staleEtagGivesServersVersion()
{
    QFETCH(bool, removing);
    const QString name = QStringLiteral("stale%1").arg(++calendars);
    QVERIFY(radicale.createCalendar(name));
    auto board = client(name);
    auto office = client(name);
    const CalDavObject first
        = storedObject(*board, QStringLiteral("scaffold.ics"), eventText("scaffold", "Scaffold up"));
    // The office's change goes through because it names the current ETag, and in doing so it makes
    // the ETag the board still holds stale.
    const CalDavObject officeVersion
        = storedObject(*office, first.href, eventText("scaffold", "Scaffold up north side"), first.etag);
    QVERIFY(!officeVersion.etag.isEmpty());

    // Made after the board's own store, so that the count starts at 0 and the one outcome is that
    // of the stale request.
    Outcomes outcomes(board.get());
    if (removing)
        board->remove(first.href, first.etag);
    else
        board->put(first.href, eventText("scaffold", "Scaffold down"), first.etag);
    QVERIFY(next(outcomes, 0));
    QCOMPARE(outcomes.conflicted.count(), 1);
    // A conflict comes in place of the success signal; neither the change nor the removal may have
    // gone through.
    QCOMPARE(outcomes.stored.count() + outcomes.removed.count(), 0);
    const auto server = outcomes.conflicted.constFirst().at(0).value<CalDavObject>();
    // The conflict carries the office's version whole, so that the caller can settle it without
    // another fetch.
    QCOMPARE(server.href, first.href);
    QCOMPARE(server.etag, officeVersion.etag);
    QVERIFY(server.data.contains("SUMMARY:Scaffold up north side"));
}

void TestCalDavClient::syncSeesAnotherClientsChanges_data()
{
    QTest::addColumn<bool>("tokenRefused");
    QTest::newRow("sync token") << false;
    QTest::newRow("token refused, ETags compared") << true;
}

void TestCalDavClient::syncSeesAnotherClientsChanges()
{
    QFETCH(bool, tokenRefused);
    const QString name = QStringLiteral("shared%1").arg(++calendars);
    QVERIFY(radicale.createCalendar(name, calendarOf(3)));
    auto board = client(name);
    auto office = client(name);

    // An empty state knows no object, so the first sync reports all three as changed and gives the
    // token to go on from.
    const CalDavChanges initial = syncedFrom(*board, CalDavState());
    QCOMPARE(initial.changed.count(), 3);
    QVERIFY(!initial.syncToken.isEmpty());
    // What a client would keep between syncs: the token for the short way, and the ETags for when
    // the token is refused.
    CalDavState known;
    known.syncToken = initial.syncToken;
    for (const CalDavObject &object : initial.changed)
        known.etags.insert(object.href, object.etag);

    const CalDavObject added = storedObject(*office, QStringLiteral("added.ics"), eventText("added", "Skip collected"));
    // Each of the three objects gets a part by its place in the list: one stays as it is, one is
    // changed, one is removed. Which event that is does not matter, since all later checks go by
    // href.
    const CalDavObject &kept = initial.changed.at(0);
    const CalDavObject &changing = initial.changed.at(1);
    const CalDavObject &removing = initial.changed.at(2);
    // The replacement keeps the UID and the number in the summary, so "Pour slab 1" becomes "Moved
    // 1" in the same object.
    const CalDavObject changed = storedObject(
        *office, changing.href, QByteArray(changing.data).replace("SUMMARY:Pour slab", "SUMMARY:Moved"), changing.etag);
    QVERIFY(!added.etag.isEmpty() && !changed.etag.isEmpty());
    Outcomes officeOutcomes(office.get());
    office->remove(removing.href, removing.etag);
    QVERIFY(next(officeOutcomes, 0));
    QCOMPARE(officeOutcomes.removed.count(), 1);

    // A token this server never gave, which it refuses.
    if (tokenRefused)
        known.syncToken = QStringLiteral("urn:sitescheduler:test:token-never-given");
    // The counter runs over the client's whole life, so the cost of this sync is the difference
    // from here.
    const int requests = board->requestsSent();
    const CalDavChanges changes = syncedFrom(*board, known);
    // The report and one multiget; or the refused report, the ctag, the
    // listing of ETags and the multiget.
    QCOMPARE(board->requestsSent() - requests, tokenRefused ? 4 : 2);
    // Gathered by href because the order in which the changes come is not part of the check. Of
    // the three objects known, one changed and one went, and one was added: two changed and one
    // removed.
    QHash<QString, QByteArray> changedEtags;
    for (const CalDavObject &object : changes.changed)
        changedEtags.insert(object.href, object.etag);
    QCOMPARE(changedEtags.count(), 2);
    QCOMPARE(changedEtags.value(added.href), added.etag);
    QCOMPARE(changedEtags.value(changed.href), changed.etag);
    QVERIFY(!changedEtags.contains(kept.href));
    QCOMPARE(changes.removed, QStringList{removing.href});
    QCOMPARE(changes.skipped, 0);
    QVERIFY(!changes.syncToken.isEmpty());
    // On both ways the client has to end with a new token, so that the next sync can be a short
    // one even after a refusal.
    QVERIFY(changes.syncToken != initial.syncToken);
}

// Syncs a calendar of 10 and one of 500 objects, with nothing changed since the first sync, and
// compares the two costs to the byte. A client that listed or fetched the objects again would cost
// more on the larger one.
void TestCalDavClient::unchangedSyncCostsTheSameAtAnySize()
{
    struct Cost
    {
        int requests;
        qint64 sent;
        qint64 received;
    };
    QList<Cost> costs;
    for (const int size : {10, 500}) {
        const QString name = QStringLiteral("size%1").arg(size);
        QVERIFY(radicale.createCalendar(name, calendarOf(size)));
        auto board = client(name);
        const CalDavChanges initial = syncedFrom(*board, CalDavState());
        QCOMPARE(initial.changed.count(), size);
        CalDavState known;
        known.syncToken = initial.syncToken;
        for (const CalDavObject &object : initial.changed)
            known.etags.insert(object.href, object.etag);

        // Taken after the first sync, which fetches all the objects and so does grow with the
        // size.
        const int requests = board->requestsSent();
        const qint64 sent = board->bytesSent();
        const qint64 received = board->bytesReceived();
        const CalDavChanges changes = syncedFrom(*board, known);
        QVERIFY(changes.changed.isEmpty());
        QVERIFY(changes.removed.isEmpty());
        // Tells a sync that found nothing new from one that failed, for which syncedFrom() returns
        // empty changes too.
        QVERIFY(!changes.syncToken.isEmpty());
        costs.append(
            Cost{board->requestsSent() - requests, board->bytesSent() - sent, board->bytesReceived() - received});
        qInfo("%d objects: an unchanged sync took %d requests, %lld bytes sent and %lld received", size,
              costs.constLast().requests, costs.constLast().sent, costs.constLast().received);
    }
    // One report is all an unchanged calendar may cost.
    QCOMPARE(costs.at(0).requests, 1);
    QCOMPARE(costs.at(1).requests, costs.at(0).requests);
    // The collection's names differ in length by one character, in the
    // request's path only; the bodies carry tokens of one length.
    QCOMPARE(costs.at(1).sent, costs.at(0).sent);
    QCOMPARE(costs.at(1).received, costs.at(0).received);
}

// Each row departs from a working setup in one thing, so that the reason reported can be traced to
// it: the password, the trusted certificate or the host name.
void TestCalDavClient::radicaleRefuses_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("otherCa");
    QTest::addColumn<CalDavClient::Failure>("reason");
    const QString ip = QStringLiteral("127.0.0.1");
    QTest::newRow("wrong password") << ip << QStringLiteral("wrong") << false << CalDavClient::Failure::PasswordRefused;
    QTest::newRow("certificate not in the CA file")
        << ip << RadicaleServer::password() << true << CalDavClient::Failure::CertificateUntrusted;
    QTest::newRow("certificate for another name") << QStringLiteral("localhost") << RadicaleServer::password() << false
                                                  << CalDavClient::Failure::CertificateUntrusted;
}

void TestCalDavClient::radicaleRefuses()
{
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(bool, otherCa);
    QFETCH(CalDavClient::Failure, reason);
    // The name must lead to the server, which listens on 127.0.0.1 alone: a
    // machine without a hosts file, a fresh container's, resolves no name.
    if (host != QStringLiteral("127.0.0.1")
        && !QHostInfo::fromName(host).addresses().contains(QHostAddress(QHostAddress::LocalHost)))
        QSKIP(qPrintable(host + " does not lead to 127.0.0.1 on this machine"));
    QVERIFY(radicale.createCalendar(QStringLiteral("refusing%1").arg(++calendars)));
    // Uses the number the line above has just counted up, for the same calendar. A row skipped
    // earlier has not used one.
    CalDavClient client(radicale.calendarUrl(QStringLiteral("refusing%1").arg(calendars), host), RadicaleServer::user(),
                        password);
    QVERIFY(client.setCaFile(otherCa ? radicale.otherCaFile() : radicale.caFile()));
    Outcomes outcomes(&client);
    client.discover();
    QVERIFY(next(outcomes, 0));
    QCOMPARE(outcomes.failed.count(), 1);
    QCOMPARE(outcomes.failed.constFirst().at(1).value<CalDavClient::Failure>(), reason);
    // Given up, not tried again.
    QTest::qWait(200);
    // A second try within the pause would show here as another outcome or below as another
    // request. A connection that breaks off at the certificate counts as a request sent.
    QCOMPARE(outcomes.count(), 1);
    QCOMPARE(client.requestsSent(), 1);
}

void TestCalDavClient::badServerGivesItsReason_data()
{
    // Holds a BadServer fault, or a negative number for the rows that need no such server: -1 for
    // a port where nothing listens, -2 for a plain http address on another machine.
    QTest::addColumn<int>("fault");
    QTest::addColumn<CalDavClient::Failure>("reason");
    QTest::newRow("401") << int(BadServer::Fault::RefusesPassword) << CalDavClient::Failure::PasswordRefused;
    QTest::newRow("redirect to another host")
        << int(BadServer::Fault::RedirectsElsewhere) << CalDavClient::Failure::RedirectRefused;
    QTest::newRow("malformed multistatus") << int(BadServer::Fault::AnswersGarbage) << CalDavClient::Failure::Malformed;
    QTest::newRow("never answers") << int(BadServer::Fault::NeverAnswers) << CalDavClient::Failure::TimedOut;
    QTest::newRow("nothing listening") << -1 << CalDavClient::Failure::Unreachable;
    QTest::newRow("plain http elsewhere") << -2 << CalDavClient::Failure::PlainHttpRefused;
}

void TestCalDavClient::badServerGivesItsReason()
{
    QFETCH(int, fault);
    QFETCH(CalDavClient::Failure, reason);
    // Declared outside the branches, because the server has to live until the client has had its
    // answer.
    std::unique_ptr<BadServer> server;
    QUrl url;
    if (fault >= 0) {
        server = std::make_unique<BadServer>(BadServer::Fault(fault));
        url = server->calendarUrl();
    } else if (fault == -1) {
        // The port was free a moment ago and is closed again at the end of this branch, so a
        // connection to it is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/alice/calendar/").arg(closed.serverPort()));
    } else {
        url = QUrl(QStringLiteral("http://calendar.example.com/alice/calendar/"));
    }
    CalDavClient client(url, QStringLiteral("alice"), QStringLiteral("secret"));
    // Short, so that the row whose server never answers fails by the client's own timeout, well
    // before next() stops waiting.
    client.setTimeout(500);
    Outcomes outcomes(&client);
    client.sync(CalDavState());
    QVERIFY(next(outcomes, 0));
    QCOMPARE(outcomes.failed.count(), 1);
    // A failed sync names the collection it was for, since no single object is concerned.
    QCOMPARE(outcomes.failed.constFirst().at(0).toString(), client.collectionPath());
    QCOMPARE(outcomes.failed.constFirst().at(1).value<CalDavClient::Failure>(), reason);
    QVERIFY(!CalDavClient::reason(reason).isEmpty());
    // Nothing, the password least of all, goes in plain text off this
    // machine.
    if (reason == CalDavClient::Failure::PlainHttpRefused)
        QCOMPARE(client.requestsSent(), 0);
}

// Asks for a listing far larger than the client accepts and checks both that it stops reading
// early and that memory stays near the bound. How much was read is checked in every build, the
// memory in builds without AddressSanitizer.
void TestCalDavClient::endlessAnswerStopsAtItsBound()
{
    BadServer server(BadServer::Fault::AnswersEndlessly);
    CalDavClient client(server.calendarUrl(), QStringLiteral("alice"), QStringLiteral("secret"));
    Outcomes outcomes(&client);
    QVERIFY(resetPeakMemory());
    // Read right after the reset, so this is the memory in use now and the difference below is the
    // growth during the sync.
    const qint64 before = peakMemory();
    client.sync(CalDavState());
    QVERIFY(next(outcomes, 0));
    QCOMPARE(outcomes.failed.count(), 1);
    QCOMPARE(outcomes.failed.constFirst().at(1).value<CalDavClient::Failure>(), CalDavClient::Failure::TooLarge);
    // In kilobytes, as the kernel counts: the limit of 48 * 1024 below is 48 MB, three times the
    // client's bound.
    const qint64 grown = peakMemory() - before;
    qInfo("stopped after %lld bytes of %lld; peak memory grew by %lld kB", client.bytesReceived(),
          BadServer::EndlessSize, grown);
    // Had the client read to the end and refused the answer afterwards, the reason would be the
    // same; the bytes received show that it broke off.
    QVERIFY(client.bytesReceived() < BadServer::EndlessSize / 4);
    // The bound is 16 MB; what is read is held once, and the toolkit holds
    // a small buffer of it at a time. AddressSanitizer keeps every block
    // freed in quarantine, so that there the peak counts each buffer the
    // answer grew through.
#ifndef __SANITIZE_ADDRESS__
    QVERIFY2(grown < 48 * 1024, qPrintable(QString::number(grown)));
#endif
}

void TestCalDavClient::redirectWithinTheServerIsFollowed()
{
    BadServer server(BadServer::Fault::RedirectsWithin);
    CalDavClient client(server.calendarUrl(), QStringLiteral("alice"), QStringLiteral("secret"));
    const CalDavChanges changes = syncedFrom(client, CalDavState());
    // The token comes from the place redirected to, so the client did go there. The two requests
    // are the one redirected and the one that followed.
    QCOMPARE(changes.syncToken, QStringLiteral("moved-1"));
    QCOMPARE(client.requestsSent(), 2);
}

void TestCalDavClient::badObjectIsSkippedAndCounted()
{
    BadServer server(BadServer::Fault::SendsOneBadObject);
    CalDavClient client(server.calendarUrl(), QStringLiteral("alice"), QStringLiteral("secret"));
    const CalDavChanges changes = syncedFrom(client, CalDavState());
    // The bad objects do not fail the sync: the token and the one good object come through, and
    // what could not be used is reported as a number.
    QCOMPARE(changes.syncToken, QStringLiteral("bad-1"));
    QCOMPARE(changes.changed.count(), 1);
    QCOMPARE(changes.changed.constFirst().href, QStringLiteral("/alice/calendar/good.ics"));
    // The ETag keeps its double quotes, which belong to the value and are sent back with it in
    // later requests.
    QCOMPARE(changes.changed.constFirst().etag, QByteArray("\"g\""));
    QCOMPARE(changes.skipped, 2);
}

void TestCalDavClient::serverWithoutSyncCollectionIsComparedByEtags()
{
    BadServer server(BadServer::Fault::OffersNoSyncCollection);
    CalDavClient client(server.calendarUrl(), QStringLiteral("alice"), QStringLiteral("secret"));
    Outcomes outcomes(&client);
    client.discover();
    QVERIFY(next(outcomes, 0));
    QCOMPARE(outcomes.discovered.count(), 1);
    const auto collection = outcomes.discovered.constFirst().at(0).value<CalDavCollection>();
    QVERIFY(!collection.offersSyncCollection);
    QCOMPARE(collection.ctag, QStringLiteral("c1"));

    // The ctag known: one small request, whatever the collection holds.
    CalDavState known;
    // The three ETags stand for the cases of a comparison: good.ics is known in an old version,
    // other.ics as the server has it, and gone.ics is no longer on the server.
    known.ctag = collection.ctag;
    known.etags = {{QStringLiteral("/alice/calendar/good.ics"), "\"old\""},
                   {QStringLiteral("/alice/calendar/other.ics"), "\"o\""},
                   {QStringLiteral("/alice/calendar/gone.ics"), "\"x\""}};
    int requests = client.requestsSent();
    CalDavChanges changes = syncedFrom(client, known);
    QCOMPARE(client.requestsSent() - requests, 1);
    // The old ETag of good.ics goes unnoticed here, because an equal ctag ends the sync before any
    // ETags are listed.
    QVERIFY(changes.changed.isEmpty() && changes.removed.isEmpty());

    // Another ctag: the ETags listed and compared, the changed one fetched.
    known.ctag = QStringLiteral("c0");
    requests = client.requestsSent();
    changes = syncedFrom(client, known);
    // The ctag, the listing and one multiget. From the listing good.ics differs and is fetched,
    // other.ics matches and is left alone, and gone.ics is missing and so reported as removed.
    QCOMPARE(client.requestsSent() - requests, 3);
    QCOMPARE(changes.ctag, QStringLiteral("c1"));
    QCOMPARE(changes.changed.count(), 1);
    QCOMPARE(changes.changed.constFirst().href, QStringLiteral("/alice/calendar/good.ics"));
    QCOMPARE(changes.removed, QStringList{QStringLiteral("/alice/calendar/gone.ics")});
    QCOMPARE(changes.skipped, 0);
}

void TestCalDavClient::longListingIsGoneThroughWhole_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("removed");
    // What the sync says of the collection afterwards, which only a whole
    // sync says.
    QTest::addColumn<QString>("state");
    // With t1 the server's report names all the objects as removed, and the sync ends with the
    // token t2. With t0 the client falls back to the ETags, which all match, and ends with the
    // ctag c2.
    QTest::newRow("by sync token, every one removed")
        << QStringLiteral("t1") << int(BadServer::ManyObjects) << QStringLiteral("token t2");
    QTest::newRow("by ETags, none changed") << QStringLiteral("t0") << 0 << QStringLiteral("ctag c2");
}

// A listing longer than one turn's going-through loses no object where a
// turn ends: one passed over would be kept although removed, or taken for
// removed although listed.
void TestCalDavClient::longListingIsGoneThroughWhole()
{
    QFETCH(QString, token);
    QFETCH(int, removed);
    QFETCH(QString, state);
    BadServer server(BadServer::Fault::ListsMany);
    CalDavClient client(server.calendarUrl(), QStringLiteral("alice"), QStringLiteral("secret"));
    CalDavState known;
    known.syncToken = token;
    // Differs from the server's c2, so that the second row has to go through the listing and
    // cannot stop at an equal ctag.
    known.ctag = QStringLiteral("c1");
    for (int index = 0; index < BadServer::ManyObjects; ++index)
        known.etags.insert(BadServer::manyHref(index), "\"e\"");
    // A sanitizer build, or an ARM build under emulation, goes through the
    // listing tens of times slower than a plain one.
    const CalDavChanges changes = syncedFrom(client, known, 4 * Wait);
    // Puts the outcome in one string, by the token if there is one and otherwise by the ctag. A
    // sync that failed gives "ctag " with nothing after it, which matches neither row.
    QCOMPARE(changes.syncToken.isEmpty() ? QStringLiteral("ctag ") + changes.ctag
                                         : QStringLiteral("token ") + changes.syncToken,
             state);
    QVERIFY(changes.changed.isEmpty());
    // The exact count catches an object lost between two turns: one missed makes the first row
    // fall short of ManyObjects, and one wrongly taken for removed lifts the second above 0.
    QCOMPARE(changes.removed.count(), removed);
    QCOMPARE(changes.skipped, 0);
}

int main(int argc, char **argv)
{
    // Comes before any test, since the network classes and the waits need an application for their
    // events.
    QCoreApplication application(argc, argv);
    if (!RadicaleServer::installed()) {
        std::fprintf(stderr, "Skipped: /usr/bin/radicale is not installed\n");
        // By convention a test harness takes the exit code 77 for a skipped test, not a failed
        // one. No slot runs then, not even those that use BadServer alone.
        return 77;
    }
    TestCalDavClient test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_caldavclient.moc"

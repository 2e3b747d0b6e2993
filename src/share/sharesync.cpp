#include "share/sharesync.h"

#include "clock.h"
#include "datetext.h"
#include "share/shareturns.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// While the server cannot be reached, the pause between tries grows from
// this to the cap, so that a board left alone for a week does not knock
// every minute, and comes back within a quarter of an hour once it can.
const int FirstPause = 5000;
const int MaxPause = 15 * 60 * 1000;

const char QueueTable[] = "CREATE TABLE IF NOT EXISTS share_queue (sequence INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "uid TEXT NOT NULL, operation INTEGER NOT NULL, type TEXT, type_name TEXT, day TEXT, "
                          "start_hour INTEGER, end_hour INTEGER)";
// The last text of each object as the server holds it, so that a change of
// the board's is made to it and what the board does not understand goes
// back as it came.
const char ObjectTable[] = "CREATE TABLE IF NOT EXISTS share_objects (href TEXT PRIMARY KEY, uid TEXT NOT NULL, "
                           "etag BLOB, text BLOB NOT NULL)";
const char ObjectIndex[] = "CREATE INDEX IF NOT EXISTS share_objects_uid ON share_objects (uid)";
const char StateTable[] = "CREATE TABLE IF NOT EXISTS share_state (name TEXT PRIMARY KEY, value TEXT)";
// Objects a sync could not fetch, which the token has moved past: the next
// sync asks for them again.
const char RefetchTable[] = "CREATE TABLE IF NOT EXISTS share_refetch (href TEXT PRIMARY KEY)";
// The board's own events whose row has yet to take what a sync recorded.
const char UntakenTable[] = "CREATE TABLE IF NOT EXISTS share_untaken (uid TEXT PRIMARY KEY)";
// What the sync records in one turn of the event loop, well inside a frame
// at 60 Hz with the commit that follows, so that the board keeps answering
// while 10,000 objects arrive.
const qint64 BatchNanoseconds = 4000000;
// SQLite copies its log into the file inside the commit that leaves the log
// longer than a number of pages: at its usual 1,000, one batch in thirty
// took 14 ms where the others took 5. While a sync stores, a quarter as
// much is copied at a time.
const int StoringCheckpointPages = 250;

}

ShareSync::ShareSync(const QSqlDatabase &aDatabase, CalDavClient *aClient, QObject *aParent)
    : QObject(aParent), database(aDatabase), client(aClient), timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &ShareSync::syncNow);
    if (client) {
        connect(client, &CalDavClient::stored, this, &ShareSync::onStored);
        connect(client, &CalDavClient::removed, this, &ShareSync::onRemoved);
        connect(client, &CalDavClient::conflicted, this, &ShareSync::onConflicted);
        connect(client, &CalDavClient::synced, this, &ShareSync::onSynced);
        connect(client, &CalDavClient::fetched, this, &ShareSync::onFetched);
        connect(client, &CalDavClient::failed, this, &ShareSync::onFailed);
    }
    valid = makeTables();
}

bool ShareSync::isSetUpIn(const QSqlDatabase &aDatabase)
{
    QSqlQuery query(aDatabase);
    return query.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'share_queue'"))
        && query.next();
}

bool ShareSync::makeTables()
{
    if (!database.transaction())
        return false;
    QSqlQuery query(database);
    return commitOrRollBack(query.exec(QLatin1String(QueueTable)) && query.exec(QLatin1String(ObjectTable))
                            && query.exec(QLatin1String(ObjectIndex)) && query.exec(QLatin1String(StateTable))
                            && query.exec(QLatin1String(RefetchTable)) && query.exec(QLatin1String(UntakenTable)));
}

bool ShareSync::commitOrRollBack(bool aDone)
{
    if (aDone && database.commit())
        return true;
    // Nothing more can be done when even the rollback fails: the
    // transaction ends with the connection.
    if (!database.rollback())
        qWarning("The share's transaction could not be rolled back.");
    return false;
}

void ShareSync::setZone(const QTimeZone &aZone)
{
    zone = aZone;
}

void ShareSync::setInterval(int aMilliseconds)
{
    interval = aMilliseconds;
}

void ShareSync::start()
{
    started = true;
    syncNow();
}

bool ShareSync::queue(Operation aOperation, const CalendarObject::BoardEvent &aEvent)
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("INSERT INTO share_queue (uid, operation, type, type_name, day, start_hour, "
                                      "end_hour) VALUES (?, ?, ?, ?, ?, ?, ?)")))
        return false;
    query.addBindValue(aEvent.id);
    query.addBindValue(static_cast<int>(aOperation));
    query.addBindValue(aEvent.type);
    query.addBindValue(aEvent.typeName);
    query.addBindValue(aEvent.day.toString(Qt::ISODate));
    query.addBindValue(aEvent.startHour);
    query.addBindValue(aEvent.endHour);
    return query.exec();
}

bool ShareSync::queueAdd(const CalendarObject::BoardEvent &aEvent)
{
    return queue(Operation::Add, aEvent);
}

bool ShareSync::queueChange(const CalendarObject::BoardEvent &aEvent)
{
    return queue(Operation::Change, aEvent);
}

bool ShareSync::queueRemove(const QString &aId)
{
    CalendarObject::BoardEvent event;
    event.id = aId;
    return queue(Operation::Remove, event);
}

void ShareSync::setBoardRows(const std::function<bool(const QString &)> &aHasRow)
{
    hasBoardRow = aHasRow;
}

QStringList ShareSync::untaken() const
{
    QStringList marked;
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("SELECT uid FROM share_untaken ORDER BY uid"))) {
        while (query.next())
            marked.append(query.value(0).toString());
    }
    return marked;
}

bool ShareSync::dropUntaken(const QString &aUid)
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("DELETE FROM share_untaken WHERE uid = ?")))
        return false;
    query.addBindValue(aUid);
    return query.exec();
}

int ShareSync::queued() const
{
    QSqlQuery query(database);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM share_queue")) && query.next() ? query.value(0).toInt() : 0;
}

int ShareSync::malformed() const
{
    QSqlQuery query(database);
    const int stored = query.exec(QStringLiteral("SELECT COUNT(*) FROM share_objects WHERE uid = ''")) && query.next()
        ? query.value(0).toInt()
        : 0;
    return stored + skipped;
}

ShareSync::Known ShareSync::knownByUid(const QString &aUid) const
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("SELECT href, etag, text FROM share_objects WHERE uid = ?")))
        return Known();
    query.addBindValue(aUid);
    if (!query.exec() || !query.next())
        return Known();
    return Known{query.value(0).toString(), query.value(1).toByteArray(), query.value(2).toByteArray()};
}

ShareSync::Entry ShareSync::entryOf(const QSqlQuery &aQuery)
{
    Entry entry;
    entry.sequence = aQuery.value(0).toLongLong();
    entry.event.id = aQuery.value(1).toString();
    entry.operation = static_cast<Operation>(aQuery.value(2).toInt());
    entry.event.type = aQuery.value(3).toString();
    entry.event.typeName = aQuery.value(4).toString();
    entry.event.day = QDate::fromString(aQuery.value(5).toString(), Qt::ISODate);
    entry.event.startHour = aQuery.value(6).toInt();
    entry.event.endHour = aQuery.value(7).toInt();
    return entry;
}

bool ShareSync::lastQueued(const QString &aUid, Entry *aEntry) const
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("SELECT sequence, uid, operation, type, type_name, day, start_hour, end_hour "
                                      "FROM share_queue WHERE uid = ? ORDER BY sequence DESC LIMIT 1")))
        return false;
    query.addBindValue(aUid);
    if (!query.exec() || !query.next())
        return false;
    *aEntry = entryOf(query);
    return true;
}

QStringList ShareSync::uids() const
{
    QSet<QString> shown;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT DISTINCT uid FROM share_objects WHERE uid <> ''")))
        return {};
    while (query.next())
        shown.insert(query.value(0).toString());
    // Each event's last entry says what the board made of it.
    if (!query.exec(QStringLiteral("SELECT uid, operation FROM share_queue AS q WHERE sequence = "
                                   "(SELECT MAX(sequence) FROM share_queue WHERE uid = q.uid)")))
        return {};
    while (query.next()) {
        if (static_cast<Operation>(query.value(1).toInt()) == Operation::Remove)
            shown.remove(query.value(0).toString());
        else
            shown.insert(query.value(0).toString());
    }
    QStringList result(shown.cbegin(), shown.cend());
    result.sort();
    return result;
}

ShareSync::Known ShareSync::knownAt(const QString &aHref) const
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("SELECT href, etag, text FROM share_objects WHERE href = ?")))
        return Known();
    query.addBindValue(aHref);
    if (!query.exec() || !query.next())
        return Known();
    return Known{query.value(0).toString(), query.value(1).toByteArray(), query.value(2).toByteArray()};
}

QList<CalendarObject::Occurrence> ShareSync::occurrences(const QString &aUid, const QDate &aFrom,
                                                         const QDate &aTo) const
{
    const Known known = knownByUid(aUid);
    Entry last;
    if (!lastQueued(aUid, &last)) {
        if (known.text.isEmpty())
            return {};
        return CalendarObject(known.text).occurrences(aFrom, aTo, zone);
    }
    if (last.operation == Operation::Remove)
        return {};
    if (!known.text.isEmpty()) {
        // As it will be sent: the server's text with the board's edit made
        // to it.
        CalendarObject object(known.text);
        if (object.error().isEmpty()) {
            object.change(last.event, zone);
            return object.occurrences(aFrom, aTo, zone);
        }
    }
    return CalendarObject(last.event, zone).occurrences(aFrom, aTo, zone);
}

void ShareSync::syncNow()
{
    if (!valid || !client)
        return;
    if (syncing) {
        again = true;
        return;
    }
    timer->stop();
    syncing = true;
    pushNext();
}

void ShareSync::pushNext()
{
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("SELECT sequence, uid, operation, type, type_name, day, start_hour, end_hour "
                                   "FROM share_queue ORDER BY sequence LIMIT 1"))) {
        finish(false, tr("The schedule file could not be read."));
        return;
    }
    if (!query.next()) {
        pushing = false;
        pull();
        return;
    }
    Entry entry = entryOf(query);
    query.finish();

    const Known known = knownByUid(entry.event.id);
    if (!known.href.isEmpty() && known.etag.isEmpty() && !etagless.contains(known.href)) {
        // The server stored the version known without saying its ETag:
        // fetched first, so that the change names it and is not taken for
        // one made to another version.
        current = entry;
        fetching = true;
        client->fetch(known.href);
        return;
    }
    // Where the server tells no ETag at all, the change is sent to
    // whatever version it holds, which was just seen to be the known one.
    const QByteArray etag = etagless.contains(known.href) ? QByteArray("*") : known.etag;
    if (entry.operation == Operation::Remove) {
        if (known.href.isEmpty()) {
            // Never sent, or already gone from the server: nothing to say.
            if (!database.transaction() || !commitOrRollBack(dropQueued(entry.event.id, entry.sequence))) {
                finish(false, tr("The schedule file could not be written."));
                return;
            }
            pushNext();
            return;
        }
        entry.href = known.href;
        entry.etag = etag;
        current = entry;
        pushing = true;
        client->remove(entry.href, entry.etag);
        return;
    }
    if (!known.href.isEmpty()) {
        // Changed from the server's last text, so that what the board does
        // not understand stays as it was.
        CalendarObject object(known.text);
        if (object.error().isEmpty()) {
            object.change(entry.event, zone);
            entry.text = object.text();
        } else {
            entry.text = CalendarObject(entry.event, zone).text();
        }
        entry.href = known.href;
        entry.etag = etag;
    } else {
        entry.text = CalendarObject(entry.event, zone).text();
        entry.href = client->collectionPath() + QString::fromLatin1(QUrl::toPercentEncoding(entry.event.id))
            + QStringLiteral(".ics");
    }
    current = entry;
    pushing = true;
    client->put(entry.href, entry.text, entry.etag);
}

bool ShareSync::record(const QString &aHref, const QString &aUid, const QByteArray &aEtag, const QByteArray &aText)
{
    QSqlQuery query(database);
    if (aText.isEmpty()) {
        if (!query.prepare(QStringLiteral("DELETE FROM share_objects WHERE href = ?")))
            return false;
        query.addBindValue(aHref);
        return query.exec();
    }
    if (!query.prepare(
            QStringLiteral("INSERT OR REPLACE INTO share_objects (href, uid, etag, text) VALUES (?, ?, ?, ?)")))
        return false;
    // A null string is bound as NULL: an unreadable object's UID is stored
    // empty instead.
    query.addBindValue(aHref);
    query.addBindValue(aUid.isNull() ? QString(QLatin1String("")) : aUid);
    query.addBindValue(aEtag);
    query.addBindValue(aText);
    return query.exec();
}

bool ShareSync::dropQueued(const QString &aUid, qint64 aUpTo)
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("DELETE FROM share_queue WHERE uid = ? AND sequence <= ?")))
        return false;
    query.addBindValue(aUid);
    query.addBindValue(aUpTo);
    return query.exec();
}

QString ShareSync::uidAt(const QString &aHref) const
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("SELECT uid FROM share_objects WHERE href = ?")))
        return QString();
    query.addBindValue(aHref);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

bool ShareSync::hasQueued(const QString &aUid) const
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("SELECT 1 FROM share_queue WHERE uid = ? LIMIT 1")))
        return false;
    query.addBindValue(aUid);
    return query.exec() && query.next();
}

void ShareSync::overrule(const QString &aUid)
{
    QSqlQuery query(database);
    if (!query.prepare(
            QStringLiteral("SELECT operation, type_name, day, start_hour, end_hour FROM share_queue WHERE uid = ? "
                           "ORDER BY sequence DESC LIMIT 1")))
        return;
    query.addBindValue(aUid);
    if (!query.exec() || !query.next())
        return;
    const QString name = query.value(1).toString();
    const QDate day = QDate::fromString(query.value(2).toString(), Qt::ISODate);
    if (static_cast<Operation>(query.value(0).toInt()) == Operation::Remove || name.isEmpty()) {
        outcome.sentences.append(tr("A change made on this board was not kept: the same event was "
                                    "changed elsewhere at the same time, and the server's version stands."));
    } else {
        outcome.sentences.append(tr("The change to %1 on %2, %3 to %4, made on this board was not kept: the event "
                                    "was changed elsewhere at the same time, and the server's version stands.")
                                     .arg(name, dateText(day), query.value(3).toString(), query.value(4).toString()));
    }
}

void ShareSync::reject()
{
    const QString &uid = current.event.id;
    const QString day = dateText(current.event.day);
    if (!begin())
        return;
    if (current.operation == Operation::Remove) {
        outcome.refusals.append(tr("The server refused a removal made on this board: the event stays as the "
                                   "server holds it."));
    } else if (!current.etag.isEmpty()) {
        outcome.refusals.append(tr("The server refused the change to %1 on %2 made on this board: the server's "
                                   "version stands.")
                                    .arg(current.event.typeName, day));
    } else {
        outcome.refusals.append(tr("The server refused %1 on %2 made on this board: it is on this board only, "
                                   "and not shared.")
                                    .arg(current.event.typeName, day));
    }
    // The board takes the server's version back, where there is one.
    if (!current.etag.isEmpty())
        arrive(uid);
    if (!end(dropQueued(uid, std::numeric_limits<qint64>::max())))
        return;
    pushNext();
}

void ShareSync::arrive(const QString &aUid)
{
    if (aUid.isEmpty())
        return;
    outcome.gone.remove(aUid);
    outcome.arrived.insert(aUid);
    moved.append(aUid);
}

void ShareSync::leave(const QString &aUid)
{
    if (aUid.isEmpty())
        return;
    outcome.arrived.remove(aUid);
    outcome.gone.insert(aUid);
    moved.append(aUid);
}

bool ShareSync::markUntaken()
{
    const QStringList movedNow = std::exchange(moved, {});
    if (!hasBoardRow)
        return true;
    QSqlQuery query(database);
    bool prepared = false;
    for (const QString &uid : movedNow) {
        if (!hasBoardRow(uid))
            continue;
        if (!prepared && !query.prepare(QStringLiteral("INSERT OR IGNORE INTO share_untaken (uid) VALUES (?)")))
            return false;
        prepared = true;
        query.bindValue(0, uid);
        if (!query.exec())
            return false;
    }
    return true;
}

void ShareSync::tellMoves(Outcome *aOutcome)
{
    const QSet<QString> arrived = std::exchange(aOutcome->arrived, {});
    const QSet<QString> gone = std::exchange(aOutcome->gone, {});
    if (!arrived.isEmpty())
        emit eventsArrived(QStringList(arrived.cbegin(), arrived.cend()));
    if (!gone.isEmpty())
        emit eventsGone(QStringList(gone.cbegin(), gone.cend()));
}

bool ShareSync::begin()
{
    saved = outcome;
    moved.clear();
    if (database.transaction())
        return true;
    finish(false, tr("The schedule file could not be written."));
    return false;
}

bool ShareSync::end(bool aDone)
{
    if (commitOrRollBack(aDone && markUntaken()))
        return true;
    outcome = saved;
    finish(false, tr("The schedule file could not be written."));
    return false;
}

void ShareSync::onStored(const QString &aHref, const QByteArray &aEtag)
{
    if (!pushing)
        return;
    pushing = false;
    // The entry leaves the queue in the transaction that records the new
    // version: killed before, it is sent again, and the server's answer to
    // that says it is there already.
    if (!begin()
        || !end(record(aHref, current.event.id, aEtag, current.text) && dropQueued(current.event.id, current.sequence)))
        return;
    if (aEtag.isEmpty()) {
        // Learnt now, while the server's version is surely this board's.
        fetching = true;
        client->fetch(aHref);
        return;
    }
    pushNext();
}

void ShareSync::onFetched(const CalDavObject &aObject)
{
    if (!fetching)
        return;
    fetching = false;
    const Known known = knownAt(aObject.href);
    const QString uid = current.event.id;
    if (!begin())
        return;
    bool done = false;
    if (!aObject.data.isEmpty() && isTheKnownVersion(aObject.data, known.text)) {
        done = record(aObject.href, uid, aObject.etag, aObject.data);
        if (aObject.etag.isEmpty())
            etagless.insert(aObject.href);
    } else {
        done = takeServers(aObject.href, uid, aObject.etag, aObject.data);
    }
    if (!end(done))
        return;
    pushNext();
}

bool ShareSync::takeServers(const QString &aHref, const QString &aUid, const QByteArray &aEtag, const QByteArray &aText)
{
    bool done = true;
    if (!aUid.isEmpty() && hasQueued(aUid)) {
        overrule(aUid);
        done = dropQueued(aUid, std::numeric_limits<qint64>::max());
    }
    if (aText.isEmpty())
        leave(aUid);
    else
        arrive(aUid);
    return done && record(aHref, aUid, aEtag, aText);
}

void ShareSync::onRemoved(const QString &aHref)
{
    if (!pushing)
        return;
    pushing = false;
    if (!begin()
        || !end(record(aHref, current.event.id, QByteArray(), QByteArray())
                && dropQueued(current.event.id, current.sequence)))
        return;
    pushNext();
}

void ShareSync::onConflicted(const CalDavObject &aServer)
{
    if (!pushing)
        return;
    pushing = false;
    const QString &uid = current.event.id;
    if (!begin())
        return;
    bool done = false;
    if (current.operation != Operation::Remove && !aServer.data.isEmpty() && aServer.href == current.href
        && saysTheSame(aServer.data, current.text, current.event.day)) {
        // This board's own add or change, sent again after a kill that came
        // before its answer was recorded: it is there already, and nothing
        // was overruled.
        done = record(aServer.href, uid, aServer.etag, aServer.data) && dropQueued(uid, current.sequence);
    } else if (current.operation == Operation::Remove && aServer.data.isEmpty()) {
        done = record(current.href, uid, QByteArray(), QByteArray()) && dropQueued(uid, current.sequence);
    } else {
        // Both sides changed the event: the server's version stands, and
        // every later change of the board's to it goes with the overruled
        // one, since each was made to that version.
        overrule(uid);
        done = record(aServer.href, uid, aServer.etag, aServer.data)
            && dropQueued(uid, std::numeric_limits<qint64>::max());
        if (aServer.data.isEmpty())
            leave(uid);
        else
            arrive(uid);
    }
    if (!end(done))
        return;
    pushNext();
}

bool ShareSync::isTheKnownVersion(const QByteArray &aServer, const QByteArray &aKnown) const
{
    const CalendarObject server(aServer);
    const CalendarObject known(aKnown);
    if (!server.error().isEmpty() || !known.error().isEmpty() || server.uid() != known.uid()
        || server.sequence() != known.sequence())
        return false;
    // Around the first day the known version takes.
    const QList<CalendarObject::Occurrence> days = known.occurrences(QDate(1970, 1, 1), QDate(2199, 12, 31), zone);
    return days.isEmpty() || saysTheSame(aServer, aKnown, days.constFirst().day);
}

bool ShareSync::saysTheSame(const QByteArray &aServer, const QByteArray &aSent, const QDate &aDay) const
{
    const CalendarObject server(aServer);
    const CalendarObject sent(aSent);
    if (!server.error().isEmpty() || server.uid() != sent.uid())
        return false;
    // Around the event's day, wide enough for one that runs overnight.
    const QDate from = aDay.addDays(-1);
    const QDate to = aDay.addDays(2);
    const QList<CalendarObject::Occurrence> theirs = server.occurrences(from, to, zone);
    const QList<CalendarObject::Occurrence> ours = sent.occurrences(from, to, zone);
    return std::equal(theirs.cbegin(), theirs.cend(), ours.cbegin(), ours.cend(),
                      [](const CalendarObject::Occurrence &aOne, const CalendarObject::Occurrence &aOther) {
                          return aOne.uid == aOther.uid && aOne.type == aOther.type && aOne.day == aOther.day
                              && aOne.startHour == aOther.startHour && aOne.endHour == aOther.endHour;
                      });
}

void ShareSync::pull()
{
    CalDavState state;
    QSqlQuery query(database);
    // What the board knows is read whole or not at all: a sync from half
    // of it would take every object it missed for new.
    if (!query.exec(QStringLiteral("SELECT name, value FROM share_state"))) {
        finish(false, tr("The schedule file could not be read."));
        return;
    }
    while (query.next()) {
        if (query.value(0).toString() == QLatin1String("token"))
            state.syncToken = query.value(1).toString();
        else if (query.value(0).toString() == QLatin1String("ctag"))
            state.ctag = query.value(1).toString();
    }
    if (!query.exec(QStringLiteral("SELECT href, etag FROM share_objects"))) {
        finish(false, tr("The schedule file could not be read."));
        return;
    }
    while (query.next())
        state.etags.insert(query.value(0).toString(), query.value(1).toByteArray());
    if (!query.exec(QStringLiteral("SELECT href FROM share_refetch"))) {
        finish(false, tr("The schedule file could not be read."));
        return;
    }
    while (query.next())
        state.refetch.append(query.value(0).toString());
    query.finish();
    pulling = true;
    client->sync(state);
}

void ShareSync::onSynced(const CalDavChanges &aChanges)
{
    if (!pulling)
        return;
    pulling = false;
    incoming = aChanges;
    recorded = 0;
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("PRAGMA wal_autocheckpoint")) && query.next()) {
        const int usual = query.value(0).toInt();
        if (query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(StoringCheckpointPages)))
            usualCheckpointPages = usual;
    }
    ShareTurns::later(this, [this] { storeBatch(); });
}

void ShareSync::storeBatch()
{
    // Each batch is a transaction of its own, and the token moves on only
    // with the last: killed in between, the next sync asks from the token
    // before, and what is recorded already has the ETag the server gives.
    const int total = int(incoming.removed.size() + incoming.changed.size() + incoming.malformed.size());
    if (!begin())
        return;
    QElapsedTimer clock;
    clock.start();
    bool done = true;
    while (done && recorded < total && clock.nsecsElapsed() < BatchNanoseconds)
        done = storeOne(recorded++);
    const bool last = recorded >= total;
    if (last) {
        QSqlQuery query(database);
        done = done && query.prepare(QStringLiteral("INSERT OR REPLACE INTO share_state (name, value) VALUES (?, ?)"));
        query.addBindValue(QVariantList{QStringLiteral("token"), QStringLiteral("ctag")});
        query.addBindValue(QVariantList{incoming.syncToken, incoming.ctag});
        done = done && query.execBatch() && query.exec(QStringLiteral("DELETE FROM share_refetch"));
        if (done && !incoming.unfetched.isEmpty()) {
            done = query.prepare(QStringLiteral("INSERT OR IGNORE INTO share_refetch (href) VALUES (?)"));
            query.addBindValue(QVariantList(incoming.unfetched.cbegin(), incoming.unfetched.cend()));
            done = done && query.execBatch();
        }
    }
    if (!end(done))
        return;
    // What is in the file now is shown while the rest is stored, at a pace
    // the screens can follow.
    if (pace.isDue())
        pace.tell([this] { tellMoves(&outcome); });
    if (!last) {
        ShareTurns::later(this, [this] { storeBatch(); });
        return;
    }
    skipped = int(incoming.skipped - incoming.unfetched.size() - incoming.malformed.size());
    finish(true, QString());
}

bool ShareSync::storeOne(int aIndex)
{
    const int removed = int(incoming.removed.size());
    const int changed = int(incoming.changed.size());
    if (aIndex < removed) {
        const QString &href = incoming.removed.at(aIndex);
        const QString uid = uidAt(href);
        if (!uid.isEmpty() && hasQueued(uid)) {
            overrule(uid);
            if (!dropQueued(uid, std::numeric_limits<qint64>::max()))
                return false;
        }
        leave(uid);
        return record(href, uid, QByteArray(), QByteArray());
    }
    if (aIndex < removed + changed) {
        const CalDavObject &object = incoming.changed.at(aIndex - removed);
        const CalendarObject read(object.data);
        // An object nothing can be made of is kept with no UID, so that it
        // is counted and not fetched again until the server changes it.
        const QString uid = read.error().isEmpty() ? read.uid() : QString();
        if (uid.isEmpty()) {
            outcome.malformed.append(
                qMakePair(object.href, read.error().isEmpty() ? tr("It names no event.") : read.error()));
        }
        if (!uid.isEmpty() && hasQueued(uid)) {
            // The version this board last stored, come back with the ETag
            // the server did not give then, overrules nothing.
            const Known known = knownAt(object.href);
            if (!known.etag.isEmpty() || !isTheKnownVersion(object.data, known.text)) {
                overrule(uid);
                if (!dropQueued(uid, std::numeric_limits<qint64>::max()))
                    return false;
            }
        }
        arrive(uid);
        return record(object.href, uid, object.etag, object.data);
    }
    const CalDavObject &object = incoming.malformed.at(aIndex - removed - changed);
    outcome.malformed.append(qMakePair(object.href, tr("This is not iCalendar text.")));
    return record(object.href, QString(), object.etag, object.data);
}

void ShareSync::onFailed(const QString &aHref, CalDavClient::Failure aReason)
{
    Q_UNUSED(aHref)
    if (!pushing && !pulling && !fetching)
        return;
    if (pushing && aReason == CalDavClient::Failure::Rejected) {
        // Sent again it would be refused again, and every entry behind it
        // would wait for ever.
        pushing = false;
        reject();
        return;
    }
    finish(false, CalDavClient::reason(aReason));
}

void ShareSync::finish(bool aSucceeded, const QString &aWhy)
{
    pushing = false;
    pulling = false;
    fetching = false;
    syncing = false;
    etagless.clear();
    incoming = CalDavChanges();
    recorded = 0;
    if (aSucceeded) {
        succeeded = Clock::now();
        failing = QDateTime();
        why.clear();
        pause = 0;
    } else {
        if (failing.isNull())
            failing = Clock::now();
        why = aWhy;
        pause = pause == 0 ? FirstPause : std::min(pause * 2, MaxPause);
    }
    if (usualCheckpointPages > 0) {
        QSqlQuery query(database);
        // Not set back, the board's own writes copy the log sooner: slower,
        // but nothing is lost.
        if (!query.exec(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(std::exchange(usualCheckpointPages, 0))))
            qWarning("The share could not set back how often the schedule file copies its log.");
    }
    Outcome done = std::exchange(outcome, Outcome());
    for (const QString &sentence : done.sentences)
        emit overruled(sentence);
    for (const QString &sentence : done.refusals)
        emit refused(sentence);
    for (const auto &object : done.malformed)
        emit malformedObject(object.first, object.second);
    tellMoves(&done);
    if (started)
        timer->start(nextPause());
    emit statusChanged();
    if (again) {
        again = false;
        syncNow();
    }
}

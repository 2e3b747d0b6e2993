#ifndef SHARESYNC_H
#define SHARESYNC_H

#include "share/caldavclient.h"
#include "share/calendarobject.h"
#include "share/sharepace.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>

class QSqlQuery;
class QTimer;

// Keeps the board's schedule and one CalDAV collection in step. What is
// still to be sent, what the server is known to hold and where the last sync
// left off live in tables of the database given, so that a board killed at
// any moment picks up where it was: an entry leaves the queue only in the
// transaction that records the server's answer. Nothing here waits: a sync
// runs one request at a time through the client, records what it brings a
// few milliseconds at a time in turns of the event loop, each batch its own
// transaction, and its outcome comes as signals. Where both sides changed
// one event, the server's version stands. The tables' names all begin with
// share_; no query is held from one turn of the event loop to the next, so
// that the caller may close the connection between syncs and open it again.
class ShareSync : public QObject
{
    Q_OBJECT

public:
    // The connection stays the caller's; the client must outlive the sync.
    // With no client the sync only queues, for a run without sharing on a
    // file that shares: it never syncs.
    ShareSync(const QSqlDatabase &aDatabase, CalDavClient *aClient, QObject *aParent = nullptr);
    // Whether the database has been shared: it holds the tables of a sync.
    static bool isSetUpIn(const QSqlDatabase &aDatabase);

    // False when the tables could not be made; nothing is then synced.
    bool isValid() const { return valid; }
    // The zone the board's hours are in; the system's unless set.
    void setZone(const QTimeZone &aZone);
    // The pause between syncs while the server answers, 60 s unless set.
    void setInterval(int aMilliseconds);
    // Starts syncing now and then at the interval.
    void start();

    // What the board did to one of its events, queued to be sent; a change
    // or removal may name any event the server is known to hold, the
    // office's too, and a change is made to its known text. They run no
    // transaction of their own, so that the caller's commit of the event's
    // row can hold the queue's row too; false when the row was not written.
    bool queueAdd(const CalendarObject::BoardEvent &aEvent);
    bool queueChange(const CalendarObject::BoardEvent &aEvent);
    bool queueRemove(const QString &aId);
    int queued() const;

    // Which events have a row of the board's own beside these tables, one
    // that the board brings up to date once told of what the server did to
    // it. What a sync records of such an event is also marked untaken, in
    // the same transaction, and the mark is dropped in the transaction that
    // writes the board's row (dropUntaken, like the queue's calls, runs no
    // transaction of its own): a board killed in between finds the event
    // in untaken() at its next start. None is marked while unset.
    void setBoardRows(const std::function<bool(const QString &aUid)> &aHasRow);
    QStringList untaken() const;
    bool dropUntaken(const QString &aUid);

    // The events the board is to show as shared: those the server is known
    // to hold and those queued to be added, less those queued to be
    // removed; sorted, so that a caller may search it.
    QStringList uids() const;
    // The days and hours the event takes as the board is to show it: the
    // version last synced with the board's queued edits made to it.
    QList<CalendarObject::Occurrence> occurrences(const QString &aUid, const QDate &aFrom, const QDate &aTo) const;

    // What the next sync waits for once one has ended: the interval, or
    // while the server cannot be reached, the pause that grows with each
    // failed try.
    int nextPause() const { return pause == 0 ? interval : pause; }
    bool isSyncing() const { return syncing; }
    // Null until a sync has succeeded.
    QDateTime lastSuccess() const { return succeeded; }
    // Null while the last sync succeeded; else when the failing began and
    // why, in plain words.
    QDateTime failingSince() const { return failing; }
    QString failure() const { return why; }
    // Objects on the server that nothing could be made of, and so are left
    // out of the schedule.
    int malformed() const;

public slots:
    // Syncs now, or once more right after the sync that is running.
    void syncNow();

signals:
    // Events whose server version is new to the board, or that the server
    // no longer holds, by UID.
    void eventsArrived(const QStringList &aUids);
    void eventsGone(const QStringList &aUids);
    // A change of the board's that the server's version overruled, said so
    // that a person can read it.
    void overruled(const QString &aSentence);
    // A change of the board's that the server refused for good, and so
    // left the queue, said so that a person can read it.
    void refused(const QString &aSentence);
    // An object on the server that nothing could be made of, and why; it
    // is left out until the server changes it.
    void malformedObject(const QString &aHref, const QString &aWhy);
    // A sync ended, well or not.
    void statusChanged();

private slots:
    void onStored(const QString &aHref, const QByteArray &aEtag);
    void onRemoved(const QString &aHref);
    void onConflicted(const CalDavObject &aServer);
    void onSynced(const CalDavChanges &aChanges);
    void onFetched(const CalDavObject &aObject);
    void onFailed(const QString &aHref, CalDavClient::Failure aReason);

private:
    enum class Operation { Add, Change, Remove };
    struct Entry
    {
        qint64 sequence = 0;
        Operation operation = Operation::Add;
        CalendarObject::BoardEvent event;
        QString href;
        QByteArray etag;
        QByteArray text;
    };
    // What a sync has to report once it ends.
    struct Outcome
    {
        QSet<QString> arrived;
        QSet<QString> gone;
        QStringList sentences;
        QStringList refusals;
        QList<QPair<QString, QString>> malformed;
    };
    struct Known
    {
        QString href;
        QByteArray etag;
        QByteArray text;
    };

    bool makeTables();
    bool queue(Operation aOperation, const CalendarObject::BoardEvent &aEvent);
    Known knownByUid(const QString &aUid) const;
    Known knownAt(const QString &aHref) const;
    // The last entry queued for aUid; false when there is none.
    bool lastQueued(const QString &aUid, Entry *aEntry) const;
    static Entry entryOf(const QSqlQuery &aQuery);
    void pushNext();
    void pull();
    // Records what the server holds at aHref (nothing, when aText is
    // empty) and drops the queue's entries up to aUpTo of aUid; inside the
    // caller's transaction.
    bool record(const QString &aHref, const QString &aUid, const QByteArray &aEtag, const QByteArray &aText);
    bool dropQueued(const QString &aUid, qint64 aUpTo);
    bool hasQueued(const QString &aUid) const;
    QString uidAt(const QString &aHref) const;
    void overrule(const QString &aUid);
    // Drops the entry whose request the server refused for good, and every
    // later one of its event, each made on top of it; the server's version,
    // if it holds one, stands.
    void reject();
    // Whether the server's text holds the same event as the one sent, on
    // the days around aDay.
    bool saysTheSame(const QByteArray &aServer, const QByteArray &aSent, const QDate &aDay) const;
    // Whether the server's text is still the version the board last knew,
    // when the server gave no ETag to tell.
    bool isTheKnownVersion(const QByteArray &aServer, const QByteArray &aKnown) const;
    // Takes the server's version of an object whose queued changes were
    // made to another: they are overruled.
    bool takeServers(const QString &aHref, const QString &aUid, const QByteArray &aEtag, const QByteArray &aText);
    // Records the next batch of what the sync fetched, and asks a turn for
    // the rest.
    void storeBatch();
    bool storeOne(int aIndex);
    void arrive(const QString &aUid);
    void leave(const QString &aUid);
    // Marks the board's own events among those that arrived or left in the
    // transaction that ends now.
    bool markUntaken();
    // Tells what arrived and left in aOutcome, and takes it out of it.
    void tellMoves(Outcome *aOutcome);
    bool commitOrRollBack(bool aDone);
    // A transaction of the sync's own; end() commits it, or else rolls it
    // back with what it would have reported and ends the sync.
    bool begin();
    bool end(bool aDone);
    void finish(bool aSucceeded, const QString &aWhy);

    QSqlDatabase database;
    CalDavClient *client;
    QTimer *timer;
    QTimeZone zone = QTimeZone::systemTimeZone();
    int interval = 60000;
    int pause = 0;
    bool valid = false;
    bool started = false;
    bool syncing = false;
    bool again = false;
    // The queue's entry whose request is out.
    Entry current;
    bool pushing = false;
    bool pulling = false;
    // A fetch of an object the server stored without saying its ETag, to
    // learn it.
    bool fetching = false;
    // Objects fetched so in this sync, whose ETag the server tells on no
    // answer: changed with If-Match: *.
    QSet<QString> etagless;
    // What the sync brought, recorded a batch at a time, and how much of it
    // is recorded.
    CalDavChanges incoming;
    int recorded = 0;
    // The pages of log that the board's own writes leave before SQLite
    // copies them into the file, while a sync stores with fewer.
    int usualCheckpointPages = 0;
    // How often what the stored batches brought is told before the end.
    SharePace pace;
    Outcome outcome;
    Outcome saved;
    std::function<bool(const QString &)> hasBoardRow;
    // The UIDs that arrived or left in the transaction begun.
    QStringList moved;
    int skipped = 0;
    QDateTime succeeded;
    QDateTime failing;
    QString why;
};

#endif

#ifndef SHAREDSCHEDULE_H
#define SHAREDSCHEDULE_H

#include "schedule/scheduleoutbox.h"
#include "share/calendarobject.h"
#include "share/sharepace.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class EventStorage;
class MEvent;
class QAbstractItemModel;
class QStandardItemModel;
class ScheduleFile;
class ShareSync;

// The board's events and the shared calendar's, as one schedule. The
// person's own writes go into the sync's queue in the file's transaction;
// what the sync brings is shown: a change from outside of one of the
// file's events is written over its row, and the events of other boards
// and of the office are shown from the sync's copy of the server, one
// event for each day they take within the months around today, with their
// SUMMARY as their type where the catalogue has none of that name.
class SharedSchedule : public QObject, public ScheduleOutbox
{
    Q_OBJECT

public:
    // aFile's connection is the sync's; every pointer must outlive this.
    SharedSchedule(EventStorage *aStorage, const QAbstractItemModel *aCatalogue, ScheduleFile *aFile, ShareSync *aSync,
                   QObject *aParent = nullptr);
    ~SharedSchedule() override;
    SharedSchedule(const SharedSchedule &) = delete;
    SharedSchedule &operator=(const SharedSchedule &) = delete;

    // Shows the shared events as the last sync left them, before the next
    // one: the board shows the whole schedule while the server is away.
    // Like what a sync brings, a few at once: those left are shown in the
    // next turns of the event loop, and eventsChanged() follows a few times
    // a second while they are shown, and once all are.
    void load();
    // Whether shared events are still to be shown or brought up to date.
    bool isShowing() const;

    // An event of another board or of the office, as opposed to the file's.
    bool isShared(const MEvent *aEvent) const;
    // Whether the board can change and remove aEvent: not one day of a
    // series or of an event of several days, which the board's screens,
    // made for one day's hours, could not write back as it is.
    bool isEditable(const MEvent *aEvent) const;
    // Queues the shared event's new day and hours, or its removal, to be
    // sent; false, with failure(), when the file could not be written.
    bool changeShared(MEvent *aEvent);
    bool removeShared(MEvent *aEvent);
    QString failure() const;

    // One of the file's events as the sync's queue takes it.
    static CalendarObject::BoardEvent boardEvent(const MEvent *aEvent, const QString &aId);

    bool added(const MEvent *aEvent, const QString &aId) override;
    bool changed(const MEvent *aEvent, const QString &aId) override;
    bool removed(const QString &aId) override;
    bool taken(const QString &aId) override;

signals:
    // What the storage holds has changed through a sync.
    void eventsChanged();

private slots:
    void arrive(const QStringList &aUids);
    void leave(const QStringList &aUids);
    void journal(const QString &aLine);
    void journalFailure();

private:
    // Shows the next few of the events waiting, and leaves the rest to a
    // later turn of the event loop.
    void showWaiting();
    void askTurn();
    // Emits eventsChanged() for all shown so far.
    void tell();
    void queueKeptEvents();
    // What the last run's sync recorded of the file's events and a kill
    // kept from their rows, taken now.
    void takeUntaken(const QStringList &aUids);
    void wait(const QStringList &aUids, bool aArrived);
    MEvent *fileEvent(const QString &aId);
    void takeIntoFile(MEvent *aEvent, const QString &aUid);
    void show(const QString &aUid, MEvent *aReused = nullptr);
    void hide(const QString &aUid, const MEvent *aKept = nullptr);
    QModelIndex typeOf(const CalendarObject::Occurrence &aOccurrence);
    bool queueInTransaction(const std::function<bool()> &aQueue);
    void syncSoon();
    QDate firstShown() const;
    QDate lastShown() const;

    EventStorage *storage;
    const QAbstractItemModel *catalogue;
    ScheduleFile *file;
    ShareSync *sync;
    // The names of shared events whose type the catalogue does not have.
    QStandardItemModel *otherTypes;
    // The shared events shown, by UID, and each one's UID, stable type and
    // whether it takes more than one day.
    QHash<QString, QList<MEvent *>> shown;
    struct Origin
    {
        QString uid;
        QString type;
        bool severalDays = false;
    };
    QHash<const MEvent *, Origin> origins;
    // The file's events by id, made when first needed and made again after
    // the file has changed.
    QHash<QString, MEvent *> fileEvents;
    bool fileEventsKnown = false;
    // The UIDs of the events still to be shown, in the order they came,
    // and whether a sync brought each (so that one of the file's events is
    // brought up to date) rather than the load; a UID that leaves before
    // its turn is dropped from the hash, and passed over in the list.
    QStringList waiting;
    qsizetype waitingFrom = 0;
    QHash<QString, bool> waitingArrived;
    bool turnAsked = false;
    // Whether some are shown that the screens have not been told of while
    // more wait.
    bool untold = false;
    SharePace pace;
    // Shared events no longer shown, kept to the end since a screen may
    // still hold one.
    QList<MEvent *> retired;
    QString lastFailure;
    // The sync's failure that the journal was last told of.
    QString journalledFailure;
};

#endif

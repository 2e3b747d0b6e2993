#include "share/sharedschedule.h"

#include "clock.h"
#include "event.h"
#include "eventstorage.h"
#include "schedule/schedulefile.h"
#include "schedule/scheduletext.h"
#include "share/sharesync.h"
#include "share/sharetext.h"
#include "share/shareturns.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>

namespace {

// What a sync usually brings: shown at once, however slow the machine.
const int ShownAtOnce = 16;

}

SharedSchedule::SharedSchedule(EventStorage *aStorage, const QAbstractItemModel *aCatalogue, ScheduleFile *aFile,
                               ShareSync *aSync, QObject *aParent)
    : QObject(aParent), storage(aStorage), catalogue(aCatalogue), file(aFile), sync(aSync),
      otherTypes(new QStandardItemModel(this))
{
    connect(sync, &ShareSync::eventsArrived, this, &SharedSchedule::arrive);
    connect(sync, &ShareSync::eventsGone, this, &SharedSchedule::leave);
    connect(sync, &ShareSync::overruled, this, &SharedSchedule::journal);
    connect(sync, &ShareSync::refused, this, &SharedSchedule::journal);
    connect(sync, &ShareSync::malformedObject, this,
            [this](const QString &aHref, const QString &aWhy) { journal(ShareText::malformed(aHref, aWhy)); });
    connect(sync, &ShareSync::statusChanged, this, &SharedSchedule::journalFailure);
    sync->setBoardRows([this](const QString &aUid) { return fileEvent(aUid) != nullptr; });
    file->sendThrough(this);
}

SharedSchedule::~SharedSchedule()
{
    file->sendThrough(nullptr);
    sync->setBoardRows({});
    for (const QList<MEvent *> &events : std::as_const(shown)) {
        for (MEvent *event : events) {
            storage->removeEvent(event);
            delete event;
        }
    }
    qDeleteAll(retired);
}

void SharedSchedule::load()
{
    const QStringList uids = sync->uids();
    // Before the file's events are taken for ones it kept before sharing:
    // one that the server lost is not sent again.
    takeUntaken(uids);
    // A file shared for the first time sends what it kept before.
    if (uids.isEmpty())
        queueKeptEvents();
    wait(uids, false);
}

void SharedSchedule::takeUntaken(const QStringList &aUids)
{
    QStringList arrived;
    QStringList gone;
    QStringList stale;
    for (const QString &uid : sync->untaken()) {
        // Marked still for an event that the person has removed since: no
        // row is left to take it.
        if (!fileEvent(uid))
            stale.append(uid);
        else if (std::binary_search(aUids.cbegin(), aUids.cend(), uid))
            arrived.append(uid);
        else
            gone.append(uid);
    }
    if (!stale.isEmpty() && !queueInTransaction([this, &stale] {
            return std::all_of(stale.cbegin(), stale.cend(),
                               [this](const QString &aUid) { return sync->dropUntaken(aUid); });
        }))
        journal(lastFailure);
    if (!gone.isEmpty())
        leave(gone);
    wait(arrived, true);
}

bool SharedSchedule::isShowing() const
{
    return !waitingArrived.isEmpty();
}

void SharedSchedule::wait(const QStringList &aUids, bool aArrived)
{
    for (const QString &uid : aUids) {
        const auto found = waitingArrived.find(uid);
        if (found == waitingArrived.end()) {
            waiting.append(uid);
            waitingArrived.insert(uid, aArrived);
        } else if (aArrived) {
            found.value() = true;
        }
    }
    // A turn already asked for goes on with them. More than a few begin in
    // the next turn, apart from the work that found them: the sync's
    // reading of the server's answer, or the load's query.
    if (aUids.isEmpty() || turnAsked)
        return;
    if (aUids.size() > ShownAtOnce)
        askTurn();
    else
        showWaiting();
}

// Each event's days are read through libical: 10,000 of them at once would
// keep the window from being drawn for a second, so each turn of the event
// loop shows what a third of a frame at 60 Hz allows, and at least a few.
void SharedSchedule::showWaiting()
{
    const qint64 Budget = 5;
    QElapsedTimer clock;
    clock.start();
    bool showed = false;
    for (int shownNow = 0; waitingFrom < waiting.size() && (shownNow < ShownAtOnce || clock.elapsed() < Budget);
         ++shownNow) {
        const QString uid = waiting.at(waitingFrom++);
        const auto found = waitingArrived.find(uid);
        if (found == waitingArrived.end())
            continue;
        const bool arrived = found.value();
        waitingArrived.erase(found);
        MEvent *own = fileEvent(uid);
        if (own && arrived)
            takeIntoFile(own, uid);
        else if (!own)
            show(uid);
        showed = true;
    }
    untold = untold || showed;
    if (waitingFrom < waiting.size()) {
        askTurn();
        if (untold && pace.isDue())
            tell();
    } else {
        waiting.clear();
        waitingFrom = 0;
        if (untold)
            tell();
    }
}

void SharedSchedule::tell()
{
    untold = false;
    pace.tell([this] { emit eventsChanged(); });
}

void SharedSchedule::askTurn()
{
    turnAsked = true;
    ShareTurns::later(this, [this] {
        turnAsked = false;
        showWaiting();
    });
}

void SharedSchedule::queueKeptEvents()
{
    QList<CalendarObject::BoardEvent> kept;
    for (int i = 0; i < storage->size(); ++i) {
        const QString id = file->idOf(storage->eventAt(i));
        if (!id.isEmpty())
            kept.append(boardEvent(storage->eventAt(i), id));
    }
    if (kept.isEmpty())
        return;
    // All or none: a file half queued would never send the rest.
    if (!queueInTransaction([this, &kept] {
            return std::all_of(kept.cbegin(), kept.cend(),
                               [this](const CalendarObject::BoardEvent &aEvent) { return sync->queueAdd(aEvent); });
        }))
        journal(lastFailure);
}

bool SharedSchedule::isShared(const MEvent *aEvent) const
{
    return origins.contains(aEvent);
}

bool SharedSchedule::isEditable(const MEvent *aEvent) const
{
    return !origins.value(aEvent).severalDays;
}

bool SharedSchedule::changeShared(MEvent *aEvent)
{
    const Origin origin = origins.value(aEvent);
    if (origin.uid.isEmpty())
        return true;
    CalendarObject::BoardEvent event = boardEvent(aEvent, origin.uid);
    // A type of the catalogue may have been picked anew; one it does not
    // have stays as the other calendar named it.
    if (aEvent->eventType().model() != catalogue)
        event.type = origin.type;
    if (!queueInTransaction([this, &event] { return sync->queueChange(event); }))
        return false;
    show(origin.uid, aEvent);
    syncSoon();
    return true;
}

bool SharedSchedule::removeShared(MEvent *aEvent)
{
    const QString uid = origins.value(aEvent).uid;
    if (uid.isEmpty())
        return true;
    if (!queueInTransaction([this, &uid] { return sync->queueRemove(uid); }))
        return false;
    // Gone for the board, even while a sync's version of it waits its turn.
    waitingArrived.remove(uid);
    hide(uid, aEvent);
    origins.remove(aEvent);
    storage->removeEvent(aEvent);
    retired.append(aEvent);
    syncSoon();
    return true;
}

QString SharedSchedule::failure() const
{
    return lastFailure;
}

bool SharedSchedule::added(const MEvent *aEvent, const QString &aId)
{
    fileEventsKnown = false;
    syncSoon();
    return sync->queueAdd(boardEvent(aEvent, aId));
}

bool SharedSchedule::changed(const MEvent *aEvent, const QString &aId)
{
    syncSoon();
    return sync->queueChange(boardEvent(aEvent, aId));
}

bool SharedSchedule::removed(const QString &aId)
{
    fileEventsKnown = false;
    syncSoon();
    return sync->queueRemove(aId);
}

bool SharedSchedule::taken(const QString &aId)
{
    return sync->dropUntaken(aId);
}

void SharedSchedule::arrive(const QStringList &aUids)
{
    wait(aUids, true);
}

void SharedSchedule::leave(const QStringList &aUids)
{
    for (const QString &uid : aUids) {
        waitingArrived.remove(uid);
        if (MEvent *own = fileEvent(uid)) {
            file->takeRemoval(own);
            storage->removeEvent(own);
            fileEvents.remove(uid);
            retired.append(own);
        } else {
            hide(uid);
        }
    }
    tell();
}

void SharedSchedule::journal(const QString &aLine)
{
    std::fprintf(stderr, "%s\n", qPrintable(aLine));
}

// Once for each time the server is lost, and for each new reason: a sync
// is tried again every few minutes while it is away.
void SharedSchedule::journalFailure()
{
    const QString reason = sync->failingSince().isNull() ? QString() : sync->failure();
    if (reason != journalledFailure && !reason.isEmpty())
        journal(ShareText::journalFailure(reason));
    journalledFailure = reason;
}

CalendarObject::BoardEvent SharedSchedule::boardEvent(const MEvent *aEvent, const QString &aId)
{
    CalendarObject::BoardEvent event;
    event.id = aId;
    event.type = aEvent->eventType().data().toString();
    event.typeName = event.type;
    event.day = aEvent->date();
    event.startHour = aEvent->startTime();
    event.endHour = aEvent->endTime();
    return event;
}

MEvent *SharedSchedule::fileEvent(const QString &aId)
{
    if (!fileEventsKnown) {
        fileEvents.clear();
        for (int i = 0; i < storage->size(); ++i) {
            MEvent *event = storage->eventAt(i);
            const QString id = file->idOf(event);
            if (!id.isEmpty())
                fileEvents.insert(id, event);
        }
        fileEventsKnown = true;
    }
    return fileEvents.value(aId);
}

// The server's version of one of the file's events is written over its row
// when the board's screens can show it as one; else it leaves the file and
// is shown as the others' events are.
void SharedSchedule::takeIntoFile(MEvent *aEvent, const QString &aUid)
{
    const QList<CalendarObject::Occurrence> days = sync->occurrences(aUid, firstShown(), lastShown());
    const QModelIndex type = days.size() == 1 ? typeOf(days.constFirst()) : QModelIndex();
    if (type.isValid() && type.model() == catalogue) {
        const CalendarObject::Occurrence &day = days.constFirst();
        if (aEvent->eventType() == type && aEvent->date() == day.day && aEvent->startTime() == day.startHour
            && aEvent->endTime() == day.endHour) {
            if (!queueInTransaction([this, &aUid] { return sync->dropUntaken(aUid); }))
                journal(lastFailure);
            return;
        }
        aEvent->setEventType(type);
        aEvent->setDate(day.day);
        aEvent->setTime(day.startHour, day.endHour);
        file->takeChange(aEvent);
        return;
    }
    file->takeRemoval(aEvent);
    storage->removeEvent(aEvent);
    fileEvents.remove(aUid);
    retired.append(aEvent);
    show(aUid);
}

// aReused, when given, is the event the person has just changed: it stays
// the one that any screen holds, and takes the first day.
void SharedSchedule::show(const QString &aUid, MEvent *aReused)
{
    hide(aUid, aReused);
    const QList<CalendarObject::Occurrence> days = sync->occurrences(aUid, firstShown(), lastShown());
    QList<MEvent *> events;
    for (const CalendarObject::Occurrence &day : days) {
        MEvent *event = events.isEmpty() && aReused ? aReused : new Event;
        event->setEventType(typeOf(day));
        event->setDate(day.day);
        event->setTime(day.startHour, day.endHour);
        if (event != aReused)
            storage->addEvent(event);
        origins.insert(event, {aUid, day.type, days.size() > 1});
        events.append(event);
    }
    if (aReused && events.isEmpty()) {
        origins.remove(aReused);
        storage->removeEvent(aReused);
        retired.append(aReused);
    }
    if (events.isEmpty())
        shown.remove(aUid);
    else
        shown.insert(aUid, events);
}

void SharedSchedule::hide(const QString &aUid, const MEvent *aKept)
{
    const QList<MEvent *> events = shown.take(aUid);
    for (MEvent *event : events) {
        if (event == aKept)
            continue;
        origins.remove(event);
        storage->removeEvent(event);
        retired.append(event);
    }
}

// The catalogue's type of the stable name the event carries, or of its
// SUMMARY; else a type of its own that bears the SUMMARY.
QModelIndex SharedSchedule::typeOf(const CalendarObject::Occurrence &aOccurrence)
{
    for (const QString &name : {aOccurrence.type, aOccurrence.name}) {
        if (name.isEmpty())
            continue;
        const QModelIndexList found = catalogue->match(catalogue->index(0, 0), Qt::DisplayRole, name, 1,
                                                       Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (!found.isEmpty())
            return found.constFirst();
    }
    const QList<QStandardItem *> named
        = otherTypes->findItems(aOccurrence.name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (!named.isEmpty())
        return named.constFirst()->index();
    otherTypes->appendRow(new QStandardItem(aOccurrence.name));
    return otherTypes->index(otherTypes->rowCount() - 1, 0);
}

bool SharedSchedule::queueInTransaction(const std::function<bool()> &aQueue)
{
    QSqlDatabase database = file->sqlDatabase();
    if (!database.isOpen() || !database.transaction()) {
        lastFailure = ScheduleText::notKept(file->fileName(), database.lastError().text());
        return false;
    }
    if (aQueue() && database.commit())
        return true;
    lastFailure = ScheduleText::notKept(file->fileName(), database.lastError().text());
    // A transaction left open fails the file's next write, which then
    // opens the file anew; the journal says why.
    if (!database.rollback())
        journal(ScheduleText::notKept(file->fileName(), database.lastError().text()));
    return false;
}

// Once the write that queued it is committed: a sync begun inside it would
// send what a rollback may yet take back.
void SharedSchedule::syncSoon()
{
    QMetaObject::invokeMethod(sync, &ShareSync::syncNow, Qt::QueuedConnection);
}

QDate SharedSchedule::firstShown() const
{
    const QDate today = Clock::now().date();
    return QDate(today.year() - 1, today.month(), 1);
}

QDate SharedSchedule::lastShown() const
{
    return Clock::now().date().addYears(2);
}

#ifndef SCHEDULEFILE_H
#define SCHEDULEFILE_H

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <sys/types.h>

class MEvent;
class QAbstractItemModel;
class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class ScheduleOutbox;

// Keeps the run's events in an SQLite file, so that a restart, a crash or a
// power cut loses none that had been accepted. It reads the kept events at
// start and writes each accepted one, committed and synced to the disk,
// before the screen shows it. While open it holds the file's lock: a second
// program on the same file finds it in use and keeps nothing.
class ScheduleFile
{
public:
    explicit ScheduleFile(const QString &aPath);
    ~ScheduleFile();
    ScheduleFile(const ScheduleFile &) = delete;
    ScheduleFile &operator=(const ScheduleFile &) = delete;

    // Opens the file, making it when there is none, and returns the kept
    // events in the order they were added, each with its type looked up in
    // aTypes by name. A schedule that SQLite finds damaged, one of a newer
    // version and one whose tables are not this version's are moved aside,
    // unchanged, and a new one is made in their place; nothing else is ever
    // moved. What is not a schedule at all (see SchedulePath) is left as it
    // is, and so is a file that the system will not let be read or written
    // for now. The events live for the run.
    QList<MEvent *> open(const QAbstractItemModel *aTypes);
    // False when another program holds the file, Qt's SQLite driver is
    // missing, or the file is not one to keep a schedule in: then nothing is
    // kept.
    bool isKeeping() const;
    // What the person is to be told about the opening; empty when all went
    // well.
    QString notice() const;
    // Keeps aEvent, and before it every earlier one that could not be kept,
    // in order. False when that failed: they are tried again at the next call.
    bool keep(const MEvent *aEvent);
    // Takes aEvent out of the file, or out of the events still waiting to be
    // written. False when the file could not be written: it is tried again,
    // with the waiting events, at the next call.
    bool remove(const MEvent *aEvent);
    // Writes aEvent's values over its row, which keeps its id and its place
    // in the order. False as for remove().
    bool change(const MEvent *aEvent);
    // The same, for what another board or the office did to one of the
    // file's events: written as change() and remove() write, and told to
    // the outbox as taken, not as the person's own, since it came from
    // outside.
    bool takeChange(const MEvent *aEvent);
    bool takeRemoval(const MEvent *aEvent);
    // Tells aOutbox of every keep, change and removal from now on.
    void sendThrough(ScheduleOutbox *aOutbox);
    // The file's connection, open while the file is kept; closed after a
    // failed write until the next write opens it again.
    QSqlDatabase sqlDatabase() const;
    QString fileName() const { return path; }
    // The id of aEvent's row; empty for an event that is not the file's.
    QString idOf(const MEvent *aEvent) const;
    // What the person is to be told when keep(), remove() or change() failed.
    QString failure() const;
    // How many accepted events of the run, and how many changes and
    // removals, the file does not hold yet: those would be lost if the
    // program ended now.
    int waitingEvents() const;
    int waitingEdits() const;

private:
    enum class Reading { Read, InUse, Unusable, NotOurs, Failed };
    enum class Check { Quick, Full };
    struct Entry
    {
        // Null once the event is removed, so that the others keep their
        // places.
        const MEvent *event;
        // As the file holds it: read and written as text.
        QString id;
    };

    Reading read(const QAbstractItemModel *aTypes, QList<MEvent *> *aEvents, QString *aWhy);
    Reading readWith(const QString &aName, const QString &aOptions, bool aExclusive, Check aCheck,
                     const QAbstractItemModel *aTypes, QList<MEvent *> *aEvents, QString *aWhy);
    Reading readRows(QSqlQuery *aQuery, Check aCheck, const QAbstractItemModel *aTypes, QList<MEvent *> *aEvents,
                     QString *aWhy);
    Reading judge(const QSqlError &aError, QString *aWhy) const;
    QString cause(int aCode) const;
    bool make();
    bool attach();
    void detach();
    bool writeWaiting();
    bool insertWaiting(const QSqlDatabase &aDatabase);
    bool writeEdits(const QSqlDatabase &aDatabase);
    void addEntry(const MEvent *aEvent, const QString &aId);
    qsizetype placeOf(const MEvent *aEvent) const;
    void clearEntries();
    bool stillOurs() const;
    QString moveAside() const;
    void fail(const QSqlError &aError);

    QString path;
    QString connection;
    bool keeping = false;
    bool attached = false;
    QString openingNotice;
    QString lastFailure;
    // Why the last failure came, in plain words.
    QString lastCause;
    // Events of the file that could not be shown.
    int leftOut = 0;
    // SQLite's result code of the last failure.
    int lastCode = 0;
    // Every event of the run, in order; those from keptCount on are not in
    // the file yet.
    QList<Entry> entries;
    qsizetype keptCount = 0;
    // The places in entries of the events accepted in the run, so that an
    // edit finds its row's id at once, however many events the run holds;
    // those read from the file carry their own.
    QHash<const MEvent *, qsizetype> places;
    // Rows of the file that are to go, and the places of events that have
    // changed since they were written: both wait, as events do, for a write
    // that succeeds.
    QList<QString> removedIds;
    QList<qsizetype> changedPlaces;
    // Of those, the ones that came from outside.
    QSet<QString> removedElsewhere;
    QSet<qsizetype> changedElsewhere;
    ScheduleOutbox *outbox = nullptr;
    // The file that is open, to tell when it has been removed or replaced.
    dev_t device = 0;
    ino_t inode = 0;
};

#endif

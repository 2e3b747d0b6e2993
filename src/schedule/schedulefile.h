#ifndef SCHEDULEFILE_H
#define SCHEDULEFILE_H

#include <QList>
#include <QString>
#include <QUuid>

#include <sys/types.h>

class MEvent;
class QAbstractItemModel;
class QSqlError;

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
    // aTypes by name. A file that cannot be used is moved aside, unchanged,
    // and a new one is made in its place. The events live for the run.
    QList<MEvent *> open(const QAbstractItemModel *aTypes);
    // False when another program holds the file or Qt's SQLite driver is
    // missing: then nothing is kept.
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
    // What the person is to be told when keep(), remove() or change() failed.
    QString failure() const;

private:
    enum class Reading { Read, InUse, Unusable };
    struct Entry
    {
        const MEvent *event;
        QUuid id;
    };

    Reading read(const QAbstractItemModel *aTypes, QList<MEvent *> *aEvents, QString *aWhy);
    bool attach();
    void detach();
    bool writeWaiting();
    bool insertWaiting();
    bool writeEdits();
    int entryOf(const MEvent *aEvent) const;
    bool stillOurs() const;
    QString moveAside() const;
    void fail(const QSqlError &aError);

    QString path;
    QString connection;
    bool keeping = false;
    bool attached = false;
    QString openingNotice;
    QString lastFailure;
    // SQLite's result code of the last failure.
    int lastCode = 0;
    // Every event of the run, in order; those from keptCount on are not in
    // the file yet.
    QList<Entry> entries;
    int keptCount = 0;
    // Rows of the file that are to go, and rows whose event has changed since
    // they were written: both wait, as events do, for a write that succeeds.
    QList<QUuid> removedIds;
    QList<QUuid> changedIds;
    // The file that is open, to tell when it has been removed or replaced.
    dev_t device = 0;
    ino_t inode = 0;
};

#endif

#include "schedule/schedulefile.h"

#include "clock.h"
#include "event.h"
#include "schedule/scheduletext.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The layout of the file that this program writes; a file with a higher
// number comes from a newer program and is not touched.
const int SchemaVersion = 1;

// SQLite's primary result codes that decide what becomes of a file.
const int SqliteBusy = 5;
const int SqliteLocked = 6;
const int SqliteFull = 13;
const int SqliteCantOpen = 14;

// What SQLite keeps beside a database file.
const char *const Companions[] = {"-wal", "-shm", "-journal"};

int sqliteCode(const QSqlError &aError)
{
    return aError.nativeErrorCode().toInt() & 0xff;
}

int nextConnection = 0;

// A null QString is bound as NULL, which the file's texts never are.
QString notNull(const QString &aText)
{
    return aText.isNull() ? QStringLiteral("") : aText;
}

// A new file's name is only on the disk once its folder has been synced.
void syncFolderOf(const QString &aPath)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(aPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

// Debian builds SQLite's library with its symbols bound at load, and nearly
// all of the 1,400 it binds are its own functions, each otherwise looked up
// through every library of the process first: that search was most of the
// start-up's price of keeping a schedule. Loaded ahead of Qt's driver, which
// then finds it loaded, and bound to itself first, it takes a fraction.
// AddressSanitizer refuses libraries bound that way, since they would not see
// its allocator.
void loadSqliteBoundToItself()
{
#ifndef __SANITIZE_ADDRESS__
    QLibrary sqlite(QStringLiteral("sqlite3"), 0);
    sqlite.setLoadHints(QLibrary::DeepBindHint);
    sqlite.load();
#endif
}

}

ScheduleFile::ScheduleFile(const QString &aPath)
    : path(aPath), connection(QStringLiteral("schedule-%1").arg(nextConnection++))
{
}

ScheduleFile::~ScheduleFile()
{
    detach();
    QSqlDatabase::removeDatabase(connection);
}

QList<MEvent *> ScheduleFile::open(const QAbstractItemModel *aTypes)
{
    loadSqliteBoundToItself();
    if (!QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection).isValid()) {
        openingNotice = ScheduleText::noDriver();
        std::fprintf(stderr, "%s\n", qPrintable(openingNotice));
        return {};
    }
    keeping = true;
    QList<MEvent *> events;
    QString why;
    // The reading makes the companions that a file in SQLite's log mode
    // needs; those it made are removed again, so that a file that cannot be
    // written now does not leave ones that cannot be written later. None is
    // touched while another program holds the file, and no log that holds
    // anything.
    QList<QString> made;
    for (const char *companion : Companions) {
        if (!QFileInfo::exists(path + QLatin1String(companion)))
            made << path + QLatin1String(companion);
    }
    const Reading reading = read(aTypes, &events, &why);
    detach();
    for (const QString &companion : made) {
        if (reading != Reading::InUse
            && (companion.endsWith(QLatin1String("-shm")) || QFileInfo(companion).size() == 0))
            QFile::remove(companion);
    }
    if (reading == Reading::InUse) {
        keeping = false;
        openingNotice = ScheduleText::inUse(path);
    } else if (reading == Reading::Unusable) {
        qDeleteAll(events);
        events.clear();
        entries.clear();
        const QString movedTo = moveAside();
        if (movedTo.isEmpty()) {
            keeping = false;
            openingNotice = ScheduleText::notMoved(path, why);
        } else {
            openingNotice = ScheduleText::unusable(path, why, movedTo);
        }
    }
    if (keeping && !attach()) {
        // Another program may have taken the file since it was read.
        if (lastCode == SqliteBusy || lastCode == SqliteLocked) {
            keeping = false;
            openingNotice = ScheduleText::inUse(path);
        } else if (openingNotice.isEmpty()) {
            openingNotice = ScheduleText::cannotMake(path);
        }
    }
    keptCount = static_cast<int>(entries.size());
    if (!openingNotice.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(openingNotice));
    return events;
}

bool ScheduleFile::isKeeping() const
{
    return keeping;
}

QString ScheduleFile::notice() const
{
    return openingNotice;
}

bool ScheduleFile::keep(const MEvent *aEvent)
{
    entries.append({aEvent, QUuid::createUuid()});
    return writeWaiting();
}

// An event that waits leaves the queue, or is written with its new values
// when the queue is. Either is written at once with whatever else waits, so
// that the answer says whether the file holds the run's events now. A file
// opened anew after a failed write may hold even one that waits: the rows
// to go and to change are written by their ids, after the waiting events.
bool ScheduleFile::remove(const MEvent *aEvent)
{
    const int i = entryOf(aEvent);
    if (i < 0)
        return true;
    const QUuid id = entries.at(i).id;
    entries.removeAt(i);
    if (i < keptCount)
        --keptCount;
    changedIds.removeAll(id);
    removedIds.append(id);
    return writeWaiting();
}

bool ScheduleFile::change(const MEvent *aEvent)
{
    const int i = entryOf(aEvent);
    if (i < 0)
        return true;
    if (!changedIds.contains(entries.at(i).id))
        changedIds.append(entries.at(i).id);
    return writeWaiting();
}

QString ScheduleFile::failure() const
{
    return lastFailure;
}

// Reads through a connection that cannot write, so that a file found
// unusable is moved aside as it was: a connection that could would fold
// SQLite's log into it when closed. Reading a file that another program
// holds fails at once.
ScheduleFile::Reading ScheduleFile::read(const QAbstractItemModel *aTypes, QList<MEvent *> *aEvents, QString *aWhy)
{
    const QFileInfo file(path);
    if (file.isDir()) {
        *aWhy = ScheduleText::folder();
        return Reading::Unusable;
    }
    const bool existed = file.exists();
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    database.setDatabaseName(path);
    // A transaction that a crash left in SQLite's rollback journal (as one
    // may while a new file takes its log) is undone by the first connection
    // that can write; to one that cannot, the file would seem unreadable.
    const bool interrupted = QFileInfo(path + QLatin1String("-journal")).size() > 0;
    database.setConnectOptions(interrupted ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=0")
                                           : QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
    if (!database.open()) {
        if (!existed)
            return Reading::Read;
        *aWhy = sqliteCode(database.lastError()) == SqliteCantOpen ? ScheduleText::noPermission()
                                                                   : ScheduleText::damaged();
        return Reading::Unusable;
    }
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        const int code = sqliteCode(query.lastError());
        if (code == SqliteBusy || code == SqliteLocked)
            return Reading::InUse;
        *aWhy = code == SqliteCantOpen ? ScheduleText::noPermission() : ScheduleText::damaged();
        return Reading::Unusable;
    }
    const int version = query.value(0).toInt();
    *aWhy = ScheduleText::damaged();
    if (version > SchemaVersion) {
        *aWhy = ScheduleText::newer();
        return Reading::Unusable;
    }
    if (version < SchemaVersion) {
        // Only an empty file, new or made by SQLite itself, becomes a schedule.
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next()
            || query.value(0).toInt() != 0)
            return Reading::Unusable;
        return Reading::Read;
    }

    QHash<QString, QModelIndex> types;
    for (int row = 0; row < aTypes->rowCount(); ++row) {
        const QModelIndex type = aTypes->index(row, 0);
        types.insert(type.data().toString(), type);
    }
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, type, day, start_hour, end_hour, location FROM event ORDER BY seq")))
        return Reading::Unusable;
    while (query.next()) {
        const QUuid id(query.value(0).toString());
        if (id.isNull())
            return Reading::Unusable;
        const QDate day = QDate::fromString(query.value(2).toString(), Qt::ISODate);
        auto *event = new Event;
        event->setEventType(types.value(query.value(1).toString()));
        event->setDate(day);
        event->setStartTime(query.value(3).toInt());
        event->setEndTime(query.value(4).toInt());
        event->setEventLocation(query.value(5).toString());
        aEvents->append(event);
        entries.append({event, id});
    }
    if (query.lastError().isValid())
        return Reading::Unusable;
    // Damage in what the reading did not touch, such as the index of ids,
    // would otherwise show only at the next write.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()
        || query.value(0).toString() != QLatin1String("ok"))
        return Reading::Unusable;
    return Reading::Read;
}

// Opens the file for writing, held from then on: a write-ahead log synced
// at every commit, the layout made in a file that has none.
bool ScheduleFile::attach()
{
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    database.setDatabaseName(path);
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!database.open()) {
        fail(database.lastError());
        return false;
    }
    const bool fresh = QFileInfo(path).size() == 0;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"))
        || !query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        fail(query.lastError());
        detach();
        return false;
    }
    const int version = query.value(0).toInt();
    // Qt reads texts as UTF-16: a file that holds them so is read without
    // converting each one. Only a file not yet written takes an encoding.
    if (fresh && !query.exec(QStringLiteral("PRAGMA encoding='UTF-16le'"))) {
        fail(query.lastError());
        detach();
        return false;
    }
    if (version > SchemaVersion || !query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next()
        || query.value(0).toString() != QLatin1String("wal")
        || !query.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        fail(query.lastError());
        detach();
        return false;
    }
    if (version < SchemaVersion) {
        const bool made = database.transaction()
            && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS event ("
                                         "seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                                         "id TEXT NOT NULL UNIQUE, "
                                         "type TEXT NOT NULL, "
                                         "day TEXT NOT NULL, "
                                         "start_hour INTEGER NOT NULL, "
                                         "end_hour INTEGER NOT NULL, "
                                         "location TEXT NOT NULL)"))
            && query.exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion)) && database.commit();
        if (!made) {
            fail(query.lastError().isValid() ? query.lastError() : database.lastError());
            // Closing rolls back what was begun.
            detach();
            return false;
        }
    }
    if (fresh)
        syncFolderOf(path);
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        device = status.st_dev;
        inode = status.st_ino;
    }
    attached = true;
    return true;
}

void ScheduleFile::detach()
{
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    if (database.isValid())
        database.close();
    attached = false;
}

// A file opened anew, after a failure or because the old one was removed,
// is given every event of the run again; those it holds already are known by
// their ids and left as they are.
bool ScheduleFile::writeWaiting()
{
    if (attached && !stillOurs())
        detach();
    if (!attached) {
        if (!attach())
            return false;
        keptCount = 0;
    }
    // Closing the file rolls back what a failure left begun.
    if (!insertWaiting() || !writeEdits()) {
        detach();
        return false;
    }
    keptCount = static_cast<int>(entries.size());
    return true;
}

bool ScheduleFile::insertWaiting()
{
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    if (!database.transaction()) {
        fail(database.lastError());
        return false;
    }
    {
        QSqlQuery insert(database);
        if (!insert.prepare(QStringLiteral("INSERT INTO event (id, type, day, start_hour, end_hour, location) "
                                           "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING"))) {
            fail(insert.lastError());
            return false;
        }
        for (int i = keptCount; i < entries.size(); ++i) {
            const MEvent *event = entries.at(i).event;
            insert.bindValue(0, entries.at(i).id.toString(QUuid::WithoutBraces));
            insert.bindValue(1, notNull(event->eventType().data().toString()));
            insert.bindValue(2, notNull(event->date().toString(Qt::ISODate)));
            insert.bindValue(3, event->startTime());
            insert.bindValue(4, event->endTime());
            insert.bindValue(5, notNull(event->eventLocation()));
            if (!insert.exec()) {
                fail(insert.lastError());
                return false;
            }
        }
    }
    if (!database.commit()) {
        fail(database.lastError());
        return false;
    }
    return true;
}

// A row to go is deleted by its id and a changed one updated in place, so
// that both are the same whether the file had them or was made anew.
bool ScheduleFile::writeEdits()
{
    if (removedIds.isEmpty() && changedIds.isEmpty())
        return true;
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    if (!database.transaction()) {
        fail(database.lastError());
        return false;
    }
    {
        QSqlQuery deletion(database);
        QSqlQuery update(database);
        if (!deletion.prepare(QStringLiteral("DELETE FROM event WHERE id = ?"))
            || !update.prepare(QStringLiteral("UPDATE event SET type = ?, day = ?, start_hour = ?, end_hour = ?, "
                                              "location = ? WHERE id = ?"))) {
            fail(deletion.lastError().isValid() ? deletion.lastError() : update.lastError());
            return false;
        }
        for (const QUuid &id : std::as_const(removedIds)) {
            deletion.bindValue(0, id.toString(QUuid::WithoutBraces));
            if (!deletion.exec()) {
                fail(deletion.lastError());
                return false;
            }
        }
        for (const Entry &entry : std::as_const(entries)) {
            if (!changedIds.contains(entry.id))
                continue;
            const MEvent *event = entry.event;
            update.bindValue(0, notNull(event->eventType().data().toString()));
            update.bindValue(1, notNull(event->date().toString(Qt::ISODate)));
            update.bindValue(2, event->startTime());
            update.bindValue(3, event->endTime());
            update.bindValue(4, notNull(event->eventLocation()));
            update.bindValue(5, entry.id.toString(QUuid::WithoutBraces));
            if (!update.exec()) {
                fail(update.lastError());
                return false;
            }
        }
    }
    if (!database.commit()) {
        fail(database.lastError());
        return false;
    }
    removedIds.clear();
    changedIds.clear();
    return true;
}

int ScheduleFile::entryOf(const MEvent *aEvent) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).event == aEvent)
            return i;
    }
    return -1;
}

bool ScheduleFile::stillOurs() const
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_dev == device
        && status.st_ino == inode;
}

// The file and what SQLite keeps beside it go under one new name that says
// when; an empty result when they could not be moved.
QString ScheduleFile::moveAside() const
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddTHHmmss"));
    QString aside = path + QStringLiteral(".unusable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".unusable-%1-%2").arg(stamp).arg(n);
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return QString();
    for (const char *companion : Companions) {
        const QString from = path + QLatin1String(companion);
        if (QFileInfo::exists(from))
            ::rename(QFile::encodeName(from).constData(),
                     QFile::encodeName(aside + QLatin1String(companion)).constData());
    }
    syncFolderOf(path);
    return aside;
}

void ScheduleFile::fail(const QSqlError &aError)
{
    const int code = sqliteCode(aError);
    lastCode = code;
    lastFailure
        = ScheduleText::notKept(path, code == SqliteFull ? ScheduleText::diskFull() : ScheduleText::writeFailed());
}

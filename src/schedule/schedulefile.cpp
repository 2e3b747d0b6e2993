#include "schedule/schedulefile.h"

#include "clock.h"
#include "event.h"
#include "schedule/scheduleoutbox.h"
#include "schedule/schedulepath.h"
#include "schedule/scheduletext.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace {

// The layout of the file that this program writes; a file with a higher
// number comes from a newer program and is not touched.
const int SchemaVersion = 1;

// SQLite's primary result codes that decide what becomes of a file.
const int SqliteBusy = 5;
const int SqliteLocked = 6;
const int SqliteCorrupt = 11;
const int SqliteFull = 13;
const int SqliteNotADatabase = 26;

// Less room than this, 64 kB, is a full disk: SQLite's log grows by
// pages of 4 kB, and a file system keeps some for itself.
const quint64 LeastFree = 65536;

// A file longer than this, 64 kB (a few hundred events), is read mapped.
const qint64 MappedFrom = 65536;

// The one table of the file, as SQLite keeps its text; the file is made with
// it and read only when its layout is this, the two that SQLite keeps for
// it included, in their names' order.
const char EventTable[] = "CREATE TABLE event (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE, "
                          "type TEXT NOT NULL, day TEXT NOT NULL, start_hour INTEGER NOT NULL, "
                          "end_hour INTEGER NOT NULL, location TEXT NOT NULL)";
const QStringList Layout{
    QStringLiteral("table|event|event|") + QLatin1String(EventTable),
    QStringLiteral("index|sqlite_autoindex_event_1|event|"),
    QStringLiteral("table|sqlite_sequence|sqlite_sequence|CREATE TABLE sqlite_sequence(name,seq)")};

// The names of the tables that sharing keeps in the file begin so.
const char SharedTablePrefix[] = "share_";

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

// A day as the file writes it, YYYY-MM-DD; an invalid date for anything
// else. Parsed by hand: QDate::fromString's general parser was a large part
// of reading a long schedule.
QDate isoDay(const QString &aText)
{
    if (aText.size() != 10 || aText.at(4) != QLatin1Char('-') || aText.at(7) != QLatin1Char('-'))
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            const char16_t digit = aText.at(i).unicode();
            if (digit < u'0' || digit > u'9')
                return {};
            parts[part] = parts[part] * 10 + (digit - u'0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]);
}

// The user the program runs as, whose rights the file's are checked
// against: by name, or by number when it has none.
QString userName()
{
    const uid_t user = ::geteuid();
    passwd entry = {};
    passwd *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(user);
}

// The process that holds SQLite's lock on the file, 0 when none is seen or
// it is this one. SQLite's locks are POSIX advisory locks, which the
// kernel lists in /proc/locks with their process. Not asked with
// fcntl(F_GETLK): that needs a descriptor of the file, and closing it would
// drop every lock that this process holds on the file, SQLite's too.
qint64 lockHolder(const QString &aPath)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(aPath).constData(), &status) != 0)
        return 0;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    // A line is "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the
    // device's numbers in hexadecimal; a lock waited for has "->" after its
    // number, and is passed over.
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "POSIX")
            continue;
        const QList<QByteArray> file = fields.at(5).split(':');
        if (file.size() != 3 || file.at(0).toUInt(nullptr, 16) != major(status.st_dev)
            || file.at(1).toUInt(nullptr, 16) != minor(status.st_dev) || file.at(2).toULongLong() != status.st_ino)
            continue;
        const qint64 holder = fields.at(4).toLongLong();
        if (holder > 0 && holder != ::getpid())
            return holder;
    }
    return 0;
}

// An event read from the file, which carries its place among the run's
// events: those of a long schedule are found without a table beside them,
// which would cost a good part of reading each one.
class ReadEvent : public Event
{
public:
    explicit ReadEvent(qsizetype aPlace) : place(aPlace) {}
    const qsizetype place;
};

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
    const SchedulePath place(path);
    if (!place.refusal().isEmpty() || place.unreadable()) {
        openingNotice
            = place.unreadable() ? ScheduleText::notRead(path, ScheduleText::unreadable(userName())) : place.refusal();
        std::fprintf(stderr, "%s\n", qPrintable(openingNotice));
        return {};
    }
    path = place.file();
    loadSqliteBoundToItself();
    if (!QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection).isValid()) {
        openingNotice = ScheduleText::noDriver();
        std::fprintf(stderr, "%s\n", qPrintable(openingNotice));
        return {};
    }
    keeping = true;
    QList<MEvent *> events;
    QString why;
    // A reading after an end that was not clean makes the companions that a
    // file in SQLite's log mode needs; those it made are removed again, so
    // that a file that cannot be written now does not leave ones that cannot
    // be written later. None is touched while another program holds the
    // file, and no log that holds anything.
    QList<QString> made;
    for (const char *companion : Companions) {
        if (!QFileInfo::exists(path + QLatin1String(companion)))
            made << path + QLatin1String(companion);
    }
    Reading reading = read(aTypes, &events, &why);
    detach();
    for (const QString &companion : made) {
        if (reading != Reading::InUse
            && (companion.endsWith(QLatin1String("-shm")) || QFileInfo(companion).size() == 0))
            QFile::remove(companion);
    }
    if (reading == Reading::Read && !attach()) {
        // Another program may hold the file; what was read of it may be
        // behind what that program has kept.
        if (lastCode == SqliteBusy || lastCode == SqliteLocked)
            reading = Reading::InUse;
        else
            openingNotice = ScheduleText::cannotMake(path, lastCause);
    }
    if (reading != Reading::Read) {
        qDeleteAll(events);
        events.clear();
        clearEntries();
        leftOut = 0;
        keeping = false;
    }
    if (reading == Reading::InUse) {
        openingNotice = ScheduleText::inUse(path, lockHolder(path));
    } else if (reading == Reading::NotOurs) {
        openingNotice = ScheduleText::notOurs(path);
    } else if (reading == Reading::Failed) {
        openingNotice = ScheduleText::notRead(path, why);
    } else if (reading == Reading::Unusable) {
        const QString movedTo = moveAside();
        if (movedTo.isEmpty()) {
            openingNotice = ScheduleText::notMoved(path, why);
        } else {
            openingNotice = ScheduleText::unusable(path, why, movedTo);
            keeping = true;
            if (!attach())
                openingNotice += QStringLiteral("\n\n") + ScheduleText::cannotMake(path, lastCause);
        }
    }
    if (leftOut > 0)
        openingNotice = ScheduleText::leftOut(path, leftOut)
            + (openingNotice.isEmpty() ? QString() : QStringLiteral("\n\n") + openingNotice);
    keptCount = entries.size();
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
    addEntry(aEvent, QUuid::createUuid().toString(QUuid::WithoutBraces));
    return writeWaiting();
}

// An event that waits leaves the queue, or is written with its new values
// when the queue is. Either is written at once with whatever else waits, so
// that the answer says whether the file holds the run's events now. A file
// opened anew after a failed write may hold even one that waits: the rows
// to go and to change are written by their ids, after the waiting events.
bool ScheduleFile::remove(const MEvent *aEvent)
{
    const qsizetype i = placeOf(aEvent);
    if (i < 0)
        return true;
    places.remove(aEvent);
    Entry &entry = entries[i];
    entry.event = nullptr;
    changedPlaces.removeOne(i);
    removedIds.append(std::exchange(entry.id, QString()));
    return writeWaiting();
}

bool ScheduleFile::change(const MEvent *aEvent)
{
    const qsizetype i = placeOf(aEvent);
    if (i < 0)
        return true;
    changedElsewhere.remove(i);
    if (!changedPlaces.contains(i))
        changedPlaces.append(i);
    return writeWaiting();
}

bool ScheduleFile::takeChange(const MEvent *aEvent)
{
    const qsizetype i = placeOf(aEvent);
    if (i < 0)
        return true;
    // A change of the person's own that still waits goes out as it is.
    if (!changedPlaces.contains(i)) {
        changedPlaces.append(i);
        changedElsewhere.insert(i);
    }
    return writeWaiting();
}

bool ScheduleFile::takeRemoval(const MEvent *aEvent)
{
    const qsizetype i = placeOf(aEvent);
    if (i >= 0 && i < keptCount)
        removedElsewhere.insert(entries.at(i).id);
    return remove(aEvent);
}

void ScheduleFile::sendThrough(ScheduleOutbox *aOutbox)
{
    outbox = aOutbox;
}

QSqlDatabase ScheduleFile::sqlDatabase() const
{
    return QSqlDatabase::database(connection, false);
}

QString ScheduleFile::idOf(const MEvent *aEvent) const
{
    const qsizetype i = placeOf(aEvent);
    return i < 0 ? QString() : entries.at(i).id;
}

QString ScheduleFile::failure() const
{
    return lastFailure;
}

int ScheduleFile::waitingEvents() const
{
    return static_cast<int>(std::count_if(entries.cbegin() + keptCount, entries.cend(),
                                          [](const Entry &aEntry) { return aEntry.event != nullptr; }));
}

// A change of an event that waits is written with it, and counts as the
// event.
int ScheduleFile::waitingEdits() const
{
    const auto changed = std::count_if(changedPlaces.cbegin(), changedPlaces.cend(),
                                       [this](qsizetype aPlace) { return aPlace < keptCount; });
    return static_cast<int>(removedIds.size() + changed);
}

// A file that was closed cleanly is all in the file itself: it is read as
// one that cannot change, which takes no lock and makes and writes nothing
// beside it, so that neither a full disk nor a read-only one hides it. A log
// or a journal left by an end that was not clean is read through SQLite's
// own connection that cannot write, so that a file found unusable is moved
// aside as it was (a connection that could would fold the log into it when
// closed), and the whole file is checked. Where the system will not let
// that connection make its shared memory (a full disk, say), the file is
// read through one that could write, holding the file alone, which needs
// none. Reading a file that another program holds fails at once.
ScheduleFile::Reading ScheduleFile::read(const QAbstractItemModel *aTypes, QList<MEvent *> *aEvents, QString *aWhy)
{
    if (!QFileInfo::exists(path))
        return Reading::Read;
    const bool logged = QFileInfo(path + QLatin1String("-wal")).size() > 0;
    // A transaction that a crash left in SQLite's rollback journal (as one
    // may while a new file takes its log) is undone by the first connection
    // that can write; to one that cannot, the file would seem unreadable.
    const bool interrupted = QFileInfo(path + QLatin1String("-journal")).size() > 0;
    const QString waitNot = QStringLiteral("QSQLITE_BUSY_TIMEOUT=0");
    if (interrupted)
        return readWith(path, waitNot, true, Check::Full, aTypes, aEvents, aWhy);
    if (!logged) {
        const QString name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
            + QStringLiteral("?immutable=1");
        return readWith(name, QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"), false, Check::Quick, aTypes,
                        aEvents, aWhy);
    }
    const Reading reading
        = readWith(path, QStringLiteral("QSQLITE_OPEN_READONLY;") + waitNot, false, Check::Full, aTypes, aEvents, aWhy);
    if (reading != Reading::Failed)
        return reading;
    detach();
    qDeleteAll(*aEvents);
    aEvents->clear();
    clearEntries();
    leftOut = 0;
    return readWith(path, waitNot, true, Check::Full, aTypes, aEvents, aWhy);
}

ScheduleFile::Reading ScheduleFile::readWith(const QString &aName, const QString &aOptions, bool aExclusive,
                                             Check aCheck, const QAbstractItemModel *aTypes, QList<MEvent *> *aEvents,
                                             QString *aWhy)
{
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    database.setDatabaseName(aName);
    database.setConnectOptions(aOptions);
    if (!database.open())
        return judge(database.lastError(), aWhy);
    QSqlQuery query(database);
    // Held alone from the first reading on, SQLite keeps the log's index in
    // its own memory rather than in a file beside it.
    if (aExclusive && !query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")))
        return judge(query.lastError(), aWhy);
    // Mapped, the file's pages are read where the system keeps them rather
    // than copied a page at a time: the reading and the check read each
    // page of a long schedule. A short one gains less than the statement
    // costs.
    if (QFileInfo(path).size() > MappedFrom && !query.exec(QStringLiteral("PRAGMA mmap_size=268435456")))
        return judge(query.lastError(), aWhy);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return judge(query.lastError(), aWhy);
    const int version = query.value(0).toInt();
    if (version > SchemaVersion) {
        *aWhy = ScheduleText::newer();
        return Reading::Unusable;
    }
    if (!query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name")))
        return judge(query.lastError(), aWhy);
    QStringList layout;
    while (query.next()) {
        // The tables of sharing, in the same file so that what is still to
        // be sent is committed with the event itself, are the sharing's to
        // judge; a trigger or a view, which could reach the events, is not.
        const QString type = query.value(0).toString();
        if ((type == QLatin1String("table") || type == QLatin1String("index"))
            && query.value(2).toString().startsWith(QLatin1String(SharedTablePrefix)))
            continue;
        layout << QStringList{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                              query.value(3).toString()}
                      .join(QLatin1Char('|'));
    }
    if (query.lastError().isValid())
        return judge(query.lastError(), aWhy);
    // Only an empty file, new or made by SQLite itself, becomes a schedule.
    if (version < SchemaVersion)
        return layout.isEmpty() ? Reading::Read : Reading::NotOurs;
    if (layout != Layout) {
        *aWhy = ScheduleText::wrongShape();
        return Reading::Unusable;
    }
    return readRows(&query, aCheck, aTypes, aEvents, aWhy);
}

ScheduleFile::Reading ScheduleFile::readRows(QSqlQuery *aQuery, Check aCheck, const QAbstractItemModel *aTypes,
                                             QList<MEvent *> *aEvents, QString *aWhy)
{
    // Each value that Qt hands over is a good part of a row's price, a text
    // the more so: the type comes as its row in the catalogue (0 for a name
    // it does not hold), packed with both hours (-1 when either is outside 0
    // to 24, however large). SQLite's text functions would convert each day
    // from the file's UTF-16: it is parsed here instead.
    QString typeRow = QStringLiteral("CASE type");
    for (int row = 0; row < aTypes->rowCount(); ++row)
        typeRow += QStringLiteral(" WHEN ? THEN %1").arg(row + 1);
    typeRow += QStringLiteral(" ELSE 0 END");
    QSqlQuery &query = *aQuery;
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT id, "
                                      "CASE WHEN start_hour BETWEEN 0 AND 24 AND end_hour BETWEEN 0 AND 24 "
                                      "THEN (%1) * 1024 + start_hour * 32 + end_hour ELSE -1 END, "
                                      "day, location FROM event ORDER BY seq")
                           .arg(typeRow)))
        return judge(query.lastError(), aWhy);
    for (int row = 0; row < aTypes->rowCount(); ++row)
        query.bindValue(row, aTypes->index(row, 0).data().toString());
    if (!query.exec())
        return judge(query.lastError(), aWhy);
    // The rows' ids, summed so that the index of ids can be told to hold the
    // same without sorting either.
    size_t idsSum = 0;
    qsizetype rowCount = 0;
    while (query.next()) {
        const QString id = query.value(0).toString();
        idsSum += qHash(id);
        ++rowCount;
        const int packed = query.value(1).toInt();
        const QDate day = isoDay(query.value(2).toString());
        if (packed < 0 || !day.isValid()) {
            ++leftOut;
            continue;
        }
        auto *event = new ReadEvent(entries.size());
        if (packed >= 1024)
            event->setEventType(aTypes->index(packed / 1024 - 1, 0));
        event->setDate(day);
        event->setStartTime(packed / 32 % 32);
        event->setEndTime(packed % 32);
        event->setEventLocation(query.value(3).toString());
        aEvents->append(event);
        entries.append({event, id});
    }
    if (query.lastError().isValid())
        return judge(query.lastError(), aWhy);
    *aWhy = ScheduleText::damaged();
    // The quick check finds what is wrong in the file's pages and rows but
    // not an index that has lost, gained or changed entries, which the full
    // check finds at several times its price: after a clean end the index
    // of ids is read, in one text, and matched against the rows instead.
    if (!query.exec(aCheck == Check::Full ? QStringLiteral("PRAGMA integrity_check")
                                          : QStringLiteral("PRAGMA quick_check")))
        return judge(query.lastError(), aWhy);
    if (!query.next() || query.value(0).toString() != QLatin1String("ok"))
        return Reading::Unusable;
    if (aCheck == Check::Quick) {
        // The numbers of the rows, which the index holds beside each id, are
        // matched in one sum, in the first row; the index's ids follow. One
        // statement, since each one prepared is a good part of the price of
        // opening a short schedule.
        if (!query.exec(QStringLiteral("SELECT (SELECT total(seq) FROM event NOT INDEXED) = "
                                       "(SELECT total(seq) FROM event INDEXED BY sqlite_autoindex_event_1) "
                                       "UNION ALL SELECT id FROM event INDEXED BY sqlite_autoindex_event_1"))
            || !query.next())
            return judge(query.lastError(), aWhy);
        if (!query.value(0).toBool())
            return Reading::Unusable;
        size_t indexSum = 0;
        qsizetype indexCount = 0;
        while (query.next()) {
            indexSum += qHash(query.value(0).toString());
            ++indexCount;
        }
        if (query.lastError().isValid())
            return judge(query.lastError(), aWhy);
        if (indexSum != idsSum || indexCount != rowCount)
            return Reading::Unusable;
    }
    return Reading::Read;
}

// What becomes of a file that SQLite would not read: only damage that SQLite
// itself names makes it unusable.
ScheduleFile::Reading ScheduleFile::judge(const QSqlError &aError, QString *aWhy) const
{
    const int code = sqliteCode(aError);
    if (code == SqliteBusy || code == SqliteLocked)
        return Reading::InUse;
    if (code == SqliteCorrupt || code == SqliteNotADatabase) {
        *aWhy = ScheduleText::damaged();
        return Reading::Unusable;
    }
    *aWhy = cause(code);
    if (*aWhy == ScheduleText::writeFailed(code))
        *aWhy = ScheduleText::readFailed(code);
    return Reading::Failed;
}

// The system's reason for a failure, from SQLite's code and what the disk
// and the folder say now.
QString ScheduleFile::cause(int aCode) const
{
    if (aCode == SqliteBusy || aCode == SqliteLocked)
        return ScheduleText::heldElsewhere(lockHolder(path));
    const QFileInfo file(path);
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    struct statvfs disk = {};
    const bool measured = ::statvfs(folder.constData(), &disk) == 0;
    if (measured && (disk.f_flag & ST_RDONLY) != 0)
        return ScheduleText::readOnlyDisk();
    // What is left to this user: the blocks kept for root do not count.
    if (aCode == SqliteFull || (measured && quint64(disk.f_bavail) * disk.f_frsize < LeastFree))
        return ScheduleText::diskFull();
    // Asked with the rights the program runs with, as the writing was.
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0
        || (file.exists() && ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK, AT_EACCESS) != 0))
        return ScheduleText::permissionDenied(userName());
    return ScheduleText::writeFailed(aCode);
}

// A new file is the user's alone, and so are the files SQLite makes beside
// it, which take its mode. It is made here, not by SQLite, so that nothing
// is made through a link that has come in its place.
bool ScheduleFile::make()
{
    const int made = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    if (made >= 0) {
        ::close(made);
        return true;
    }
    const int error = errno;
    lastCode = 0;
    if (error == EEXIST) {
        struct stat status = {};
        if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode))
            return true;
        lastCause = ScheduleText::isNoFile();
    } else if (error == ENOSPC || error == EDQUOT) {
        lastCause = ScheduleText::diskFull();
    } else if (error == EROFS) {
        lastCause = ScheduleText::readOnlyDisk();
    } else if (error == EACCES || error == EPERM) {
        lastCause = ScheduleText::permissionDenied(userName());
    } else if (error == ENOENT) {
        lastCause = ScheduleText::noFolder(QFileInfo(path).absolutePath());
    } else {
        lastCause = QString::fromLocal8Bit(std::strerror(error));
    }
    lastFailure = ScheduleText::notKept(path, lastCause);
    return false;
}

// Opens the file for writing, held from then on: a write-ahead log synced
// at every commit, the layout made in a file that has none.
bool ScheduleFile::attach()
{
    if (!make())
        return false;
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
        const bool made = database.transaction() && query.exec(QLatin1String(EventTable))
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
// their ids and left as they are. Everything that waits goes in one
// transaction, synced once at its commit: the file holds all of it or, after
// a failure, none.
bool ScheduleFile::writeWaiting()
{
    if (attached && !stillOurs())
        detach();
    if (!attached) {
        if (!attach())
            return false;
        keptCount = 0;
    }
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    if (!database.transaction()) {
        fail(database.lastError());
        detach();
        return false;
    }
    // Closing the file rolls back what a failure left begun.
    if (!insertWaiting(database) || !writeEdits(database)) {
        detach();
        return false;
    }
    if (!database.commit()) {
        fail(database.lastError());
        detach();
        return false;
    }
    keptCount = entries.size();
    removedIds.clear();
    changedPlaces.clear();
    removedElsewhere.clear();
    changedElsewhere.clear();
    return true;
}

// Only what waits is prepared: an edit alone inserts nothing.
bool ScheduleFile::insertWaiting(const QSqlDatabase &aDatabase)
{
    QSqlQuery insert(aDatabase);
    bool prepared = false;
    for (qsizetype i = keptCount; i < entries.size(); ++i) {
        const MEvent *event = entries.at(i).event;
        if (!event)
            continue;
        if (!prepared
            && !insert.prepare(QStringLiteral("INSERT INTO event (id, type, day, start_hour, end_hour, location) "
                                              "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (id) DO NOTHING"))) {
            fail(insert.lastError());
            return false;
        }
        prepared = true;
        insert.bindValue(0, entries.at(i).id);
        insert.bindValue(1, notNull(event->eventType().data().toString()));
        insert.bindValue(2, notNull(event->date().toString(Qt::ISODate)));
        insert.bindValue(3, event->startTime());
        insert.bindValue(4, event->endTime());
        insert.bindValue(5, notNull(event->eventLocation()));
        if (!insert.exec()) {
            fail(insert.lastError());
            return false;
        }
        // A file opened anew is given rows it may hold already: only a row
        // written now is news.
        if (outbox && insert.numRowsAffected() == 1 && !outbox->added(event, entries.at(i).id)) {
            fail(aDatabase.lastError());
            return false;
        }
    }
    return true;
}

// A row to go is deleted by its id and a changed one updated in place, so
// that both are the same whether the file had them or was made anew. Each
// statement is prepared only when there is something for it.
bool ScheduleFile::writeEdits(const QSqlDatabase &aDatabase)
{
    if (!removedIds.isEmpty()) {
        QSqlQuery deletion(aDatabase);
        if (!deletion.prepare(QStringLiteral("DELETE FROM event WHERE id = ?"))) {
            fail(deletion.lastError());
            return false;
        }
        for (const QString &id : std::as_const(removedIds)) {
            deletion.bindValue(0, id);
            if (!deletion.exec()) {
                fail(deletion.lastError());
                return false;
            }
            // An event removed before it was ever written went nowhere.
            if (outbox && deletion.numRowsAffected() > 0
                && !(removedElsewhere.contains(id) ? outbox->taken(id) : outbox->removed(id))) {
                fail(aDatabase.lastError());
                return false;
            }
        }
    }
    if (changedPlaces.isEmpty())
        return true;
    QSqlQuery update(aDatabase);
    if (!update.prepare(QStringLiteral("UPDATE event SET type = ?, day = ?, start_hour = ?, end_hour = ?, "
                                       "location = ? WHERE id = ?"))) {
        fail(update.lastError());
        return false;
    }
    for (const qsizetype place : std::as_const(changedPlaces)) {
        const Entry &entry = entries.at(place);
        const MEvent *event = entry.event;
        update.bindValue(0, notNull(event->eventType().data().toString()));
        update.bindValue(1, notNull(event->date().toString(Qt::ISODate)));
        update.bindValue(2, event->startTime());
        update.bindValue(3, event->endTime());
        update.bindValue(4, notNull(event->eventLocation()));
        update.bindValue(5, entry.id);
        if (!update.exec()) {
            fail(update.lastError());
            return false;
        }
        if (outbox && update.numRowsAffected() > 0
            && !(changedElsewhere.contains(place) ? outbox->taken(entry.id) : outbox->changed(event, entry.id))) {
            fail(aDatabase.lastError());
            return false;
        }
    }
    return true;
}

void ScheduleFile::addEntry(const MEvent *aEvent, const QString &aId)
{
    places.insert(aEvent, entries.size());
    entries.append({aEvent, aId});
}

// -1 for an event that is not the run's, or no longer: a place is taken as
// the event's only while the event is still there.
qsizetype ScheduleFile::placeOf(const MEvent *aEvent) const
{
    const auto *fromFile = dynamic_cast<const ReadEvent *>(aEvent);
    const qsizetype place = fromFile ? fromFile->place : places.value(aEvent, -1);
    return place >= 0 && place < entries.size() && entries.at(place).event == aEvent ? place : -1;
}

void ScheduleFile::clearEntries()
{
    entries.clear();
    places.clear();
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
    lastCode = sqliteCode(aError);
    lastCause = cause(lastCode);
    lastFailure = ScheduleText::notKept(path, lastCause);
}

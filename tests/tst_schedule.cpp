#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"
#include "mainwindow.h"
#include "platform/commandline.h"
#include "schedule/schedulefile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <linux/capability.h>
#include <memory>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "childprogram.h"
#include "guitest.h"

using GuiTest::add;
using GuiTest::panel;
using GuiTest::Planned;
using GuiTest::view;

Q_DECLARE_METATYPE(Planned)

namespace {

const QDate Today(2031, 5, 14);
const QDateTime Morning(Today, QTime(10, 0));

// The program as main() starts it with --schedule FILE.
struct Program
{
    explicit Program(const QString &aPath) : schedule(aPath)
    {
        window.keepIn(&schedule);
        window.show();
    }

    ScheduleFile schedule;
    MainWindow window;
};

// A program of this build, through the target's emulator when the tests
// are cross-built.
class Child : public ChildProgram
{
public:
    Child(const QString &aProgram, const QStringList &aArguments, const QList<QByteArray> &aEnvironment)
        : ChildProgram(command(aProgram, aArguments), aEnvironment)
    {
    }

private:
    static QList<QByteArray> command(const QString &aProgram, const QStringList &aArguments)
    {
        QList<QByteArray> texts;
        if (!QByteArray(EMULATOR).isEmpty())
            texts << EMULATOR;
        texts << QFile::encodeName(aProgram);
        for (const QString &argument : aArguments)
            texts << argument.toLocal8Bit();
        return texts;
    }
};

// The message box a person is shown, read and tapped away; empty when none
// comes.
QString takeNotice()
{
    QMessageBox *box = nullptr;
    const bool shown = QTest::qWaitFor(
        [&box] {
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            return box && box->isVisible();
        },
        3000);
    if (!shown)
        return QString();
    const QString text = box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    return text;
}

// Whether a message box is up once what was posted has run.
bool noticeShown()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

// What the file holds, read past the program: "type day start-end" a row, in
// the order of the rows, and each row's id.
QStringList rowsIn(const QString &aPath, QStringList *aIds = nullptr, int *aVersion = nullptr)
{
    QStringList rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("inspect"));
        database.setDatabaseName(aPath);
        if (!database.open())
            return {QStringLiteral("does not open")};
        QSqlQuery query(database);
        if (aVersion && query.exec(QStringLiteral("PRAGMA user_version")) && query.next())
            *aVersion = query.value(0).toInt();
        if (!query.exec(QStringLiteral("SELECT id, type, day, start_hour, end_hour FROM event ORDER BY seq")))
            rows << QStringLiteral("no events table");
        while (query.next()) {
            rows << QStringLiteral("%1 %2 %3-%4")
                        .arg(query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                             query.value(4).toString());
            if (aIds)
                *aIds << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("inspect"));
    return rows;
}

QByteArray contentsOf(const QString &aPath)
{
    QFile file(aPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void writeFile(const QString &aPath, const QByteArray &aContents)
{
    QFile file(aPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(aContents), qint64(aContents.size()));
}

// The catalogue's two types, as the main window makes them.
struct Types
{
    Types()
    {
        catalogue.addEvent(QIcon(), QStringLiteral("Heavy lifting"));
        catalogue.addEvent(QIcon(), QStringLiteral("Concrete pouring"));
    }

    EventModel catalogue{nullptr};
};

// The n-th event that the kill test's programs make.
void fillNth(Event *aEvent, const QAbstractItemModel *aTypes, int aN)
{
    aEvent->setEventType(aTypes->index(aN % 2, 0));
    aEvent->setDate(Today.addDays(aN % 400));
    aEvent->setStartTime(aN % 25);
    aEvent->setEndTime((aN * 7) % 25);
}

QString nthText(int aN)
{
    return QStringLiteral("%1 %2 %3-%4")
        .arg(aN % 2 ? QStringLiteral("Concrete pouring") : QStringLiteral("Heavy lifting"),
             Today.addDays(aN % 400).toString(Qt::ISODate))
        .arg(aN % 25)
        .arg((aN * 7) % 25);
}

// A schedule of aCount events, made through the schedule file alone.
void writeSchedule(const QString &aPath, int aCount)
{
    Types types;
    std::vector<std::unique_ptr<Event>> made;
    ScheduleFile file(aPath);
    qDeleteAll(file.open(types.catalogue.model()));
    for (int n = 0; n < aCount; ++n) {
        made.push_back(std::make_unique<Event>());
        fillNth(made.back().get(), types.catalogue.model(), n);
        QVERIFY(file.keep(made.back().get()));
    }
}

// Root reads and writes whatever a file's mode says. Without these two
// capabilities it is held to the mode as any user is, so that the rows that
// need a file it may not read or write run as root too, as in CI.
class HeldToFileModes
{
public:
    HeldToFileModes()
    {
        if (geteuid() != 0)
            return;
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        syscall(SYS_capget, &header, saved);
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~HeldToFileModes()
    {
        if (lowered_)
            syscall(SYS_capset, &header, saved);
    }
    HeldToFileModes(const HeldToFileModes &) = delete;
    HeldToFileModes &operator=(const HeldToFileModes &) = delete;

    bool held() const { return geteuid() != 0 || lowered_; }

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct saved[2]{};
    bool lowered_ = false;
};

// Whether the kill test's program has opened its schedule.
std::mutex openedLock;
std::condition_variable openedChanged;
bool opened = false;
const char openedLine[] = "opened\n";

// The kill test's program: it opens the schedule, then makes events through
// the real storage and file, and reports each returned Accept on its output
// before it makes the next. It is sent SIGKILL the given number of
// microseconds after it starts, or after it has opened the schedule, however
// busy the test is that started it; counted from the opening, the moment
// falls on the writing even where starting takes long, as under emulation.
int keepUntilKilled(int argc, char *argv[])
{
    const auto after = std::chrono::microseconds(qEnvironmentVariableIntValue("SCHEDULE_KILL_AFTER_US"));
    const bool fromOpening = qEnvironmentVariableIsSet("SCHEDULE_KILL_FROM_OPENING");
    std::thread([after, fromOpening] {
        if (fromOpening) {
            std::unique_lock<std::mutex> lock(openedLock);
            openedChanged.wait(lock, [] { return opened; });
        }
        std::this_thread::sleep_for(after);
        ::kill(::getpid(), SIGKILL);
    }).detach();
    QCoreApplication application(argc, argv);
    Types types;
    EventStorage storage;
    ScheduleFile file(qEnvironmentVariable("SCHEDULE_KILL_CHILD"));
    const QList<MEvent *> kept = file.open(types.catalogue.model());
    if (!file.notice().isEmpty())
        return 3;
    for (MEvent *event : kept)
        storage.addEvent(event);
    // Said before the killing thread is woken, so that a program killed in its
    // writing always says so.
    if (::write(STDOUT_FILENO, openedLine, sizeof openedLine - 1) != sizeof openedLine - 1)
        return 5;
    {
        const std::lock_guard<std::mutex> lock(openedLock);
        opened = true;
    }
    openedChanged.notify_one();
    for (int n = storage.size();; ++n) {
        auto *event = new Event;
        fillNth(event, types.catalogue.model(), n);
        storage.addEvent(event);
        if (!file.keep(event))
            return 4;
        const QByteArray line = QByteArray::number(n) + '\n';
        if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
            return 5;
    }
}

}

class TestSchedule : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void commandLine_data();
    void commandLine();
    void helpAndVersion();
    void programKeepsInTheFileItIsGiven();
    void keptEventsComeBackAfterRestart_data();
    void keptEventsComeBackAfterRestart();
    void fileKeepsNamesOrderAndIds();
    void unusableFileIsMovedAside_data();
    void unusableFileIsMovedAside();
    void interruptedTransactionIsUndone();
    void secondProgramKeepsNothing();
    void failedWriteIsTriedAgain_data();
    void failedWriteIsTriedAgain();
    void removedFileIsMadeAgain();
    void withoutDriverNothingIsKept();
    void killedProgramLosesNothing();

private:
    std::unique_ptr<GuiTest::PinnedClock> clock;
    std::unique_ptr<QTemporaryDir> folder;
    QString path;
};

void TestSchedule::init()
{
    clock = std::make_unique<GuiTest::PinnedClock>(Morning);
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    path = folder->filePath(QStringLiteral("schedule.db"));
}

void TestSchedule::cleanup()
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    folder.reset();
    clock.reset();
}

void TestSchedule::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<bool>("kiosk");
    QTest::newRow("none") << QStringList{"sitescheduler"} << "" << false;
    QTest::newRow("schedule") << QStringList{"sitescheduler", "--schedule", "a.db"} << "a.db" << false;
    QTest::newRow("schedule with =") << QStringList{"sitescheduler", "--schedule=/var/a.db"} << "/var/a.db" << false;
    QTest::newRow("both, as the kiosk starts")
        << QStringList{"sitescheduler", "--kiosk", "--schedule", "/var/lib/sitescheduler/schedule.db"}
        << "/var/lib/sitescheduler/schedule.db" << true;
    QTest::newRow("unknown ones around it")
        << QStringList{"sitescheduler", "--no-such-option", "meaningless.txt", "--schedule", "b.db", "-x"} << "b.db"
        << false;
    QTest::newRow("unknown ones alone") << QStringList{"sitescheduler", "--no-such-option", "meaningless.txt"} << ""
                                        << false;
}

void TestSchedule::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, schedule);
    QFETCH(bool, kiosk);
    const CommandLine options(arguments);
    QCOMPARE(options.schedulePath(), schedule);
    QCOMPARE(options.kiosk(), kiosk);
}

void TestSchedule::helpAndVersion()
{
    Child version(QStringLiteral(PROGRAM_PATH), {"-platform", "offscreen", "--version"}, {});
    QVERIFY(version.finish());
    QVERIFY(version.exitedWith(0));
    QCOMPARE(version.out.trimmed(), QByteArray("sitescheduler 1.0"));
    Child help(QStringLiteral(PROGRAM_PATH), {"-platform", "offscreen", "--help"}, {});
    QVERIFY(help.finish());
    QVERIFY(help.exitedWith(0));
    QVERIFY2(help.out.contains("--schedule <file>"), help.out.constData());
    QVERIFY(help.out.contains("--version"));
    QVERIFY(!QFileInfo::exists(path));
}

// The program itself, given a file that is no schedule: it says so at the
// command line too, moves the file aside, keeps a new schedule in its place
// and, stopped as systemd stops the kiosk, closes it whole.
void TestSchedule::programKeepsInTheFileItIsGiven()
{
    writeFile(path, "Monday: crane at 9\n");
    Child program(QStringLiteral(PROGRAM_PATH), {"-platform", "offscreen", "--schedule", path}, {});
    QVERIFY(program.pid > 0);
    const auto aside = [this] { return QDir(folder->path()).entryList({"schedule.db.unusable-*"}); };
    QTRY_VERIFY_WITH_TIMEOUT(aside().size() == 1 && QFileInfo::exists(path + "-wal"), 5000);
    QCOMPARE(::kill(program.pid, SIGTERM), 0);
    QVERIFY(program.finish());
    QVERIFY2(program.exitedWith(0), program.err.constData());
    QVERIFY2(program.err.contains("could not be used"), program.err.constData());
    QCOMPARE(contentsOf(folder->filePath(aside().constFirst())), QByteArray("Monday: crane at 9\n"));
    int version = 0;
    QCOMPARE(rowsIn(path, nullptr, &version), QStringList());
    QCOMPARE(version, 1);
    QVERIFY(!QFileInfo::exists(path + "-wal"));
}

void TestSchedule::keptEventsComeBackAfterRestart_data()
{
    QTest::addColumn<QDateTime>("madeAt");
    QTest::addColumn<QList<Planned>>("events");
    QTest::addColumn<QDateTime>("restartAt");
    QTest::addColumn<QStringList>("todayAfter");
    QTest::addColumn<QList<QDate>>("days");
    const QDate tomorrow = Today.addDays(1);
    QTest::newRow("both types") << Morning << QList<Planned>{{0, Today, 9, 17}, {1, Today, 10, 12}} << Morning
                                << QStringList{"Heavy lifting | Time: 9 - 17", "Concrete pouring | Time: 10 - 12"}
                                << QList<QDate>{Today};
    QTest::newRow("hours 0 and 24") << Morning << QList<Planned>{{1, Today, 0, 24}, {0, tomorrow, 0, 24}} << Morning
                                    << QStringList{"Concrete pouring | Time: 0 - 24"} << QList<QDate>{Today, tomorrow};
    QTest::newRow("start after end") << Morning << QList<Planned>{{0, Today, 18, 15}} << Morning
                                     << QStringList{"Heavy lifting | Time: 18 - 15"} << QList<QDate>{Today};
    QTest::newRow("two years ahead") << Morning << QList<Planned>{{1, QDate(2033, 4, 30), 7, 8}} << Morning
                                     << QStringList{} << QList<QDate>{QDate(2033, 4, 30), Today};
    // Kept the evening before, shown the morning after: yesterday's event
    // is past and only on the calendar, today's is under "Today".
    QTest::newRow("past day already kept")
        << QDateTime(Today.addDays(-1), QTime(20, 0))
        << QList<Planned>{{0, Today.addDays(-1), 20, 22}, {1, Today, 6, 18}} << Morning
        << QStringList{"Concrete pouring | Time: 6 - 18"} << QList<QDate>{Today.addDays(-1), Today};
    QList<Planned> many;
    QStringList listed;
    for (int n = 0; n < 12; ++n) {
        many << Planned{n % 2, Today, 23 - n, 24 - n % 3};
        listed << QStringLiteral("%1 | Time: %2 - %3")
                      .arg(n % 2 ? "Concrete pouring" : "Heavy lifting")
                      .arg(23 - n)
                      .arg(24 - n % 3);
    }
    QTest::newRow("many on one day in their order") << Morning << many << Morning << listed << QList<QDate>{Today};
}

void TestSchedule::keptEventsComeBackAfterRestart()
{
    QFETCH(QDateTime, madeAt);
    QFETCH(QList<Planned>, events);
    QFETCH(QDateTime, restartAt);
    QFETCH(QStringList, todayAfter);
    QFETCH(QList<QDate>, days);

    clock->moveTo(madeAt);
    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QVERIFY(!noticeShown());
    for (const Planned &event : events)
        QVERIFY(add(program->window, event));
    QList<bool> markedBefore;
    const QStringList shownBefore = view(program->window, days, &markedBefore);
    if (madeAt == restartAt)
        QCOMPARE(panel(program->window), todayAfter);
    program.reset();

    clock->moveTo(restartAt);
    program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QVERIFY(!noticeShown());
    QCOMPARE(panel(program->window), todayAfter);
    QList<bool> markedAfter;
    QCOMPARE(view(program->window, days, &markedAfter), shownBefore);
    QCOMPARE(markedAfter, markedBefore);
    QVERIFY(markedAfter.contains(true));
}

// Each row names its type by name, the rows keep the order of adding, and
// an event's id stays the same through restarts.
void TestSchedule::fileKeepsNamesOrderAndIds()
{
    auto program = std::make_unique<Program>(path);
    QVERIFY(add(program->window, {1, Today.addDays(3), 9, 10}));
    QVERIFY(add(program->window, {0, Today, 7, 8}));
    program.reset();
    QStringList firstIds;
    int version = 0;
    QCOMPARE(rowsIn(path, &firstIds, &version),
             (QStringList{"Concrete pouring 2031-05-17 9-10", "Heavy lifting 2031-05-14 7-8"}));
    QCOMPARE(version, 1);

    program = std::make_unique<Program>(path);
    QVERIFY(add(program->window, {1, Today.addDays(1), 5, 6}));
    program.reset();
    QStringList ids;
    QCOMPARE(rowsIn(path, &ids),
             (QStringList{"Concrete pouring 2031-05-17 9-10", "Heavy lifting 2031-05-14 7-8",
                          "Concrete pouring 2031-05-15 5-6"}));
    QCOMPARE(ids.mid(0, 2), firstIds);
    for (const QString &id : ids)
        QVERIFY2(!QUuid(id).isNull(), qPrintable(id));
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 3);
}

void TestSchedule::unusableFileIsMovedAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("damaged") << "damaged"
                             << "damaged";
    QTest::newRow("truncated") << "truncated"
                               << "damaged";
    QTest::newRow("not a database") << "text"
                                    << "damaged";
    QTest::newRow("another program's database") << "foreign"
                                                << "damaged";
    QTest::newRow("newer schema") << "newer"
                                  << "newer version";
    QTest::newRow("a folder") << "folder"
                              << "folder";
    QTest::newRow("no permission") << "unreadable"
                                   << "may not read";
    QTest::newRow("damaged, with its log beside it") << "damaged log"
                                                     << "damaged";
}

void TestSchedule::unusableFileIsMovedAside()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    if (kind == "damaged log") {
        // The file and its log as a crash leaves them, then a page of the
        // file that its log does not hold damaged.
        writeSchedule(path, 300);
        {
            Types types;
            std::vector<std::unique_ptr<Event>> made;
            ScheduleFile file(path);
            qDeleteAll(file.open(types.catalogue.model()));
            for (int n = 300; n < 320; ++n) {
                made.push_back(std::make_unique<Event>());
                fillNth(made.back().get(), types.catalogue.model(), n);
                QVERIFY(file.keep(made.back().get()));
            }
            writeFile(path + ".crashed", contentsOf(path));
            writeFile(path + ".crashed-wal", contentsOf(path + "-wal"));
        }
        QByteArray bytes = contentsOf(path + ".crashed");
        const int middle = int(bytes.size() / 2 / 4096 * 4096);
        bytes.replace(middle, 3 * 4096, QByteArray(3 * 4096, '\xa5'));
        writeFile(path, bytes);
        QVERIFY(QFile::rename(path + ".crashed-wal", path + "-wal"));
        QVERIFY(QFile::remove(path + ".crashed"));
    } else if (kind == "damaged" || kind == "truncated") {
        writeSchedule(path, 300);
        QByteArray bytes = contentsOf(path);
        QVERIFY(bytes.size() > 5 * 4096);
        if (kind == "damaged")
            bytes.replace(2 * 4096 + 8, 1000, QByteArray(1000, '\xa5'));
        else
            bytes.truncate(bytes.size() / 2);
        writeFile(path, bytes);
    } else if (kind == "text") {
        writeFile(path, "Monday: crane at 9\n");
    } else if (kind == "foreign" || kind == "newer") {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(kind == "newer" ? "PRAGMA user_version=2" : "CREATE TABLE contacts (name TEXT)"));
        query.clear();
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
        writeFile(path + "/inside", "kept");
    } else {
        writeSchedule(path, 3);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    const QByteArray before = QFileInfo(path).isDir() ? contentsOf(path + "/inside") : contentsOf(path);
    const QByteArray logBefore = contentsOf(path + "-wal");

    HeldToFileModes modes;
    if (kind == "unreadable" && !modes.held())
        QSKIP("root without the capability to drop its file access override: no unreadable file can be made");
    const QString aside = path + ".unusable-20310514T100000";
    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    const QString notice = takeNotice();
    QVERIFY2(notice.contains(said), qPrintable(notice));
    QVERIFY2(notice.contains(aside), qPrintable(notice));
    QVERIFY(panel(program->window).isEmpty());

    // The new, empty schedule keeps what is made now.
    QVERIFY(add(program->window, {0, Today, 11, 12}));
    QVERIFY(!noticeShown());
    program.reset();
    QCOMPARE(rowsIn(path), QStringList{"Heavy lifting 2031-05-14 11-12"});
    if (!QFileInfo(aside).isDir())
        QVERIFY(QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QFileInfo(aside).isDir() ? contentsOf(aside + "/inside") : contentsOf(aside), before);
    QCOMPARE(contentsOf(aside + "-wal"), logBefore);
    // Nothing of the old file is left beside the new one, and nothing new
    // beside the old one.
    QStringList expected{"schedule.db", "schedule.db.unusable-20310514T100000"};
    if (kind == "damaged log")
        expected << "schedule.db.unusable-20310514T100000-wal";
    QCOMPARE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), expected);
}

// A crash in the middle of a transaction in SQLite's rollback journal, as
// one may come while a new file takes its log: the file is not unusable,
// the transaction is undone and what was kept before it is there.
void TestSchedule::interruptedTransactionIsUndone()
{
    writeSchedule(path, 3);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("crasher"));
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery query(database);
        // A small cache spills the transaction's pages to the file before
        // its end, with the old ones in the journal.
        QVERIFY(query.exec("PRAGMA journal_mode=DELETE"));
        QVERIFY(query.exec("PRAGMA cache_size=1"));
        QVERIFY(database.transaction());
        for (int n = 0; n < 50; ++n) {
            QVERIFY(query.exec(QStringLiteral("INSERT INTO event (id, type, day, start_hour, end_hour, location) "
                                              "VALUES ('%1', 'Heavy lifting', '2031-05-14', 1, 2, '%2')")
                                   .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), QString(3000, 'x'))));
        }
        QVERIFY(QFileInfo(path + "-journal").size() > 0);
        writeFile(path + ".crashed", contentsOf(path));
        writeFile(path + ".crashed-journal", contentsOf(path + "-journal"));
        QVERIFY(database.rollback());
        query.clear();
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("crasher"));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(path + ".crashed", path));
    QVERIFY(QFile::rename(path + ".crashed-journal", path + "-journal"));

    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QVERIFY(!noticeShown());
    QVERIFY(add(program->window, {1, Today, 9, 10}));
    program.reset();
    QCOMPARE(rowsIn(path), (QStringList{nthText(0), nthText(1), nthText(2), "Concrete pouring 2031-05-14 9-10"}));
}

// The second program on a file is told, and changes nothing in it.
void TestSchedule::secondProgramKeepsNothing()
{
    auto first = std::make_unique<Program>(path);
    QVERIFY(add(first->window, {0, Today, 9, 17}));
    const QByteArray kept = contentsOf(path) + contentsOf(path + "-wal");

    auto second = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&second->window));
    const QString notice = takeNotice();
    QVERIFY2(notice.contains("in use"), qPrintable(notice));
    QVERIFY(panel(second->window).isEmpty());
    QVERIFY(add(second->window, {1, Today, 10, 11}));
    QCOMPARE(panel(second->window), QStringList{"Concrete pouring | Time: 10 - 11"});
    QVERIFY(!noticeShown());
    second.reset();
    QCOMPARE(contentsOf(path) + contentsOf(path + "-wal"), kept);

    QVERIFY(add(first->window, {0, Today, 12, 13}));
    QVERIFY(!noticeShown());
    first.reset();
    QCOMPARE(rowsIn(path), (QStringList{"Heavy lifting 2031-05-14 9-17", "Heavy lifting 2031-05-14 12-13"}));
    QCOMPARE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"schedule.db"});
}

void TestSchedule::failedWriteIsTriedAgain_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("disk full") << "full"
                               << "not kept";
    QTest::newRow("read-only file") << "read-only file"
                                    << "could not be written";
    QTest::newRow("read-only folder, file removed") << "read-only"
                                                    << "could not be written";
}

// The event that could not be kept stays for the run, and the next Accept,
// once the file can be written, keeps it and the new one after it. A file
// that may not be written is read all the same. A folder that may not be
// written stands for a read-only file system: a file that is open for
// writing stays writable whatever its mode becomes.
void TestSchedule::failedWriteIsTriedAgain()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    HeldToFileModes modes;
    if (kind != "full" && !modes.held())
        QSKIP("root without the capability to drop its file access override: nothing read-only can be made");
    QString first = "Heavy lifting 2031-05-14 9-10";
    if (kind == "read-only file") {
        writeSchedule(path, 1);
        first = nthText(0);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    }
    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    if (kind == "read-only file") {
        const QString notice = takeNotice();
        QVERIFY2(notice.contains("cannot be written for now"), qPrintable(notice));
    } else {
        QVERIFY(!noticeShown());
        QVERIFY(add(program->window, {0, Today, 9, 10}));
    }
    const QFileDevice::Permissions folderMode = QFile::permissions(folder->path());
    if (kind == "read-only") {
        // The file goes, and no new one can be made in its place.
        QVERIFY(QFile::remove(path));
        QFile::remove(path + "-wal");
        QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::ExeOwner));
    }

    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    if (kind == "full") {
        // No file may grow past what it is now, as on a disk that is full.
        rlimit full = unlimited;
        full.rlim_cur = rlim_t(qMax(QFileInfo(path).size(), QFileInfo(path + "-wal").size()));
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    const bool added = add(program->window, {1, Today, 11, 12});
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, ignored);
    QVERIFY(added);
    const QString notice = takeNotice();
    QVERIFY2(notice.contains(said) && notice.contains(path), qPrintable(notice));
    QStringList shown = panel(program->window);
    QCOMPARE(shown.last(), QString("Concrete pouring | Time: 11 - 12"));
    QCOMPARE(view(program->window, {Today}).constFirst().count('\n'), shown.size());

    QVERIFY(QFile::setPermissions(folder->path(), folderMode));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner) || kind != "read-only file");
    QVERIFY(add(program->window, {0, Today, 13, 14}));
    QVERIFY(!noticeShown());
    program.reset();
    QCOMPARE(rowsIn(path), (QStringList{first, "Concrete pouring 2031-05-14 11-12", "Heavy lifting 2031-05-14 13-14"}));
}

// A file removed while the program runs is made again at the next Accept,
// with every event of the run in it.
void TestSchedule::removedFileIsMadeAgain()
{
    writeSchedule(path, 2);
    auto program = std::make_unique<Program>(path);
    QVERIFY(add(program->window, {0, Today, 9, 10}));
    QVERIFY(QFile::remove(path));
    QFile::remove(path + "-wal");
    QVERIFY(add(program->window, {1, Today, 11, 12}));
    QVERIFY(!noticeShown());
    program.reset();
    QCOMPARE(
        rowsIn(path),
        (QStringList{nthText(0), nthText(1), "Heavy lifting 2031-05-14 9-10", "Concrete pouring 2031-05-14 11-12"}));
}

// Run again in a program of its own that finds no SQL driver (see main).
void TestSchedule::withoutDriverNothingIsKept()
{
    if (!qEnvironmentVariableIsSet("SCHEDULE_WITHOUT_DRIVER")) {
        Child child(QCoreApplication::applicationFilePath(), {"withoutDriverNothingIsKept"},
                    {"SCHEDULE_WITHOUT_DRIVER=" + QFile::encodeName(path)});
        QVERIFY(child.finish());
        QVERIFY2(child.exitedWith(0), child.out.constData());
        QVERIFY2(child.err.contains("SQLite driver is not installed"), "nothing said on stderr");
        QVERIFY(!QFileInfo::exists(path));
        return;
    }
    path = qEnvironmentVariable("SCHEDULE_WITHOUT_DRIVER");
    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    const QString notice = takeNotice();
    QVERIFY2(notice.contains("SQLite driver is not installed"), qPrintable(notice));
    QVERIFY(add(program->window, {0, Today, 9, 10}));
    QVERIFY(!noticeShown());
    QCOMPARE(panel(program->window), QStringList{"Heavy lifting | Time: 9 - 10"});
}

// Programs that make events are killed at random moments, many at once,
// each on a file of its own, and a killed one's file is opened as the next
// program would open it. The moments come from a fixed seed; they fall on
// the start, the reading of what was kept and the writing alike.
void TestSchedule::killedProgramLosesNothing()
{
    if (!qEnvironmentVariableIsSet("SCHEDULE_KILL_TEST"))
        QSKIP("run on its own, with SCHEDULE_KILL_TEST=1 (CTest's tst_schedule_kill)");
    const int lanes = 14;
    const int kills = 1008;
    struct Lane
    {
        QString file;
        std::mt19937 random;
        int made = 0;
        std::unique_ptr<Child> program;
    };
    std::vector<Lane> all(lanes);
    int lost = 0, unopened = 0, halves = 0, unkilled = 0, inWriting = 0;
    Types types;
    // One program in four is killed counted from its start, the others
    // counted from the opening of their file.
    const auto start = [](Lane &aLane) {
        QList<QByteArray> settings{"SCHEDULE_KILL_CHILD=" + QFile::encodeName(aLane.file),
                                   "SCHEDULE_KILL_AFTER_US=" + QByteArray::number(unsigned(aLane.random() % 50000))};
        if (aLane.random() % 4 != 0)
            settings << "SCHEDULE_KILL_FROM_OPENING=1";
        aLane.program = std::make_unique<Child>(QCoreApplication::applicationFilePath(), QStringList(), settings);
    };
    for (int lane = 0; lane < lanes; ++lane) {
        all[lane].file = folder->filePath(QStringLiteral("lane%1.db").arg(lane));
        all[lane].random.seed(20261223u + unsigned(lane));
    }
    // Each lane's program is started again as soon as its file has been
    // looked at, while the other lanes' programs run.
    int started = 0;
    for (Lane &lane : all) {
        start(lane);
        ++started;
    }
    for (int done = 0; done < kills;) {
        for (Lane &lane : all) {
            if (!lane.program)
                continue;
            QVERIFY(lane.program->finish());
            int reported = lane.made;
            for (const QByteArray &line : lane.program->out.split('\n')) {
                if (line + '\n' == openedLine)
                    ++inWriting;
                else if (!line.isEmpty() && line.toInt() == reported)
                    ++reported;
            }
            if (!lane.program->killed()) {
                qWarning("a program ended by itself: %s", lane.program->err.constData());
                ++unkilled;
            }
            lane.program.reset();
            {
                ScheduleFile file(lane.file);
                const QList<MEvent *> events = file.open(types.catalogue.model());
                if (!file.notice().isEmpty()) {
                    qWarning("%s", qPrintable(file.notice()));
                    ++unopened;
                }
                const int count = int(events.size());
                lost += qMax(0, reported - count);
                for (int n = 0; n < count; ++n) {
                    const MEvent *event = events.at(n);
                    if (event->eventType().row() != n % 2 || event->date() != Today.addDays(n % 400)
                        || event->startTime() != n % 25 || event->endTime() != (n * 7) % 25)
                        ++halves;
                }
                lane.made = qMax(count, reported);
                qDeleteAll(events);
            }
            ++done;
            // The file is closed by now: the next program finds it free.
            if (started < kills) {
                start(lane);
                ++started;
            }
        }
    }
    int events = 0;
    for (const Lane &lane : all)
        events += lane.made;
    qInfo("%d kills, %d of them in the writing, %d events kept, %d lost, %d files that would not open, %d events not "
          "as made",
          kills, inWriting, events, lost, unopened, halves);
    QCOMPARE(lost, 0);
    QCOMPARE(unopened, 0);
    QCOMPARE(halves, 0);
    QCOMPARE(unkilled, 0);
    // Most kills fell on the writing, not before it, however slowly the
    // machine writes.
    QVERIFY(inWriting > kills / 2);
    QVERIFY(events > 0);
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("SCHEDULE_KILL_CHILD"))
        return keepUntilKilled(argc, argv);
    QApplication application(argc, argv);
    // The platform is loaded by now; no other plug-in is found from here on.
    if (qEnvironmentVariableIsSet("SCHEDULE_WITHOUT_DRIVER"))
        QCoreApplication::setLibraryPaths({});
    TestSchedule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_schedule.moc"

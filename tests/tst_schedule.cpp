#include "datetext.h"
#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"
#include "mainwindow.h"
#include "platform/commandline.h"
#include "schedule/schedulefile.h"
#include "schedule/scheduleoutbox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSlider>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <linux/capability.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "childprogram.h"
#include "guitest.h"

using GuiTest::add;
using GuiTest::child;
using GuiTest::clickButton;
using GuiTest::ModalScript;
using GuiTest::panel;
using GuiTest::Planned;
using GuiTest::view;

Q_DECLARE_METATYPE(Planned)

namespace {

// What a person does to one kept event, from its day's details on.
enum class EditKind { Remove, Change, BackOnEvent, BackOnQuestion, BackOnType, BackOnDate, BackOnTime, OwnPastDay };

struct Edit
{
    EditKind kind;
    // The event: its day's details list it as the target-th button.
    Planned from;
    int target;
    // The values that the chain of a change gives it.
    Planned to;
    // Whether its day holds events still once the edit is done.
    bool dayKeepsEvents;
};

}

Q_DECLARE_METATYPE(Edit)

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
        QList<QByteArray> texts = ofBuild(QFile::encodeName(aProgram));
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

QString typeName(int aRow)
{
    return aRow ? QStringLiteral("Concrete pouring") : QStringLiteral("Heavy lifting");
}

// An event as each place shows it: the file's row, the today panel's row,
// and a day's details.
QString fileRow(const Planned &aEvent)
{
    return QStringLiteral("%1 %2 %3-%4")
        .arg(typeName(aEvent.typeRow), aEvent.day.toString(Qt::ISODate))
        .arg(aEvent.start)
        .arg(aEvent.end);
}

QString panelRow(const Planned &aEvent)
{
    return QStringLiteral("%1 | Time: %2 - %3").arg(typeName(aEvent.typeRow)).arg(aEvent.start).arg(aEvent.end);
}

QString details(const QList<Planned> &aEvents)
{
    if (aEvents.isEmpty())
        return QString();
    QString shown = dateText(aEvents.constFirst().day) + "|";
    for (const Planned &event : aEvents)
        shown += QStringLiteral("%1-%2  %3\n").arg(event.start).arg(event.end).arg(typeName(event.typeRow));
    return shown;
}

// One edit through the screens as a person makes it, checking on the way
// that the event screen shows the event and that each step of a change
// opens on its values; false, with a warning, when it did not run through.
bool edit(QWidget &aWindow, const Edit &aEdit)
{
    const EditKind kind = aEdit.kind;
    ModalScript script;
    script
        .when("ViewDialog",
              [&](QWidget *calendar) { GuiTest::clickDay(GuiTest::calendarOf(calendar), aEdit.from.day); })
        .when("ShowInfoDialog",
              [&](QWidget *day) {
                  const QList<QPushButton *> targets = GuiTest::eventTargets(day);
                  QVERIFY(aEdit.target < targets.size());
                  QTest::mouseClick(targets.at(aEdit.target), Qt::LeftButton);
              })
        .when("EventDialog", [&](QWidget *screen) {
            QCOMPARE(child<QLabel>(screen, "typeLabel")->text(), typeName(aEdit.from.typeRow));
            QVERIFY(!child<QLabel>(screen, "pictureLabel")->pixmap(Qt::ReturnByValue).isNull());
            QCOMPARE(child<QLabel>(screen, "dayLabel")->text(), dateText(aEdit.from.day));
            QCOMPARE(child<QLabel>(screen, "hoursLabel")->text(),
                     QStringLiteral("Time: %1 - %2").arg(aEdit.from.start).arg(aEdit.from.end));
            if (kind == EditKind::BackOnEvent)
                clickButton(screen, "backButton");
            else if (kind == EditKind::Remove || kind == EditKind::BackOnQuestion)
                clickButton(screen, "removeButton");
            else
                clickButton(screen, "changeButton");
        });
    const auto back = [](QWidget *aScreen) { clickButton(aScreen, "backButton"); };
    if (kind == EditKind::Remove || kind == EditKind::BackOnQuestion) {
        script.when("RemoveDialog", [&](QWidget *question) {
            QVERIFY(child<QLabel>(question, "eventLabel")->text().contains(typeName(aEdit.from.typeRow)));
            QVERIFY(child<QLabel>(question, "eventLabel")->text().contains(dateText(aEdit.from.day)));
            clickButton(question, kind == EditKind::Remove ? "removeButton" : "backButton");
        });
        if (kind == EditKind::BackOnQuestion)
            script.when("EventDialog", back);
    } else if (kind != EditKind::BackOnEvent) {
        script.when("AddDialog", [&](QWidget *picker) {
            auto *list = child<QListView>(picker, "listView");
            QCOMPARE(list->currentIndex().row(), aEdit.from.typeRow);
            QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
            if (kind == EditKind::BackOnType)
                clickButton(picker, "backButton");
            else
                GuiTest::doubleClickItem(list, aEdit.to.typeRow);
        });
        if (kind != EditKind::BackOnType) {
            script.when("ChooseDatesDialog", [&](QWidget *datePicker) {
                QCalendarWidget *calendar = GuiTest::calendarOf(datePicker);
                QCOMPARE(calendar->selectedDate(), aEdit.from.day);
                if (kind == EditKind::BackOnDate) {
                    clickButton(datePicker, "backButton");
                } else if (kind == EditKind::OwnPastDay) {
                    GuiTest::clickDay(calendar, aEdit.from.day);
                    QCoreApplication::processEvents();
                    QCOMPARE(QApplication::activeModalWidget(), datePicker);
                    clickButton(datePicker, "backButton");
                } else {
                    GuiTest::clickDay(calendar, aEdit.to.day);
                }
            });
            if (kind == EditKind::BackOnDate || kind == EditKind::OwnPastDay) {
                script.when("AddDialog", back);
            } else {
                script.when("CreateEventDialog", [&](QWidget *editor) {
                    auto *start = child<QSlider>(editor, "startTimeSlider");
                    auto *end = child<QSlider>(editor, "endTimeSlider");
                    QCOMPARE(start->value(), aEdit.from.start);
                    QCOMPARE(end->value(), aEdit.from.end);
                    if (aEdit.from.start < 24)
                        QCOMPARE(child<QTimeEdit>(editor, "startTimeEdit")->time().hour(), aEdit.from.start);
                    GuiTest::setSlider(start, aEdit.to.start);
                    GuiTest::setSlider(end, aEdit.to.end);
                    clickButton(editor, kind == EditKind::BackOnTime ? "backButton" : "acceptButton");
                });
                if (kind == EditKind::BackOnTime)
                    script.when("ChooseDatesDialog", back).when("AddDialog", back);
            }
        }
        if (kind != EditKind::Change)
            script.when("EventDialog", back);
    }
    return GuiTest::runFromView(aWindow, script, aEdit.dayKeepsEvents);
}

// An SQLite file made past the program, with aStatements run in it.
void makeDatabase(const QString &aPath, const QStringList &aStatements)
{
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        database.setDatabaseName(aPath);
        QVERIFY(database.open());
        QSqlQuery query(database);
        for (const QString &statement : aStatements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}

// Every entry under aFolder, links not followed, with its kind, mode, owner
// and size, and a regular file's contents: what must be as it was when the
// program has refused a path.
QStringList snapshot(const QString &aFolder)
{
    QStringList entries;
    QDirIterator walk(aFolder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString name = walk.next();
        struct stat status = {};
        if (::lstat(QFile::encodeName(name).constData(), &status) != 0)
            continue;
        QString entry = QStringLiteral("%1 %2 %3 %4")
                            .arg(name)
                            .arg(status.st_mode, 0, 8)
                            .arg(status.st_uid)
                            .arg(qlonglong(status.st_size));
        if (S_ISREG(status.st_mode))
            entry += QLatin1Char(' ') + QCryptographicHash::hash(contentsOf(name), QCryptographicHash::Sha256).toHex();
        if (S_ISLNK(status.st_mode))
            entry += QStringLiteral(" -> ") + QFile::symLinkTarget(name);
        entries << entry;
    }
    entries.sort();
    return entries;
}

// A listening socket at aPath, as a program's control socket is.
int listenAt(const QString &aPath)
{
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(aPath);
    std::memcpy(address.sun_path, name.constData(), size_t(qMin<qsizetype>(name.size(), sizeof address.sun_path - 1)));
    if (::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listening, 1) != 0) {
        ::close(listening);
        return -1;
    }
    return listening;
}

// Fills the file system that aPath is on, leaving aLeft bytes or fewer.
void fillDisk(const QString &aPath, qint64 aLeft)
{
    QFile filler(aPath);
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    for (const qint64 chunk : {qint64(65536), qint64(4096), qint64(512)}) {
        const QByteArray bytes(int(chunk), 'f');
        while (filler.write(bytes) == chunk) {}
    }
    filler.close();
    if (aLeft > 0)
        QVERIFY(filler.resize(qMax<qint64>(0, filler.size() - aLeft)));
}

enum class SmallDisk { Passed, Failed, Unavailable };

// Runs the test function aTest again in a program of its own, in a mount
// namespace of its own, with a small tmpfs mounted at SCHEDULE_SMALL_DISK.
SmallDisk onSmallDisk(const QString &aFolder, const char *aTest, QByteArray *aOutput)
{
    if (!QByteArray(EMULATOR).isEmpty()) {
        *aOutput = "no mount namespace under the emulator";
        return SmallDisk::Unavailable;
    }
    const QString disk = aFolder + "/disk";
    QDir().mkdir(disk);
    // In a sanitized build, LeakSanitizer's own thread fails on a
    // thread-local block it cannot read in the namespace's program, once
    // the test there has passed. The program runs with every other check,
    // but its leaks are not looked for. Given to the shell, which would
    // take the inherited setting over a second one.
    QByteArray sanitizing = qgetenv("ASAN_OPTIONS");
    if (!sanitizing.isEmpty())
        sanitizing += ":detect_leaks=0";
    // 77: the small disk could not be mounted here.
    ChildProgram child({"unshare", geteuid() == 0 ? "-m" : "-rm", "--propagation", "private", "sh", "-c",
                        "mount -t tmpfs -o size=384k tmpfs \"$0\" || exit 77; ASAN_OPTIONS=\"$3\" exec \"$1\" \"$2\"",
                        QFile::encodeName(disk), QFile::encodeName(QCoreApplication::applicationFilePath()), aTest,
                        sanitizing},
                       {"SCHEDULE_SMALL_DISK=" + QFile::encodeName(disk)});
    if (!child.finish()) {
        *aOutput = "unshare could not be started";
        return SmallDisk::Unavailable;
    }
    *aOutput = child.out + child.err;
    if (child.exitedWith(77) || (child.exitedWith(1) && child.out.isEmpty()))
        return SmallDisk::Unavailable;
    return child.exitedWith(0) && child.out.contains("PASS   : TestSchedule::" + QByteArray(aTest) + "()")
        ? SmallDisk::Passed
        : SmallDisk::Failed;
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

// Stands in for the sharing: writes a row for each thing it is told in a
// table of its own on the file's connection, as the sharing's queue does,
// and fails when asked to.
class Outbox : public ScheduleOutbox
{
public:
    explicit Outbox(ScheduleFile *aFile) : file(aFile) {}

    bool added(const MEvent *, const QString &aId) override { return note("add " + aId); }
    bool changed(const MEvent *aEvent, const QString &aId) override
    {
        return note(QStringLiteral("change %1 %2-%3").arg(aId).arg(aEvent->startTime()).arg(aEvent->endTime()));
    }
    bool removed(const QString &aId) override { return note("remove " + aId); }
    bool taken(const QString &aId) override { return note("take " + aId); }

    QStringList told() const
    {
        QSqlQuery query(file->sqlDatabase());
        QStringList lines;
        if (query.exec(QStringLiteral("SELECT line FROM share_told ORDER BY rowid"))) {
            while (query.next())
                lines << query.value(0).toString();
        }
        return lines;
    }

    bool failing = false;

private:
    bool note(const QString &aLine)
    {
        QSqlQuery query(file->sqlDatabase());
        if (failing || !query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS share_told (line TEXT NOT NULL)"))
            || !query.prepare(QStringLiteral("INSERT INTO share_told VALUES (?)")))
            return false;
        query.addBindValue(aLine);
        return query.exec();
    }

    ScheduleFile *file;
};

// The values that the kill test's programs' n-th step gives an event.
void fillNth(MEvent *aEvent, const QAbstractItemModel *aTypes, int aN)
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

QString eventText(const MEvent *aEvent)
{
    return QStringLiteral("%1 %2 %3-%4")
        .arg(aEvent->eventType().data().toString(), aEvent->date().toString(Qt::ISODate))
        .arg(aEvent->startTime())
        .arg(aEvent->endTime());
}

// The kill test's programs' n-th step on a schedule of aSize events: most
// add an event, the others change or remove one, each from a seed of its
// own so that every program, and the test, takes the same steps.
struct Step
{
    enum Kind { Add, Change, Remove } kind;
    int position;
};

Step nthStep(int aN, int aSize)
{
    std::mt19937 random(20261225u + unsigned(aN));
    const unsigned roll = random() % 10;
    if (aSize == 0 || roll < 6)
        return {Step::Add, aSize};
    return {roll < 8 ? Step::Change : Step::Remove, int(random() % unsigned(aSize))};
}

// The schedule as the n-th step leaves aEvents, one text an event.
QStringList afterStep(QStringList aEvents, int aN)
{
    const Step step = nthStep(aN, int(aEvents.size()));
    if (step.kind == Step::Add)
        aEvents.append(nthText(aN));
    else if (step.kind == Step::Change)
        aEvents[step.position] = nthText(aN);
    else
        aEvents.removeAt(step.position);
    return aEvents;
}

// A schedule of the events planned, made through the schedule file alone.
void writeSchedule(const QString &aPath, const QList<Planned> &aEvents)
{
    Types types;
    std::vector<std::unique_ptr<Event>> made;
    ScheduleFile file(aPath);
    qDeleteAll(file.open(types.catalogue.model()));
    for (const Planned &planned : aEvents) {
        made.push_back(std::make_unique<Event>());
        made.back()->setEventType(types.catalogue.model()->index(planned.typeRow, 0));
        made.back()->setDate(planned.day);
        made.back()->setTime(planned.start, planned.end);
        QVERIFY(file.keep(made.back().get()));
    }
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

// The words that name the user the tests run as, in what a person is told
// about a file that user may not use.
QString deniedToThisUser()
{
    const passwd *user = getpwuid(geteuid());
    return "permission denied for user " + (user ? QString::fromLocal8Bit(user->pw_name) : QString::number(geteuid()));
}

// Another program that holds the schedule: it opens it, keeps one event, and
// says so by making a file beside it; then it waits to be killed.
int holdUntilKilled(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    Types types;
    const QString path = qEnvironmentVariable("SCHEDULE_HOLD_CHILD");
    ScheduleFile file(path);
    qDeleteAll(file.open(types.catalogue.model()));
    Event event;
    fillNth(&event, types.catalogue.model(), 0);
    if (!file.isKeeping() || !file.keep(&event))
        return 3;
    QFile held(path + ".held");
    if (!held.open(QIODevice::WriteOnly))
        return 4;
    held.close();
    for (;;)
        ::pause();
}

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
    for (int n = qEnvironmentVariableIntValue("SCHEDULE_KILL_STEPS");; ++n) {
        const Step step = nthStep(n, storage.size());
        bool kept = false;
        if (step.kind == Step::Add) {
            auto *event = new Event;
            fillNth(event, types.catalogue.model(), n);
            storage.addEvent(event);
            kept = file.keep(event);
        } else if (step.kind == Step::Change) {
            MEvent *event = storage.eventAt(step.position);
            fillNth(event, types.catalogue.model(), n);
            kept = file.change(event);
        } else {
            MEvent *event = storage.eventAt(step.position);
            kept = file.remove(event);
            storage.removeEvent(event);
            delete event;
        }
        if (!kept)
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
    void unknownArgumentsAreRefused_data();
    void unknownArgumentsAreRefused();
    void helpAndVersion();
    void shareOptionsAreRead_data();
    void shareOptionsAreRead();
    void sharingProgramStarts_data();
    void sharingProgramStarts();
    void programKeepsInTheFileItIsGiven();
    void keptEventsComeBackAfterRestart_data();
    void keptEventsComeBackAfterRestart();
    void fileKeepsNamesOrderAndIds();
    void unusableFileIsMovedAside_data();
    void unusableFileIsMovedAside();
    void asideNameSaysWhen_data();
    void asideNameSaysWhen();
    void pathIsRefusedAtStart_data();
    void pathIsRefusedAtStart();
    void fileIsLeftAsItIs_data();
    void fileIsLeftAsItIs();
    void linkToOwnFileIsFollowed();
    void newScheduleIsPrivate();
    void fullDiskLosesNothing();
    void readOnlyDiskShowsTheSchedule();
    void flippedBitsAreFound();
    void eventsOutOfRangeAreLeftOut();
    void interruptedTransactionIsUndone();
    void secondProgramKeepsNothing();
    void holderIsNamed();
    void failedWriteIsTriedAgain_data();
    void failedWriteIsTriedAgain();
    void removedFileIsMadeAgain();
    void everyAcceptReachesTheDisk();
    void failedEditIsTriedAgain_data();
    void failedEditIsTriedAgain();
    void withoutDriverNothingIsKept();
    void editsLastAndShowEverywhere_data();
    void editsLastAndShowEverywhere();
    void removalIsAskedAwayFromTheTap();
    void withoutScheduleDayDetailsOnlyList();
    void killedProgramLosesNothing();
    void outboxIsToldInTheWritesTransaction();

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
    QTest::newRow("one dash, as Qt's own options") << QStringList{"sitescheduler", "-kiosk"} << "" << true;
}

void TestSchedule::unknownArgumentsAreRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("misspelt schedule") << QStringList{"--schedul", "schedule.db"} << 2
                                       << QByteArray("sitescheduler: unknown option --schedul. See sitescheduler "
                                                     "--help.");
    QTest::newRow("misspelt kiosk") << QStringList{"--kisok"} << 2 << QByteArray("unknown option --kisok.");
    QTest::newRow("misspelt, with a value")
        << QStringList{"--shedule=schedule.db"} << 2 << QByteArray("unknown option --shedule.");
    QTest::newRow("unknown letter") << QStringList{"-x", "--kiosk"} << 2 << QByteArray("unknown option -x.");
    QTest::newRow("stray argument") << QStringList{"schedule.db"} << 2
                                    << QByteArray("unexpected argument schedule.db.");
    QTest::newRow("stray after the schedule")
        << QStringList{"--schedule", "a.db", "schedule.db"} << 2 << QByteArray("unexpected argument schedule.db.");
    QTest::newRow("schedule without its file")
        << QStringList{"--schedule"} << 2 << QByteArray("Missing value after '--schedule'. See");
    QTest::newRow("Qt's own options") << QStringList{"-style", "fusion", "-reverse", "--version"} << 0
                                      << QByteArray("sitescheduler 1.0");
    // On this machine, where nothing listens, should a refusal fail and the
    // program start.
    const QString office = QStringLiteral("https://crane@127.0.0.1:1/dav/site/");
    QTest::newRow("share without a schedule")
        << QStringList{"--share", office} << 2
        << QByteArray("sitescheduler: --share needs --schedule <file>, which keeps what is still to be sent. See "
                      "sitescheduler --help.");
    QTest::newRow("share with an empty schedule")
        << QStringList{"--schedule=", "--share", office} << 2 << QByteArray("--share needs --schedule <file>");
    QTest::newRow("share without its address")
        << QStringList{"--schedule", "a.db", "--share"} << 2 << QByteArray("Missing value after '--share'. See");
    QTest::newRow("share with an empty address")
        << QStringList{"--schedule", "a.db", "--share="} << 2 << QByteArray("--share is given an empty value.");
    QTest::newRow("empty password file")
        << QStringList{"--schedule", "a.db", "--share", office, "--share-password-file", ""} << 2
        << QByteArray("--share-password-file is given an empty value.");
    QTest::newRow("password file without share")
        << QStringList{"--schedule", "a.db", "--share-password-file", "password"} << 2
        << QByteArray("sitescheduler: --share-password-file needs --share <url>. See");
    QTest::newRow("CA file without share") << QStringList{"--schedule", "a.db", "--share-ca-file", "office.pem"} << 2
                                           << QByteArray("--share-ca-file needs --share <url>.");
    QTest::newRow("interval without share") << QStringList{"--schedule", "a.db", "--share-interval", "60"} << 2
                                            << QByteArray("--share-interval needs --share <url>.");
    QTest::newRow("empty interval") << QStringList{"--schedule", "a.db", "--share", office, "--share-interval="} << 2
                                    << QByteArray("--share-interval is given an empty value.");
    // Each refused as what it is, never rounded or read up to its first
    // stray character.
    for (const char *seconds : {"4", "86401", "0", "-5", "+60", "60s", "1.5", "99999999999"}) {
        QTest::addRow("interval %s", seconds)
            << QStringList{"--schedule", "a.db", "--share", office, "--share-interval", seconds} << 2
            << QByteArray("sitescheduler: --share-interval takes a whole number of seconds from 5 to 86400, not ")
                + seconds + ". See";
    }
}

// A misspelt option would start the program without what was asked for,
// with nothing kept, say: it ends before any window, says what it did not
// know, and makes nothing.
void TestSchedule::unknownArgumentsAreRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, said);
    // Every file named is in the test's own folder, which must stay empty.
    for (QString &argument : arguments)
        argument.replace(QRegularExpression("^(--\\w+=)?(\\w+\\.db)$"), "\\1" + folder->path() + "/\\2");
    said.replace("schedule.db", QFile::encodeName(path));
    Child program(QStringLiteral(PROGRAM_PATH), QStringList{"-platform", "offscreen"} + arguments, {});
    QVERIFY2(program.finish(), program.failure().constData());
    QVERIFY2(program.exitedWith(status), program.err.constData());
    QVERIFY2((program.out + program.err).contains(said), (program.out + program.err).constData());
    // A refusal is one line, on standard error alone.
    if (status == 2) {
        QVERIFY2(program.out.isEmpty(), program.out.constData());
        QCOMPARE(program.err.count("sitescheduler: "), 1);
    }
    QCOMPARE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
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
    QVERIFY2(version.finish(), version.failure().constData());
    QVERIFY(version.exitedWith(0));
    QCOMPARE(version.out.trimmed(), QByteArray("sitescheduler 1.0"));
    Child help(QStringLiteral(PROGRAM_PATH), {"-platform", "offscreen", "--help"}, {});
    QVERIFY2(help.finish(), help.failure().constData());
    QVERIFY(help.exitedWith(0));
    QVERIFY2(help.out.contains("--schedule <file>"), help.out.constData());
    const QByteArray words = help.out.simplified();
    QVERIFY2(words.contains("refused with status 2")
                 && words.contains("symbolic link is followed only to a regular "
                                   "file of the user's own"),
             help.out.constData());
    QVERIFY(help.out.contains("--version"));
    for (const char *option :
         {"--share <url>", "--share-password-file <file>", "--share-ca-file <file>", "--share-interval <seconds>"})
        QVERIFY2(help.out.contains(option), option);
    QVERIFY2(words.contains("Without --share nothing is sent or fetched"), help.out.constData());
    QVERIFY(!QFileInfo::exists(path));
}

void TestSchedule::shareOptionsAreRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("passwordFile");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<int>("interval");
    const QString office = QStringLiteral("https://crane@127.0.0.1:1/dav/site/");
    QTest::newRow("no sharing") << QStringList{"sitescheduler", "--schedule", "a.db"} << ""
                                << ""
                                << "" << 60000;
    QTest::newRow("as the kiosk's drop-in adds it")
        << QStringList{"sitescheduler", "--kiosk", "--schedule", "/var/lib/sitescheduler/schedule.db",
                       "--share",       office}
        << office << ""
        << "" << 60000;
    QTest::newRow("every option, with =") << QStringList{"sitescheduler",
                                                         "--schedule=a.db",
                                                         "--share=" + office,
                                                         "--share-password-file=/etc/sitescheduler/share-password",
                                                         "--share-ca-file=/etc/sitescheduler/office.pem",
                                                         "--share-interval=300"}
                                          << office << "/etc/sitescheduler/share-password"
                                          << "/etc/sitescheduler/office.pem" << 300000;
    QTest::newRow("shortest interval") << QStringList{"sitescheduler", "--schedule",       "a.db", "--share",
                                                      office,          "--share-interval", "5"}
                                       << office << ""
                                       << "" << 5000;
    QTest::newRow("longest interval, a day")
        << QStringList{"sitescheduler", "--schedule", "a.db", "--share", office, "--share-interval", "86400"} << office
        << ""
        << "" << 86400000;
    QTest::newRow("interval with a leading zero")
        << QStringList{"sitescheduler", "--schedule", "a.db", "--share", office, "--share-interval", "090"} << office
        << ""
        << "" << 90000;
}

void TestSchedule::shareOptionsAreRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, address);
    QFETCH(QString, passwordFile);
    QFETCH(QString, caFile);
    QFETCH(int, interval);
    const CommandLine options(arguments);
    QCOMPARE(options.shareAddress(), address);
    QCOMPARE(options.sharePasswordFile(), passwordFile);
    QCOMPARE(options.shareCaFile(), caFile);
    QCOMPARE(options.shareInterval(), interval);
}

void TestSchedule::sharingProgramStarts_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("the address alone, the password a credential") << QStringList{};
    QTest::newRow("every option") << QStringList{"--share-password-file", "password", "--share-ca-file", "office.pem",
                                                 "--share-interval",      "5"};
}

// A command line that shares is taken: the program starts, keeps its
// schedule and ends as systemd stops it. The collection is a loopback port
// that the test listens on and never answers, so nothing leaves the
// machine; the password is never shown.
void TestSchedule::sharingProgramStarts()
{
    QFETCH(QStringList, options);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), length), 0);
    QCOMPARE(::listen(listener, 8), 0);
    QCOMPARE(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const QByteArray secret("kiosk-secret-5831");
    QDir(folder->path()).mkdir(QStringLiteral("credentials"));
    for (const QString &name : {QStringLiteral("password"), QStringLiteral("credentials/share-password")}) {
        writeFile(folder->filePath(name), secret + '\n');
        QVERIFY(QFile::setPermissions(folder->filePath(name), QFile::ReadOwner | QFile::WriteOwner));
    }
    // A certificate that the program is told to trust, made once for this
    // test by openssl for a hundred years.
    writeFile(folder->filePath(QStringLiteral("office.pem")),
              "-----BEGIN CERTIFICATE-----\n"
              "MIIBpTCCAUqgAwIBAgIUeZoRamyjDdY8vRPDYIii7TTjXT8wCgYIKoZIzj0EAwIw\n"
              "GTEXMBUGA1UEAwwOb2ZmaWNlLmV4YW1wbGUwIBcNMjYxMjI2MDE1MjQ0WhgPMjEy\n"
              "NjEyMDIwMTUyNDRaMBkxFzAVBgNVBAMMDm9mZmljZS5leGFtcGxlMFkwEwYHKoZI\n"
              "zj0CAQYIKoZIzj0DAQcDQgAEXUj9GjGIaFrL+cPJTH4sR8RHIqFgvlLaIkZNEn9j\n"
              "FsHUyoyMBNZTwAuSgNKeLBAB5FHMGFsFlyztUhbt8MBiXaNuMGwwHQYDVR0OBBYE\n"
              "FOanlsKckP7w7StMdwASjmLvLXboMB8GA1UdIwQYMBaAFOanlsKckP7w7StMdwAS\n"
              "jmLvLXboMA8GA1UdEwEB/wQFMAMBAf8wGQYDVR0RBBIwEIIOb2ZmaWNlLmV4YW1w\n"
              "bGUwCgYIKoZIzj0EAwIDSQAwRgIhANz0cd6Bd9kQyn0Dgqfkc1iDDQpp6X1CArxs\n"
              "RNpXmh2aAiEArNAmhycgJBHBWgnzf+Mt+4Lk80mjF0AC2P7/vZirUqs=\n"
              "-----END CERTIFICATE-----\n");
    for (QString &option : options) {
        if (option == QLatin1String("password") || option == QLatin1String("office.pem"))
            option = folder->filePath(option);
    }
    const QString collection = QStringLiteral("http://crane@127.0.0.1:%1/dav/site/").arg(ntohs(address.sin_port));
    Child program(QStringLiteral(PROGRAM_PATH),
                  QStringList{"-platform", "offscreen", "--schedule", path, "--share", collection} + options,
                  {"CREDENTIALS_DIRECTORY=" + QFile::encodeName(folder->filePath(QStringLiteral("credentials")))});
    QVERIFY(program.pid > 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path + "-wal"), Child::limit(5000));
    QCOMPARE(::kill(program.pid, SIGTERM), 0);
    QVERIFY2(program.finish(), program.failure().constData());
    QVERIFY2(program.exitedWith(0), program.err.constData());
    QVERIFY2(!(program.out + program.err).contains(secret), (program.out + program.err).constData());
}

// The program itself, given a schedule of a newer version: it says so at
// the command line too, moves the file aside, keeps a new schedule in its
// place and, stopped as systemd stops the kiosk, closes it whole.
void TestSchedule::programKeepsInTheFileItIsGiven()
{
    makeDatabase(path, {"PRAGMA user_version=2"});
    const QByteArray before = contentsOf(path);
    Child program(QStringLiteral(PROGRAM_PATH), {"-platform", "offscreen", "--schedule", path}, {});
    QVERIFY(program.pid > 0);
    const auto aside = [this] { return QDir(folder->path()).entryList({"schedule.db.unusable-*"}); };
    QTRY_VERIFY_WITH_TIMEOUT(aside().size() == 1 && QFileInfo::exists(path + "-wal"), Child::limit(5000));
    QCOMPARE(::kill(program.pid, SIGTERM), 0);
    QVERIFY2(program.finish(), program.failure().constData());
    QVERIFY2(program.exitedWith(0), program.err.constData());
    QVERIFY2(program.err.contains("could not be used"), program.err.constData());
    QCOMPARE(contentsOf(folder->filePath(aside().constFirst())), before);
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
    QTest::newRow("newer schema") << "newer"
                                  << "newer version";
    // Schedules of this version whose tables are not this version's: every
    // write to them would fail.
    const QString shape = "tables are not as this version makes them";
    QTest::newRow("ids not unique") << "CREATE TABLE event (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL, "
                                       "type TEXT NOT NULL, day TEXT NOT NULL, start_hour INTEGER NOT NULL, "
                                       "end_hour INTEGER NOT NULL, location TEXT NOT NULL)"
                                    << shape;
    QTest::newRow("events a view") << "CREATE VIEW event AS SELECT 1 AS seq, 'x' AS id" << shape;
    QTest::newRow("a column missing") << "CREATE TABLE event (seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL "
                                         "UNIQUE, type TEXT NOT NULL, day TEXT NOT NULL, start_hour INTEGER NOT NULL, "
                                         "end_hour INTEGER NOT NULL)"
                                      << shape;
    QTest::newRow("a trigger added") << "trigger" << shape;
    QTest::newRow("a trigger on a table of sharing") << "shared trigger" << shape;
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
    } else if (kind == "newer") {
        makeDatabase(path, {"PRAGMA user_version=2"});
    } else if (kind == "trigger") {
        writeSchedule(path, 3);
        makeDatabase(path, {"CREATE TRIGGER dropped AFTER INSERT ON event BEGIN DELETE FROM event; END"});
    } else if (kind == "shared trigger") {
        writeSchedule(path, 3);
        makeDatabase(path,
                     {"CREATE TABLE share_queue (uid TEXT)",
                      "CREATE TRIGGER dropped AFTER INSERT ON share_queue BEGIN DELETE FROM event; END"});
    } else {
        makeDatabase(path, {kind, "PRAGMA user_version=1"});
    }
    const QByteArray before = contentsOf(path);
    const QByteArray logBefore = contentsOf(path + "-wal");

    const QString aside = path + ".unusable-20310514T100000";
    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    const QString notice = takeNotice();
    QVERIFY2(notice.contains(said), qPrintable(notice));
    QVERIFY2(notice.contains("set aside, unchanged, as " + aside), qPrintable(notice));
    // What became of the old file's events, and how to have them again.
    QVERIFY2(notice.contains("Its events are not in the new schedule"), qPrintable(notice));
    QVERIFY2(notice.contains("start it with --schedule " + aside), qPrintable(notice));
    QVERIFY(panel(program->window).isEmpty());

    // The new, empty schedule keeps what is made now.
    QVERIFY(add(program->window, {0, Today, 11, 12}));
    QVERIFY(!noticeShown());
    program.reset();
    QCOMPARE(rowsIn(path), QStringList{"Heavy lifting 2031-05-14 11-12"});
    QCOMPARE(contentsOf(aside), before);
    QCOMPARE(contentsOf(aside + "-wal"), logBefore);
    // Nothing of the old file is left beside the new one, and nothing new
    // beside the old one.
    QStringList expected{"schedule.db", "schedule.db.unusable-20310514T100000"};
    if (kind == "damaged log")
        expected << "schedule.db.unusable-20310514T100000-wal";
    QCOMPARE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), expected);
}

void TestSchedule::asideNameSaysWhen_data()
{
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("name");
    QTest::newRow("afternoon") << QTime(14, 15) << "schedule.db.unusable-20310514T141500";
    QTest::newRow("just after midnight") << QTime(0, 5, 9) << "schedule.db.unusable-20310514T000509";
    QTest::newRow("last second of the day") << QTime(23, 59, 59) << "schedule.db.unusable-20310514T235959";
}

// The name a file is moved aside under tells the hour on the clock of a
// whole day, so that files set aside twelve hours apart sort and differ.
void TestSchedule::asideNameSaysWhen()
{
    QFETCH(QTime, at);
    QFETCH(QString, name);
    clock->moveTo(QDateTime(Today, at));
    // A schedule of a newer version is one that is set aside.
    makeDatabase(path, {"PRAGMA user_version=2"});
    const QByteArray before = contentsOf(path);
    Types types;
    {
        ScheduleFile file(path);
        QVERIFY(file.open(types.catalogue.model()).isEmpty());
        QVERIFY2(file.notice().contains(folder->filePath(name)), qPrintable(file.notice()));
    }
    QCOMPARE(QDir(folder->path()).entryList({"schedule.db.unusable-*"}), QStringList{name});
    QCOMPARE(contentsOf(folder->filePath(name)), before);
}

void TestSchedule::pathIsRefusedAtStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("folder") << "folder"
                            << "is a folder";
    QTest::newRow("named pipe") << "fifo"
                                << "named pipe";
    QTest::newRow("device") << "/dev/null"
                            << "is a device";
    QTest::newRow("socket") << "socket"
                            << "is a socket";
    QTest::newRow("text file") << "text"
                               << "does not begin as an SQLite database";
    QTest::newRow("link to a folder") << "link folder"
                                      << "not to a regular file";
    QTest::newRow("link to a named pipe") << "link fifo"
                                          << "not to a regular file";
    QTest::newRow("link to a device") << "link /dev/zero"
                                      << "not to a regular file";
    QTest::newRow("link to another user's file") << "link foreign"
                                                 << "not to a regular file of the user's own";
    QTest::newRow("dangling link") << "link nowhere"
                                   << "link to a file that does not exist";
    QTest::newRow("253-character name") << "long"
                                        << "name is too long";
    QTest::newRow("missing folder") << "missing"
                                    << "does not exist";
}

// The program refuses, at its start and before any window, whatever is not
// a place for a schedule, and leaves it and its folder as they were: nothing
// renamed, created or written. None of them makes it wait.
void TestSchedule::pathIsRefusedAtStart()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QString other = folder->filePath("other");
    QString given = path;
    int listening = -1;
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
        writeFile(path + "/inside", "kept");
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind.startsWith('/')) {
        given = kind;
    } else if (kind == "socket") {
        listening = listenAt(path);
        QVERIFY(listening >= 0);
    } else if (kind == "text") {
        writeFile(path, "Monday: crane at 9\n");
    } else if (kind.startsWith("link ")) {
        const QString to = kind.mid(5);
        QString target = to.startsWith('/') ? to : other;
        if (to == "folder")
            QVERIFY(QDir().mkdir(other));
        else if (to == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
        else if (to == "foreign")
            writeSchedule(other, 2);
        if (to == "foreign" && ::chown(QFile::encodeName(other).constData(), geteuid() + 1, getegid()) != 0)
            QSKIP("no file of another user can be made here");
        QVERIFY(QFile::link(target, path));
    } else if (kind == "long") {
        given = folder->filePath(QString(253, 'a'));
    } else {
        given = folder->filePath("no such folder/schedule.db");
    }
    const QStringList before = snapshot(folder->path());

    Child program(QStringLiteral(PROGRAM_PATH), {"-platform", "offscreen", "--schedule", given}, {});
    QVERIFY(program.finish());
    if (listening >= 0)
        ::close(listening);
    QVERIFY2(program.exitedWith(2), program.err.constData());
    // One line of the program's own, besides what the toolkit may say.
    QList<QByteArray> told;
    for (const QByteArray &line : program.err.split('\n')) {
        if (line.startsWith("sitescheduler: "))
            told << line;
    }
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.constFirst().contains(said.toUtf8()) && told.constFirst().contains("choose another file"),
             program.err.constData());
    QCOMPARE(snapshot(folder->path()), before);
    for (const char *companion : {"-wal", "-shm", "-journal"}) {
        QVERIFY(!QFileInfo::exists(given + companion) && !QFileInfo::exists(other + companion));
        QVERIFY(!kind.contains("/dev/") || !QFileInfo::exists(kind.mid(kind.indexOf('/')) + companion));
    }
}

void TestSchedule::fileIsLeftAsItIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("another program's database") << "foreign"
                                                << "database of another program";
    QTest::newRow("no permission to read") << "unreadable" << deniedToThisUser() + ", whom the program runs as";
}

// A file that is not a schedule of ours, or that may not be read, is left
// where it is, as it is; nothing is kept, and the person is told why.
void TestSchedule::fileIsLeftAsItIs()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    HeldToFileModes modes;
    if (kind == "foreign") {
        makeDatabase(path, {"CREATE TABLE contacts (name TEXT)"});
    } else {
        if (!modes.held())
            QSKIP("root without the capability to drop its file access override: no unreadable file can be made");
        writeSchedule(path, 3);
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    const QStringList before = snapshot(folder->path());
    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    const QString notice = takeNotice();
    QVERIFY2(notice.contains(said) && notice.contains("left where it is"), qPrintable(notice));
    QVERIFY(add(program->window, {0, Today, 9, 10}));
    QVERIFY(!noticeShown());
    program.reset();
    QCOMPARE(snapshot(folder->path()), before);
}

// A link to a regular file of the user's own stands for that file: the
// schedule, and what SQLite keeps beside it, are kept there.
void TestSchedule::linkToOwnFileIsFollowed()
{
    const QString target = folder->filePath("kept/real.db");
    QVERIFY(QDir().mkdir(folder->filePath("kept")));
    writeSchedule(target, 2);
    QVERIFY(QFile::link(target, path));
    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QVERIFY(!noticeShown());
    QVERIFY(add(program->window, {1, Today, 9, 10}));
    program.reset();
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(rowsIn(target), (QStringList{nthText(0), nthText(1), "Concrete pouring 2031-05-14 9-10"}));
    QCOMPARE(QDir(folder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System),
             (QStringList{"kept", "schedule.db"}));
}

// A new schedule, and the log beside it, may be read by its user alone,
// whatever the umask.
void TestSchedule::newScheduleIsPrivate()
{
    const mode_t umaskBefore = ::umask(022);
    auto program = std::make_unique<Program>(path);
    QVERIFY(add(program->window, {0, Today, 9, 10}));
    struct stat file = {};
    struct stat log = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &file), 0);
    QCOMPARE(::stat(QFile::encodeName(path + "-wal").constData(), &log), 0);
    program.reset();
    ::umask(umaskBefore);
    QCOMPARE(file.st_mode & 0777, mode_t(0600));
    QCOMPARE(log.st_mode & 0777, mode_t(0600));
}

// A full disk, before the start, between two Accepts and in the middle of a
// write's pages: the schedule is read all the same and never set aside, the
// person is told that the disk is full, and what was kept stays kept. Run
// again in a program of its own, in a mount namespace of its own, on a
// small tmpfs.
void TestSchedule::fullDiskLosesNothing()
{
    if (!qEnvironmentVariableIsSet("SCHEDULE_SMALL_DISK")) {
        QByteArray output;
        const SmallDisk result = onSmallDisk(folder->path(), "fullDiskLosesNothing", &output);
        if (result == SmallDisk::Unavailable)
            QSKIP(qPrintable("no tmpfs could be mounted here: " + QString::fromLocal8Bit(output)));
        QVERIFY2(result == SmallDisk::Passed, output.constData());
        return;
    }
    path = qEnvironmentVariable("SCHEDULE_SMALL_DISK") + "/schedule.db";
    const QString filler = qEnvironmentVariable("SCHEDULE_SMALL_DISK") + "/filler";
    writeSchedule(path, 3);
    fillDisk(filler, 0);

    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QVERIFY(!noticeShown());
    // The first kept event is today's, and over by now.
    QCOMPARE(view(program->window, {Today}).constFirst().count('\n'), 1);
    QVERIFY(add(program->window, {1, Today, 9, 10}));
    QString notice = takeNotice();
    QVERIFY2(notice.contains("the disk is full"), qPrintable(notice));

    QVERIFY(QFile::remove(filler));
    QVERIFY(add(program->window, {0, Today, 11, 12}));
    QVERIFY(!noticeShown());
    // A page's room: the next write's first page goes in, its second does
    // not.
    fillDisk(filler, 4096);
    QVERIFY(add(program->window, {1, Today, 13, 14}));
    notice = takeNotice();
    QVERIFY2(notice.contains("the disk is full"), qPrintable(notice));
    // Every Accept's event shows, kept or not.
    QCOMPARE(view(program->window, {Today}).constFirst().count('\n'), 4);
    program.reset();

    // Started again on the full disk: what was kept is all there.
    program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    notice = noticeShown() ? takeNotice() : QString();
    QVERIFY2(!notice.contains("could not be used") && !notice.contains("damaged"), qPrintable(notice));
    QCOMPARE(view(program->window, {Today}).constFirst().count('\n'), 3);
    program.reset();
    QVERIFY(QFile::remove(filler));
    QCOMPARE(rowsIn(path),
             (QStringList{nthText(0), nthText(1), nthText(2), "Concrete pouring 2031-05-14 9-10",
                          "Heavy lifting 2031-05-14 11-12"}));
    QCOMPARE(QDir(QFileInfo(path).path()).entryList({"*unusable*"}), QStringList());
}

// On a read-only disk the schedule is read and shown, the person is told
// that it cannot be written and why, and nothing there changes.
void TestSchedule::readOnlyDiskShowsTheSchedule()
{
    if (!qEnvironmentVariableIsSet("SCHEDULE_SMALL_DISK")) {
        QByteArray output;
        const SmallDisk result = onSmallDisk(folder->path(), "readOnlyDiskShowsTheSchedule", &output);
        if (result == SmallDisk::Unavailable)
            QSKIP(qPrintable("no tmpfs could be mounted here: " + QString::fromLocal8Bit(output)));
        QVERIFY2(result == SmallDisk::Passed, output.constData());
        return;
    }
    const QString disk = qEnvironmentVariable("SCHEDULE_SMALL_DISK");
    path = disk + "/schedule.db";
    writeSchedule(path, 3);
    QCOMPARE(::mount(nullptr, QFile::encodeName(disk).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const QStringList before = snapshot(disk);

    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QString notice = takeNotice();
    QVERIFY2(notice.contains("cannot be written for now: the disk it is on is read-only"), qPrintable(notice));
    QCOMPARE(view(program->window, {Today}).constFirst().count('\n'), 1);
    QVERIFY(add(program->window, {1, Today, 9, 10}));
    notice = takeNotice();
    QVERIFY2(notice.contains("not kept") && notice.contains("read-only"), qPrintable(notice));
    QCOMPARE(view(program->window, {Today}).constFirst().count('\n'), 2);
    program.reset();
    QCOMPARE(snapshot(disk), before);
}

// Single bits flipped in a real schedule, at places drawn from a fixed seed:
// every file that SQLite's full check finds damaged is set aside (or, when
// the flip is in its first bytes, refused as no SQLite file), and every
// other file opens, unless the flip made it another version's.
void TestSchedule::flippedBitsAreFound()
{
    const QString original = folder->filePath("original.db");
    writeSchedule(original, 300);
    const QByteArray bytes = contentsOf(original);
    QVERIFY(bytes.size() > 10 * 4096);
    const QString judged = folder->filePath("judged.db");
    std::mt19937 random(20261225u);
    Types types;
    int found = 0, setAside = 0, refused = 0, opened = 0, otherVersion = 0, missed = 0, wronglySetAside = 0;
    for (int flip = 0; flip < 130; ++flip) {
        for (const QString &name : QDir(folder->path()).entryList({"schedule.db*", "judged.db*"}))
            QVERIFY(QFile::remove(folder->filePath(name)));
        QByteArray flipped = bytes;
        const int at = int(random() % unsigned(bytes.size()));
        flipped[at] = char(flipped.at(at) ^ (1 << (random() % 8)));
        writeFile(path, flipped);
        writeFile(judged, flipped);
        bool damaged = true;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("judge"));
            database.setDatabaseName(QUrl::fromLocalFile(judged).toString() + "?immutable=1");
            database.setConnectOptions("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
            if (database.open()) {
                QSqlQuery query(database);
                damaged = !query.exec("PRAGMA integrity_check") || !query.next() || query.value(0).toString() != "ok";
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("judge"));
        found += damaged;

        ScheduleFile file(path);
        const QList<MEvent *> events = file.open(types.catalogue.model());
        qDeleteAll(events);
        const QString notice = file.notice();
        const bool aside = !QDir(folder->path()).entryList({"schedule.db.unusable-*"}).isEmpty();
        const bool refusedHere = notice.contains("cannot hold the schedule");
        const bool versioned = notice.contains("newer version") || notice.contains("another program");
        setAside += aside;
        refused += refusedHere;
        otherVersion += versioned && !damaged;
        opened += !aside && !refusedHere && !versioned;
        if (damaged && !aside && !refusedHere) {
            qWarning("byte %d: damage that the program took: %s", at, qPrintable(notice));
            ++missed;
        }
        if (!damaged && aside && !versioned) {
            qWarning("byte %d: a whole file set aside: %s", at, qPrintable(notice));
            ++wronglySetAside;
        }
    }
    qInfo("130 flips: %d found by integrity_check, %d set aside, %d refused as no SQLite file, %d opened, "
          "%d of another version, %d damaged ones taken, %d whole ones set aside",
          found, setAside, refused, opened, otherVersion, missed, wronglySetAside);
    QCOMPARE(missed, 0);
    QCOMPARE(wronglySetAside, 0);
    QVERIFY(found > 0 && opened > 0);
}

// Hours and days that no Accept makes, written past the program: those
// events are not shown, the person is told how many, and the file keeps
// them as they are.
void TestSchedule::eventsOutOfRangeAreLeftOut()
{
    writeSchedule(path, 4);
    makeDatabase(path,
                 {"UPDATE event SET start_hour = 1000000000000 WHERE seq = 1",
                  "UPDATE event SET end_hour = -1 WHERE seq = 2", "UPDATE event SET day = '2031-13-45' WHERE seq = 3"});
    const QStringList before = rowsIn(path);
    Types types;
    {
        ScheduleFile file(path);
        const QList<MEvent *> events = file.open(types.catalogue.model());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.constFirst()->date(), Today.addDays(3));
        QVERIFY2(file.notice().contains("those 3 are not shown"), qPrintable(file.notice()));
        qDeleteAll(events);
    }
    QCOMPARE(rowsIn(path), before);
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

// A file that another process holds is named with that process, so that
// the person can tell which program to end.
void TestSchedule::holderIsNamed()
{
    writeSchedule(path, 2);
    Child holder(QCoreApplication::applicationFilePath(), {}, {"SCHEDULE_HOLD_CHILD=" + QFile::encodeName(path)});
    QVERIFY2(holder.pid > 0, holder.failure().constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path + ".held"), Child::limit(5000));

    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    const QString notice = takeNotice();
    QVERIFY2(notice.contains(QStringLiteral("in use: another program (process %1) holds it").arg(holder.pid)),
             qPrintable(notice));
    QVERIFY(panel(program->window).isEmpty());
}

void TestSchedule::failedWriteIsTriedAgain_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("disk full") << "full"
                               << "not kept";
    QTest::newRow("read-only file") << "read-only file" << deniedToThisUser();
    QTest::newRow("read-only folder, file removed") << "read-only" << deniedToThisUser();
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

// A kill loses nothing that the kernel was given, but a power cut loses
// what was not synced: the program is run again with every sync it makes
// counted (see syncprobe.cpp), and each step it takes is written between
// them. A new file's folder is synced once the file is there, and each
// Accept syncs the log before it returns.
void TestSchedule::everyAcceptReachesTheDisk()
{
    const QByteArray log = qgetenv("SYNC_PROBE_LOG");
    const auto step = [&log](const QByteArray &aName) {
        QFile file(QFile::decodeName(log));
        QVERIFY(file.open(QIODevice::Append));
        file.write("step " + aName + '\n');
    };
    if (qEnvironmentVariableIsSet("SCHEDULE_SYNC_CHILD")) {
        path = qEnvironmentVariable("SCHEDULE_SYNC_CHILD");
        Types types;
        std::vector<std::unique_ptr<Event>> made;
        ScheduleFile file(path);
        step("open");
        QVERIFY(file.open(types.catalogue.model()).isEmpty());
        QVERIFY2(file.notice().isEmpty(), qPrintable(file.notice()));
        for (int n = 0; n < 3; ++n) {
            step("accept" + QByteArray::number(n));
            made.push_back(std::make_unique<Event>());
            fillNth(made.back().get(), types.catalogue.model(), n);
            QVERIFY(file.keep(made.back().get()));
        }
        step("end");
        return;
    }
#ifndef SYNC_PROBE_PATH
    QSKIP("no preloaded library can count the syncs in this build");
#else
    const QString logPath = folder->filePath(QStringLiteral("syncs.log"));
    const QString schedule = folder->filePath(QStringLiteral("kept/schedule.db"));
    QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("kept")));
    Child child(QCoreApplication::applicationFilePath(), {"everyAcceptReachesTheDisk"},
                {"LD_PRELOAD=" SYNC_PROBE_PATH, "SYNC_PROBE_LOG=" + QFile::encodeName(logPath),
                 "SCHEDULE_SYNC_CHILD=" + QFile::encodeName(schedule)});
    QVERIFY2(child.finish(), child.failure().constData());
    QVERIFY2(child.exitedWith(0), child.out.constData());
    // What each step synced, by the file's name within the folder: "." for
    // the folder itself.
    QMap<QString, QStringList> synced;
    QString current;
    const QString keptFolder = QFileInfo(schedule).absolutePath();
    for (const QByteArray &line : contentsOf(logPath).split('\n')) {
        if (line.startsWith("step ")) {
            current = QString::fromUtf8(line.mid(5));
            synced[current];
            continue;
        }
        const QString syncedPath = QFile::decodeName(line.mid(line.indexOf(' ') + 1));
        if (syncedPath == keptFolder)
            synced[current] << QStringLiteral(".");
        else if (syncedPath.startsWith(keptFolder + '/'))
            synced[current] << syncedPath.mid(keptFolder.size() + 1);
    }
    QVERIFY2(synced.contains("end"), "the program did not take every step");
    // SQLite syncs the folder when it makes its log, before the file is
    // whole; only a sync after the file's own is sure to keep its name.
    const QStringList opening = synced.value("open");
    QVERIFY2(
        !opening.isEmpty() && opening.last() == ".",
        qPrintable("the new file's folder was not synced after the file; the opening synced: " + opening.join(", ")));
    for (int n = 0; n < 3; ++n) {
        const QStringList accepted = synced.value("accept" + QString::number(n));
        QVERIFY2(accepted.contains("schedule.db-wal"),
                 qPrintable(QStringLiteral("Accept %1 returned before the log was synced; it synced: %2")
                                .arg(n)
                                .arg(accepted.isEmpty() ? QStringLiteral("nothing") : accepted.join(", "))));
    }
#endif
}

void TestSchedule::failedEditIsTriedAgain_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("disk full") << "full";
    QTest::newRow("read-only folder, file removed") << "read-only";
}

// Changes and removals that could not be written wait, as events do: the
// next write that succeeds leaves the file as the run holds its events, the
// kept ones under their ids and in their places, and those still waiting
// with their last values.
void TestSchedule::failedEditIsTriedAgain()
{
    QFETCH(QString, kind);
    HeldToFileModes modes;
    if (kind != "full" && !modes.held())
        QSKIP("root without the capability to drop its file access override: nothing read-only can be made");
    writeSchedule(path, 3);
    QStringList ids;
    rowsIn(path, &ids);
    Types types;
    const QAbstractItemModel *model = types.catalogue.model();
    std::vector<std::unique_ptr<Event>> made;
    for (int n = 3; n < 6; ++n) {
        made.push_back(std::make_unique<Event>());
        fillNth(made.back().get(), model, n);
    }
    {
        ScheduleFile file(path);
        const QList<MEvent *> kept = file.open(model);
        QCOMPARE(kept.size(), 3);
        const QFileDevice::Permissions folderMode = QFile::permissions(folder->path());
        rlimit unlimited{};
        getrlimit(RLIMIT_FSIZE, &unlimited);
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
        if (kind == "full") {
            // The file's log, which every write grows, may grow no further.
            rlimit full = unlimited;
            full.rlim_cur = rlim_t(QFileInfo(path + "-wal").size());
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        } else {
            QVERIFY(QFile::remove(path));
            QFile::remove(path + "-wal");
            QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        const bool keptWhileFailing = file.keep(made[0].get()) || file.keep(made[1].get());
        kept[0]->setTime(1, 2);
        const bool changedWhileFailing = file.change(kept[0]);
        const bool removedWhileFailing = file.remove(kept[1]);
        made[0]->setTime(3, 23);
        const bool waitingChanged = file.change(made[0].get());
        const bool waitingRemoved = file.remove(made[1].get());
        QVERIFY(file.failure().contains(path));
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, ignored);
        QVERIFY(QFile::setPermissions(folder->path(), folderMode));
        QVERIFY(!keptWhileFailing);
        QVERIFY(!changedWhileFailing);
        QVERIFY(!removedWhileFailing);
        QVERIFY(!waitingChanged);
        QVERIFY(!waitingRemoved);

        QVERIFY(file.keep(made[2].get()));
        qDeleteAll(kept);
    }
    QStringList idsAfter;
    QCOMPARE(rowsIn(path, &idsAfter),
             (QStringList{"Heavy lifting 2031-05-14 1-2", nthText(2), "Concrete pouring 2031-05-17 3-23", nthText(5)}));
    QCOMPARE(idsAfter.mid(0, 2), (QStringList{ids.at(0), ids.at(2)}));
}

// Run again in a program of its own that finds no SQL driver (see main).
void TestSchedule::withoutDriverNothingIsKept()
{
    if (!qEnvironmentVariableIsSet("SCHEDULE_WITHOUT_DRIVER")) {
        Child child(QCoreApplication::applicationFilePath(), {"withoutDriverNothingIsKept"},
                    {"SCHEDULE_WITHOUT_DRIVER=" + QFile::encodeName(path)});
        QVERIFY2(child.finish(), child.failure().constData());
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

void TestSchedule::editsLastAndShowEverywhere_data()
{
    QTest::addColumn<QList<Planned>>("events");
    QTest::addColumn<Edit>("change");
    QTest::addColumn<QStringList>("panelAfter");
    QTest::addColumn<QList<QDate>>("days");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::addColumn<QList<bool>>("markedAfter");
    QTest::addColumn<QList<Planned>>("rowsAfter");
    // The file's row that goes, -1 for none.
    QTest::addColumn<int>("removedRow");

    const QDate later = Today.addDays(2);
    const QDate yesterday = Today.addDays(-1);
    const Planned lifting{0, Today, 9, 17};
    const Planned pouring{1, Today, 11, 12};
    const Planned laterLifting{0, later, 7, 8};
    const Planned pastPouring{1, yesterday, 20, 22};
    const Planned nothing{0, QDate(), 0, 0};
    using K = EditKind;

    QTest::newRow("remove the only event of a day")
        << QList<Planned>{lifting, laterLifting} << Edit{K::Remove, laterLifting, 0, nothing, false}
        << QStringList{panelRow(lifting)} << QList<QDate>{Today, later} << QStringList{details({lifting}), QString()}
        << QList<bool>{true, false} << QList<Planned>{lifting} << 1;
    QTest::newRow("remove one of several")
        << QList<Planned>{lifting, laterLifting, pouring} << Edit{K::Remove, lifting, 0, nothing, true}
        << QStringList{panelRow(pouring)} << QList<QDate>{Today, later}
        << QStringList{details({pouring}), details({laterLifting})} << QList<bool>{true, true}
        << QList<Planned>{laterLifting, pouring} << 0;
    QTest::newRow("remove an event of a past day")
        << QList<Planned>{pastPouring, lifting} << Edit{K::Remove, pastPouring, 0, nothing, false}
        << QStringList{panelRow(lifting)} << QList<QDate>{yesterday, Today}
        << QStringList{QString(), details({lifting})} << QList<bool>{false, true} << QList<Planned>{lifting} << 0;

    const Planned poured{1, Today, 9, 17};
    QTest::newRow("change the type") << QList<Planned>{lifting, pouring} << Edit{K::Change, lifting, 0, poured, true}
                                     << QStringList{panelRow(poured), panelRow(pouring)} << QList<QDate>{Today}
                                     << QStringList{details({poured, pouring})} << QList<bool>{true}
                                     << QList<Planned>{poured, pouring} << -1;
    const Planned moved{0, Today.addDays(3), 9, 17};
    QTest::newRow("change the day") << QList<Planned>{lifting, pouring} << Edit{K::Change, lifting, 0, moved, true}
                                    << QStringList{panelRow(pouring)} << QList<QDate>{Today, moved.day}
                                    << QStringList{details({pouring}), details({moved})} << QList<bool>{true, true}
                                    << QList<Planned>{moved, pouring} << -1;
    QTest::newRow("change the only event's day")
        << QList<Planned>{laterLifting, lifting} << Edit{K::Change, laterLifting, 0, {0, Today, 12, 14}, false}
        << QStringList{panelRow({0, Today, 12, 14}), panelRow(lifting)} << QList<QDate>{later, Today}
        << QStringList{QString(), details({{0, Today, 12, 14}, lifting})} << QList<bool>{false, true}
        << QList<Planned>{{0, Today, 12, 14}, lifting} << -1;
    const Planned rehoured{1, Today, 13, 15};
    QTest::newRow("change the hours") << QList<Planned>{lifting, pouring} << Edit{K::Change, pouring, 1, rehoured, true}
                                      << QStringList{panelRow(lifting), panelRow(rehoured)} << QList<QDate>{Today}
                                      << QStringList{details({lifting, rehoured})} << QList<bool>{true}
                                      << QList<Planned>{lifting, rehoured} << -1;
    const Planned wholeDay{0, later, 0, 24};
    QTest::newRow("hours 0 and 24") << QList<Planned>{lifting, laterLifting}
                                    << Edit{K::Change, laterLifting, 0, wholeDay, true}
                                    << QStringList{panelRow(lifting)} << QList<QDate>{later}
                                    << QStringList{details({wholeDay})} << QList<bool>{true}
                                    << QList<Planned>{lifting, wholeDay} << -1;
    const Planned fromWholeDay{1, later, 5, 6};
    QTest::newRow("hours from 0 and 24") << QList<Planned>{wholeDay} << Edit{K::Change, wholeDay, 0, fromWholeDay, true}
                                         << QStringList{} << QList<QDate>{later} << QStringList{details({fromWholeDay})}
                                         << QList<bool>{true} << QList<Planned>{fromWholeDay} << -1;
    const Planned pouredToday{1, Today, 20, 22};
    QTest::newRow("a past event moved to today")
        << QList<Planned>{pastPouring} << Edit{K::Change, pastPouring, 0, pouredToday, false}
        << QStringList{panelRow(pouredToday)} << QList<QDate>{yesterday, Today}
        << QStringList{QString(), details({pouredToday})} << QList<bool>{false, true} << QList<Planned>{pouredToday}
        << -1;

    // Left at any step, the event stays as it was, whatever the chain was
    // given before.
    const Planned other{0, later, 3, 4};
    const struct
    {
        const char *name;
        EditKind kind;
    } backs[] = {{"back on the event screen", K::BackOnEvent},
                 {"back on the question", K::BackOnQuestion},
                 {"back on the type picker", K::BackOnType},
                 {"back on the date picker", K::BackOnDate},
                 {"back on the time editor", K::BackOnTime}};
    for (const auto &back : backs) {
        QTest::newRow(back.name) << QList<Planned>{lifting, pouring} << Edit{back.kind, pouring, 1, other, true}
                                 << QStringList{panelRow(lifting), panelRow(pouring)} << QList<QDate>{Today, later}
                                 << QStringList{details({lifting, pouring}), QString()} << QList<bool>{true, false}
                                 << QList<Planned>{lifting, pouring} << -1;
    }
    QTest::newRow("a past event's own day refused")
        << QList<Planned>{pastPouring} << Edit{K::OwnPastDay, pastPouring, 0, nothing, true} << QStringList{}
        << QList<QDate>{yesterday} << QStringList{details({pastPouring})} << QList<bool>{true}
        << QList<Planned>{pastPouring} << -1;
}

// A change or a removal shows in the day details, under "Today" and on the
// calendar's marks, is in the file under the event's own id and in its place,
// and is what a restart shows.
void TestSchedule::editsLastAndShowEverywhere()
{
    QFETCH(QList<Planned>, events);
    QFETCH(Edit, change);
    QFETCH(QStringList, panelAfter);
    QFETCH(QList<QDate>, days);
    QFETCH(QStringList, shownAfter);
    QFETCH(QList<bool>, markedAfter);
    QFETCH(QList<Planned>, rowsAfter);
    QFETCH(int, removedRow);

    writeSchedule(path, events);
    QStringList ids;
    rowsIn(path, &ids);
    if (removedRow >= 0)
        ids.removeAt(removedRow);
    QStringList rows;
    for (const Planned &row : rowsAfter)
        rows << fileRow(row);

    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QVERIFY(edit(program->window, change));
    QVERIFY(!noticeShown());
    QCOMPARE(panel(program->window), panelAfter);
    QList<bool> marked;
    QCOMPARE(view(program->window, days, &marked), shownAfter);
    QCOMPARE(marked, markedAfter);
    program.reset();
    QStringList idsAfter;
    QCOMPARE(rowsIn(path, &idsAfter), rows);
    QCOMPARE(idsAfter, ids);

    program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QVERIFY(!noticeShown());
    QCOMPARE(panel(program->window), panelAfter);
    marked.clear();
    QCOMPARE(view(program->window, days, &marked), shownAfter);
    QCOMPARE(marked, markedAfter);
}

namespace {

QRect onScreen(const QWidget *aWidget)
{
    return QRect(aWidget->mapToGlobal(QPoint(0, 0)), aWidget->size());
}

}

// The question's buttons lie away from the event screen's Remove, so that a
// second tap where it was confirms nothing. (The kiosk, where every screen
// fills the display, is checked with the kiosk's tests.)
void TestSchedule::removalIsAskedAwayFromTheTap()
{
    auto program = std::make_unique<Program>(path);
    QVERIFY(QTest::qWaitForWindowExposed(&program->window));
    QVERIFY(add(program->window, {0, Today, 9, 17}));
    QRect tapped;
    const auto back = [](QWidget *aScreen) { clickButton(aScreen, "backButton"); };
    ModalScript script;
    script.when("ViewDialog", [](QWidget *calendar) { GuiTest::clickDay(GuiTest::calendarOf(calendar), Today); })
        .when("ShowInfoDialog",
              [](QWidget *day) { QTest::mouseClick(GuiTest::eventTargets(day).value(0), Qt::LeftButton); })
        .when("EventDialog",
              [&](QWidget *screen) {
                  QVERIFY(QTest::qWaitForWindowExposed(screen));
                  tapped = onScreen(child<QPushButton>(screen, "removeButton"));
                  clickButton(screen, "removeButton");
              })
        .when("RemoveDialog",
              [&](QWidget *question) {
                  QVERIFY(QTest::qWaitForWindowExposed(question));
                  for (const char *name : {"removeButton", "backButton"}) {
                      const QRect button = onScreen(child<QPushButton>(question, name));
                      QVERIFY2(!button.intersects(tapped), name);
                  }
                  clickButton(question, "backButton");
              })
        .when("EventDialog", back)
        .when("ShowInfoDialog", back)
        .when("ViewDialog", back);
    script.start();
    clickButton(&program->window, "viewButton");
    VERIFY_SCRIPT(script);
}

// Without a schedule nothing lasts, and the day details stay a list to read.
void TestSchedule::withoutScheduleDayDetailsOnlyList()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(add(window, {0, Today, 9, 17}));
    QVERIFY(add(window, {1, Today, 11, 12}));
    bool checked = false;
    ModalScript script;
    script.when("ViewDialog", [](QWidget *calendar) { GuiTest::clickDay(GuiTest::calendarOf(calendar), Today); })
        .when("ShowInfoDialog",
              [&](QWidget *day) {
                  QVERIFY(child<QLabel>(day, "dateLabel")->isVisible());
                  QCOMPARE(GuiTest::dayDetailsText(day), details({{0, Today, 9, 17}, {1, Today, 11, 12}}));
                  QVERIFY(!child<QWidget>(day, "eventList"));
                  QCOMPARE(day->findChildren<QPushButton *>().size(), 1);
                  checked = true;
                  clickButton(day, "backButton");
              })
        .when("ViewDialog", [](QWidget *calendar) { clickButton(calendar, "backButton"); });
    script.start();
    clickButton(&window, "viewButton");
    VERIFY_SCRIPT(script);
    QVERIFY(checked);
}

// Programs that make, change and remove events are killed at random
// moments, many at once, each on a file of its own, and a killed one's file
// is opened as the next program would open it: it holds the events as the
// steps that the program reported left them, or as the step it was killed
// in did. The moments and the steps come from fixed seeds; the moments fall
// on the start, the reading of what was kept and the writing alike.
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
        // The steps that the file holds, and the events they leave.
        int steps = 0;
        QStringList events;
        std::unique_ptr<Child> program;
    };
    std::vector<Lane> all(lanes);
    int lost = 0, unopened = 0, halves = 0, unkilled = 0, inWriting = 0;
    Types types;
    // One program in four is killed counted from its start, the others
    // counted from the opening of their file.
    const auto start = [](Lane &aLane) {
        QList<QByteArray> settings{"SCHEDULE_KILL_CHILD=" + QFile::encodeName(aLane.file),
                                   "SCHEDULE_KILL_AFTER_US=" + QByteArray::number(unsigned(aLane.random() % 50000)),
                                   "SCHEDULE_KILL_STEPS=" + QByteArray::number(aLane.steps)};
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
            QVERIFY2(lane.program->finish(), lane.program->failure().constData());
            int reported = lane.steps;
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
                QStringList kept;
                for (const MEvent *event : events)
                    kept << eventText(event);
                qDeleteAll(events);
                // The events after each step from the last file on, up to the
                // one the program was killed in.
                QList<QStringList> after{lane.events};
                for (int n = lane.steps; n <= reported; ++n)
                    after << afterStep(after.constLast(), n);
                const int shown = int(after.lastIndexOf(kept));
                if (shown < 0) {
                    qWarning("a file not as any of steps %d to %d left it: %s", lane.steps, reported + 1,
                             qPrintable(kept.join(QStringLiteral(", "))));
                    ++halves;
                    // The next program goes on from what the file holds.
                    lane.steps = reported;
                } else {
                    lost += qMax(0, reported - lane.steps - shown);
                    lane.steps += shown;
                }
                lane.events = kept;
            }
            ++done;
            // The file is closed by now: the next program finds it free.
            if (started < kills) {
                start(lane);
                ++started;
            }
        }
    }
    int events = 0, steps = 0;
    for (const Lane &lane : all) {
        events += int(lane.events.size());
        steps += lane.steps;
    }
    qInfo("%d kills, %d of them in the writing, %d steps and %d events kept, %d steps lost, %d files that would not "
          "open, %d files not as any step left them",
          kills, inWriting, steps, events, lost, unopened, halves);
    QCOMPARE(lost, 0);
    QCOMPARE(unopened, 0);
    QCOMPARE(halves, 0);
    QCOMPARE(unkilled, 0);
    // Most kills fell on the writing, not before it, however slowly the
    // machine writes.
    QVERIFY(inWriting > kills / 2);
    QVERIFY(events > 0);
}

// What the person did is told in the transaction that writes it, and only
// then: a write that fails tells nothing, and what came from outside is
// told as taken, not as the person's. The outbox's table in the file is no
// damage to it.
void TestSchedule::outboxIsToldInTheWritesTransaction()
{
    Types types;
    Event first;
    Event second;
    Event fleeting;
    for (Event *event : {&first, &second, &fleeting})
        fillNth(event, types.catalogue.model(), 0);
    {
        ScheduleFile file(path);
        QVERIFY(file.open(types.catalogue.model()).isEmpty());
        Outbox outbox(&file);
        file.sendThrough(&outbox);
        QVERIFY(file.keep(&first));
        const QString firstId = file.idOf(&first);
        QCOMPARE(outbox.told(), QStringList{"add " + firstId});

        outbox.failing = true;
        QVERIFY(!file.keep(&second));
        QVERIFY(!file.keep(&fleeting));
        QVERIFY(!file.remove(&fleeting));
        outbox.failing = false;
        first.setTime(5, 9);
        QVERIFY(file.change(&first));
        const QString secondId = file.idOf(&second);
        QCOMPARE(outbox.told(), (QStringList{"add " + firstId, "add " + secondId, "change " + firstId + " 5-9"}));

        first.setTime(6, 7);
        QVERIFY(file.takeChange(&first));
        QVERIFY(file.takeRemoval(&second));
        QCOMPARE(outbox.told().mid(3), (QStringList{"take " + firstId, "take " + secondId}));
        QVERIFY(file.remove(&first));
        QCOMPARE(outbox.told().last(), "remove " + firstId);
        file.sendThrough(nullptr);
    }
    ScheduleFile again(path);
    QVERIFY(again.open(types.catalogue.model()).isEmpty());
    QVERIFY(again.isKeeping());
    QCOMPARE(again.notice(), QString());
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("SCHEDULE_KILL_CHILD"))
        return keepUntilKilled(argc, argv);
    if (qEnvironmentVariableIsSet("SCHEDULE_HOLD_CHILD"))
        return holdUntilKilled(argc, argv);
    QApplication application(argc, argv);
    // The platform is loaded by now; no other plug-in is found from here on.
    if (qEnvironmentVariableIsSet("SCHEDULE_WITHOUT_DRIVER"))
        QCoreApplication::setLibraryPaths({});
    TestSchedule test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_schedule.moc"

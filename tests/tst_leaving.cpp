#include "kiosk/kioskmode.h"
#include "mainwindow.h"
#include "platform/unixsignals.h"
#include "schedule/schedulefile.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <memory>

#include "guitest.h"

using GuiTest::child;
using GuiTest::ModalScript;

namespace {

const QDate Today(2031, 5, 14);
// A second tap lands a little beside the first.
const QPoint Slip(2, 1);

// Taps away the message boxes that tell of the schedule, as a person does
// before going on; false if none came.
bool dismissBox()
{
    QMessageBox *box = nullptr;
    const bool came = QTest::qWaitFor(
        [&box] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) != nullptr; },
        GuiTest::ScreenWait);
    if (came)
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    return came;
}

// Taps Quit, reads the question it asks and answers Back; false if no
// question came.
bool askedOnQuit(QWidget *aWindow, QString *aQuestion)
{
    ModalScript asking;
    asking.when("LeaveDialog", [aQuestion](QWidget *leave) {
        *aQuestion = child<QLabel>(leave, "questionLabel")->text();
        GuiTest::clickButton(leave, "backButton");
    });
    asking.start();
    GuiTest::clickButton(aWindow, "exitButton");
    return QTest::qWaitFor([&asking] { return asking.over(); }, GuiTest::ScreenWait) && asking.finished();
}

// How the run's events stand when the program is to end.
enum class Keeping { NoSchedule, Kept, NotKept };
// How the program is asked to end: the window system's close box, Quit,
// or SIGTERM as systemd sends it.
enum class Ending { CloseBox, Quit, Termination };

}

Q_DECLARE_METATYPE(Keeping)
Q_DECLARE_METATYPE(Ending)

class TestLeaving : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void quitAsksFirst_data();
    void quitAsksFirst();
    void notKeptLineStaysUntilEventsAreKept_data();
    void notKeptLineStaysUntilEventsAreKept();
    void secondProgramOnTheFileSaysSo();
    void quitCountsEditsNotWritten_data();
    void quitCountsEditsNotWritten();
    void closingAsksWhenEventsWouldBeLost_data();
    void closingAsksWhenEventsWouldBeLost();

private:
    std::unique_ptr<GuiTest::PinnedClock> clock;
    std::unique_ptr<QTemporaryDir> folder;
};

void TestLeaving::init()
{
    clock = std::make_unique<GuiTest::PinnedClock>(QDateTime(Today, QTime(10, 30)));
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestLeaving::cleanup()
{
    folder.reset();
    clock.reset();
}

void TestLeaving::quitAsksFirst_data()
{
    QTest::addColumn<bool>("byFinger");
    QTest::addColumn<bool>("inKiosk");
    QTest::newRow("finger, in the kiosk") << true << true;
    QTest::newRow("mouse, in the kiosk") << false << true;
    QTest::newRow("finger, an event not kept") << true << false;
    QTest::newRow("mouse, an event not kept") << false << false;
}

// Quit in the kiosk, or with an event that could not be kept, asks first. A
// quick double tap on Quit leaves the question open; Back keeps the program
// running, and Leave then ends it.
void TestLeaving::quitAsksFirst()
{
    QFETCH(bool, byFinger);
    QFETCH(bool, inKiosk);
    const auto press = byFinger ? GuiTest::tapAt : GuiTest::clickAt;
    GuiTest::DoubleClickInterval generous(60000);
    std::unique_ptr<KioskMode> kiosk;
    if (inKiosk)
        kiosk = std::make_unique<KioskMode>(QGuiApplication::primaryScreen());
    // The schedule's folder goes once the file is open: nothing can be
    // written any more.
    const QString gone = folder->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(gone));
    ScheduleFile schedule(gone + QStringLiteral("/schedule.db"));
    MainWindow window;
    if (inKiosk) {
        window.askBeforeLeaving();
    } else {
        window.keepIn(&schedule);
        QVERIFY(QDir(gone).removeRecursively());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (!inKiosk) {
        QVERIFY(GuiTest::add(window, {0, Today, 11, 12}));
        QVERIFY2(dismissBox(), "the failed keep told nothing");
    }

    auto *quit = child<QPushButton>(&window, "exitButton");
    const QPoint spot = quit->mapToGlobal(quit->rect().center());
    QString question;
    bool stayed = false;
    QRect asked;
    ModalScript backing;
    backing.when("LeaveDialog", [&](QWidget *asking) {
        asked = asking->frameGeometry();
        press(spot + Slip);
        // A tap held back leaves nothing to come: a short wait for the
        // question to go, not QTRY's.
        stayed = !QTest::qWaitFor([&] { return QApplication::activeModalWidget() != asking || !window.isVisible(); },
                                  GuiTest::ScreenWait / 3);
        question = child<QLabel>(asking, "questionLabel")->text();
        GuiTest::clickButton(asking, "backButton");
    });
    backing.start();
    press(spot);
    QTRY_VERIFY(backing.over());
    VERIFY_SCRIPT(backing);
    QVERIFY2(stayed, "the second tap on Quit answered the question");
    QVERIFY2(question.contains(inKiosk ? "login" : "One event"), qPrintable(question));
    QVERIFY2(window.isVisible(), "Back ended the program");
    if (inKiosk)
        QCOMPARE(asked, QGuiApplication::primaryScreen()->geometry());

    ModalScript leaving;
    leaving.when("LeaveDialog", [](QWidget *asking) { GuiTest::clickButton(asking, "leaveButton"); });
    leaving.start();
    GuiTest::clickButton(&window, "exitButton");
    QTRY_VERIFY(leaving.over());
    VERIFY_SCRIPT(leaving);
    QTRY_VERIFY(!window.isVisible());
}

void TestLeaving::notKeptLineStaysUntilEventsAreKept_data()
{
    QTest::addColumn<bool>("inKiosk");
    QTest::newRow("desktop") << false;
    QTest::newRow("kiosk") << true;
}

// While events cannot be written, the main window says so, long after the
// box that told it has gone, and in the kiosk as large as the buttons'
// text. Once the folder is there the next event is kept with the one before
// it, the line goes, and Quit asks nothing.
void TestLeaving::notKeptLineStaysUntilEventsAreKept()
{
    QFETCH(bool, inKiosk);
    std::unique_ptr<KioskMode> kiosk;
    if (inKiosk)
        kiosk = std::make_unique<KioskMode>(QGuiApplication::primaryScreen());
    // The schedule's folder goes once the file is open, and comes back.
    const QString missing = folder->filePath(QStringLiteral("missing"));
    QVERIFY(QDir().mkpath(missing));
    ScheduleFile schedule(missing + QStringLiteral("/schedule.db"));
    MainWindow window;
    window.keepIn(&schedule);
    QVERIFY(QDir(missing).removeRecursively());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *line = child<QLabel>(&window, "notKeepingLabel");
    QVERIFY(GuiTest::add(window, {0, Today, 11, 12}));
    QVERIFY(dismissBox());
    QVERIFY2(line->isVisible(), "nothing on the main window says that the event is not kept");
    QVERIFY2(line->text().contains(missing), qPrintable(line->text()));
    QVERIFY2(window.rect().contains(QRect(line->mapTo(&window, QPoint()), line->size())),
             "the line lies off the screen");
    const auto *add = child<QPushButton>(&window, "addButton");
    QVERIFY(QFontInfo(line->font()).pixelSize() >= QFontInfo(add->font()).pixelSize());

    QVERIFY(QDir().mkpath(missing));
    QVERIFY(GuiTest::add(window, {1, Today, 13, 14}));
    QVERIFY(!line->isVisible());
    GuiTest::clickButton(&window, "exitButton");
    QVERIFY2(!QApplication::activeModalWidget(), "Quit asked with every event kept");
    QVERIFY(!window.isVisible());
}

// A second program on a file that the first holds keeps nothing: its main
// window says so for as long as it runs, and its Quit tells how many events
// would be lost.
void TestLeaving::secondProgramOnTheFileSaysSo()
{
    const QString path = folder->filePath(QStringLiteral("schedule.db"));
    ScheduleFile first(path);
    MainWindow firstWindow;
    firstWindow.keepIn(&first);
    QVERIFY(first.isKeeping());

    ScheduleFile second(path);
    MainWindow window;
    window.keepIn(&second);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(dismissBox());
    auto *line = child<QLabel>(&window, "notKeepingLabel");
    QVERIFY2(line->isVisible(), "nothing on the main window says that nothing is kept");
    QVERIFY2(line->text().contains("in use"), qPrintable(line->text()));
    QVERIFY(GuiTest::add(window, {0, Today, 11, 12}));
    QVERIFY(GuiTest::add(window, {1, Today, 13, 14}));
    QVERIFY(line->isVisible());

    QString question;
    QVERIFY(askedOnQuit(&window, &question));
    QVERIFY2(question.contains("2 events"), qPrintable(question));
    QVERIFY(window.isVisible());
}

void TestLeaving::quitCountsEditsNotWritten_data()
{
    QTest::addColumn<bool>("removing");
    QTest::addColumn<bool>("eventNotKept");
    QTest::addColumn<QString>("asked");
    QTest::newRow("a removal") << true << false << "One change or removal";
    QTest::newRow("a change") << false << false << "One change or removal";
    QTest::newRow("a removal and an event not kept")
        << true << true << "Events made here (1) and changes or removals of events (1)";
}

// A change or a removal of a kept event that cannot be written waits, as an
// event that cannot be kept does, and Quit counts it among what would be
// lost. Once the file can be written again, the next Accept writes it, and
// Quit asks nothing.
void TestLeaving::quitCountsEditsNotWritten()
{
    QFETCH(bool, removing);
    QFETCH(bool, eventNotKept);
    QFETCH(QString, asked);
    // The schedule's folder goes once an event is kept in it.
    const QString gone = folder->filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(gone));
    ScheduleFile schedule(gone + QStringLiteral("/schedule.db"));
    MainWindow window;
    window.keepIn(&schedule);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(GuiTest::add(window, {0, Today, 11, 12}));
    QVERIFY(QDir(gone).removeRecursively());
    if (eventNotKept) {
        QVERIFY(GuiTest::add(window, {1, Today.addDays(1), 13, 14}));
        QVERIFY2(dismissBox(), "the failed keep told nothing");
    }

    QString told;
    const auto back = [](QWidget *aScreen) { GuiTest::clickButton(aScreen, "backButton"); };
    const auto tellOk = [&told](QWidget *aBox) {
        auto *box = qobject_cast<QMessageBox *>(aBox);
        told = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    };
    ModalScript editing;
    editing.when("ViewDialog", [](QWidget *calendar) { GuiTest::clickDay(GuiTest::calendarOf(calendar), Today); })
        .when("ShowInfoDialog",
              [](QWidget *day) { QTest::mouseClick(GuiTest::eventTargets(day).value(0), Qt::LeftButton); })
        .when("EventDialog", [removing](QWidget *screen) {
            GuiTest::clickButton(screen, removing ? "removeButton" : "changeButton");
        });
    if (removing) {
        editing.when("RemoveDialog", [](QWidget *question) { GuiTest::clickButton(question, "removeButton"); })
            .when("QMessageBox", tellOk);
    } else {
        editing
            .when("AddDialog",
                  [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 1); })
            .when("ChooseDatesDialog", [](QWidget *dates) { GuiTest::clickDay(GuiTest::calendarOf(dates), Today); })
            .when("CreateEventDialog",
                  [](QWidget *hours) {
                      GuiTest::setSlider(child<QSlider>(hours, "startTimeSlider"), 15);
                      GuiTest::setSlider(child<QSlider>(hours, "endTimeSlider"), 16);
                      GuiTest::clickButton(hours, "acceptButton");
                  })
            .when("QMessageBox", tellOk)
            .when("ShowInfoDialog", back);
    }
    editing.when("ViewDialog", back);
    editing.start();
    GuiTest::clickButton(&window, "viewButton");
    QTRY_VERIFY(editing.over());
    VERIFY_SCRIPT(editing);
    QVERIFY2(told.contains(gone), qPrintable(told));

    QString question;
    QVERIFY(askedOnQuit(&window, &question));
    QVERIFY2(question.contains(asked), qPrintable(question));
    QVERIFY(window.isVisible());

    QVERIFY(QDir().mkpath(gone));
    QVERIFY(GuiTest::add(window, {0, Today, 17, 18}));
    GuiTest::clickButton(&window, "exitButton");
    QVERIFY2(!QApplication::activeModalWidget(), "Quit asked with every edit written");
    QVERIFY(!window.isVisible());
}

void TestLeaving::closingAsksWhenEventsWouldBeLost_data()
{
    QTest::addColumn<bool>("inKiosk");
    QTest::addColumn<Keeping>("keeping");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<bool>("asks");
    QTest::newRow("close box, everything kept") << false << Keeping::Kept << Ending::CloseBox << false;
    QTest::newRow("close box, an event not kept") << false << Keeping::NotKept << Ending::CloseBox << true;
    QTest::newRow("close box, without a schedule") << false << Keeping::NoSchedule << Ending::CloseBox << false;
    QTest::newRow("Quit in the kiosk, an event not kept") << true << Keeping::NotKept << Ending::Quit << true;
    QTest::newRow("SIGTERM, an event not kept") << false << Keeping::NotKept << Ending::Termination << false;
    QTest::newRow("SIGTERM in the kiosk, an event not kept")
        << true << Keeping::NotKept << Ending::Termination << false;
}

// The close box asks what Quit asks on the desktop, and only when events of
// the run would be lost: Back keeps the window, Leave closes it, and the
// question comes once, whether the close box or Quit asked it. SIGTERM ends
// the program at once, with status 0, whatever would be lost.
void TestLeaving::closingAsksWhenEventsWouldBeLost()
{
    QFETCH(bool, inKiosk);
    QFETCH(Keeping, keeping);
    QFETCH(Ending, ending);
    QFETCH(bool, asks);
    std::unique_ptr<KioskMode> kiosk;
    if (inKiosk)
        kiosk = std::make_unique<KioskMode>(QGuiApplication::primaryScreen());
    const UnixSignals termination(nullptr);
    // The schedule's folder goes, when the event is not to be kept, once the
    // file is open.
    const QString place = folder->filePath(QStringLiteral("place"));
    QVERIFY(QDir().mkpath(place));
    ScheduleFile schedule(place + QStringLiteral("/schedule.db"));
    MainWindow window;
    if (inKiosk) {
        window.askBeforeLeaving();
        window.showAsBoard();
    }
    if (keeping != Keeping::NoSchedule)
        window.keepIn(&schedule);
    if (keeping == Keeping::NotKept)
        QVERIFY(QDir(place).removeRecursively());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(GuiTest::add(window, {0, Today, 11, 12}));
    if (keeping == Keeping::NotKept)
        QVERIFY2(dismissBox(), "the failed keep told nothing");

    if (ending == Ending::Termination) {
        // A question would be taken away as unexpected, and the loop then
        // outlive its limit with the window still open.
        ModalScript unasked;
        unasked.start();
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        QCOMPARE(GuiTest::execApplication(), 0);
        VERIFY_SCRIPT(unasked);
        return;
    }
    // The close box as a window manager's comes to the window's own handle,
    // which sends the widget its close event; Quit is tapped.
    const auto close = [&window, ending] {
        if (ending == Ending::CloseBox)
            window.windowHandle()->close();
        else
            GuiTest::clickButton(&window, "exitButton");
    };
    if (!asks) {
        ModalScript unasked;
        unasked.start();
        close();
        VERIFY_SCRIPT(unasked);
        QTRY_VERIFY(!window.isVisible());
        return;
    }

    QString question;
    ModalScript backing;
    backing.when("LeaveDialog", [&question](QWidget *asking) {
        question = child<QLabel>(asking, "questionLabel")->text();
        GuiTest::clickButton(asking, "backButton");
    });
    backing.start();
    close();
    QTRY_VERIFY(backing.over());
    VERIFY_SCRIPT(backing);
    QVERIFY2(question.contains("One event"), qPrintable(question));
    QVERIFY2(window.isVisible(), "Back closed the window");

    // A second question, after Leave, would be taken away as unexpected,
    // and the window stay.
    ModalScript leaving;
    leaving.when("LeaveDialog", [](QWidget *asking) { GuiTest::clickButton(asking, "leaveButton"); });
    leaving.start();
    close();
    QTRY_VERIFY(leaving.over());
    VERIFY_SCRIPT(leaving);
    QTRY_VERIFY(!window.isVisible());
}

QTEST_MAIN(TestLeaving)
#include "tst_leaving.moc"

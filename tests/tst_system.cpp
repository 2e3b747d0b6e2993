/*
 * Plays a user's whole sessions through the main window with the clock pinned, and compares the
 * text on its screens with what is expected. Each test adds events through add, then reads them
 * back in two ways: panel gives the rows under today, and view opens the calendar and gives one
 * string for each day asked about, empty where the day has no event. Screens that open over the
 * window are driven by a ModalScript, which is started before the press that leads to its first
 * screen. The window and the clock are the only state the tests share, and init makes both anew
 * for each test and each data row.
 */
#include "mainwindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "guitest.h"

using GuiTest::add;
using GuiTest::child;
using GuiTest::ModalScript;
using GuiTest::panel;
using GuiTest::panelVisible;
using GuiTest::Planned;
using GuiTest::view;

namespace {

// A fixed day lets the expected headings be written out, such as 14.5.2031, with no zeros before
// the day or month.
const QDate Today(2031, 5, 14);

void pressButton(MainWindow &aWindow, const char *aName)
{
    QTest::mouseClick(child<QPushButton>(&aWindow, aName), Qt::LeftButton);
}

// A chain that goes as far as the time editor, then Back on every screen.
bool abandon(MainWindow &aWindow, QDate aDay)
{
    // Steps are taken in the order given. The type picker and the date picker are named twice
    // because Back from the time editor leads through both again: picker, dates, editor, dates,
    // picker.
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 1); })
        .when("ChooseDatesDialog",
              [aDay](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), aDay); })
        .when("CreateEventDialog", [](QWidget *editor) { GuiTest::clickButton(editor, "backButton"); })
        .when("ChooseDatesDialog", [](QWidget *datePicker) { GuiTest::clickButton(datePicker, "backButton"); })
        .when("AddDialog", [](QWidget *picker) { GuiTest::clickButton(picker, "backButton"); });
    script.start();
    pressButton(aWindow, "addButton");
    // A failure is only printed here. The test itself fails through the QVERIFY that callers put
    // around the result.
    if (!script.finished())
        qWarning("%s", qPrintable(script.failure()));
    return script.finished();
}

}

class TestSystem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void viewRightAfterStartMarksNothing();
    void acceptedEventIsListedUnderToday();
    void eventForAnotherDayAddsNoRow_data();
    void eventForAnotherDayAddsNoRow();
    void backOnPickerChangesNothing();
    void secondEventGoesBelowFirst();
    void endedEventsAreNotListed();
    void listedEventStaysAfterItsEnd();
    void hoursListedAsStored_data();
    void hoursListedAsStored();
    void viewMarksAndListsAcceptedEvents();
    void dayDetailsWorkedExample();
    void newDayClearsYesterdaysRows();
    void wholeSessionEndsWithQuit();
    void fingerDrivesWholeSession();
    void abandonedChainsKeepNothing();

private:
    // Members are destroyed in reverse order, so the window goes before the clock even where
    // cleanup has not run. Keep the clock declared first.
    std::unique_ptr<GuiTest::PinnedClock> clock;
    std::unique_ptr<MainWindow> window;
};

void TestSystem::init()
{
    // The clock is pinned before the window is built, so that any date or time read from it during
    // the building is already the test's own.
    clock.reset(new GuiTest::PinnedClock(QDateTime(Today, QTime(10, 0))));
    window.reset(new MainWindow);
    window->show();
    // If this fails in init, Qt Test does not run the test function.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestSystem::cleanup()
{
    // The window goes first, so that it is never alive without the pinned clock.
    window.reset();
    clock.reset();
}

void TestSystem::viewRightAfterStartMarksNothing()
{
    QList<bool> marked;
    // The marks come back in the order of the days asked. The days on either side are there to
    // show a mark that is one day off.
    const QStringList shown = view(*window, {Today, Today.addDays(1), Today.addDays(-1)}, &marked);
    QCOMPARE(marked, (QList<bool>{false, false, false}));
    QCOMPARE(shown, (QStringList{"", "", ""}));
}

void TestSystem::acceptedEventIsListedUnderToday()
{
    // The numbers are the row in the type picker, the day, and the start and end hours. Row 0 is
    // Heavy lifting and row 1 is Concrete pouring.
    QVERIFY(add(*window, {0, Today, 9, 17}));
    QCOMPARE(panel(*window), QStringList{"Heavy lifting | Time: 9 - 17"});
    // Positions are compared below, so the panel has to be on the screen first.
    QTRY_VERIFY(panelVisible(*window));
    // The type's name on the left, its hours on the right, in the window's font.
    QGridLayout *grid = child<QGridLayout>(window.get(), "todayPanelLayout");
    QWidget *type = grid->itemAtPosition(0, 0)->widget();
    QWidget *time = grid->itemAtPosition(0, 1)->widget();
    QVERIFY(type->geometry().right() < time->geometry().left());
    QCOMPARE(type->font(), window->font());
}

void TestSystem::eventForAnotherDayAddsNoRow_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("heading");
    QTest::newRow("tomorrow") << Today.addDays(1) << "15.5.2031";
    // Here and in the next row the day of the month is 14 as it is today, so a comparison that
    // left out the month or the year would list the event wrongly.
    QTest::newRow("the same day of the next month") << Today.addMonths(1) << "14.6.2031";
    QTest::newRow("the same day of the next year") << Today.addYears(1) << "14.5.2032";
}

void TestSystem::eventForAnotherDayAddsNoRow()
{
    QFETCH(QDate, day);
    QFETCH(QString, heading);
    QVERIFY(add(*window, {1, day, 9, 17}));
    QVERIFY(panel(*window).isEmpty());
    // The event is stored although the panel stays empty, and asking for today as well shows that
    // it was not filed there.
    QCOMPARE(view(*window, {day, Today}), (QStringList{heading + "|9-17  Concrete pouring\n", ""}));
}

void TestSystem::backOnPickerChangesNothing()
{
    QVERIFY(add(*window, {0, Today, 11, 12}));
    // The chain picks Concrete pouring and the 16th before it turns back, so neither may appear
    // below.
    QVERIFY(abandon(*window, Today.addDays(2)));
    QCOMPARE(panel(*window), QStringList{"Heavy lifting | Time: 11 - 12"});
    QCOMPARE(view(*window, {Today, Today.addDays(2)}), (QStringList{"14.5.2031|11-12  Heavy lifting\n", ""}));
    // The next Add starts from an empty event again.
    QVERIFY(add(*window, {1, Today, 13, 14}));
    QCOMPARE(panel(*window), (QStringList{"Heavy lifting | Time: 11 - 12", "Concrete pouring | Time: 13 - 14"}));
}

void TestSystem::secondEventGoesBelowFirst()
{
    // The later hours are added first: rows follow the order of adding, not the hours. The third
    // event equals the second and still gets a row of its own.
    QVERIFY(add(*window, {1, Today, 15, 16}));
    QVERIFY(add(*window, {0, Today, 9, 10}));
    QVERIFY(add(*window, {0, Today, 9, 10}));
    QCOMPARE(panel(*window),
             (QStringList{"Concrete pouring | Time: 15 - 16", "Heavy lifting | Time: 9 - 10",
                          "Heavy lifting | Time: 9 - 10"}));
    QGridLayout *grid = child<QGridLayout>(window.get(), "todayPanelLayout");
    // Three events with two labels each, type and hours.
    QCOMPARE(grid->count(), 6);
    QTRY_VERIFY(panelVisible(*window));
    QVERIFY(grid->itemAtPosition(0, 0)->widget()->y() < grid->itemAtPosition(1, 0)->widget()->y());
}

// At 14:30 an event ending at 14 is still on; one ending at 13 is over and
// leaves its row empty, so the next event goes below the gap.
void TestSystem::endedEventsAreNotListed()
{
    clock->moveTo(QDateTime(Today, QTime(14, 30)));
    QVERIFY(add(*window, {0, Today, 8, 14}));
    QVERIFY(add(*window, {1, Today, 8, 13}));
    QVERIFY(add(*window, {1, Today, 14, 18}));
    QCOMPARE(panel(*window), (QStringList{"Heavy lifting | Time: 8 - 14", "", "Concrete pouring | Time: 14 - 18"}));
    // The calendar's list still has the event that ended at 13, and leaves no gap.
    QCOMPARE(view(*window, {Today}),
             QStringList{"14.5.2031|8-14  Heavy lifting\n8-13  Concrete pouring\n14-18  Concrete pouring\n"});
}

void TestSystem::listedEventStaysAfterItsEnd()
{
    QVERIFY(add(*window, {0, Today, 9, 11}));
    // The event was still to end when it was added at 10:00. Its end at 11 passes with the row in
    // place, and adding another event at 15:00 on the same day does not remove it.
    clock->moveTo(QDateTime(Today, QTime(15, 0)));
    QVERIFY(add(*window, {1, Today, 14, 16}));
    QCOMPARE(panel(*window), (QStringList{"Heavy lifting | Time: 9 - 11", "Concrete pouring | Time: 14 - 16"}));
}

void TestSystem::hoursListedAsStored_data()
{
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("row");
    // 24 is no hour that a QTime can hold, so an end at midnight has to be compared as a number.
    QTest::newRow("ends at 24, late evening") << QTime(23, 59) << 20 << 24 << "Heavy lifting | Time: 20 - 24";
    // At 15:00 an end of 15 is not over yet, and the hours are shown as given, not swapped.
    QTest::newRow("start after end") << QTime(15, 0) << 18 << 15 << "Heavy lifting | Time: 18 - 15";
    QTest::newRow("start equals end") << QTime(0, 0) << 12 << 12 << "Heavy lifting | Time: 12 - 12";
    QTest::newRow("not begun yet") << QTime(6, 0) << 0 << 23 << "Heavy lifting | Time: 0 - 23";
}

void TestSystem::hoursListedAsStored()
{
    QFETCH(QTime, now);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, row);
    // Whether an event gets a row depends on the time at which it is added, so the clock moves
    // first.
    clock->moveTo(QDateTime(Today, now));
    QVERIFY(add(*window, {0, Today, start, end}));
    QCOMPARE(panel(*window), QStringList{row});
}

void TestSystem::viewMarksAndListsAcceptedEvents()
{
    const QDate nextMonth(2031, 6, 3);
    QVERIFY(add(*window, {0, Today, 9, 17}));
    QVERIFY(add(*window, {1, nextMonth, 7, 8}));
    QVERIFY(add(*window, {1, Today, 0, 24}));
    QList<bool> marked;
    const QStringList shown = view(*window, {Today, Today.addDays(1), nextMonth}, &marked);
    QCOMPARE(marked, (QList<bool>{true, false, true}));
    QCOMPARE(shown,
             (QStringList{"14.5.2031|9-17  Heavy lifting\n0-24  Concrete pouring\n", "",
                          "3.6.2031|7-8  Concrete pouring\n"}));
    // A second View is built anew and still reads every stored event.
    QVERIFY(add(*window, {0, nextMonth, 10, 11}));
    QCOMPARE(view(*window, {nextMonth}), QStringList{"3.6.2031|7-8  Concrete pouring\n10-11  Heavy lifting\n"});
}

void TestSystem::dayDetailsWorkedExample()
{
    clock->moveTo(QDateTime(QDate(2010, 3, 1), QTime(7, 0)));
    QVERIFY(add(*window, {0, QDate(2010, 3, 5), 8, 12}));
    // The event of the 7th is added between the two of the 5th and must not turn up in that day's
    // list.
    QVERIFY(add(*window, {1, QDate(2010, 3, 7), 9, 10}));
    QVERIFY(add(*window, {1, QDate(2010, 3, 5), 13, 17}));
    QCOMPARE(view(*window, {QDate(2010, 3, 5)}),
             QStringList{"5.3.2010|8-12  Heavy lifting\n13-17  Concrete pouring\n"});
}

// Rows made yesterday do not stay under "Today", nor keep today's events
// from their rows.
void TestSystem::newDayClearsYesterdaysRows()
{
    clock->moveTo(QDateTime(Today, QTime(22, 0)));
    QVERIFY(add(*window, {0, Today, 20, 24}));
    QVERIFY(add(*window, {1, Today, 21, 23}));
    QVERIFY(add(*window, {0, Today.addDays(1), 6, 9}));
    QCOMPARE(panel(*window), (QStringList{"Heavy lifting | Time: 20 - 24", "Concrete pouring | Time: 21 - 23"}));

    clock->moveTo(QDateTime(Today.addDays(1), QTime(0, 30)));
    QVERIFY(add(*window, {1, Today.addDays(1), 8, 10}));
    // The 6 - 9 was stored the evening before, while it was still tomorrow's, and now stands above
    // the event just added.
    QCOMPARE(panel(*window), (QStringList{"Heavy lifting | Time: 6 - 9", "Concrete pouring | Time: 8 - 10"}));
    QGridLayout *grid = child<QGridLayout>(window.get(), "todayPanelLayout");
    // Two rows of two labels: yesterday's must have left the layout too, not only be hidden.
    QCOMPARE(grid->count(), 4);
    // The heading, today's four and the hidden line about keeping.
    QCOMPARE(window->centralWidget()->findChildren<QLabel *>().size(), 6);
    // Within the new day rows are only added again.
    clock->moveTo(QDateTime(Today.addDays(1), QTime(9, 30)));
    QVERIFY(add(*window, {0, Today.addDays(1), 9, 12}));
    QCOMPARE(panel(*window),
             (QStringList{"Heavy lifting | Time: 6 - 9", "Concrete pouring | Time: 8 - 10",
                          "Heavy lifting | Time: 9 - 12"}));
}

// Start, one event, its day's details, Quit: the session the memory checks run.
void TestSystem::wholeSessionEndsWithQuit()
{
    QVERIFY(add(*window, {1, Today.addDays(4), 7, 9}));
    QCOMPARE(view(*window, {Today.addDays(4)}), QStringList{"18.5.2031|7-9  Concrete pouring\n"});
    // Quit only ends an event loop that is running, so the press is queued to happen once
    // execApplication has started it.
    QTimer::singleShot(0, window.get(), [this] { pressButton(*window, "exitButton"); });
    QCOMPARE(GuiTest::execApplication(), 0);
    QVERIFY(!window->isVisible());
}

// A finger through a whole session. A tap's mouse events may come after the
// tap, so each step waits on the screen that the tap leads to.
void TestSystem::fingerDrivesWholeSession()
{
    ModalScript adding;
    adding
        .when("AddDialog",
              [](QWidget *picker) { GuiTest::doubleTapItem(child<QListView>(picker, "listView"), 1, QPoint()); })
        .when("ChooseDatesDialog", [](QWidget *datePicker) { GuiTest::tapDay(GuiTest::calendarOf(datePicker), Today); })
        .when("CreateEventDialog", [](QWidget *editor) {
            QSlider *end = child<QSlider>(editor, "endTimeSlider");
            // The drag ends on the slider's last pixel, which stands for its highest value, 24.
            GuiTest::fingerDrag(end, end->rect().center(), QPoint(end->width() - 1, end->height() / 2));
            // Accept must wait until the drag has taken effect, or the old end would be stored. On
            // a failure the macro returns from this step only, before Accept is tapped.
            QTRY_COMPARE(end->value(), 24);
            GuiTest::tapButton(editor, "acceptButton");
        });
    adding.start();
    GuiTest::tapButton(window.get(), "addButton");
    QTRY_VERIFY(adding.over());
    VERIFY_SCRIPT(adding);
    // Only the end was dragged, so the 12 is the start with which the editor opened.
    QTRY_COMPARE(panel(*window), QStringList{"Concrete pouring | Time: 12 - 24"});

    QString details;
    ModalScript viewing;
    viewing
        .when("ViewDialog",
              [](QWidget *calendarScreen) { GuiTest::tapDay(GuiTest::calendarOf(calendarScreen), Today); })
        .when("ShowInfoDialog",
              [&details](QWidget *dayDetails) {
                  // The text is copied while the screen is still open, to be compared after the
                  // script is over.
                  details = child<QLabel>(dayDetails, "day")->text();
                  GuiTest::tapButton(dayDetails, "backButton");
              })
        // Back again, where the day's Back was.
        .when("ViewDialog",
              [](QWidget *calendarScreen) { GuiTest::tapButtonAfterAPause(calendarScreen, "backButton"); });
    viewing.start();
    GuiTest::tapButton(window.get(), "viewButton");
    QTRY_VERIFY(viewing.over());
    VERIFY_SCRIPT(viewing);
    // A modal screen keeps input from the window beneath, so Quit is tapped only when none is
    // left.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(details, QString("14.5.2031"));

    QTimer::singleShot(0, window.get(), [this] { GuiTest::tapButton(window.get(), "exitButton"); });
    QCOMPARE(GuiTest::execApplication(), 0);
    QVERIFY(!window->isVisible());
}

// Run on its own under LeakSanitizer with no suppression (see CMakeLists.txt):
// the event of a chain left through Back must be deleted.
void TestSystem::abandonedChainsKeepNothing()
{
    for (int round = 0; round < 3; ++round)
        QVERIFY(abandon(*window, Today));
    QVERIFY(panel(*window).isEmpty());
    QCOMPARE(view(*window, {Today}), QStringList{""});
}

// The macro's main creates the QApplication before any test runs. The moc file is included below
// it because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestSystem)
#include "tst_system.moc"

#include "kiosk/kioskmode.h"
#include "mainwindow.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

#include "guitest.h"

using GuiTest::child;
using GuiTest::ModalScript;

namespace {

// A second tap lands a little beside the first.
const QPoint Slip(2, 1);
// Further than the toolkit's distance for a mouse's double click, and
// within its larger one for a finger's double tap.
const QPoint FingerSlip(8, 0);

// What lies of one button over another, on the screen.
QRect overlap(QPushButton *aTop, QPushButton *aBeneath)
{
    const auto onScreen = [](QWidget *aButton) { return QRect(aButton->mapToGlobal(QPoint()), aButton->size()); };
    return onScreen(aTop).intersected(onScreen(aBeneath));
}

}

class TestTapGuard : public QObject
{
    Q_OBJECT

private slots:
    void quickSecondTapReachesNothingBeneath_data();
    void quickSecondTapReachesNothingBeneath();
    void tapAfterAPauseReachesTheButtonBeneath_data();
    void tapAfterAPauseReachesTheButtonBeneath();
    void quickSecondTapLeavesTheNewScreenAsItOpened_data();
    void quickSecondTapLeavesTheNewScreenAsItOpened();
    void quickTapElsewhereReachesTheScreenBeneath();
    void guardLapsesAtTheNextTap();
};

void TestTapGuard::quickSecondTapReachesNothingBeneath_data()
{
    QTest::addColumn<bool>("byFinger");
    QTest::addColumn<QByteArray>("screen");
    QTest::addColumn<QPoint>("slip");
    QTest::newRow("finger, the type picker's Back onto Quit") << true << QByteArray("AddDialog") << Slip;
    QTest::newRow("mouse, the type picker's Back onto Quit") << false << QByteArray("AddDialog") << Slip;
    QTest::newRow("finger, View's Back onto Quit") << true << QByteArray("ViewDialog") << Slip;
    QTest::newRow("mouse, View's Back onto Quit") << false << QByteArray("ViewDialog") << Slip;
    QTest::newRow("finger, Accept onto Add") << true << QByteArray("CreateEventDialog") << Slip;
    QTest::newRow("mouse, Accept onto Add") << false << QByteArray("CreateEventDialog") << Slip;
    QTest::newRow("finger further off than a mouse's double click, Back onto Quit")
        << true << QByteArray("AddDialog") << FingerSlip;
}

// The first tap of a double tap closes a screen; the second, on the spot,
// presses nothing on the main window beneath: the program goes on, and no
// new chain starts.
void TestTapGuard::quickSecondTapReachesNothingBeneath()
{
    QFETCH(bool, byFinger);
    QFETCH(QByteArray, screen);
    QFETCH(QPoint, slip);
    const auto press = byFinger ? GuiTest::tapAt : GuiTest::clickAt;
    // However slow the machine, the taps come within the interval.
    GuiTest::DoubleClickInterval generous(60000);
    GuiTest::PinnedClock clock(QDateTime(QDate(2031, 5, 14), QTime(10, 30)));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *quit = child<QPushButton>(&window, "exitButton");
    auto *add = child<QPushButton>(&window, "addButton");
    QSignalSpy quitPressed(quit, &QPushButton::pressed);
    QSignalSpy addPressed(add, &QPushButton::pressed);

    QPoint spot;
    // Where the screens open, the button that closes one lies over a button
    // of the main window.
    const auto firstTap = [&](QPushButton *aTop, QPushButton *aBeneath) {
        const QRect both = overlap(aTop, aBeneath);
        QVERIFY2(both.width() > slip.x() && both.height() > slip.y(), "the buttons do not overlap");
        spot = both.center();
        press(spot);
    };
    ModalScript script;
    if (screen == "CreateEventDialog") {
        script
            .when("AddDialog",
                  [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 0); })
            .when("ChooseDatesDialog",
                  [](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), QDate(2031, 5, 15)); })
            .when("CreateEventDialog",
                  [&](QWidget *editor) { firstTap(child<QPushButton>(editor, "acceptButton"), add); });
    } else {
        script.when(screen.constData(), [&](QWidget *top) { firstTap(child<QPushButton>(top, "backButton"), quit); });
    }
    script.start();
    GuiTest::clickButton(&window, screen == "ViewDialog" ? "viewButton" : "addButton");
    QTRY_VERIFY(script.over());
    VERIFY_SCRIPT(script);
    QVERIFY(!QApplication::activeModalWidget());
    const int opened = addPressed.count();

    press(spot + slip);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(window.isVisible(), "the second tap went through to Quit beneath");
    QCOMPARE(quitPressed.count(), 0);
    QCOMPARE(addPressed.count(), opened);
}

void TestTapGuard::tapAfterAPauseReachesTheButtonBeneath_data()
{
    QTest::addColumn<bool>("byFinger");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("pause");
    // A finger's taps come on the machine's clock: any pause at all is
    // longer than an interval of none.
    QTest::newRow("finger, an interval of none") << true << 0 << 0;
    // A mouse's clicks come on Qt Test's clock, which the test moves on.
    QTest::newRow("mouse, half the interval again after") << false << 400 << 600;
}

// Beneath the spot lies the button: once the double-click interval is over,
// a tap there presses it.
void TestTapGuard::tapAfterAPauseReachesTheButtonBeneath()
{
    QFETCH(bool, byFinger);
    QFETCH(int, interval);
    QFETCH(int, pause);
    const auto press = byFinger ? GuiTest::tapAt : GuiTest::clickAt;
    GuiTest::DoubleClickInterval within(interval);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *quit = child<QPushButton>(&window, "exitButton");
    QSignalSpy quitClicked(quit, &QPushButton::clicked);
    QPoint spot;
    ModalScript script;
    script.when("AddDialog", [&](QWidget *picker) {
        spot = overlap(child<QPushButton>(picker, "backButton"), quit).center();
        press(spot);
    });
    script.start();
    GuiTest::clickButton(&window, "addButton");
    QTRY_VERIFY(script.over());
    VERIFY_SCRIPT(script);
    QTest::lastMouseTimestamp += ulong(pause);
    press(spot + Slip);
    // A tap held back leaves no click to come: a short wait, not QTRY's.
    const bool clicked = QTest::qWaitFor([&quitClicked] { return quitClicked.count() > 0; }, GuiTest::ScreenWait / 3);
    QVERIFY2(clicked, "the tap after the pause did not reach Quit");
    QCOMPARE(quitClicked.count(), 1);
    QVERIFY(!window.isVisible());
}

void TestTapGuard::quickSecondTapLeavesTheNewScreenAsItOpened_data()
{
    QTest::addColumn<bool>("byFinger");
    QTest::addColumn<QByteArray>("opening");
    QTest::newRow("finger, a day onto the time editor") << true << QByteArray("day");
    QTest::newRow("mouse, a day onto the time editor") << false << QByteArray("day");
    QTest::newRow("finger, a type onto the date picker") << true << QByteArray("type");
    QTest::newRow("mouse, a type onto the date picker") << false << QByteArray("type");
}

// The tap that opens a screen, and a second one on the spot at once: the
// second lands on the new screen, and must change nothing there. A day is
// picked whose cell lies over one of the time editor's sliders, where the
// second tap of a double tap on the day would set an hour: in the kiosk,
// where every screen fills the display, such days are found. A type is
// picked whose row lies over a day of the date picker, where a tap right
// after the double tap that picked the type would select that day: on the
// desktop, where the date picker's weeks begin at the height of the types.
void TestTapGuard::quickSecondTapLeavesTheNewScreenAsItOpened()
{
    QFETCH(bool, byFinger);
    QFETCH(QByteArray, opening);
    const auto press = byFinger ? GuiTest::tapAt : GuiTest::clickAt;
    GuiTest::DoubleClickInterval generous(60000);
    const QDate today(2031, 5, 14);
    GuiTest::PinnedClock clock(QDateTime(today, QTime(10, 30)));
    std::unique_ptr<KioskMode> kiosk;
    if (opening == "day")
        kiosk = std::make_unique<KioskMode>(QGuiApplication::primaryScreen());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QList<QRect> sliders;
    // The type picker's rows as they lie on the screen, and the one picked.
    QList<QRect> typeRows;
    int pickedType = -1;
    QPoint spot;
    // The time editor as it opened, and as it was after the second tap.
    QList<int> opened;
    QList<int> afterSecondTap;
    bool editorStayed = false;
    bool changed = true;
    QDate pickedDay;
    QDate dayAfterSecondTap;
    bool datePickerStayed = false;
    const auto hours = [](QWidget *aEditor) {
        return QList<int>{child<QSlider>(aEditor, "startTimeSlider")->value(),
                          child<QSlider>(aEditor, "endTimeSlider")->value()};
    };

    ModalScript script;
    if (opening == "day") {
        script
            .when("AddDialog",
                  [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 0); })
            .when("ChooseDatesDialog",
                  [&](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), today); })
            .when("CreateEventDialog",
                  [&](QWidget *editor) {
                      for (const char *name : {"startTimeSlider", "endTimeSlider"}) {
                          auto *slider = child<QSlider>(editor, name);
                          sliders << QRect(slider->mapToGlobal(QPoint()), slider->size());
                      }
                      GuiTest::clickButton(editor, "backButton");
                  })
            .when("ChooseDatesDialog",
                  [&](QWidget *datePicker) {
                      QCalendarWidget *calendar = GuiTest::calendarOf(datePicker);
                      QWidget *days = GuiTest::calendarView(calendar)->viewport();
                      for (QDate day = today; !pickedDay.isValid() && day.month() == today.month();
                           day = day.addDays(1)) {
                          const QRect cell = GuiTest::dayCell(calendar, day);
                          const QRect onScreen(days->mapToGlobal(cell.topLeft()), cell.size());
                          for (const QRect &slider : std::as_const(sliders)) {
                              const QRect both = onScreen.intersected(slider);
                              if (both.width() > Slip.x() && both.height() > Slip.y()) {
                                  pickedDay = day;
                                  spot = both.center();
                              }
                          }
                      }
                      QVERIFY2(pickedDay.isValid(), "no day of the month lies over a slider");
                      // The tap that opens the editor is a single one, whatever
                      // the toolkit remembers of the taps before it.
                      QTest::lastMouseTimestamp += 60001;
                      press(spot);
                  })
            .when("CreateEventDialog",
                  [&](QWidget *editor) {
                      opened = hours(editor);
                      press(spot + Slip);
                      // A tap held back leaves nothing to come: a short wait
                      // for a change, not QTRY's.
                      changed = QTest::qWaitFor(
                          [&] { return hours(editor) != opened || QApplication::activeModalWidget() != editor; },
                          GuiTest::ScreenWait / 3);
                      afterSecondTap = hours(editor);
                      editorStayed = QApplication::activeModalWidget() == editor;
                      GuiTest::clickButton(editor, "backButton");
                  })
            .when("ChooseDatesDialog", [](QWidget *datePicker) { GuiTest::clickButton(datePicker, "backButton"); })
            .when("AddDialog", [](QWidget *picker) { GuiTest::clickButton(picker, "backButton"); });
    } else {
        script
            .when("AddDialog",
                  [&](QWidget *picker) {
                      auto *types = child<QListView>(picker, "listView");
                      QWidget *rows = types->viewport();
                      for (int row = 0; row < types->model()->rowCount(); ++row) {
                          const QRect item = types->visualRect(types->model()->index(row, 0)) & rows->rect();
                          typeRows << QRect(rows->mapToGlobal(item.topLeft()), item.size());
                      }
                      GuiTest::doubleClickItem(types, 0);
                  })
            .when("ChooseDatesDialog",
                  [&](QWidget *datePicker) {
                      QVERIFY(QTest::qWaitForWindowExposed(datePicker));
                      QCalendarWidget *calendar = GuiTest::calendarOf(datePicker);
                      QTableView *grid = GuiTest::calendarView(calendar);
                      // Every cell of the six weeks shown takes a tap, those
                      // of the months beside too, and selects its day: all
                      // but the cell of the day selected already. The first
                      // row and column may be the names of the days and the
                      // weeks' numbers.
                      const int firstRow
                          = calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
                      const int firstColumn
                          = calendar->verticalHeaderFormat() == QCalendarWidget::ISOWeekNumbers ? 1 : 0;
                      const QRect selected = GuiTest::dayCell(calendar, calendar->selectedDate());
                      for (int row = firstRow; pickedType < 0 && row < firstRow + 6; ++row) {
                          for (int column = firstColumn; pickedType < 0 && column < firstColumn + 7; ++column) {
                              const QRect cell = grid->visualRect(grid->model()->index(row, column));
                              if (cell == selected)
                                  continue;
                              const QRect onScreen(grid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
                              // Room for the three taps, each a slip beside the
                              // one before.
                              for (int type = 0; pickedType < 0 && type < typeRows.size(); ++type) {
                                  const QRect both = onScreen.intersected(typeRows.at(type));
                                  if (both.width() > 4 * Slip.x() && both.height() > 4 * Slip.y()) {
                                      pickedType = type;
                                      spot = both.center();
                                  }
                              }
                          }
                      }
                      QVERIFY2(pickedType >= 0, "no type's row lies over a day of the date picker");
                      GuiTest::clickButton(datePicker, "backButton");
                  })
            .when("AddDialog",
                  [&](QWidget *) {
                      // The double tap on the type is one of its own,
                      // whatever the toolkit remembers of the taps before it.
                      QTest::lastMouseTimestamp += 60001;
                      press(spot);
                      press(spot + Slip);
                  })
            .when("ChooseDatesDialog",
                  [&](QWidget *datePicker) {
                      QCalendarWidget *calendar = GuiTest::calendarOf(datePicker);
                      pickedDay = calendar->selectedDate();
                      press(spot + Slip + Slip);
                      changed = QTest::qWaitFor(
                          [&] {
                              return calendar->selectedDate() != pickedDay
                                  || QApplication::activeModalWidget() != datePicker;
                          },
                          GuiTest::ScreenWait / 3);
                      dayAfterSecondTap = calendar->selectedDate();
                      datePickerStayed = QApplication::activeModalWidget() == datePicker;
                      GuiTest::clickButton(datePicker, "backButton");
                  })
            .when("AddDialog", [](QWidget *picker) { GuiTest::clickButton(picker, "backButton"); });
    }
    script.start();
    GuiTest::clickButton(&window, "addButton");
    QTRY_VERIFY(script.over());
    VERIFY_SCRIPT(script);
    QVERIFY2(!changed, "the second tap acted on the new screen");
    if (opening == "day") {
        QVERIFY2(editorStayed, "the second tap closed the time editor");
        QCOMPARE(afterSecondTap, opened);
    } else {
        QVERIFY2(datePickerStayed, "the second tap opened or closed a screen");
        QCOMPARE(dayAfterSecondTap, pickedDay);
    }
}

// Only the spot of the closing tap is guarded: a quick tap elsewhere on the
// main window, on View, opens the calendar.
void TestTapGuard::quickTapElsewhereReachesTheScreenBeneath()
{
    GuiTest::DoubleClickInterval generous(60000);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = child<QPushButton>(&window, "viewButton");
    ModalScript closing;
    closing.when("AddDialog", [&](QWidget *picker) {
        GuiTest::tapAt(
            overlap(child<QPushButton>(picker, "backButton"), child<QPushButton>(&window, "exitButton")).center());
    });
    closing.start();
    GuiTest::clickButton(&window, "addButton");
    QTRY_VERIFY(closing.over());
    VERIFY_SCRIPT(closing);

    bool calendarOpened = false;
    ModalScript viewing;
    viewing.when("ViewDialog", [&](QWidget *calendar) {
        calendarOpened = true;
        GuiTest::clickButton(calendar, "backButton");
    });
    viewing.start();
    GuiTest::tapAt(view->mapToGlobal(view->rect().center()));
    QTRY_VERIFY(viewing.over());
    VERIFY_SCRIPT(viewing);
    QVERIFY(calendarOpened);
}

// The guard is for the one tap that follows a closing. Once a tap elsewhere
// has opened the type picker again, a quick double tap on a type in it
// picks the type and opens the date picker.
void TestTapGuard::guardLapsesAtTheNextTap()
{
    GuiTest::DoubleClickInterval generous(60000);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ModalScript closing;
    closing.when("AddDialog", [](QWidget *picker) { GuiTest::tapButton(picker, "backButton"); });
    closing.start();
    GuiTest::clickButton(&window, "addButton");
    QTRY_VERIFY(closing.over());
    VERIFY_SCRIPT(closing);

    bool datePickerOpened = false;
    ModalScript picking;
    picking
        .when("AddDialog",
              [](QWidget *picker) { GuiTest::doubleTapItem(child<QListView>(picker, "listView"), 0, Slip); })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  datePickerOpened = true;
                  GuiTest::clickButton(datePicker, "backButton");
              })
        .when("AddDialog", [](QWidget *picker) { GuiTest::clickButton(picker, "backButton"); });
    picking.start();
    GuiTest::tapButton(&window, "addButton");
    QTRY_VERIFY(picking.over());
    VERIFY_SCRIPT(picking);
    QVERIFY(datePickerOpened);
}

QTEST_MAIN(TestTapGuard)
#include "tst_tapguard.moc"

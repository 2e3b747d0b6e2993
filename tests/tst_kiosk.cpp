#include "adddialog.h"
#include "datetext.h"
#include "event.h"
#include "eventmodel.h"
#include "kiosk/kioskmode.h"
#include "kiosk/touchsizes.h"
#include "mainwindow.h"
#include "schedule/schedulefile.h"
#include "showinfodialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "guitest.h"

using GuiTest::child;
using GuiTest::ModalScript;

namespace {

const QDateTime Now(QDate(2031, 5, 14), QTime(6, 30));
const QDate Today = Now.date();

// The site panels the kiosk runs on, as screens of the offscreen platform
// side by side. Qt 5's offscreen platform has one screen of its own, 800 x
// 600, which then stands in for each.
const char *const Screens = R"({"screens": [
    {"name": "7in", "x": 0, "y": 0, "width": 800, "height": 480},
    {"name": "10in", "x": 800, "y": 0, "width": 1280, "height": 800}]})";

QScreen *screenOfSize(QSize aSize)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        if (screen->geometry().size() == aSize)
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

// A rectangle that a finger takes, in global coordinates, and what it is.
struct Target
{
    QString name;
    QRect rect;
    // Targets of one group tile a grid (a calendar's days) and may touch.
    const QObject *group;
};

QRect globalRect(const QWidget *aWidget, const QRect &aRect)
{
    return QRect(aWidget->mapToGlobal(aRect.topLeft()), aRect.size());
}

QStyleOptionSlider sliderOption(const QSlider *aSlider)
{
    QStyleOptionSlider option;
    option.initFrom(aSlider);
    option.orientation = aSlider->orientation();
    option.minimum = aSlider->minimum();
    option.maximum = aSlider->maximum();
    option.sliderPosition = aSlider->sliderPosition();
    option.sliderValue = aSlider->value();
    option.singleStep = aSlider->singleStep();
    option.pageStep = aSlider->pageStep();
    option.upsideDown = aSlider->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return option;
}

QList<Target> targetsOf(QWidget *aScreen)
{
    QList<Target> targets;
    const QList<QWidget *> widgets = aScreen->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->window() != aScreen)
            continue;
        const QString name = widget->objectName();
        if (qobject_cast<QAbstractButton *>(widget)) {
            targets.append({name, globalRect(widget, widget->rect()), widget});
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) {
            QStyleOptionSpinBox option;
            option.initFrom(spin);
            option.buttonSymbols = spin->buttonSymbols();
            option.frame = spin->hasFrame();
            option.subControls = QStyle::SC_All;
            const QStyle::SubControl parts[] = {QStyle::SC_SpinBoxFrame, QStyle::SC_SpinBoxDown, QStyle::SC_SpinBoxUp};
            const char *const partNames[] = {" field", " down", " up"};
            for (int i = 0; i < 3; ++i) {
                const QRect rect = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, parts[i], spin);
                targets.append({name + partNames[i], globalRect(spin, rect), nullptr});
            }
        } else if (auto *slider = qobject_cast<QSlider *>(widget)) {
            const QStyleOptionSlider option = sliderOption(slider);
            const QRect handle
                = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
            targets.append({name + " handle", globalRect(slider, handle), slider});
        } else if (auto *list = qobject_cast<QListView *>(widget)) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QRect item = list->visualRect(list->model()->index(row, 0));
                targets.append({name + " item " + QString::number(row), globalRect(list->viewport(), item), nullptr});
            }
        } else if (auto *calendar = qobject_cast<QCalendarWidget *>(widget)) {
            QTableView *days = GuiTest::calendarView(calendar);
            const QDate first(calendar->yearShown(), calendar->monthShown(), 1);
            for (QDate day = first.addDays(-7); day < first.addMonths(1).addDays(7); day = day.addDays(1)) {
                const QRect cell = GuiTest::dayCell(calendar, day);
                if (cell.isValid())
                    targets.append({day.toString(Qt::ISODate), globalRect(days->viewport(), cell), calendar});
            }
        } else if (auto *bar = qobject_cast<QScrollBar *>(widget)) {
            targets.append({"scroll bar", globalRect(bar, bar->rect()), bar});
        }
    }
    return targets;
}

// How far apart two rectangles are: the widest strip between them.
int distance(const QRect &aOne, const QRect &aOther)
{
    const int across = qMax(aOther.left() - aOne.right(), aOne.left() - aOther.right()) - 1;
    const int down = qMax(aOther.top() - aOne.bottom(), aOne.top() - aOther.bottom()) - 1;
    return qMax(across, down);
}

}

class TestKiosk : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void screenSizeSettingWins_data();
    void screenSizeSettingWins();
    void everyScreenFillsTheDisplay_data();
    void everyScreenFillsTheDisplay();
    void everyTargetTakesAFinger_data();
    void everyTargetTakesAFinger();
    void monthMenuRowsTakeAFinger_data();
    void monthMenuRowsTakeAFinger();
    void textReadsAtArmsLength_data();
    void textReadsAtArmsLength();
    void fingerDragScrollsTodayList_data();
    void fingerDragScrollsTodayList();
    void fingerDragScrollsDayDetails_data();
    void fingerDragScrollsDayDetails();
    void tapOnGrooveSetsTappedHour_data();
    void tapOnGrooveSetsTappedHour();
    void editScreensTakeAFinger_data();
    void editScreensTakeAFinger();
    void pickerSaysHowToPick_data();
    void pickerSaysHowToPick();
    void driftingMouseDoubleClickPicks_data();
    void driftingMouseDoubleClickPicks();
    void messageBoxesFillTheDisplay_data();
    void messageBoxesFillTheDisplay();
    void acceptedRowComesIntoView_data();
    void acceptedRowComesIntoView();
    void todayRowOpensItsEvent_data();
    void todayRowOpensItsEvent();
    void keptRowsShowTheirTexts_data();
    void keptRowsShowTheirTexts();

private:
    static void screens();
    void useScreen();
    void walkEveryScreen(const std::function<void(QWidget *)> &aCheck);
    bool add();
    void checkTargets(QWidget *aScreen, int *aChecked);

    QScreen *screen = nullptr;
    qreal pixelsPerMm = 0;
    std::unique_ptr<GuiTest::PinnedClock> clock;
    std::unique_ptr<KioskMode> kiosk;
    std::unique_ptr<MainWindow> window;
};

void TestKiosk::init()
{
    clock = std::make_unique<GuiTest::PinnedClock>(Now);
}

void TestKiosk::cleanup()
{
    // Closed first, as Quit closes it.
    if (window)
        window->close();
    window.reset();
    kiosk.reset();
    clock.reset();
    qunsetenv("SITESCHEDULER_SCREEN_INCHES");
}

void TestKiosk::screens()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("inches");
    QTest::newRow("800x480 at 7 in") << QSize(800, 480) << 7.0;
    QTest::newRow("1280x800 at 10.1 in") << QSize(1280, 800) << 10.1;
}

// The kiosk on the row's screen, told its size as a board's unit tells it,
// and the main window shown on it.
void TestKiosk::useScreen()
{
    QFETCH(QSize, size);
    QFETCH(qreal, inches);
    screen = screenOfSize(size);
    const QSize shown = screen->geometry().size();
    pixelsPerMm = std::hypot(shown.width(), shown.height()) / (inches * 25.4);
    qputenv("SITESCHEDULER_SCREEN_INCHES", QByteArray::number(inches));
    kiosk = std::make_unique<KioskMode>(screen);
    window = std::make_unique<MainWindow>();
    window->askBeforeLeaving();
    window->showAsBoard();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

// Every screen of the program in turn, each checked once it is up: the main
// window, the chain that makes an event for today, the calendar overview and
// that day's details, then the main window again with its new row.
void TestKiosk::walkEveryScreen(const std::function<void(QWidget *)> &aCheck)
{
    aCheck(window.get());
    ModalScript chain;
    chain
        .when("AddDialog",
              [&](QWidget *picker) {
                  aCheck(picker);
                  GuiTest::doubleTapItem(child<QListView>(picker, "listView"), 0, QPoint(0, 0));
              })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  aCheck(datePicker);
                  GuiTest::tapDay(GuiTest::calendarOf(datePicker), Today);
              })
        .when("CreateEventDialog", [&](QWidget *editor) {
            aCheck(editor);
            GuiTest::tapButton(editor, "acceptButton");
        });
    chain.start();
    GuiTest::tapButton(window.get(), "addButton");
    VERIFY_SCRIPT(chain);
    ModalScript view;
    view.when("ViewDialog",
              [&](QWidget *calendar) {
                  aCheck(calendar);
                  GuiTest::tapDay(GuiTest::calendarOf(calendar), Today);
              })
        .when("ShowInfoDialog",
              [&](QWidget *details) {
                  aCheck(details);
                  GuiTest::tapButton(details, "backButton");
              })
        // Back again, where the day's Back was.
        .when("ViewDialog", [&](QWidget *calendar) { GuiTest::tapButtonAfterAPause(calendar, "backButton"); });
    view.start();
    GuiTest::tapButton(window.get(), "viewButton");
    VERIFY_SCRIPT(view);
    QTRY_VERIFY_WITH_TIMEOUT(!window->findChildren<QLabel *>().isEmpty(), 2000);
    aCheck(window.get());
}

// One whole chain by clicks, the quickest way a person has, for an event of
// today from 12 to 12.
bool TestKiosk::add()
{
    ModalScript chain;
    chain.when("AddDialog", [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 1); })
        .when("ChooseDatesDialog",
              [](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), Today); })
        .when("CreateEventDialog", [](QWidget *editor) { GuiTest::clickButton(editor, "acceptButton"); });
    chain.start();
    GuiTest::clickButton(window.get(), "addButton");
    return chain.finished();
}

void TestKiosk::screenSizeSettingWins_data()
{
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<qreal>("inches");
    QTest::newRow("none: the screen's report") << QByteArray() << 0.0;
    QTest::newRow("7 inches") << QByteArray("7") << 7.0;
    QTest::newRow("10.1 inches") << QByteArray("10.1") << 10.1;
    QTest::newRow("not a number: the screen's report") << QByteArray("seven") << 0.0;
    QTest::newRow("zero: the screen's report") << QByteArray("0") << 0.0;
    QTest::newRow("below zero: the screen's report") << QByteArray("-7") << 0.0;
}

// The panel's diagonal, when the kiosk unit gives it, decides how many
// pixels a millimetre is, whatever the screen reports; without a usable
// one, the screen's own physical size does. Targets and gaps follow.
void TestKiosk::screenSizeSettingWins()
{
    QFETCH(QByteArray, setting);
    QFETCH(qreal, inches);
    QScreen *shown = QGuiApplication::primaryScreen();
    const QSizeF pixels = shown->geometry().size();
    const qreal diagonal = std::hypot(pixels.width(), pixels.height());
    const QSizeF reported = shown->physicalSize();
    const qreal expected
        = inches > 0 ? diagonal / (inches * 25.4) : diagonal / std::hypot(reported.width(), reported.height());
    if (setting.isNull())
        qunsetenv("SITESCHEDULER_SCREEN_INCHES");
    else
        qputenv("SITESCHEDULER_SCREEN_INCHES", setting);
    const TouchSizes sizes = TouchSizes::ofScreen(shown);
    QVERIFY2(qAbs(sizes.pixelsPerMm() - expected) < 0.001, qPrintable(QString::number(sizes.pixelsPerMm())));
    QVERIFY(sizes.target() >= 9 * expected);
    QVERIFY(sizes.gap() >= 2 * expected);
}

void TestKiosk::everyScreenFillsTheDisplay_data()
{
    screens();
}

// Each screen covers the whole display, without a frame, so that nothing of
// the screen beneath it shows or takes a tap.
void TestKiosk::everyScreenFillsTheDisplay()
{
    useScreen();
    QStringList seen;
    walkEveryScreen([&](QWidget *aScreen) {
        const QString name = aScreen->metaObject()->className();
        seen << name;
        QTRY_COMPARE_WITH_TIMEOUT(aScreen->frameGeometry(), screen->geometry(), 2000);
        QCOMPARE(aScreen->geometry(), screen->geometry());
        QVERIFY2(aScreen->windowHandle()->flags().testFlag(Qt::FramelessWindowHint), qPrintable(name));
        QCOMPARE(aScreen->windowHandle()->screen(), screen);
    });
    QCOMPARE(seen,
             (QStringList{"MainWindow", "AddDialog", "ChooseDatesDialog", "CreateEventDialog", "ViewDialog",
                          "ShowInfoDialog", "MainWindow"}));
}

void TestKiosk::everyTargetTakesAFinger_data()
{
    screens();
}

// Buttons, the calendars' day cells and month arrows, the list's types, the
// time edits and their arrows, the slider handles and the scroll bars are each
// at least 9 mm square, and targets stand at least 2 mm apart, but for the
// days of one calendar, which tile their grid.
void TestKiosk::everyTargetTakesAFinger()
{
    useScreen();
    int checked = 0;
    walkEveryScreen([&](QWidget *aScreen) { checkTargets(aScreen, &checked); });
    QVERIFY(checked > 100);
}

// Each of a screen's targets is at least 9 mm square and stands 2 mm from
// the others, but for the days of one calendar; aChecked counts them.
void TestKiosk::checkTargets(QWidget *aScreen, int *aChecked)
{
    const qreal finger = 9 * pixelsPerMm;
    const qreal apart = 2 * pixelsPerMm;
    const QString screenName = aScreen->metaObject()->className();
    const QList<Target> targets = targetsOf(aScreen);
    QVERIFY2(!targets.isEmpty(), qPrintable(screenName));
    for (int i = 0; i < targets.size(); ++i) {
        const Target &one = targets.at(i);
        const QString name = screenName + " " + one.name;
        QVERIFY2(one.rect.width() >= finger && one.rect.height() >= finger,
                 qPrintable(QStringLiteral("%1 is %2 x %3 px").arg(name).arg(one.rect.width()).arg(one.rect.height())));
        for (int j = i + 1; j < targets.size(); ++j) {
            const Target &other = targets.at(j);
            if (one.group && one.group == other.group && qobject_cast<const QCalendarWidget *>(one.group))
                continue;
            QVERIFY2(distance(one.rect, other.rect) >= apart,
                     qPrintable(QStringLiteral("%1 and %2 are %3 px apart")
                                    .arg(name, other.name)
                                    .arg(distance(one.rect, other.rect))));
        }
        ++*aChecked;
    }
}

void TestKiosk::monthMenuRowsTakeAFinger_data()
{
    screens();
}

// The month menu that a tap on the calendar's month opens: every month's row
// is at least 9 mm high and wide, the rows of one menu touching as a grid's.
void TestKiosk::monthMenuRowsTakeAFinger()
{
    useScreen();
    const qreal finger = 9 * pixelsPerMm;
    QStringList rows;
    ModalScript chain;
    // The menu runs its own loop inside the tap that opens it: its rows are
    // read from a timer that the loop runs, and Escape ends it.
    auto readMenu = [&] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 2000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        const QList<QAction *> months = menu->actions();
        for (QAction *month : months) {
            const QRect row = menu->actionGeometry(month);
            if (row.width() < finger || row.height() < finger)
                qWarning("%s is %d x %d px", qPrintable(month->text()), row.width(), row.height());
            else
                rows << month->text();
        }
        QTest::keyClick(menu, Qt::Key_Escape);
    };
    chain.when("ViewDialog", [&](QWidget *calendar) {
        QTimer::singleShot(0, readMenu);
        GuiTest::tap(calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton")));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 2000);
        GuiTest::tapButton(calendar, "backButton");
    });
    chain.start();
    GuiTest::tapButton(window.get(), "viewButton");
    VERIFY_SCRIPT(chain);
    QCOMPARE(rows.size(), 12);
}

void TestKiosk::textReadsAtArmsLength_data()
{
    screens();
}

// Capitals at least 3 mm high, in strokes no thinner than the regular
// weight, on every text a screen shows.
void TestKiosk::textReadsAtArmsLength()
{
    useScreen();
    const qreal capital = 3 * pixelsPerMm;
    walkEveryScreen([&](QWidget *aScreen) {
        const QList<QWidget *> widgets = aScreen->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            const bool text = qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget)
                || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QAbstractItemView *>(widget);
            if (!text || !widget->isVisible())
                continue;
            QVERIFY2(widget->font().weight() >= QFont::Normal, qPrintable(widget->objectName()));
            const qreal shown = QFontMetricsF(widget->font()).capHeight();
            QVERIFY2(shown >= capital,
                     qPrintable(QStringLiteral("%1 %2: capitals %3 px")
                                    .arg(aScreen->metaObject()->className(), widget->objectName())
                                    .arg(shown)));
        }
    });
}

void TestKiosk::fingerDragScrollsTodayList_data()
{
    screens();
}

// Thirty rows under Today, more than the screen holds: a scroll bar shows
// that there is more, and the list stands at the row accepted last. A
// finger's drags down the list bring the first row into view.
void TestKiosk::fingerDragScrollsTodayList()
{
    useScreen();
    const int rows = 30;
    for (int i = 0; i < rows; ++i)
        QVERIFY(add());
    QGridLayout *panel = child<QGridLayout>(window.get(), "todayPanelLayout");
    QCOMPARE(panel->count(), 2 * rows);
    QScrollArea *area = window->findChild<QScrollArea *>();
    QVERIFY(area);
    QWidget *viewport = area->viewport();
    const auto shown = [&](int aRow) {
        const QWidget *type = panel->itemAtPosition(aRow, 0)->widget();
        return viewport->rect().contains(QRect(type->mapTo(viewport, QPoint(0, 0)), type->size()));
    };
    QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->isVisible(), 2000);
    QTRY_VERIFY_WITH_TIMEOUT(shown(rows - 1), 2000);
    QVERIFY(!shown(0));
    const QPoint low(viewport->width() / 2, viewport->height() * 9 / 10);
    const QPoint high(viewport->width() / 2, viewport->height() / 10);
    // Each drag is made once the list has come to rest from the one before:
    // a finger put down on a moving list only stops it.
    QScroller *scroller = QScroller::scroller(viewport);
    for (int drag = 0; drag < 10 && !shown(0); ++drag) {
        GuiTest::fingerDrag(viewport, high, low);
        QTRY_VERIFY_WITH_TIMEOUT(shown(0) || scroller->state() == QScroller::Inactive, 3000);
    }
    QVERIFY(shown(0));
}

void TestKiosk::fingerDragScrollsDayDetails_data()
{
    screens();
}

// A day of a hundred events: its details show a scroll bar, a finger's drag
// moves the lines up, and a tap at the foot of the scroll bar, a finger's
// width, brings the last line into view at once.
void TestKiosk::fingerDragScrollsDayDetails()
{
    useScreen();
    EventModel catalogue(nullptr);
    catalogue.addEvent(QIcon(), "Heavy lifting");
    std::vector<Event> events(100);
    QList<MEvent *> day;
    for (int i = 0; i < int(events.size()); ++i) {
        events[i].setDate(Today);
        events[i].setStartTime(i % 24);
        events[i].setEndTime(24);
        events[i].setEventType(catalogue.model()->index(0, 0));
        day.append(&events[i]);
    }
    ShowInfoDialog details(day, window.get());
    details.show();
    QVERIFY(QTest::qWaitForWindowExposed(&details));
    QScrollArea *area = details.findChild<QScrollArea *>();
    QVERIFY(area);
    QWidget *viewport = area->viewport();
    QLabel *lines = child<QLabel>(&details, "dateLabel");
    QCOMPARE(lines->text().count('\n'), 100);
    auto endShown = [&] { return lines->mapTo(viewport, QPoint(0, lines->height())).y() <= viewport->height(); };
    QScrollBar *bar = area->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 2000);
    QVERIFY(!endShown());

    const int top = lines->mapTo(viewport, QPoint(0, 0)).y();
    GuiTest::fingerDrag(viewport, QPoint(viewport->width() / 2, viewport->height() * 9 / 10),
                        QPoint(viewport->width() / 2, viewport->height() / 10));
    QTRY_VERIFY_WITH_TIMEOUT(lines->mapTo(viewport, QPoint(0, 0)).y() < top - viewport->height() / 2, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(QScroller::scroller(viewport)->state(), QScroller::Inactive, 2000);
    QVERIFY(!endShown());

    const QRect groove = GuiTest::scrollBarPart(bar, QStyle::SC_ScrollBarGroove);
    QVERIFY(bar->width() >= 9 * pixelsPerMm);
    GuiTest::tap(bar, QPoint(groove.center().x(), groove.bottom() - 1));
    QTRY_VERIFY_WITH_TIMEOUT(endShown(), 2000);
}

void TestKiosk::tapOnGrooveSetsTappedHour_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("inches");
    QTest::addColumn<int>("hour");
    const int hours[] = {0, 3, 17, 24};
    for (int hour : hours) {
        QTest::addRow("800x480, hour %d", hour) << QSize(800, 480) << 7.0 << hour;
        QTest::addRow("1280x800, hour %d", hour) << QSize(1280, 800) << 10.1 << hour;
    }
}

// A tap on the start slider's groove where an hour lies moves the handle
// straight there, not a page towards it.
void TestKiosk::tapOnGrooveSetsTappedHour()
{
    QFETCH(int, hour);
    useScreen();
    int chosen = -1;
    ModalScript chain;
    chain.when("AddDialog", [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 0); })
        .when("ChooseDatesDialog",
              [](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), Today); })
        .when("CreateEventDialog", [&](QWidget *editor) {
            QSlider *slider = child<QSlider>(editor, "startTimeSlider");
            const QStyleOptionSlider option = sliderOption(slider);
            const QRect groove
                = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
            const QRect handle
                = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
            const int travel = groove.width() - handle.width();
            const QPoint at(groove.left() + handle.width() / 2 + travel * hour / slider->maximum(),
                            groove.center().y());
            GuiTest::tap(slider, at);
            // The tap's mouse events come within a moment, and a handle that
            // pages towards the hour stops short of it at once: a short wait
            // (QTRY's own would triple itself on failing, in each row).
            const bool reached = QTest::qWaitFor([&] { return slider->value() == hour; }, 1000);
            QVERIFY2(reached, qPrintable(QStringLiteral("the handle went to %1").arg(slider->value())));
            chosen = slider->value();
            if (hour < 24)
                QCOMPARE(child<QTimeEdit>(editor, "startTimeEdit")->time(), QTime(hour, 0));
            GuiTest::tapButton(editor, "acceptButton");
        });
    chain.start();
    GuiTest::clickButton(window.get(), "addButton");
    VERIFY_SCRIPT(chain);
    QCOMPARE(chosen, hour);
}

void TestKiosk::editScreensTakeAFinger_data()
{
    screens();
}

// With a kept schedule each of the day's events is a button, a finger's
// target that opens its event; the event screen and the question that
// Remove asks take a finger too, and the question's buttons lie away from
// the Remove that opened it, so that a second tap there confirms nothing.
void TestKiosk::editScreensTakeAFinger()
{
    useScreen();
    QTemporaryDir folder;
    ScheduleFile schedule(folder.filePath(QStringLiteral("schedule.db")));
    window->keepIn(&schedule);
    QVERIFY(add());
    QVERIFY(add());
    QStringList seen;
    int checked = 0;
    const auto check = [&](QWidget *aScreen) {
        QTRY_COMPARE_WITH_TIMEOUT(aScreen->frameGeometry(), screen->geometry(), 2000);
        seen << aScreen->metaObject()->className();
        checkTargets(aScreen, &checked);
    };
    QRect tapped;
    ModalScript view;
    view.when("ViewDialog", [](QWidget *calendar) { GuiTest::tapDay(GuiTest::calendarOf(calendar), Today); })
        .when("ShowInfoDialog",
              [&](QWidget *details) {
                  check(details);
                  const QList<QPushButton *> events = GuiTest::eventTargets(details);
                  QCOMPARE(events.size(), 2);
                  GuiTest::tap(events.at(1));
              })
        .when("EventDialog",
              [&](QWidget *event) {
                  check(event);
                  QPushButton *remove = child<QPushButton>(event, "removeButton");
                  tapped = QRect(remove->mapToGlobal(QPoint(0, 0)), remove->size());
                  GuiTest::tap(remove);
              })
        .when("RemoveDialog",
              [&](QWidget *question) {
                  check(question);
                  for (const char *name : {"removeButton", "backButton"}) {
                      QPushButton *button = child<QPushButton>(question, name);
                      QVERIFY2(!QRect(button->mapToGlobal(QPoint(0, 0)), button->size()).intersects(tapped), name);
                  }
                  GuiTest::tapButton(question, "backButton");
              })
        .when("EventDialog", [](QWidget *event) { GuiTest::tapButtonAfterAPause(event, "backButton"); })
        .when("ShowInfoDialog", [](QWidget *details) { GuiTest::tapButtonAfterAPause(details, "backButton"); })
        .when("ViewDialog", [](QWidget *calendar) { GuiTest::tapButtonAfterAPause(calendar, "backButton"); });
    view.start();
    GuiTest::tapButton(window.get(), "viewButton");
    VERIFY_SCRIPT(view);
    QCOMPARE(seen, (QStringList{"ShowInfoDialog", "EventDialog", "RemoveDialog"}));
    QVERIFY(checked >= 8);
    // The window goes before the schedule that it keeps in.
    window->close();
    window.reset();
}

void TestKiosk::pickerSaysHowToPick_data()
{
    QTest::addColumn<bool>("inKiosk");
    QTest::addColumn<QString>("words");
    QTest::newRow("kiosk") << true << "Double tap a type to pick it";
    QTest::newRow("desktop") << false << "Double-click a type to pick it";
}

// Under its heading the picker says that a type is picked by two quick
// presses, in a finger's words in the kiosk and a mouse's on the desktop,
// and in the kiosk at the size of the rest of its text.
void TestKiosk::pickerSaysHowToPick()
{
    QFETCH(bool, inKiosk);
    QFETCH(QString, words);
    if (inKiosk)
        kiosk = std::make_unique<KioskMode>(QGuiApplication::primaryScreen());
    EventModel catalogue(nullptr);
    catalogue.addEvent(QIcon(":appdata/crane.jpg"), "Heavy lifting");
    Event event;
    AddDialog picker(&catalogue, &event);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    auto *hint = child<QLabel>(&picker, "hintLabel");
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->text(), words);
    auto *heading = child<QLabel>(&picker, "titleLabel");
    auto *list = child<QListView>(&picker, "listView");
    QVERIFY(hint->geometry().top() >= heading->geometry().bottom());
    QVERIFY(hint->geometry().bottom() <= list->geometry().top());
    QCOMPARE(hint->font(), QApplication::font());
}

void TestKiosk::driftingMouseDoubleClickPicks_data()
{
    QTest::addColumn<bool>("inKiosk");
    QTest::addColumn<QPoint>("slip");
    QTest::addColumn<bool>("picks");
    QTest::newRow("kiosk, 8 px right") << true << QPoint(8, 0) << true;
    QTest::newRow("kiosk, 12 px left and up") << true << QPoint(-12, -3) << true;
    QTest::newRow("desktop, 8 px right") << false << QPoint(8, 0) << false;
    QTest::newRow("desktop, 12 px left and up") << false << QPoint(-12, -3) << false;
}

// A single-touch panel that presents itself as a pointer gives a finger's
// double tap as a mouse's double click. In the kiosk, on a 7-inch panel, one
// whose second click lands a few millimetres from its first picks the type;
// on the desktop it only selects, as a mouse's clicks that far apart do.
void TestKiosk::driftingMouseDoubleClickPicks()
{
    QFETCH(bool, inKiosk);
    QFETCH(QPoint, slip);
    QFETCH(bool, picks);
    QScreen *panel = screenOfSize(QSize(800, 480));
    qputenv("SITESCHEDULER_SCREEN_INCHES", "7");
    if (inKiosk)
        kiosk = std::make_unique<KioskMode>(panel);
    GuiTest::DoubleClickInterval interval(60000);
    EventModel catalogue(nullptr);
    catalogue.addEvent(QIcon(":appdata/crane.jpg"), "Heavy lifting");
    catalogue.addEvent(QIcon(":appdata/pouring.jpg"), "Concrete pouring");
    Event event;
    AddDialog picker(&catalogue, &event);
    int datePickers = 0;
    ModalScript script;
    script.when("AddDialog", [&](QWidget *shown) {
        QListView *list = child<QListView>(shown, "listView");
        const QPoint first = list->viewport()->mapToGlobal(GuiTest::itemCentre(list, 1));
        QCOMPARE(list->indexAt(list->viewport()->mapFromGlobal(first + slip)), catalogue.model()->index(1, 0));
        GuiTest::clickAt(first);
        GuiTest::clickAt(first + slip);
        QTRY_COMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{catalogue.model()->index(1, 0)});
        QCOMPARE(datePickers, picks ? 1 : 0);
        GuiTest::clickButton(shown, "backButton");
    });
    if (picks)
        script.when("ChooseDatesDialog", [&](QWidget *datePicker) {
            ++datePickers;
            GuiTest::clickButton(datePicker, "backButton");
        });
    script.start();
    picker.exec();
    VERIFY_SCRIPT(script);
    QCOMPARE(datePickers, picks ? 1 : 0);
    QCOMPARE(event.eventType().isValid(), picks);
}

void TestKiosk::messageBoxesFillTheDisplay_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("inches");
    QTest::addColumn<bool>("atOpening");
    for (const bool atOpening : {true, false}) {
        const char *what = atOpening ? "the schedule's opening notice" : "a box that its screen waits on";
        QTest::addRow("800x480 at 7 in, %s", what) << QSize(800, 480) << 7.0 << atOpening;
        QTest::addRow("1280x800 at 10.1 in, %s", what) << QSize(1280, 800) << 10.1 << atOpening;
    }
}

// A message box in the kiosk covers the whole display, as every screen
// does, whether it waits for its tap or its screen goes on; its button takes
// a finger.
void TestKiosk::messageBoxesFillTheDisplay()
{
    QFETCH(bool, atOpening);
    useScreen();
    const auto check = [&](QWidget *aShown) {
        auto *box = qobject_cast<QMessageBox *>(aShown);
        QVERIFY(box);
        QTRY_COMPARE_WITH_TIMEOUT(box->frameGeometry(), screen->geometry(), 2000);
        QVERIFY(box->geometry().contains(screen->availableGeometry()));
        QVERIFY(box->windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
        // A window system that keeps a window within the size limits it asks
        // for, as X does, would show a box fixed to its text's size so.
        const QSize largest = box->windowHandle()->maximumSize();
        QVERIFY2(largest.width() >= screen->geometry().width() && largest.height() >= screen->geometry().height(),
                 qPrintable(QStringLiteral("at most %1 x %2 px").arg(largest.width()).arg(largest.height())));
        const QList<QAbstractButton *> buttons = box->buttons();
        QVERIFY(!buttons.isEmpty());
        for (const QAbstractButton *button : buttons) {
            QVERIFY2(button->height() >= 9 * pixelsPerMm && button->width() >= 9 * pixelsPerMm,
                     qPrintable(QStringLiteral("%1 x %2 px").arg(button->width()).arg(button->height())));
        }
        GuiTest::tap(box->button(QMessageBox::Ok));
    };
    if (!atOpening) {
        ModalScript script;
        script.when("QMessageBox", check);
        script.start();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Site Scheduler"),
                        QStringLiteral("The event is shown, but it could not be kept on the disk."), QMessageBox::Ok,
                        window.get());
        box.exec();
        VERIFY_SCRIPT(script);
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("schedule.db"));
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a schedule at all, but a page of something else");
    damaged.close();
    ScheduleFile schedule(path);
    window->keepIn(&schedule);
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) && box->isVisible(),
                             GuiTest::ScreenWait);
    check(box);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), GuiTest::ScreenWait);
    // The window goes before the schedule that it keeps in.
    window->close();
    window.reset();
}

void TestKiosk::acceptedRowComesIntoView_data()
{
    screens();
}

// A list longer than the screen: the row of an event just accepted is
// brought wholly into view, wherever the day's order puts it, the first row
// as the last.
void TestKiosk::acceptedRowComesIntoView()
{
    useScreen();
    const int rows = 30;
    for (int i = 0; i < rows; ++i)
        QVERIFY(GuiTest::add(*window, {0, Today, 10, 20}));
    auto *area = window->findChild<QScrollArea *>();
    QVERIFY(area);
    QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->isVisible(), 2000);
    QGridLayout *panel = child<QGridLayout>(window.get(), "todayPanelLayout");
    QWidget *viewport = area->viewport();
    const auto wholeInView = [&](int aRow) {
        const QWidget *type = panel->itemAtPosition(aRow, 0)->widget();
        const QWidget *time = panel->itemAtPosition(aRow, 1)->widget();
        const QRect row = QRect(type->mapTo(viewport, QPoint(0, 0)), type->size())
                              .united(QRect(time->mapTo(viewport, QPoint(0, 0)), time->size()));
        return viewport->rect().contains(row);
    };
    // Each of the thirty came last, into view at the foot of the list.
    QTRY_VERIFY_WITH_TIMEOUT(wholeInView(rows - 1), 2000);
    QVERIFY(!wholeInView(0));
    QVERIFY(GuiTest::add(*window, {1, Today, 7, 8}));
    QCOMPARE(GuiTest::panel(*window).first(), QStringLiteral("Concrete pouring | Time: 7 - 8"));
    QTRY_VERIFY_WITH_TIMEOUT(wholeInView(0), 2000);
    QVERIFY(GuiTest::add(*window, {1, Today, 22, 24}));
    QCOMPARE(GuiTest::panel(*window).size(), rows + 2);
    QCOMPARE(GuiTest::panel(*window).last(), QStringLiteral("Concrete pouring | Time: 22 - 24"));
    QTRY_VERIFY_WITH_TIMEOUT(wholeInView(rows + 1), 2000);
    QVERIFY(!wholeInView(0));
}

void TestKiosk::todayRowOpensItsEvent_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("inches");
    QTest::addColumn<bool>("change");
    QTest::addColumn<QStringList>("today");
    QTest::addColumn<QList<int>>("keptStarts");
    const QStringList removed{"Concrete pouring | Time: 9 - 11"};
    const QStringList changed{"Concrete pouring | Time: 6 - 8", "Concrete pouring | Time: 9 - 11"};
    QTest::newRow("800x480, Remove") << QSize(800, 480) << 7.0 << false << removed << QList<int>{9};
    QTest::newRow("1280x800, Remove") << QSize(1280, 800) << 10.1 << false << removed << QList<int>{9};
    QTest::newRow("800x480, Change to earlier hours") << QSize(800, 480) << 7.0 << true << changed << QList<int>{6, 9};
    QTest::newRow("1280x800, Change to earlier hours")
        << QSize(1280, 800) << 10.1 << true << changed << QList<int>{6, 9};
}

// With kept events, each row under Today is a finger's target that opens
// its event, as the day details' lines do. Remove there takes the event
// from the file, from Today and from the calendar's day; a Change moves it
// to its new place in the day's order, in Today and the day's details, and
// is kept in the file.
void TestKiosk::todayRowOpensItsEvent()
{
    QFETCH(bool, change);
    QFETCH(QStringList, today);
    QFETCH(QList<int>, keptStarts);
    useScreen();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("schedule.db"));
    auto schedule = std::make_unique<ScheduleFile>(path);
    window->keepIn(schedule.get());
    QVERIFY(GuiTest::add(*window, {0, Today, 14, 16}));
    QVERIFY(GuiTest::add(*window, {1, Today, 9, 11}));
    QCOMPARE(GuiTest::panel(*window),
             (QStringList{"Concrete pouring | Time: 9 - 11", "Heavy lifting | Time: 14 - 16"}));
    QGridLayout *panel = child<QGridLayout>(window.get(), "todayPanelLayout");
    QList<QPushButton *> targets;
    for (int row = 0; row < 2; ++row) {
        const QWidget *type = panel->itemAtPosition(row, 0)->widget();
        auto *target = qobject_cast<QPushButton *>(type->parentWidget()->childAt(type->geometry().center()));
        QVERIFY2(target, "a tap on the row reaches no button");
        targets << target;
    }
    int checked = 0;
    checkTargets(window.get(), &checked);
    QVERIFY(checked >= 5);

    QString opened;
    ModalScript edit;
    edit.when("EventDialog", [&](QWidget *event) {
        opened = child<QLabel>(event, "typeLabel")->text() + " " + child<QLabel>(event, "hoursLabel")->text();
        GuiTest::tapButton(event, change ? "changeButton" : "removeButton");
    });
    if (change) {
        edit.when("AddDialog",
                  [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 1); })
            .when("ChooseDatesDialog",
                  [](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), Today); })
            .when("CreateEventDialog", [](QWidget *editor) {
                GuiTest::setSlider(child<QSlider>(editor, "startTimeSlider"), 6);
                GuiTest::setSlider(child<QSlider>(editor, "endTimeSlider"), 8);
                GuiTest::clickButton(editor, "acceptButton");
            });
    } else {
        edit.when("RemoveDialog", [](QWidget *question) { GuiTest::tapButtonAfterAPause(question, "removeButton"); });
    }
    edit.start();
    GuiTest::tap(targets.at(1));
    QTRY_VERIFY_WITH_TIMEOUT(edit.over(), GuiTest::ScreenWait);
    VERIFY_SCRIPT(edit);
    QCOMPARE(opened, QStringLiteral("Heavy lifting Time: 14 - 16"));
    QTRY_COMPARE(GuiTest::panel(*window), today);
    QString details = dateText(Today) + "|";
    for (const QString &row : std::as_const(today))
        details += row.section("Time: ", 1).replace(" - ", "-") + "  " + row.section(" | ", 0, 0) + "\n";
    QCOMPARE(GuiTest::view(*window, {Today}), QStringList{details});

    window->close();
    window.reset();
    schedule.reset();
    ScheduleFile reopened(path);
    EventModel catalogue(nullptr);
    catalogue.addEvent(QIcon(), "Heavy lifting");
    catalogue.addEvent(QIcon(), "Concrete pouring");
    const QList<MEvent *> kept = reopened.open(catalogue.model());
    QList<int> starts;
    for (const MEvent *event : kept)
        starts << event->startTime();
    qDeleteAll(kept);
    QCOMPARE(starts, keptStarts);
}

void TestKiosk::keptRowsShowTheirTexts_data()
{
    screens();
}

// A board that starts on a file already holding today's events makes their
// rows before its window first shows, as the program does: each row's texts
// stand over its button, not hidden beneath it.
void TestKiosk::keptRowsShowTheirTexts()
{
    useScreen();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("schedule.db"));
    {
        ScheduleFile first(path);
        window->keepIn(&first);
        QVERIFY(GuiTest::add(*window, {0, Today, 14, 16}));
        window->close();
        window.reset();
    }
    ScheduleFile schedule(path);
    window = std::make_unique<MainWindow>();
    window->askBeforeLeaving();
    window->showAsBoard();
    window->keepIn(&schedule);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QGridLayout *panel = child<QGridLayout>(window.get(), "todayPanelLayout");
    QTRY_VERIFY(panel->itemAtPosition(0, 0) && panel->itemAtPosition(0, 1));
    const QImage shown = window->grab().toImage();
    for (int column = 0; column < 2; ++column) {
        const QWidget *text = panel->itemAtPosition(0, column)->widget();
        const QRect place(text->mapTo(window.get(), QPoint(0, 0)), text->size());
        int ink = 0;
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x) {
                if (qGray(shown.pixel(x, y)) < 96)
                    ++ink;
            }
        }
        QVERIFY2(ink > 20,
                 qPrintable(QStringLiteral("the row's \"%1\" is not drawn: %2 dark pixels")
                                .arg(qobject_cast<const QLabel *>(text)->text())
                                .arg(ink)));
    }
    window->close();
    window.reset();
}

int main(int argc, char *argv[])
{
    // A file of this run's own, kept until the end: runs side by side in one
    // folder must not write over each other's while the platform reads it.
    QTemporaryFile config(QDir::current().absoluteFilePath(QStringLiteral("kiosk-screens-XXXXXX.json")));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform == "offscreen") && config.open()) {
        config.write(Screens);
        config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    QApplication application(argc, argv);
    TestKiosk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kiosk.moc"

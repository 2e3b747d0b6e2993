#include "guitest.h"

#include "clock.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace GuiTest {

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using TouchScreen = QPointingDevice;
#else
using TouchScreen = QTouchDevice;
#endif

const int PollInterval = 5;
// Polls further apart than this had the loop busy with an action's own work
// between them; a step counts only this much of such a gap as waiting.
const int BusyGap = 100;
// After the last step's action has returned, how many polls, and how long
// a wait, show that the events it left have all been handled.
const int SettledPolls = 20;
const int SettledWait = 500;
const int UnexpectedTimeout = 2000;
// How far, summed over red, green and blue, a pixel of a day's number must
// be from the day's ground to be read.
const int InkContrast = 150;
// How long the application's event loop may go on with no window shown.
const int WindowlessWait = 3000;

QModelIndex dayIndex(QCalendarWidget *aCalendar, QDate aDate)
{
    QTableView *view = calendarView(aCalendar);
    QAbstractItemModel *model = view->model();
    const int firstRow = aCalendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    const int firstColumn = aCalendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    // The grid starts on the first of the shown month or on a day of the
    // month before it, and then runs on one day a cell.
    const int firstDay = model->index(firstRow, firstColumn).data().toInt();
    const QDate firstOfShown(aCalendar->yearShown(), aCalendar->monthShown(), 1);
    QDate cellDate = firstDay == 1 ? firstOfShown : firstOfShown.addMonths(-1);
    cellDate.setDate(cellDate.year(), cellDate.month(), firstDay);
    for (int row = firstRow; row < model->rowCount(); ++row) {
        for (int column = firstColumn; column < model->columnCount(); ++column) {
            if (cellDate == aDate)
                return model->index(row, column);
            cellDate = cellDate.addDays(1);
        }
    }
    return QModelIndex();
}

TouchScreen *touchScreen()
{
    static TouchScreen *const screen = QTest::createTouchDevice();
    return screen;
}

}

PinnedClock::PinnedClock(const QDateTime &aMoment)
{
    moveTo(aMoment);
}

PinnedClock::~PinnedClock()
{
    Clock::unpin();
}

void PinnedClock::moveTo(const QDateTime &aMoment)
{
    // The suite runs again in zones far from UTC, where only a local moment
    // shows whether the program reads local time or UTC's.
    if (aMoment.timeSpec() != Qt::LocalTime)
        QFAIL(qPrintable(aMoment.toString(Qt::ISODate) + " is no local moment"));
    Clock::pin(aMoment);
}

ModalScript &ModalScript::when(const char *aClassName, Action aAction)
{
    steps.append({aClassName, std::move(aAction)});
    return *this;
}

void ModalScript::start()
{
    sinceLastPoll.start();
    pollLater();
}

bool ModalScript::finished() const
{
    return steps.isEmpty() && problem.isEmpty();
}

bool ModalScript::over() const
{
    return steps.isEmpty() || !problem.isEmpty();
}

QString ModalScript::failure() const
{
    if (!problem.isEmpty())
        return problem;
    if (!steps.isEmpty())
        return QStringLiteral("step %1 of %2 never ran: no %3 came")
            .arg(taken + 1)
            .arg(taken + steps.size())
            .arg(steps.first().className);
    return QString();
}

void ModalScript::pollLater()
{
    QTimer::singleShot(PollInterval, this, &ModalScript::poll);
}

void ModalScript::poll()
{
    // Once stopped, the script goes on closing what an action that is still
    // running opens, until the last action has returned.
    if (!problem.isEmpty()) {
        closeModalScreens();
        if (!actedOn.isEmpty())
            pollLater();
        return;
    }
    const qint64 sincePoll = sinceLastPoll.restart();
    QWidget *screen = QApplication::activeModalWidget();
    if (QTest::currentTestFailed()) {
        stop(QStringLiteral("a check failed with %1 open")
                 .arg(screen ? screen->metaObject()->className() : "no screen"));
        return;
    }
    // A screen that a running action still acts on (say, while it waits for
    // a condition) is not ready for the next step.
    const bool ready = screen && screen->isVisible() && screen->windowHandle() && screen->windowHandle()->isExposed()
        && !actedOn.contains(screen);
    if (steps.isEmpty()) {
        // Every step has been taken. A screen that is open now and that no
        // running action acts on is one that no step expected; it is given
        // a moment, since a tap's events may still be on their way to it.
        if (!ready) {
            sinceUnexpected.invalidate();
            if (!actedOn.isEmpty() || screen)
                pollLater();
            return;
        }
        if (!sinceUnexpected.isValid())
            sinceUnexpected.start();
        if (sinceUnexpected.elapsed() > UnexpectedTimeout) {
            stop(QStringLiteral("%1 was open after the last step").arg(screen->metaObject()->className()));
            return;
        }
        pollLater();
        return;
    }
    if (ready && screen->inherits(steps.first().className)) {
        const Step step = steps.takeFirst();
        ++taken;
        waited = 0;
        // Scheduled before acting: the action may block in a nested loop,
        // and the next step must run inside it.
        pollLater();
        settledPolls = 0;
        actedOn.append(screen);
        acting = true;
        step.action(screen);
        acting = false;
        actedOn.removeLast();
        if (QTest::currentTestFailed() && problem.isEmpty())
            stop(QStringLiteral("a check failed on %1").arg(step.className));
        return;
    }
    // Only the time the event loop was free to bring the screen counts, and
    // not while an action still works on the screen in front.
    if (!actedOn.contains(screen)) {
        waited += qMin<qint64>(sincePoll, BusyGap);
        settledPolls += !acting && taken > 0;
    }
    // Once the last step's action has returned, its screen comes from the
    // events it left, which each poll has seen handled: after many polls
    // and a moment, no screen is on its way.
    if (settledPolls >= SettledPolls && waited >= SettledWait) {
        stop(QStringLiteral("step %1: no %2 came after the step before ended (the active screen was %3)")
                 .arg(taken + 1)
                 .arg(steps.first().className)
                 .arg(screen ? screen->metaObject()->className() : "none"));
        return;
    }
    if (waited > ScreenWait) {
        stop(QStringLiteral("step %1: no %2 came within %3 ms (the active screen was %4)")
                 .arg(taken + 1)
                 .arg(steps.first().className)
                 .arg(ScreenWait)
                 .arg(screen ? screen->metaObject()->className() : "none"));
        return;
    }
    pollLater();
}

// Closes every modal screen so that the test's exec() returns and it can
// report the failure instead of hanging.
void ModalScript::stop(const QString &aProblem)
{
    problem = aProblem;
    closeModalScreens();
    if (!actedOn.isEmpty())
        pollLater();
}

// A screen that its reject() leaves open is hidden; one that stays open
// even so is named, and left, so that the failure is still reported.
void ModalScript::closeModalScreens()
{
    while (QWidget *screen = QApplication::activeModalWidget()) {
        if (QDialog *dialog = qobject_cast<QDialog *>(screen))
            dialog->reject();
        if (QApplication::activeModalWidget() == screen)
            screen->hide();
        if (QApplication::activeModalWidget() == screen) {
            qWarning("%s could not be closed", screen->metaObject()->className());
            return;
        }
    }
}

int execApplication(int aMilliseconds)
{
    const qint64 limit = qint64(aMilliseconds) * SLOW_BUILD_FACTOR;
    QElapsedTimer running;
    running.start();
    QElapsedTimer windowless;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&windowless, &running, limit] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        QStringList shown;
        for (const QWidget *window : windows) {
            if (window->isVisible())
                shown << QString::fromLatin1(window->metaObject()->className());
        }
        if (!shown.isEmpty() && running.elapsed() > limit) {
            qWarning("the program did not end within %lld ms; still shown: %s", limit, qPrintable(shown.join(", ")));
            QApplication::exit(LoopOutlivedLimit);
            return;
        }
        if (!shown.isEmpty()) {
            windowless.invalidate();
            return;
        }
        if (!windowless.isValid())
            windowless.start();
        if (windowless.elapsed() > WindowlessWait) {
            qWarning("the event loop went on for %d ms with no window shown", WindowlessWait);
            QApplication::exit(LoopOutlivedWindows);
        }
    });
    watch.start(PollInterval * 10);
    return QApplication::exec();
}

EventCounter::EventCounter(QObject *aWatched, QEvent::Type aType) : type(aType)
{
    aWatched->installEventFilter(this);
}

bool EventCounter::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    seen += aEvent->type() == type;
    return QObject::eventFilter(aWatched, aEvent);
}

QImage shownIcon(const QIcon &aIcon)
{
    return aIcon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage picture(const QString &aPath)
{
    return QImage(aPath).convertToFormat(QImage::Format_RGB32);
}

QCalendarWidget *calendarOf(QWidget *aScreen)
{
    return child<QCalendarWidget>(aScreen, "calendarWidget");
}

void setSlider(QSlider *aSlider, int aHour)
{
    QTest::keyClick(aSlider, Qt::Key_Home);
    for (int i = 0; i < aHour; ++i)
        QTest::keyClick(aSlider, Qt::Key_Right);
}

QString dayDetailsText(QWidget *aDetails)
{
    const QString heading = child<QLabel>(aDetails, "day")->text() + "|";
    auto *targets = child<QWidget>(aDetails, "eventList");
    if (!targets)
        return heading + child<QLabel>(aDetails, "dateLabel")->text();
    QString lines;
    for (const QPushButton *target : eventTargets(aDetails))
        lines += target->text() + "\n";
    return heading + lines;
}

QList<QPushButton *> eventTargets(QWidget *aDetails)
{
    QList<QPushButton *> shown;
    if (auto *targets = child<QWidget>(aDetails, "eventList")) {
        const QList<QPushButton *> buttons = targets->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (!button->isHidden())
                shown << button;
        }
    }
    return shown;
}

QColor dayGround(QCalendarWidget *aCalendar, QDate aDate)
{
    showMonthOf(aCalendar, aDate);
    const QRect cell = dayCell(aCalendar, aDate);
    if (!cell.isValid())
        return QColor();
    const QImage shown = calendarView(aCalendar)->viewport()->grab().toImage();
    return shown.pixelColor(cell.topLeft() + QPoint(2, 2));
}

bool looksMarked(const QColor &aGround)
{
    return aGround.green() > 200 && aGround.red() < 100 && aGround.blue() < 100;
}

int dayInk(QCalendarWidget *aCalendar, QDate aDate)
{
    const QColor ground = dayGround(aCalendar, aDate);
    if (!ground.isValid())
        return 0;
    const QImage cell = calendarView(aCalendar)->viewport()->grab(dayCell(aCalendar, aDate)).toImage();
    int ink = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const QColor shown = cell.pixelColor(x, y);
            const int difference = qAbs(shown.red() - ground.red()) + qAbs(shown.green() - ground.green())
                + qAbs(shown.blue() - ground.blue());
            ink += difference > InkContrast;
        }
    }
    return ink;
}

DoubleClickInterval::DoubleClickInterval(int aMilliseconds)
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(aMilliseconds);
}

// Back to the platform's own interval.
DoubleClickInterval::~DoubleClickInterval()
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1);
}

QRect scrollBarPart(QScrollBar *aBar, QStyle::SubControl aPart)
{
    QStyleOptionSlider option;
    option.initFrom(aBar);
    option.orientation = aBar->orientation();
    option.minimum = aBar->minimum();
    option.maximum = aBar->maximum();
    option.sliderPosition = aBar->sliderPosition();
    option.sliderValue = aBar->value();
    option.pageStep = aBar->pageStep();
    option.singleStep = aBar->singleStep();
    return aBar->style()->subControlRect(QStyle::CC_ScrollBar, &option, aPart, aBar);
}

void clickButton(QWidget *aScreen, const char *aObjectName)
{
    QPushButton *button = child<QPushButton>(aScreen, aObjectName);
    QVERIFY2(button, aObjectName);
    QTest::mouseClick(button, Qt::LeftButton);
}

int inkedPixels(QWidget *aWidget)
{
    const QImage drawn = aWidget->grab().toImage();
    const QRgb ground = drawn.pixel(0, 0);
    int inked = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            inked += drawn.pixel(x, y) != ground;
    }
    return inked;
}

QPoint itemCentre(QListView *aView, int aRow)
{
    // The view lays its items out lazily; a person sees them laid out.
    aView->doItemsLayout();
    return aView->visualRect(aView->model()->index(aRow, 0)).center();
}

void clickItem(QListView *aView, int aRow)
{
    QTest::mouseClick(aView->viewport(), Qt::LeftButton, Qt::NoModifier, itemCentre(aView, aRow));
}

// A widget sees a double tap as press, release, double click, release;
// QTest::mouseDClick alone sends only the third.
void doubleClickItem(QListView *aView, int aRow)
{
    const QPoint centre = itemCentre(aView, aRow);
    QWidget *viewport = aView->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre);
}

void drag(QWidget *aWidget, QPoint aFrom, QPoint aTo)
{
    QTest::mousePress(aWidget, Qt::LeftButton, Qt::NoModifier, aFrom);
    // The move is sent by hand: Qt 5's QTest::mouseMove only moves the cursor
    // and then processes events, which would run whatever is queued in the
    // middle of the drag.
    QMouseEvent move(QEvent::MouseMove, aTo, aWidget->mapToGlobal(aTo), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(aWidget, &move);
    QTest::mouseRelease(aWidget, Qt::LeftButton, Qt::NoModifier, aTo);
}

void tap(QWidget *aWidget, QPoint aAt)
{
    QWidget *window = aWidget->window();
    QTest::touchEvent(window, touchScreen()).press(0, aAt, aWidget);
    QTest::touchEvent(window, touchScreen()).release(0, aAt, aWidget);
}

void tap(QWidget *aWidget)
{
    tap(aWidget, aWidget->rect().center());
}

void tapButton(QWidget *aScreen, const char *aObjectName)
{
    QPushButton *button = child<QPushButton>(aScreen, aObjectName);
    QVERIFY2(button, aObjectName);
    tap(button);
}

void tapButtonAfterAPause(QWidget *aScreen, const char *aObjectName)
{
    // Any pause is longer than an interval of none.
    DoubleClickInterval none(0);
    tapButton(aScreen, aObjectName);
}

void tapItem(QListView *aView, int aRow)
{
    tap(aView->viewport(), itemCentre(aView, aRow));
}

void doubleTapItem(QListView *aView, int aRow, QPoint aSlip)
{
    const QPoint centre = itemCentre(aView, aRow);
    tap(aView->viewport(), centre);
    tap(aView->viewport(), centre + aSlip);
}

void fingerDrag(QWidget *aWidget, QPoint aFrom, QPoint aTo)
{
    QWidget *window = aWidget->window();
    QTest::touchEvent(window, touchScreen()).press(0, aFrom, aWidget);
    const int moves = 4;
    for (int i = 1; i <= moves; ++i)
        QTest::touchEvent(window, touchScreen()).move(0, aFrom + (aTo - aFrom) * i / moves, aWidget);
    QTest::touchEvent(window, touchScreen()).release(0, aTo, aWidget);
}

QTableView *calendarView(QCalendarWidget *aCalendar)
{
    return aCalendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
}

QRect dayCell(QCalendarWidget *aCalendar, QDate aDate)
{
    const QModelIndex index = dayIndex(aCalendar, aDate);
    return index.isValid() ? calendarView(aCalendar)->visualRect(index) : QRect();
}

void showMonthOf(QCalendarWidget *aCalendar, QDate aDate)
{
    // A year being typed in the navigation bar is finished first by moving
    // on with Tab: Enter there would also press the dialog's default button.
    QSpinBox *yearEdit = aCalendar->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
    if (yearEdit->isVisible())
        QTest::keyClick(yearEdit, Qt::Key_Tab);
    const int wanted = aDate.year() * 12 + aDate.month();
    // Years away, a person types the year rather than paging month by month.
    if (qAbs(aCalendar->yearShown() * 12 + aCalendar->monthShown() - wanted) > 24) {
        QTest::mouseClick(aCalendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton")),
                          Qt::LeftButton);
        QTest::keyClick(yearEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(yearEdit, QString::number(aDate.year()));
        QTest::keyClick(yearEdit, Qt::Key_Tab);
    }
    for (int guard = 0; guard < 30; ++guard) {
        const int shown = aCalendar->yearShown() * 12 + aCalendar->monthShown();
        if (shown == wanted)
            return;
        const char *arrow = shown < wanted ? "qt_calendar_nextmonth" : "qt_calendar_prevmonth";
        QTest::mouseClick(aCalendar->findChild<QToolButton *>(QString::fromLatin1(arrow)), Qt::LeftButton);
    }
    QFAIL("the calendar did not reach the month asked for");
}

void clickDay(QCalendarWidget *aCalendar, QDate aDate)
{
    showMonthOf(aCalendar, aDate);
    const QRect cell = dayCell(aCalendar, aDate);
    QVERIFY2(cell.isValid(), qPrintable(aDate.toString(Qt::ISODate)));
    QTest::mouseClick(calendarView(aCalendar)->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void tapDay(QCalendarWidget *aCalendar, QDate aDate)
{
    showMonthOf(aCalendar, aDate);
    const QRect cell = dayCell(aCalendar, aDate);
    QVERIFY2(cell.isValid(), qPrintable(aDate.toString(Qt::ISODate)));
    tap(calendarView(aCalendar)->viewport(), cell.center());
}

bool add(QWidget &aWindow, const Planned &aEvent)
{
    ModalScript script;
    script
        .when("AddDialog",
              [&](QWidget *picker) { doubleClickItem(child<QListView>(picker, "listView"), aEvent.typeRow); })
        .when("ChooseDatesDialog", [&](QWidget *datePicker) { clickDay(calendarOf(datePicker), aEvent.day); })
        .when("CreateEventDialog", [&](QWidget *editor) {
            setSlider(child<QSlider>(editor, "startTimeSlider"), aEvent.start);
            setSlider(child<QSlider>(editor, "endTimeSlider"), aEvent.end);
            clickButton(editor, "acceptButton");
        });
    script.start();
    clickButton(&aWindow, "addButton");
    if (!script.finished())
        qWarning("%s", qPrintable(script.failure()));
    return script.finished();
}

QStringList panel(QWidget &aWindow)
{
    QGridLayout *grid = child<QGridLayout>(&aWindow, "todayPanelLayout");
    QStringList rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QLayoutItem *type = grid->itemAtPosition(row, 0);
        QLayoutItem *time = grid->itemAtPosition(row, 1);
        if (!type) {
            rows << QString();
            continue;
        }
        rows << qobject_cast<QLabel *>(type->widget())->text() + " | "
                + (time ? qobject_cast<QLabel *>(time->widget())->text() : QString());
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

bool panelVisible(QWidget &aWindow)
{
    QGridLayout *grid = child<QGridLayout>(&aWindow, "todayPanelLayout");
    for (int i = 0; i < grid->count(); ++i) {
        if (!grid->itemAt(i)->widget()->isVisible())
            return false;
    }
    return true;
}

bool runFromView(QWidget &aWindow, ModalScript &aScript, bool aDayKeepsEvents)
{
    const auto back = [](QWidget *aScreen) { clickButton(aScreen, "backButton"); };
    if (aDayKeepsEvents)
        aScript.when("ShowInfoDialog", back);
    aScript.when("ViewDialog", back);
    aScript.start();
    clickButton(&aWindow, "viewButton");
    if (!aScript.finished())
        qWarning("%s", qPrintable(aScript.failure()));
    return aScript.finished();
}

QStringList view(QWidget &aWindow, const QList<QDate> &aDays, QList<bool> *aMarked)
{
    QStringList shown;
    ModalScript script;
    for (const QDate day : aDays) {
        script.when("ViewDialog", [&shown, aMarked, day](QWidget *calendarScreen) {
            QCalendarWidget *calendar = calendarOf(calendarScreen);
            showMonthOf(calendar, day);
            if (aMarked)
                aMarked->append(dayGround(calendar, day) == QColor(Qt::green));
            shown << QString();
            clickDay(calendar, day);
        });
        // A tap on a day without events opens nothing; the next step then
        // finds the calendar again at once.
    }
    script.when("ViewDialog", [](QWidget *calendarScreen) { clickButton(calendarScreen, "backButton"); });

    // Details, when a tap opens them, are read and closed by a watcher of
    // their own, since whether they open is what is being found out.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&shown] {
        QWidget *top = QApplication::activeModalWidget();
        if (top && top->inherits("ShowInfoDialog") && top->isVisible()) {
            shown.last() = dayDetailsText(top);
            clickButton(top, "backButton");
        }
    });
    watcher.start(5);
    script.start();
    clickButton(&aWindow, "viewButton");
    if (!script.finished())
        qWarning("%s", qPrintable(script.failure()));
    return shown;
}

namespace {

// The screen that a window system gives a press at aAt: the modal screen on
// top if it covers the point, else the top-level window there.
QWidget *windowAt(QPoint aAt)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal->frameGeometry().contains(aAt))
        return modal;
    return QApplication::topLevelAt(aAt);
}

void mouseButtonAt(QPoint aAt, QEvent::Type aType, int aTimestamp)
{
    QWidget *window = windowAt(aAt);
    QVERIFY2(window && window->windowHandle(), "no window under the mouse");
    const Qt::MouseButtons held = aType == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    qt_handleMouseEvent(window->windowHandle(), window->windowHandle()->mapFromGlobal(aAt), aAt, held, Qt::LeftButton,
                        aType, Qt::NoModifier, aTimestamp);
}

}

void tapAt(QPoint aAt)
{
    QWidget *window = windowAt(aAt);
    QVERIFY2(window, "no window under the finger");
    QTest::touchEvent(window, touchScreen()).press(0, window->mapFromGlobal(aAt), window);
    // The press may have closed the window, or opened another on top.
    window = windowAt(aAt);
    QVERIFY2(window, "no window under the finger");
    QTest::touchEvent(window, touchScreen()).release(0, window->mapFromGlobal(aAt), window);
}

void clickAt(QPoint aAt)
{
    // On the clock of Qt Test's own mouse events, 10 ms a click.
    const int pressed = QTest::lastMouseTimestamp += 5;
    mouseButtonAt(aAt, QEvent::MouseButtonPress, pressed);
    mouseButtonAt(aAt, QEvent::MouseButtonRelease, QTest::lastMouseTimestamp += 5);
}

}

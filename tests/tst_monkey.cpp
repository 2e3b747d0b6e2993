// Random input to the whole program: from a seed it prints, it sends a
// bounded number of random taps, double taps, drags and keys to whatever
// screen is active, and after every action checks what a person could see
// go wrong. MONKEY_SEED replays a seed, MONKEY_ACTIONS sets the number of
// actions and MONKEY_VERBOSE=1 prints each one.

#include "adddialog.h"
#include "createeventdialog.h"
#include "mainwindow.h"
#include "showinfodialog.h"
#include "viewdialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>

#include "clock.h"
#include "guitest.h"

using GuiTest::child;

namespace {

// Drives the real windows through Qt's event loop beside a small model of what they should show,
// and keeps the first difference as the failure. Each turn is a zero timer that books the next
// turn, acts on the active screen and checks. Dialogs run their own loops, so turns nest inside
// the main-window action that opened them. Events read off an accepted editor wait as pending and
// become stored once that action returns; panel, calendar marks and details are compared with the
// stored ones. At the end the screens are closed one by one and Quit ends the loop.
struct Accepted
{
    QString type;
    QDate date;
    int start;
    int end;
};

// The types an accepted event may carry; watch() fails an editor whose type label holds other
// text.
const QStringList TypeNames{"Heavy lifting", "Concrete pouring"};

class Monkey : public QObject
{
public:
    Monkey(quint32 aSeed, int aActions, bool aVerbose)
        : random(aSeed), seed(aSeed), actionsLeft(aActions), verbose(aVerbose)
    {
        // Any day from 2020 to 2039, at any minute of the day.
        start = QDateTime(QDate(2020, 1, 1).addDays(random.bounded(20 * 365)),
                          QTime(0, 0).addSecs(60 * random.bounded(24 * 60)));
        // Half the runs cross midnight: the number is the earliest action that may move the clock,
        // and -1 means the clock stays where it was pinned.
        midnightAt = random.bounded(2) ? random.bounded(aActions) : -1;
        clock.reset(new GuiTest::PinnedClock(start));
        window.show();
    }

    // Returns the exit status of the event loop. The first tick is queued before the loop starts;
    // with 2000 actions the limit comes to 300000 + 100000 ms.
    int run()
    {
        QTimer::singleShot(0, this, &Monkey::tick);
        // Five minutes and 50 ms an action, as scripts/monkey.sh gives Qt
        // Test's watchdog, which in CTest's runs stops the test sooner.
        return GuiTest::execApplication(300000 + actionsLeft * 50);
    }

    // Empty as long as no check has failed; tick() stops acting once it is set.
    QString failure;
    int actionsRun = 0;

private:
    // One turn. It can be entered again before it returns, because act() may sit in a dialog's
    // loop while later turns run there, so state read before act() may have changed after it.
    void tick()
    {
        if (!failure.isEmpty() || actionsLeft <= 0) {
            windDown();
            return;
        }
        --actionsLeft;
        ++actionsRun;
        // Scheduled before acting: the action may open a screen and block
        // in its loop, where the next actions must go on.
        QTimer::singleShot(0, this, &Monkey::tick);
        // Taken before acting and kept in a local, so the same amount is added and subtracted even
        // when another screen is active afterwards.
        const bool onWindow = activeScreen() == &window;
        // An action on the main window returns only once the screens it
        // opened have closed and the window has kept what was accepted.
        windowActions += onWindow;
        act();
        windowActions -= onWindow;
        // The model learns of accepted events here, in the order of accepting, at the point where
        // the window itself has taken them; storing them at the Accept would put the model ahead
        // of the window.
        if (onWindow) {
            for (const Accepted &event : std::as_const(pending))
                store(event);
            pending.clear();
        }
        check();
    }

    // A popup comes before a modal dialog because it takes the input even when a dialog opened it;
    // with neither open, the main window is the screen.
    QWidget *activeScreen()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup;
        QWidget *modal = QApplication::activeModalWidget();
        return modal ? modal : &window;
    }

    void log(const QString &aWhat)
    {
        if (verbose)
            qInfo("%d %s: %s", actionsRun, activeScreen()->metaObject()->className(), qPrintable(aWhat));
    }

    // Picks one action by weight: of ten draws two tap, one double taps, one moves a slider, two
    // press a key, one pages a calendar and three go on. Screens without a slider or calendar turn
    // those draws into a tap and a go-on, making it three taps and four go-ons in ten.
    void act()
    {
        QWidget *screen = activeScreen();
        // A popup, such as the calendar's menu of months, takes every tap
        // and key until it closes.
        if (screen->windowType() == Qt::Popup) {
            const QPoint at(random.bounded(screen->width()), random.bounded(screen->height()));
            log(QStringLiteral("popup: tap at %1,%2 or Escape").arg(at.x()).arg(at.y()));
            if (random.bounded(2))
                QTest::mouseClick(screen, Qt::LeftButton, Qt::NoModifier, at);
            else
                QTest::keyClick(screen, Qt::Key_Escape);
            return;
        }
        // Before any action on the screen, so that an Accept made by this very action is already
        // being listened for.
        watch(screen);
        // The move waits for the main window: if the chosen number comes up while a dialog is
        // open, the first later action on the window does it. The usual random action then follows
        // in the same turn.
        if (screen == &window && actionsRun >= midnightAt && midnightAt >= 0) {
            // Lands from 00:00 to 01:59 of the next day, since the minutes drawn run from 0 to
            // 119.
            const QDateTime next(Clock::now().date().addDays(1), QTime(0, 0).addSecs(60 * random.bounded(120)));
            log("clock moves past midnight to " + next.toString(Qt::ISODate));
            clock->moveTo(next);
            // Back to -1, so the clock moves at most once in a run.
            midnightAt = -1;
        }
        switch (random.bounded(10)) {
        case 0:
        case 1:
            tapSomewhere(screen, false);
            break;
        case 2:
            tapSomewhere(screen, true);
            break;
        case 3:
            dragASlider(screen);
            break;
        case 4:
        case 5:
            pressAKey(screen);
            break;
        case 6:
            pageTheCalendar(screen);
            break;
        default:
            goOn(screen);
            break;
        }
    }

    // The widgets a person can touch on a screen, the Quit button aside:
    // the monkey leaves the program only at the end.
    QList<QWidget *> touchable(QWidget *aScreen)
    {
        QList<QWidget *> widgets;
        for (QWidget *widget : aScreen->findChildren<QWidget *>()) {
            // Child windows and widgets of other windows are left out, and so are empty ones,
            // whose width or height would leave no point to draw.
            if (widget->isVisible() && !widget->isWindow() && widget->window() == aScreen
                && widget->objectName() != "exitButton" && !widget->rect().isEmpty())
                widgets << widget;
        }
        return widgets;
    }

    // Sends press and release separately, because the press alone may close the screen or delete
    // the widget. A double tap is press, release, double click, release, and stops at the first
    // step whose target is gone.
    void tapSomewhere(QWidget *aScreen, bool aTwice)
    {
        const QList<QWidget *> widgets = touchable(aScreen);
        if (widgets.isEmpty())
            return;
        QWidget *target = widgets.at(random.bounded(int(widgets.size())));
        const QPoint at(random.bounded(target->width()), random.bounded(target->height()));
        log(QStringLiteral("%1 %2 at %3,%4")
                .arg(aTwice ? "double tap" : "tap", target->metaObject()->className())
                .arg(at.x())
                .arg(at.y()));
        // A person's finger reaches only what is still on the screen.
        QPointer<QWidget> alive(target);
        // The QPointer turns null when the widget is deleted, so this can be asked after any
        // event; a hidden widget counts as out of reach too.
        const auto reachable = [&alive] { return alive && alive->isVisible(); };
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
        if (reachable())
            QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
        if (aTwice && reachable())
            QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
        if (aTwice && reachable())
            QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Half the time drags along the middle of the slider, half the time steps it with Page Up or
    // Page Down. A screen without sliders gets a single tap instead.
    void dragASlider(QWidget *aScreen)
    {
        const QList<QSlider *> sliders = aScreen->findChildren<QSlider *>();
        if (sliders.isEmpty())
            return tapSomewhere(aScreen, false);
        QSlider *slider = sliders.at(random.bounded(int(sliders.size())));
        if (random.bounded(2)) {
            const QPoint from(random.bounded(slider->width()), slider->height() / 2);
            const QPoint to(random.bounded(slider->width()), slider->height() / 2);
            log(QStringLiteral("drag %1 from %2 to %3").arg(slider->objectName()).arg(from.x()).arg(to.x()));
            GuiTest::drag(slider, from, to);
        } else {
            const Qt::Key key = random.bounded(2) ? Qt::Key_PageUp : Qt::Key_PageDown;
            log(QStringLiteral("page step on %1").arg(slider->objectName()));
            QTest::keyClick(slider, key);
        }
    }

    void pressAKey(QWidget *aScreen)
    {
        // Space is not among these: it presses the focused button, which on the main window can be
        // Quit.
        static const QList<Qt::Key> keys{
            Qt::Key_Escape, Qt::Key_Return,   Qt::Key_Tab, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
            Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_0,   Qt::Key_1,    Qt::Key_2,     Qt::Key_3,  Qt::Key_4,
            Qt::Key_5,      Qt::Key_6,        Qt::Key_7,   Qt::Key_8,    Qt::Key_9};
        const Qt::Key key = keys.at(random.bounded(int(keys.size())));
        QWidget *focus = QApplication::focusWidget();
        // Keys go to the focused widget only when it belongs to this screen; otherwise the screen
        // itself gets them.
        QWidget *target = focus && focus->window() == aScreen ? focus : aScreen;
        log(QStringLiteral("key %1 on %2").arg(QKeySequence(key).toString(), target->metaObject()->className()));
        QTest::keyClick(target, key);
    }

    void pageTheCalendar(QWidget *aScreen)
    {
        QCalendarWidget *calendar = aScreen->findChild<QCalendarWidget *>();
        if (!calendar)
            return goOn(aScreen);
        // These are the object names Qt gives the arrow buttons inside its own QCalendarWidget.
        const char *arrow = random.bounded(2) ? "qt_calendar_nextmonth" : "qt_calendar_prevmonth";
        log(arrow);
        QTest::mouseClick(calendar->findChild<QWidget *>(arrow), Qt::LeftButton);
    }

    // What a person would do to get on: pick a type, a day, Accept, Back,
    // Add, View, or a day of the calendar.
    void goOn(QWidget *aScreen)
    {
        // The screen is told by what it holds: a list is the type picker, a calendar a day picker
        // or the overview, and anything else has Accept or just Back. On the main window Add is
        // drawn twice as often as View.
        if (aScreen == &window) {
            const char *button = random.bounded(3) ? "addButton" : "viewButton";
            log(button);
            GuiTest::clickButton(&window, button);
        } else if (QListView *types = aScreen->findChild<QListView *>()) {
            // One number more than there are rows, and that extra one means Back: with two types,
            // 0 and 1 pick a type and 2 goes back.
            const int row = random.bounded(types->model()->rowCount() + 1);
            if (row == types->model()->rowCount()) {
                log("Back");
                GuiTest::clickButton(aScreen, "backButton");
            } else {
                log(QStringLiteral("double tap type %1").arg(row));
                GuiTest::doubleClickItem(types, row);
            }
        } else if (QCalendarWidget *calendar = aScreen->findChild<QCalendarWidget *>()) {
            // A day of the month shown, or one near today, the days that
            // matter most, when today is within two years' paging.
            const QDate shown(calendar->yearShown(), calendar->monthShown(), 1);
            // From three days before today to three days after. The past ones try whether the
            // program refuses them, as watch() fails an event accepted for a past day.
            const QDate nearToday = Clock::now().date().addDays(random.bounded(7) - 3);
            const bool reachable = qAbs(shown.daysTo(nearToday)) < 2 * 365;
            const QDate day
                = random.bounded(2) && reachable ? nearToday : shown.addDays(random.bounded(shown.daysInMonth()));
            log("tap day " + day.toString(Qt::ISODate));
            GuiTest::clickDay(calendar, day);
        } else {
            // Accept two times in three where the screen has it; without it no number is drawn and
            // Back is pressed.
            const char *button = aScreen->findChild<QPushButton *>("acceptButton") && random.bounded(3) ? "acceptButton"
                                                                                                        : "backButton";
            log(button);
            GuiTest::clickButton(aScreen, button);
        }
    }

    // An editor's Accept is an event that the storage must keep.
    void watch(QWidget *aScreen)
    {
        // Marked on the screen itself: a new screen may take a closed one's address.
        if (aScreen->property("monkeyWatches").toBool())
            return;
        aScreen->setProperty("monkeyWatches", true);
        // The toolkit opens a calendar on the machine's today; a person
        // would see it open on the pinned today, and the run must not
        // depend on when it is made.
        if (QCalendarWidget *calendar = aScreen->findChild<QCalendarWidget *>()) {
            calendar->setSelectedDate(Clock::now().date());
            calendar->setCurrentPage(Clock::now().date().year(), Clock::now().date().month());
        }
        if (auto *editor = qobject_cast<CreateEventDialog *>(aScreen)) {
            // The labels and sliders are read while the signal is delivered, when the editor still
            // exists and holds its final values.
            connect(editor, &QDialog::accepted, this, [this, editor] {
                const Accepted event{child<QLabel>(editor, "eventTypeLabel")->text(),
                                     QDate::fromString(child<QLabel>(editor, "dateLabel")->text(), "d.M.yyyy"),
                                     child<QSlider>(editor, "startTimeSlider")->value(),
                                     child<QSlider>(editor, "endTimeSlider")->value()};
                if (!TypeNames.contains(event.type))
                    fail("an event was accepted with the type \"" + event.type + "\"");
                // A date label that does not parse gives an invalid QDate, which sorts before
                // every valid one and so fails here as well.
                if (event.date < Clock::now().date())
                    fail("an event was accepted for a past day, " + event.date.toString(Qt::ISODate));
                // Only the range is checked, not the order: 22 to 6 runs past midnight and passes.
                if (event.start < 0 || event.start > 24 || event.end < 0 || event.end > 24)
                    fail(QStringLiteral("an event was accepted with hours %1 and %2").arg(event.start).arg(event.end));
                log(QStringLiteral("accepted %1 on %2, %3 to %4")
                        .arg(event.type, event.date.toString(Qt::ISODate))
                        .arg(event.start)
                        .arg(event.end));
                pending.append(event);
            });
        }
    }

    // The listing rule of the today panel, applied as the main window does
    // after each accepted chain.
    void store(const Accepted &aEvent)
    {
        stored.append(aEvent);
        const QDateTime now = Clock::now();
        // The expected panel is cleared at the first event kept on a new day, not when the clock
        // moves; until then the window is expected to go on showing the old day's rows.
        if (panelDay != now.date()) {
            panel.clear();
            panelDay = now.date();
        }
        // Counts all of today's events in the order of adding, listed or not, so one that had
        // already ended leaves its row empty. At 13:30, events 9-14, 22-3 and 12-24 give rows 0
        // and 2, with row 1 unused.
        int row = 0;
        for (const Accepted &event : std::as_const(stored)) {
            if (event.date != now.date())
                continue;
            // Compares whole hours: an event ending at 14 is still added at 14:59 but not at
            // 15:00. A row once filled stays, even after its event has ended.
            if (event.end >= now.time().hour() && !panel.contains(row))
                panel.insert(
                    row, event.type + " | Time: " + QString::number(event.start) + " - " + QString::number(event.end));
            ++row;
        }
    }

    // Runs after every action, inside dialogs too, and once more before Quit. The dialogs counted
    // here may each be open once at most.
    void check()
    {
        for (const char *kind : {"AddDialog", "ChooseDatesDialog", "CreateEventDialog"}) {
            int open = 0;
            for (QWidget *top : QApplication::topLevelWidgets())
                open += top->isVisible() && top->inherits(kind);
            if (open > 1)
                fail(QStringLiteral("%1 screens %2 are open at once").arg(open).arg(kind));
        }
        QWidget *screen = activeScreen();
        // While an action on the window is still under way, accepted events may be pending and the
        // panel need not match the model yet.
        if (screen == &window && windowActions == 0)
            checkPanel();
        if (auto *overview = qobject_cast<ViewDialog *>(screen))
            checkMarks(overview);
        if (auto *details = qobject_cast<ShowInfoDialog *>(screen))
            checkDetails(details);
    }

    // Reads the grid into the same form as the model, row number to text, skipping empty rows. A
    // row with only one of its two cells is a failure of its own.
    void checkPanel()
    {
        QGridLayout *grid = child<QGridLayout>(&window, "todayPanelLayout");
        QMap<int, QString> shown;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QLayoutItem *type = grid->itemAtPosition(row, 0);
            QLayoutItem *time = grid->itemAtPosition(row, 1);
            if (type && time) {
                shown.insert(row,
                             qobject_cast<QLabel *>(type->widget())->text() + " | "
                                 + qobject_cast<QLabel *>(time->widget())->text());
            } else if (type || time) {
                fail(QStringLiteral("row %1 of the today panel is half made").arg(row));
            }
        }
        // Row numbers are compared along with the texts, though the message prints only the texts.
        if (shown != panel)
            fail("the today panel shows " + QStringList(shown.values()).join("; ") + " instead of "
                 + QStringList(panel.values()).join("; "));
    }

    void checkMarks(ViewDialog *aOverview)
    {
        QSet<QDate> marked;
        const QMap<QDate, QTextCharFormat> formats = GuiTest::calendarOf(aOverview)->dateTextFormat();
        for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
            // A green background is what counts as a mark; other formats set on a day are ignored.
            if (it.value().background().color() == QColor(Qt::green))
                marked.insert(it.key());
        }
        QSet<QDate> days;
        for (const Accepted &event : std::as_const(stored))
            days.insert(event.date);
        // Logs the differences in both directions, day by day, as the failure message gives only
        // the two counts.
        if (marked != days) {
            for (const QDate &day : marked - days)
                log("marked but not stored: " + day.toString(Qt::ISODate));
            for (const QDate &day : days - marked)
                log("stored but not marked: " + day.toString(Qt::ISODate));
        }
        if (marked != days)
            fail(
                QStringLiteral("the calendar marks %1 days, the storage holds %2").arg(marked.size()).arg(days.size()));
    }

    void checkDetails(ShowInfoDialog *aDetails)
    {
        const QString heading = child<QLabel>(aDetails, "day")->text();
        const QDate day = QDate::fromString(heading, "d.M.yyyy");
        // Expected text in the order of adding, each event on a line with its own line end, such
        // as "9-17  Heavy lifting\n". No lines at all is a failure too: details should open only
        // for a day with events.
        QString lines;
        for (const Accepted &event : std::as_const(stored)) {
            if (event.date == day)
                lines += QString::number(event.start) + "-" + QString::number(event.end) + "  " + event.type + "\n";
        }
        if (lines.isEmpty() || child<QLabel>(aDetails, "dateLabel")->text() != lines)
            log("details show " + child<QLabel>(aDetails, "dateLabel")->text().replace("\n", "/") + " instead of "
                + QString(lines).replace("\n", "/"));
        if (lines.isEmpty() || child<QLabel>(aDetails, "dateLabel")->text() != lines)
            fail("the details of " + heading + " do not list that day's stored events");
    }

    // Keeps the first failure only, since later ones may merely follow from it. The action number
    // tells how far a replay has to go.
    void fail(const QString &aWhat)
    {
        if (failure.isEmpty())
            failure = QStringLiteral("seed %1, action %2: %3").arg(seed).arg(actionsRun).arg(aWhat);
    }

    // Back out of every screen, then Quit, as a person would.
    void windDown()
    {
        // Closes one layer a call, popups first, and books the next call before it acts, so the
        // unwinding goes on in whichever loop runs next.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            QTimer::singleShot(0, this, &Monkey::windDown);
            QTest::keyClick(popup, Qt::Key_Escape);
            return;
        }
        QWidget *screen = QApplication::activeModalWidget();
        if (screen) {
            QTimer::singleShot(0, this, &Monkey::windDown);
            if (auto *dialog = qobject_cast<QDialog *>(screen)) {
                if (QPushButton *back = dialog->findChild<QPushButton *>("backButton"))
                    QTest::mouseClick(back, Qt::LeftButton);
                else
                    dialog->reject();
            }
            return;
        }
        // No dialog is left, but the window action that opened one has not returned. Waiting lets
        // it finish and store what is pending, so the last check sees a settled model.
        if (windowActions > 0) {
            QTimer::singleShot(0, this, &Monkey::windDown);
            return;
        }
        check();
        GuiTest::clickButton(&window, "exitButton");
    }

    // The source of every choice in the run. Adding, removing or reordering a draw changes what a
    // given seed does from there on.
    QRandomGenerator random;
    quint32 seed;
    int actionsLeft;
    bool verbose;
    QDateTime start;
    int midnightAt;
    // Declared before the window and so destroyed after it: the window never outlives the pinned
    // time.
    std::unique_ptr<GuiTest::PinnedClock> clock;
    MainWindow window;
    // How many actions on the main window have begun and not returned; above 0 the panel is not
    // compared and Quit is not pressed.
    int windowActions = 0;
    // Accepted in an editor, but not yet known to be kept by the window.
    QList<Accepted> pending;
    QList<Accepted> stored;
    // The rows the today panel should show, by grid row, for the day in panelDay.
    QMap<int, QString> panel;
    QDate panelDay;
};

}

class TestMonkey : public QObject
{
    Q_OBJECT

private slots:
    void randomUseNeverBreaksTheProgram();
};

void TestMonkey::randomUseNeverBreaksTheProgram()
{
    // The flag tells a seed of 0 from a variable that is unset or no number; the count of actions
    // is read the same way and falls back to 2000.
    bool seeded = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("MONKEY_SEED", &seeded));
    const quint32 used = seeded ? seed : QRandomGenerator::global()->generate();
    bool counted = false;
    const int actions = qEnvironmentVariableIntValue("MONKEY_ACTIONS", &counted);
    const int count = counted ? actions : 2000;
    // Printed before the run, so the seed is in the output even if the program crashes.
    qInfo("monkey seed %u, %d actions (replay with MONKEY_SEED=%u MONKEY_ACTIONS=%d)", used, count, used, count);

    Monkey monkey(used, count, qEnvironmentVariableIntValue("MONKEY_VERBOSE") == 1);
    const int status = monkey.run();
    // Checked before the count, because a failure ends the run early and the count would then
    // differ without saying why.
    QVERIFY2(monkey.failure.isEmpty(), qPrintable(monkey.failure));
    QCOMPARE(monkey.actionsRun, count);
    QCOMPARE(status, 0);
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"

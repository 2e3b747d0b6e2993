#ifndef GUITEST_H
#define GUITEST_H

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QStyle>
#include <QTest>
#include <QWidget>

#include <functional>

class QScrollBar;

class QCalendarWidget;
class QIcon;
class QImage;
class QListView;
class QPushButton;
class QRect;
class QSlider;
class QTableView;

// What every GUI test needs: a pinned clock, a way to act on modal screens
// from inside their event loops, and clicks on list items and calendar days.
namespace GuiTest {

// How long a test waits for a screen to come, or for what a tap leads to: a
// screen that opens comes within a moment.
const int ScreenWait = 3000;

// Pins the program's clock, to a local moment, for as long as the object
// lives.
class PinnedClock
{
public:
    explicit PinnedClock(const QDateTime &aMoment);
    ~PinnedClock();
    void moveTo(const QDateTime &aMoment);
};

// A modal screen's exec() does not return until the screen closes, so a test
// lists its steps first: each waits until the active modal widget is of the
// named class, then acts on it as a person would. A step that opens another
// screen blocks inside that screen's loop while the next steps go on.
// The script stops at the first check that fails in a step, when a step's
// screen does not come (soon after the step before has ended, within a few
// seconds at most), and when a screen that no step expects stays open;
// stopping closes every modal screen, so that the test's exec() returns,
// and names the step and the screen.
class ModalScript : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    ModalScript &when(const char *aClassName, Action aAction);
    void start();
    bool finished() const;
    // Whether the script has taken its last step or stopped.
    bool over() const;
    QString failure() const;

private:
    struct Step
    {
        const char *className;
        Action action;
    };

    void poll();
    void pollLater();
    void stop(const QString &aProblem);
    static void closeModalScreens();

    QList<Step> steps;
    int taken = 0;
    QList<QWidget *> actedOn;
    // Whether the last step's action is still running, and how many polls
    // have waited for the next screen since it returned.
    bool acting = false;
    int settledPolls = 0;
    QElapsedTimer sinceLastPoll;
    // The time the next step has waited for its screen so far.
    qint64 waited = 0;
    QElapsedTimer sinceUnexpected;
    QString problem;
};

// Checks that a script ran to its end. A check that failed inside one of its
// steps has been reported already and stopped the script: the test ends
// here, with that one failure.
#define VERIFY_SCRIPT(script)                                                                                          \
    do {                                                                                                               \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
        QVERIFY2((script).finished(), qPrintable((script).failure()));                                                 \
    } while (false)

// QApplication::exec() for a test whose actions end the program, such as a
// tap on Quit. A loop that goes on with no window shown for a few seconds
// is ended here, with a warning, and LoopOutlivedWindows is returned; one
// that goes on longer than aMilliseconds (longer in the slow builds) with
// a window still shown, LoopOutlivedLimit.
int execApplication(int aMilliseconds = 5000);
const int LoopOutlivedWindows = -100;
const int LoopOutlivedLimit = -101;

// Counts the events of one type that reach an object, such as the mouse
// releases a finger's taps end in.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *aWatched, QEvent::Type aType);
    int count() const { return seen; }

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    QEvent::Type type;
    int seen = 0;
};

template<class T> T *child(QWidget *aScreen, const char *aObjectName)
{
    return aScreen->findChild<T *>(QString::fromLatin1(aObjectName));
}

// What a person sees of an icon drawn at 64 x 64, and a picture as its file
// holds it, in one format so that the two compare.
QImage shownIcon(const QIcon &aIcon);
QImage picture(const QString &aPath);

// A screen's calendar, by the name its form gives it.
QCalendarWidget *calendarOf(QWidget *aScreen);
// Sets a slider to an hour with its keys: Home, then Right an hour a time.
void setSlider(QSlider *aSlider, int aHour);
// The day details as a person reads them: the day, "|", the day's lines,
// each ending in a line feed, whether as text or as buttons.
QString dayDetailsText(QWidget *aDetails);
// The day details' buttons, one an event in the order shown, when they let
// the person change and remove events.
QList<QPushButton *> eventTargets(QWidget *aDetails);
// The colour a person sees on a day's cell, away from its number, on the
// calendar paged to the day's month; invalid if the day has no cell there.
QColor dayGround(QCalendarWidget *aCalendar, QDate aDate);
// Whether a person takes a ground for the calendar overview's green mark:
// far more green in it than red or blue, as in a selection blended with it.
bool looksMarked(const QColor &aGround);
// How many pixels of a day's cell stand out clearly from its ground: the ink
// of its number as a person reads it, 0 if the number does not show.
int dayInk(QCalendarWidget *aCalendar, QDate aDate);

// Sets the toolkit's double-click interval for as long as the object lives.
class DoubleClickInterval
{
public:
    explicit DoubleClickInterval(int aMilliseconds);
    ~DoubleClickInterval();
};

void clickButton(QWidget *aScreen, const char *aObjectName);
// Where a part of a scroll bar (its groove, the page below its handle) is
// drawn, in the bar's own coordinates, as its style draws it now.
QRect scrollBarPart(QScrollBar *aBar, QStyle::SubControl aPart);
// How many pixels of a widget differ from its top left one: whether it draws
// anything, its text say.
int inkedPixels(QWidget *aWidget);
// Where a person aims at an item: its centre, in the view's viewport.
QPoint itemCentre(QListView *aView, int aRow);
void clickItem(QListView *aView, int aRow);
void doubleClickItem(QListView *aView, int aRow);
// A finger pressed at aFrom, moved to aTo and lifted, all within aWidget.
void drag(QWidget *aWidget, QPoint aFrom, QPoint aTo);

// A finger on a touch screen. The toolkit turns a touch that no widget takes
// into mouse events, which may arrive after the touch has ended: a test waits
// on what the screen shows after a tap. aAt is within aWidget, its centre
// when left out.
void tap(QWidget *aWidget, QPoint aAt);
void tap(QWidget *aWidget);
void tapButton(QWidget *aScreen, const char *aObjectName);
// A tap after a pause, so never the second tap of a double tap, whatever the
// tap before it closed: a person going back two screens in one spot.
void tapButtonAfterAPause(QWidget *aScreen, const char *aObjectName);
void tapItem(QListView *aView, int aRow);
// Two taps on an item, the second aSlip away from the first, as a gloved
// finger's lands.
void doubleTapItem(QListView *aView, int aRow, QPoint aSlip);
void tapDay(QCalendarWidget *aCalendar, QDate aDate);

// An event as a person makes it: the type's row in the picker, the day, the
// start and end hours.
struct Planned
{
    int typeRow;
    QDate day;
    int start;
    int end;
};

// One whole creation chain through the main window, as a person makes it;
// false, with a warning that says why, when it did not run to Accept.
bool add(QWidget &aWindow, const Planned &aEvent);
// What the main window's today panel shows, row by row: "type | time", ""
// for an empty row.
QStringList panel(QWidget &aWindow);
// Whether the toolkit has shown every label of the today panel.
bool panelVisible(QWidget &aWindow);
// Runs aScript from View, its steps taken from the calendar's first, and
// closes with Back what it leaves open: the day's details when the day keeps
// events, then the calendar. False, with a warning that says why, when the
// script did not run to its end.
bool runFromView(QWidget &aWindow, ModalScript &aScript, bool aDayKeepsEvents);
// Opens View, taps each day and collects what its details show ("" when
// the tap opened nothing), and whether each day's cell is green.
QStringList view(QWidget &aWindow, const QList<QDate> &aDays, QList<bool> *aMarked = nullptr);

// A finger's tap, or a mouse's click, at a point on the screen, as a window
// system sends it: its press and its release each go to the window under
// the point at that moment. Clicks made this way follow one another within
// the toolkit's double-click interval, as a quick person's do; whether two
// make a double tap or click is the toolkit's to judge, as on a real screen.
void tapAt(QPoint aAt);
void clickAt(QPoint aAt);
// A finger put down at aFrom, slid to aTo in a few moves and lifted.
void fingerDrag(QWidget *aWidget, QPoint aFrom, QPoint aTo);

// The calendar's day grid, and the cell of a day on the month it shows.
QTableView *calendarView(QCalendarWidget *aCalendar);
QRect dayCell(QCalendarWidget *aCalendar, QDate aDate);
// Pages with the calendar's own month arrows until aDate's month is shown.
void showMonthOf(QCalendarWidget *aCalendar, QDate aDate);
void clickDay(QCalendarWidget *aCalendar, QDate aDate);

}

#endif

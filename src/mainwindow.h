#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "eventstorage.h"

#include <QDate>
#include <QList>
#include <QMainWindow>

#include <memory>

class EventEditor;
class MEventModel;
class QCloseEvent;
class QLabel;
class ScheduleFile;
class SharedSchedule;
class ShareSync;
class Ui_MainWindow;

// The hub: Add runs the chain of screens that makes one event, View opens
// the calendar of stored events, and under "Today" the day's events are
// listed that had not ended at the last update. On a board the list follows
// the clock and the day's order, and its rows open their events.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Keeps every accepted event in aSchedule from now on, after reading the
    // events it holds into the storage and listing today's under "Today".
    // What the opening found is shown once the event loop runs. The day
    // details then let the person change and remove events.
    void keepIn(ScheduleFile *aSchedule);
    // Shares the kept schedule through aSync, which must outlive the window:
    // shows the events of other boards and of the office beside the kept
    // ones, lets them be changed and removed, and says in a line of its own
    // how sharing stands. After keepIn(), with a schedule that is kept.
    void shareThrough(ShareSync *aSync);
    // Whether shared events, loaded or brought by a sync, are still being
    // shown a few at a time.
    bool isShowingShared() const;
    // Quit asks before it ends the program, as on a board, where the program
    // is all that the screen offers.
    void askBeforeLeaving();
    // As on a board, where the screen stays on all day: the heading names the
    // day, the rows are in the order of the day's hours, an event's row goes
    // at the hour it ends and the list turns to the next day at midnight.
    // With kept events, a tap on a row opens its event, as in the day details.
    void showAsBoard();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void addButtonClicked();
    void viewButtonClicked();
    void listWaitingRows();
    void exitButtonClicked();
    void showShareStatus();

private:
    // A row under "Today" that is due but not made yet.
    struct WaitingRow
    {
        int row;
        MEvent *event;
    };

    void updateTodayPanel();
    void listDayInOrder();
    void openEvent(int aRow);
    QWidget *rowWidget(int aRow) const;
    void bringIntoView(QWidget *aRow);
    void clearTodayPanel();
    void rebuildTodayPanel();
    bool todayPanelOverflows(qsizetype aRows) const;
    void scrollTodayPanel();
    void tell(const QString &aText);
    void showNotKeeping(const QString &aWhy);
    bool leaveConfirmed(bool aAlwaysAsk);

    Ui_MainWindow *form;
    EventStorage storage;
    MEventModel *catalogue;
    // Where accepted events are kept; none unless the program was asked to.
    ScheduleFile *schedule = nullptr;
    // Changes and removes events; none unless they are kept.
    EventEditor *editor = nullptr;
    // How the schedule is shared; none unless it is.
    ShareSync *sharing = nullptr;
    std::unique_ptr<SharedSchedule> shared;
    QLabel *shareLabel = nullptr;
    // Whether the program was asked to keep events, and, when no file keeps
    // them, how many of the run's would be lost at Quit.
    bool keepingAsked = false;
    int notKept = 0;
    bool leavingAsks = false;
    // While Quit closes the window, after it has asked what it would.
    bool quitting = false;
    bool onBoard = false;
    // On a board, the event just accepted, whose row is brought into view
    // once made: in the day's order it may be anywhere in the list.
    const MEvent *rowToShow = nullptr;
    // The day the today panel's rows were made for.
    QDate panelDay;
    // Rows due under "Today", in order, that the event loop makes a batch at
    // a time; the first of them is at waitingFrom.
    QList<WaitingRow> waitingRows;
    qsizetype waitingFrom = 0;
    // How many rows have been made, and on a board each row's event, made or
    // waiting.
    int rowsMade = 0;
    QList<MEvent *> boardRows;
};

#endif

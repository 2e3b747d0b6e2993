#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "adddialog.h"
#include "clock.h"
#include "datetext.h"
#include "day/dayorder.h"
#include "day/hourtimer.h"
#include "editing/eventeditor.h"
#include "event.h"
#include "eventmodel.h"
#include "input/tapguard.h"
#include "leaving/leavedialog.h"
#include "leaving/leavingtext.h"
#include "pictures/picture.h"
#include "platform/qtcompat.h"
#include "schedule/schedulefile.h"
#include "schedule/scheduletext.h"
#include "share/sharedschedule.h"
#include "share/sharesync.h"
#include "share/sharetext.h"
#include "viewdialog.h"

#include <QCloseEvent>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

QString typeText(const MEvent *aEvent)
{
    return aEvent->eventType().data().toString();
}

QString timeText(const MEvent *aEvent)
{
    return "Time: " + QString::number(aEvent->startTime()) + " - " + QString::number(aEvent->endTime());
}

}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), form(new Ui_MainWindow)
{
    form->setupUi(this);
    // Owned by the window, it guards every screen that the window opens.
    new TapGuard(this);
    connect(form->exitButton, &QPushButton::clicked, this, &MainWindow::exitButtonClicked);
    connect(form->addButton, &QPushButton::clicked, this, &MainWindow::addButtonClicked);
    connect(form->viewButton, &QPushButton::clicked, this, &MainWindow::viewButtonClicked);
    // The buttons take focus from the keyboard alone, which marks it, and the
    // window starts with its own: Space presses no button until Tab gives one
    // focus, and then the one it presses shows.
    form->centralWidget->setFocus();

    catalogue = new EventModel(nullptr);
    catalogue->addEvent(Picture::icon(":appdata/crane.jpg"), "Heavy lifting");
    catalogue->addEvent(Picture::icon(":appdata/pouring.jpg"), "Concrete pouring");

    form->addButton->setIcon(Picture::icon(":appdata/add2.bmp"));
    form->viewButton->setIcon(Picture::icon(":appdata/view.bmp"));
    form->exitButton->setIcon(Picture::icon(":appdata/quit.bmp"));

    QFont headingFont("Arial", 16);
    QtCompat::setLegacyWeightTwo(headingFont);
    form->todayLabel->setFont(headingFont);
    form->notKeepingLabel->hide();
}

// The stored events are not deleted: they live until the process ends.
MainWindow::~MainWindow()
{
    delete form;
    delete catalogue;
}

void MainWindow::keepIn(ScheduleFile *aSchedule)
{
    for (MEvent *event : aSchedule->open(catalogue->model()))
        storage.addEvent(event);
    keepingAsked = true;
    if (aSchedule->isKeeping())
        schedule = aSchedule;
    else
        showNotKeeping(aSchedule->notice());
    editor = new EventEditor(&storage, catalogue, schedule, this);
    connect(editor, &EventEditor::edited, this, [this] { rebuildTodayPanel(); });
    updateTodayPanel();
    const QString notice = aSchedule->notice();
    if (!notice.isEmpty())
        QTimer::singleShot(0, this, [this, notice] { tell(notice); });
}

void MainWindow::shareThrough(ShareSync *aSync)
{
    sharing = aSync;
    shared = std::make_unique<SharedSchedule>(&storage, catalogue->model(), schedule, aSync);
    editor->shareThrough(shared.get());
    connect(shared.get(), &SharedSchedule::eventsChanged, this, &MainWindow::rebuildTodayPanel);
    connect(aSync, &ShareSync::statusChanged, this, &MainWindow::showShareStatus);
    // Neither is tried again: the person must know what became of the
    // change.
    connect(aSync, &ShareSync::overruled, this, &MainWindow::tell);
    connect(aSync, &ShareSync::refused, this, &MainWindow::tell);
    // The line is the sharing's own: without it the window is as it was.
    shareLabel = new QLabel(form->centralWidget);
    shareLabel->setObjectName(QStringLiteral("shareLabel"));
    shareLabel->setWordWrap(true);
    form->verticalLayout->insertWidget(form->verticalLayout->indexOf(form->notKeepingLabel) + 1, shareLabel);
    shared->load();
    showShareStatus();
}

bool MainWindow::isShowingShared() const
{
    return shared && shared->isShowing();
}

void MainWindow::addButtonClicked()
{
    // The chain's event is ours until the storage takes it; a chain left
    // through Back deletes it here.
    auto event = std::make_unique<Event>();
    AddDialog *typePicker = new AddDialog(catalogue, event.get(), this);
    if (typePicker->exec() == QDialog::Accepted) {
        MEvent *accepted = event.release();
        storage.addEvent(accepted);
        if (onBoard)
            rowToShow = accepted;
        // On the disk before the screen shows it.
        const bool kept = !schedule || schedule->keep(accepted);
        // A keep that succeeds writes every event that waited before it.
        if (schedule && kept)
            form->notKeepingLabel->hide();
        else if (!schedule && keepingAsked)
            ++notKept;
        updateTodayPanel();
        rowToShow = nullptr;
        if (!kept) {
            showNotKeeping(schedule->failure());
            tell(schedule->failure());
        }
    }
    typePicker->deleteLater();
}

void MainWindow::viewButtonClicked()
{
    ViewDialog *calendar = new ViewDialog(&storage, editor, onBoard ? DayOrder::OfDay : DayOrder::OfAdding, this);
    // A sync goes on while the calendar is open.
    if (shared)
        connect(shared.get(), &SharedSchedule::eventsChanged, calendar, &ViewDialog::showEventsAnew);
    calendar->exec();
    calendar->deleteLater();
}

void MainWindow::askBeforeLeaving()
{
    leavingAsks = true;
}

void MainWindow::showAsBoard()
{
    onBoard = true;
    connect(new HourTimer(this), &HourTimer::hourBegan, this, &MainWindow::rebuildTodayPanel);
    rebuildTodayPanel();
}

// The event screen opens once the tap is over: a change or a removal brings
// the rows up to date, the tapped one among them.
void MainWindow::openEvent(int aRow)
{
    if (aRow < boardRows.size())
        editor->open(boardRows.at(aRow), this);
}

// Without a schedule to keep them in, events go with the program by design,
// and Quit asks nothing unless asked to.
void MainWindow::exitButtonClicked()
{
    if (!leaveConfirmed(leavingAsks))
        return;
    // The close that follows has been answered for.
    quitting = true;
    close();
    quitting = false;
}

// The window system's close box, Alt+F4 among its ways, asks as Quit does
// when events would be lost. SIGTERM ends the event loop with exit(), which
// closes no window, and so asks nothing; Qt 6's quit() would close the
// window first, and ask.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!quitting && !leaveConfirmed(false)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Whether the program is to end: the person is asked, with what leaving
// would lose, when anything of the run would be lost, or always if
// aAlwaysAsk.
bool MainWindow::leaveConfirmed(bool aAlwaysAsk)
{
    // A file that keeps events counts those it does not hold yet, and the
    // changes and removals not written to it.
    const int lostEvents = schedule ? schedule->waitingEvents() : notKept;
    const int lostEdits = schedule ? schedule->waitingEdits() : 0;
    if (lostEvents == 0 && lostEdits == 0 && !aAlwaysAsk)
        return true;
    auto *asking = new LeaveDialog(
        lostEvents + lostEdits > 0 ? LeavingText::lost(lostEvents, lostEdits) : LeavingText::kiosk(), this);
    const bool leave = asking->exec() == QDialog::Accepted;
    asking->deleteLater();
    return leave;
}

void MainWindow::updateTodayPanel()
{
    if (onBoard) {
        listDayInOrder();
        return;
    }
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    // Rows made on another day do not belong under "Today", and would take
    // the places of today's events.
    if (panelDay != today) {
        clearTodayPanel();
        panelDay = today;
    }

    QGridLayout *panel = form->todayPanelLayout;
    // The rows already listed or waiting, found in one pass over the grid's
    // items.
    QSet<int> rowsTaken;
    for (int i = 0; i < panel->count(); ++i) {
        int row, column, rowSpan, columnSpan;
        panel->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        if (column == 0)
            rowsTaken.insert(row);
    }
    for (qsizetype i = waitingFrom; i < waitingRows.size(); ++i)
        rowsTaken.insert(waitingRows.at(i).row);

    const QList<MEvent *> events = storage.dayEvents(today);
    // Before the rows are made, so that they are made where they stay.
    if (todayPanelOverflows(events.size()))
        scrollTodayPanel();
    const bool listing = waitingFrom < waitingRows.size();
    for (int row = 0; row < events.size(); ++row) {
        MEvent *event = events.at(row);
        if (event->endTime() < now.time().hour())
            continue;
        if (rowsTaken.contains(row))
            continue;
        waitingRows.append({row, event});
    }
    // A batch that is already on its way lists the new rows after its own.
    if (!listing)
        listWaitingRows();
}

// On a board the rows are those of the day's events that are not over, in
// the day's order, with no row left empty. The rows already made are given
// their new events' texts, which leaves a row that keeps its event as it
// is, and only the rows the list grows by are made: an Accept on a long day
// makes one row, wherever its event falls in the day.
void MainWindow::listDayInOrder()
{
    const QDateTime now = Clock::now();
    panelDay = now.date();
    form->todayLabel->setText("Today, " + dateText(panelDay));
    QList<MEvent *> due = inOrder(storage.dayEvents(panelDay), DayOrder::OfDay);
    due.erase(std::remove_if(due.begin(), due.end(),
                             [&now](const MEvent *aEvent) { return isOverAt(aEvent, now.time().hour()); }),
              due.end());

    // The rows' texts, and the rows the list no longer needs gone, in one
    // pass over the grid's items.
    QGridLayout *panel = form->todayPanelLayout;
    const int kept = qMin(rowsMade, int(due.size()));
    QVector<QLabel *> types(kept);
    QVector<QLabel *> times(kept);
    for (int i = panel->count() - 1; i >= 0; --i) {
        int row, column, rowSpan, columnSpan;
        panel->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        if (row >= kept) {
            QLayoutItem *item = panel->takeAt(i);
            delete item->widget();
            delete item;
        } else if (columnSpan == 1) {
            (column == 0 ? types : times)[row] = qobject_cast<QLabel *>(panel->itemAt(i)->widget());
        }
    }
    for (int row = 0; row < kept; ++row) {
        MEvent *event = due.at(row);
        types.at(row)->setText(typeText(event));
        times.at(row)->setText(timeText(event));
        if (event == rowToShow)
            bringIntoView(rowWidget(row));
    }
    rowsMade = kept;
    boardRows = due;

    const bool listing = waitingFrom < waitingRows.size();
    waitingRows.clear();
    waitingFrom = 0;
    for (int row = kept; row < due.size(); ++row)
        waitingRows.append({row, due.at(row)});
    if (todayPanelOverflows(due.size()))
        scrollTodayPanel();
    // A batch that is already on its way lists the rows left.
    if (!listing)
        listWaitingRows();
}

// Makes the next batch of waiting rows, and leaves the rest to the event
// loop, so that the window shows, and a termination is heeded, while a long
// day is listed. Each batch is as large as a fraction of the rows already
// listed: the panel is laid out again once a batch, and so a few times in
// all, whatever the number of rows.
void MainWindow::listWaitingRows()
{
    const qsizetype FirstBatch = 500;
    const qsizetype batch = qMax<qsizetype>(FirstBatch, form->todayPanelLayout->count() / 8);
    const qsizetype end = qMin<qsizetype>(waitingRows.size(), waitingFrom + batch);
    QGridLayout *panel = form->todayPanelLayout;
    QWidget *rowParent = panel->parentWidget();
    // The window, and the scroll area's content the rows may be in, are laid
    // out once, after the batch is in: a label shown on a shown widget lays
    // out the widget's layout at once, moving every row already there.
    QLayout *windowLayout = form->centralWidget->layout();
    QLayout *rowsLayout = rowParent->layout();
    windowLayout->setEnabled(false);
    rowsLayout->setEnabled(false);
    // A label shown on a shown window posts a request to be drawn, wherever
    // the layout is to put it, and each such request looks at every row made
    // after it. A label's place is drawn when the layout puts it there, so
    // the batch's requests are dropped, in one pass; those posted before
    // the batch are delivered first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    int shownRow = -1;
    for (; waitingFrom < end; ++waitingFrom) {
        const WaitingRow &waiting = waitingRows.at(waitingFrom);
        MEvent *event = waiting.event;
        QLabel *typeLabel = new QLabel(typeText(event), rowParent);
        panel->addWidget(typeLabel, waiting.row, 0);
        typeLabel->show();
        QLabel *timeLabel = new QLabel(timeText(event), rowParent);
        panel->addWidget(timeLabel, waiting.row, 1);
        timeLabel->show();
        ++rowsMade;
        if (onBoard && editor) {
            // A button the width of the row, beneath its two texts, takes a
            // tap anywhere on the row; the texts let it through.
            auto *target = new QPushButton(rowParent);
            target->setAutoDefault(false);
            target->setFocusPolicy(Qt::TabFocus);
            panel->addWidget(target, waiting.row, 0, 1, 2);
            target->lower();
            typeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            timeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The row keeps its button when it is given another event.
            const int row = waiting.row;
            connect(
                target, &QPushButton::clicked, this, [this, row] { openEvent(row); }, Qt::QueuedConnection);
            target->show();
        }
        if (rowToShow && event == rowToShow)
            shownRow = waiting.row;
    }
    QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateLater);
    rowsLayout->setEnabled(true);
    windowLayout->setEnabled(true);
    rowsLayout->activate();
    windowLayout->activate();
    if (shownRow >= 0)
        bringIntoView(rowWidget(shownRow));
    if (waitingFrom < waitingRows.size()) {
        QTimer::singleShot(0, this, &MainWindow::listWaitingRows);
    } else {
        waitingRows.clear();
        waitingFrom = 0;
    }
}

// The widget that takes a row's whole height: its button on a board with
// kept events, else its type's text.
QWidget *MainWindow::rowWidget(int aRow) const
{
    QGridLayout *panel = form->todayPanelLayout;
    QLayoutItem *widest = nullptr;
    for (int i = 0; i < panel->count(); ++i) {
        int row, column, rowSpan, columnSpan;
        panel->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        if (row == aRow && (!widest || columnSpan > 1))
            widest = panel->itemAt(i);
    }
    return widest ? widest->widget() : nullptr;
}

// The scroll area takes the rows' new height from a request that is on its
// way: the row is brought into view after it.
void MainWindow::bringIntoView(QWidget *aRow)
{
    auto *area = findChild<QScrollArea *>();
    if (aRow && area)
        QTimer::singleShot(0, aRow, [area, aRow] { area->ensureWidgetVisible(aRow); });
}

// A box that stays until it is tapped away, so that a person who looked away
// during the tap still reads it.
void MainWindow::tell(const QString &aText)
{
    auto *box = new QMessageBox(QMessageBox::Warning, ScheduleText::title(), aText, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// A changed or removed event's row goes, and the rows are made anew; a
// board's are brought up to date where they are.
void MainWindow::rebuildTodayPanel()
{
    if (!onBoard)
        clearTodayPanel();
    updateTodayPanel();
}

// Whether aRows rows under "Today" take more height than the screen has
// left beside the rest of the window. Every row is one line of the window's
// font, so its height tells, without measuring every label.
bool MainWindow::todayPanelOverflows(qsizetype aRows) const
{
    QGridLayout *panel = form->todayPanelLayout;
    if (panel->parent() != form->verticalLayout)
        return false;
    const int rowHeight = fontMetrics().height() + qMax(0, panel->verticalSpacing());
    const int frame = frameGeometry().height() - height();
    const int rest = form->verticalLayout->minimumSize().height() - panel->minimumSize().height();
    const int room = screen()->availableGeometry().height() - frame - rest;
    return aRows * rowHeight > room;
}

// The rows move, in their place, into a scroll area that shows a scroll bar
// while there is more than it shows, so that the window never grows past the
// screen. A normal day's window keeps the form's layout.
void MainWindow::scrollTodayPanel()
{
    QBoxLayout *holder = form->verticalLayout;
    const int place = holder->indexOf(form->todayPanelLayout);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The content grows with its rows as they are laid out, not later when
    // the scroll area has its turn: squeezed into the height it had, every
    // row would move up, and back down again.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    holder->takeAt(place);
    column->addLayout(form->todayPanelLayout);
    column->addStretch(1);

    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->setObjectName(QStringLiteral("todayScrollArea"));
    holder->insertWidget(place, area, 1);
}

// A failed sync is tried again by itself: it is said in the line, never in a
// box.
void MainWindow::showShareStatus()
{
    const QDateTime now = Clock::now();
    QString status;
    if (!sharing->failingSince().isNull())
        status = ShareText::notShared(sharing->lastSuccess(), sharing->failure(), now);
    else if (!sharing->lastSuccess().isNull())
        status = ShareText::sharedAt(sharing->lastSuccess(), now);
    else
        status = ShareText::sharing();
    if (sharing->malformed() > 0)
        status += QLatin1Char(' ') + ShareText::leftOut(sharing->malformed());
    shareLabel->setText(status);
}

// The line stays until events are kept again, after the box that told why
// has been tapped away.
void MainWindow::showNotKeeping(const QString &aWhy)
{
    form->notKeepingLabel->setText(ScheduleText::notKeeping(aWhy));
    form->notKeepingLabel->show();
}

void MainWindow::clearTodayPanel()
{
    waitingRows.clear();
    waitingFrom = 0;
    rowsMade = 0;
    boardRows.clear();
    while (QLayoutItem *item = form->todayPanelLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "adddialog.h"
#include "clock.h"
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
#include "viewdialog.h"

#include <QFont>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>

#include <memory>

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

void MainWindow::addButtonClicked()
{
    // The chain's event is ours until the storage takes it; a chain left
    // through Back deletes it here.
    auto event = std::make_unique<Event>();
    AddDialog *typePicker = new AddDialog(catalogue, event.get(), this);
    if (typePicker->exec() == QDialog::Accepted) {
        MEvent *accepted = event.release();
        storage.addEvent(accepted);
        // On the disk before the screen shows it.
        const bool kept = !schedule || schedule->keep(accepted);
        // A keep that succeeds writes every event that waited before it.
        if (schedule && kept)
            form->notKeepingLabel->hide();
        else if (!schedule && keepingAsked)
            ++notKept;
        updateTodayPanel();
        if (!kept) {
            showNotKeeping(schedule->failure());
            tell(schedule->failure());
        }
    }
    typePicker->deleteLater();
}

void MainWindow::viewButtonClicked()
{
    ViewDialog *calendar = new ViewDialog(&storage, editor, this);
    calendar->exec();
    calendar->deleteLater();
}

void MainWindow::askBeforeLeaving()
{
    leavingAsks = true;
}

// Without a schedule to keep them in, events go with the program by design,
// and Quit asks nothing unless asked to.
void MainWindow::exitButtonClicked()
{
    // A file that keeps events counts those it does not hold yet, and the
    // changes and removals not written to it.
    const int lostEvents = schedule ? schedule->waitingEvents() : notKept;
    const int lostEdits = schedule ? schedule->waitingEdits() : 0;
    if (lostEvents == 0 && lostEdits == 0 && !leavingAsks) {
        close();
        return;
    }
    auto *asking = new LeaveDialog(
        lostEvents + lostEdits > 0 ? LeavingText::lost(lostEvents, lostEdits) : LeavingText::kiosk(), this);
    const bool leave = asking->exec() == QDialog::Accepted;
    asking->deleteLater();
    if (leave)
        close();
}

void MainWindow::updateTodayPanel()
{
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
        const MEvent *event = events.at(row);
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
    for (; waitingFrom < end; ++waitingFrom) {
        const WaitingRow &waiting = waitingRows.at(waitingFrom);
        const MEvent *event = waiting.event;
        QLabel *typeLabel = new QLabel(event->eventType().data().toString(), rowParent);
        panel->addWidget(typeLabel, waiting.row, 0);
        typeLabel->show();
        QLabel *timeLabel = new QLabel(
            "Time: " + QString::number(event->startTime()) + " - " + QString::number(event->endTime()), rowParent);
        panel->addWidget(timeLabel, waiting.row, 1);
        timeLabel->show();
    }
    QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateLater);
    rowsLayout->setEnabled(true);
    windowLayout->setEnabled(true);
    rowsLayout->activate();
    windowLayout->activate();
    if (waitingFrom < waitingRows.size()) {
        QTimer::singleShot(0, this, &MainWindow::listWaitingRows);
    } else {
        waitingRows.clear();
        waitingFrom = 0;
    }
}

// A box that stays until it is tapped away, so that a person who looked away
// during the tap still reads it.
void MainWindow::tell(const QString &aText)
{
    auto *box = new QMessageBox(QMessageBox::Warning, ScheduleText::title(), aText, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// A changed or removed event's row goes, and the rows are made anew.
void MainWindow::rebuildTodayPanel()
{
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
    while (QLayoutItem *item = form->todayPanelLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "adddialog.h"
#include "clock.h"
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
        if (schedule && kept) {
            notKept = 0;
            form->notKeepingLabel->hide();
        } else if (keepingAsked) {
            ++notKept;
        }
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
    ViewDialog *calendar = new ViewDialog(&storage, this);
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
    if (notKept == 0 && !leavingAsks) {
        close();
        return;
    }
    auto *asking = new LeaveDialog(notKept > 0 ? LeavingText::lost(notKept) : LeavingText::kiosk(), this);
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
    // The rows already listed, found in one pass over the grid's items.
    QSet<int> rowsTaken;
    for (int i = 0; i < panel->count(); ++i) {
        int row, column, rowSpan, columnSpan;
        panel->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        if (column == 0)
            rowsTaken.insert(row);
    }

    // The window is laid out once, after all the new rows are in, not again
    // for every label shown.
    QLayout *windowLayout = form->centralWidget->layout();
    windowLayout->setEnabled(false);
    const QList<MEvent *> events = storage.dayEvents(today);
    for (int row = 0; row < events.size(); ++row) {
        const MEvent *event = events.at(row);
        if (event->endTime() < now.time().hour())
            continue;
        if (rowsTaken.contains(row))
            continue;
        QLabel *typeLabel = new QLabel(event->eventType().data().toString(), form->centralWidget);
        panel->addWidget(typeLabel, row, 0);
        typeLabel->show();
        QLabel *timeLabel
            = new QLabel("Time: " + QString::number(event->startTime()) + " - " + QString::number(event->endTime()),
                         form->centralWidget);
        panel->addWidget(timeLabel, row, 1);
        timeLabel->show();
    }
    windowLayout->setEnabled(true);
    windowLayout->activate();
}

// A box that stays until it is tapped away, so that a person who looked away
// during the tap still reads it.
void MainWindow::tell(const QString &aText)
{
    auto *box = new QMessageBox(QMessageBox::Warning, ScheduleText::title(), aText, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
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
    while (QLayoutItem *item = form->todayPanelLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

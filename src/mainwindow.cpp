#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "adddialog.h"
#include "clock.h"
#include "event.h"
#include "eventmodel.h"
#include "picture.h"
#include "qtcompat.h"
#include "viewdialog.h"

#include <QFont>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), form(new Ui_MainWindow)
{
    form->setupUi(this);
    connect(form->exitButton, SIGNAL(clicked()), this, SLOT(close()));
    connect(form->addButton, SIGNAL(clicked()), this, SLOT(addButtonClicked()));
    connect(form->viewButton, SIGNAL(clicked()), this, SLOT(viewButtonClicked()));

    catalogue = new EventModel(nullptr);
    catalogue->addEvent(Picture::icon(":appdata/crane.jpg"), "Heavy lifting");
    catalogue->addEvent(Picture::icon(":appdata/pouring.jpg"), "Concrete pouring");

    form->addButton->setIcon(Picture::icon(":appdata/add2.bmp"));
    form->viewButton->setIcon(Picture::icon(":appdata/view.bmp"));
    form->exitButton->setIcon(Picture::icon(":appdata/quit.bmp"));

    QFont headingFont("Arial", 16);
    QtCompat::setLegacyWeightTwo(headingFont);
    form->todayLabel->setFont(headingFont);
}

// The stored events are not deleted: they live until the process ends.
MainWindow::~MainWindow()
{
    delete form;
    delete catalogue;
}

void MainWindow::addButtonClicked()
{
    MEvent *event = new Event;
    AddDialog *typePicker = new AddDialog(catalogue, event, this);
    if (typePicker->exec() == QDialog::Accepted) {
        storage.addEvent(event);
        updateTodayPanel();
    } else {
        delete event;
    }
    typePicker->deleteLater();
}

void MainWindow::viewButtonClicked()
{
    ViewDialog *calendar = new ViewDialog(&storage, this);
    calendar->exec();
    calendar->deleteLater();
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

    const QList<MEvent *> events = storage.dayEvents(today);
    for (int row = 0; row < events.size(); ++row) {
        const MEvent *event = events.at(row);
        if (event->endTime() < now.time().hour())
            continue;
        if (form->todayPanelLayout->itemAtPosition(row, 0))
            continue;
        QLabel *typeLabel = new QLabel(event->eventType().data().toString(), this);
        form->todayPanelLayout->addWidget(typeLabel, row, 0);
        typeLabel->show();
        QLabel *timeLabel = new QLabel(
            "Time: " + QString::number(event->startTime()) + " - " + QString::number(event->endTime()), this);
        form->todayPanelLayout->addWidget(timeLabel, row, 1);
    }
}

void MainWindow::clearTodayPanel()
{
    while (QLayoutItem *item = form->todayPanelLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

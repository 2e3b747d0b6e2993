/*
 * Lets the user set an event's start and end hour, each through a slider and a time edit joined by
 * signals. A moved slider sets its edit, whose timeChanged sets the slider to the hour it already
 * has; that emits nothing, and the loop ends. The event is written only on accepting.
 */
#include "createeventdialog.h"
#include "ui_createeventdialog.h"

#include "datetext.h"
#include "event.h"
#include "pictures/picture.h"

#include <QSignalBlocker>

namespace {

// Shows a slider's hour in its time edit. Hour 24, the end of the day, is no
// time of day: the edit shows the day's last minute instead, without telling
// its slider, which would otherwise be pulled back to 23.
void showHour(QTimeEdit *aEdit, int aHour)
{
    QTime time;
    if (time.setHMS(aHour, 0, 0, 0)) {
        aEdit->setTime(time);
        return;
    }
    const QSignalBlocker quiet(aEdit);
    aEdit->setTime(QTime(23, 59));
}

}

CreateEventDialog::CreateEventDialog(MEvent *aEvent, QWidget *parent)
    : QDialog(parent), form(new Ui_CreateEventDialog), event(aEvent)
{
    form->setupUi(this);
    // The event must already carry its type and day, which are read here and in printDate().
    form->eventTypeLabel->setText(event->eventType().data(Qt::DisplayRole).toString());
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
    connect(form->acceptButton, &QPushButton::clicked, this, &CreateEventDialog::saveTimes);
    form->acceptButton->setIcon(Picture::icon(":appdata/accept.jpg"));

    form->endTimeSlider->setValue(12);
    form->startTimeSlider->setValue(12);
    connect(form->startTimeEdit, &QTimeEdit::timeChanged, this, &CreateEventDialog::fromTimeToIntStart);
    connect(form->startTimeSlider, &QSlider::valueChanged, this, &CreateEventDialog::fromIntToTimeStart);
    connect(form->endTimeEdit, &QTimeEdit::timeChanged, this, &CreateEventDialog::fromTimeToIntEnd);
    connect(form->endTimeSlider, &QSlider::valueChanged, this, &CreateEventDialog::fromIntToTimeEnd);
    printDate();
}

CreateEventDialog::~CreateEventDialog()
{
    delete form;
}

void CreateEventDialog::printDate()
{
    form->dateLabel->setText(dateText(event->date()));
}

void CreateEventDialog::showEventHours()
{
    // The sliders are set rather than the edits, because only they can hold an end of 24.
    form->startTimeSlider->setValue(event->startTime());
    form->endTimeSlider->setValue(event->endTime());
}

void CreateEventDialog::fromTimeToIntStart(QTime aTime)
{
    // Minutes are dropped: 14:30 puts the slider at 14.
    form->startTimeSlider->setValue(aTime.hour());
}

void CreateEventDialog::fromTimeToIntEnd(QTime aTime)
{
    form->endTimeSlider->setValue(aTime.hour());
}

void CreateEventDialog::fromIntToTimeStart(int aHour)
{
    showHour(form->startTimeEdit, aHour);
}

void CreateEventDialog::fromIntToTimeEnd(int aHour)
{
    showHour(form->endTimeEdit, aHour);
}

void CreateEventDialog::saveTimes()
{
    // Read from the sliders, so an end shown as 23:59 is stored as 24. An end before the start,
    // such as 22 to 6, is kept as it is: isOverAt() takes it as running past midnight.
    event->setStartTime(form->startTimeSlider->value());
    event->setEndTime(form->endTimeSlider->value());
    accept();
}

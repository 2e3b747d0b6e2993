#include "choosedatesdialog.h"
#include "ui_choosedatesdialog.h"

#include "clock.h"
#include "createeventdialog.h"
#include "event.h"
#include "pictures/picture.h"

ChooseDatesDialog::ChooseDatesDialog(MEvent *aEvent, QWidget *parent)
    : QDialog(parent), form(new Ui_ChooseDatesDialog), event(aEvent)
{
    form->setupUi(this);
    // The toolkit's calendar opens on the machine's today; the program's own
    // is the one that days are refused by.
    form->calendarWidget->setSelectedDate(Clock::now().date());
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(form->calendarWidget, &QCalendarWidget::clicked, this, &ChooseDatesDialog::goToCreateEventDialog);
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
}

ChooseDatesDialog::~ChooseDatesDialog()
{
    delete form;
}

void ChooseDatesDialog::startFromEvent()
{
    fromEvent = true;
    form->calendarWidget->setSelectedDate(event->date());
}

void ChooseDatesDialog::goToCreateEventDialog(QDate aDate)
{
    event->setDate(aDate);
    // Today is read at the moment of the tap, so a screen left open past
    // midnight refuses the day that has just ended.
    if (aDate < Clock::now().date())
        return;

    CreateEventDialog *editor = new CreateEventDialog(event, this);
    if (fromEvent)
        editor->showEventHours();
    const int result = editor->exec();
    editor->deleteLater();
    if (result == QDialog::Accepted)
        accept();
}

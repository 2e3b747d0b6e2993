#include "showinfodialog.h"
#include "ui_showinfodialog.h"

#include "datetext.h"
#include "event.h"
#include "pictures/picture.h"

ShowInfoDialog::ShowInfoDialog(QList<MEvent *> aEvents, QWidget *parent) : QDialog(parent), form(new Ui_ShowInfoDialog)
{
    form->setupUi(this);
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);

    form->dateLabel->setText("");
    QString lines = form->dateLabel->text();
    for (const MEvent *event : std::as_const(aEvents)) {
        lines += QString::number(event->startTime(), 10) + "-" + QString::number(event->endTime(), 10) + "  "
            + event->eventType().data(Qt::DisplayRole).toString() + "\n";
    }
    // The calendar hands over one day's events, never none; should an empty
    // list arrive all the same, the heading stays empty.
    const QString heading = aEvents.isEmpty() ? QString() : dateText(aEvents.last()->date());
    form->day->setText(heading);
    form->dateLabel->setText(lines);
}

ShowInfoDialog::~ShowInfoDialog()
{
    delete form;
}

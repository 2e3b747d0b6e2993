/*
 * Fills the question's form from one event and turns its two buttons into the dialog's result,
 * accepted for Remove and rejected for Back.
 */
#include "editing/removedialog.h"
#include "ui_removedialog.h"

#include "datetext.h"
#include "event.h"
#include "pictures/picture.h"

RemoveDialog::RemoveDialog(const MEvent *aEvent, QWidget *parent) : QDialog(parent), form(new Ui_RemoveDialog)
{
    form->setupUi(this);
    form->removeButton->setIcon(Picture::icon(":appdata/quit.bmp"));
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
    connect(form->removeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);
    // Read once, here: the text does not follow later changes to the event, and the dialog keeps
    // no pointer to it.
    form->eventLabel->setText(QStringLiteral("%1\n%2\nTime: %3 - %4")
                                  .arg(aEvent->eventType().data(Qt::DisplayRole).toString(), dateText(aEvent->date()))
                                  .arg(aEvent->startTime())
                                  .arg(aEvent->endTime()));
}

RemoveDialog::~RemoveDialog()
{
    delete form;
}

/*
 * Shows one event's picture, type, day and hours, and offers to change or remove it through the
 * EventEditor. The labels are filled once, in the constructor, and the dialog closes as accepted
 * after a change or a removal.
 */
#include "editing/eventdialog.h"
#include "ui_eventdialog.h"

#include "datetext.h"
#include "editing/eventeditor.h"
#include "editing/removedialog.h"
#include "event.h"
#include "pictures/picture.h"

#include <QIcon>

EventDialog::EventDialog(MEvent *aEvent, EventEditor *aEditor, QWidget *parent)
    : QDialog(parent), form(new Ui_EventDialog), event(aEvent), editor(aEditor)
{
    form->setupUi(this);
    form->changeButton->setIcon(Picture::icon(":appdata/add2.bmp"));
    form->removeButton->setIcon(Picture::icon(":appdata/quit.bmp"));
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
    connect(form->changeButton, &QPushButton::clicked, this, &EventDialog::changeButtonClicked);
    connect(form->removeButton, &QPushButton::clicked, this, &EventDialog::removeButtonClicked);
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);

    // One day of a series, or of an event of several days, is changed in
    // the calendar that made it.
    form->changeButton->setEnabled(editor->canEdit(event));
    form->removeButton->setEnabled(editor->canEdit(event));

    const QModelIndex type = event->eventType();
    form->pictureLabel->setPixmap(type.data(Qt::DecorationRole).value<QIcon>().pixmap(QSize(64, 64)));
    form->typeLabel->setText(type.data(Qt::DisplayRole).toString());
    form->dayLabel->setText(dateText(event->date()));
    form->hoursLabel->setText(QStringLiteral("Time: %1 - %2").arg(event->startTime()).arg(event->endTime()));
}

EventDialog::~EventDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog, which deletes
    // them itself.
    delete form;
}

void EventDialog::changeButtonClicked()
{
    // When change() returns false the dialog stays open on the same event.
    if (editor->change(event, this))
        accept();
}

void EventDialog::removeButtonClicked()
{
    auto *confirmation = new RemoveDialog(event, this);
    const int result = confirmation->exec();
    // exec() has returned by now, and the result was read before the confirmation is given up.
    confirmation->deleteLater();
    if (result != QDialog::Accepted)
        return;
    // The event is not used again after this call, as accept() only closes the dialog.
    editor->remove(event, this);
    accept();
}

/*
 * Shows one day's events either as plain text or, when an editor is given, as a column of buttons.
 * The shorter constructors pass on to the last one, which sorts the events, takes the day from
 * them and builds one of the two forms. From then on the day is the key: after an event was
 * opened, or on request, the events are read from the editor's storage again and the buttons
 * replaced.
 */
#include "showinfodialog.h"
#include "ui_showinfodialog.h"

#include "datetext.h"
#include "editing/eventeditor.h"
#include "event.h"
#include "eventstorage.h"
#include "pictures/picture.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString eventLine(const MEvent *aEvent)
{
    return QString::number(aEvent->startTime(), 10) + "-" + QString::number(aEvent->endTime(), 10) + "  "
        + aEvent->eventType().data(Qt::DisplayRole).toString();
}

}

ShowInfoDialog::ShowInfoDialog(QList<MEvent *> aEvents, QWidget *parent)
    : ShowInfoDialog(std::move(aEvents), nullptr, parent)
{
}

ShowInfoDialog::ShowInfoDialog(QList<MEvent *> aEvents, EventEditor *aEditor, QWidget *parent)
    : ShowInfoDialog(std::move(aEvents), aEditor, DayOrder::OfAdding, parent)
{
}

ShowInfoDialog::ShowInfoDialog(QList<MEvent *> aEvents, EventEditor *aEditor, DayOrder aOrder, QWidget *parent)
    : QDialog(parent), form(new Ui_ShowInfoDialog), editor(aEditor), order(aOrder)
{
    form->setupUi(this);
    aEvents = inOrder(std::move(aEvents), order);
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);

    // The calendar hands over one day's events, never none; should an empty
    // list arrive all the same, the heading stays empty.
    if (!aEvents.isEmpty())
        day = aEvents.last()->date();
    form->day->setText(day.isValid() ? dateText(day) : QString());

    // The text form ends further down and is not made again later; eventList stays null there, so
    // listTargets must only be reached with an editor.
    if (editor) {
        // The lines become buttons, in a column of their own where the text
        // stood.
        form->dateLabel->hide();
        eventList = new QWidget(this);
        eventList->setObjectName(QStringLiteral("eventList"));
        auto *column = new QVBoxLayout(eventList);
        column->setContentsMargins(0, 0, 0, 0);
        // The hidden label keeps its place in the layout, which is why its index still tells where
        // the column goes.
        form->verticalLayout->insertWidget(form->verticalLayout->indexOf(form->dateLabel) + 1, eventList);
        listTargets(aEvents);
        return;
    }
    form->dateLabel->setText("");
    QString lines = form->dateLabel->text();
    for (const MEvent *event : std::as_const(aEvents))
        lines += eventLine(event) + "\n";
    form->dateLabel->setText(lines);
}

ShowInfoDialog::~ShowInfoDialog()
{
    delete form;
}

void ShowInfoDialog::listTargets(const QList<MEvent *> &aEvents)
{
    // The tapped button is still in its click when the list is made again.
    const QList<QPushButton *> old = eventList->findChildren<QPushButton *>();
    // Deletion waits for the event loop, so the old buttons are hidden at once or they would show
    // beside the new ones.
    for (QPushButton *button : old) {
        button->hide();
        button->deleteLater();
    }
    for (MEvent *event : aEvents) {
        auto *target = new QPushButton(eventLine(event), eventList);
        // A button in a dialog is otherwise a candidate for the Enter key, which would then open
        // an event nobody tapped.
        target->setAutoDefault(false);
        eventList->layout()->addWidget(target);
        // The button holds the bare event pointer, so the list has to be made again once events
        // may have gone.
        connect(target, &QPushButton::clicked, this, [this, event] { openEvent(event); });
    }
}

void ShowInfoDialog::listDayAnew()
{
    if (editor)
        listTargets(inOrder(editor->storage()->dayEvents(day), order));
}

void ShowInfoDialog::openEvent(MEvent *aEvent)
{
    // aEvent is not touched after this call, since the editor may have removed it; the day is read
    // anew instead.
    editor->open(aEvent, this);
    const QList<MEvent *> left = inOrder(editor->storage()->dayEvents(day), order);
    if (left.isEmpty())
        reject();
    else
        listTargets(left);
}

#include "editing/eventeditor.h"

#include "adddialog.h"
#include "editing/eventdialog.h"
#include "event.h"
#include "eventstorage.h"
#include "schedule/schedulefile.h"
#include "schedule/scheduletext.h"

#include <QMessageBox>

EventEditor::EventEditor(EventStorage *aStorage, MEventModel *aCatalogue, ScheduleFile *aSchedule, QObject *parent)
    : QObject(parent), events(aStorage), catalogue(aCatalogue), schedule(aSchedule)
{
}

EventEditor::~EventEditor()
{
    qDeleteAll(removed);
}

EventStorage *EventEditor::storage() const
{
    return events;
}

void EventEditor::open(MEvent *aEvent, QWidget *aScreen)
{
    auto *screen = new EventDialog(aEvent, this, aScreen);
    screen->exec();
    screen->deleteLater();
}

bool EventEditor::change(MEvent *aEvent, QWidget *aScreen)
{
    // Back at any step of the chain leaves the event as it was.
    Event draft;
    draft.setEventType(aEvent->eventType());
    draft.setDate(aEvent->date());
    draft.setTime(aEvent->startTime(), aEvent->endTime());
    draft.setEventLocation(aEvent->eventLocation());
    auto *typePicker = new AddDialog(catalogue, &draft, aScreen);
    typePicker->startFromEvent();
    const int result = typePicker->exec();
    typePicker->deleteLater();
    if (result != QDialog::Accepted)
        return false;

    aEvent->setEventType(draft.eventType());
    aEvent->setDate(draft.date());
    aEvent->setTime(draft.startTime(), draft.endTime());
    // On the disk before any screen shows it.
    const bool kept = !schedule || schedule->change(aEvent);
    emit edited();
    tellIfNotKept(kept, aScreen);
    return true;
}

void EventEditor::remove(MEvent *aEvent, QWidget *aScreen)
{
    const bool kept = !schedule || schedule->remove(aEvent);
    events->removeEvent(aEvent);
    removed.append(aEvent);
    emit edited();
    tellIfNotKept(kept, aScreen);
}

// Told over the screen that did it, which waits for the tap that takes the
// box away: a box beneath the open screens could not be reached.
void EventEditor::tellIfNotKept(bool aKept, QWidget *aScreen)
{
    if (aKept)
        return;
    QMessageBox box(QMessageBox::Warning, ScheduleText::title(), schedule->failure(), QMessageBox::Ok, aScreen);
    box.exec();
}

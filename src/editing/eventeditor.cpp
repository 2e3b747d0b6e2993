#include "editing/eventeditor.h"

#include "adddialog.h"
#include "choosedatesdialog.h"
#include "editing/eventdialog.h"
#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"
#include "schedule/schedulefile.h"
#include "schedule/scheduletext.h"
#include "share/sharedschedule.h"
#include "share/sharetext.h"

#include <QMessageBox>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>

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

void EventEditor::shareThrough(SharedSchedule *aShared)
{
    shared = aShared;
}

bool EventEditor::canEdit(const MEvent *aEvent) const
{
    return !shared || shared->isEditable(aEvent);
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
    // A type that the catalogue does not have, from another calendar, can
    // be kept but not picked: its chain begins at the day.
    const bool ownType = aEvent->eventType().model() == catalogue->model();
    if (!runChain(&draft, ownType, aScreen))
        return false;
    if (isGone(aEvent)) {
        tellOverruled(ShareText::changeOverruled(), aScreen);
        return true;
    }

    aEvent->setEventType(draft.eventType());
    aEvent->setDate(draft.date());
    aEvent->setTime(draft.startTime(), draft.endTime());
    // On the disk before any screen shows it.
    const bool isShared = shared && shared->isShared(aEvent);
    const bool kept = isShared ? shared->changeShared(aEvent) : !schedule || schedule->change(aEvent);
    emit edited();
    tellIfNotKept(kept, isShared ? shared->failure() : QString(), aScreen);
    return true;
}

bool EventEditor::runChain(MEvent *aDraft, bool aPickType, QWidget *aScreen)
{
    QDialog *first = nullptr;
    if (aPickType) {
        auto *typePicker = new AddDialog(catalogue, aDraft, aScreen);
        typePicker->startFromEvent();
        first = typePicker;
    } else {
        auto *datePicker = new ChooseDatesDialog(aDraft, aScreen);
        datePicker->startFromEvent();
        first = datePicker;
    }
    const int result = first->exec();
    first->deleteLater();
    return result == QDialog::Accepted;
}

void EventEditor::remove(MEvent *aEvent, QWidget *aScreen)
{
    // Not the editor's to keep alive: the shared schedule that took it out
    // of the storage holds it.
    if (isGone(aEvent)) {
        tellOverruled(ShareText::removalOverruled(), aScreen);
        return;
    }
    if (shared && shared->isShared(aEvent)) {
        const bool kept = shared->removeShared(aEvent);
        emit edited();
        tellIfNotKept(kept, shared->failure(), aScreen);
        return;
    }
    const bool kept = !schedule || schedule->remove(aEvent);
    events->removeEvent(aEvent);
    removed.append(aEvent);
    emit edited();
    tellIfNotKept(kept, QString(), aScreen);
}

// A sync can take an event out of the storage while one of its screens is
// open, or put another in its place.
bool EventEditor::isGone(const MEvent *aEvent) const
{
    const QList<MEvent *> day = events->dayEvents(aEvent->date());
    return std::find(day.cbegin(), day.cend(), aEvent) == day.cend();
}

// The journal says what was overruled too.
void EventEditor::tellOverruled(const QString &aWhat, QWidget *aScreen)
{
    std::fprintf(stderr, "%s\n", qPrintable(aWhat));
    tellIfNotKept(false, aWhat, aScreen);
}

// Told over the screen that did it, which waits for the tap that takes the
// box away: a box beneath the open screens could not be reached.
void EventEditor::tellIfNotKept(bool aKept, const QString &aWhy, QWidget *aScreen)
{
    if (aKept)
        return;
    QMessageBox box(QMessageBox::Warning, ScheduleText::title(), aWhy.isEmpty() ? schedule->failure() : aWhy,
                    QMessageBox::Ok, aScreen);
    box.exec();
}

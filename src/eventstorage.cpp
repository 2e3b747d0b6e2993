/*
 * Keeps the events in the order they were added and finds them by linear search. Removal drops
 * only the pointer, so the event's lifetime stays the caller's concern.
 */
#include "eventstorage.h"

#include "event.h"

#include <algorithm>

EventStorage::EventStorage()
{
}

EventStorage::~EventStorage()
{
}

void EventStorage::addEvent(MEvent *aEvent)
{
    events.append(aEvent);
}

int EventStorage::size() const
{
    return static_cast<int>(events.size());
}

MEvent *EventStorage::eventAt(int aPosition)
{
    // The position must be from 0 to size() - 1; unlike removeEvent(), nothing here turns down
    // another.
    return events.at(aPosition);
}

bool EventStorage::dateHasEvent(QDate aDate)
{
    return std::any_of(events.cbegin(), events.cend(), [aDate](const MEvent *event) { return event->date() == aDate; });
}

QList<MEvent *> EventStorage::dayEvents(QDate aDate)
{
    QList<MEvent *> result;
    for (MEvent *event : std::as_const(events)) {
        if (event->date() == aDate)
            result.append(event);
    }
    return result;
}

int EventStorage::removeEvent(MEvent *aEvent)
{
    // Compares pointers, not values: an equal copy of an event is not found.
    const qsizetype position = events.indexOf(aEvent);
    if (position < 0)
        return -1;
    events.removeAt(position);
    return 0;
}

int EventStorage::removeEvent(int aPosition)
{
    if (aPosition < 0 || aPosition >= events.size())
        return -1;
    events.removeAt(aPosition);
    return 0;
}

void EventStorage::clearList()
{
    events.clear();
}

#include "day/dayorder.h"

#include "event.h"

#include <algorithm>

QList<MEvent *> inOrder(QList<MEvent *> aEvents, DayOrder aOrder)
{
    if (aOrder == DayOrder::OfDay) {
        // Stable, so that events of the same hours keep the order of adding.
        std::stable_sort(aEvents.begin(), aEvents.end(), [](const MEvent *aOne, const MEvent *aOther) {
            if (aOne->startTime() != aOther->startTime())
                return aOne->startTime() < aOther->startTime();
            return aOne->endTime() < aOther->endTime();
        });
    }
    return aEvents;
}

bool isOverAt(const MEvent *aEvent, int aHour)
{
    return aEvent->endTime() >= aEvent->startTime() && aEvent->endTime() <= aHour;
}

#ifndef DAYORDER_H
#define DAYORDER_H

#include <QList>

class MEvent;

// How a day's events are listed: as they were added, which the desktop's
// screens keep, or as the day runs, by start hour, then end hour, then the
// order of adding, which a board's screens show.
enum class DayOrder { OfAdding, OfDay };

QList<MEvent *> inOrder(QList<MEvent *> aEvents, DayOrder aOrder);

// Whether aEvent is over at aHour of its own day. One that ends before it
// starts runs past midnight, into the next day, and one that ends at 24 ends
// with the day: neither is over during its day.
bool isOverAt(const MEvent *aEvent, int aHour);

#endif

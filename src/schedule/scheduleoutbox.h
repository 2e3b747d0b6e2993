#ifndef SCHEDULEOUTBOX_H
#define SCHEDULEOUTBOX_H

#include <QString>

class MEvent;

// Told of every write of the person's own that the schedule file commits,
// and of every change or removal from elsewhere that it takes, inside the
// write's transaction and on its connection, so that what it records of
// the write is committed, or rolled back, with the event's row. A false
// answer fails the write, which is then tried again as any other.
class ScheduleOutbox
{
public:
    virtual ~ScheduleOutbox() = default;

    virtual bool added(const MEvent *aEvent, const QString &aId) = 0;
    virtual bool changed(const MEvent *aEvent, const QString &aId) = 0;
    virtual bool removed(const QString &aId) = 0;
    virtual bool taken(const QString &aId) = 0;
};

#endif

#ifndef EVENTSTORAGE_H
#define EVENTSTORAGE_H

#include <QDate>
#include <QList>

class MEvent;

// The run's ordered list of accepted events. It keeps pointers and never
// deletes an event, so every pointer it hands out stays valid for the run.
class EventStorage
{
public:
    EventStorage();
    ~EventStorage();

    void addEvent(MEvent *aEvent);
    int size() const;
    MEvent *eventAt(int aPosition);
    bool dateHasEvent(QDate aDate);
    QList<MEvent *> dayEvents(QDate aDate);
    int removeEvent(MEvent *aEvent);
    int removeEvent(int aPosition);
    void clearList();

private:
    QList<MEvent *> events;
};

#endif

#include "event.h"

// Nothing reads the hours before the time editor has set both; zero just
// keeps them from being indeterminate.
Event::Event() : startHour(0), endHour(0)
{
}

Event::~Event()
{
}

void Event::setStartTime(int aHour)
{
    startHour = aHour;
}

void Event::setEndTime(int aHour)
{
    endHour = aHour;
}

void Event::setTime(int aStartHour, int aEndHour)
{
    startHour = aStartHour;
    endHour = aEndHour;
}

void Event::setEventLocation(QString aLocation)
{
    location = aLocation;
}

void Event::setEventType(QModelIndex aEventType)
{
    type = aEventType;
}

void Event::setDate(QDate aDate)
{
    day = aDate;
}

int Event::endTime() const
{
    return endHour;
}

int Event::startTime() const
{
    return startHour;
}

QString Event::eventLocation() const
{
    return location;
}

QModelIndex Event::eventType() const
{
    return type;
}

QDate Event::date() const
{
    return day;
}

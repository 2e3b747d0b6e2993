#ifndef EVENT_H
#define EVENT_H

#include <QDate>
#include <QModelIndex>
#include <QString>

// One scheduled work event. Every screen but the main window sees events
// only through this interface.
class MEvent
{
public:
    virtual ~MEvent() {}

    virtual void setStartTime(int aHour) = 0;
    virtual void setEndTime(int aHour) = 0;
    virtual void setTime(int aStartHour, int aEndHour) = 0;
    virtual void setEventLocation(QString aLocation) = 0;
    virtual void setEventType(QModelIndex aEventType) = 0;
    virtual void setDate(QDate aDate) = 0;
    virtual int endTime() const = 0;
    virtual int startTime() const = 0;
    virtual QString eventLocation() const = 0;
    virtual QModelIndex eventType() const = 0;
    virtual QDate date() const = 0;
};

// Plain data: setters store their argument unchanged, nothing is validated.
class Event : public MEvent
{
public:
    Event();
    ~Event() override;

    void setStartTime(int aHour) override;
    void setEndTime(int aHour) override;
    void setTime(int aStartHour, int aEndHour) override;
    void setEventLocation(QString aLocation) override;
    void setEventType(QModelIndex aEventType) override;
    void setDate(QDate aDate) override;
    int endTime() const override;
    int startTime() const override;
    QString eventLocation() const override;
    QModelIndex eventType() const override;
    QDate date() const override;

private:
    int startHour;
    int endHour;
    QString location;
    // A plain index is enough: the catalogue's rows are appended once, before
    // any event exists, and never move.
    QModelIndex type;
    QDate day;
};

#endif

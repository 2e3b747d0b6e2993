#ifndef EVENTEDITOR_H
#define EVENTEDITOR_H

#include <QList>
#include <QObject>

class EventStorage;
class MEvent;
class MEventModel;
class QWidget;
class ScheduleFile;
class SharedSchedule;

// Changes and removes kept events, in the schedule file first and then in
// the storage. A removed event is kept alive here until the end, since any
// screen may still hold it.
class EventEditor : public QObject
{
    Q_OBJECT

public:
    // aSchedule may be null, when nothing is kept: the events then change in
    // the storage alone.
    EventEditor(EventStorage *aStorage, MEventModel *aCatalogue, ScheduleFile *aSchedule, QObject *parent);
    ~EventEditor() override;

    EventStorage *storage() const;
    // Changes and removes the events of other boards and of the office
    // through aShared from now on.
    void shareThrough(SharedSchedule *aShared);
    // Whether aEvent can be changed and removed here.
    bool canEdit(const MEvent *aEvent) const;
    // Opens the event screen for aEvent over aScreen, and returns once it has
    // closed.
    void open(MEvent *aEvent, QWidget *aScreen);
    // Runs the chain of Add on a copy of aEvent's values, over aScreen, and
    // gives aEvent the copy's values when it ends with Accept. Whether it did.
    bool change(MEvent *aEvent, QWidget *aScreen);
    void remove(MEvent *aEvent, QWidget *aScreen);

signals:
    // An event has been changed or removed.
    void edited();

private:
    bool runChain(MEvent *aDraft, bool aPickType, QWidget *aScreen);
    bool isGone(const MEvent *aEvent) const;
    void tellOverruled(const QString &aWhat, QWidget *aScreen);
    void tellIfNotKept(bool aKept, const QString &aWhy, QWidget *aScreen);

    EventStorage *events;
    MEventModel *catalogue;
    ScheduleFile *schedule;
    SharedSchedule *shared = nullptr;
    QList<MEvent *> removed;
};

#endif

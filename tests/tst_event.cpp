/*
 * Checks that an Event gives back through its getters just what its setters were given. The hour
 * tests are driven by tables: the function ending in _data fills in the rows, and Qt Test runs its
 * partner once for each. Events live on the stack, except in the destructor test, which deletes
 * one from the heap through MEvent.
 */
#include "event.h"

#include <QStandardItemModel>
#include <QTest>

namespace {

// Counts destructions, to show that deleting through MEvent* reaches Event.
int destroyedEvents = 0;

class CountedEvent : public Event
{
public:
    ~CountedEvent() override { ++destroyedEvents; }
};

}

class TestEvent : public QObject
{
    Q_OBJECT

private slots:
    void newEventIsEmpty();
    void setTimeTakesStartThenEnd_data();
    void setTimeTakesStartThenEnd();
    void hoursAreStoredUnchecked_data();
    void hoursAreStoredUnchecked();
    void laterTypeAndDateReplaceEarlier();
    void locationIsCopied();
    void deletingThroughInterfaceRunsEventDestructor();
};

void TestEvent::newEventIsEmpty()
{
    // Being const, it also requires the getters called here to be const. The start and end hours
    // of a new event are not checked.
    const Event event;
    QVERIFY(event.date().isNull());
    QVERIFY(!event.eventType().isValid());
    QCOMPARE(event.eventType().model(), nullptr);
    QCOMPARE(event.eventType().data(Qt::DisplayRole).toString(), QString());
    QVERIFY(event.eventLocation().isEmpty());
}

void TestEvent::setTimeTakesStartThenEnd_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("start before end") << 9 << 17;
    // This row tells storing from sorting: setTime(17, 9) must give start 17 and end 9.
    QTest::newRow("start after end") << 17 << 9;
    QTest::newRow("equal") << 12 << 12;
}

void TestEvent::setTimeTakesStartThenEnd()
{
    QFETCH(int, first);
    QFETCH(int, second);
    Event event;
    event.setTime(first, second);
    QCOMPARE(event.startTime(), first);
    QCOMPARE(event.endTime(), second);
}

void TestEvent::hoursAreStoredUnchecked_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("end before start") << 10 << 8;
    QTest::newRow("day's bounds") << 0 << 24;
    QTest::newRow("negative") << -3 << -1;
    QTest::newRow("int extremes") << std::numeric_limits<int>::min() << std::numeric_limits<int>::max();
}

void TestEvent::hoursAreStoredUnchecked()
{
    QFETCH(int, start);
    QFETCH(int, end);
    Event event;
    event.setStartTime(start);
    // With 10 and 8, this call passes an end below the start already stored, and both must stay as
    // given.
    event.setEndTime(end);
    QCOMPARE(event.startTime(), start);
    QCOMPARE(event.endTime(), end);
}

void TestEvent::laterTypeAndDateReplaceEarlier()
{
    // Declared before the event so that it outlives it: a QModelIndex points into its model
    // without keeping it alive.
    QStandardItemModel types;
    types.appendRow(new QStandardItem("Heavy lifting"));
    types.appendRow(new QStandardItem("Concrete pouring"));

    Event event;
    event.setEventType(types.index(0, 0));
    event.setEventType(types.index(1, 0));
    event.setDate(QDate(2011, 3, 7));
    event.setDate(QDate(2011, 12, 25));

    QCOMPARE(event.eventType(), types.index(1, 0));
    QCOMPARE(event.eventType().data(Qt::DisplayRole).toString(), QString("Concrete pouring"));
    QCOMPARE(event.date(), QDate(2011, 12, 25));
}

void TestEvent::locationIsCopied()
{
    Event event;
    QString location("North gate");
    event.setEventLocation(location);
    // Only the local string becomes "North gate (moved)"; the event must still hold "North gate".
    location.append(" (moved)");
    QCOMPARE(event.eventLocation(), QString("North gate"));
}

void TestEvent::deletingThroughInterfaceRunsEventDestructor()
{
    // The counter is shared by the whole program, so it is reset for the count of 1 to hold
    // whatever ran before.
    destroyedEvents = 0;
    MEvent *event = new CountedEvent;
    delete event;
    QCOMPARE(destroyedEvents, 1);
}

QTEST_APPLESS_MAIN(TestEvent)
#include "tst_event.moc"

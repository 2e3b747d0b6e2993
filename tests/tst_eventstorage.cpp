/*
 * Checks how an EventStorage keeps, finds and drops event pointers: by date, by position and by
 * address. Tests build their own storage, several through the ThreeEvents fixture, so no state
 * passes from one to the next. Slots ending in _data run first and fill a table, and Qt Test then
 * calls the slot of the same name once for each row. Expected lists compare addresses, so they
 * prove which event was found, not merely an equal one.
 */
#include "event.h"
#include "eventstorage.h"

#include <QTest>

namespace {

// Events E1 on a Monday, E2 on the Tuesday after and E3 on the same Monday,
// added in that order.
const QDate Monday(2010, 3, 1);
const QDate Tuesday(2010, 3, 2);
const QDate Wednesday(2010, 3, 3);

// The storage holds the addresses of this object's own members, so a fixture has to stay where it
// was built.
struct ThreeEvents
{
    ThreeEvents()
    {
        e1.setDate(Monday);
        e1.setTime(13, 17);
        e2.setDate(Tuesday);
        e3.setDate(Monday);
        e3.setTime(7, 9);
        storage.addEvent(&e1);
        storage.addEvent(&e2);
        storage.addEvent(&e3);
    }

    // Members are destroyed in reverse order, so the storage goes while the events it points to
    // still exist.
    Event e1, e2, e3;
    EventStorage storage;
};

}

class TestEventStorage : public QObject
{
    Q_OBJECT

private slots:
    void emptyStorageFindsNothing();
    void dayEventsKeepOrderOfAdding();
    void dateHasEvent_data();
    void dateHasEvent();
    void sameDayOfAnotherMonthIsAnotherDay_data();
    void sameDayOfAnotherMonthIsAnotherDay();
    void eventAtFollowsOrderOfAdding();
    void removeByPointer();
    void removeByPosition_data();
    void removeByPosition();
    void samePointerTwiceListedTwiceRemovedOnce();
    void clearListLeavesEventsAlive();
    void dayEventsListIsIndependent();
};

void TestEventStorage::emptyStorageFindsNothing()
{
    EventStorage storage;
    Event stranger;
    QCOMPARE(storage.size(), 0);
    QVERIFY(!storage.dateHasEvent(Monday));
    QVERIFY(!storage.dateHasEvent(QDate()));
    QVERIFY(storage.dayEvents(Monday).isEmpty());
    QCOMPARE(storage.removeEvent(&stranger), -1);
    // The literal 0 is an int, so this removes by position, not by pointer: position 0 is already
    // out of range in an empty storage.
    QCOMPARE(storage.removeEvent(0), -1);
    storage.clearList();
    QCOMPARE(storage.size(), 0);
}

void TestEventStorage::dayEventsKeepOrderOfAdding()
{
    ThreeEvents f;
    // E3 starts earlier than E1 but was added later: adding decides.
    QCOMPARE(f.storage.dayEvents(Monday), (QList<MEvent *>{&f.e1, &f.e3}));
    // A single element has no comma; longer braced lists need parentheses, or the preprocessor
    // would split them into extra macro arguments.
    QCOMPARE(f.storage.dayEvents(Tuesday), QList<MEvent *>{&f.e2});
    QVERIFY(f.storage.dayEvents(Wednesday).isEmpty());
}

void TestEventStorage::dateHasEvent_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Monday, two events") << Monday << true;
    QTest::newRow("Tuesday, one event") << Tuesday << true;
    QTest::newRow("Wednesday, none") << Wednesday << false;
    QTest::newRow("null date") << QDate() << false;
}

void TestEventStorage::dateHasEvent()
{
    QFETCH(QDate, date);
    QFETCH(bool, expected);
    ThreeEvents f;
    QCOMPARE(f.storage.dateHasEvent(date), expected);
}

void TestEventStorage::sameDayOfAnotherMonthIsAnotherDay_data()
{
    QTest::addColumn<QDate>("date");
    // Indexes into the test's own list, 0 for March and 1 for April, because the events don't
    // exist yet when the rows are made.
    QTest::addColumn<QList<int>>("found");
    QTest::newRow("5 March") << QDate(2010, 3, 5) << QList<int>{0};
    QTest::newRow("5 April") << QDate(2010, 4, 5) << QList<int>{1};
    QTest::newRow("5 May, none") << QDate(2010, 5, 5) << QList<int>();
    QTest::newRow("5 March a year on, none") << QDate(2011, 3, 5) << QList<int>();
}

// Events on the fifth of March and of April: a day is its whole date, not
// its day of the month.
void TestEventStorage::sameDayOfAnotherMonthIsAnotherDay()
{
    QFETCH(QDate, date);
    QFETCH(QList<int>, found);
    Event march;
    march.setDate(QDate(2010, 3, 5));
    Event april;
    april.setDate(QDate(2010, 4, 5));
    EventStorage storage;
    storage.addEvent(&march);
    storage.addEvent(&april);
    const QList<MEvent *> events{&march, &april};
    QList<MEvent *> expected;
    for (int i : found)
        expected.append(events.at(i));
    QCOMPARE(storage.dayEvents(date), expected);
    // The two lookups must agree: a date has an event exactly when its list isn't empty.
    QCOMPARE(storage.dateHasEvent(date), !found.isEmpty());
}

void TestEventStorage::eventAtFollowsOrderOfAdding()
{
    ThreeEvents f;
    QCOMPARE(f.storage.size(), 3);
    QCOMPARE(f.storage.eventAt(0), &f.e1);
    QCOMPARE(f.storage.eventAt(1), &f.e2);
    QCOMPARE(f.storage.eventAt(2), &f.e3);
}

// Removal returns 0 when it took an entry out and -1 when it found none.
void TestEventStorage::removeByPointer()
{
    ThreeEvents f;
    QCOMPARE(f.storage.removeEvent(&f.e2), 0);
    QCOMPARE(f.storage.size(), 2);
    // E3 moves down from position 2 to 1, leaving no gap.
    QCOMPARE(f.storage.eventAt(1), &f.e3);
    QCOMPARE(f.storage.removeEvent(&f.e2), -1);
    QCOMPARE(f.storage.size(), 2);
    QVERIFY(!f.storage.dateHasEvent(Tuesday));
}

void TestEventStorage::removeByPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("status");
    // Numbers of the events that remain, counted from 1 as in E1 to E3: removing position 0 leaves
    // 2 and 3.
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("first") << 0 << 0 << QList<int>{2, 3};
    QTest::newRow("last") << 2 << 0 << QList<int>{1, 2};
    QTest::newRow("size()") << 3 << -1 << QList<int>{1, 2, 3};
    QTest::newRow("-1") << -1 << -1 << QList<int>{1, 2, 3};
    QTest::newRow("far below") << std::numeric_limits<int>::min() << -1 << QList<int>{1, 2, 3};
}

void TestEventStorage::removeByPosition()
{
    QFETCH(int, position);
    QFETCH(int, status);
    QFETCH(QList<int>, left);
    ThreeEvents f;
    // The null entry fills index 0, so that number n finds En.
    const QList<MEvent *> numbered{nullptr, &f.e1, &f.e2, &f.e3};
    QCOMPARE(f.storage.removeEvent(position), status);
    QList<MEvent *> expected;
    for (int n : left)
        expected.append(numbered.at(n));
    QList<MEvent *> actual;
    for (int i = 0; i < f.storage.size(); ++i)
        actual.append(f.storage.eventAt(i));
    QCOMPARE(actual, expected);
}

void TestEventStorage::samePointerTwiceListedTwiceRemovedOnce()
{
    Event event;
    event.setDate(Monday);
    Event other;
    other.setDate(Monday);
    EventStorage storage;
    storage.addEvent(&event);
    storage.addEvent(&other);
    storage.addEvent(&event);
    QCOMPARE(storage.dayEvents(Monday), (QList<MEvent *>{&event, &other, &event}));
    // The first match goes: event, other, event becomes other, event. Dropping the last would have
    // left event, other.
    QCOMPARE(storage.removeEvent(&event), 0);
    QCOMPARE(storage.dayEvents(Monday), (QList<MEvent *>{&other, &event}));
}

void TestEventStorage::clearListLeavesEventsAlive()
{
    EventStorage storage;
    MEvent *event = new Event;
    event->setDate(Tuesday);
    event->setTime(8, 12);
    storage.addEvent(event);
    storage.clearList();
    QCOMPARE(storage.size(), 0);
    QVERIFY(!storage.dateHasEvent(Tuesday));
    QCOMPARE(event->date(), Tuesday);
    QCOMPARE(event->endTime(), 12);
    // Clearing dropped only the pointer, so the event is still the test's to delete.
    delete event;
}

void TestEventStorage::dayEventsListIsIndependent()
{
    ThreeEvents f;
    // A list taken before the next event is added: it must not grow with the storage, nor may
    // clearing it empty the storage.
    QList<MEvent *> monday = f.storage.dayEvents(Monday);
    Event late;
    late.setDate(Monday);
    f.storage.addEvent(&late);
    QCOMPARE(monday, (QList<MEvent *>{&f.e1, &f.e3}));
    monday.clear();
    QCOMPARE(f.storage.dayEvents(Monday), (QList<MEvent *>{&f.e1, &f.e3, &late}));
}

// This main creates no application object, so tests here can't rely on one.
QTEST_APPLESS_MAIN(TestEventStorage)
#include "tst_eventstorage.moc"

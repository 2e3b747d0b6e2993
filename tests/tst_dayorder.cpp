#include "day/dayorder.h"
#include "event.h"

#include <QTest>

#include <vector>

class TestDayOrder : public QObject
{
    Q_OBJECT

private slots:
    void dayOrderSortsByHoursThenAdding_data();
    void dayOrderSortsByHoursThenAdding();
    void eventIsOverAtItsEndHour_data();
    void eventIsOverAtItsEndHour();
};

void TestDayOrder::dayOrderSortsByHoursThenAdding_data()
{
    QTest::addColumn<QList<int>>("hours");
    QTest::addColumn<QList<int>>("ofDay");
    // Start and end hour pairs in the order of adding, and the positions of
    // adding in the day's order.
    QTest::newRow("by start") << QList<int>{14, 18, 7, 9, 9, 17} << QList<int>{1, 2, 0};
    QTest::newRow("same start: by end") << QList<int>{9, 17, 9, 12, 9, 24} << QList<int>{1, 0, 2};
    QTest::newRow("same hours: as added") << QList<int>{9, 17, 6, 7, 9, 17, 9, 17} << QList<int>{1, 0, 2, 3};
    QTest::newRow("ending before it starts: by its start") << QList<int>{22, 3, 4, 6} << QList<int>{1, 0};
}

// The day's order: by start hour, then end hour, then the order of adding;
// the order of adding is left as it is when asked for.
void TestDayOrder::dayOrderSortsByHoursThenAdding()
{
    QFETCH(QList<int>, hours);
    QFETCH(QList<int>, ofDay);
    std::vector<Event> events(hours.size() / 2);
    QList<MEvent *> added;
    for (size_t i = 0; i < events.size(); ++i) {
        events[i].setTime(hours.at(2 * int(i)), hours.at(2 * int(i) + 1));
        added << &events[i];
    }
    QList<MEvent *> expected;
    for (int position : ofDay)
        expected << added.at(position);
    QCOMPARE(inOrder(added, DayOrder::OfDay), expected);
    QCOMPARE(inOrder(added, DayOrder::OfAdding), added);
}

void TestDayOrder::eventIsOverAtItsEndHour_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("hour");
    QTest::addColumn<bool>("over");
    QTest::newRow("before its end") << 9 << 14 << 13 << false;
    QTest::newRow("at its end") << 9 << 14 << 14 << true;
    QTest::newRow("after its end") << 9 << 14 << 20 << true;
    QTest::newRow("no length, at its hour") << 12 << 12 << 12 << true;
    QTest::newRow("ending at 24, in the last hour") << 9 << 24 << 23 << false;
    QTest::newRow("past midnight, after its end hour") << 22 << 3 << 5 << false;
    QTest::newRow("past midnight, in the last hour") << 22 << 3 << 23 << false;
}

// An event is over from its end hour on, during its own day; one that ends
// with the day or in the next never is.
void TestDayOrder::eventIsOverAtItsEndHour()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, hour);
    QFETCH(bool, over);
    Event event;
    event.setTime(start, end);
    QCOMPARE(isOverAt(&event, hour), over);
}

QTEST_APPLESS_MAIN(TestDayOrder)
#include "tst_dayorder.moc"

#include "clock.h"
#include "day/hourtimer.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// How far apart two readings are as a person reads them off a wall clock:
// by their date and time of day alone, whatever zone each is given in.
qint64 wallSecondsApart(const QDateTime &aFirst, const QDateTime &aSecond)
{
    return qint64(aFirst.date().daysTo(aSecond.date())) * 24 * 3600 + aFirst.time().secsTo(aSecond.time());
}

}

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void readsTheLocalTimeOfDay();
    void pinnedMomentIsReadAsPinned_data();
    void pinnedMomentIsReadAsPinned();
    void hourTimerTellsOfAnotherHour_data();
    void hourTimerTellsOfAnotherHour();
};

// Unpinned, the clock gives this machine's local date and time of day, which
// in a zone far from UTC are hours away from UTC's.
void TestClock::readsTheLocalTimeOfDay()
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime read = Clock::now();
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY2(
        wallSecondsApart(before, read) >= 0 && wallSecondsApart(read, after) >= 0,
        qPrintable(QString("read %1, local time %2").arg(read.toString(Qt::ISODate), before.toString(Qt::ISODate))));
}

void TestClock::pinnedMomentIsReadAsPinned_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::newRow("morning") << QDateTime(QDate(2031, 5, 14), QTime(10, 30));
    QTest::newRow("just before midnight") << QDateTime(QDate(2031, 5, 14), QTime(23, 59, 50));
    QTest::newRow("just after midnight") << QDateTime(QDate(2031, 5, 15), QTime(0, 0, 5));
}

// A pinned local moment reads back with its own date and hour, and
// unpinning gives the machine's time again.
void TestClock::pinnedMomentIsReadAsPinned()
{
    QFETCH(QDateTime, moment);
    Clock::pin(moment);
    const QDateTime read = Clock::now();
    Clock::unpin();
    QCOMPARE(read.date(), moment.date());
    QCOMPARE(read.time(), moment.time());
    QVERIFY(qAbs(wallSecondsApart(Clock::now(), QDateTime::currentDateTime())) < 60);
}

void TestClock::hourTimerTellsOfAnotherHour_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<bool>("told");
    const QDate day(2031, 5, 14);
    QTest::newRow("within the hour") << QDateTime(day, QTime(10, 30)) << QDateTime(day, QTime(10, 59, 59)) << false;
    QTest::newRow("to the full hour") << QDateTime(day, QTime(10, 30)) << QDateTime(day, QTime(11, 0)) << true;
    QTest::newRow("to midnight") << QDateTime(day, QTime(23, 59, 59)) << QDateTime(day.addDays(1), QTime(0, 0)) << true;
    QTest::newRow("same hour, next day") << QDateTime(day, QTime(10, 30)) << QDateTime(day.addDays(1), QTime(10, 5))
                                         << true;
    QTest::newRow("set back an hour") << QDateTime(day, QTime(11, 0)) << QDateTime(day, QTime(10, 59)) << true;
}

// The hour timer tells of every move of the clock into another hour of the
// day, or another day, as soon as the clock is set, and of none within it.
void TestClock::hourTimerTellsOfAnotherHour()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(bool, told);
    Clock::pin(from);
    HourTimer hours(nullptr);
    QSignalSpy began(&hours, &HourTimer::hourBegan);
    Clock::pin(to);
    QCOMPARE(began.count(), told ? 1 : 0);
    Clock::pin(to);
    QCOMPARE(began.count(), told ? 1 : 0);
    Clock::unpin();
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"

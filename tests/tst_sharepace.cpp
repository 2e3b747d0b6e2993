#include "share/sharepace.h"

#include <QElapsedTimer>
#include <QTest>

class TestSharePace : public QObject
{
    Q_OBJECT

private slots:
    void firstTellingIsDueAtOnce();
    void nextTellingWaitsFourTimesALongTelling();
};

void TestSharePace::firstTellingIsDueAtOnce()
{
    SharePace pace;
    QVERIFY(pace.isDue());
    int told = 0;
    pace.tell([&told] { ++told; });
    QCOMPARE(told, 1);
    QVERIFY(!pace.isDue());
}

// A telling that keeps the screens busy for 100 ms: the next is not due
// before 400 ms have passed since it ended, and is due after.
void TestSharePace::nextTellingWaitsFourTimesALongTelling()
{
    SharePace pace;
    QElapsedTimer since;
    pace.tell([&since] {
        QTest::qSleep(100);
        since.start();
    });
    QVERIFY(!pace.isDue());
    QTRY_VERIFY_WITH_TIMEOUT(pace.isDue(), 10000);
    QVERIFY2(since.elapsed() >= 400, qPrintable(QStringLiteral("due after %1 ms").arg(since.elapsed())));
}

QTEST_GUILESS_MAIN(TestSharePace)
#include "tst_sharepace.moc"

#include "share/shareturns.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTest>
#include <QTimer>

#include <memory>

class TestShareTurns : public QObject
{
    Q_OBJECT

private slots:
    void slicesOfDifferentWorkNeverShareATurn();
    void aSliceWhoseContextHasGoneIsDropped();
};

// Two pieces of work that each queue their next slice from the one before,
// as the client's reading and the engine's storing do, beside a zero timer
// that counts the turns of the event loop: each slice comes in a turn of
// its own, and the two take turns.
void TestShareTurns::slicesOfDifferentWorkNeverShareATurn()
{
    int turn = 0;
    QTimer counter;
    counter.setInterval(0);
    connect(&counter, &QTimer::timeout, this, [&turn] { ++turn; });
    counter.start();

    QObject reading, storing;
    QList<QPair<QString, int>> slices;
    std::function<void(QObject *, QString, int)> slice = [&](QObject *aContext, QString aName, int aLeft) {
        ShareTurns::later(aContext, [&, aContext, aName, aLeft] {
            slices.append(qMakePair(aName, turn));
            if (aLeft > 1)
                slice(aContext, aName, aLeft - 1);
        });
    };
    slice(&reading, QStringLiteral("reading"), 3);
    slice(&storing, QStringLiteral("storing"), 3);
    QTRY_COMPARE(slices.size(), 6);

    for (int n = 0; n < slices.size(); ++n) {
        QCOMPARE(slices.at(n).first, n % 2 == 0 ? QStringLiteral("reading") : QStringLiteral("storing"));
        if (n > 0)
            QVERIFY2(slices.at(n).second > slices.at(n - 1).second,
                     qPrintable(QStringLiteral("slice %1 ran in the turn of the one before").arg(n)));
    }
}

void TestShareTurns::aSliceWhoseContextHasGoneIsDropped()
{
    QStringList ran;
    auto gone = std::make_unique<QObject>();
    QObject staying;
    ShareTurns::later(gone.get(), [&ran] { ran.append(QStringLiteral("gone")); });
    ShareTurns::later(&staying, [&ran] { ran.append(QStringLiteral("staying")); });
    gone.reset();
    QTRY_COMPARE(ran, QStringList{QStringLiteral("staying")});
}

QTEST_GUILESS_MAIN(TestShareTurns)
#include "tst_shareturns.moc"

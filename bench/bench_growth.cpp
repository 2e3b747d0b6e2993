// How the work grows with the number of stored events: the calendar
// overview opened on up to 100,000 events spread over a year, and the
// storage's look-ups over up to 10^6 events, timed and, under callgrind,
// counted in instructions.
//   bench_growth                       the table's rows
//   bench_growth scan SIZE day|date    one look-up, counted when run under
//                                      callgrind with --collect-atstart=no

#include "callgrind.h"
#include "event.h"
#include "eventstorage.h"
#include "firstpaint.h"
#include "stats.h"
#include "viewdialog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <valgrind/callgrind.h>

#include <vector>

namespace {

struct Stored
{
    explicit Stored(int aCount) : events(std::size_t(aCount))
    {
        for (int i = 0; i < aCount; ++i) {
            events[std::size_t(i)].setDate(QDate(2031, 1, 1).addDays(i % 365));
            storage.addEvent(&events[std::size_t(i)]);
        }
    }

    std::vector<Event> events;
    EventStorage storage;
};

double openOverview(EventStorage *aStorage)
{
    return msToFirstPaint([aStorage] { return new ViewDialog(aStorage); });
}

const QDate DayWithEvents(2031, 6, 1);
// A day without events: the whole list is looked at.
const QDate DayWithout(2040, 1, 1);

// Instructions of one look-up on aSize events, the events' making left out.
double scanInstructions(const char *aSelf, int aSize, const char *aWhich)
{
    return callgrindInstructions("--collect-atstart=no",
                                 QByteArray(aSelf) + " scan " + QByteArray::number(aSize) + " " + aWhich);
}

void scan(int aSize, const QByteArray &aWhich)
{
    Stored stored{aSize};
    CALLGRIND_TOGGLE_COLLECT;
    // Kept in a volatile, so that the look-up is not optimised away.
    volatile bool found = aWhich == "day" ? !stored.storage.dayEvents(DayWithEvents).isEmpty()
                                          : stored.storage.dateHasEvent(DayWithout);
    CALLGRIND_TOGGLE_COLLECT;
    static_cast<void>(found);
}

template<class F> double medianMs(int aRuns, F aWork)
{
    QList<double> times;
    for (int i = 0; i < aRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        aWork();
        times << clock.nsecsElapsed() / 1e6;
    }
    return Stats::median(times);
}

}

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "scan") == 0) {
        scan(QByteArray(argv[2]).toInt(), argv[3]);
        return 0;
    }
    QApplication application(argc, argv);

    const QList<double> overviewSizes{1000, 10000, 100000};
    QList<double> overviewTimes;
    Stored none(0);
    openOverview(&none.storage);
    QList<double> emptyTimes;
    for (int i = 0; i < 9; ++i)
        emptyTimes << openOverview(&none.storage);
    const double empty = Stats::median(emptyTimes);
    for (double size : overviewSizes) {
        Stored stored{int(size)};
        QList<double> times;
        for (int i = 0; i < 9; ++i)
            times << openOverview(&stored.storage);
        overviewTimes << Stats::median(times);
    }
    const QString table = QStringLiteral("Growth");
    Stats::compared(table, QStringLiteral("calendar overview open on 100,000 events, ms"), overviewTimes.last(), empty,
                    QStringLiteral("the same on no events"), QString(), 3.00);
    Stats::growth(table, "calendar overview open, ms", overviewSizes, overviewTimes, 1.1);

    const QList<double> storageSizes{1e3, 1e4, 1e5, 1e6};
    QList<double> dayTimes, hasTimes;
    for (double size : storageSizes) {
        Stored stored{int(size)};
        const int runs = size >= 1e6 ? 5 : 21;
        dayTimes << medianMs(runs, [&] { return stored.storage.dayEvents(DayWithEvents).size(); });
        hasTimes << medianMs(runs, [&] { return stored.storage.dateHasEvent(DayWithout); });
    }
    Stats::growth(table, "storage dayEvents, ms", storageSizes, dayTimes, 1.1);
    Stats::growth(table, "storage dateHasEvent, whole scan, ms", storageSizes, hasTimes, 1.1);

    QList<double> dayInstructions, hasInstructions;
    for (double size : storageSizes) {
        dayInstructions << scanInstructions(argv[0], int(size), "day");
        hasInstructions << scanInstructions(argv[0], int(size), "date");
    }
    if (!dayInstructions.contains(0) && !hasInstructions.contains(0)) {
        Stats::growth(table, "storage dayEvents, instructions", storageSizes, dayInstructions, 1.1);
        Stats::growth(table, "storage dateHasEvent, whole scan, instructions", storageSizes, hasInstructions, 1.1);
    }
    return 0;
}

// How the work grows with the number of stored events: the calendar
// overview opened on up to 100,000 events spread over a year, and the
// storage's look-ups over up to 10^6 events.

#include "event.h"
#include "eventstorage.h"
#include "firstpaint.h"
#include "stats.h"
#include "viewdialog.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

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
    std::printf("| calendar overview open on 100,000 events against none | %.3g ms against %.3g ms | ratio %.2f | <= "
                "3.00 | %s |\n",
                overviewTimes.last(), empty, overviewTimes.last() / empty,
                overviewTimes.last() / empty <= 3 ? "met" : "MISSED");
    Stats::growthRow("calendar overview open, ms", overviewSizes, overviewTimes, 1.1);

    const QList<double> storageSizes{1e3, 1e4, 1e5, 1e6};
    QList<double> dayTimes, hasTimes;
    for (double size : storageSizes) {
        Stored stored{int(size)};
        const int runs = size >= 1e6 ? 5 : 21;
        dayTimes << medianMs(runs, [&] { return stored.storage.dayEvents(QDate(2031, 6, 1)).size(); });
        // A day without events: the whole list is looked at.
        hasTimes << medianMs(runs, [&] { return stored.storage.dateHasEvent(QDate(2040, 1, 1)); });
    }
    Stats::growthRow("storage dayEvents, ms", storageSizes, dayTimes, 1.1);
    Stats::growthRow("storage dateHasEvent, whole scan, ms", storageSizes, hasTimes, 1.1);
    return 0;
}

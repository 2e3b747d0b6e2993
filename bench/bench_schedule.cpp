// What keeping the schedule costs: start-up with --schedule and an empty
// schedule against start-up without it, start-up with 10,000 kept events
// against an empty schedule, and the time from Accept to the event being
// safely on the disk (the schedule file's keep: commit and sync).
//   bench_schedule STARTUP_SCHEDULE FOLDER RUNS
// FOLDER is where the files are made: on the disk to be measured.

#include "callgrind.h"
#include "event.h"
#include "eventmodel.h"
#include "launch.h"
#include "schedule/schedulefile.h"
#include "stats.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QStandardItemModel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

double instructions(const QByteArray &aProgram, const QByteArray &aSchedule)
{
    return callgrindInstructions("", aSchedule.isEmpty() ? aProgram : aProgram + " --schedule " + aSchedule);
}

// A schedule of aCount events, kept one Accept at a time; the milliseconds
// each keep took.
QList<double> keepEvents(const QString &aPath, int aCount)
{
    EventModel types(nullptr);
    types.addEvent(QIcon(), QStringLiteral("Heavy lifting"));
    types.addEvent(QIcon(), QStringLiteral("Concrete pouring"));
    std::vector<std::unique_ptr<Event>> events;
    QList<double> taken;
    ScheduleFile file(aPath);
    qDeleteAll(file.open(types.model()));
    for (int n = 0; n < aCount; ++n) {
        events.push_back(std::make_unique<Event>());
        events.back()->setEventType(types.model()->index(n % 2, 0));
        events.back()->setDate(QDate(2031, 5, 14).addDays(n % 365));
        events.back()->setTime(n % 24, n % 24 + 1);
        const auto began = std::chrono::steady_clock::now();
        if (!file.keep(events.back().get())) {
            std::fprintf(stderr, "%s\n", qPrintable(file.failure()));
            std::exit(1);
        }
        taken << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    }
    return taken;
}

}

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_schedule STARTUP_SCHEDULE FOLDER RUNS\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QByteArray program = argv[1];
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const int runs = std::atoi(argv[3]);
    const QByteArray empty = QFile::encodeName(folder.filePath(QStringLiteral("bench-empty.db")));
    const QByteArray full = QFile::encodeName(folder.filePath(QStringLiteral("bench-10000.db")));
    const QString latency = folder.filePath(QStringLiteral("bench-latency.db"));
    for (const QString &file : {QString::fromLocal8Bit(empty), QString::fromLocal8Bit(full), latency})
        QFile::remove(file);
    keepEvents(QString::fromLocal8Bit(empty), 0);
    keepEvents(QString::fromLocal8Bit(full), 10000);

    QList<double> without, withEmpty, withFull;
    launchedMs({program});
    launchedMs({program, "--schedule", empty});
    launchedMs({program, "--schedule", full});
    for (int i = 0; i < runs; ++i) {
        without << launchedMs({program});
        withEmpty << launchedMs({program, "--schedule", empty});
        withFull << launchedMs({program, "--schedule", full});
    }
    const QString table = QStringLiteral("Kept schedule");
    const QString noOption = QStringLiteral("start-up with no --schedule");
    const QString emptySchedule = QStringLiteral("start-up with an empty schedule");
    Stats::compared(table, QStringLiteral("start-up wall time with an empty schedule, ms"), Stats::median(withEmpty),
                    Stats::median(without), noOption, Stats::spread(withEmpty), 0);
    Stats::compared(table, QStringLiteral("start-up wall time with 10,000 kept events, ms"), Stats::median(withFull),
                    Stats::median(withEmpty), emptySchedule, Stats::spread(withFull), 0);
    const double countedWithout = instructions(program, QByteArray());
    const double countedEmpty = instructions(program, empty);
    const double countedFull = instructions(program, full);
    if (countedWithout > 0 && countedEmpty > 0 && countedFull > 0) {
        Stats::compared(table, QStringLiteral("start-up instructions with an empty schedule (callgrind)"), countedEmpty,
                        countedWithout, noOption, QStringLiteral("repeatable"), 1.05);
        Stats::compared(table, QStringLiteral("start-up instructions with 10,000 kept events (callgrind)"), countedFull,
                        countedEmpty, emptySchedule, QStringLiteral("repeatable"), 0);
    }
    const QList<double> keeps = keepEvents(latency, 100);
    // The files are on the disk of the folder given, the build folder's
    // when scripts/bench.sh runs it.
    Stats::reported(table, QStringLiteral("Accept to safely on disk, median of 100 Accepts, ms"), Stats::median(keeps),
                    Stats::spread(keeps),
                    QStringLiteral("worst %1 ms").arg(*std::max_element(keeps.begin(), keeps.end()), 0, 'g', 3));
    for (const QString &file : {QString::fromLocal8Bit(empty), QString::fromLocal8Bit(full), latency})
        QFile::remove(file);
    return 0;
}

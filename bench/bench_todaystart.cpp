// Start-up with the day's events kept in the schedule file: the program as
// its main() starts it, to the main window's first paint, with 1,000, 10,000
// and 100,000 events on today, each ending at 24 so that every one is listed
// under "Today", against the same start with an empty schedule.
//   bench_todaystart STARTUP_SCHEDULE FOLDER RUNS
// FOLDER is where the schedules are made; a folder in memory makes them in
// seconds rather than in a sync for each event.

#include "event.h"
#include "eventmodel.h"
#include "launch.h"
#include "schedule/schedulefile.h"
#include "stats.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardItemModel>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const double TargetMs = 1000;

// A schedule of aCount events on aDay, from hours spread over the day to 24.
void makeSchedule(const QString &aPath, int aCount, QDate aDay)
{
    QFile::remove(aPath);
    EventModel types(nullptr);
    types.addEvent(QIcon(), QStringLiteral("Heavy lifting"));
    types.addEvent(QIcon(), QStringLiteral("Concrete pouring"));
    ScheduleFile file(aPath);
    qDeleteAll(file.open(types.model()));
    std::vector<std::unique_ptr<Event>> events;
    for (int n = 0; n < aCount; ++n) {
        events.push_back(std::make_unique<Event>());
        events.back()->setEventType(types.model()->index(n % 2, 0));
        events.back()->setDate(aDay);
        events.back()->setTime(n % 24, 24);
        if (!file.keep(events.back().get())) {
            std::fprintf(stderr, "%s\n", qPrintable(file.failure()));
            std::exit(1);
        }
    }
}

void figure(const QJsonObject &aFigure)
{
    std::printf("%s\n", QJsonDocument(aFigure).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

}

int main(int argc, char *argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_todaystart STARTUP_SCHEDULE FOLDER RUNS\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QByteArray program = argv[1];
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const int runs = std::atoi(argv[3]);
    const QString platform = QGuiApplication::platformName();
    // The day the child will find it is; a run across midnight is not one.
    const QDate today = QDate::currentDate();

    const QList<double> sizes{1000, 10000, 100000};
    QList<QByteArray> files;
    for (double size : QList<double>{0} + sizes) {
        const QString path = folder.filePath(QStringLiteral("bench-today-%1.db").arg(size));
        std::fprintf(stderr, "making %s\n", qPrintable(path));
        makeSchedule(path, int(size), today);
        files << QFile::encodeName(path);
    }
    QList<QList<double>> times(files.size());
    for (const QByteArray &file : files)
        launchedMs({program, "--schedule", file});
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < files.size(); ++i)
            times[i] << launchedMs({program, "--schedule", files.at(i)});
    }
    const double empty = Stats::median(times.first());
    QList<double> medians;
    QStringList detail;
    for (qsizetype i = 1; i < files.size(); ++i) {
        medians << Stats::median(times.at(i));
        detail << QStringLiteral("%1: %2").arg(sizes.at(i - 1), 0, 'g', 3).arg(medians.last(), 0, 'f', 0);
    }
    const double largest = medians.last();
    figure({{"table", "Today list"},
            {"figure", QStringLiteral("start-up wall time with 100,000 events today, ms (%1)").arg(platform)},
            {"program", largest},
            {"floor", empty},
            {"floor_name", "the same start with an empty schedule"},
            {"ratio", largest / empty},
            {"spread", Stats::spread(times.last())},
            {"target", QStringLiteral("<= %1 ms").arg(TargetMs)},
            {"verdict", largest <= TargetMs ? "met" : "missed"}});
    figure({{"table", "Today list"},
            {"figure", QStringLiteral("start-up wall time over events today, exponent (%1)").arg(platform)},
            {"program", largest},
            {"floor", QJsonValue()},
            {"floor_name", QJsonValue()},
            {"ratio", Stats::exponent(sizes, medians)},
            {"spread", QJsonValue()},
            {"target", QJsonValue()},
            {"verdict", QJsonValue()},
            {"detail", detail.join(", ")}});
    for (const QByteArray &file : files)
        QFile::remove(QString::fromLocal8Bit(file));
    return 0;
}

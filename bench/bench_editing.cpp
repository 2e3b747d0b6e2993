// What a change and a removal of a kept event cost in the schedule file,
// against what keeping one accepted event costs there: the instructions of
// each, counted by callgrind on a schedule of 1,000 events, from the call to
// its return, committed and synced.
//   bench_editing FOLDER          the figures
//   bench_editing OPERATION FILE  one keep, change or remove, counted when
//                                 run under callgrind with --collect-atstart=no

#include "callgrind.h"
#include "event.h"
#include "eventmodel.h"
#include "schedule/schedulefile.h"
#include "stats.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QStandardItemModel>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int Kept = 1000;
const QDate Day(2031, 5, 13);

struct Catalogue
{
    Catalogue()
    {
        types.addEvent(QIcon(), QStringLiteral("Heavy lifting"));
        types.addEvent(QIcon(), QStringLiteral("Concrete pouring"));
    }
    EventModel types{nullptr};
};

bool makeSchedule(const QString &aPath)
{
    QFile::remove(aPath);
    Catalogue catalogue;
    ScheduleFile file(aPath);
    qDeleteAll(file.open(catalogue.types.model()));
    std::vector<std::unique_ptr<Event>> events;
    for (int n = 0; n < Kept; ++n) {
        events.push_back(std::make_unique<Event>());
        events.back()->setEventType(catalogue.types.model()->index(n % 2, 0));
        events.back()->setDate(Day.addDays(n % 30));
        events.back()->setTime(6 + n % 12, 20);
        if (!file.keep(events.back().get())) {
            std::fprintf(stderr, "%s\n", qPrintable(file.failure()));
            return false;
        }
    }
    return true;
}

// One operation on the event in the middle of the file, as the screens ask
// for it once the person has accepted it.
int operate(const QByteArray &aOperation, const QString &aPath)
{
    Catalogue catalogue;
    ScheduleFile file(aPath);
    const QList<MEvent *> kept = file.open(catalogue.types.model());
    if (kept.size() != Kept || !file.isKeeping()) {
        std::fprintf(stderr, "the schedule did not open whole\n");
        return 1;
    }
    MEvent *event = kept.at(Kept / 2);
    Event accepted;
    accepted.setEventType(catalogue.types.model()->index(1, 0));
    accepted.setDate(Day);
    accepted.setTime(7, 9);
    bool done = false;
    CALLGRIND_TOGGLE_COLLECT;
    if (aOperation == "keep") {
        done = file.keep(&accepted);
    } else if (aOperation == "change") {
        event->setTime(7, 9);
        done = file.change(event);
    } else {
        done = file.remove(event);
    }
    CALLGRIND_TOGGLE_COLLECT;
    qDeleteAll(kept);
    if (!done)
        std::fprintf(stderr, "%s\n", qPrintable(file.failure()));
    return done ? 0 : 1;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc == 3)
        return operate(argv[1], QString::fromLocal8Bit(argv[2]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_editing FOLDER\n");
        return 2;
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench-editing.db"));
    double counted[3] = {};
    const char *operations[3] = {"keep", "change", "remove"};
    for (int i = 0; i < 3; ++i) {
        if (!makeSchedule(path))
            return 1;
        counted[i] = callgrindInstructions("--collect-atstart=no",
                                           QByteArray(argv[0]) + ' ' + operations[i] + ' ' + QFile::encodeName(path));
        if (counted[i] <= 0) {
            std::fprintf(stderr, "no count from callgrind for %s\n", operations[i]);
            return 1;
        }
    }
    QFile::remove(path);
    QFile::remove(path + "-wal");
    const QString keep = QStringLiteral("keeping one accepted event");
    Stats::compared("Kept schedule", "a change of a kept event in a file of 1,000, instructions", counted[1],
                    counted[0], keep, "repeatable", 1.0);
    Stats::compared("Kept schedule", "a removal of a kept event in a file of 1,000, instructions", counted[2],
                    counted[0], keep, "repeatable", 1.0);
    return 0;
}

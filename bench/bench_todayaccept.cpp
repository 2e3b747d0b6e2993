// What one Accept for today costs as the rows under "Today" grow: the
// instructions from the tap on Accept to the main window's next paint, with
// 0, 10, 100 and 274 rows already listed, counted by callgrind. The rows
// come from a kept schedule read at start, so that only the Accept is run
// under valgrind; the Accept keeps its event in that schedule, as the
// program does.
//   bench_todayaccept FOLDER               the figures
//   bench_todayaccept accept FILE          one Accept, counted when run under
//                                          callgrind with --collect-atstart=no

#include "callgrind.h"
#include "clock.h"
#include "event.h"
#include "eventmodel.h"
#include "firstpaint.h"
#include "mainwindow.h"
#include "schedule/schedulefile.h"
#include "stats.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "guitest.h"

using GuiTest::child;

namespace {

const QDateTime Start(QDate(2031, 5, 13), QTime(6, 0));
const double TargetRatio = 3;

// A schedule of aCount events on the pinned day, each ending at 24.
void makeSchedule(const QString &aPath, int aCount)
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
        events.back()->setDate(Start.date());
        events.back()->setTime(6 + n % 12, 24);
        if (!file.keep(events.back().get())) {
            std::fprintf(stderr, "%s\n", qPrintable(file.failure()));
            std::exit(1);
        }
    }
}

// One event for today through the screens, collected from the tap on Accept
// to the main window's paint that follows.
int acceptOne(const QString &aPath)
{
    Clock::pin(Start);
    ScheduleFile schedule(aPath);
    MainWindow window;
    window.keepIn(&schedule);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QEventLoop painted;
    std::unique_ptr<FirstPaint> paint;
    GuiTest::ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 0); })
        .when("ChooseDatesDialog",
              [](QWidget *datePicker) {
                  QCalendarWidget *calendar = GuiTest::calendarOf(datePicker);
                  calendar->setCurrentPage(Start.date().year(), Start.date().month());
                  GuiTest::clickDay(calendar, Start.date());
              })
        .when("CreateEventDialog", [&](QWidget *editor) {
            QTest::keyClick(child<QSlider>(editor, "endTimeSlider"), Qt::Key_End);
            paint = std::make_unique<FirstPaint>(&window, [&] {
                CALLGRIND_TOGGLE_COLLECT;
                painted.quit();
            });
            CALLGRIND_TOGGLE_COLLECT;
            GuiTest::clickButton(editor, "acceptButton");
        });
    script.start();
    QTest::mouseClick(child<QPushButton>(&window, "addButton"), Qt::LeftButton);
    if (!script.finished()) {
        std::fprintf(stderr, "%s\n", qPrintable(script.failure()));
        return 1;
    }
    painted.exec();
    return 0;
}

void figure(const QJsonObject &aFigure)
{
    std::printf("%s\n", QJsonDocument(aFigure).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "accept") == 0)
        return acceptOne(QString::fromLocal8Bit(argv[2]));
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_todayaccept FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QList<double> sizes{0, 10, 100, 274};
    QList<double> counted;
    for (double size : sizes) {
        const QString path = folder.filePath(QStringLiteral("bench-accept-%1.db").arg(size));
        makeSchedule(path, int(size));
        const QByteArray platform = "-platform " + QGuiApplication::platformName().toLatin1();
        counted << callgrindInstructions("--collect-atstart=no",
                                         QByteArray(argv[0]) + " accept " + QFile::encodeName(path) + " " + platform);
        QFile::remove(path);
        if (counted.last() <= 0) {
            std::fprintf(stderr, "no count from callgrind\n");
            return 1;
        }
    }
    QStringList detail;
    for (qsizetype i = 0; i < sizes.size(); ++i)
        detail << QStringLiteral("%1: %2").arg(sizes.at(i)).arg(counted.at(i), 0, 'g', 3);
    const double ratio = counted.last() / counted.first();
    // What grows with the rows is what an Accept costs beyond one with none.
    QList<double> beyond;
    for (qsizetype i = 1; i < counted.size(); ++i)
        beyond << qMax(1.0, counted.at(i) - counted.first());
    figure({{"table", "Today list"},
            {"figure", "one Accept for today with 274 rows listed, instructions"},
            {"program", counted.last()},
            {"floor", counted.first()},
            {"floor_name", "one Accept for today with no rows listed"},
            {"ratio", ratio},
            {"spread", "repeatable"},
            {"target", QStringLiteral("<= %1").arg(TargetRatio, 0, 'f', 2)},
            {"verdict", ratio <= TargetRatio ? "met" : "missed"}});
    figure({{"table", "Today list"},
            {"figure",
             "one Accept for today over rows listed (10, 100, 274), instructions beyond none; ratio is the exponent"},
            {"program", counted.last()},
            {"floor", QJsonValue()},
            {"floor_name", QJsonValue()},
            {"ratio", Stats::exponent(sizes.mid(1), beyond)},
            {"spread", "repeatable"},
            {"target", QJsonValue()},
            {"verdict", QJsonValue()},
            {"detail", detail.join(", ")}});
    return 0;
}

// What one Accept for today costs as the rows under "Today" grow: the
// instructions from the tap on Accept to the main window's next paint, with
// 0, 10, 100 and 274 rows already listed, counted by callgrind. The rows
// come from a kept schedule read at start, so that only the Accept is run
// under valgrind; the Accept keeps its event in that schedule, as the
// program does. A board's Today, which makes its rows anew in the day's
// order at each Accept, is counted the same way.
//   bench_todayaccept FOLDER               the figures
//   bench_todayaccept accept FILE          one Accept, counted when run under
//                                          callgrind with --collect-atstart=no
//   bench_todayaccept accept-board FILE    the same on a board's Today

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
int acceptOne(const QString &aPath, bool aBoard)
{
    Clock::pin(Start);
    ScheduleFile schedule(aPath);
    MainWindow window;
    if (aBoard)
        window.showAsBoard();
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

// The instructions of one Accept on each size of schedule, or none when
// callgrind gave no count.
QList<double> countAccepts(const QDir &aFolder, const QList<double> &aSizes, const char *aMode, const char *aProgram)
{
    QList<double> counted;
    for (double size : aSizes) {
        const QString path = aFolder.filePath(QStringLiteral("bench-accept-%1.db").arg(size));
        makeSchedule(path, int(size));
        const QByteArray platform = "-platform " + QGuiApplication::platformName().toLatin1();
        counted << callgrindInstructions("--collect-atstart=no",
                                         QByteArray(aProgram) + " " + aMode + " " + QFile::encodeName(path) + " "
                                             + platform);
        QFile::remove(path);
        if (counted.last() <= 0)
            return {};
    }
    return counted;
}

void figures(const char *aWhere, const QList<double> &aSizes, const QList<double> &aCounted)
{
    QStringList detail;
    for (qsizetype i = 0; i < aSizes.size(); ++i)
        detail << QStringLiteral("%1: %2").arg(aSizes.at(i)).arg(aCounted.at(i), 0, 'g', 3);
    const double ratio = aCounted.last() / aCounted.first();
    // What grows with the rows is what an Accept costs beyond one with none.
    QList<double> beyond;
    for (qsizetype i = 1; i < aCounted.size(); ++i)
        beyond << qMax(1.0, aCounted.at(i) - aCounted.first());
    figure({{"table", "Today list"},
            {"figure", QStringLiteral("one Accept for today%1 with 274 rows listed, instructions").arg(aWhere)},
            {"program", aCounted.last()},
            {"floor", aCounted.first()},
            {"floor_name", QStringLiteral("one Accept for today%1 with no rows listed").arg(aWhere)},
            {"ratio", ratio},
            {"spread", "repeatable"},
            {"target", QStringLiteral("<= %1").arg(TargetRatio, 0, 'f', 2)},
            {"verdict", ratio <= TargetRatio ? "met" : "missed"}});
    figure({{"table", "Today list"},
            {"figure",
             QStringLiteral("one Accept for today%1 over rows listed (10, 100, 274), instructions beyond "
                            "none; ratio is the exponent")
                 .arg(aWhere)},
            {"program", aCounted.last()},
            {"floor", QJsonValue()},
            {"floor_name", QJsonValue()},
            {"ratio", Stats::exponent(aSizes.mid(1), beyond)},
            {"spread", "repeatable"},
            {"target", QJsonValue()},
            {"verdict", QJsonValue()},
            {"detail", detail.join(", ")}});
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "accept") == 0)
        return acceptOne(QString::fromLocal8Bit(argv[2]), false);
    if (argc == 3 && qstrcmp(argv[1], "accept-board") == 0)
        return acceptOne(QString::fromLocal8Bit(argv[2]), true);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_todayaccept FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QList<double> sizes{0, 10, 100, 274};
    const QList<double> desktop = countAccepts(folder, sizes, "accept", argv[0]);
    const QList<double> board = countAccepts(folder, sizes, "accept-board", argv[0]);
    if (desktop.isEmpty() || board.isEmpty()) {
        std::fprintf(stderr, "no count from callgrind\n");
        return 1;
    }
    figures("", sizes, desktop);
    figures(" on a board", sizes, board);
    return 0;
}

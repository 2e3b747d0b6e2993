// The today panel's update as the number of today's events grows: each
// event is made through the real creation chain, for today and ending at
// 24 so that every one is listed, and the chain's time is read at a few
// sizes. The chain's own screens cost the same each time, so what grows is
// the update.

#include "mainwindow.h"
#include "stats.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "guitest.h"

using GuiTest::child;

namespace {

const QDate Today(2031, 5, 14);

double addOneEvent(MainWindow &aWindow)
{
    GuiTest::ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 0); })
        .when("ChooseDatesDialog",
              [](QWidget *datePicker) {
                  QCalendarWidget *calendar = child<QCalendarWidget>(datePicker, "calendarWidget");
                  calendar->setCurrentPage(Today.year(), Today.month());
                  GuiTest::clickDay(calendar, Today);
              })
        .when("CreateEventDialog", [](QWidget *editor) {
            QTest::keyClick(child<QSlider>(editor, "endTimeSlider"), Qt::Key_End);
            GuiTest::clickButton(editor, "acceptButton");
        });
    script.start();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(child<QPushButton>(&aWindow, "addButton"), Qt::LeftButton);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!script.finished())
        qFatal("%s", qPrintable(script.failure()));
    return ms;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int largest = argc > 1 ? QString(argv[1]).toInt() : 1000;
    GuiTest::PinnedClock clock(QDateTime(Today, QTime(6, 0)));
    MainWindow window;
    window.show();
    QList<double> sizes, times;
    for (int count = 1; count <= largest; ++count) {
        const double ms = addOneEvent(window);
        // Deferred deletes of the closed screens wait for the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (count == 10 || count == 100 || count == 1000 || count == 10000) {
            sizes << count;
            QList<double> around{ms};
            for (int extra = 0; extra < 4 && count < largest; ++extra, ++count)
                around << addOneEvent(window);
            times << Stats::median(around);
        }
    }
    Stats::growthRow("new event of today with the panel full, ms", sizes, times, 1.1);
    return 0;
}

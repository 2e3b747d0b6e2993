// The today panel's update as the number of today's events grows. Every
// event is made through the real creation chain, and ends at 24 so that
// every one is listed. A chain whose event is not for today leaves the panel
// alone and costs the same each time, so the events of a size are made for
// tomorrow; then the clock moves on a day and one more chain lists them all
// at once, and a few more chains each add one row to the full panel. What
// is timed is the update: from the tap on Accept to the main window's next
// paint.

#include "firstpaint.h"
#include "mainwindow.h"
#include "stats.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <memory>

#include "guitest.h"

using GuiTest::child;

namespace {

const QDateTime Start(QDate(2031, 5, 13), QTime(6, 0));

// Makes one event on aDay through the screens. Timed, it waits for the
// main window's paint that follows and returns the milliseconds from Accept
// to it; an event that changes nothing on the main window is not timed.
double addOneEvent(MainWindow &aWindow, QDate aDay, bool aTimed)
{
    QElapsedTimer sinceAccept;
    QEventLoop painted;
    std::unique_ptr<FirstPaint> paint;
    double ms = 0;
    GuiTest::ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 0); })
        .when("ChooseDatesDialog",
              [aDay](QWidget *datePicker) {
                  QCalendarWidget *calendar = GuiTest::calendarOf(datePicker);
                  calendar->setCurrentPage(aDay.year(), aDay.month());
                  GuiTest::clickDay(calendar, aDay);
              })
        .when("CreateEventDialog", [&](QWidget *editor) {
            QTest::keyClick(child<QSlider>(editor, "endTimeSlider"), Qt::Key_End);
            if (aTimed) {
                paint = std::make_unique<FirstPaint>(&aWindow, [&] {
                    ms = sinceAccept.nsecsElapsed() / 1e6;
                    painted.quit();
                });
            }
            sinceAccept.start();
            GuiTest::clickButton(editor, "acceptButton");
        });
    script.start();
    QTest::mouseClick(child<QPushButton>(&aWindow, "addButton"), Qt::LeftButton);
    if (!script.finished())
        qFatal("%s", qPrintable(script.failure()));
    if (aTimed && ms == 0)
        painted.exec();
    // Deferred deletes of the closed screens wait for the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int largest = argc > 1 ? QString(argv[1]).toInt() : 10000;
    QList<double> sizes, firstListing, oneMore;
    for (int size = 100; size <= largest; size *= 10) {
        GuiTest::PinnedClock clock(Start);
        const QDate tomorrow = Start.date().addDays(1);
        MainWindow window;
        window.show();
        for (int count = 1; count < size; ++count)
            addOneEvent(window, tomorrow, false);
        clock.moveTo(QDateTime(tomorrow, Start.time()));
        sizes << size;
        firstListing << addOneEvent(window, tomorrow, true);
        QList<double> rowAdded;
        for (int extra = 0; extra < 5; ++extra)
            rowAdded << addOneEvent(window, tomorrow, true);
        oneMore << Stats::median(rowAdded);
    }
    const QString on = QStringLiteral(" (%1)").arg(QGuiApplication::platformName());
    Stats::growth(QStringLiteral("Today list"), "today panel: first listing of all, ms" + on, sizes, firstListing, 1.1);
    Stats::growth(QStringLiteral("Today list"), "today panel: one row added, ms" + on, sizes, oneMore, 1.1);
    return 0;
}

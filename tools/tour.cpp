// Takes the screenshots of README.md's tour from the real program: it runs
// the main window, goes through its screens as a person would and saves a
// picture of each screen into the folder named on the command line. Run it
// through scripts/take-screenshots.sh, which gives it a real X server.

#include "mainwindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include "guitest.h"

#include <cstdio>

using GuiTest::child;

namespace {

// The day the tour treats as the present. The events are placed relative to it, so the screenshots
// do not depend on when they are taken.
const QDate Today(2027, 3, 15);

// Set once in main, before the first call to save.
QDir folder;
bool allSaved = true;

// The window as the X server shows it.
void save(QWidget *aScreen, const char *aName)
{
    // The picture is read from the screen, so the window must be on top and its pending events
    // handled before it is grabbed.
    aScreen->raise();
    QApplication::processEvents();
    const QPixmap shot = aScreen->screen()->grabWindow(aScreen->winId());
    // The save stands first so that it is still tried after an earlier failure; once false, the
    // result stays false.
    allSaved = shot.save(folder.filePath(QString::fromLatin1(aName) + ".png")) && allSaved;
}

// Adds one event through the dialogs, from type to day to times. The start and end go to the
// sliders as they are given, and aPhotograph saves a picture at each of the three stages.
void add(MainWindow &aWindow, int aTypeRow, QDate aDay, int aStart, int aEnd, bool aPhotograph)
{
    GuiTest::ModalScript script;
    script
        .when("AddDialog",
              [&](QWidget *picker) {
                  QListView *types = child<QListView>(picker, "listView");
                  if (aPhotograph) {
                      // A single click marks the row for the picture; the double click afterwards
                      // makes the choice.
                      GuiTest::clickItem(types, aTypeRow);
                      save(picker, "event-type-picker");
                  }
                  GuiTest::doubleClickItem(types, aTypeRow);
              })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  QCalendarWidget *calendar = GuiTest::calendarOf(datePicker);
                  if (aPhotograph) {
                      // The month and the day are set beforehand so that the picture shows the day
                      // already selected.
                      GuiTest::showMonthOf(calendar, aDay);
                      calendar->setSelectedDate(aDay);
                      save(datePicker, "date-picker");
                  }
                  GuiTest::clickDay(calendar, aDay);
              })
        .when("CreateEventDialog", [&](QWidget *editor) {
            GuiTest::setSlider(child<QSlider>(editor, "startTimeSlider"), aStart);
            GuiTest::setSlider(child<QSlider>(editor, "endTimeSlider"), aEnd);
            if (aPhotograph)
                save(editor, "time-editor");
            GuiTest::clickButton(editor, "acceptButton");
        });
    // Started before the click, so that the steps are ready when the button brings up the first
    // dialog.
    script.start();
    QTest::mouseClick(child<QPushButton>(&aWindow, "addButton"), Qt::LeftButton);
}

void view(MainWindow &aWindow, QDate aDay)
{
    GuiTest::ModalScript script;
    // The calendar appears twice because control returns to it from the day's details. The first
    // step photographs it and opens the day; the last only goes back.
    script
        .when("ViewDialog",
              [&](QWidget *calendarScreen) {
                  QCalendarWidget *calendar = GuiTest::calendarOf(calendarScreen);
                  GuiTest::showMonthOf(calendar, aDay);
                  save(calendarScreen, "calendar-overview");
                  GuiTest::clickDay(calendar, aDay);
              })
        .when("ShowInfoDialog",
              [](QWidget *details) {
                  save(details, "day-details");
                  GuiTest::clickButton(details, "backButton");
              })
        .when("ViewDialog", [](QWidget *calendarScreen) { GuiTest::clickButton(calendarScreen, "backButton"); });
    script.start();
    QTest::mouseClick(child<QPushButton>(&aWindow, "viewButton"), Qt::LeftButton);
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tour FOLDER\n");
        return 2;
    }
    folder = QDir(QString::fromLocal8Bit(argv[1]));
    // Created before the window, so the window is built with the clock already set, and kept until
    // main returns.
    GuiTest::PinnedClock clock(QDateTime(Today, QTime(8, 30)));

    MainWindow window;
    window.show();
    // Grabbing needs a window that is really on screen; if it never appears, the tour ends without
    // pictures.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // Four events are added but only the third is photographed, so each dialog is saved once. Two
    // of them fall on the same day, 9 to 17 and 13 to 15, and that is the day opened at the end.
    add(window, 0, Today, 9, 17, false);
    add(window, 1, Today.addDays(2), 7, 11, false);
    add(window, 1, Today, 13, 15, true);
    add(window, 0, Today.addDays(9), 6, 10, false);
    // Taken after all four additions, so that the main window is shown with them made.
    save(&window, "main-window");
    view(window, Today);
    return allSaved ? 0 : 1;
}

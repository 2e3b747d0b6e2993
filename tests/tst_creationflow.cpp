/*
 * Walks through the whole making of an event: pick a type by double tap, pick a day in the
 * calendar, set the hours, and accept or go back. A Chain holds the pinned clock, the catalogue,
 * the event and the first dialog. The dialogs are modal, so a test first queues its steps in a
 * ModalScript, each under the class name of the dialog it acts on, and then runs the picker, which
 * returns when that first dialog closes. The screens fill the same event one after another, and
 * the tests read it both between steps and at the end.
 */
#include "adddialog.h"
#include "choosedatesdialog.h"
#include "createeventdialog.h"
#include "event.h"
#include "eventmodel.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QTest>

#include "guitest.h"

using GuiTest::child;
using GuiTest::ModalScript;

namespace {

// The clock is pinned to this moment. Several tests spell out dates that depend on it, such as
// "14.5.2031" for Today and "16.5.2031" for two days later, so moving it means changing those
// texts too.
const QDateTime Now(QDate(2031, 5, 14), QTime(10, 30));
const QDate Today = Now.date();

QListView *typeList(QWidget *aPicker)
{
    return child<QListView>(aPicker, "listView");
}

// An editor on a type's name would be a line edit inside the list.
bool editingAName(QListView *aList)
{
    // An item view makes its editor a child of its viewport, and findChildren searches through all
    // levels, so looking from the list is enough.
    return !aList->findChildren<QLineEdit *>().isEmpty();
}

QString shownDate(QWidget *aEditor)
{
    // The text has day, month and year without leading zeros: 2 June 2031 reads "2.6.2031".
    return child<QLabel>(aEditor, "dateLabel")->text();
}

void doubleClickType(QWidget *aPicker, int aRow)
{
    GuiTest::doubleClickItem(typeList(aPicker), aRow);
}

void clickDay(QWidget *aDatePicker, QDate aDate)
{
    GuiTest::clickDay(GuiTest::calendarOf(aDatePicker), aDate);
}

// The catalogue as the main window fills it, and a new event for it.
struct Chain
{
    // The types are added before the picker is made. Row 0 is "Heavy lifting" and row 1 "Concrete
    // pouring", the rows that the tests pass to doubleClickType and type.
    Chain() : catalogue(nullptr)
    {
        catalogue.addEvent(QIcon(":appdata/crane.jpg"), "Heavy lifting");
        catalogue.addEvent(QIcon(":appdata/pouring.jpg"), "Concrete pouring");
        picker.reset(new AddDialog(&catalogue, &event, nullptr));
    }

    // Runs the picker with the script's steps and says whether they all ran.
    int run(ModalScript &aScript)
    {
        // The script has to be started before exec(), which blocks in its own event loop until the
        // picker closes; the steps run inside that loop.
        aScript.start();
        const int result = picker->exec();
        // A failed script only prints a warning here, and the dialog's result is returned all the
        // same, so a caller has to check the script itself. Qt Test's checking macros leave the
        // function with a plain return, which a function returning int cannot use.
        if (!aScript.finished())
            qWarning("%s", qPrintable(aScript.failure()));
        return result;
    }

    // Indexes are equal when row, column and model agree, so comparing with this checks that the
    // event points into this very catalogue and not just at a type of the same name.
    QModelIndex type(int aRow) { return catalogue.model()->index(aRow, 0); }

    // Declared first, so time is pinned before the picker is built and stays pinned until the
    // picker is gone. The picker comes last and is destroyed before the event and the catalogue it
    // was given.
    GuiTest::PinnedClock clock{Now};
    EventModel catalogue;
    Event event;
    std::unique_ptr<AddDialog> picker;
};

}

// Each test builds a new Chain, so it starts with an event that has no type and no date, and with
// the clock at Now unless the test moves it.
class TestCreationFlow : public QObject
{
    Q_OBJECT

private slots:
    void pickerShowsTheCatalogue();
    void acceptTravelsUpTheChain();
    void backOnPickerRejects();
    void backReturnsOneScreen_data();
    void backReturnsOneScreen();
    void secondDatePickerReplacesType();
    void pastDayOpensNothing_data();
    void pastDayOpensNothing();
    void secondEditorShowsSecondDay();
    void noSingleTapOrKeyOpensAnything_data();
    void noSingleTapOrKeyOpensAnything();
    void returnPicksNothing_data();
    void returnPicksNothing();
    void doubleTapStartsNoEditing();
    void fingerDoubleTapPicksType_data();
    void fingerDoubleTapPicksType();
    void fingerSingleTapOnlySelects();
    void twoTapsPickOnlyNearAndSoon_data();
    void twoTapsPickOnlyNearAndSoon();
    void refusesTheDayThatEndedWhileOpen();
};

void TestCreationFlow::pickerShowsTheCatalogue()
{
    Chain chain;
    AddDialog *picker = chain.picker.get();
    QCOMPARE(picker->windowTitle(), QString("Add"));
    QCOMPARE(picker->size(), QSize(400, 300));
    QCOMPARE(child<QLabel>(picker, "titleLabel")->text(), QString("Add Event"));
    QListView *list = typeList(picker);
    QCOMPARE(list->model(), chain.catalogue.model());
    QCOMPARE(list->viewMode(), QListView::IconMode);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    // With no edit triggers the list does not open an editor on a name by itself; the key and
    // double-tap tests below check the same from the user's side.
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(chain.type(0).data().toString(), QString("Heavy lifting"));
    QCOMPARE(chain.type(1).data().toString(), QString("Concrete pouring"));

    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    // In icon mode the two types stand side by side, "Heavy lifting" first.
    list->doItemsLayout();
    // Item rectangles are meaningful once the list has its final size and has laid out its items,
    // hence the wait and the forced layout above.
    const QRect first = list->visualRect(chain.type(0));
    const QRect second = list->visualRect(chain.type(1));
    QCOMPARE(first.top(), second.top());
    QVERIFY(first.right() < second.left());

    auto *back = child<QPushButton>(picker, "backButton");
    QCOMPARE(back->text(), QString("Back"));
    QCOMPARE(back->iconSize(), QSize(64, 64));
    QCOMPARE(GuiTest::shownIcon(back->icon()), GuiTest::picture(":/appdata/back.jpg"));
    // Back stands at the right end of the top row.
    QVERIFY(back->geometry().right() > picker->width() - 30);
    // Lying wholly above the title is what puts the button in the top row; the check before it
    // covers the right end.
    QVERIFY(back->geometry().bottom() < child<QLabel>(picker, "titleLabel")->geometry().top());
}

// Follows one event through all three screens. Type 1 and the day three days ahead are picked,
// then start goes from 12 down a page of 10 to 2, and end goes one step up to 13. Accepting in the
// last dialog has to close the two beneath it as well, since no further step is queued for them.
void TestCreationFlow::acceptTravelsUpTheChain()
{
    Chain chain;
    const QDate day = Today.addDays(3);
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { doubleClickType(picker, 1); })
        .when("ChooseDatesDialog",
              [day](QWidget *datePicker) {
                  QCOMPARE(child<QLabel>(datePicker, "label")->text(), QString("Select date"));
                  clickDay(datePicker, day);
              })
        .when("CreateEventDialog", [](QWidget *editor) {
            QTest::keyClick(child<QSlider>(editor, "startTimeSlider"), Qt::Key_PageDown);
            QTest::keyClick(child<QSlider>(editor, "endTimeSlider"), Qt::Key_Right);
            GuiTest::clickButton(editor, "acceptButton");
        });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(chain.event.eventType(), chain.type(1));
    QCOMPARE(chain.event.date(), day);
    QCOMPARE(chain.event.startTime(), 2);
    QCOMPARE(chain.event.endTime(), 13);
}

void TestCreationFlow::backOnPickerRejects()
{
    Chain chain;
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { GuiTest::clickButton(picker, "backButton"); });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
    // Leaving at the first screen must not touch the event: no type and no date.
    QVERIFY(!chain.event.eventType().isValid());
    QVERIFY(chain.event.date().isNull());
}

void TestCreationFlow::backReturnsOneScreen_data()
{
    QTest::addColumn<bool>("fromEditor");
    QTest::newRow("from the time editor") << true;
    QTest::newRow("from the date picker") << false;
}

// Back returns to the screen before, which is still open, with the event
// as it was filled so far.
void TestCreationFlow::backReturnsOneScreen()
{
    // Two routes share the beginning and the end. From the editor there are five steps (types,
    // dates, hours, dates, types), from the date picker three (types, dates, types).
    QFETCH(bool, fromEditor);
    Chain chain;
    const QDate day = Today.addDays(1);
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { doubleClickType(picker, 0); });
    // These steps go between the first and the last ones, because the script takes them in the
    // order in which they are added.
    if (fromEditor) {
        script.when("ChooseDatesDialog", [day](QWidget *datePicker) { clickDay(datePicker, day); })
            .when("CreateEventDialog", [](QWidget *editor) {
                // The end slider stands at 24 when Back is clicked, and the event must still say 6
                // afterwards.
                QTest::keyClick(child<QSlider>(editor, "endTimeSlider"), Qt::Key_End);
                GuiTest::clickButton(editor, "backButton");
            });
    }
    script.when("ChooseDatesDialog", [](QWidget *datePicker) { GuiTest::clickButton(datePicker, "backButton"); })
        .when("AddDialog", [](QWidget *picker) { GuiTest::clickButton(picker, "backButton"); });
    // Known hours, set before the run, that differ from the noon the editor opens with, so hours
    // copied into the event without Accept would be noticed.
    chain.event.setTime(5, 6);
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(chain.event.eventType(), chain.type(0));
    // Going back does not undo earlier screens: the type stays in both rows, and the day stays if
    // one was clicked. Without a click the date is still null.
    QCOMPARE(chain.event.date(), fromEditor ? day : QDate());
    QCOMPARE(chain.event.startTime(), 5);
    QCOMPARE(chain.event.endTime(), 6);
}

void TestCreationFlow::secondDatePickerReplacesType()
{
    Chain chain;
    // A QPointer turns null when its widget is deleted, so it serves both to compare the two date
    // pickers and to see that the first one is gone.
    QPointer<QWidget> firstDatePicker;
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { doubleClickType(picker, 0); })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  firstDatePicker = datePicker;
                  GuiTest::clickButton(datePicker, "backButton");
              })
        .when("AddDialog",
              [&](QWidget *picker) {
                  // Back from the date picker leaves the first type in the event; the next double
                  // click is what replaces it.
                  QCOMPARE(chain.event.eventType(), chain.type(0));
                  doubleClickType(picker, 1);
              })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  // The second pick has to open a new dialog. Should the first have been deleted
                  // already, the pointer is null and the comparison still holds.
                  QVERIFY(datePicker != firstDatePicker);
                  QCOMPARE(chain.event.eventType(), chain.type(1));
                  clickDay(datePicker, Today);
              })
        .when("CreateEventDialog", [](QWidget *editor) { GuiTest::clickButton(editor, "acceptButton"); });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(chain.event.eventType(), chain.type(1));
    QCOMPARE(chain.event.date(), Today);
    // Polling keeps the event loop turning, so a deletion that was put off until later still
    // counts.
    QTRY_VERIFY(firstDatePicker.isNull());
}

void TestCreationFlow::pastDayOpensNothing_data()
{
    QTest::addColumn<QDate>("day");
    QTest::newRow("yesterday") << Today.addDays(-1);
    // This day is not among the cells of the May page, not even as a day of a neighbouring month,
    // so the calendar has to show another page for it.
    QTest::newRow("a day of an earlier month") << QDate(2031, 3, 28);
    QTest::newRow("a year ago") << Today.addYears(-1);
}

// A refused day shows nothing; the day is still written into the event and
// the calendar stays usable for a day that is accepted.
void TestCreationFlow::pastDayOpensNothing()
{
    QFETCH(QDate, day);
    Chain chain;
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { doubleClickType(picker, 0); })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  clickDay(datePicker, day);
                  // The date picker must still be the top dialog, so no message box and no editor
                  // may have opened over it.
                  QCOMPARE(QApplication::activeModalWidget(), datePicker);
                  // Looks for an editor among the children whether or not it is shown, so one that
                  // was made but kept hidden is found too.
                  QVERIFY(datePicker->findChildren<CreateEventDialog *>().isEmpty());
                  QCOMPARE(chain.event.date(), day);
                  // Today itself is accepted, so the limit lies between yesterday and today. This
                  // click also replaces the refused day in the event.
                  clickDay(datePicker, Today);
              })
        .when("CreateEventDialog", [](QWidget *editor) {
            QCOMPARE(shownDate(editor), QString("14.5.2031"));
            GuiTest::clickButton(editor, "acceptButton");
        });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(chain.event.date(), Today);
}

// Checks that a second visit to the hours does not show the first visit's day. The first editor
// opens for 2 June and is left with Back, then 20 May is clicked; an editor kept from before would
// still read "2.6.2031".
void TestCreationFlow::secondEditorShowsSecondDay()
{
    Chain chain;
    QPointer<QWidget> firstEditor;
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { doubleClickType(picker, 0); })
        .when("ChooseDatesDialog", [](QWidget *datePicker) { clickDay(datePicker, QDate(2031, 6, 2)); })
        .when("CreateEventDialog",
              [&](QWidget *editor) {
                  firstEditor = editor;
                  QCOMPARE(shownDate(editor), QString("2.6.2031"));
                  GuiTest::clickButton(editor, "backButton");
              })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  // Waits until the first editor is deleted before another is opened, so closed
                  // editors do not pile up under the date picker.
                  QTRY_VERIFY(firstEditor.isNull());
                  clickDay(datePicker, QDate(2031, 5, 20));
              })
        .when("CreateEventDialog", [&](QWidget *editor) {
            QCOMPARE(shownDate(editor), QString("20.5.2031"));
            GuiTest::clickButton(editor, "acceptButton");
        });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(chain.event.date(), QDate(2031, 5, 20));
}

void TestCreationFlow::noSingleTapOrKeyOpensAnything_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Right") << int(Qt::Key_Right);
    QTest::newRow("Space") << int(Qt::Key_Space);
    // F2 is the usual key for editing an item in a Qt item view, so it would start a rename if the
    // list allowed it.
    QTest::newRow("F2") << int(Qt::Key_F2);
}

// A tap only selects, never two types at once; keys on a selected type
// neither open the date picker nor start editing its name.
void TestCreationFlow::noSingleTapOrKeyOpensAnything()
{
    QFETCH(int, key);
    Chain chain;
    ModalScript script;
    script.when("AddDialog", [&](QWidget *picker) {
        QListView *list = typeList(picker);
        GuiTest::clickItem(list, 0);
        // Comparing the whole list, and not just asking whether the row is selected, also catches
        // a second selected type.
        QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{chain.type(0)});
        GuiTest::clickItem(list, 1);
        QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{chain.type(1)});
        // Type 1 is selected and current at this point, so the key meets a type that could be
        // opened or renamed.
        QTest::keyClick(list, Qt::Key(key));
        QCOMPARE(QApplication::activeModalWidget(), picker);
        QVERIFY(picker->findChildren<ChooseDatesDialog *>().isEmpty());
        QVERIFY(!editingAName(list));
        QVERIFY(!chain.event.eventType().isValid());
        GuiTest::clickButton(picker, "backButton");
    });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
    // The name in the catalogue is read once more after the run, in case a key changed it without
    // an editor being seen.
    QCOMPARE(chain.catalogue.model()->item(1)->text(), QString("Concrete pouring"));
}

void TestCreationFlow::returnPicksNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
}

// Only a double tap picks a type: Return or Enter on a selected type opens
// no date picker and leaves the event without a type, however the screen
// takes the key.
void TestCreationFlow::returnPicksNothing()
{
    QFETCH(int, key);
    Chain chain;
    ModalScript script;
    script.when("AddDialog", [&](QWidget *picker) {
        QListView *list = typeList(picker);
        GuiTest::clickItem(list, 1);
        QCOMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{chain.type(1)});
        QTest::keyClick(list, Qt::Key(key));
        QVERIFY(picker->findChildren<ChooseDatesDialog *>().isEmpty());
        QVERIFY(!chain.event.eventType().isValid());
        // Return may press a dialog's default button and so close the picker. Back is clicked if
        // the picker is still open; either way the result has to be Rejected and the event without
        // a type.
        if (picker->isVisible())
            GuiTest::clickButton(picker, "backButton");
    });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!chain.event.eventType().isValid());
}

void TestCreationFlow::doubleTapStartsNoEditing()
{
    Chain chain;
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { doubleClickType(picker, 0); })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  // The step's own widget is the date picker, so the list is reached through the
                  // chain. The picker is still open beneath, and an editor started by the double
                  // click would be in its list now.
                  QListView *list = typeList(chain.picker.get());
                  QVERIFY(!editingAName(list));
                  GuiTest::clickButton(datePicker, "backButton");
              })
        .when("AddDialog", [](QWidget *picker) { GuiTest::clickButton(picker, "backButton"); });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(chain.catalogue.model()->item(0)->text(), QString("Heavy lifting"));
}

void TestCreationFlow::fingerDoubleTapPicksType_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QPoint>("slip");
    // The slip is the offset of the second tap from the first, in pixels. The rows cover no slip
    // and a small one in two opposite directions.
    QTest::newRow("on the spot") << 0 << QPoint(0, 0);
    QTest::newRow("a few pixels right and down") << 1 << QPoint(3, 2);
    QTest::newRow("a few pixels left and up") << 0 << QPoint(-2, -4);
}

// A finger's double tap picks the type, though its second tap lands a few
// pixels from the first; the date picker opens, and its heading and day are
// reached with a tap too.
void TestCreationFlow::fingerDoubleTapPicksType()
{
    QFETCH(int, row);
    QFETCH(QPoint, slip);
    Chain chain;
    ModalScript script;
    script
        .when("AddDialog",
              [&](QWidget *picker) {
                  QListView *list = typeList(picker);
                  // Item views get their mouse events on the viewport, so the counter sits there.
                  // It has to be in place before the taps, or it would miss their releases.
                  GuiTest::EventCounter releases(list->viewport(), QEvent::MouseButtonRelease);
                  GuiTest::doubleTapItem(list, row, slip);
                  // A double tap picks at its second press. Once the second
                  // tap's release has come without a pick, none will come:
                  // the picker is left, and the check below fails at once.
                  const auto pickedOrOver = [&] { return chain.event.eventType().isValid() || releases.count() >= 2; };
                  if (!QTest::qWaitFor(pickedOrOver, GuiTest::ScreenWait) || !chain.event.eventType().isValid())
                      static_cast<QDialog *>(picker)->reject();
              })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  QCOMPARE(chain.event.eventType(), chain.type(row));
                  // Two days after 14 May is the 16th, which the editor's heading has to show in
                  // the next step.
                  GuiTest::tapDay(GuiTest::calendarOf(datePicker), Today.addDays(2));
              })
        .when("CreateEventDialog", [](QWidget *editor) {
            QCOMPARE(shownDate(editor), QString("16.5.2031"));
            GuiTest::tapButton(editor, "acceptButton");
        });
    // Does what Chain::run does, without the warning about an unfinished script.
    script.start();
    const int result = chain.picker->exec();
    // Comes before the check of the script: without a pick the later steps do not run either, and
    // this message names the actual cause.
    QVERIFY2(chain.event.eventType().isValid(), "the double tap picked no type");
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(chain.event.date(), Today.addDays(2));
}

// One tap of a finger selects a type and opens nothing.
void TestCreationFlow::fingerSingleTapOnlySelects()
{
    Chain chain;
    ModalScript script;
    script.when("AddDialog", [&](QWidget *picker) {
        QListView *list = typeList(picker);
        GuiTest::tapItem(list, 1);
        // Waiting for the selection makes the checks after it count. Asked straight after the tap,
        // they could pass just because the tap had not been handled yet.
        QTRY_COMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{chain.type(1)});
        QCOMPARE(QApplication::activeModalWidget(), picker);
        QVERIFY(picker->findChildren<ChooseDatesDialog *>().isEmpty());
        QVERIFY(!chain.event.eventType().isValid());
        GuiTest::tapButton(picker, "backButton");
    });
    script.start();
    const int result = chain.picker->exec();
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestCreationFlow::twoTapsPickOnlyNearAndSoon_data()
{
    QTest::addColumn<bool>("byFinger");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("secondRow");
    QTest::addColumn<QPoint>("slip");
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("picks");
    // Each tap on its own item's edge where the two meet, as near as a
    // double tap's.
    QTest::addColumn<bool>("acrossTheirBorder");
    // Distance, time and item are varied separately. The last column is true in the two border
    // rows alone, where the slip is not used because both points are computed from the items'
    // edges.
    QTest::newRow("finger, one item, a few pixels apart") << true << 0 << 0 << QPoint(4, -3) << false << true << false;
    // Further than the toolkit's distance for a mouse's double click, and
    // within its larger one for a finger's double tap.
    QTest::newRow("finger, one item, further apart than a mouse's double click")
        << true << 0 << 0 << QPoint(8, 0) << false << true << false;
    QTest::newRow("finger, on two items") << true << 0 << 1 << QPoint() << false << false << false;
    // The slip of (2, 2) is as small as in the rows that pick, so time alone makes the difference
    // here.
    QTest::newRow("finger, one item, too late") << true << 0 << 0 << QPoint(2, 2) << true << false << false;
    QTest::newRow("mouse, one item, a few pixels apart") << false << 1 << 1 << QPoint(-3, 2) << false << true << false;
    QTest::newRow("mouse, on two items") << false << 1 << 0 << QPoint() << false << false << false;
    QTest::newRow("mouse, one item, too late") << false << 1 << 1 << QPoint(2, 2) << true << false << false;
    // Twelve pixels to the side on the same item: time and item are right, and the distance alone
    // prevents the pick.
    QTest::newRow("mouse, one item, too far apart") << false << 0 << 0 << QPoint(12, 0) << false << false << false;
    QTest::newRow("finger, on two items, across their border") << true << 0 << 1 << QPoint() << false << false << true;
    QTest::newRow("mouse, on two items, across their border") << false << 0 << 1 << QPoint() << false << false << true;
}

// Two taps or clicks on one item, near enough and soon enough for the
// toolkit's double click, pick it once, on every Qt; on two items, or too
// far apart in time or space, they only select.
void TestCreationFlow::twoTapsPickOnlyNearAndSoon()
{
    QFETCH(bool, byFinger);
    QFETCH(int, firstRow);
    QFETCH(int, secondRow);
    QFETCH(QPoint, slip);
    QFETCH(bool, late);
    QFETCH(bool, picks);
    QFETCH(bool, acrossTheirBorder);
    // Any pause at all is too long for an interval of none; otherwise the
    // taps come within the interval however slow the machine.
    GuiTest::DoubleClickInterval interval(late ? 0 : 60000);
    Chain chain;
    // Counts the date pickers that open. Both steps capture it by reference, so it has to outlive
    // the run.
    int datePickers = 0;
    ModalScript script;
    script.when("AddDialog", [&](QWidget *picker) {
        QListView *list = typeList(picker);
        // The positions are turned into screen coordinates because the taps are aimed at the
        // screen and not at a widget.
        QPoint first = list->viewport()->mapToGlobal(GuiTest::itemCentre(list, firstRow));
        QPoint second = list->viewport()->mapToGlobal(GuiTest::itemCentre(list, secondRow) + slip);
        if (acrossTheirBorder) {
            // The types stand side by side, the first row's on the left.
            const QRect left = list->visualRect(chain.type(firstRow));
            const QRect right = list->visualRect(chain.type(secondRow));
            // Half the smaller height below the lower top edge. With both tops at 10 and heights
            // of 40 and 60 this gives 10 + 20 = 30, which lies inside both items.
            const int y = qMax(left.top(), right.top()) + qMin(left.height(), right.height()) / 2;
            // QRect::right() is the last column inside the rectangle, so the two points are the
            // outermost ones that still belong to their items.
            first = list->viewport()->mapToGlobal(QPoint(left.right(), y));
            second = list->viewport()->mapToGlobal(QPoint(right.left(), y));
            // If the points were further apart than this, distance alone would rule out a double
            // tap, and the row would say nothing about the two items.
            const int distance = byFinger ? QGuiApplication::styleHints()->touchDoubleTapDistance()
                                          : QGuiApplication::styleHints()->mouseDoubleClickDistance();
            QVERIFY2(second.x() - first.x() <= distance, "the items stand too far apart for a double tap");
            QCOMPARE(list->indexAt(list->viewport()->mapFromGlobal(first)), chain.type(firstRow));
            QCOMPARE(list->indexAt(list->viewport()->mapFromGlobal(second)), chain.type(secondRow));
        }
        // Both functions need the same signature for this choice to compile.
        const auto press = byFinger ? GuiTest::tapAt : GuiTest::clickAt;
        press(first);
        press(second);
        QTRY_COMPARE(list->selectionModel()->selectedIndexes(), QModelIndexList{chain.type(secondRow)});
        // When a pick is expected, the date picker opens and is left with Back while this step is
        // still running, so its count has to be 1 already.
        QCOMPARE(datePickers, picks ? 1 : 0);
        // Without a pick the event keeps an invalid index, which is what a default QModelIndex
        // compares equal to.
        QCOMPARE(chain.event.eventType(), picks ? chain.type(secondRow) : QModelIndex());
        GuiTest::clickButton(picker, "backButton");
    });
    // The step is queued only for rows that pick; in the others it would not run and would leave
    // the script unfinished.
    if (picks)
        script.when("ChooseDatesDialog", [&](QWidget *datePicker) {
            ++datePickers;
            GuiTest::clickButton(datePicker, "backButton");
        });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
    // Repeats the count after the picker has closed, so a date picker that opened after the check
    // inside the step is noticed as well.
    QCOMPARE(datePickers, picks ? 1 : 0);
}

// The test against today is made at the tap: a date picker left open over
// midnight refuses the day that has just ended.
void TestCreationFlow::refusesTheDayThatEndedWhileOpen()
{
    Chain chain;
    // Ten seconds before midnight, set before the picker runs, so the date picker opens while 14
    // May is still today.
    chain.clock.moveTo(QDateTime(Today, QTime(23, 59, 50)));
    ModalScript script;
    script.when("AddDialog", [](QWidget *picker) { doubleClickType(picker, 0); })
        .when("ChooseDatesDialog",
              [&](QWidget *datePicker) {
                  // Fifteen seconds later it is 15 May. A date picker that remembered today from
                  // its opening would accept the click on the 14th and open an editor, and the
                  // check of the active dialog would fail.
                  chain.clock.moveTo(QDateTime(Today.addDays(1), QTime(0, 0, 5)));
                  clickDay(datePicker, Today);
                  QCOMPARE(QApplication::activeModalWidget(), datePicker);
                  // The new day is accepted in the same date picker, so the refusal has not left
                  // it unusable; the editor then shows "15.5.2031".
                  clickDay(datePicker, Today.addDays(1));
              })
        .when("CreateEventDialog", [](QWidget *editor) {
            QCOMPARE(shownDate(editor), QString("15.5.2031"));
            GuiTest::clickButton(editor, "acceptButton");
        });
    const int result = chain.run(script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(chain.event.date(), Today.addDays(1));
}

// Supplies main() for these tests; the .moc file has to follow the class definition, since the
// code generated for its slots needs to see the class.
QTEST_MAIN(TestCreationFlow)
#include "tst_creationflow.moc"

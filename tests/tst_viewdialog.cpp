/*
 * Drives the calendar dialog as a person would, with clicks and keys, and checks which days are
 * painted as marked and which details open. A test fills an EventStorage, usually through Stored,
 * and queues steps in a ModalScript, each under the name of the dialog it acts on. runOverview
 * then starts the script and blocks in exec() until a step presses Back. Steps must therefore be
 * queued beforehand, in the order in which the dialogs come up. The script is verified first and
 * the dialog's result after it.
 */
#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"
#include "showinfodialog.h"
#include "viewdialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "guitest.h"

using GuiTest::child;
using GuiTest::ModalScript;

namespace {

// The weekday names are true for these dates, and the tests count on the distance between them:
// Monday is the 12th and Thursday the 15th, three presses of the right key apart.
const QDate Monday(2031, 5, 12);
const QDate Thursday(2031, 5, 15);
const QDate LastYear(2030, 2, 3);
const QDate NextMonth(2031, 6, 30);

// A storage with two events on Monday, one the Thursday after, one a year
// before and one in the month after.
struct Stored
{
    Stored() : catalogue(nullptr)
    {
        // The order fixes the rows that add() refers to: row 0 is Heavy lifting and row 1 is
        // Concrete pouring. Both must be in the catalogue before the first add() asks for their
        // index.
        catalogue.addEvent(QIcon(), "Heavy lifting");
        catalogue.addEvent(QIcon(), "Concrete pouring");
        add(Monday, 8, 12, 0);
        add(Thursday, 9, 10, 1);
        // Monday's second event comes after Thursday's, so the events of one day do not lie next
        // to each other in the order of adding.
        add(Monday, 13, 17, 1);
        add(LastYear, 6, 7, 0);
        add(NextMonth, 0, 24, 1);
    }

    // Adds one event lasting from aStart to aEnd, in hours, with 0 to 24 for a whole day. aTypeRow
    // must be a row already in the catalogue. Tests also call this to add days of their own, which
    // they do before the dialog is built.
    void add(QDate aDate, int aStart, int aEnd, int aTypeRow)
    {
        auto event = std::make_unique<Event>();
        event->setDate(aDate);
        event->setTime(aStart, aEnd);
        event->setEventType(catalogue.model()->index(aTypeRow, 0));
        // The storage gets a plain pointer while ownership goes to the vector. get() has to come
        // before the move, which empties the local pointer but leaves the event at the same
        // address.
        storage.addEvent(event.get());
        owned.push_back(std::move(event));
    }

    // Members are destroyed in reverse order: the storage first, then the events it was given
    // pointers to, and last the catalogue whose rows those events were given. Reordering these
    // fields changes that.
    EventModel catalogue;
    std::vector<std::unique_ptr<Event>> owned;
    EventStorage storage;
};

// Takes the picture of a single day's cell as the calendar paints it, selection included, so two
// calls can be compared to see whether the look has changed. The month is shown first because a
// cell can only be grabbed from the page on display.
QImage cellLook(QCalendarWidget *aCalendar, QDate aDate)
{
    GuiTest::showMonthOf(aCalendar, aDate);
    return GuiTest::calendarView(aCalendar)->viewport()->grab(GuiTest::dayCell(aCalendar, aDate)).toImage();
}

// A day of aDay's month that is neither aDay nor marked: the calendar's
// plain ground, unselected.
QDate plainDayBeside(EventStorage &aStorage, QDate aDay)
{
    // Walks from the first of the month. For Tuesday 13 May 2031 in a plain Stored the answer is 1
    // May at once; were aDay itself the first, it would go on to the second. The month needs at
    // least one free day, or the walk runs into the next.
    QDate day(aDay.year(), aDay.month(), 1);
    while (day == aDay || aStorage.dateHasEvent(day))
        day = day.addDays(1);
    return day;
}

// Both halves are needed: the first notices any other modal dialog on top of aScreen, the second a
// details dialog that exists below aScreen without being the active modal one.
bool opensNothing(QWidget *aScreen)
{
    return QApplication::activeModalWidget() == aScreen && aScreen->findChildren<ShowInfoDialog *>().isEmpty();
}

// Runs a calendar overview on the storage, driven by the script's steps.
int runOverview(EventStorage *aStorage, ModalScript &aScript)
{
    ViewDialog view(aStorage, nullptr);
    // exec() does not return until the dialog closes, so the script has to be running before it.
    aScript.start();
    return view.exec();
}

}

class TestViewDialog : public QObject
{
    Q_OBJECT

private slots:
    void formAsDesigned();
    void backShowsCompiledPicture_data();
    void backShowsCompiledPicture();
    void marksDaysWithEvents_data();
    void marksDaysWithEvents();
    void selectedMarkedDayKeepsItsGround_data();
    void selectedMarkedDayKeepsItsGround();
    void selectionLooksRightAfterMoving_data();
    void selectionLooksRightAfterMoving();
    void sameDayOfTwoMonthsIsTwoDays();
    void emptyStorageMarksNothingAndOpensNothing();
    void tapOnMarkedDayListsItsEvents();
    void sameDayTwiceBuildsDetailsAnew();
    void unmarkedDayOpensNothing();
    void keysMoveSelectionButOpenNothing();
};

void TestViewDialog::formAsDesigned()
{
    // Declared before the dialog that takes its address, so it is destroyed after it. The dialog
    // is never shown here: the values checked are those it has straight after construction.
    EventStorage storage;
    ViewDialog view(&storage, nullptr);
    QCOMPARE(view.objectName(), QString("ViewDialog"));
    QCOMPARE(view.windowTitle(), QString("Dialog"));
    QCOMPARE(view.size(), QSize(400, 300));
    auto *back = child<QPushButton>(&view, "backButton");
    QCOMPARE(back->text(), QString("Back"));
    QCOMPARE(back->iconSize(), QSize(64, 64));
    QVERIFY(back->isEnabled());
    QVERIFY(back->hasMouseTracking());
    QVERIFY(!back->autoFillBackground());
    QVERIFY(back->autoDefault());
    QVERIFY(!back->isDefault());
    QVERIFY(!back->isFlat());
    QCOMPARE(GuiTest::calendarOf(&view)->selectionMode(), QCalendarWidget::SingleSelection);
}

void TestViewDialog::backShowsCompiledPicture_data()
{
    QTest::addColumn<QByteArray>("planted");
    // A null array means that nothing is planted, whereas the empty but non-null one in the next
    // row plants a file of zero length. The test tells them apart with isNull(); isEmpty() would
    // be true for both.
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    static const char garbage[] = "\xFF\xD8 this is no picture at all \x00\x01";
    // The length is given because the text has a zero byte inside, at which a plain C string would
    // stop. Subtracting 1 leaves out the terminator the compiler adds.
    QTest::newRow("garbage") << QByteArray(garbage, sizeof garbage - 1);
}

// The form names a plain file beside the working directory; whatever lies
// there, the button shows the compiled-in back picture.
void TestViewDialog::backShowsCompiledPicture()
{
    QFETCH(QByteArray, planted);
    QTemporaryDir root;
    QDir folder(root.path());
    // With run as the working directory, the planted file lies at ../appdata/back.jpg.
    QVERIFY(folder.mkpath("run"));
    if (!planted.isNull()) {
        QVERIFY(folder.mkpath("appdata"));
        QFile file(folder.filePath("appdata/back.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(planted);
    }
    // The working directory belongs to the whole process, so it is put back before the comparisons
    // below: a failing one returns at once and would leave later tests in a folder about to be
    // removed.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.filePath("run")));
    QImage shown;
    QList<QSize> sizes;
    {
        EventStorage storage;
        ViewDialog view(&storage, nullptr);
        // An icon may load its file only when a picture is asked for, so both the sizes and the
        // image are taken while run is still the working directory. The dialog and its button are
        // gone after this block.
        const QIcon icon = child<QPushButton>(&view, "backButton")->icon();
        sizes = icon.availableSizes();
        shown = GuiTest::shownIcon(icon);
    }
    QDir::setCurrent(previous);
    // Exactly one size is allowed, so a further picture of another size added to the icon would
    // fail here.
    QCOMPARE(sizes, QList<QSize>{QSize(64, 64)});
    QCOMPARE(shown, GuiTest::picture(":/appdata/back.jpg"));
}

void TestViewDialog::marksDaysWithEvents_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("marked");
    QTest::newRow("two events") << Monday << true;
    QTest::newRow("one event") << Thursday << true;
    QTest::newRow("between them") << Monday.addDays(1) << false;
    QTest::newRow("a past day") << LastYear << true;
    QTest::newRow("another month") << NextMonth << true;
    QTest::newRow("unmarked in another month") << NextMonth.addDays(-1) << false;
}

void TestViewDialog::marksDaysWithEvents()
{
    QFETCH(QDate, day);
    QFETCH(bool, marked);
    Stored stored;
    ViewDialog view(&stored.storage, nullptr);
    view.show();
    // The ground is read from what is painted, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QColor ground = GuiTest::dayGround(GuiTest::calendarOf(&view), day);
    QVERIFY(ground.isValid());
    // An unmarked day fails only if green is at least 250 and red at most 200. White (255, 255,
    // 255) passes through its red, while pure green (0, 255, 0) fails.
    if (marked)
        QCOMPARE(ground, QColor(Qt::green));
    else
        QVERIFY2(ground.green() < 250 || ground.red() > 200, qPrintable(ground.name()));
}

void TestViewDialog::selectedMarkedDayKeepsItsGround_data()
{
    QTest::addColumn<QList<QDate>>("taps");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("marked");
    // The calendar opens on the toolkit's today, whatever the program's
    // clock says.
    const QDate today = QCalendarWidget().selectedDate();
    // No tap is made, so the selection stays where the calendar opened. The test itself adds an
    // event for today, which makes this row a marked one.
    QTest::newRow("today at opening") << QList<QDate>() << today << true;
    QTest::newRow("the marked day tapped last") << QList<QDate>{Thursday, Monday} << Monday << true;
    QTest::newRow("a past day tapped last") << QList<QDate>{LastYear} << LastYear << true;
    QTest::newRow("an unmarked day tapped last")
        << QList<QDate>{Monday, Monday.addDays(1)} << Monday.addDays(1) << false;
}

// The selected day shows its green ground, and its selection still shows:
// moved off it, the cell looks different.
void TestViewDialog::selectedMarkedDayKeepsItsGround()
{
    QFETCH(QList<QDate>, taps);
    QFETCH(QDate, day);
    QFETCH(bool, marked);
    Stored stored;
    const QDate today = QCalendarWidget().selectedDate();
    stored.add(today, 0, 24, 0);
    ModalScript script;
    // Details opened by a tap are modal and must be closed before the next tap, so a marked day
    // takes two steps and an unmarked one a single step. The taps Monday, Tuesday give: tap, close
    // details, tap. Each step runs long after this loop has ended, hence the capture of tap by
    // value.
    for (const QDate tap : taps) {
        script.when("ViewDialog", [tap](QWidget *view) { GuiTest::clickDay(GuiTest::calendarOf(view), tap); });
        if (stored.storage.dateHasEvent(tap))
            script.when("ShowInfoDialog", [](QWidget *details) { GuiTest::clickButton(details, "backButton"); });
    }
    script.when("ViewDialog", [=](QWidget *view) {
        QCalendarWidget *month = GuiTest::calendarOf(view);
        QCOMPARE(month->selectedDate(), day);
        // An unmarked selected day is expected in the grid's own highlight colour, which depends
        // on the style, so it is read from the palette instead of being written down here.
        const QColor selection = GuiTest::calendarView(month)->palette().color(QPalette::Highlight);
        QCOMPARE(GuiTest::dayGround(month, day), marked ? QColor(Qt::green) : selection);
        // Taken before the key press, as the look to compare with once the selection has gone.
        const QImage selectedLook = cellLook(month, day);
        // One day's move is enough to take the selection off the cell: Monday 12 May goes right to
        // the 13th, while Sunday 3 February 2030 goes left to the 2nd.
        QTest::keyClick(GuiTest::calendarView(month), day.dayOfWeek() == 1 ? Qt::Key_Right : Qt::Key_Left);
        QVERIFY(month->selectedDate() != day);
        QVERIFY(opensNothing(view));
        if (marked)
            QCOMPARE(GuiTest::dayGround(month, day), QColor(Qt::green));
        QVERIFY(cellLook(month, day) != selectedLook);
        GuiTest::clickButton(view, "backButton");
    });
    const int result = runOverview(&stored.storage, script);
    // A failed check inside a step returns only from that step's lambda, not from the test, so the
    // script is verified here, ahead of the result.
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestViewDialog::selectionLooksRightAfterMoving_data()
{
    QTest::addColumn<bool>("todayMarked");
    QTest::addColumn<QList<QDate>>("taps");
    QTest::addColumn<bool>("marked");
    QTest::newRow("today marked, nothing tapped") << true << QList<QDate>() << true;
    // The last column speaks of the day selected at the end, not of today: here today is marked,
    // but the selection ends on 13 May, which is not.
    QTest::newRow("today marked, an unmarked day tapped") << true << QList<QDate>{Monday.addDays(1)} << false;
    QTest::newRow("today marked, a marked day tapped") << true << QList<QDate>{Thursday} << true;
    QTest::newRow("today marked, an unmarked then a marked day")
        << true << QList<QDate>{Monday.addDays(1), Thursday} << true;
    QTest::newRow("today unmarked, nothing tapped") << false << QList<QDate>() << false;
    QTest::newRow("today unmarked, a marked day tapped") << false << QList<QDate>{Monday} << true;
    QTest::newRow("today unmarked, an unmarked day tapped") << false << QList<QDate>{Monday.addDays(1)} << false;
    QTest::newRow("today unmarked, a marked then an unmarked day")
        << false << QList<QDate>{Monday, Monday.addDays(1)} << false;
}

// Wherever the selection has moved, the selected day shows what a person
// must see: a marked day its green ground, an unmarked day the selection
// and no green; and its number stays readable. Read from the pixels the
// calendar paints, against an unselected day beside it.
void TestViewDialog::selectionLooksRightAfterMoving()
{
    QFETCH(bool, todayMarked);
    QFETCH(QList<QDate>, taps);
    QFETCH(bool, marked);
    Stored stored;
    const QDate today = QCalendarWidget().selectedDate();
    if (todayMarked)
        stored.add(today, 0, 24, 0);
    const QDate day = taps.isEmpty() ? today : taps.last();
    // Looked up only after today's event may have been added, so that today is not taken for a
    // plain day when it is marked.
    const QDate plainDay = plainDayBeside(stored.storage, day);
    ModalScript script;
    for (const QDate tap : taps) {
        script.when("ViewDialog", [tap](QWidget *view) { GuiTest::clickDay(GuiTest::calendarOf(view), tap); });
        if (stored.storage.dateHasEvent(tap))
            script.when("ShowInfoDialog", [](QWidget *details) { GuiTest::clickButton(details, "backButton"); });
    }
    script.when("ViewDialog", [=](QWidget *view) {
        QCalendarWidget *month = GuiTest::calendarOf(view);
        QCOMPARE(month->selectedDate(), day);
        const QColor ground = GuiTest::dayGround(month, day);
        const QColor plain = GuiTest::dayGround(month, plainDay);
        if (marked) {
            QCOMPARE(ground, QColor(Qt::green));
        } else {
            // Neither check is enough alone: a day that looks unselected would pass the first, and
            // one wrongly painted green would pass the second.
            QVERIFY2(!GuiTest::looksMarked(ground), qPrintable("an unmarked day shows a mark: " + ground.name()));
            QVERIFY2(ground != plain, qPrintable("the selected day looks unselected: " + ground.name()));
        }
        QVERIFY2(GuiTest::dayInk(month, day) > 20, "the selected day's number does not show");
        GuiTest::clickButton(view, "backButton");
    });
    const int result = runOverview(&stored.storage, script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

// Two events on the fifth of two months are two days: each is marked and
// lists its own event, and the fifth of a third month is not marked.
void TestViewDialog::sameDayOfTwoMonthsIsTwoDays()
{
    Stored stored;
    // Neither date is among those Stored adds. The types differ, rows 0 and 1, so the details of
    // one month cannot pass for those of the other.
    stored.add(QDate(2031, 3, 5), 8, 9, 0);
    stored.add(QDate(2031, 4, 5), 10, 12, 1);
    ModalScript script;
    script
        .when("ViewDialog",
              [](QWidget *view) {
                  QCalendarWidget *month = GuiTest::calendarOf(view);
                  QCOMPARE(GuiTest::dayGround(month, QDate(2031, 3, 5)), QColor(Qt::green));
                  QCOMPARE(GuiTest::dayGround(month, QDate(2031, 4, 5)), QColor(Qt::green));
                  QVERIFY(GuiTest::dayGround(month, QDate(2031, 5, 5)) != QColor(Qt::green));
                  GuiTest::clickDay(month, QDate(2031, 3, 5));
              })
        .when("ShowInfoDialog",
              [](QWidget *details) {
                  // The date stands before the bar without leading zeros, then comes a line for
                  // each event with its hours and type. The event added with 8, 9 and row 0 thus
                  // reads 8-9 Heavy lifting.
                  QCOMPARE(GuiTest::dayDetailsText(details), QString("5.3.2031|8-9  Heavy lifting\n"));
                  GuiTest::clickButton(details, "backButton");
              })
        .when("ViewDialog", [](QWidget *view) { GuiTest::clickDay(GuiTest::calendarOf(view), QDate(2031, 4, 5)); })
        .when("ShowInfoDialog",
              [](QWidget *details) {
                  QCOMPARE(GuiTest::dayDetailsText(details), QString("5.4.2031|10-12  Concrete pouring\n"));
                  GuiTest::clickButton(details, "backButton");
              })
        .when("ViewDialog", [](QWidget *view) {
            // The same day of the month as stored days, and the day of the
            // month of Monday's events in the month after.
            for (const QDate day : {QDate(2031, 5, 5), QDate(2031, 6, 12)}) {
                GuiTest::clickDay(GuiTest::calendarOf(view), day);
                QVERIFY2(opensNothing(view), qPrintable(day.toString(Qt::ISODate)));
            }
            GuiTest::clickButton(view, "backButton");
        });
    const int result = runOverview(&stored.storage, script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestViewDialog::emptyStorageMarksNothingAndOpensNothing()
{
    EventStorage storage;
    ModalScript script;
    script.when("ViewDialog", [](QWidget *view) {
        // These are days that Stored would mark, so a mark or a details dialog here could not come
        // from this test's storage.
        for (const QDate day : {Monday, Thursday, LastYear}) {
            GuiTest::clickDay(GuiTest::calendarOf(view), day);
            QVERIFY(opensNothing(view));
            QVERIFY(GuiTest::dayGround(GuiTest::calendarOf(view), day) != QColor(Qt::green));
        }
        GuiTest::clickButton(view, "backButton");
    });
    const int result = runOverview(&storage, script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestViewDialog::tapOnMarkedDayListsItsEvents()
{
    Stored stored;
    ModalScript script;
    script.when("ViewDialog", [](QWidget *view) { GuiTest::clickDay(GuiTest::calendarOf(view), Monday); })
        .when("ShowInfoDialog",
              [](QWidget *details) {
                  // Both of Monday's events are listed, the earlier first, and Thursday's, which
                  // was added between them, is left out.
                  QCOMPARE(GuiTest::dayDetailsText(details),
                           QString("12.5.2031|8-12  Heavy lifting\n13-17  Concrete pouring\n"));
                  GuiTest::clickButton(details, "backButton");
              })
        .when("ViewDialog", [](QWidget *view) { GuiTest::clickDay(GuiTest::calendarOf(view), LastYear); })
        .when("ShowInfoDialog",
              [](QWidget *details) {
                  QCOMPARE(GuiTest::dayDetailsText(details), QString("3.2.2030|6-7  Heavy lifting\n"));
                  GuiTest::clickButton(details, "backButton");
              })
        .when("ViewDialog", [](QWidget *view) { GuiTest::clickButton(view, "backButton"); });
    const int result = runOverview(&stored.storage, script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestViewDialog::sameDayTwiceBuildsDetailsAnew()
{
    Stored stored;
    // Becomes null by itself when the dialog is destroyed. The steps capture it by reference
    // because one sets it and later ones read it; it outlives them, as runOverview returns before
    // this function does.
    QPointer<QWidget> first;
    ModalScript script;
    script.when("ViewDialog", [](QWidget *view) { GuiTest::clickDay(GuiTest::calendarOf(view), Thursday); })
        .when("ShowInfoDialog",
              [&](QWidget *details) {
                  first = details;
                  GuiTest::clickButton(details, "backButton");
              })
        .when("ViewDialog", [](QWidget *view) { GuiTest::clickDay(GuiTest::calendarOf(view), Thursday); })
        .when("ShowInfoDialog",
              [&](QWidget *details) {
                  // If the first dialog is gone, the pointer is null and differs from the new one
                  // even where the memory is reused; if it still exists, the two addresses differ.
                  // Only the same dialog shown again fails.
                  QVERIFY(details != first);
                  QCOMPARE(GuiTest::dayDetailsText(details), QString("15.5.2031|9-10  Concrete pouring\n"));
                  GuiTest::clickButton(details, "backButton");
              })
        .when("ViewDialog", [&](QWidget *view) {
            // Keeps events running while it waits, so a deletion put off until later is accepted,
            // but a dialog that is kept is not.
            QTRY_VERIFY(first.isNull());
            GuiTest::clickButton(view, "backButton");
        });
    const int result = runOverview(&stored.storage, script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestViewDialog::unmarkedDayOpensNothing()
{
    Stored stored;
    ModalScript script;
    script.when("ViewDialog", [](QWidget *view) {
        // Two of these lie right beside marked days, 13 May after Monday and 29 June before the
        // 30th; the third is in a month without events.
        for (const QDate day : {Monday.addDays(1), NextMonth.addDays(-1), QDate(2031, 1, 1)}) {
            GuiTest::clickDay(GuiTest::calendarOf(view), day);
            QVERIFY(opensNothing(view));
        }
        GuiTest::clickButton(view, "backButton");
    });
    const int result = runOverview(&stored.storage, script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

// Moving the selection onto a marked day with the keys opens nothing: only
// a tap on a day does.
void TestViewDialog::keysMoveSelectionButOpenNothing()
{
    Stored stored;
    ModalScript script;
    script.when("ViewDialog", [](QWidget *view) {
        QCalendarWidget *month = GuiTest::calendarOf(view);
        // Gives the keys a known start: the tap selects 13 May, an unmarked day, so no details
        // dialog gets in the way.
        GuiTest::clickDay(month, Monday.addDays(1));
        QVERIFY(opensNothing(view));
        QTableView *grid = GuiTest::calendarView(month);
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(month->selectedDate(), Monday);
        QVERIFY(opensNothing(view));
        // Three presses lead from Monday the 12th over the 13th and 14th to Thursday the 15th,
        // which is marked.
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Right);
        QCOMPARE(month->selectedDate(), Thursday);
        // QCalendarWidget reports Return through its activated signal and a tap through clicked,
        // so this would notice details being opened on activation.
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(opensNothing(view));
        GuiTest::clickButton(view, "backButton");
    });
    const int result = runOverview(&stored.storage, script);
    VERIFY_SCRIPT(script);
    QCOMPARE(result, int(QDialog::Rejected));
}

// Creates the application object the dialogs need, then runs each test slot, once per row where it
// has a _data partner.
QTEST_MAIN(TestViewDialog)
#include "tst_viewdialog.moc"

/*
 * Tests the dialog in which a user sets an event's start and end hour, by driving its real
 * sliders, time edits and buttons and then reading the event back. An OpenEditor prepares an event
 * with a type, a date and out-of-range hours, opens the dialog on it and finds the widgets by
 * object name. Input goes in through the key helpers or a simulated finger, and the checks compare
 * the slider, the edit's text and, after Accept or Back, the hours in the event. The dialog works
 * on the fixture's own event through a pointer, so that event has to be filled before the dialog
 * is built.
 */
#include "createeventdialog.h"
#include "event.h"
#include "eventmodel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>
#include <QTimeEdit>

#include "guitest.h"

using GuiTest::child;

namespace {

// An event as the date picker hands it over: with its type and its date.
struct OpenEditor
{
    // The default row 0 is "Heavy lifting" and row 1 "Concrete pouring"; they follow the order of
    // the addEvent calls below.
    explicit OpenEditor(QDate aDate = QDate(2031, 5, 14), int aTypeRow = 0) : catalogue(nullptr)
    {
        catalogue.addEvent(QIcon(), "Heavy lifting");
        catalogue.addEvent(QIcon(), "Concrete pouring");
        event.setEventType(catalogue.model()->index(aTypeRow, 0));
        event.setDate(aDate);
        // Neither value lies in the sliders' range of 0 to 24, so a test can tell an hour the
        // dialog wrote from one it left alone.
        event.setTime(-7, -8);
        editor.reset(new CreateEventDialog(&event, nullptr));
        editor->show();
    }

    // With "start" the object name becomes "startTimeSlider". The string behind qPrintable lives
    // to the end of this expression, so the pointer must not be kept for later.
    QSlider *slider(const QString &aWhich) { return child<QSlider>(editor.get(), qPrintable(aWhich + "TimeSlider")); }
    QTimeEdit *edit(const QString &aWhich) { return child<QTimeEdit>(editor.get(), qPrintable(aWhich + "TimeEdit")); }
    QString label(const char *aName) { return child<QLabel>(editor.get(), aName)->text(); }
    void accept() { GuiTest::clickButton(editor.get(), "acceptButton"); }

    EventModel catalogue;
    Event event;
    // Declared last and so destroyed first: the dialog goes while the event and the catalogue it
    // was built on still exist.
    std::unique_ptr<CreateEventDialog> editor;
};

// Keys for a slider, one character each: h Home, e End, < Left, > Right,
// u Page Up, d Page Down.
void pressSliderKeys(QSlider *aSlider, const QString &aKeys)
{
    // A character that is not in this table yields a key value of 0 from value() below, so a new
    // letter has to be added here before a test uses it.
    const QHash<QChar, Qt::Key> keys{{'h', Qt::Key_Home},  {'e', Qt::Key_End},    {'<', Qt::Key_Left},
                                     {'>', Qt::Key_Right}, {'u', Qt::Key_PageUp}, {'d', Qt::Key_PageDown}};
    for (QChar key : aKeys)
        QTest::keyClick(aSlider, keys.value(key));
}

void selectSection(QTimeEdit *aEdit, QDateTimeEdit::Section aSection)
{
    // Focus comes first because gaining it can itself choose a section. Selecting the section's
    // text afterwards lets typed digits replace it.
    aEdit->setFocus();
    aEdit->setCurrentSection(aSection);
    aEdit->setSelectedSection(aSection);
}

// Types into one section of a time edit, as a person who taps it and types.
void typeIntoSection(QTimeEdit *aEdit, QDateTimeEdit::Section aSection, const QString &aDigits)
{
    selectSection(aEdit, aSection);
    // Typing "45" into the minutes of 12:00 gives 12:45.
    QTest::keyClicks(aEdit, aDigits);
}

// Steps one section up or down with the arrow keys, as the edit's arrows do.
void stepSection(QTimeEdit *aEdit, QDateTimeEdit::Section aSection, Qt::Key aKey)
{
    selectSection(aEdit, aSection);
    // One key press changes the section by one: Key_Up on the hour of 12:45 asks for 13:45, and
    // what the edit finally shows is up to the dialog.
    QTest::keyClick(aEdit, aKey);
}

}

// Qt Test runs the private slots as tests; a slot ending in _data fills the table for the test of
// the same name, which then runs once per row. Each test opens its own OpenEditor, so no hours or
// focus carry over from one to the next.
class TestCreateEventDialog : public QObject
{
    Q_OBJECT

private slots:
    void formAsDesigned();
    void showsDateAndType_data();
    void showsDateAndType();
    void opensAtNoon();
    void sliderMovesEdit_data();
    void sliderMovesEdit();
    void fingerDragsSliderToItsEnd_data();
    void fingerDragsSliderToItsEnd();
    void endOfDayIsShownAsLastMinute_data();
    void endOfDayIsShownAsLastMinute();
    void editBelowEndOfDayMovesSliderAgain();
    void editMinutesLeaveSlider();
    void editHourMovesSliderAndDropsMinutes();
    void startAfterEndStoredAsIs();
    void backLeavesHoursUntouched();
    void focusedButtonIsMarked();
};

void TestCreateEventDialog::formAsDesigned()
{
    OpenEditor open;
    CreateEventDialog *editor = open.editor.get();
    QCOMPARE(editor->objectName(), QString("CreateEventDialog"));
    QCOMPARE(editor->windowTitle(), QString("Dialog"));
    const QList<std::pair<const char *, const char *>> labels{{"titleLabel", "Select time for your event"},
                                                              {"eventStartTypeLabel", "Start Time"},
                                                              {"endTimeLabel", "End Time"}};
    for (const auto &[name, text] : labels)
        QCOMPARE(open.label(name), QString(text));
    for (const char *name : {"acceptButton", "backButton"}) {
        auto *button = child<QPushButton>(editor, name);
        QCOMPARE(button->iconSize(), QSize(64, 64));
        // The list must hold exactly one size, so an icon made from an unscaled picture or from
        // several pictures would not pass.
        QCOMPARE(button->icon().availableSizes(), QList<QSize>{QSize(64, 64)});
    }
    QCOMPARE(child<QPushButton>(editor, "acceptButton")->text(), QString("Accept"));
    QCOMPARE(child<QPushButton>(editor, "backButton")->text(), QString("Back"));
    // QImage equality also compares the pixel format, hence the conversion to RGB32 before the two
    // pictures are compared.
    QCOMPARE(child<QPushButton>(editor, "acceptButton")
                 ->icon()
                 .pixmap(64, 64)
                 .toImage()
                 .convertToFormat(QImage::Format_RGB32),
             GuiTest::picture(":/appdata/accept.jpg"));
    for (const QString which : {"start", "end"}) {
        QCOMPARE(open.edit(which)->displayFormat(), QString("h:mm"));
        QCOMPARE(open.edit(which)->minimumTime(), QTime(0, 0));
        QCOMPARE(open.edit(which)->maximumTime(), QTime(23, 59, 59, 999));
        QCOMPARE(open.slider(which)->minimum(), 0);
        // The slider has 25 positions, one more than the hours a time edit can show. Position 24
        // means the end of the day, and the edit stands at 23:59 for it.
        QCOMPARE(open.slider(which)->maximum(), 24);
        QCOMPARE(open.slider(which)->orientation(), Qt::Horizontal);
    }
}

void TestCreateEventDialog::showsDateAndType_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("typeRow");
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<QString>("typeText");
    QTest::newRow("one-digit day and month") << QDate(2012, 1, 1) << 1 << "1.1.2012"
                                             << "Concrete pouring";
    QTest::newRow("two-digit day and month") << QDate(2011, 12, 25) << 0 << "25.12.2011"
                                             << "Heavy lifting";
    // Row -1 makes index() return an invalid index, so the event carries a type with no text to
    // show; the label has to be empty while the date still appears.
    QTest::newRow("type without model") << QDate(2011, 3, 7) << -1 << "7.3.2011"
                                        << "";
}

void TestCreateEventDialog::showsDateAndType()
{
    QFETCH(QDate, date);
    QFETCH(int, typeRow);
    QFETCH(QString, dateText);
    QFETCH(QString, typeText);
    OpenEditor open(date, typeRow);
    QCOMPARE(open.label("dateLabel"), dateText);
    QCOMPARE(open.label("eventTypeLabel"), typeText);
}

void TestCreateEventDialog::opensAtNoon()
{
    // The event arrives with -7 and -8, so finding noon here shows that the dialog does not take
    // its starting hours from the event. Accepting without any input still has to write 12 and 12.
    OpenEditor open;
    for (const QString which : {"start", "end"}) {
        QCOMPARE(open.slider(which)->value(), 12);
        QCOMPARE(open.edit(which)->text(), QString("12:00"));
    }
    open.accept();
    QCOMPARE(open.editor->result(), int(QDialog::Accepted));
    QCOMPARE(open.event.startTime(), 12);
    QCOMPARE(open.event.endTime(), 12);
}

void TestCreateEventDialog::sliderMovesEdit_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start to 0") << "start"
                                << "h" << 0 << "0:00";
    QTest::newRow("start to 23") << "start"
                                 << "e<" << 23 << "23:00";
    QTest::newRow("start one up") << "start"
                                  << ">" << 13 << "13:00";
    // The page step is 10 hours: 12 - 10 = 2.
    QTest::newRow("start one page down") << "start"
                                         << "d" << 2 << "2:00";
    QTest::newRow("end to 9") << "end"
                              << "h>>>>>>>>>" << 9 << "9:00";
    // Two steps left go from 12 to 10, and a page up of 10 then gives 20.
    QTest::newRow("end one page up from 12") << "end"
                                             << "<<u" << 20 << "20:00";
}

void TestCreateEventDialog::sliderMovesEdit()
{
    QFETCH(QString, which);
    QFETCH(QString, keys);
    QFETCH(int, hour);
    QFETCH(QString, shown);
    OpenEditor open;
    // The pair that gets no input is checked as well, so a slider wired to the wrong edit, or an
    // Accept that swaps the two hours, fails here.
    const QString other = which == "start" ? "end" : "start";
    pressSliderKeys(open.slider(which), keys);
    QCOMPARE(open.slider(which)->value(), hour);
    QCOMPARE(open.edit(which)->text(), shown);
    QCOMPARE(open.edit(other)->text(), QString("12:00"));
    QCOMPARE(open.slider(other)->value(), 12);
    open.accept();
    QCOMPARE(which == "start" ? open.event.startTime() : open.event.endTime(), hour);
    QCOMPARE(which == "start" ? open.event.endTime() : open.event.startTime(), 12);
}

void TestCreateEventDialog::fingerDragsSliderToItsEnd_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("toTheRight");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("shown");
    // At the right end the slider's value and the edit's hour differ: 24 is stored, 23:59 is
    // shown.
    QTest::newRow("start to its right end") << "start" << true << 24 << "23:59";
    QTest::newRow("start to its left end") << "start" << false << 0 << "0:00";
    QTest::newRow("end to its right end") << "end" << true << 24 << "23:59";
    QTest::newRow("end to its left end") << "end" << false << 0 << "0:00";
}

// The handle starts at noon, in the middle; a finger slides it from there
// to the groove's end.
void TestCreateEventDialog::fingerDragsSliderToItsEnd()
{
    QFETCH(QString, which);
    QFETCH(bool, toTheRight);
    QFETCH(int, hour);
    QFETCH(QString, shown);
    OpenEditor open;
    // The drag is aimed by the slider's width and height, which are final once the window is laid
    // out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(open.editor.get()));
    QSlider *slider = open.slider(which);
    // Pixel columns run from 0 to width() - 1, so both targets still lie inside the widget.
    const QPoint end(toTheRight ? slider->width() - 1 : 0, slider->height() / 2);
    GuiTest::fingerDrag(slider, slider->rect().center(), end);
    // Polls instead of comparing at once, because touch input may still be on its way through the
    // event loop.
    QTRY_COMPARE(slider->value(), hour);
    QCOMPARE(open.edit(which)->text(), shown);
    GuiTest::tapButton(open.editor.get(), "acceptButton");
    QTRY_COMPARE(open.editor->result(), int(QDialog::Accepted));
    QCOMPARE(which == "start" ? open.event.startTime() : open.event.endTime(), hour);
}

void TestCreateEventDialog::endOfDayIsShownAsLastMinute_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("keys");
    // 12 + 1 + 1 = 14, and a page step of 10 lands exactly on 24 without being cut off at the
    // maximum.
    QTest::newRow("end, page step from 14") << "end"
                                            << ">>u";
    // End gives 24, Left 23 and Right 24 again, so the edit has to change from 23:00 to 23:59.
    QTest::newRow("end, from 23") << "end"
                                  << "e<>";
    QTest::newRow("start, End key") << "start"
                                    << "e";
}

// At 24 the slider stands at the end of the day; its edit shows 23:59 and
// must not pull the slider back to 23.
void TestCreateEventDialog::endOfDayIsShownAsLastMinute()
{
    QFETCH(QString, which);
    QFETCH(QString, keys);
    OpenEditor open;
    pressSliderKeys(open.slider(which), keys);
    QCOMPARE(open.slider(which)->value(), 24);
    QCOMPARE(open.edit(which)->text(), QString("23:59"));
    open.accept();
    QCOMPARE(which == "start" ? open.event.startTime() : open.event.endTime(), 24);
}

void TestCreateEventDialog::editBelowEndOfDayMovesSliderAgain()
{
    OpenEditor open;
    pressSliderKeys(open.slider("end"), "e");
    QCOMPARE(open.edit("end")->text(), QString("23:59"));
    // From 23:59 the hour steps down to 22. The slider follows from 24 to 22, and the minutes
    // drop, so the edit reads 22:00 and not 22:59.
    stepSection(open.edit("end"), QDateTimeEdit::HourSection, Qt::Key_Down);
    QCOMPARE(open.slider("end")->value(), 22);
    QCOMPARE(open.edit("end")->text(), QString("22:00"));
    // The slider goes to 24 and back to 23, which must read 23:00: the 23:59 of the end of the day
    // may not stay behind.
    pressSliderKeys(open.slider("end"), "e<");
    QCOMPARE(open.edit("end")->text(), QString("23:00"));
}

void TestCreateEventDialog::editMinutesLeaveSlider()
{
    OpenEditor open;
    // The hour is still 12 after this, so the slider has no reason to move and the typed minutes
    // stay in the edit.
    typeIntoSection(open.edit("start"), QDateTimeEdit::MinuteSection, "45");
    QCOMPARE(open.edit("start")->text(), QString("12:45"));
    QCOMPARE(open.slider("start")->value(), 12);
    open.accept();
    // The event takes the slider's whole hour; the 45 minutes do not reach it.
    QCOMPARE(open.event.startTime(), 12);
}

void TestCreateEventDialog::editHourMovesSliderAndDropsMinutes()
{
    OpenEditor open;
    typeIntoSection(open.edit("start"), QDateTimeEdit::MinuteSection, "45");
    QCOMPARE(open.edit("start")->text(), QString("12:45"));
    // The hour goes from 12 to 13, the slider follows, and the edit is set to the full hour: 12:45
    // becomes 13:00.
    stepSection(open.edit("start"), QDateTimeEdit::HourSection, Qt::Key_Up);
    QCOMPARE(open.slider("start")->value(), 13);
    QCOMPARE(open.edit("start")->text(), QString("13:00"));
    QCOMPARE(open.slider("end")->value(), 12);
    open.accept();
    QCOMPARE(open.event.startTime(), 13);
}

void TestCreateEventDialog::startAfterEndStoredAsIs()
{
    OpenEditor open;
    // Start becomes 12 + 3 = 15 and end 12 - 3 = 9. Accept neither refuses nor swaps them.
    pressSliderKeys(open.slider("start"), ">>>");
    pressSliderKeys(open.slider("end"), "<<<");
    open.accept();
    QCOMPARE(open.editor->result(), int(QDialog::Accepted));
    QVERIFY(!open.editor->isVisible());
    QCOMPARE(open.event.startTime(), 15);
    QCOMPARE(open.event.endTime(), 9);
}

void TestCreateEventDialog::backLeavesHoursUntouched()
{
    OpenEditor open;
    // The sliders are moved to 0 and 24 first, so an hour written before Accept would replace -7
    // or -8 and show up below.
    pressSliderKeys(open.slider("start"), "h");
    pressSliderKeys(open.slider("end"), "e");
    GuiTest::clickButton(open.editor.get(), "backButton");
    QCOMPARE(open.editor->result(), int(QDialog::Rejected));
    QVERIFY(!open.editor->isVisible());
    QCOMPARE(open.event.startTime(), -7);
    QCOMPARE(open.event.endTime(), -8);
}

// Of Back and Accept, the one with focus, which Space would press, is
// marked, and the other is not; Tab moves the mark with the focus.
void TestCreateEventDialog::focusedButtonIsMarked()
{
    OpenEditor open;
    // Keyboard focus, and the way a style draws it, depends on the window being active, so the
    // pictures are taken after activation.
    open.editor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(open.editor.get()));
    auto *back = child<QPushButton>(open.editor.get(), "backButton");
    auto *accept = child<QPushButton>(open.editor.get(), "acceptButton");
    // The Tab reason matches the Tab key press further down, which keeps the two pictures of Back
    // comparable: a style may draw focus differently for other reasons.
    back->setFocus(Qt::TabFocusReason);
    const QImage backMarked = back->grab().toImage();
    const QImage acceptPlain = accept->grab().toImage();
    // Backtab from Back has to reach Accept, so this also pins the tab order of the two buttons.
    QTest::keyClick(back, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), accept);
    QVERIFY(back->grab().toImage() != backMarked);
    QVERIFY(accept->grab().toImage() != acceptPlain);
    QTest::keyClick(accept, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), back);
    // With focus back where it began, both buttons must look pixel for pixel as at first, so no
    // mark is left on Accept.
    QCOMPARE(back->grab().toImage(), backMarked);
    QCOMPARE(accept->grab().toImage(), acceptPlain);
}

// Supplies main() with a QApplication. The .moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestCreateEventDialog)
#include "tst_createeventdialog.moc"

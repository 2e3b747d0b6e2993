/*
 * Checks what ShowInfoDialog displays for a list of events: its designed look, a date heading, one
 * text line per event, and closing through the back button. Each test with events builds a Day,
 * hands its pointer list to a dialog, then finds the child widgets by object name and compares
 * what they hold. The Day owns the events, so it is declared before the dialog and is destroyed
 * after it.
 */
#include "event.h"
#include "eventmodel.h"
#include "showinfodialog.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "guitest.h"

using GuiTest::child;

namespace {

struct PlannedEvent
{
    QDate date;
    int start;
    int end;
    int typeRow; // -1: a type reference that belongs to no model
};

// Events made the way the creation chain makes them, over one catalogue.
struct Day
{
    // Catalogue rows follow the order of the two calls below: typeRow 0 gives "Heavy lifting", 1
    // gives "Concrete pouring".
    explicit Day(const QList<PlannedEvent> &aPlanned) : catalogue(nullptr)
    {
        catalogue.addEvent(QIcon(), "Heavy lifting");
        catalogue.addEvent(QIcon(), "Concrete pouring");
        for (const PlannedEvent &planned : aPlanned) {
            auto event = std::make_unique<Event>();
            event->setDate(planned.date);
            event->setTime(planned.start, planned.end);
            // A negative row leaves the type unset, the case behind the "type without model" row.
            if (planned.typeRow >= 0)
                event->setEventType(catalogue.model()->index(planned.typeRow, 0));
            // The raw pointer must be taken before the move empties event. It stays valid when
            // owned grows, since only the unique_ptrs are relocated.
            list.append(event.get());
            owned.push_back(std::move(event));
        }
    }

    // Members are destroyed in reverse order, so the events go before the catalogue whose model
    // supplied their type indexes.
    EventModel catalogue;
    std::vector<std::unique_ptr<Event>> owned;
    QList<MEvent *> list;
};

QString heading(ShowInfoDialog &aDetails)
{
    return child<QLabel>(&aDetails, "day")->text();
}

QString lines(ShowInfoDialog &aDetails)
{
    return child<QLabel>(&aDetails, "dateLabel")->text();
}

}

// Lets the test table store the list in a QVariant. It must stand outside the unnamed namespace
// and before the addColumn and QFETCH uses.
Q_DECLARE_METATYPE(QList<PlannedEvent>)

class TestShowInfoDialog : public QObject
{
    Q_OBJECT

private slots:
    void formAsDesigned();
    // QtTest runs this slot first, then calls linesAsStored once per row.
    void linesAsStored_data();
    void linesAsStored();
    void emptyListShowsNothing();
    void headingDrawsWithoutItsFont();
    void backCloses();
};

void TestShowInfoDialog::formAsDesigned()
{
    Day day({{QDate(2011, 1, 1), 8, 9, 0}});
    ShowInfoDialog details(day.list, nullptr);
    QCOMPARE(details.objectName(), QString("ShowInfoDialog"));
    QCOMPARE(details.windowTitle(), QString("Dialog"));
    QCOMPARE(details.size(), QSize(400, 300));
    const QFont font = child<QLabel>(&details, "day")->font();
    // QFont::family() returns the requested name, so this passes even where the font is missing.
    QCOMPARE(font.family(), QString("Andale Mono"));
    QCOMPARE(font.pointSize(), 16);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic());
    auto *back = child<QPushButton>(&details, "backButton");
    QCOMPARE(back->text(), QString("Back"));
    QCOMPARE(back->iconSize(), QSize(64, 64));
    QCOMPARE(GuiTest::shownIcon(back->icon()), GuiTest::picture(":/appdata/back.jpg"));
}

void TestShowInfoDialog::linesAsStored_data()
{
    QTest::addColumn<QList<PlannedEvent>>("events");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    const QDate day(2010, 12, 25);
    // The calendar hands over the 5 March events of a storage that also
    // holds one of 7 March between them.
    QTest::newRow("worked example") << QList<PlannedEvent>{{QDate(2010, 3, 5), 8, 12, 0},
                                                           {QDate(2010, 3, 5), 13, 17, 1}}
                                    << "5.3.2010"
                                    << "8-12  Heavy lifting\n13-17  Concrete pouring\n";
    QTest::newRow("one event") << QList<PlannedEvent>{{day, 9, 10, 1}} << "25.12.2010"
                               << "9-10  Concrete pouring\n";
    // Hours are neither swapped nor rejected: 14 and 9 print as "14-9".
    QTest::newRow("start after end") << QList<PlannedEvent>{{day, 14, 9, 0}} << "25.12.2010"
                                     << "14-9  Heavy lifting\n";
    QTest::newRow("hours 0 and 24") << QList<PlannedEvent>{{day, 0, 24, 0}} << "25.12.2010"
                                    << "0-24  Heavy lifting\n";
    // Duplicates are not merged; each list entry keeps its line.
    QTest::newRow("two equal events") << QList<PlannedEvent>{{day, 7, 8, 1}, {day, 7, 8, 1}} << "25.12.2010"
                                      << "7-8  Concrete pouring\n7-8  Concrete pouring\n";
    QTest::newRow("type without model") << QList<PlannedEvent>{{day, 6, 7, -1}} << "25.12.2010"
                                        << "6-7  \n";
    QTest::newRow("one-digit day and month") << QList<PlannedEvent>{{QDate(2011, 1, 1), 10, 11, 0}} << "1.1.2011"
                                             << "10-11  Heavy lifting\n";
    QTest::newRow("negative hour") << QList<PlannedEvent>{{day, -1, 3, 0}} << "25.12.2010"
                                   << "-1-3  Heavy lifting\n";
    // The heading follows the last event, so 5 March then 7 March gives "7.3.2010", while both
    // lines remain.
    QTest::newRow("mixed days take the last date")
        << QList<PlannedEvent>{{QDate(2010, 3, 5), 8, 12, 0}, {QDate(2010, 3, 7), 9, 10, 1}} << "7.3.2010"
        << "8-12  Heavy lifting\n9-10  Concrete pouring\n";
}

void TestShowInfoDialog::linesAsStored()
{
    QFETCH(QList<PlannedEvent>, events);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    Day day(events);
    ShowInfoDialog details(day.list, nullptr);
    // The fetched variable hides the function of the same name, hence the "::".
    QCOMPARE(::heading(details), heading);
    QCOMPARE(lines(details), text);
}

void TestShowInfoDialog::emptyListShowsNothing()
{
    ShowInfoDialog details({}, nullptr);
    QCOMPARE(heading(details), QString());
    QCOMPARE(lines(details), QString());
}

// "Andale Mono" need not be installed: the heading is drawn all the same.
void TestShowInfoDialog::headingDrawsWithoutItsFont()
{
    Day day({{QDate(2010, 3, 5), 8, 12, 0}});
    ShowInfoDialog details(day.list, nullptr);
    details.show();
    // show() alone does not guarantee a window on screen, so wait before looking at pixels.
    QVERIFY(QTest::qWaitForWindowExposed(&details));
    QVERIFY(GuiTest::inkedPixels(child<QLabel>(&details, "day")) > 20);
}

void TestShowInfoDialog::backCloses()
{
    Day day({{QDate(2010, 3, 5), 8, 12, 0}});
    ShowInfoDialog details(day.list, nullptr);
    details.show();
    GuiTest::clickButton(&details, "backButton");
    // Rejected is also a dialog's initial result, so visibility is what tells that it closed.
    QVERIFY(!details.isVisible());
    QCOMPARE(details.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestShowInfoDialog)
#include "tst_showinfodialog.moc"

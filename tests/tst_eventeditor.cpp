#include "editing/eventeditor.h"
#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QListView>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QTest>

#include <memory>
#include <vector>

#include "guitest.h"

using GuiTest::child;
using GuiTest::clickButton;
using GuiTest::ModalScript;

namespace {

const QDateTime Now(QDate(2031, 5, 14), QTime(10, 0));
const QDate Today = Now.date();

// Three events of a storage, without a schedule file: what the editor does
// to the storage and to the events themselves.
struct Stored
{
    Stored()
    {
        catalogue.addEvent(QIcon(), "Heavy lifting");
        catalogue.addEvent(QIcon(), "Concrete pouring");
        for (int i = 0; i < 3; ++i) {
            auto *event = new Event;
            event->setEventType(catalogue.model()->index(0, 0));
            event->setDate(Today.addDays(i));
            event->setTime(8 + i, 12 + i);
            storage.addEvent(event);
            owned.emplace_back(event);
        }
    }

    GuiTest::PinnedClock clock{Now};
    EventModel catalogue{nullptr};
    EventStorage storage;
    std::vector<std::unique_ptr<MEvent>> owned;
    EventEditor editor{&storage, &catalogue, nullptr, nullptr};
    // The screen that the chain opens over, which takes the chain's screens
    // with it.
    QWidget screen;
};

}

class TestEventEditor : public QObject
{
    Q_OBJECT

private slots:
    void changeKeepsTheEventInItsPlace();
    void changeLeftThroughBackChangesNothing();
    void removedEventLivesOn();
};

// The chain's Accept gives the event itself its new values: the storage holds
// the same object in the same place.
void TestEventEditor::changeKeepsTheEventInItsPlace()
{
    Stored stored;
    MEvent *event = stored.storage.eventAt(1);
    QSignalSpy edited(&stored.editor, &EventEditor::edited);
    ModalScript chain;
    chain.when("AddDialog", [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 1); })
        .when("ChooseDatesDialog",
              [](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), Today.addDays(5)); })
        .when("CreateEventDialog", [](QWidget *editor) {
            GuiTest::setSlider(child<QSlider>(editor, "startTimeSlider"), 0);
            GuiTest::setSlider(child<QSlider>(editor, "endTimeSlider"), 24);
            clickButton(editor, "acceptButton");
        });
    chain.start();
    QVERIFY(stored.editor.change(event, &stored.screen));
    VERIFY_SCRIPT(chain);
    QCOMPARE(stored.storage.size(), 3);
    QCOMPARE(stored.storage.eventAt(1), event);
    QCOMPARE(event->eventType().row(), 1);
    QCOMPARE(event->date(), Today.addDays(5));
    QCOMPARE(event->startTime(), 0);
    QCOMPARE(event->endTime(), 24);
    QCOMPARE(stored.storage.eventAt(0)->date(), Today);
    QCOMPARE(stored.storage.eventAt(2)->date(), Today.addDays(2));
    QCOMPARE(edited.count(), 1);
}

// Back on the time editor, then on the date picker and the type picker,
// after the chain had been given other values at each: the event keeps its
// own.
void TestEventEditor::changeLeftThroughBackChangesNothing()
{
    Stored stored;
    MEvent *event = stored.storage.eventAt(2);
    QSignalSpy edited(&stored.editor, &EventEditor::edited);
    const auto back = [](QWidget *aScreen) { clickButton(aScreen, "backButton"); };
    ModalScript chain;
    chain.when("AddDialog", [](QWidget *picker) { GuiTest::doubleClickItem(child<QListView>(picker, "listView"), 1); })
        .when("ChooseDatesDialog",
              [](QWidget *datePicker) { GuiTest::clickDay(GuiTest::calendarOf(datePicker), Today.addDays(9)); })
        .when("CreateEventDialog",
              [](QWidget *editor) {
                  GuiTest::setSlider(child<QSlider>(editor, "startTimeSlider"), 3);
                  clickButton(editor, "backButton");
              })
        .when("ChooseDatesDialog", back)
        .when("AddDialog", back);
    chain.start();
    QVERIFY(!stored.editor.change(event, &stored.screen));
    VERIFY_SCRIPT(chain);
    QCOMPARE(event->eventType().row(), 0);
    QCOMPARE(event->date(), Today.addDays(2));
    QCOMPARE(event->startTime(), 10);
    QCOMPARE(event->endTime(), 14);
    QCOMPARE(edited.count(), 0);
}

// A removed event leaves the storage, and the editor keeps it alive for any
// screen that still holds it.
void TestEventEditor::removedEventLivesOn()
{
    auto stored = std::make_unique<Stored>();
    MEvent *event = stored->storage.eventAt(0);
    stored->owned.front().release();
    QSignalSpy edited(&stored->editor, &EventEditor::edited);
    stored->editor.remove(event, &stored->screen);
    QCOMPARE(stored->storage.size(), 2);
    QCOMPARE(stored->storage.eventAt(0)->date(), Today.addDays(1));
    QVERIFY(!stored->storage.dateHasEvent(Today));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(event->date(), Today);
    QCOMPARE(event->startTime(), 8);
}

QTEST_MAIN(TestEventEditor)

#include "tst_eventeditor.moc"

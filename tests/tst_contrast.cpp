#include "choosedatesdialog.h"
#include "createeventdialog.h"
#include "editing/eventeditor.h"
#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"
#include "kiosk/contrast.h"
#include "kiosk/kioskmode.h"
#include "showinfodialog.h"
#include "viewdialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryFile>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <memory>
#include <vector>

#include "guitest.h"

using GuiTest::child;
using GuiTest::ModalScript;

namespace {

// A Wednesday: the month shows days of April before it and of June after,
// and weekends on both sides of it.
const QDateTime Now(QDate(2031, 5, 14), QTime(6, 30));
const QDate Today = Now.date();
const QDate Monday(2031, 5, 12);
const QDate Saturday(2031, 5, 17);
const QDate AprilDay(2031, 4, 28);
const QDate JuneDay(2031, 6, 1);

// The smallest of the kiosk's panels, alone on the offscreen platform.
const char *const Screen = R"({"screens": [{"name": "7in", "x": 0, "y": 0, "width": 800, "height": 480}]})";
const qreal Inches = 7;

// Qt 5's calendar paints its days with an item delegate of its own, past
// the style, so the kiosk's daylight colours reach its days from Qt 6 on.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
const bool StyleDrawsDays = true;
#else
const bool StyleDrawsDays = false;
#endif

const qreal TextFloor = 4.5;
const qreal MarkFloor = 3;

// WCAG 2's relative luminance and contrast ratio, worked out here from the
// pixels rather than taken from the program.
qreal luminance(const QColor &aColour)
{
    auto linear = [](qreal aChannel) {
        return aChannel <= 0.04045 ? aChannel / 12.92 : std::pow((aChannel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(aColour.redF()) + 0.7152 * linear(aColour.greenF()) + 0.0722 * linear(aColour.blueF());
}

qreal ratio(const QColor &aOne, const QColor &aOther)
{
    const qreal one = luminance(aOne) + 0.05;
    const qreal other = luminance(aOther) + 0.05;
    return qMax(one, other) / qMin(one, other);
}

// What a person sees in a part of the screen: the colour most of it has,
// its ground, and the colour farthest in luminance from that, its ink.
struct Look
{
    QColor ground;
    QColor ink;
    qreal contrast() const { return ratio(ground, ink); }
};

Look lookOf(const QImage &aImage)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < aImage.height(); ++y) {
        for (int x = 0; x < aImage.width(); ++x)
            ++counts[aImage.pixel(x, y) | 0xff000000];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    Look look{QColor(ground), QColor(ground)};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (qAbs(luminance(QColor(it.key())) - luminance(look.ground))
            > qAbs(luminance(look.ink) - luminance(look.ground)))
            look.ink = QColor(it.key());
    }
    return look;
}

// A part of a widget as the screen shows it, with whatever its parents draw
// behind it.
Look lookOf(QWidget *aWidget, const QRect &aRect)
{
    QWidget *screen = aWidget->window();
    return lookOf(screen->grab(QRect(aWidget->mapTo(screen, aRect.topLeft()), aRect.size())).toImage());
}

QString ratioText(qreal aRatio)
{
    return QString::number(aRatio, 'f', 2);
}

// Collects every shortfall of a screen by name, so that one run names them
// all.
class Findings
{
public:
    void check(const QString &aWhat, qreal aRatio, qreal aFloor)
    {
        if (aRatio < aFloor)
            failures << QString("%1: %2 < %3").arg(aWhat, ratioText(aRatio), ratioText(aFloor));
        ++checked;
    }
    void checkText(const QString &aWhat, const Look &aLook)
    {
        check(aWhat + " (" + aLook.ink.name() + " on " + aLook.ground.name() + ")", aLook.contrast(), TextFloor);
    }
    QString report() const { return failures.join("\n"); }
    bool clean() const { return failures.isEmpty(); }
    int count() const { return checked; }

private:
    QStringList failures;
    int checked = 0;
};

// The days a calendar shows on its page, each named as a person tells it.
QString dayName(QCalendarWidget *aCalendar, QDate aDay, const QList<QDate> &aMarked)
{
    QStringList kinds;
    if (aDay == aCalendar->selectedDate())
        kinds << "selected";
    if (aMarked.contains(aDay))
        kinds << "marked";
    if (aDay == Today)
        kinds << "today";
    if (aDay.dayOfWeek() >= 6)
        kinds << "weekend";
    if (aDay.month() != aCalendar->monthShown())
        kinds << "other month";
    if (aDay < aCalendar->minimumDate())
        kinds << "past";
    return QString("day %1 (%2)").arg(aDay.toString(Qt::ISODate), kinds.join(", "));
}

QList<QDate> daysShown(QCalendarWidget *aCalendar)
{
    QList<QDate> days;
    const QDate first(aCalendar->yearShown(), aCalendar->monthShown(), 1);
    for (QDate day = first.addDays(-14); day < first.addMonths(1).addDays(14); day = day.addDays(1)) {
        if (GuiTest::dayCell(aCalendar, day).isValid())
            days << day;
    }
    return days;
}

// Every text of a calendar against its ground: the days, the weekday names
// and week numbers, the month and year on the month bar; and its month
// arrows against the bar.
void checkCalendarText(QCalendarWidget *aCalendar, const QList<QDate> &aMarked, Findings *aFindings)
{
    QTableView *view = GuiTest::calendarView(aCalendar);
    QWidget *viewport = view->viewport();
    for (const QDate day : daysShown(aCalendar))
        aFindings->checkText(dayName(aCalendar, day, aMarked), lookOf(viewport, GuiTest::dayCell(aCalendar, day)));
    const QAbstractItemModel *days = view->model();
    for (int column = 0; column < days->columnCount(); ++column) {
        const QModelIndex heading = days->index(0, column);
        if (!heading.data().toString().isEmpty())
            aFindings->checkText("heading " + heading.data().toString(), lookOf(viewport, view->visualRect(heading)));
    }
    for (int row = 1; row < days->rowCount(); ++row) {
        const QModelIndex week = days->index(row, 0);
        aFindings->checkText("week " + week.data().toString(), lookOf(viewport, view->visualRect(week)));
    }
    for (const char *name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        auto *button = aCalendar->findChild<QToolButton *>(QString::fromLatin1(name));
        aFindings->checkText(button->text(), lookOf(button, button->rect()));
    }
    for (const char *name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        auto *arrow = aCalendar->findChild<QToolButton *>(QString::fromLatin1(name));
        if (!arrow->isEnabled())
            continue;
        const Look look = lookOf(arrow, arrow->rect());
        aFindings->check(QString(name) + " on the month bar", look.contrast(), MarkFloor);
    }
}

QColor groundOf(QCalendarWidget *aCalendar, QDate aDay)
{
    return lookOf(GuiTest::calendarView(aCalendar)->viewport(), GuiTest::dayCell(aCalendar, aDay)).ground;
}

// Whether a colour is a mark's: far more green in it than red or blue.
bool showsGreen(const QColor &aColour)
{
    return aColour.green() > 2 * qMax(aColour.red(), aColour.blue()) && aColour.green() > 100;
}

// How much of a day's cell shows a mark's green, selected or not.
qreal greenShare(QCalendarWidget *aCalendar, QDate aDay)
{
    const QImage cell = GuiTest::calendarView(aCalendar)->viewport()->grab(GuiTest::dayCell(aCalendar, aDay)).toImage();
    int green = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x)
            green += showsGreen(cell.pixelColor(x, y));
    }
    return qreal(green) / (cell.width() * cell.height());
}

// The middle of a day's cell under its number, clear of the frame a
// selected marked day has at its edges: where today shows its bar, what a
// person tells today by.
Look underNumber(QCalendarWidget *aCalendar, QDate aDay)
{
    const QRect cell = GuiTest::dayCell(aCalendar, aDay);
    const int top = cell.center().y() + cell.height() / 5;
    const QRect under(cell.left() + cell.width() / 3, top, cell.width() / 3, cell.bottom() - cell.height() / 8 - top);
    return lookOf(GuiTest::calendarView(aCalendar)->viewport(), under);
}

}

class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void coloursReachTheirFloor_data();
    void coloursReachTheirFloor();
    void calendarOverviewReadsInDaylight_data();
    void calendarOverviewReadsInDaylight();
    void todayKeepsItsMark_data();
    void todayKeepsItsMark();
    void datePickerShowsPastDaysUnavailable_data();
    void datePickerShowsPastDaysUnavailable();
    void tapOnPastDayLeavesToday_data();
    void tapOnPastDayLeavesToday();
    void scrollBarStandsOut_data();
    void scrollBarStandsOut();

private:
    static void styles();
    void useKiosk();

    std::unique_ptr<GuiTest::PinnedClock> clock;
    std::unique_ptr<KioskMode> kiosk;
    qreal pixelsPerMm = 0;
    EventModel catalogue{nullptr};
};

void TestContrast::init()
{
    clock = std::make_unique<GuiTest::PinnedClock>(Now);
    if (catalogue.model()->rowCount() == 0)
        catalogue.addEvent(QIcon(), "Heavy lifting");
}

void TestContrast::cleanup()
{
    kiosk.reset();
    clock.reset();
    qunsetenv("SITESCHEDULER_SCREEN_INCHES");
}

void TestContrast::styles()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("Fusion") << "Fusion";
    QTest::newRow("Windows") << "Windows";
}

// The kiosk on the 7-inch panel, over the row's style.
void TestContrast::useKiosk()
{
    QFETCH(QString, style);
    QApplication::setStyle(QStyleFactory::create(style));
    qputenv("SITESCHEDULER_SCREEN_INCHES", QByteArray::number(Inches));
    QScreen *screen = QGuiApplication::primaryScreen();
    pixelsPerMm = std::hypot(screen->size().width(), screen->size().height()) / (Inches * 25.4);
    kiosk = std::make_unique<KioskMode>(screen);
}

void TestContrast::coloursReachTheirFloor_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<qreal>("floor");
    QTest::addColumn<bool>("darker");
    QTest::newRow("weekend red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.5 << true;
    QTest::newRow("toolkit green beside white") << QColor(Qt::green) << QColor(Qt::white) << 3.0 << true;
    QTest::newRow("other month's grey on a mark") << QColor(190, 190, 190) << QColor(0, 171, 0) << 4.5 << true;
    QTest::newRow("selection blue under white text") << QColor(48, 140, 198) << QColor(Qt::white) << 4.5 << true;
    QTest::newRow("pale text on navy") << QColor(80, 80, 120) << QColor(19, 69, 100) << 4.5 << false;
    // Nothing as dark as the ground reads on it: the colour goes through to
    // the other side.
    QTest::newRow("dark grey on black") << QColor(60, 60, 60) << QColor(Qt::black) << 4.5 << false;
    QTest::newRow("light grey on white") << QColor(250, 250, 250) << QColor(Qt::white) << 3.0 << true;
}

// A colour short of its floor is taken darker or lighter just past it, on
// the side that has room, keeping its hue; one already past is left alone.
void TestContrast::coloursReachTheirFloor()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, ground);
    QFETCH(qreal, floor);
    QFETCH(bool, darker);
    const QColor shown = Contrast::against(colour, ground, floor);
    QVERIFY2(ratio(shown, ground) >= floor, qPrintable(shown.name() + " " + ratioText(ratio(shown, ground))));
    QVERIFY2(ratio(shown, ground) < floor * 1.1, qPrintable(shown.name() + " is taken further than it needs"));
    QCOMPARE(luminance(shown) < luminance(colour), darker);
    if (colour.hsvSaturation() > 0)
        QVERIFY2(qAbs(shown.hsvHue() - colour.hsvHue()) <= 3, qPrintable(shown.name()));
    QCOMPARE(Contrast::against(shown, ground, floor), shown);
}

void TestContrast::calendarOverviewReadsInDaylight_data()
{
    styles();
}

// The calendar overview with marked days on a weekday, on a weekend, today
// and in the months either side, first with today selected (and marked),
// then with a plain day beside it selected: every number, name and arrow
// reads, the marks stand out from the plain days, and the selection from
// both.
void TestContrast::calendarOverviewReadsInDaylight()
{
    if (!StyleDrawsDays)
        QSKIP("Qt 5's calendar draws its days past the style");
    useKiosk();
    const QList<QDate> marked{Today, Monday, Saturday, AprilDay, JuneDay};
    std::vector<std::unique_ptr<Event>> events;
    EventStorage storage;
    for (const QDate day : marked) {
        events.push_back(std::make_unique<Event>());
        events.back()->setDate(day);
        events.back()->setTime(8, 12);
        events.back()->setEventType(catalogue.model()->index(0, 0));
        storage.addEvent(events.back().get());
    }
    const QDate plain = Today.addDays(1);
    Findings findings;
    auto checkPage = [&](QCalendarWidget *aCalendar, QDate aSelected) {
        QCOMPARE(aCalendar->selectedDate(), aSelected);
        checkCalendarText(aCalendar, marked, &findings);
        const QColor plainGround = groundOf(aCalendar, Today.addDays(-6));
        const QColor markGround = groundOf(aCalendar, Monday);
        const QColor selection = groundOf(aCalendar, aSelected);
        QVERIFY2(showsGreen(markGround), qPrintable("a marked day is not green: " + markGround.name()));
        QVERIFY2(greenShare(aCalendar, Today) > 0.1, "today, marked, shows too little green");
        findings.check("the green mark beside a plain day", ratio(markGround, plainGround), MarkFloor);
        findings.check("the selection beside a plain day", ratio(selection, plainGround), MarkFloor);
        findings.check("the selection beside a marked day", ratio(selection, markGround), MarkFloor);
    };
    ModalScript script;
    script
        .when("ViewDialog",
              [&](QWidget *overview) {
                  QCalendarWidget *calendar = GuiTest::calendarOf(overview);
                  GuiTest::tapDay(calendar, Today);
              })
        .when("ShowInfoDialog", [](QWidget *details) { GuiTest::tapButton(details, "backButton"); })
        .when("ViewDialog", [&](QWidget *overview) {
            QCalendarWidget *calendar = GuiTest::calendarOf(overview);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), overview, GuiTest::ScreenWait);
            checkPage(calendar, Today);
            GuiTest::tapDay(calendar, plain);
            QTRY_COMPARE_WITH_TIMEOUT(calendar->selectedDate(), plain, GuiTest::ScreenWait);
            checkPage(calendar, plain);
            GuiTest::tapButtonAfterAPause(overview, "backButton");
        });
    ViewDialog overview(&storage, nullptr);
    script.start();
    overview.exec();
    VERIFY_SCRIPT(script);
    QVERIFY(findings.count() > 100);
    QVERIFY2(findings.clean(), qPrintable(findings.report()));
}

void TestContrast::todayKeepsItsMark_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("todayMarked");
    QTest::newRow("Fusion, today plain") << "Fusion" << false;
    QTest::newRow("Fusion, today marked") << "Fusion" << true;
    QTest::newRow("Windows, today plain") << "Windows" << false;
    QTest::newRow("Windows, today marked") << "Windows" << true;
}

// Today carries a mark of its own under its number, 3:1 from its ground,
// whether selected or not, on a plain day's white or a marked day's green;
// no other day carries it, selected or not. It stays when another day is
// tapped, and when the overview fills its marks again after a day's
// details close.
void TestContrast::todayKeepsItsMark()
{
    if (!StyleDrawsDays)
        QSKIP("Qt 5's calendar draws its days past the style");
    QFETCH(bool, todayMarked);
    useKiosk();
    QList<QDate> marked{Monday};
    if (todayMarked)
        marked << Today;
    std::vector<std::unique_ptr<Event>> events;
    EventStorage storage;
    for (const QDate day : marked) {
        events.push_back(std::make_unique<Event>());
        events.back()->setDate(day);
        events.back()->setTime(8, 12);
        events.back()->setEventType(catalogue.model()->index(0, 0));
        storage.addEvent(events.back().get());
    }
    EventEditor editor(&storage, &catalogue, nullptr, nullptr);
    const QDate plain = Today.addDays(1);
    Findings findings;
    auto checkToday = [&](QCalendarWidget *aCalendar, const QString &aWhen) {
        const Look today = underNumber(aCalendar, Today);
        findings.check("today's mark " + aWhen + " (" + today.ink.name() + " on " + today.ground.name() + ")",
                       today.contrast(), MarkFloor);
        for (const QDate other : {plain, Monday, Today.addDays(2)}) {
            const Look look = underNumber(aCalendar, other);
            QVERIFY2(look.contrast() < 1.5,
                     qPrintable(dayName(aCalendar, other, marked) + " " + aWhen + " carries a mark: " + look.ink.name()
                                + " on " + look.ground.name()));
        }
    };
    ModalScript script;
    script
        .when("ViewDialog",
              [&](QWidget *overview) {
                  QCalendarWidget *calendar = GuiTest::calendarOf(overview);
                  QCOMPARE(calendar->selectedDate(), Today);
                  checkToday(calendar, "selected");
                  GuiTest::tapDay(calendar, plain);
                  QTRY_COMPARE_WITH_TIMEOUT(calendar->selectedDate(), plain, GuiTest::ScreenWait);
                  checkToday(calendar, "beside the selection");
                  GuiTest::tapDay(calendar, Monday);
              })
        .when("ShowInfoDialog", [](QWidget *details) { GuiTest::tapButton(details, "backButton"); })
        .when("ViewDialog", [&](QWidget *overview) {
            QCalendarWidget *calendar = GuiTest::calendarOf(overview);
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeModalWidget(), overview, GuiTest::ScreenWait);
            QCOMPARE(calendar->selectedDate(), Monday);
            checkToday(calendar, "after the marks are filled again");
            GuiTest::tapButtonAfterAPause(overview, "backButton");
        });
    ViewDialog overview(&storage, &editor, nullptr);
    script.start();
    overview.exec();
    VERIFY_SCRIPT(script);
    QCOMPARE(findings.count(), 3);
    QVERIFY2(findings.clean(), qPrintable(findings.report()));
}

void TestContrast::datePickerShowsPastDaysUnavailable_data()
{
    styles();
}

// The date picker's days before today stand on a ground of their own, a
// mark that shows, and their numbers still read, as every other text of the
// picker does.
void TestContrast::datePickerShowsPastDaysUnavailable()
{
    if (!StyleDrawsDays)
        QSKIP("Qt 5's calendar draws its days past the style");
    useKiosk();
    Event event;
    Findings findings;
    ModalScript script;
    script.when("ChooseDatesDialog", [&](QWidget *picker) {
        QCalendarWidget *calendar = GuiTest::calendarOf(picker);
        QCOMPARE(calendar->selectedDate(), Today);
        checkCalendarText(calendar, {}, &findings);
        for (QLabel *label : picker->findChildren<QLabel *>())
            findings.checkText("label " + label->text(), lookOf(label, label->rect()));
        const QColor available = groundOf(calendar, Today.addDays(1));
        for (const QDate past : {Today.addDays(-1), Monday.addDays(-3), AprilDay}) {
            findings.check(dayName(calendar, past, {}) + " beside an available day",
                           ratio(groundOf(calendar, past), available), MarkFloor);
        }
        QVERIFY(groundOf(calendar, JuneDay) == available);
        GuiTest::tapButton(picker, "backButton");
    });
    ChooseDatesDialog picker(&event, nullptr);
    script.start();
    picker.exec();
    VERIFY_SCRIPT(script);
    QVERIFY(findings.count() > 40);
    QVERIFY2(findings.clean(), qPrintable(findings.report()));
}

void TestContrast::tapOnPastDayLeavesToday_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QDate>("day");
    QTest::newRow("Fusion, yesterday") << "Fusion" << Today.addDays(-1);
    QTest::newRow("Fusion, a day of the month before") << "Fusion" << AprilDay;
    QTest::newRow("Windows, the first of the month") << "Windows" << QDate(2031, 5, 1);
}

// A finger on a day gone by opens nothing, leaves today selected and looking
// as it did, and leaves the event's day alone; today then still opens the
// time editor.
void TestContrast::tapOnPastDayLeavesToday()
{
    QFETCH(QDate, day);
    useKiosk();
    Event event;
    event.setDate(Today.addDays(3));
    ModalScript script;
    script
        .when("ChooseDatesDialog",
              [&](QWidget *picker) {
                  QCalendarWidget *calendar = GuiTest::calendarOf(picker);
                  QCOMPARE(calendar->selectedDate(), Today);
                  QTableView *view = GuiTest::calendarView(calendar);
                  QWidget *viewport = view->viewport();
                  // The calendar has the focus, as after any tap on it.
                  view->setFocus();
                  QTRY_VERIFY(view->hasFocus());
                  const QImage before = viewport->grab(GuiTest::dayCell(calendar, Today)).toImage();
                  // The day as the page shows it: the picker does not page
                  // back to a month gone by.
                  GuiTest::tap(viewport, GuiTest::dayCell(calendar, day).center());
                  // What the tap leads to has come once a tap after it has.
                  GuiTest::tap(child<QLabel>(picker, "label"));
                  QTRY_VERIFY_WITH_TIMEOUT(viewport->grab(GuiTest::dayCell(calendar, Today)).toImage() == before,
                                           GuiTest::ScreenWait);
                  QCOMPARE(calendar->selectedDate(), Today);
                  QCOMPARE(QApplication::activeModalWidget(), picker);
                  QVERIFY(picker->findChildren<CreateEventDialog *>().isEmpty());
                  QCOMPARE(event.date(), Today.addDays(3));
                  GuiTest::tapDay(calendar, Today);
              })
        .when("CreateEventDialog", [](QWidget *editor) { GuiTest::tapButton(editor, "backButton"); })
        .when("ChooseDatesDialog", [](QWidget *picker) { GuiTest::tapButtonAfterAPause(picker, "backButton"); });
    ChooseDatesDialog picker(&event, nullptr);
    script.start();
    picker.exec();
    VERIFY_SCRIPT(script);
    QCOMPARE(event.date(), Today);
}

void TestContrast::scrollBarStandsOut_data()
{
    styles();
}

// A day of a hundred events scrolls: the scroll bar's handle stands out from
// its groove, and its arrows from their buttons, each arrow at least 3 mm.
void TestContrast::scrollBarStandsOut()
{
    useKiosk();
    std::vector<Event> events(100);
    QList<MEvent *> day;
    for (Event &event : events) {
        event.setDate(Today);
        event.setTime(8, 12);
        event.setEventType(catalogue.model()->index(0, 0));
        day.append(&event);
    }
    ShowInfoDialog details(day, nullptr);
    details.show();
    QVERIFY(QTest::qWaitForWindowExposed(&details));
    QScrollBar *bar = details.findChild<QScrollArea *>()->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), GuiTest::ScreenWait);
    Findings findings;
    const QColor handle = lookOf(bar, GuiTest::scrollBarPart(bar, QStyle::SC_ScrollBarSlider)).ground;
    const QColor groove = lookOf(bar, GuiTest::scrollBarPart(bar, QStyle::SC_ScrollBarAddPage)).ground;
    findings.check("handle " + handle.name() + " on groove " + groove.name(), ratio(handle, groove), MarkFloor);
    for (const QStyle::SubControl end : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
        const QRect button = GuiTest::scrollBarPart(bar, end);
        const QString name = end == QStyle::SC_ScrollBarSubLine ? "up arrow" : "down arrow";
        const QImage shown = bar->grab(button).toImage();
        const Look look = lookOf(shown);
        findings.check(name + " on its button", look.contrast(), MarkFloor);
        // The arrow's extent: the pixels that stand 3:1 from the button.
        QRect arrow;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (ratio(shown.pixelColor(x, y), look.ground) >= MarkFloor)
                    arrow |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY2(qMin(arrow.width(), arrow.height()) >= 3 * pixelsPerMm,
                 qPrintable(QString("%1 is %2 x %3 px").arg(name).arg(arrow.width()).arg(arrow.height())));
    }
    QVERIFY2(findings.clean(), qPrintable(findings.report()));
}

int main(int argc, char *argv[])
{
    // A file of this run's own, kept until the end: runs side by side in one
    // folder must not write over each other's while the platform reads it.
    QTemporaryFile config(QDir::current().absoluteFilePath(QStringLiteral("contrast-screen-XXXXXX.json")));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform == "offscreen") && config.open()) {
        config.write(Screen);
        config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    QApplication application(argc, argv);
    TestContrast test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_contrast.moc"

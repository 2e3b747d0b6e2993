#include "datetext.h"
#include "mainwindow.h"

#include <QApplication>
#include <QFontInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <ctime>
#include <vector>

#include "guitest.h"

using GuiTest::child;

namespace {

// Hours as "start-end", one an event, in the order of adding.
QList<GuiTest::Planned> plannedDay(QDate aDay, const QStringList &aHours)
{
    QList<GuiTest::Planned> day;
    for (const QString &hours : aHours) {
        const QStringList ends = hours.split('-');
        day.append({0, aDay, ends.at(0).toInt(), ends.at(1).toInt()});
    }
    return day;
}

// The rows of the today panel as their hours, "start-end".
QStringList panelHours(QWidget &aWindow)
{
    QStringList hours;
    const QStringList rows = GuiTest::panel(aWindow);
    for (const QString &row : rows)
        hours << row.section(QStringLiteral("Time: "), 1).remove(' ');
    return hours;
}

// The local time of the zone aZone, a POSIX rule that needs no zone
// database, for as long as the object lives.
class LocalZone
{
public:
    explicit LocalZone(const QByteArray &aZone) : before(qgetenv("TZ")), hadZone(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", aZone);
        tzset();
    }
    ~LocalZone()
    {
        if (hadZone)
            qputenv("TZ", before);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray before;
    bool hadZone;
};

}

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void formSizeAndTitle();
    void widgetTree();
    void buttons_data();
    void buttons();
    void headingFont();
    void headingDrawsWithoutItsFont();
    void todayPanelStartsEmpty();
    void longDayScrollsWithinTheScreen();
    void addedRowIsDrawnOnTheScreen();
    void catalogueHoldsTwoTypes();
    void quitEndsEventLoopWithZero();
    void keyboardFocusShowsOnTheButtons_data();
    void keyboardFocusShowsOnTheButtons();
    void noButtonHoldsFocusUnmarked();
    void boardListsInTheDaysOrder_data();
    void boardListsInTheDaysOrder();
    void boardTodayFollowsTheClock_data();
    void boardTodayFollowsTheClock();
};

void TestMainWindow::formSizeAndTitle()
{
    MainWindow window;
    QCOMPARE(window.objectName(), QString("MainWindow"));
    QCOMPARE(window.size(), QSize(603, 285));
    QCOMPARE(window.windowTitle(), QString("MainWindow"));
    QVERIFY(!window.findChild<QMenuBar *>());
    QVERIFY(!window.findChild<QToolBar *>());
    QVERIFY(!window.findChild<QStatusBar *>());
}

void TestMainWindow::widgetTree()
{
    MainWindow window;
    QWidget *central = window.centralWidget();
    QVERIFY(central);
    QCOMPARE(central->objectName(), QString("centralWidget"));

    auto *vertical = qobject_cast<QVBoxLayout *>(central->layout());
    QVERIFY(vertical);
    QCOMPARE(vertical->objectName(), QString("verticalLayout"));
    QCOMPARE(vertical->spacing(), 6);
    QCOMPARE(vertical->contentsMargins(), QMargins(11, 11, 11, 11));
    QCOMPARE(vertical->count(), 5);

    auto *row = qobject_cast<QHBoxLayout *>(vertical->itemAt(0)->layout());
    QVERIFY(row);
    QCOMPARE(row->objectName(), QString("horizontalLayout"));
    QCOMPARE(row->spacing(), 6);
    QCOMPARE(row->count(), 3);
    const QStringList buttons{"addButton", "viewButton", "exitButton"};
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(row->itemAt(i)->widget()->objectName(), buttons.at(i));
        QVERIFY(qobject_cast<QPushButton *>(row->itemAt(i)->widget()));
    }

    auto *heading = qobject_cast<QLabel *>(vertical->itemAt(1)->widget());
    QVERIFY(heading);
    QCOMPARE(heading->objectName(), QString("todayLabel"));
    QCOMPARE(heading->text(), QString("Today"));

    auto *panel = qobject_cast<QGridLayout *>(vertical->itemAt(2)->layout());
    QVERIFY(panel);
    QCOMPARE(panel->objectName(), QString("todayPanelLayout"));
    QCOMPARE(panel->spacing(), 6);
    QCOMPARE(panel->sizeConstraint(), QLayout::SetMaximumSize);
    QCOMPARE(panel->contentsMargins().right(), 9);

    QSpacerItem *spacer = vertical->itemAt(3)->spacerItem();
    QVERIFY(spacer);
    QCOMPARE(spacer->sizeHint(), QSize(20, 40));
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);

    // At the foot, the line that says when events are not kept: none is
    // lost yet.
    auto *notKeeping = qobject_cast<QLabel *>(vertical->itemAt(4)->widget());
    QVERIFY(notKeeping);
    QCOMPARE(notKeeping->objectName(), QString("notKeepingLabel"));
    QVERIFY(notKeeping->isHidden());

    for (int i = 0; i < vertical->count(); ++i)
        QCOMPARE(vertical->stretch(i), 0);
}

void TestMainWindow::buttons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    QTest::newRow("Add") << "addButton"
                         << "Add"
                         << ":/appdata/add2.bmp";
    QTest::newRow("View") << "viewButton"
                          << "View"
                          << ":/appdata/view.bmp";
    QTest::newRow("Quit") << "exitButton"
                          << "Quit"
                          << ":/appdata/quit.bmp";
}

void TestMainWindow::buttons()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, picture);
    MainWindow window;
    auto *button = child<QPushButton>(&window, qPrintable(name));
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->iconSize(), QSize(64, 64));
    QVERIFY(!button->isFlat());
    QVERIFY(!button->isDefault());
    // One picture only, at its own size, and it is the right one.
    QCOMPARE(button->icon().availableSizes(), QList<QSize>{QSize(64, 64)});
    QCOMPARE(GuiTest::shownIcon(button->icon()), GuiTest::picture(picture));
}

void TestMainWindow::headingFont()
{
    MainWindow window;
    const QFont font = child<QLabel>(&window, "todayLabel")->font();
    QCOMPARE(font.family(), QString("Arial"));
    QCOMPARE(font.pointSize(), 16);
    // Weight 2 of the old 0-99 scale, which Qt 6 rounds to its nearest
    // OpenType weight.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QCOMPARE(font.weight(), QFont::Thin);
#else
    QCOMPARE(font.weight(), 2);
#endif
    QVERIFY(!font.italic());
}

// "Arial" need not be installed; the toolkit's font matching then draws the
// heading in another face, and a person still reads it.
void TestMainWindow::headingDrawsWithoutItsFont()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel *heading = child<QLabel>(&window, "todayLabel");
    QVERIFY(!QFontInfo(heading->font()).family().isEmpty());
    QVERIFY(GuiTest::inkedPixels(heading) > 20);
}

void TestMainWindow::todayPanelStartsEmpty()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(child<QGridLayout>(&window, "todayPanelLayout")->count(), 0);
    // Nothing but the heading is written on the screen.
    QStringList texts;
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        if (label->isVisible())
            texts << label->text();
    }
    QCOMPARE(texts, QStringList{"Today"});
}

// More rows under Today than the screen holds: the window stays within the
// screen, a scroll bar shows that there is more, and clicks down its groove
// bring the last row into view; the rows above it were not made again.
void TestMainWindow::longDayScrollsWithinTheScreen()
{
    const QDate today(2031, 5, 14);
    const GuiTest::PinnedClock clock(QDateTime(today, QTime(8, 0)));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int screenHeight = window.screen()->availableGeometry().height();
    const int rows = screenHeight / window.fontMetrics().height() + 10;
    QGridLayout *panel = child<QGridLayout>(&window, "todayPanelLayout");
    QLabel *first = nullptr;
    for (int i = 0; i < rows; ++i) {
        QVERIFY(GuiTest::add(window, {i % 2, today, 9 + i % 12, 22}));
        if (!first)
            first = qobject_cast<QLabel *>(panel->itemAtPosition(0, 0)->widget());
    }
    QCOMPARE(panel->count(), 2 * rows);
    QCOMPARE(panel->itemAtPosition(0, 0)->widget(), first);
    QVERIFY(window.frameGeometry().height() <= screenHeight);

    auto *area = window.findChild<QScrollArea *>();
    QVERIFY(area);
    QWidget *viewport = area->viewport();
    QWidget *last = panel->itemAtPosition(rows - 1, 1)->widget();
    QCOMPARE(qobject_cast<QLabel *>(last)->text(), QStringLiteral("Time: %1 - 22").arg(9 + (rows - 1) % 12));
    auto lastShown
        = [&] { return viewport->rect().contains(QRect(last->mapTo(viewport, QPoint(0, 0)), last->size())); };
    QScrollBar *bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(!lastShown());
    // Clicks in the bar's groove below its handle page down, as a mouse's do.
    for (int page = 0; page < rows && !lastShown(); ++page) {
        const QRect below = GuiTest::scrollBarPart(bar, QStyle::SC_ScrollBarAddPage);
        QTest::mouseClick(bar, Qt::LeftButton, {}, below.center());
    }
    QTRY_VERIFY(lastShown());
}

// A row added under Today is drawn on the screen, not only in the widgets:
// what the window system was handed shows its text.
void TestMainWindow::addedRowIsDrawnOnTheScreen()
{
    const QDate today(2031, 5, 14);
    const GuiTest::PinnedClock clock(QDateTime(today, QTime(8, 0)));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(GuiTest::add(window, {0, today, 9, 17}));
    QWidget *time = child<QGridLayout>(&window, "todayPanelLayout")->itemAtPosition(0, 1)->widget();
    const QRect place(time->mapTo(&window, QPoint(0, 0)), time->size());
    auto inked = [&] {
        const QImage shown = window.screen()
                                 ->grabWindow(window.winId(), place.x(), place.y(), place.width(), place.height())
                                 .toImage();
        int count = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                count += shown.pixel(x, y) != shown.pixel(0, 0);
        }
        return count;
    };
    QTRY_VERIFY(inked() > 20);
}

// The catalogue is seen where a person sees it: in the event-type picker.
void TestMainWindow::catalogueHoldsTwoTypes()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList names;
    QList<QImage> pictures;
    GuiTest::ModalScript script;
    script.when("AddDialog", [&](QWidget *picker) {
        QAbstractItemModel *types = child<QListView>(picker, "listView")->model();
        for (int row = 0; row < types->rowCount(); ++row) {
            names << types->index(row, 0).data(Qt::DisplayRole).toString();
            const QIcon icon = types->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
            pictures << GuiTest::shownIcon(icon);
        }
        QCOMPARE(types->columnCount(), 1);
        GuiTest::clickButton(picker, "backButton");
    });
    script.start();
    QTest::mouseClick(child<QPushButton>(&window, "addButton"), Qt::LeftButton);
    VERIFY_SCRIPT(script);
    QCOMPARE(names, (QStringList{"Heavy lifting", "Concrete pouring"}));
    QCOMPARE(pictures.size(), 2);
    QCOMPARE(pictures.at(0), GuiTest::picture(":/appdata/crane.jpg"));
    QCOMPARE(pictures.at(1), GuiTest::picture(":/appdata/pouring.jpg"));
}

void TestMainWindow::quitEndsEventLoopWithZero()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTimer::singleShot(0, &window,
                       [&window] { QTest::mouseClick(child<QPushButton>(&window, "exitButton"), Qt::LeftButton); });
    QCOMPARE(GuiTest::execApplication(), 0);
    QVERIFY(!window.isVisible());
}

void TestMainWindow::keyboardFocusShowsOnTheButtons_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("focused");
    QTest::newRow("arrows alone, which give no button focus") << QList<int>{Qt::Key_Right, Qt::Key_Right} << "";
    QTest::newRow("Tab") << QList<int>{Qt::Key_Tab} << "addButton";
    QTest::newRow("Tab, Tab") << QList<int>{Qt::Key_Tab, Qt::Key_Tab} << "viewButton";
    QTest::newRow("Backtab") << QList<int>{Qt::Key_Backtab} << "exitButton";
    QTest::newRow("Tab, then arrows right to Quit")
        << QList<int>{Qt::Key_Tab, Qt::Key_Right, Qt::Key_Right} << "exitButton";
    QTest::newRow("Tab, then arrows right and back left")
        << QList<int>{Qt::Key_Tab, Qt::Key_Right, Qt::Key_Left} << "addButton";
}

// The button that keys give focus to, the one Space would press, looks
// other than it does without focus; every other button looks as it did.
// Focus starts on none of them.
void TestMainWindow::keyboardFocusShowsOnTheButtons()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, focused);
    MainWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const QStringList buttons{"addButton", "viewButton", "exitButton"};
    QList<QImage> unfocused;
    for (const QString &name : buttons)
        unfocused << child<QPushButton>(&window, qPrintable(name))->grab().toImage();
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QVERIFY(QApplication::focusWidget());
    const bool onAButton = qobject_cast<QPushButton *>(QApplication::focusWidget());
    QCOMPARE(onAButton ? QApplication::focusWidget()->objectName() : QString(), focused);
    for (int i = 0; i < buttons.size(); ++i) {
        const QImage shown = child<QPushButton>(&window, qPrintable(buttons.at(i)))->grab().toImage();
        if (buttons.at(i) == focused)
            QVERIFY2(shown != unfocused.at(i), "the focused button shows no mark");
        else
            QCOMPARE(shown, unfocused.at(i));
    }
}

// No button has focus without showing it: none at start, and a tap or a
// click on one gives it none, so Space there presses nothing.
void TestMainWindow::noButtonHoldsFocusUnmarked()
{
    MainWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const auto noButtonFocused = [] { return !qobject_cast<QPushButton *>(QApplication::focusWidget()); };
    QVERIFY(noButtonFocused());

    GuiTest::ModalScript script;
    script.when("ViewDialog", [](QWidget *calendar) { GuiTest::clickButton(calendar, "backButton"); });
    script.start();
    GuiTest::clickButton(&window, "viewButton");
    VERIFY_SCRIPT(script);
    // As a window manager gives it back its focus.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(noButtonFocused());

    QSignalSpy viewClicked(child<QPushButton>(&window, "viewButton"), &QPushButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(viewClicked.count(), 0);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestMainWindow::boardListsInTheDaysOrder_data()
{
    QTest::addColumn<bool>("board");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("listed");
    const QStringList added{"14-18", "7-12", "9-17", "7-9", "9-17", "22-6"};
    QTest::newRow("board: by start, then end, then adding")
        << true << added << QStringList{"7-9", "7-12", "9-17", "9-17", "14-18", "22-6"};
    QTest::newRow("desktop: as added") << false << added << added;
    QTest::newRow("board: already in order") << true << QStringList{"6-7", "8-9"} << QStringList{"6-7", "8-9"};
}

// Events added out of order: on a board both Today and the day details list
// them as the day runs, events of the same hours in the order of adding; the
// desktop keeps the order of adding in both.
void TestMainWindow::boardListsInTheDaysOrder()
{
    QFETCH(bool, board);
    QFETCH(QStringList, added);
    QFETCH(QStringList, listed);
    const QDate today(2031, 5, 14);
    const GuiTest::PinnedClock clock(QDateTime(today, QTime(5, 0)));
    MainWindow window;
    if (board)
        window.showAsBoard();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<GuiTest::Planned> day = plannedDay(today, added);
    for (const GuiTest::Planned &event : day)
        QVERIFY(GuiTest::add(window, event));
    QCOMPARE(panelHours(window), listed);
    QString details = dateText(today) + "|";
    for (const QString &hours : listed)
        details += hours + "  Heavy lifting\n";
    QCOMPARE(GuiTest::view(window, {today}), QStringList{details});
}

void TestMainWindow::boardTodayFollowsTheClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC+14, as on Kiritimati") << QByteArray("XST-14");
    QTest::newRow("UTC-11, as in Pago Pago") << QByteArray("YST11");
}

// With the clock moved on: at the hour, a board's Today drops the events
// that end then, but not one that runs past midnight or ends with the day;
// at midnight it turns to the new day, heading and rows. The desktop's
// changes only at an Accept. In zones far from UTC either way, where a
// reading of UTC would move the hour and the day.
void TestMainWindow::boardTodayFollowsTheClock()
{
    QFETCH(QByteArray, zone);
    const LocalZone local(zone);
    const QDate today(2031, 5, 14);
    const QDate tomorrow = today.addDays(1);
    GuiTest::PinnedClock clock(QDateTime(today, QTime(13, 30)));
    MainWindow board;
    board.showAsBoard();
    MainWindow desktop;
    QList<MainWindow *> windows{&board, &desktop};
    const QStringList dayHours{"9-14", "10-15", "22-3", "12-24"};
    QList<GuiTest::Planned> events = plannedDay(today, dayHours);
    events.append({0, tomorrow, 8, 9});
    for (MainWindow *window : windows) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        for (const GuiTest::Planned &event : std::as_const(events))
            QVERIFY(GuiTest::add(*window, event));
    }
    QLabel *boardHeading = child<QLabel>(&board, "todayLabel");
    QCOMPARE(boardHeading->text(), "Today, " + dateText(today));
    QCOMPARE(panelHours(board), (QStringList{"9-14", "10-15", "12-24", "22-3"}));
    // The desktop leaves an event that ended before its Accept out, and its
    // row empty, even one that ends in the next day's hours.
    const QStringList desktopHours{"9-14", "10-15", "", "12-24"};
    QCOMPARE(panelHours(desktop), desktopHours);

    clock.moveTo(QDateTime(today, QTime(13, 59, 59)));
    QCOMPARE(panelHours(board), (QStringList{"9-14", "10-15", "12-24", "22-3"}));
    clock.moveTo(QDateTime(today, QTime(14, 0)));
    QTRY_COMPARE(panelHours(board), (QStringList{"10-15", "12-24", "22-3"}));
    clock.moveTo(QDateTime(today, QTime(23, 59, 59)));
    QTRY_COMPARE(panelHours(board), (QStringList{"12-24", "22-3"}));
    clock.moveTo(QDateTime(tomorrow, QTime(0, 0)));
    QTRY_COMPARE(boardHeading->text(), "Today, " + dateText(tomorrow));
    QTRY_COMPARE(panelHours(board), QStringList{"8-9"});

    QCOMPARE(panelHours(desktop), desktopHours);
    QLabel *desktopHeading = child<QLabel>(&desktop, "todayLabel");
    QCOMPARE(desktopHeading->text(), QStringLiteral("Today"));
    QVERIFY(GuiTest::add(desktop, {1, tomorrow, 10, 11}));
    QCOMPARE(panelHours(desktop), (QStringList{"8-9", "10-11"}));
    QCOMPARE(desktopHeading->text(), QStringLiteral("Today"));
}

// Arguments after "--" go to the QApplication, as a user's would go to the
// program; those before it are Qt Test's own.
int main(int argc, char *argv[])
{
    int split = 1;
    while (split < argc && qstrcmp(argv[split], "--") != 0)
        ++split;
    std::vector<char *> applicationArguments{argv[0]};
    for (int i = split + 1; i < argc; ++i)
        applicationArguments.push_back(argv[i]);
    int applicationArgc = int(applicationArguments.size());
    applicationArguments.push_back(nullptr);
    QApplication application(applicationArgc, applicationArguments.data());
    TestMainWindow test;
    return QTest::qExec(&test, split, argv);
}

#include "tst_mainwindow.moc"

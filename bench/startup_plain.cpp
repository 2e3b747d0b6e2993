// The program's start written plainly with stock Qt: its name and window
// icon, the catalogue of event types, and a main window with the same
// widgets, texts, fonts, pictures and sizes, the pictures icons made from
// the compiled-in bundle; quitting once the window has been painted.
//   startup_plain [PICTURE]   (saves what the window shows to PICTURE too)
// Built with PLAIN_SCHEDULE, it is the floor of a start with a kept
// schedule: the same window, with the schedule's rows read first through
// plain Qt SQL into plain structs, as the program reads them before its
// window shows.
//   startup_plainschedule FILE

#include "firstpaint.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <utility>

#ifdef PLAIN_SCHEDULE
#include <QSqlDatabase>
#include <QSqlQuery>

#include <vector>

namespace {

struct Row
{
    qint64 seq;
    QString id;
    QString type;
    QString day;
    qint64 start;
    qint64 end;
    QString location;
};

std::vector<Row> readRows(const QString &aPath)
{
    std::vector<Row> rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "floor");
        database.setDatabaseName(aPath);
        database.open();
        QSqlQuery query(database);
        query.setForwardOnly(true);
        query.exec("SELECT seq, id, type, day, start_hour, end_hour, location FROM event ORDER BY seq");
        while (query.next()) {
            rows.push_back({query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                            query.value(3).toString(), query.value(4).toLongLong(), query.value(5).toLongLong(),
                            query.value(6).toString()});
        }
    }
    QSqlDatabase::removeDatabase("floor");
    return rows;
}

}
#endif

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
#ifdef PLAIN_SCHEDULE
    if (argc != 2)
        return 2;
    const std::vector<Row> rows = readRows(QString::fromLocal8Bit(argv[1]));
    // Its argument is the schedule, not a picture to save.
    argc = 1;
#endif
    QApplication::setApplicationDisplayName("Site Scheduler");
    QGuiApplication::setDesktopFileName("sitescheduler");
    QApplication::setWindowIcon(QIcon(":/icons/sitescheduler.png"));

    QStandardItemModel types;
    types.appendRow(new QStandardItem(QIcon(":/appdata/crane.jpg"), "Heavy lifting"));
    types.appendRow(new QStandardItem(QIcon(":/appdata/pouring.jpg"), "Concrete pouring"));

    QMainWindow window;
    window.setWindowTitle("MainWindow");
    window.resize(603, 285);
    auto *central = new QWidget(&window);
    auto *column = new QVBoxLayout(central);
    column->setSpacing(6);
    column->setContentsMargins(11, 11, 11, 11);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (const auto &[text, picture] : {std::pair{"Add", ":/appdata/add2.bmp"}, std::pair{"View", ":/appdata/view.bmp"},
                                        std::pair{"Quit", ":/appdata/quit.bmp"}}) {
        auto *button = new QPushButton(QIcon(picture), text, central);
        button->setIconSize(QSize(64, 64));
        // The screens that Add and View open are measured on their own.
        if (qstrcmp(text, "Quit") == 0)
            QObject::connect(button, &QPushButton::clicked, &window, &QWidget::close);
        else
            QObject::connect(button, &QPushButton::clicked, &window, [] {});
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    auto *today = new QLabel("Today", central);
    QFont heading("Arial", 16);
    heading.setWeight(QFont::Thin);
    today->setFont(heading);
    column->addWidget(today);
    auto *panel = new QGridLayout;
    panel->setSizeConstraint(QLayout::SetMaximumSize);
    panel->setContentsMargins(0, 0, 9, 0);
    panel->setSpacing(6);
    column->addLayout(panel);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    window.setCentralWidget(central);

    FirstPaint quit(&window, quitOncePainted(&window, argc, argv));
    window.show();
    return QApplication::exec();
}

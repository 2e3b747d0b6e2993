// Each screen, from the moment it is asked for to its first paint, against a
// bare QDialog holding the same kinds of widgets; runs alternate.

#include "adddialog.h"
#include "choosedatesdialog.h"
#include "createeventdialog.h"
#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"
#include "firstpaint.h"
#include "showinfodialog.h"
#include "stats.h"
#include "viewdialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <functional>

namespace {

const int Runs = 21;

// The floor's buttons show a 64 x 64 picture too, drawn once beforehand: the
// toolkit's cost of painting it is part of the floor, loading it is not.
QPushButton *pictureButton(const char *aText, QWidget *aParent)
{
    static const QIcon picture = [] {
        QPixmap tile(64, 64);
        tile.fill(QColor(0xA1, 0xA1, 0xF4));
        return QIcon(tile);
    }();
    auto *button = new QPushButton(picture, aText, aParent);
    button->setIconSize(QSize(64, 64));
    return button;
}

QDialog *bare(const std::function<void(QDialog *, QVBoxLayout *)> &aFill)
{
    auto *dialog = new QDialog;
    auto *column = new QVBoxLayout(dialog);
    auto *row = new QHBoxLayout;
    row->addWidget(pictureButton("Back", dialog));
    column->addLayout(row);
    aFill(dialog, column);
    return dialog;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    EventModel catalogue(nullptr);
    catalogue.addEvent(QIcon(":appdata/crane.jpg"), "Heavy lifting");
    catalogue.addEvent(QIcon(":appdata/pouring.jpg"), "Concrete pouring");
    Event event;
    event.setEventType(catalogue.model()->index(0, 0));
    event.setDate(QDate(2031, 5, 14));
    event.setTime(9, 17);
    EventStorage storage;
    storage.addEvent(&event);
    QStandardItemModel bareTypes;
    QPixmap typePicture(64, 64);
    typePicture.fill(Qt::gray);
    bareTypes.appendRow(new QStandardItem(QIcon(typePicture), "Heavy lifting"));
    bareTypes.appendRow(new QStandardItem(QIcon(typePicture), "Concrete pouring"));

    struct Screen
    {
        const char *name;
        std::function<QDialog *()> program;
        std::function<QDialog *()> floor;
    };
    const QList<Screen> screens{
        {"event-type picker", [&] { return new AddDialog(&catalogue, &event); },
         [&] {
             return bare([&](QDialog *d, QVBoxLayout *c) {
                 c->addWidget(new QLabel("Add Event", d));
                 auto *list = new QListView(d);
                 list->setModel(&bareTypes);
                 list->setViewMode(QListView::IconMode);
                 c->addWidget(list);
             });
         }},
        {"date picker", [&] { return new ChooseDatesDialog(&event); },
         [] { return bare([](QDialog *d, QVBoxLayout *c) { c->addWidget(new QCalendarWidget(d)); }); }},
        {"time editor", [&] { return new CreateEventDialog(&event); },
         [] {
             return bare([](QDialog *d, QVBoxLayout *c) {
                 c->addWidget(pictureButton("Accept", d));
                 for (const char *text : {"Select time", "date", "type", "Start Time", "End Time"})
                     c->addWidget(new QLabel(text, d));
                 for (int i = 0; i < 2; ++i) {
                     c->addWidget(new QTimeEdit(d));
                     c->addWidget(new QSlider(Qt::Horizontal, d));
                 }
             });
         }},
        {"calendar overview", [&] { return new ViewDialog(&storage); },
         [] { return bare([](QDialog *d, QVBoxLayout *c) { c->addWidget(new QCalendarWidget(d)); }); }},
        {"day details", [&] { return new ShowInfoDialog(storage.dayEvents(event.date())); },
         [] {
             return bare([](QDialog *d, QVBoxLayout *c) {
                 c->addWidget(new QLabel("14.5.2031", d));
                 c->addWidget(new QLabel("9-17  Heavy lifting\n", d));
             });
         }},
    };
    for (const Screen &screen : screens) {
        msToFirstPaint(screen.program);
        msToFirstPaint(screen.floor);
        QList<double> program, floor;
        for (int i = 0; i < Runs; ++i) {
            program << msToFirstPaint(screen.program);
            floor << msToFirstPaint(screen.floor);
        }
        Stats::row(QStringLiteral("%1 to first paint, ms").arg(screen.name), Stats::median(program),
                   Stats::median(floor), Stats::spread(program), 1.20);
    }
    return 0;
}

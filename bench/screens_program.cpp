// The program's own screens, built as the program builds them, on one
// stored event of 14 May 2031.
//   screens_program SCREEN RUNS

#include "adddialog.h"
#include "choosedatesdialog.h"
#include "createeventdialog.h"
#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"
#include "pictures/iconcachestyle.h"
#include "pictures/picture.h"
#include "screenopening.h"
#include "showinfodialog.h"
#include "viewdialog.h"

#include <QApplication>
#include <QStandardItemModel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    IconCacheStyle::install();
    // The locals below are declared in order of use, so the storage goes first at the end, then
    // the event, then the catalogue.
    EventModel catalogue(nullptr);
    catalogue.addEvent(Picture::icon(":appdata/crane.jpg"), "Heavy lifting");
    catalogue.addEvent(Picture::icon(":appdata/pouring.jpg"), "Concrete pouring");
    Event event;
    // Row 0 is "Heavy lifting", the first type added. The row must exist before its index is
    // taken, or the index is invalid.
    event.setEventType(catalogue.model()->index(0, 0));
    event.setDate(QDate(2031, 5, 14));
    event.setTime(9, 17);
    EventStorage storage;
    storage.addEvent(&event);
    // The makers hold references to these locals, which is sound because openScreens has deleted
    // its dialogs by the time it returns. The day details ask the storage for the day's events
    // anew at each opening.
    return openScreens(argc, argv,
                       {
                           {"event-type picker", [&] { return new AddDialog(&catalogue, &event); }},
                           {"date picker", [&] { return new ChooseDatesDialog(&event); }},
                           {"time editor", [&] { return new CreateEventDialog(&event); }},
                           {"calendar overview", [&] { return new ViewDialog(&storage); }},
                           {"day details", [&] { return new ShowInfoDialog(storage.dayEvents(event.date())); }},
                       });
}

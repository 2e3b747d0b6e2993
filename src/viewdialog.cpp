#include "viewdialog.h"
#include "ui_viewdialog.h"

#include "clock.h"
#include "event.h"
#include "eventstorage.h"
#include "pictures/picture.h"
#include "showinfodialog.h"

#include <QAbstractItemView>
#include <QPalette>
#include <QSet>
#include <QTextCharFormat>

#include <utility>

ViewDialog::ViewDialog(EventStorage *aStorage, QWidget *parent) : ViewDialog(aStorage, nullptr, parent)
{
}

ViewDialog::ViewDialog(EventStorage *aStorage, EventEditor *aEditor, QWidget *parent)
    : ViewDialog(aStorage, aEditor, DayOrder::OfAdding, parent)
{
}

ViewDialog::ViewDialog(EventStorage *aStorage, EventEditor *aEditor, DayOrder aOrder, QWidget *parent)
    : QDialog(parent), form(new Ui_ViewDialog), storage(aStorage), editor(aEditor), order(aOrder)
{
    form->setupUi(this);
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);
    // The form names a file beside the working directory, which need not
    // exist; the button always shows the compiled-in picture.
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
    // The toolkit's calendar opens on the machine's today; the program's own
    // is the one today's mark follows.
    form->calendarWidget->setSelectedDate(Clock::now().date());
    fillCalendar(storage);
    connect(form->calendarWidget, &QCalendarWidget::clicked, this, &ViewDialog::viewDay);
    keepSelectedDayGround();
    connect(form->calendarWidget, &QCalendarWidget::selectionChanged, this, &ViewDialog::keepSelectedDayGround);
}

ViewDialog::~ViewDialog()
{
    delete form;
}

void ViewDialog::fillCalendar(EventStorage *aStorage)
{
    // Each day is marked once, however many events it holds.
    QSet<QDate> days;
    const int count = aStorage->size();
    for (int i = 0; i < count; ++i)
        days.insert(aStorage->eventAt(i)->date());
    for (const QDate &date : std::as_const(days)) {
        // The calendar paints a day's ground in its format's brush colour.
        QBrush brush;
        brush.setColor(Qt::green);
        QTextCharFormat format = form->calendarWidget->dateTextFormat(date);
        format.setProperty(QTextFormat::BackgroundBrush, brush);
        form->calendarWidget->setDateTextFormat(date, format);
    }
}

// The calendar paints the selected day in the selection colour instead of
// its own ground, which would hide the mark of the day it opens on (today)
// and of the day tapped last. While a marked day is selected, the day grid
// selects in that day's ground, and writes the number in the selection
// colour so that the selection still shows.
void ViewDialog::keepSelectedDayGround()
{
    QCalendarWidget *calendar = form->calendarWidget;
    QPalette palette = calendar->palette();
    const QTextCharFormat format = calendar->dateTextFormat(calendar->selectedDate());
    if (format.hasProperty(QTextFormat::BackgroundBrush)) {
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::Highlight, format.background().color());
    }
    calendar->findChild<QAbstractItemView *>()->setPalette(palette);
}

void ViewDialog::viewDay(QDate date)
{
    if (storage->size() <= 0 || !storage->dateHasEvent(date))
        return;
    details = new ShowInfoDialog(storage->dayEvents(date), editor, order, this);
    details->exec();
    std::exchange(details, nullptr)->deleteLater();
    if (editor)
        refillCalendar();
}

void ViewDialog::showEventsAnew()
{
    refillCalendar();
    if (details)
        details->listDayAnew();
}

void ViewDialog::refillCalendar()
{
    // Days whose events were removed or moved lose their marks.
    form->calendarWidget->setDateTextFormat(QDate(), QTextCharFormat());
    fillCalendar(storage);
    keepSelectedDayGround();
}

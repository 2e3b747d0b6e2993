// The screens written plainly with stock Qt, the floor the program's own are
// held to: the same widgets, texts, fonts, pictures and sizes, each picture
// an icon made from the compiled-in bundle whenever a screen is built, as a
// program without a picture cache of its own would make it.
//   screens_plain SCREEN RUNS

#include "screenopening.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The day marked in the calendar overview. The labels repeat it as fixed text, 14.5.2031, so a
// change here must be made there too.
const QDate EventDay(2031, 5, 14);

// The dialog gets no parent, so the caller owns it and must delete it.
QDialog *dialog(const char *aTitle, int aWidth, int aHeight)
{
    auto *screen = new QDialog;
    screen->setWindowTitle(aTitle);
    screen->resize(aWidth, aHeight);
    return screen;
}

// The icon size is an upper bound: Qt scales a larger picture down to fit 64 x 64 but does not
// enlarge a smaller one.
QPushButton *pictureButton(const char *aText, const char *aPicture, QDialog *aScreen)
{
    auto *button = new QPushButton(QIcon(aPicture), aText, aScreen);
    button->setIconSize(QSize(64, 64));
    return button;
}

QPushButton *backButton(QDialog *aScreen)
{
    QPushButton *back = pictureButton("Back", ":/appdata/back.jpg", aScreen);
    QObject::connect(back, &QPushButton::clicked, aScreen, &QDialog::reject);
    return back;
}

// Takes the spare width of a row, so what is added before it stays left and what is added after it
// goes right. The layout owns the item.
void addWideGap(QBoxLayout *aRow)
{
    aRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void addTallGap(QBoxLayout *aColumn)
{
    aColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// The view only borrows aTypes, which must outlive the dialog.
QDialog *typePicker(QStandardItemModel *aTypes)
{
    QDialog *screen = dialog("Add", 400, 300);
    auto *column = new QVBoxLayout(screen);
    auto *top = new QHBoxLayout;
    addWideGap(top);
    top->addWidget(backButton(screen));
    column->addLayout(top);
    column->addWidget(new QLabel("Add Event", screen));
    auto *list = new QListView(screen);
    list->setModel(aTypes);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click would otherwise open an editor on the item, while here it is to accept the
    // dialog.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setViewMode(QListView::IconMode);
    QObject::connect(list, &QListView::doubleClicked, screen, &QDialog::accept);
    column->addWidget(list);
    addTallGap(column);
    return screen;
}

QDialog *datePicker()
{
    QDialog *screen = dialog("Dialog", 361, 300);
    auto *column = new QVBoxLayout(screen);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel("Select date", screen));
    addWideGap(top);
    top->addWidget(backButton(screen));
    column->addLayout(top);
    auto *calendar = new QCalendarWidget(screen);
    QObject::connect(calendar, &QCalendarWidget::clicked, screen, &QDialog::accept);
    column->addWidget(calendar);
    return screen;
}

// The edit and the slider each follow the other. This does not loop, because neither signals when
// set to the value it already has: moving the slider to 15 sets the edit to 15:00, which sets the
// slider to 15 again, and there it ends.
void addHourRow(QVBoxLayout *aColumn, const char *aHeading, QDialog *aScreen)
{
    aColumn->addWidget(new QLabel(aHeading, aScreen));
    auto *row = new QHBoxLayout;
    auto *edit = new QTimeEdit(QTime(12, 0), aScreen);
    edit->setDisplayFormat("h:mm");
    auto *slider = new QSlider(Qt::Horizontal, aScreen);
    slider->setMaximum(24);
    // Both start at 12 before they are connected, so setting them up triggers neither handler.
    slider->setValue(12);
    QObject::connect(edit, &QTimeEdit::timeChanged, slider, [slider](QTime aTime) { slider->setValue(aTime.hour()); });
    // QTime has no hour 24, so the slider's last position is passed on as 0:00.
    QObject::connect(slider, &QSlider::valueChanged, edit, [edit](int aHour) { edit->setTime(QTime(aHour % 24, 0)); });
    row->addWidget(edit);
    row->addWidget(slider);
    aColumn->addLayout(row);
    addTallGap(aColumn);
}

QDialog *timeEditor()
{
    QDialog *screen = dialog("Dialog", 423, 282);
    auto *column = new QVBoxLayout(screen);
    auto *top = new QHBoxLayout;
    QPushButton *accept = pictureButton("Accept", ":/appdata/accept.jpg", screen);
    QObject::connect(accept, &QPushButton::clicked, screen, &QDialog::accept);
    top->addWidget(accept);
    addWideGap(top);
    top->addWidget(backButton(screen));
    column->addLayout(top);
    column->addWidget(new QLabel("Select time for your event", screen));
    auto *chosen = new QHBoxLayout;
    chosen->addWidget(new QLabel("14.5.2031", screen));
    chosen->addWidget(new QLabel("Heavy lifting", screen));
    column->addLayout(chosen);
    addHourRow(column, "Start Time", screen);
    addHourRow(column, "End Time", screen);
    return screen;
}

// A marked day keeps its green while selected; the number then takes the
// selection's colour.
void showSelectedGround(QCalendarWidget *aCalendar)
{
    // Starts from the calendar's own palette, which is never changed here, rather than from the
    // view's. Choosing an unmarked day therefore brings the usual selection colours back.
    QPalette palette = aCalendar->palette();
    const QTextCharFormat format = aCalendar->dateTextFormat(aCalendar->selectedDate());
    // A day without a mark has no background property, and the colour of its empty brush would be
    // black.
    if (format.hasProperty(QTextFormat::BackgroundBrush)) {
        // Must come before the next line, which overwrites the highlight colour read here. On a
        // selected 14.5.2031 the ground becomes green and the number takes the former highlight
        // colour.
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::Highlight, format.background().color());
    }
    // The days are drawn by an item view inside the calendar, so the palette is set on that view
    // alone.
    aCalendar->findChild<QAbstractItemView *>()->setPalette(palette);
}

QDialog *calendarOverview()
{
    QDialog *screen = dialog("Dialog", 400, 300);
    auto *column = new QVBoxLayout(screen);
    auto *top = new QHBoxLayout;
    addWideGap(top);
    QPushButton *back = backButton(screen);
    back->setMouseTracking(true);
    top->addWidget(back);
    column->addLayout(top);
    auto *calendar = new QCalendarWidget(screen);
    QTextCharFormat marked;
    marked.setBackground(Qt::green);
    calendar->setDateTextFormat(EventDay, marked);
    // The day selected at the start sends no selectionChanged, so the first call is made by hand,
    // after the mark is set so that it can be found.
    showSelectedGround(calendar);
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, calendar,
                     [calendar] { showSelectedGround(calendar); });
    QObject::connect(calendar, &QCalendarWidget::clicked, screen, &QDialog::accept);
    column->addWidget(calendar);
    return screen;
}

QDialog *dayDetails()
{
    QDialog *screen = dialog("Dialog", 400, 300);
    auto *column = new QVBoxLayout(screen);
    auto *top = new QHBoxLayout;
    auto *day = new QLabel("14.5.2031", screen);
    // Qt substitutes another font where this one is not installed.
    day->setFont(QFont("Andale Mono", 16));
    top->addWidget(day);
    addWideGap(top);
    top->addWidget(backButton(screen));
    column->addLayout(top);
    column->addWidget(new QLabel("9-17  Heavy lifting\n", screen));
    addTallGap(column);
    return screen;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Unlike the button pictures, these icons are made once and serve every opening of the picker.
    QStandardItemModel types;
    types.appendRow(new QStandardItem(QIcon(":/appdata/crane.jpg"), "Heavy lifting"));
    types.appendRow(new QStandardItem(QIcon(":/appdata/pouring.jpg"), "Concrete pouring"));
    return openScreens(argc, argv,
                       {
                           {"event-type picker", [&] { return typePicker(&types); }},
                           {"date picker", datePicker},
                           {"time editor", timeEditor},
                           {"calendar overview", calendarOverview},
                           {"day details", dayDetails},
                       });
}

// The toolkit's bare floors for the screens: a dialog holding the same kinds
// of widgets as each screen, and nothing else.
//   screens_bare SCREEN RUNS

#include "screenopening.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The buttons show a 64 x 64 picture too, drawn once beforehand: the
// toolkit's cost of painting it is part of the floor, loading it is not.
QPushButton *pictureButton(const char *aText, QWidget *aParent)
{
    // Made on the first call and shared afterwards. It can't be a global, because a QPixmap needs
    // the application object to exist first. The first warm-up opening pays for drawing it, so the
    // timed ones don't.
    static const QIcon picture = [] {
        QPixmap tile(64, 64);
        tile.fill(QColor(0xA1, 0xA1, 0xF4));
        return QIcon(tile);
    }();
    auto *button = new QPushButton(picture, aText, aParent);
    button->setIconSize(QSize(64, 64));
    return button;
}

// The frame common to the screens: a column whose first row holds the Back button, with the rest
// added by aFill. The dialog has no parent, so whoever opens it must delete it, which deletes its
// widgets too.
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
    // Filled once, before any opening, so that building the model is not timed. The list view does
    // not take ownership of it; it outlives the dialogs because openScreens deletes each one
    // before it returns.
    QStandardItemModel types;
    QPixmap typePicture(64, 64);
    typePicture.fill(Qt::gray);
    types.appendRow(new QStandardItem(QIcon(typePicture), "Heavy lifting"));
    types.appendRow(new QStandardItem(QIcon(typePicture), "Concrete pouring"));
    // One maker serves both the date picker and the calendar overview, since at this level both
    // are a Back button over a calendar.
    const auto calendar = [] { return bare([](QDialog *d, QVBoxLayout *c) { c->addWidget(new QCalendarWidget(d)); }); };
    return openScreens(argc, argv,
                       {
                           {"event-type picker",
                            [&] {
                                return bare([&](QDialog *d, QVBoxLayout *c) {
                                    c->addWidget(new QLabel("Add Event", d));
                                    auto *list = new QListView(d);
                                    list->setModel(&types);
                                    list->setViewMode(QListView::IconMode);
                                    c->addWidget(list);
                                });
                            }},
                           {"date picker", calendar},
                           {"time editor",
                            [] {
                                return bare([](QDialog *d, QVBoxLayout *c) {
                                    c->addWidget(pictureButton("Accept", d));
                                    for (const char *text : {"Select time", "date", "type", "Start Time", "End Time"})
                                        c->addWidget(new QLabel(text, d));
                                    // One edit and one slider for each of the two times. They are
                                    // not connected to each other, so the floor holds the cost of
                                    // the widgets and none for keeping them in step.
                                    for (int i = 0; i < 2; ++i) {
                                        c->addWidget(new QTimeEdit(d));
                                        c->addWidget(new QSlider(Qt::Horizontal, d));
                                    }
                                });
                            }},
                           {"calendar overview", calendar},
                           {"day details",
                            [] {
                                return bare([](QDialog *d, QVBoxLayout *c) {
                                    c->addWidget(new QLabel("14.5.2031", d));
                                    c->addWidget(new QLabel("9-17  Heavy lifting\n", d));
                                });
                            }},
                       });
}

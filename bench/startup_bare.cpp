// The toolkit's floor: a main window of the program's size with three plain
// text buttons and a label, and nothing else, quitting once painted.
//   startup_bare [PICTURE]   (saves what the window shows to PICTURE too)

#include "firstpaint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(603, 285);
    auto *central = new QWidget(&window);
    auto *column = new QVBoxLayout(central);
    auto *row = new QHBoxLayout;
    for (const char *text : {"Add", "View", "Quit"})
        row->addWidget(new QPushButton(text, central));
    column->addLayout(row);
    column->addWidget(new QLabel("Today", central));
    window.setCentralWidget(central);
    FirstPaint quit(&window, quitOncePainted(&window, argc, argv));
    window.show();
    return QApplication::exec();
}

// The program as its main() starts it, quitting once the main window has
// been painted.
//   startup_program [PICTURE]   (saves what the window shows to PICTURE too)

#include "firstpaint.h"
#include "mainwindow.h"
#include "pictures/iconcachestyle.h"
#include "platform/appidentity.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    IconCacheStyle::install();
    AppIdentity::apply();
    MainWindow window(nullptr);
    FirstPaint quit(&window, quitOncePainted(&window, argc, argv));
    window.show();
    return QApplication::exec();
}

// The program as its main() starts it, command line and kept schedule
// included, quitting once the main window has been painted.
//   startup_schedule [--schedule FILE]

#include "firstpaint.h"
#include "mainwindow.h"
#include "platform/appidentity.h"
#include "platform/commandline.h"
#include "schedule/schedulefile.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    AppIdentity::apply();
    const CommandLine options(QApplication::arguments());
    std::unique_ptr<ScheduleFile> schedule;
    MainWindow window(nullptr);
    if (!options.schedulePath().isEmpty()) {
        schedule = std::make_unique<ScheduleFile>(options.schedulePath());
        window.keepIn(schedule.get());
    }
    // Its arguments are the schedule's, not a picture to save.
    FirstPaint quit(&window, quitOncePainted(&window, 1, argv));
    window.show();
    return QApplication::exec();
}

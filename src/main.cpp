#include "kiosk/kioskmode.h"
#include "mainwindow.h"
#include "pictures/iconcachestyle.h"
#include "platform/appidentity.h"
#include "platform/commandline.h"
#include "platform/unixsignals.h"
#include "schedule/schedulefile.h"
#include "schedule/schedulepath.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    IconCacheStyle::install();
    AppIdentity::apply();
    const UnixSignals termination(nullptr);
    const CommandLine options(QApplication::arguments());
    // A path that cannot hold a schedule is refused before anything shows,
    // and before anything is opened, made or moved there.
    if (!options.schedulePath().isEmpty()) {
        const SchedulePath place(options.schedulePath());
        if (!place.refusal().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(place.refusal()));
            return 2;
        }
    }
    std::unique_ptr<KioskMode> kiosk;
    if (options.kiosk())
        kiosk = std::make_unique<KioskMode>(QGuiApplication::primaryScreen());
    std::unique_ptr<ScheduleFile> schedule;
    MainWindow window(nullptr);
    if (kiosk) {
        window.askBeforeLeaving();
        window.showAsBoard();
    }
    if (!options.schedulePath().isEmpty()) {
        schedule = std::make_unique<ScheduleFile>(options.schedulePath());
        window.keepIn(schedule.get());
    }
    window.show();
    return QApplication::exec();
}

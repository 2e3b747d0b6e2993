// The program as its main() starts it with --schedule FILE and, when given,
// --share URL: the share's settings read before the window, and its client,
// engine and shared schedule set up in the turn after the window's first
// paint. It quits once painted, and with --share once the sharing has been
// set up too, so that what it does right after the paint is counted.
// Built as startup_sharepaint, it quits once painted with --share too, and
// so counts what sharing adds before the first paint alone.
//   startup_share --schedule FILE [--share URL]

#include "firstpaint.h"
#include "mainwindow.h"
#include "platform/appidentity.h"
#include "platform/commandline.h"
#include "platform/whenpainted.h"
#include "schedule/schedulefile.h"
#include "share/caldavclient.h"
#include "share/sharesettings.h"
#include "share/sharesync.h"

#include <QApplication>
#include <QSslCertificate>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

bool readShareSettings(const CommandLine &aOptions, ShareSettings *aSettings)
{
    bool read = aSettings->setAddress(aOptions.shareAddress());
    if (read && !aOptions.sharePasswordFile().isEmpty())
        read = aSettings->readPassword(aOptions.sharePasswordFile());
    else if (read && !qEnvironmentVariableIsEmpty("CREDENTIALS_DIRECTORY"))
        read = aSettings->readCredential();
    if (!read) {
        std::fprintf(stderr, "startup_share: %s\n", qPrintable(aSettings->error()));
        return false;
    }
    if (!aOptions.shareCaFile().isEmpty() && QSslCertificate::fromPath(aOptions.shareCaFile()).isEmpty()) {
        std::fprintf(stderr, "startup_share: %s holds no certificate to trust.\n", qPrintable(aOptions.shareCaFile()));
        return false;
    }
    return true;
}

}

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    AppIdentity::apply();
    const CommandLine options(QApplication::arguments());
    ShareSettings shareSettings;
    if (!options.shareAddress().isEmpty() && !readShareSettings(options, &shareSettings))
        return 2;
    std::unique_ptr<ScheduleFile> schedule;
    std::unique_ptr<CalDavClient> client;
    std::unique_ptr<ShareSync> sync;
    MainWindow window(nullptr);
    if (!options.schedulePath().isEmpty()) {
        schedule = std::make_unique<ScheduleFile>(options.schedulePath());
        window.keepIn(schedule.get());
    }
    // Its arguments are the schedule's, not a picture to save.
    const std::function<void()> quit = quitOncePainted(&window, 1, argv);
    std::unique_ptr<FirstPaint> painted;
#ifdef FIRST_PAINT_ONLY
    painted = std::make_unique<FirstPaint>(&window, quit);
#else
    if (!options.shareAddress().isEmpty() && schedule && schedule->isKeeping()) {
        new WhenPainted(&window, [&] {
            client = std::make_unique<CalDavClient>(shareSettings.collection(), shareSettings.userName(),
                                                    shareSettings.password());
            if (!options.shareCaFile().isEmpty())
                client->setCaFile(options.shareCaFile());
            sync = std::make_unique<ShareSync>(schedule->sqlDatabase(), client.get());
            sync->setInterval(options.shareInterval());
            QTimer::singleShot(0, &window, [&] {
                window.shareThrough(sync.get());
                QTimer::singleShot(0, sync.get(), &ShareSync::start);
                QTimer::singleShot(0, &window, quit);
            });
        });
    } else {
        painted = std::make_unique<FirstPaint>(&window, quit);
    }
#endif
    window.show();
    return QApplication::exec();
}

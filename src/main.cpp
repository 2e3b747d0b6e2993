#include "kiosk/kioskmode.h"
#include "mainwindow.h"
#include "pictures/iconcachestyle.h"
#include "platform/appidentity.h"
#include "platform/commandline.h"
#include "platform/unixsignals.h"
#include "platform/whenpainted.h"
#include "schedule/schedulefile.h"
#include "schedule/schedulepath.h"
#include "share/caldavclient.h"
#include "share/sharequeue.h"
#include "share/sharesettings.h"
#include "share/sharesync.h"

#include <QApplication>
#include <QScreen>
#include <QSslCertificate>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Where and as whom to share, read before anything shows; false, with the
// reason said, for settings that cannot work.
bool readShareSettings(const CommandLine &aOptions, ShareSettings *aSettings)
{
    bool read = aSettings->setAddress(aOptions.shareAddress());
    // The kiosk's service hands the password over as a credential; on a
    // desktop it is in a file that the command line names. A collection
    // that asks for none may be shared without.
    if (read && !aOptions.sharePasswordFile().isEmpty())
        read = aSettings->readPassword(aOptions.sharePasswordFile());
    else if (read && !qEnvironmentVariableIsEmpty("CREDENTIALS_DIRECTORY"))
        read = aSettings->readCredential();
    if (!read) {
        std::fprintf(stderr, "sitescheduler: %s\n", qPrintable(aSettings->error()));
        return false;
    }
    if (!aOptions.shareCaFile().isEmpty() && QSslCertificate::fromPath(aOptions.shareCaFile()).isEmpty()) {
        std::fprintf(stderr, "sitescheduler: %s holds no certificate to trust.\n", qPrintable(aOptions.shareCaFile()));
        return false;
    }
    return true;
}

} // namespace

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
    ShareSettings shareSettings;
    if (!options.shareAddress().isEmpty() && !readShareSettings(options, &shareSettings))
        return 2;
    std::unique_ptr<KioskMode> kiosk;
    if (options.kiosk())
        kiosk = std::make_unique<KioskMode>(QGuiApplication::primaryScreen());
    std::unique_ptr<ScheduleFile> schedule;
    std::unique_ptr<CalDavClient> client;
    std::unique_ptr<ShareSync> sync;
    std::unique_ptr<ShareQueue> queue;
    MainWindow window(nullptr);
    if (kiosk) {
        window.askBeforeLeaving();
        window.showAsBoard();
    }
    if (!options.schedulePath().isEmpty()) {
        schedule = std::make_unique<ScheduleFile>(options.schedulePath());
        window.keepIn(schedule.get());
    }
    // Nothing of sharing comes before the window's first sight of the
    // schedule, and none of it waits for the network.
    if (!options.shareAddress().isEmpty() && schedule->isKeeping()) {
        new WhenPainted(&window, [&] {
            client = std::make_unique<CalDavClient>(shareSettings.collection(), shareSettings.userName(),
                                                    shareSettings.password());
            if (!options.shareCaFile().isEmpty())
                client->setCaFile(options.shareCaFile());
            sync = std::make_unique<ShareSync>(schedule->sqlDatabase(), client.get());
            sync->setInterval(options.shareInterval());
            // Each in a turn of its own: the engine's set-up reads the file's
            // tables of the share, the shared events' load their names, and
            // the first sync what the file knows of the server.
            QTimer::singleShot(0, &window, [&] {
                window.shareThrough(sync.get());
                QTimer::singleShot(0, sync.get(), &ShareSync::start);
            });
        });
    } else if (options.shareAddress().isEmpty() && schedule && schedule->isKeeping()) {
        // A file shared before keeps its queue while it is not shared, so
        // that what the person does now is sent once it is shared again.
        new WhenPainted(&window, [&] { queue = ShareQueue::ofSharedFile(schedule.get()); });
    } else if (!options.shareAddress().isEmpty()) {
        // What would be shared is what the file keeps: the window has said
        // why it keeps nothing, and the journal is told that nothing is
        // shared.
        std::fprintf(stderr, "sitescheduler: the schedule is not shared, since it is not kept.\n");
    }
    window.show();
    return QApplication::exec();
}

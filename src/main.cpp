#include "appidentity.h"
#include "kioskmode.h"
#include "mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    AppIdentity::apply();

    // Arguments the program does not know are left alone, as before.
    QCommandLineParser parser;
    const QCommandLineOption kioskOption("kiosk", "One screen at a time, full-screen, sized for a gloved finger.");
    parser.addOption(kioskOption);
    parser.parse(QCoreApplication::arguments());
    std::unique_ptr<KioskMode> kiosk;
    if (parser.isSet(kioskOption))
        kiosk = std::make_unique<KioskMode>(QGuiApplication::primaryScreen());

    MainWindow window(nullptr);
    window.show();
    return QApplication::exec();
}

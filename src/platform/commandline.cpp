#include "platform/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

CommandLine::CommandLine(const QStringList &aArguments)
{
    QCoreApplication::setApplicationVersion(QStringLiteral(SITESCHEDULER_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Schedules work events on a construction site."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption scheduleOption(
        QStringLiteral("schedule"),
        QCoreApplication::translate(
            "CommandLine",
            "Keeps the events in <file>, so that they are there at the next start. <file> must be a schedule, an "
            "empty file or a new name in a folder that exists; anything else (a folder, a pipe, a device, a file "
            "that is not an SQLite database) is refused with status 2. A symbolic link is followed only to a "
            "regular file of the user's own."),
        QCoreApplication::translate("CommandLine", "file"));
    parser.addOption(scheduleOption);
    const QCommandLineOption kioskOption(
        QStringLiteral("kiosk"),
        QCoreApplication::translate("CommandLine", "One screen at a time, full-screen, sized for a gloved finger."));
    parser.addOption(kioskOption);
    // Unknown options are no error; an option of ours without its value is.
    if (!parser.parse(aArguments) && parser.unknownOptionNames().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        std::exit(2);
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp();
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    schedule = parser.value(scheduleOption);
    kioskMode = parser.isSet(kioskOption);
}

QString CommandLine::schedulePath() const
{
    return schedule;
}

bool CommandLine::kiosk() const
{
    return kioskMode;
}

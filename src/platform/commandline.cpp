#include "platform/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the program before any window, with the status that the shell's
// conventions give a misused command.
[[noreturn]] void refuse(const QString &aWhy)
{
    std::fprintf(
        stderr, "%s\n",
        qPrintable(
            QCoreApplication::translate("CommandLine", "sitescheduler: %1. See sitescheduler --help.").arg(aWhy)));
    std::exit(2);
}

// The unknown option aName as it stood on the command line.
QString asTyped(const QString &aName, const QStringList &aArguments)
{
    for (const QString &argument : aArguments.mid(1)) {
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1).section('=', 0, 0);
        if (argument.startsWith('-') && name == aName)
            return argument.section('=', 0, 0);
    }
    return QStringLiteral("--") + aName;
}

} // namespace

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
    const QCommandLineOption shareOption(
        QStringLiteral("share"),
        QCoreApplication::translate(
            "CommandLine",
            "Shares the schedule with the CalDAV calendar collection at <url>, such as "
            "https://crane@office.example/dav/site/: the events made here are sent there, and those made elsewhere "
            "are shown here. <url> may hold the user's name, never the password, and is https, or plain http to "
            "this machine only. Needs --schedule, which keeps what is still to be sent while the server cannot be "
            "reached. Without --share nothing is sent or fetched."),
        QCoreApplication::translate("CommandLine", "url"));
    parser.addOption(shareOption);
    const QCommandLineOption passwordFileOption(
        QStringLiteral("share-password-file"),
        QCoreApplication::translate(
            "CommandLine",
            "Reads the password for --share from <file>, which only its owner may read (made with install -m 600, "
            "say). Without it the password comes from systemd's credential share-password, as in the kiosk."),
        QCoreApplication::translate("CommandLine", "file"));
    parser.addOption(passwordFileOption);
    const QCommandLineOption caFileOption(
        QStringLiteral("share-ca-file"),
        QCoreApplication::translate("CommandLine",
                                    "Trusts the certificates in the PEM file <file> for the server of --share, in "
                                    "place of the system's."),
        QCoreApplication::translate("CommandLine", "file"));
    parser.addOption(caFileOption);
    const QCommandLineOption intervalOption(
        QStringLiteral("share-interval"),
        QCoreApplication::translate("CommandLine",
                                    "Waits <seconds> between one sync with the server of --share and the next: a "
                                    "whole number from 5 to 86400, 60 unless given."),
        QCoreApplication::translate("CommandLine", "seconds"));
    parser.addOption(intervalOption);
    // "-kiosk" is read as the word it is, not as the letters -k -i -o -s -k,
    // so that a refusal names what was typed.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option of ours without its value is an error at once; an unknown
    // one only after --help and --version have had their say.
    if (!parser.parse(aArguments) && parser.unknownOptionNames().isEmpty()) {
        QString why = parser.errorText();
        if (why.endsWith('.'))
            why.chop(1);
        refuse(why);
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp();
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // A misspelt option would otherwise start the program without what it
    // asked for: with nothing kept, say, and every event gone at Quit. The
    // toolkit has taken its own options (-platform and the rest) by now.
    if (!parser.unknownOptionNames().isEmpty())
        refuse(QCoreApplication::translate("CommandLine", "unknown option %1")
                   .arg(asTyped(parser.unknownOptionNames().constFirst(), aArguments)));
    if (!parser.positionalArguments().isEmpty())
        refuse(QCoreApplication::translate("CommandLine", "unexpected argument %1")
                   .arg(parser.positionalArguments().constFirst()));
    schedule = parser.value(scheduleOption);
    kioskMode = parser.isSet(kioskOption);
    // An option of sharing given without --share would be dropped without a
    // word, and the board keep to itself while meant to share.
    for (const QCommandLineOption &option : {passwordFileOption, caFileOption, intervalOption}) {
        if (parser.isSet(option) && !parser.isSet(shareOption))
            refuse(QCoreApplication::translate("CommandLine", "--%1 needs --share <url>")
                       .arg(option.names().constFirst()));
    }
    // An empty one would be taken for none: an empty password file, for
    // the kiosk's credential.
    for (const QCommandLineOption &option : {shareOption, passwordFileOption, caFileOption, intervalOption}) {
        if (parser.isSet(option) && parser.value(option).isEmpty())
            refuse(QCoreApplication::translate("CommandLine", "--%1 is given an empty value")
                       .arg(option.names().constFirst()));
    }
    share = parser.value(shareOption);
    passwordFile = parser.value(passwordFileOption);
    caFile = parser.value(caFileOption);
    // What is still to be sent, and what the server last held, are kept in
    // the schedule file: without one a restart would lose both.
    if (!share.isEmpty() && schedule.isEmpty())
        refuse(QCoreApplication::translate("CommandLine",
                                           "--share needs --schedule <file>, which keeps what is still to be sent"));
    if (parser.isSet(intervalOption)) {
        const QString seconds = parser.value(intervalOption);
        // Digits only: toInt() would take " 60" and "+60" too.
        bool whole = seconds.contains(QRegularExpression(QStringLiteral("^[0-9]{1,5}$")));
        const int value = whole ? seconds.toInt(&whole) : 0;
        if (!whole || value < 5 || value > 86400)
            refuse(QCoreApplication::translate("CommandLine",
                                               "--share-interval takes a whole number of seconds from 5 to 86400, "
                                               "not %1")
                       .arg(seconds));
        interval = value * 1000;
    }
}

QString CommandLine::schedulePath() const
{
    return schedule;
}

bool CommandLine::kiosk() const
{
    return kioskMode;
}

QString CommandLine::shareAddress() const
{
    return share;
}

QString CommandLine::sharePasswordFile() const
{
    return passwordFile;
}

QString CommandLine::shareCaFile() const
{
    return caFile;
}

int CommandLine::shareInterval() const
{
    return interval;
}

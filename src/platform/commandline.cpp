#include "platform/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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
}

QString CommandLine::schedulePath() const
{
    return schedule;
}

bool CommandLine::kiosk() const
{
    return kioskMode;
}

#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QString>
#include <QStringList>

// The program's own options, read once the toolkit has taken its own.
// --help and --version print their text and end the program; an option it
// does not know, or an argument it does not expect, ends it with status 2.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &aArguments);

    // The file to keep the schedule in; empty when the events are not to be
    // kept.
    QString schedulePath() const;
    // One screen at a time, full-screen, sized for a gloved finger.
    bool kiosk() const;

private:
    QString schedule;
    bool kioskMode = false;
};

#endif

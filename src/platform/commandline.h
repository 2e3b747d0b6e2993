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
    // The CalDAV collection to share the schedule with, as typed (it may
    // name the user); empty when nothing is shared. Whether it is an address
    // to share through is the share settings' to say.
    QString shareAddress() const;
    // The file that holds the password; empty when none was named, where the
    // kiosk's systemd credential is read instead.
    QString sharePasswordFile() const;
    // The PEM file of the certificates to trust for the server in place of
    // the system's; empty for the system's.
    QString shareCaFile() const;
    // The pause between syncs, in milliseconds.
    int shareInterval() const;

private:
    QString schedule;
    QString share;
    QString passwordFile;
    QString caFile;
    int interval = 60000;
    bool kioskMode = false;
};

#endif

#ifndef SCHEDULEPATH_H
#define SCHEDULEPATH_H

#include <QString>

// What is at the path given for the schedule, looked at before anything is
// opened, created or moved there. Only a regular file that begins as an
// SQLite database, an empty one, or nothing at all in a folder that exists
// may hold the schedule; a link may stand for it when it names a regular
// file of the user's own. Looking never blocks: a named pipe or a device is
// opened without waiting and without being read.
class SchedulePath
{
public:
    explicit SchedulePath(const QString &aPath);

    // Why the path cannot hold a schedule, in one line for the command line;
    // empty when it can.
    QString refusal() const;
    // The file to keep the schedule in: the path, or the file that a link at
    // it names.
    QString file() const;
    // There is a file, but the user may not read it.
    bool unreadable() const;

private:
    void look(const QString &aPath);
    void lookInside(const QString &aPath);

    QString target;
    QString why;
    bool denied = false;
};

#endif

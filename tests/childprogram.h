#ifndef CHILDPROGRAM_H
#define CHILDPROGRAM_H

#include <QByteArray>
#include <QList>

#include <sys/types.h>

// A program started with its output on pipes, for tests that run another
// program to its end or kill it. Not through QProcess: Qt 6 starts a child
// with clone(CLONE_PIDFD), which qemu's user-mode emulation, where the ARM
// builds' tests run, refuses; posix_spawn works everywhere.
class ChildProgram
{
public:
    // aCommand is the program, found on PATH when it has no slash, and its
    // arguments; aEnvironment is added to the test's own.
    ChildProgram(const QList<QByteArray> &aCommand, const QList<QByteArray> &aEnvironment);
    // One that a failed check left running is ended.
    ~ChildProgram();
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    // Reads what it wrote until it has ended, then waits for it, for
    // aSeconds at most (longer in the slow builds): false when it could not
    // be started or did not end in time, when it is killed and failure()
    // says what did not come.
    bool finish(int aSeconds = 10);
    // A wait of aMilliseconds for what a started program does, such as
    // its first write to a file, made longer in the slow builds, where the
    // program starts up to thirty times slower than in a plain one.
    static int limit(int aMilliseconds);
    // The command that starts aProgram, one of this build's: through the
    // target's emulator where the tests are cross-built, since a machine
    // need not have its kernel hand ARM programs to qemu by itself.
    static QList<QByteArray> ofBuild(const QByteArray &aProgram);
    QByteArray failure() const;
    bool exitedWith(int aCode) const;
    bool killed() const;

    pid_t pid = -1;
    QByteArray out;
    QByteArray err;

private:
    QByteArray commandLine;
    QByteArray whyNot;
    int outFd = -1;
    int errFd = -1;
    int status = 0;
    bool ended = false;
};

#endif

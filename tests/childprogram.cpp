/*
 * Starts a program with its standard output and error on two pipes, gathers what it writes and
 * limits how long the caller waits for its end. The constructor only starts it, leaving pid at -1
 * on failure; finish() then drains the pipes and reaps the process against one shared deadline.
 * The exit checks decode the status that waitpid() stored, so they need finish() to have run
 * first. The destructor kills and reaps a process that is not yet reaped.
 */
#include "childprogram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The pointers lead into the buffers of aTexts, so the list must stay alive and unchanged while
// they are used. The closing nullptr is how the spawn call finds the end.
std::vector<char *> pointersTo(QList<QByteArray> &aTexts)
{
    std::vector<char *> pointers;
    for (QByteArray &text : aTexts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

using Clock = std::chrono::steady_clock;

// Reads both pipes until each has ended or aDeadline has come: whether both
// ended.
bool readBoth(int aOutFd, QByteArray *aOut, int aErrFd, QByteArray *aErr, Clock::time_point aDeadline)
{
    pollfd pipes[2] = {{aOutFd, POLLIN, 0}, {aErrFd, POLLIN, 0}};
    QByteArray *texts[2] = {aOut, aErr};
    int open = 2;
    while (open > 0) {
        // Rounds down: with 0.9 ms left this is 0 and counts as the deadline passed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(aDeadline - Clock::now()).count();
        if (left <= 0)
            return false;
        if (::poll(pipes, 2, int(left)) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a closed write end may show as POLLHUP
            // alone, and read() then returns 0.
            if (pipes[i].fd < 0 || pipes[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(pipes[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                // poll() passes over a negative descriptor.
                pipes[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

// Waits for the program to end until aDeadline: whether it did.
bool reap(pid_t aPid, int *aStatus, Clock::time_point aDeadline)
{
    // A program whose output has ended is about to end itself: the wait is
    // short, and waitpid() has no limit of its own.
    const timespec moment{0, 1000000};
    for (;;) {
        const pid_t ended = waitpid(aPid, aStatus, WNOHANG);
        if (ended == aPid)
            return true;
        // A result of 0 means still running. Errors other than EINTR give up at once, since
        // waiting would not cure them.
        if ((ended < 0 && errno != EINTR) || Clock::now() >= aDeadline)
            return false;
        nanosleep(&moment, nullptr);
    }
}

}

ChildProgram::ChildProgram(const QList<QByteArray> &aCommand, const QList<QByteArray> &aEnvironment)
{
    commandLine = aCommand.join(' ');
    QList<QByteArray> texts = aCommand;
    std::vector<char *> argv = pointersTo(texts);
    QList<QByteArray> settings = aEnvironment;
    // Inherited settings come after the added ones, so a lookup that takes the first match finds
    // the added value of a duplicate name.
    for (char **setting = environ; *setting; ++setting)
        settings << *setting;
    std::vector<char *> envp = pointersTo(settings);

    int outPipe[2], errPipe[2];
    if (aCommand.isEmpty() || pipe2(outPipe, O_CLOEXEC) != 0)
        return;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates lack the close-on-exec flag, so they outlive the exec while the original pipe
    // ends close.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    // The parent's write ends must be closed as well, or read() would never report the end of
    // output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    outFd = outPipe[0];
    errFd = errPipe[0];
}

ChildProgram::~ChildProgram()
{
    // A reaped pid may be reused by another process, so it must not be signalled again.
    if (pid > 0 && !ended) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (outFd >= 0)
        ::close(outFd);
    if (errFd >= 0)
        ::close(errFd);
}

int ChildProgram::limit(int aMilliseconds)
{
    return aMilliseconds * SLOW_BUILD_FACTOR;
}

QList<QByteArray> ChildProgram::ofBuild(const QByteArray &aProgram)
{
    QList<QByteArray> command;
    if (!QByteArray(EMULATOR).isEmpty())
        command << EMULATOR;
    return command << aProgram;
}

bool ChildProgram::finish(int aSeconds)
{
    if (pid <= 0) {
        whyNot = commandLine + " could not be started";
        return false;
    }
    const int seconds = limit(aSeconds * 1000) / 1000;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    // Draining comes before reaping: a program blocked on a full pipe would never end.
    if (readBoth(outFd, &out, errFd, &err, deadline) && reap(pid, &status, deadline)) {
        ended = true;
        return true;
    }
    whyNot = commandLine + " did not end within " + QByteArray::number(seconds) + " s";
    if (!out.isEmpty())
        whyNot += "; on its output: " + out.trimmed();
    if (!err.isEmpty())
        whyNot += "; on its errors: " + err.trimmed();
    ::kill(pid, SIGKILL);
    ended = waitpid(pid, &status, 0) == pid;
    return false;
}

QByteArray ChildProgram::failure() const
{
    return whyNot;
}

bool ChildProgram::exitedWith(int aCode) const
{
    return WIFEXITED(status) && WEXITSTATUS(status) == aCode;
}

// Can also hold after finish() timed out, as it sends SIGKILL itself.
bool ChildProgram::killed() const
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

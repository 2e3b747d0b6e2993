#include "childprogram.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

std::vector<char *> pointersTo(QList<QByteArray> &aTexts)
{
    std::vector<char *> pointers;
    for (QByteArray &text : aTexts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

QByteArray readAll(int aFd)
{
    QByteArray all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(aFd, buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            all.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    return all;
}

}

ChildProgram::ChildProgram(const QList<QByteArray> &aCommand, const QList<QByteArray> &aEnvironment)
{
    QList<QByteArray> texts = aCommand;
    std::vector<char *> argv = pointersTo(texts);
    QList<QByteArray> settings = aEnvironment;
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
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    outFd = outPipe[0];
    errFd = errPipe[0];
}

ChildProgram::~ChildProgram()
{
    if (pid > 0 && !ended) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (outFd >= 0)
        ::close(outFd);
    if (errFd >= 0)
        ::close(errFd);
}

bool ChildProgram::finish()
{
    if (pid <= 0)
        return false;
    out = readAll(outFd);
    err = readAll(errFd);
    ended = waitpid(pid, &status, 0) == pid;
    return ended;
}

bool ChildProgram::exitedWith(int aCode) const
{
    return WIFEXITED(status) && WEXITSTATUS(status) == aCode;
}

bool ChildProgram::killed() const
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

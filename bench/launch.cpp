/*
 * Times one child process by forking, replacing the child with the program and waiting for its
 * exit.
 */
#include "launch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

double launchedMs(const QList<QByteArray> &aCommand)
{
    std::vector<char *> arguments;
    for (const QByteArray &argument : aCommand)
        arguments.push_back(const_cast<char *>(argument.constData()));
    // execv finds the end of the arguments by this null.
    arguments.push_back(nullptr);
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(arguments.front(), arguments.data());
        // Reached only when execv fails; _exit skips the exit handlers and buffers copied from the
        // parent.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", arguments.front());
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

#include "platform/unixsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler's end of the socket pair is [0], the event loop's is [1].
int terminationPair[2] = {-1, -1};

}

UnixSignals::UnixSignals(QObject *parent) : QObject(parent), notifier(nullptr)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPair) != 0)
        return;
    notifier = new QSocketNotifier(terminationPair[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &UnixSignals::terminationRequested);
    struct sigaction action = {};
    action.sa_handler = &UnixSignals::handleTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

UnixSignals::~UnixSignals()
{
    if (!notifier)
        return;
    std::signal(SIGTERM, SIG_DFL);
    ::close(terminationPair[0]);
    ::close(terminationPair[1]);
    terminationPair[0] = terminationPair[1] = -1;
}

void UnixSignals::handleTermination(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a request.
    if (::write(terminationPair[0], &byte, 1) < 0)
        return;
}

void UnixSignals::terminationRequested()
{
    char byte = 0;
    if (::read(terminationPair[1], &byte, 1) < 0)
        return;
    // Every event loop ends, a modal screen's too, and exec() returns 0.
    QCoreApplication::exit(0);
}

#include "platform/unixsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler's end of the socket pair is [0], the event loop's is [1].
int terminationPair[2] = {-1, -1};

const int endingSignals[] = {SIGTERM, SIGHUP};
// What each was before, given back when the event loop can no longer end.
struct sigaction previousActions[std::size(endingSignals)];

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
    for (std::size_t i = 0; i < std::size(endingSignals); ++i) {
        ::sigaction(endingSignals[i], nullptr, &previousActions[i]);
        // One ignored from the start, as nohup ignores SIGHUP, stays so.
        if (previousActions[i].sa_handler != SIG_IGN)
            ::sigaction(endingSignals[i], &action, nullptr);
    }
}

UnixSignals::~UnixSignals()
{
    if (!notifier)
        return;
    for (std::size_t i = 0; i < std::size(endingSignals); ++i)
        ::sigaction(endingSignals[i], &previousActions[i], nullptr);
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

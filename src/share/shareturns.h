#ifndef SHARETURNS_H
#define SHARETURNS_H

#include <functional>

class QObject;

// The share's long work is done a slice of a few milliseconds at a time:
// the client's reading of large answers, the engine's storing and the
// screens' showing of what a sync brought. Each slice waits for a turn of
// the event loop of its own, whoever queued it, so that slices of
// different work never add up within one turn and keep the window from
// being drawn; slices are taken in the order they were queued. A slice
// whose context has gone is dropped.
namespace ShareTurns {
void later(QObject *aContext, std::function<void()> aSlice);
}

#endif

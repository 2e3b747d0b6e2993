#include "share/shareturns.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

// The slices waiting, and the one timer that runs the first of them in
// each turn; it lives as long as the application object.
class Queue : public QObject
{
public:
    explicit Queue(QObject *aParent) : QObject(aParent)
    {
        timer.setSingleShot(true);
        timer.setInterval(0);
        connect(&timer, &QTimer::timeout, this, &Queue::runFirst);
    }

    void append(QObject *aContext, std::function<void()> aSlice)
    {
        slices.emplace_back(QPointer<QObject>(aContext), std::move(aSlice));
        if (!timer.isActive())
            timer.start();
    }

private:
    void runFirst()
    {
        // Those of a context that has gone cost no turn.
        while (!slices.empty() && slices.front().first.isNull())
            slices.pop_front();
        if (slices.empty())
            return;
        const std::function<void()> slice = std::move(slices.front().second);
        slices.pop_front();
        // Started before the slice runs, so that one it queues does not
        // restart the wait.
        if (!slices.empty())
            timer.start();
        slice();
    }

    QTimer timer;
    std::deque<std::pair<QPointer<QObject>, std::function<void()>>> slices;
};

}

void ShareTurns::later(QObject *aContext, std::function<void()> aSlice)
{
    static QPointer<Queue> queue;
    if (queue.isNull())
        queue = new Queue(QCoreApplication::instance());
    queue->append(aContext, std::move(aSlice));
}

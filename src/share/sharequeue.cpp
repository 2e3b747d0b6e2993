/*
 * Turns the person's edits to a shared file into rows of the sync's queue, without sending them;
 * the object registers with the file on construction and withdraws when destroyed.
 */
#include "share/sharequeue.h"

#include "schedule/schedulefile.h"
#include "share/sharedschedule.h"
#include "share/sharesync.h"

std::unique_ptr<ShareQueue> ShareQueue::ofSharedFile(ScheduleFile *aFile)
{
    // Looked up before any ShareSync is made, since its constructor creates the queue table that
    // this looks for.
    if (!aFile->isKeeping() || !ShareSync::isSetUpIn(aFile->sqlDatabase()))
        return nullptr;
    return std::make_unique<ShareQueue>(aFile);
}

ShareQueue::ShareQueue(ScheduleFile *aFile)
    : file(aFile), sync(std::make_unique<ShareSync>(aFile->sqlDatabase(), nullptr))
{
    file->sendThrough(this);
}

ShareQueue::~ShareQueue()
{
    file->sendThrough(nullptr);
}

bool ShareQueue::added(const MEvent *aEvent, const QString &aId)
{
    return sync->queueAdd(SharedSchedule::boardEvent(aEvent, aId));
}

bool ShareQueue::changed(const MEvent *aEvent, const QString &aId)
{
    return sync->queueChange(SharedSchedule::boardEvent(aEvent, aId));
}

bool ShareQueue::removed(const QString &aId)
{
    return sync->queueRemove(aId);
}

// Nothing comes from elsewhere while nothing is synced.
bool ShareQueue::taken(const QString &aId)
{
    Q_UNUSED(aId)
    return true;
}

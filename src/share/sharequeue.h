#ifndef SHAREQUEUE_H
#define SHAREQUEUE_H

#include "schedule/scheduleoutbox.h"

#include <memory>

class ScheduleFile;
class ShareSync;

// The outbox of a schedule file that has been shared, while the program
// runs without sharing: what the person does to the file's events is
// queued as it is while sharing, so that the next run that shares sends
// it, and an event removed now does not come back as another's.
class ShareQueue : public ScheduleOutbox
{
public:
    // The queue of aFile, kept and shared before; null for a file never
    // shared. aFile must outlive it.
    static std::unique_ptr<ShareQueue> ofSharedFile(ScheduleFile *aFile);

    explicit ShareQueue(ScheduleFile *aFile);
    ~ShareQueue() override;
    ShareQueue(const ShareQueue &) = delete;
    ShareQueue &operator=(const ShareQueue &) = delete;

    bool added(const MEvent *aEvent, const QString &aId) override;
    bool changed(const MEvent *aEvent, const QString &aId) override;
    bool removed(const QString &aId) override;
    bool taken(const QString &aId) override;

private:
    ScheduleFile *file;
    std::unique_ptr<ShareSync> sync;
};

#endif

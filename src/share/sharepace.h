#ifndef SHAREPACE_H
#define SHAREPACE_H

#include <QElapsedTimer>

#include <functional>

// How often the screens are told of what a sync brings while it is still
// bringing more. Each telling has them lay out the day's rows anew and the
// window drawn after it, which on a slow machine, or with a long day, takes
// longer than the sync's slices: told after each few events, they held the
// sync back to a quarter of its pace. The next telling is due a fifth of a
// second after the last at the soonest, and not before four times as long
// as the last took, so that the screens take at most a fifth of the time.
class SharePace
{
public:
    bool isDue() const;
    // Runs aTelling, and times it for the next.
    void tell(const std::function<void()> &aTelling);

private:
    QElapsedTimer sinceLast;
    qint64 nextAfter = 0;
};

#endif

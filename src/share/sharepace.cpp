/*
 * Times each telling and holds the next back in proportion: one of 30 ms gives a wait of 200, one
 * of 100 gives 400.
 */
#include "share/sharepace.h"

#include <algorithm>

namespace {

const qint64 LeastMilliseconds = 200;
const qint64 TimesTheTelling = 4;

}

bool SharePace::isDue() const
{
    return !sinceLast.isValid() || sinceLast.elapsed() >= nextAfter;
}

void SharePace::tell(const std::function<void()> &aTelling)
{
    QElapsedTimer telling;
    telling.start();
    aTelling();
    nextAfter = std::max(LeastMilliseconds, TimesTheTelling * telling.elapsed());
    sinceLast.start();
}

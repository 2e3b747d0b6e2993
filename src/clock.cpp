#include "clock.h"

namespace {

QDateTime pinnedMoment;

}

namespace Clock {

QDateTime now()
{
    return pinnedMoment.isValid() ? pinnedMoment : QDateTime::currentDateTime();
}

void pin(const QDateTime &aMoment)
{
    pinnedMoment = aMoment;
}

void unpin()
{
    pinnedMoment = QDateTime();
}

}

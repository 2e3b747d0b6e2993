/*
 * Gives out the pinned moment while there is a valid one and the system's local time otherwise.
 */
#include "clock.h"

#include <QObject>

namespace {

QDateTime pinnedMoment;

// Tells that the clock was set, to whatever follows it.
class Setting : public QObject
{
    Q_OBJECT

signals:
    void set();
};

Setting &setting()
{
    static Setting one;
    return one;
}

}

namespace Clock {

QDateTime now()
{
    return pinnedMoment.isValid() ? pinnedMoment : QDateTime::currentDateTime();
}

void pin(const QDateTime &aMoment)
{
    // Stored before the signal, so that a directly called reaction reading now() already gets the
    // new moment.
    pinnedMoment = aMoment;
    emit setting().set();
}

void unpin()
{
    pinnedMoment = QDateTime();
    emit setting().set();
}

QMetaObject::Connection whenSet(QObject *aContext, std::function<void()> aReaction)
{
    return QObject::connect(&setting(), &Setting::set, aContext, std::move(aReaction));
}

}

#include "clock.moc"

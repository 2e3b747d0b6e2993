#ifndef HOURTIMER_H
#define HOURTIMER_H

#include <QDateTime>
#include <QObject>

class QTimer;

// Tells when the clock's local time of day enters another hour: at each full
// hour, and as soon as the clock is set to another hour. The system clock of
// a board without a battery is set from the network some time after start,
// and so a new hour is noticed within a minute of any jump of the clock.
class HourTimer : public QObject
{
    Q_OBJECT

public:
    explicit HourTimer(QObject *parent);

signals:
    void hourBegan();

private slots:
    void check();

private:
    void waitForNextHour();

    QTimer *timer;
    // The date and the full hour seen last.
    QDateTime hourSeen;
};

#endif

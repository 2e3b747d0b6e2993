#ifndef UNIXSIGNALS_H
#define UNIXSIGNALS_H

#include <QObject>

class QSocketNotifier;

// Ends the application normally, with exit status 0, when the process is
// sent SIGTERM, as systemd does to stop a service, or SIGHUP, as its console
// sends when it is hung up: systemd hangs up the kiosk's console for every
// command it runs for the unit, its stop command's too, while the program is
// still on it. A signal ignored when the program starts, as nohup ignores
// SIGHUP, stays ignored. The signal handler only writes a byte to a socket
// pair; the event loop reads it and exits.
class UnixSignals : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignals(QObject *parent);
    ~UnixSignals() override;

private slots:
    void terminationRequested();

private:
    static void handleTermination(int aSignal);

    QSocketNotifier *notifier;
};

#endif

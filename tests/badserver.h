#ifndef BADSERVER_H
#define BADSERVER_H

#include <QTcpServer>
#include <QUrl>

// A plain http server on loopback that answers every request badly, in one
// of the ways a real server can.
class BadServer
{
public:
    enum class Fault { RefusesPassword, RedirectsElsewhere, AnswersEndlessly, AnswersGarbage, NeverAnswers };

    explicit BadServer(Fault aFault);

    QUrl calendarUrl() const;
    // The bytes of the answers' bodies written so far.
    qint64 bodyBytesWritten() const { return written; }

    // What AnswersEndlessly would write at most.
    static const qint64 EndlessSize = 100 * 1024 * 1024;

private:
    void answer(QTcpSocket *aSocket);
    void writeMore(QTcpSocket *aSocket);

    QTcpServer server;
    Fault fault;
    qint64 written = 0;
};

#endif

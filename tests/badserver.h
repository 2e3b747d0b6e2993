#ifndef BADSERVER_H
#define BADSERVER_H

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

// A plain http server on loopback that answers every request badly, in one
// of the ways a real server can.
class BadServer
{
public:
    enum class Fault {
        RefusesPassword,
        RedirectsElsewhere,
        AnswersEndlessly,
        AnswersGarbage,
        NeverAnswers,
        // Not faults: a redirect within the server, which is followed; a
        // multiget with one object that is no calendar among good ones; a
        // server without RFC 6578, whose collection has a ctag.
        RedirectsWithin,
        SendsOneBadObject,
        OffersNoSyncCollection,
        // Objects named for how they are refused: forbidden-* and
        // unsupported-* are never taken (403, 415); locked-* is made but
        // then neither changed nor removed (403); busy-* is refused for a
        // while (503). Any other is taken.
        RefusesSomeObjects
    };

    explicit BadServer(Fault aFault);

    QUrl calendarUrl() const;

    // What AnswersEndlessly would write at most.
    static const qint64 EndlessSize = 100 * 1024 * 1024;

private:
    void answer(QTcpSocket *aSocket, const QByteArray &aRequest);
    void writeMore(QTcpSocket *aSocket);

    QTcpServer server;
    Fault fault;
    qint64 written = 0;
};

#endif

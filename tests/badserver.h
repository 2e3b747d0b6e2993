#ifndef BADSERVER_H
#define BADSERVER_H

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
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
        RefusesSomeObjects,
        // A calendar kept in memory, with sync tokens, that answers a put
        // without the new ETag, as some servers do; GET gives it. An
        // object named flaky-* is given an error status in the first
        // multiget that asks for it, one named missing-* is left out of
        // the first.
        StoresWithoutEtags,
        // A collection of ManyObjects, more than the client goes through
        // in one turn of the event loop, each listed with the ETag "e". A
        // sync from the token "t1" lists every one as removed; any other
        // sync-collection report is refused, so that the client compares
        // the ETags instead.
        ListsMany
    };

    explicit BadServer(Fault aFault);

    QUrl calendarUrl() const;

    // What AnswersEndlessly would write at most.
    static const qint64 EndlessSize = 100 * 1024 * 1024;
    static const int ManyObjects = 6000;
    // The path of ListsMany's object aIndex.
    static QString manyHref(int aIndex);

private:
    struct Stored
    {
        QByteArray etag;
        QByteArray data;
        // The version of the calendar that last changed it, and whether
        // that change removed it.
        int version = 0;
        bool removed = false;
    };

    void answer(QTcpSocket *aSocket, const QByteArray &aRequest);
    void answerAsStore(QTcpSocket *aSocket, const QByteArray &aRequest);
    void answerAsMany(QTcpSocket *aSocket, const QByteArray &aRequest);
    void writeMore(QTcpSocket *aSocket);

    QTcpServer server;
    Fault fault;
    qint64 written = 0;
    QMap<QByteArray, Stored> objects;
    int version = 0;
    QSet<QByteArray> failedOnce;
};

#endif

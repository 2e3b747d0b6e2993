/*
 * Plays a faulty calendar server for tests, on a free loopback port and driven by the event loop.
 * Each connection gathers its bytes until a request is whole, then answer picks the reply by the
 * one fault chosen at construction. Most faults send fixed replies built by the helpers at the
 * top. The store variant instead keeps objects, a version counter and the names already failed
 * once, and this state lasts across connections, so there the order of requests matters.
 */
#include "badserver.h"

#include <QTcpSocket>

namespace {

// The endless answer is padded in pieces of this size; 400 of them make up the 100 MiB of
// EndlessSize.
const qint64 Chunk = 256 * 1024;

// Header names are compared in lower case, as HTTP ignores their case. The 15 is the length of the
// name with its colon, and trimming takes off the space and the carriage return left by the split.
// A missing or unreadable length counts as 0, a request without a body.
int contentLength(const QByteArray &aHead)
{
    for (const QByteArray &line : aHead.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            return line.mid(15).trimmed().toInt();
    }
    return 0;
}

// Declares the prefixes d and c that the fragments passed in rely on. The fragments are inserted
// as they are, so text in them must be escaped already.
QByteArray multistatus(const QByteArray &aBody)
{
    const QByteArray body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" "
                            "xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        + aBody + "</d:multistatus>";
    // The length is that of the wrapped body, not of aBody; a shorter figure would cut the XML off
    // at the client.
    return "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Gives the value of the first line with that name, quotes included, as ETags are compared with
// them. An absent header and an empty one both give an empty array.
QByteArray header(const QByteArray &aHead, const QByteArray &aName)
{
    for (const QByteArray &line : aHead.split('\n')) {
        if (line.toLower().startsWith(aName.toLower() + ':'))
            return line.mid(aName.size() + 1).trimmed();
    }
    return QByteArray();
}

// Each line in aHeaders must bring its own line end, because Content-Length is written straight
// after it.
QByteArray status(const QByteArray &aLine, const QByteArray &aHeaders = QByteArray(),
                  const QByteArray &aBody = QByteArray())
{
    return "HTTP/1.1 " + aLine + "\r\n" + aHeaders + "Content-Length: " + QByteArray::number(aBody.size()) + "\r\n\r\n"
        + aBody;
}

// aEtag carries its own quotes. Null data leaves the calendar-data element out altogether, as in a
// mere listing; empty data that is not null would still write the element.
QByteArray object(const char *aName, const char *aEtag, const QByteArray &aData)
{
    return QByteArray("<d:response><d:href>/alice/calendar/") + aName + "</d:href><d:propstat><d:prop><d:getetag>"
        + aEtag + "</d:getetag>" + (aData.isNull() ? QByteArray() : "<c:calendar-data>" + aData + "</c:calendar-data>")
        + "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

}

BadServer::BadServer(Fault aFault) : fault(aFault)
{
    // With no port named the system picks a free one, so servers of several tests do not collide;
    // calendarUrl reads it back.
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Answered once the whole request is in, its head and the
                // body its length names.
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                // A request can arrive in several pieces; what has come so far is kept on the
                // socket itself, apart from that of other connections.
                socket->setProperty("request", request);
                const int headEnd = request.indexOf("\r\n\r\n");
                // The 4 is the blank line that ends the head: with a head of 100 bytes and a
                // length of 20, nothing is answered before 124 bytes are in.
                if (headEnd < 0 || request.size() < headEnd + 4 + contentLength(request.left(headEnd)))
                    return;
                // Emptied before answering, so that the next request on a connection kept open
                // starts afresh.
                socket->setProperty("request", QByteArray());
                answer(socket, request);
            });
        }
    });
}

QUrl BadServer::calendarUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    // The port is known only once the server listens, so the address cannot be a constant. It
    // names a user but no password.
    url.setPort(server.serverPort());
    url.setUserName(QStringLiteral("alice"));
    url.setPath(QStringLiteral("/alice/calendar/"));
    return url;
}

void BadServer::answer(QTcpSocket *aSocket, const QByteArray &aRequest)
{
    switch (fault) {
    case Fault::RefusesPassword:
        aSocket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"calendars\"\r\n"
                       "Content-Length: 0\r\n\r\n");
        break;
    case Fault::RedirectsElsewhere:
        // The same port on another loopback address: to the client this is a different host,
        // though the path stays the same.
        aSocket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.2:"
                       + QByteArray::number(server.serverPort()) + "/alice/calendar/\r\nContent-Length: 0\r\n\r\n");
        break;
    case Fault::AnswersEndlessly:
        // No length given: the answer ends only when the connection does.
        aSocket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n"
                       "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">");
        // Each piece the socket passes on asks for the next one; the direct call after this sets
        // the chain going.
        QObject::connect(aSocket, &QTcpSocket::bytesWritten, aSocket, [this, aSocket] { writeMore(aSocket); });
        writeMore(aSocket);
        break;
    case Fault::AnswersGarbage: {
        // The length is right and the HTTP answer complete; only the XML is broken, with getetag
        // never closed and the outer elements cut off.
        const QByteArray body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>"
                                "/alice/calendar/a.ics</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:prop>";
        aSocket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: "
                       + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        break;
    }
    // The request is read and the connection left open, so the client can end the wait only by
    // itself.
    case Fault::NeverAnswers:
        break;
    case Fault::RedirectsWithin:
        // The spaces on both sides make this the request for the collection itself; one for an
        // object below it, or for the moved path, gets the answer after it.
        if (aRequest.contains(" /alice/calendar/ "))
            aSocket->write("HTTP/1.1 308 Permanent Redirect\r\nLocation: /alice/moved/\r\nContent-Length: 0\r\n\r\n");
        else
            aSocket->write(multistatus("<d:sync-token>moved-1</d:sync-token>"));
        break;
    case Fault::SendsOneBadObject:
        // The listing names three objects with ETags alone. The multiget then gives a readable
        // one, one whose data is no calendar, and one with an ETag but no data.
        if (aRequest.contains("calendar-multiget")) {
            const QByteArray good = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";
            aSocket->write(multistatus(object("good.ics", "\"g\"", good) + object("bad.ics", "\"b\"", "not a calendar")
                                       + object("bare.ics", "\"n\"", QByteArray())));
        } else {
            aSocket->write(
                multistatus(object("good.ics", "\"g\"", QByteArray()) + object("bad.ics", "\"b\"", QByteArray())
                            + object("bare.ics", "\"n\"", QByteArray()) + "<d:sync-token>bad-1</d:sync-token>"));
        }
        break;
    case Fault::RefusesSomeObjects: {
        // Only the request line is searched for names, so one mentioned in a header or the body
        // decides nothing.
        const QByteArray line = aRequest.left(aRequest.indexOf("\r\n"));
        // A put with If-Match means to change an object that exists. So the first put of a locked
        // object, sent without it, gets 201, while a later one with it, or a DELETE, gets 403.
        const bool changing = aRequest.contains("\r\nIf-Match:") || line.startsWith("DELETE");
        if (line.contains("/forbidden-") || (line.contains("/locked-") && changing))
            aSocket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        else if (line.contains("/unsupported-"))
            aSocket->write("HTTP/1.1 415 Unsupported Media Type\r\nContent-Length: 0\r\n\r\n");
        else if (line.contains("/busy-"))
            aSocket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
        else if (line.startsWith("PUT"))
            aSocket->write("HTTP/1.1 201 Created\r\nETag: \"1\"\r\nContent-Length: 0\r\n\r\n");
        else if (line.startsWith("DELETE"))
            aSocket->write("HTTP/1.1 204 No Content\r\n\r\n");
        else
            aSocket->write(multistatus("<d:sync-token>refusing-1</d:sync-token>"));
        break;
    }
    case Fault::StoresWithoutEtags:
        answerAsStore(aSocket, aRequest);
        break;
    case Fault::ListsMany:
        answerAsMany(aSocket, aRequest);
        break;
    case Fault::OffersNoSyncCollection:
        if (aRequest.startsWith("PROPFIND") && aRequest.contains("\r\nDepth: 0\r\n")) {
            // The reports offered leave out sync-collection, so the ctag is what tells the client
            // whether anything has changed.
            aSocket->write(multistatus(
                "<d:response><d:href>/alice/calendar/</d:href><d:propstat><d:prop>"
                "<cs:getctag xmlns:cs=\"http://calendarserver.org/ns/\">c1</cs:getctag><d:supported-report-set>"
                "<d:supported-report><d:report><c:calendar-multiget/></d:report></d:supported-report>"
                "</d:supported-report-set></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"));
        } else if (aRequest.startsWith("PROPFIND")) {
            // The collection lists itself too, without an ETag, before its two objects; the client
            // has to tell it from them.
            aSocket->write(multistatus("<d:response><d:href>/alice/calendar/</d:href><d:propstat><d:prop/>"
                                       "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                                       + object("good.ics", "\"g\"", QByteArray())
                                       + object("other.ics", "\"o\"", QByteArray())));
        } else if (aRequest.contains("calendar-multiget") && aRequest.contains("good.ics")
                   && !aRequest.contains("other.ics")) {
            // Data is given only to a multiget that asks for good.ics and not for other.ics. A
            // client that asks for both is refused below, as is one that tries a sync-collection
            // report.
            aSocket->write(
                multistatus(object("good.ics", "\"g\"", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n")));
        } else {
            aSocket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        }
        break;
    }
}

QString BadServer::manyHref(int aIndex)
{
    return QStringLiteral("/alice/calendar/many-%1.ics").arg(aIndex);
}

// Answers three kinds of request: the collection's own properties, a sync from t1, and a listing
// by PROPFIND. The last two share one loop and differ in what they say of each object.
void BadServer::answerAsMany(QTcpSocket *aSocket, const QByteArray &aRequest)
{
    if (aRequest.startsWith("PROPFIND") && aRequest.contains("\r\nDepth: 0\r\n")) {
        aSocket->write(multistatus("<d:response><d:href>/alice/calendar/</d:href><d:propstat><d:prop>"
                                   "<cs:getctag xmlns:cs=\"http://calendarserver.org/ns/\">c2</cs:getctag>"
                                   "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"));
        return;
    }
    const bool removed = aRequest.startsWith("REPORT") && aRequest.contains("<d:sync-token>t1</d:sync-token>");
    // Refusing a sync with any other token is what drives the client to the PROPFIND listing.
    if (!removed && !aRequest.startsWith("PROPFIND")) {
        aSocket->write(status("403 Forbidden"));
        return;
    }
    QByteArray listing = "<d:response><d:href>/alice/calendar/</d:href><d:propstat><d:prop/>"
                         "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    for (int index = 0; index < ManyObjects; ++index) {
        const QByteArray href = "<d:href>" + manyHref(index).toUtf8() + "</d:href>";
        // A removed member has its status directly in the response, while a present one has it in
        // a propstat beside its ETag.
        if (removed)
            listing += "<d:response>" + href + "<d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
        else
            listing += "<d:response>" + href
                + "<d:propstat><d:prop><d:getetag>\"e\"</d:getetag></d:prop>"
                  "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
    }
    // Only the sync report hands out a new token; the PROPFIND listing has none to give.
    if (removed)
        listing += "<d:sync-token>t2</d:sync-token>";
    aSocket->write(multistatus(listing));
}

void BadServer::writeMore(QTcpSocket *aSocket)
{
    // A little at a time, as the client takes it, so that the server holds
    // no more than this of the answer itself.
    if (aSocket->bytesToWrite() > Chunk || written >= EndlessSize)
        return;
    const QByteArray padding(Chunk, ' ');
    written += aSocket->write(padding);
}

// Behaves like a small working calendar: conditional puts and deletes, GET, sync reports and
// multigets, all over the objects map. Other requests get 403.
void BadServer::answerAsStore(QTcpSocket *aSocket, const QByteArray &aRequest)
{
    const int headEnd = int(aRequest.indexOf("\r\n\r\n"));
    const QByteArray head = aRequest.left(headEnd);
    const QByteArray body = aRequest.mid(headEnd + 4);
    // A request line such as PUT, path and protocol splits into three; value gives an empty array
    // for a part that is not there.
    const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray verb = line.value(0);
    const QByteArray path = line.value(1);
    // A removed object stays in the map with its mark, so being in the map is not enough to count
    // as held.
    const bool held = objects.contains(path) && !objects.value(path).removed;
    const QByteArray ifMatch = header(head, "If-Match");
    // If-None-Match with a star demands that nothing is held at the path. Otherwise a request
    // without If-Match passes, and one with it needs a held object and a star or the present ETag:
    // against "v3", a put naming "v2" gets 412.
    const bool precondition = header(head, "If-None-Match") == "*"
        ? !held
        : ifMatch.isEmpty() || (held && (ifMatch == "*" || ifMatch == objects.value(path).etag));
    if (verb == "PUT" || verb == "DELETE") {
        if (!precondition) {
            aSocket->write(status("412 Precondition Failed"));
            return;
        }
        // Makes the entry when the path is new. The version is one count for the whole calendar,
        // so a change to any object moves it on, and the fourth change gives the ETag "v4"
        // whichever object it touches.
        Stored &stored = objects[path];
        stored.version = ++version;
        stored.removed = verb == "DELETE";
        stored.data = stored.removed ? QByteArray() : body;
        stored.etag = "\"v" + QByteArray::number(version) + '"';
        // held was worked out before the change, so a put that makes an object answers 201 and one
        // that replaces it 204.
        aSocket->write(status(held ? "204 No Content" : "201 Created"));
    } else if (verb == "GET") {
        aSocket->write(held ? status("200 OK", "ETag: " + objects.value(path).etag + "\r\n", objects.value(path).data)
                            : status("404 Not Found"));
    } else if (body.contains("sync-collection")) {
        const int tokenAt = int(body.indexOf("<d:sync-token>t-"));
        const int since = tokenAt < 0 ? 0 : body.mid(tokenAt + 16).toInt();
        QByteArray responses;
        for (auto each = objects.cbegin(); each != objects.cend(); ++each) {
            if (each->version <= since)
                continue;
            // Removed objects are reported with a 404, which is why their entries are kept.
            responses += "<d:response><d:href>" + each.key() + "</d:href>"
                + (each->removed ? QByteArray("<d:status>HTTP/1.1 404 Not Found</d:status>")
                                 : "<d:propstat><d:prop><d:getetag>" + each->etag
                           + "</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>")
                + "</d:response>";
        }
        // The token carries the calendar's present version, the same count that the objects are
        // stamped with.
        aSocket->write(multistatus(responses + "<d:sync-token>t-" + QByteArray::number(version) + "</d:sync-token>"));
    } else if (body.contains("calendar-multiget")) {
        QByteArray responses;
        // Goes through the hrefs in the order asked; the 8 is the length of the opening tag.
        for (qsizetype at = body.indexOf("<d:href>"); at >= 0; at = body.indexOf("<d:href>", at + 1)) {
            const QByteArray href = body.mid(at + 8, body.indexOf("</d:href>", at) - at - 8);
            const bool first = !failedOnce.contains(href);
            // Only these two kinds enter failedOnce, which is never emptied, so each such name
            // fails in one multiget and is then treated like any other.
            if (first && (href.contains("/flaky-") || href.contains("/missing-"))) {
                failedOnce.insert(href);
                if (href.contains("/flaky-"))
                    responses += "<d:response><d:href>" + href
                        + "</d:href><d:propstat><d:prop><d:getetag/>"
                          "<c:calendar-data/></d:prop><d:status>HTTP/1.1 500 Internal Server Error"
                          "</d:status></d:propstat></d:response>";
                continue;
            }
            // value gives a blank entry for an unknown path without adding it to the map, hence
            // the separate test whether it is there at all.
            const Stored stored = objects.value(href);
            if (!objects.contains(href) || stored.removed) {
                responses += "<d:response><d:href>" + href
                    + "</d:href><d:status>HTTP/1.1 404 Not Found</d:status>"
                      "</d:response>";
                continue;
            }
            // Calendar text may hold an ampersand or angle brackets, which would break the XML
            // unless escaped; the ETag is sent as it is stored.
            responses += "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:getetag>" + stored.etag
                + "</d:getetag><c:calendar-data>" + QString::fromUtf8(stored.data).toHtmlEscaped().toUtf8()
                + "</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        }
        aSocket->write(multistatus(responses));
    } else {
        aSocket->write(status("403 Forbidden"));
    }
}

#include "badserver.h"

#include <QTcpSocket>

namespace {

const qint64 Chunk = 256 * 1024;

}

BadServer::BadServer(Fault aFault) : fault(aFault)
{
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // Answered once the request's head is in; its body, if any,
                // is not read.
                if (socket->property("answered").toBool() || !socket->peek(64 * 1024).contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                answer(socket);
            });
        }
    });
}

QUrl BadServer::calendarUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(server.serverPort());
    url.setUserName(QStringLiteral("alice"));
    url.setPath(QStringLiteral("/alice/calendar/"));
    return url;
}

void BadServer::answer(QTcpSocket *aSocket)
{
    switch (fault) {
    case Fault::RefusesPassword:
        aSocket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"calendars\"\r\n"
                       "Content-Length: 0\r\n\r\n");
        break;
    case Fault::RedirectsElsewhere:
        aSocket->write("HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.2:"
                       + QByteArray::number(server.serverPort()) + "/alice/calendar/\r\nContent-Length: 0\r\n\r\n");
        break;
    case Fault::AnswersEndlessly:
        // No length given: the answer ends only when the connection does.
        aSocket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nConnection: close\r\n\r\n"
                       "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\">");
        QObject::connect(aSocket, &QTcpSocket::bytesWritten, aSocket, [this, aSocket] { writeMore(aSocket); });
        writeMore(aSocket);
        break;
    case Fault::AnswersGarbage: {
        const QByteArray body = "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>"
                                "/alice/calendar/a.ics</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:prop>";
        aSocket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: "
                       + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        written += body.size();
        break;
    }
    case Fault::NeverAnswers:
        break;
    }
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

/*
 * Runs a real radicale process over TLS and puts calendars on it for a test. start() lays down
 * what the server needs in the temporary folder, in order: two certificates, a port, the
 * configuration and the user file; launch() then starts the process and waits until the port
 * answers. restart() goes through launch() again, so it relies on an earlier start() having filled
 * the folder and set the port. A step that fails leaves its reason in problem and returns false.
 */
#include "radicaleserver.h"

#include "childprogram.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

namespace {

const QString Radicale = QStringLiteral("/usr/bin/radicale");
const QByteArray OpenSsl = QByteArrayLiteral("/usr/bin/openssl");
const int StartWait = 15000;

// A short write counts as a failure too, since write() returns the number of bytes taken, or -1.
// The file closes on return, which writes out its buffer before radicale comes to read it.
bool writeFile(const QString &aPath, const QByteArray &aText)
{
    QFile file(aPath);
    return file.open(QIODevice::WriteOnly) && file.write(aText) == aText.size();
}

}

// Defined here, where ChildProgram is a complete type, as unique_ptr needs to destroy it.
RadicaleServer::RadicaleServer() = default;

RadicaleServer::~RadicaleServer()
{
    // The process has to end before the folder member goes, because QTemporaryDir deletes the
    // storage the server works in.
    stop();
}

void RadicaleServer::stop()
{
    if (!server)
        return;
    ::kill(server->pid, SIGTERM);
    // The process is finished with before its object goes, since restart() needs the same port
    // again at once. The empty pointer makes a second stop() do nothing.
    server->finish();
    server.reset();
}

bool RadicaleServer::restart()
{
    stop();
    return launch();
}

bool RadicaleServer::installed()
{
    return QFile::exists(Radicale);
}

QUrl RadicaleServer::calendarUrl(const QString &aName, const QString &aHost) const
{
    // The name roundtrip gives a path that ends in /roundtrip/, with the closing slash of a
    // collection. Before start() the port is still 0.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(aHost);
    url.setPort(port);
    url.setUserName(user());
    url.setPath(QLatin1Char('/') + user() + QLatin1Char('/') + aName + QLatin1Char('/'));
    return url;
}

QString RadicaleServer::caFile() const
{
    return folder.filePath(QStringLiteral("server.pem"));
}

QString RadicaleServer::otherCaFile() const
{
    // Made for the same address as the server's own but with another key, so a client that trusts
    // this one alone must refuse the server.
    return folder.filePath(QStringLiteral("other.pem"));
}

// The certificate is self-signed and its key unencrypted (-nodes), so that radicale can load it
// without a passphrase. It vouches for the IP address alone: a client that connects to localhost
// finds a name that does not match.
bool RadicaleServer::makeCertificate(const QString &aName)
{
    // Through posix_spawn, not QProcess, which qemu's user-mode emulation
    // of the ARM builds' tests cannot run (tests/childprogram.h).
    ChildProgram openssl({OpenSsl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                          "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                          "-keyout", folder.filePath(aName + QStringLiteral(".key")).toLocal8Bit(), "-out",
                          folder.filePath(aName + QStringLiteral(".pem")).toLocal8Bit()},
                         {});
    if (!openssl.finish(30) || !openssl.exitedWith(0)) {
        problem
            = QStringLiteral("openssl made no certificate: ") + QString::fromLocal8Bit(openssl.failure() + openssl.err);
        return false;
    }
    return true;
}

bool RadicaleServer::start()
{
    if (!folder.isValid()) {
        problem = QStringLiteral("no temporary folder");
        return false;
    }
    if (!makeCertificate(QStringLiteral("server")) || !makeCertificate(QStringLiteral("other")))
        return false;
    {
        // A port free now, which radicale takes a moment later.
        QTcpServer probe;
        // With no port given the system picks one; leaving the block closes the probe and releases
        // the number.
        if (!probe.listen(QHostAddress::LocalHost)) {
            problem = QStringLiteral("no free port");
            return false;
        }
        port = probe.serverPort();
    }
    const QString config = folder.filePath(QStringLiteral("config"));
    const QString users = folder.filePath(QStringLiteral("users"));
    // Only errors are logged: radicale's output goes to pipes that nobody
    // reads while it runs, and those few never fill them.
    const QByteArray text = "[server]\nhosts = 127.0.0.1:" + QByteArray::number(port) + "\nssl = True\ncertificate = "
        + caFile().toUtf8() + "\nkey = " + folder.filePath(QStringLiteral("server.key")).toUtf8()
        + "\n[auth]\ntype = htpasswd\nhtpasswd_filename = " + users.toUtf8()
        + "\nhtpasswd_encryption = plain\n[rights]\ntype = owner_only\n[storage]\nfilesystem_folder = "
        + folder.filePath(QStringLiteral("collections")).toUtf8() + "\n[web]\ntype = none\n[logging]\nlevel = error\n";
    if (!writeFile(config, text) || !writeFile(users, (user() + QLatin1Char(':') + password() + "\n").toUtf8())) {
        problem = QStringLiteral("cannot write radicale's configuration");
        return false;
    }
    return launch();
}

bool RadicaleServer::launch()
{
    const QString config = folder.filePath(QStringLiteral("config"));
    server = std::make_unique<ChildProgram>(QList<QByteArray>{Radicale.toLocal8Bit(), "--config", config.toLocal8Bit()},
                                            QList<QByteArray>());
    return waitUntilListening();
}

bool RadicaleServer::waitUntilListening()
{
    // Each try uses a new socket and gives up after a second; qWaitFor repeats it until one
    // connects or StartWait, in milliseconds, runs out. A TCP connection is enough, no TLS
    // handshake is tried.
    const bool listening = QTest::qWaitFor(
        [this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            return socket.waitForConnected(1000);
        },
        StartWait);
    if (!listening) {
        ::kill(server->pid, SIGTERM);
        // The texts are read before reset() destroys the object that holds them.
        server->finish();
        problem
            = QStringLiteral("radicale is not listening: ") + QString::fromLocal8Bit(server->failure() + server->err);
        server.reset();
        return false;
    }
    return true;
}

bool RadicaleServer::createCalendar(const QString &aName, const QByteArray &aCalendar, int aSeconds)
{
    QNetworkAccessManager network;
    // The user leaves the URL and goes into the Authorization header below, so that the first
    // request carries the password without waiting to be asked for it.
    QNetworkRequest request(calendarUrl(aName).adjusted(QUrl::RemoveUserInfo));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslCertificate::fromPath(caFile()));
    request.setSslConfiguration(tls);
    request.setRawHeader("Authorization", "Basic " + (user() + QLatin1Char(':') + password()).toUtf8().toBase64());
    QNetworkReply *reply = nullptr;
    if (aCalendar.isEmpty()) {
        reply = network.sendCustomRequest(request, "MKCALENDAR");
    } else {
        // radicale takes a whole calendar put on a collection's path as the
        // collection, one object for each component.
        request.setRawHeader("Content-Type", "text/calendar; charset=utf-8");
        reply = network.put(request, aCalendar);
    }
    // The reply finishes from within the event loop, so a spy made after the sending still sees
    // it.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    const bool done = finished.wait(aSeconds * 1000);
    // Without an answer in time there is no status, and toInt() gives 0, which the range check
    // refuses; 201 passes, 409 does not. The reply is deleted while its manager still lives.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    if (!done || status < 200 || status > 299) {
        problem = QStringLiteral("radicale made no calendar %1: status %2").arg(aName).arg(status);
        return false;
    }
    return true;
}

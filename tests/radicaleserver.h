#ifndef RADICALESERVER_H
#define RADICALESERVER_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class ChildProgram;

// Debian's own radicale, started for a test on 127.0.0.1 and a free port,
// over TLS with a certificate made for it, with one user, its own storage in
// a temporary folder, and stopped when the object goes.
class RadicaleServer
{
public:
    RadicaleServer();
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer &) = delete;
    RadicaleServer &operator=(const RadicaleServer &) = delete;

    static bool installed();
    // False, with the reason in error(), when radicale does not come up.
    bool start();
    QString error() const { return problem; }
    // Stops the server, keeping its storage, and starts it again on the
    // same port and storage, as a site's server that goes away and comes
    // back.
    void stop();
    bool restart();

    static QString user() { return QStringLiteral("alice"); }
    static QString password() { return QStringLiteral("correct horse"); }
    // A calendar collection of the user's, with the user in the URL.
    QUrl calendarUrl(const QString &aName, const QString &aHost = QStringLiteral("127.0.0.1")) const;
    // The server's own certificate, and one it does not use.
    QString caFile() const;
    QString otherCaFile() const;

    // Makes the calendar, empty or holding one object for each VEVENT of
    // the whole calendar given, waiting aSeconds at most for radicale, which
    // takes a while over thousands of them.
    bool createCalendar(const QString &aName, const QByteArray &aCalendar = QByteArray(), int aSeconds = 15);

private:
    bool makeCertificate(const QString &aName);
    bool launch();
    bool waitUntilListening();

    QTemporaryDir folder;
    std::unique_ptr<ChildProgram> server;
    quint16 port = 0;
    QString problem;
};

#endif

#ifndef CALDAVCLIENT_H
#define CALDAVCLIENT_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class MultiStatus;
struct DavResource;
class QNetworkAccessManager;

// One calendar object resource: its path on the server, its ETag as the
// server quotes it, and its iCalendar text, which this client never reads.
struct CalDavObject
{
    QString href;
    QByteArray etag;
    QByteArray data;
};

struct CalDavCollection
{
    QString syncToken;
    QString ctag;
    bool offersSyncCollection = false;
};

// What the caller knows of the collection since its last sync.
struct CalDavState
{
    QString syncToken;
    QString ctag;
    QHash<QString, QByteArray> etags;
    // Objects to fetch whatever their ETags say: those a sync before could
    // not fetch.
    QStringList refetch;
};

// What changed on the server since the state given to sync(), and the state
// to give next time.
struct CalDavChanges
{
    QString syncToken;
    QString ctag;
    QList<CalDavObject> changed;
    QStringList removed;
    // Objects that could not be fetched this time, to be fetched again.
    QStringList unfetched;
    // Objects whose data is no calendar at all, with their ETags, so that
    // they are not fetched again until they change.
    QList<CalDavObject> malformed;
    // Objects the server described so that nothing could be made of them:
    // the unfetched and malformed, and those it named no href for.
    int skipped = 0;
};

Q_DECLARE_METATYPE(CalDavObject)
Q_DECLARE_METATYPE(CalDavCollection)
Q_DECLARE_METATYPE(CalDavChanges)

// A CalDAV client of one calendar collection (RFC 4791), fully asynchronous:
// every call returns at once and its outcome comes as a signal. Hrefs are
// paths on the server; a name alone is taken inside the collection.
// Plain http goes only to this machine, anything else over TLS with the
// server's certificate and name checked; every answer is bounded in size
// and time.
class CalDavClient : public QObject
{
    Q_OBJECT

public:
    enum class Failure {
        Unreachable,
        PasswordRefused,
        CertificateUntrusted,
        TooLarge,
        TimedOut,
        RedirectRefused,
        Malformed,
        PlainHttpRefused,
        Refused,
        // A put or remove that the server will refuse however often it is
        // sent: the object itself is not taken, where Refused may pass.
        Rejected
    };
    Q_ENUM(Failure)

    // The user and password are sent as Basic authentication, which only
    // TLS or this machine's loopback carries; none is sent when aUser is
    // empty. Any user or password in the URL is dropped, never sent.
    CalDavClient(const QUrl &aCollection, const QString &aUser, const QString &aPassword, QObject *aParent = nullptr);

    // Trusts the certificates of this PEM file in place of the system's;
    // false when the file holds none.
    bool setCaFile(const QString &aPath);
    // How long an answer may go without a byte before it is given up.
    void setTimeout(int aMilliseconds);

    static QString reason(Failure aFailure);

    // What has gone over the network since the client was made: requests
    // sent, and the bytes of their bodies and of the answers' bodies.
    int requestsSent() const { return requests; }
    qint64 bytesSent() const { return sentBytes; }
    qint64 bytesReceived() const { return receivedBytes; }

    QString collectionPath() const;

    void discover();
    void sync(const CalDavState &aKnown);
    void fetch(const QString &aHref);
    // A new object when aEtag is empty, else a change of the version aEtag.
    void put(const QString &aHref, const QByteArray &aData, const QByteArray &aEtag);
    void remove(const QString &aHref, const QByteArray &aEtag);

signals:
    void discovered(const CalDavCollection &aCollection);
    void synced(const CalDavChanges &aChanges);
    // An object with no data is one the server does not hold.
    void fetched(const CalDavObject &aObject);
    // The ETag is empty when the server gave none; the next sync gives it.
    void stored(const QString &aHref, const QByteArray &aEtag);
    void removed(const QString &aHref);
    // The server holds another version than the one a put or remove named:
    // here it is, with no data when the server holds none.
    void conflicted(const CalDavObject &aServerVersion);
    void failed(const QString &aHref, CalDavClient::Failure aReason);

private:
    struct Request
    {
        QString href;
        QByteArray verb;
        QUrl url;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 limit = 0;
        int redirects = 0;

        void header(const QByteArray &aName, const QByteArray &aValue) { headers.append(qMakePair(aName, aValue)); }
    };
    struct Answer
    {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    struct SyncRun;
    using Handler = std::function<void(const Answer &)>;
    enum class Resources { Any, AtLeastOne };

    void send(const Request &aRequest, const Handler &aHandler);
    void fail(const QString &aHref, Failure aFailure);
    bool readCollectionAnswer(const Answer &aAnswer, Resources aResources, MultiStatus *aStatus);
    // The same for an answer that may be large, read a few milliseconds'
    // worth at a time in turns of the event loop; aThen has it once read.
    using Read = std::function<void(const std::shared_ptr<MultiStatus> &)>;
    void readCollectionAnswerInTurns(const Answer &aAnswer, const Read &aThen);
    void readMore(const std::shared_ptr<MultiStatus> &aStatus, const Read &aThen);
    void followRedirect(const Request &aRequest, const QUrl &aTarget, const Handler &aHandler);
    Request requestFor(const QString &aHref, const QByteArray &aVerb, qint64 aLimit) const;
    Request propfind(int aDepth, const QByteArray &aBody, qint64 aLimit) const;
    QString hrefOf(const QString &aHref) const;
    bool isCollection(const QString &aHref) const;

    void syncByEtags(const std::shared_ptr<SyncRun> &aRun);
    void listEtags(const std::shared_ptr<SyncRun> &aRun);
    // Gives aEach every calendar object that a listing names from aFrom on,
    // in turns of the event loop as the reading, then calls aDone. One
    // listed without its address counts as skipped; the collection is
    // passed over.
    using Listed = std::function<void(const QString &aHref, const DavResource &aResource)>;
    void eachListed(const std::shared_ptr<SyncRun> &aRun, const std::shared_ptr<MultiStatus> &aStatus, int aFrom,
                    const Listed &aEach, const std::function<void()> &aDone);
    // Compare the listed resources with those known.
    void listChanges(const std::shared_ptr<SyncRun> &aRun, const std::shared_ptr<MultiStatus> &aStatus);
    void compareEtags(const std::shared_ptr<SyncRun> &aRun, const std::shared_ptr<MultiStatus> &aStatus);
    void fetchChanged(const std::shared_ptr<SyncRun> &aRun);
    void takeFetched(const std::shared_ptr<SyncRun> &aRun, const QStringList &aBatch, const MultiStatus &aStatus);
    void fetchServerVersion(const QString &aHref);

    QNetworkAccessManager *network;
    QUrl collection;
    QByteArray authorization;
    QSslConfiguration tls;
    int timeout = 30000;
    // Until discover() says otherwise, the server is taken to know RFC 6578.
    bool syncCollectionOffered = true;
    int requests = 0;
    qint64 sentBytes = 0;
    qint64 receivedBytes = 0;
};

#endif

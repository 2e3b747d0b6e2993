#include "share/caldavclient.h"

#include "share/multistatus.h"
#include "share/shareturns.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSslCertificate>

#include <utility>

namespace {

// The largest answers taken: to a request about one resource or the
// collection alone, to a fetch of one object, and to a listing or a multiget
// of many objects.
const qint64 KiB = 1024;
const qint64 MiB = 1024 * KiB;
const qint64 SmallLimit = MiB;
const qint64 ObjectLimit = 4 * MiB;
const qint64 ListLimit = 16 * MiB;
// What the toolkit holds of an answer before this client reads it.
const qint64 ReadBuffer = 256 * KiB;
// Hrefs asked for in one calendar-multiget, so that each answer stays well
// inside its bound.
const int MultigetBatch = 200;
const int MaxRedirects = 5;
// What a large answer is read for in one turn of the event loop, well
// inside a frame at 60 Hz.
const qint64 ReadNanoseconds = 4000000;

const QByteArray XmlHeader = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
const QByteArray CollectionProperties = XmlHeader
    + QByteArrayLiteral("<d:propfind xmlns:d=\"DAV:\" xmlns:cs=\"http://calendarserver.org/ns/\"><d:prop>"
                        "<d:sync-token/><cs:getctag/><d:supported-report-set/></d:prop></d:propfind>");
const QByteArray EtagProperties
    = XmlHeader + QByteArrayLiteral("<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/></d:prop></d:propfind>");

bool isLoopback(const QString &aHost)
{
    return aHost.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(aHost).isLoopback();
}

bool sameOrigin(const QUrl &aOne, const QUrl &aOther)
{
    const int defaultPort = aOne.scheme() == QLatin1String("https") ? 443 : 80;
    return aOne.scheme() == aOther.scheme() && aOne.host().compare(aOther.host(), Qt::CaseInsensitive) == 0
        && aOne.port(defaultPort) == aOther.port(defaultPort);
}

bool isSuccess(int aStatus)
{
    return aStatus >= 200 && aStatus <= 299;
}

// A refusal of the object itself, said again to every try: a request the
// server cannot read, one it forbids (RFC 4791's preconditions, a calendar
// the user may only read), a conflict with another object, or data it does
// not take. A server that is busy, locked or failing may take it later.
bool isRejection(int aStatus)
{
    return aStatus == 400 || aStatus == 403 || aStatus == 405 || aStatus == 409 || aStatus == 413 || aStatus == 415
        || aStatus == 422;
}

// What is left of iCalendar text once the server has wrapped it in XML; a
// server that sends anything else has sent no object.
bool looksLikeCalendar(const QByteArray &aData)
{
    return aData.trimmed().startsWith("BEGIN:VCALENDAR");
}

CalDavClient::Failure transportFailure(QNetworkReply::NetworkError aError)
{
    switch (aError) {
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return CalDavClient::Failure::TimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return CalDavClient::Failure::CertificateUntrusted;
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return CalDavClient::Failure::RedirectRefused;
    default:
        return CalDavClient::Failure::Unreachable;
    }
}

}

// One sync from a known state to the server's: the hrefs still to fetch and
// what has been found so far.
struct CalDavClient::SyncRun
{
    CalDavState known;
    CalDavChanges changes;
    QStringList toFetch;
    // Those known that the listing of every ETag has not named yet.
    QHash<QString, QByteArray> unseen;

    // The next of toFetch for one multiget, taken off it.
    QStringList takeBatch()
    {
        QStringList batch = toFetch.mid(0, MultigetBatch);
        toFetch = toFetch.mid(batch.size());
        return batch;
    }
};

CalDavClient::CalDavClient(const QUrl &aCollection, const QString &aUser, const QString &aPassword, QObject *aParent)
    : QObject(aParent), network(new QNetworkAccessManager(this)), collection(aCollection),
      tls(QSslConfiguration::defaultConfiguration())
{
    qRegisterMetaType<CalDavObject>();
    qRegisterMetaType<CalDavCollection>();
    qRegisterMetaType<CalDavChanges>();
    qRegisterMetaType<CalDavClient::Failure>();
    if (!collection.path().endsWith(QLatin1Char('/')))
        collection.setPath(collection.path() + QLatin1Char('/'));
    if (!aUser.isEmpty())
        authorization = "Basic " + (aUser + QLatin1Char(':') + aPassword).toUtf8().toBase64();
    // The password goes in the header made above, never in a URL that a
    // message or a redirect could carry on.
    collection.setUserInfo(QString());
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

bool CalDavClient::setCaFile(const QString &aPath)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(aPath, QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    tls.setCaCertificates(certificates);
    return true;
}

void CalDavClient::setTimeout(int aMilliseconds)
{
    timeout = aMilliseconds;
}

QString CalDavClient::reason(Failure aFailure)
{
    switch (aFailure) {
    case Failure::Unreachable:
        return tr("The server cannot be reached.");
    case Failure::PasswordRefused:
        return tr("The server refused the user name or password.");
    case Failure::CertificateUntrusted:
        return tr("The server's certificate is not trusted.");
    case Failure::TooLarge:
        return tr("The server's answer is too large.");
    case Failure::TimedOut:
        return tr("The server did not answer in time.");
    case Failure::RedirectRefused:
        return tr("The server sent the request to another address, which was refused.");
    case Failure::Malformed:
        return tr("The server's answer could not be read.");
    case Failure::PlainHttpRefused:
        return tr("Plain http is only for a server on this machine; use https.");
    case Failure::Refused:
        return tr("The server refused the request.");
    case Failure::Rejected:
        return tr("The server refused the event for good.");
    }
    return QString();
}

QString CalDavClient::collectionPath() const
{
    return collection.path(QUrl::FullyEncoded);
}

QString CalDavClient::hrefOf(const QString &aHref) const
{
    return collection.resolved(QUrl(aHref)).path(QUrl::FullyEncoded);
}

bool CalDavClient::isCollection(const QString &aHref) const
{
    QString path = hrefOf(aHref);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path == collectionPath();
}

CalDavClient::Request CalDavClient::requestFor(const QString &aHref, const QByteArray &aVerb, qint64 aLimit) const
{
    Request request;
    request.href = hrefOf(aHref);
    request.verb = aVerb;
    request.url = collection.resolved(QUrl(aHref));
    request.limit = aLimit;
    return request;
}

CalDavClient::Request CalDavClient::propfind(int aDepth, const QByteArray &aBody, qint64 aLimit) const
{
    Request request = requestFor(collectionPath(), "PROPFIND", aLimit);
    request.body = aBody;
    request.header("Depth", QByteArray::number(aDepth));
    request.header("Content-Type", "application/xml; charset=utf-8");
    return request;
}

void CalDavClient::fail(const QString &aHref, Failure aFailure)
{
    emit failed(aHref, aFailure);
}

void CalDavClient::send(const Request &aRequest, const Handler &aHandler)
{
    const QString scheme = aRequest.url.scheme();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(aRequest.url.host()))) {
        // Queued, so that the caller hears of it after its call returns, as
        // of every other outcome.
        QMetaObject::invokeMethod(
            this, [this, href = aRequest.href] { fail(href, Failure::PlainHttpRefused); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest networkRequest(aRequest.url);
    // Redirects are followed here, and only within the server's origin.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setTransferTimeout(timeout);
    networkRequest.setSslConfiguration(tls);
    if (!authorization.isEmpty())
        networkRequest.setRawHeader("Authorization", authorization);
    for (const auto &header : aRequest.headers)
        networkRequest.setRawHeader(header.first, header.second);

    QNetworkReply *reply = network->sendCustomRequest(networkRequest, aRequest.verb, aRequest.body);
    ++requests;
    sentBytes += aRequest.body.size();
    // The answer is read as it comes, so that the toolkit holds no more than
    // this of it at a time, and one past its bound is stopped there.
    reply->setReadBufferSize(ReadBuffer);
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    auto overflow = [reply, tooLarge] {
        *tooLarge = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit = aRequest.limit, overflow] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            overflow();
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, body, limit = aRequest.limit, overflow] {
        if (!reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        receivedBytes += chunk.size();
        if (body->size() + chunk.size() > limit) {
            body->clear();
            overflow();
            return;
        }
        body->append(chunk);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, tooLarge, aRequest, aHandler] {
        reply->deleteLater();
        if (*tooLarge) {
            fail(aRequest.href, Failure::TooLarge);
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 0) {
            fail(aRequest.href, transportFailure(reply->error()));
            return;
        }
        if (status == 401 || status == 407) {
            fail(aRequest.href, Failure::PasswordRefused);
            return;
        }
        if (status >= 300 && status <= 399 && status != 304) {
            followRedirect(aRequest, reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl(), aHandler);
            return;
        }
        const QByteArray rest = reply->readAll();
        receivedBytes += rest.size();
        if (body->size() + rest.size() > aRequest.limit) {
            fail(aRequest.href, Failure::TooLarge);
            return;
        }
        body->append(rest);
        aHandler(Answer{status, *body, reply->rawHeader("ETag")});
    });
}

void CalDavClient::followRedirect(const Request &aRequest, const QUrl &aTarget, const Handler &aHandler)
{
    if (aTarget.isEmpty()) {
        fail(aRequest.href, Failure::Malformed);
        return;
    }
    const QUrl target = aRequest.url.resolved(aTarget);
    if (!sameOrigin(aRequest.url, target) || aRequest.redirects >= MaxRedirects || !target.userInfo().isEmpty()) {
        fail(aRequest.href, Failure::RedirectRefused);
        return;
    }
    Request next = aRequest;
    next.url = target;
    ++next.redirects;
    send(next, aHandler);
}

// The multistatus that a request on the collection itself is answered
// with; any other answer is told as the collection's failure.
bool CalDavClient::readCollectionAnswer(const Answer &aAnswer, Resources aResources, MultiStatus *aStatus)
{
    if (aAnswer.status != 207) {
        fail(collectionPath(), Failure::Refused);
        return false;
    }
    if (!aStatus->read(aAnswer.body) || (aResources == Resources::AtLeastOne && aStatus->resources.isEmpty())) {
        fail(collectionPath(), Failure::Malformed);
        return false;
    }
    return true;
}

void CalDavClient::readCollectionAnswerInTurns(const Answer &aAnswer, const Read &aThen)
{
    if (aAnswer.status != 207) {
        fail(collectionPath(), Failure::Refused);
        return;
    }
    auto status = std::make_shared<MultiStatus>();
    status->start(aAnswer.body);
    // Not in the answer's own turn, which the toolkit's reading of it
    // has taken a part of.
    ShareTurns::later(this, [this, status, aThen] { readMore(status, aThen); });
}

void CalDavClient::readMore(const std::shared_ptr<MultiStatus> &aStatus, const Read &aThen)
{
    switch (aStatus->readFor(ReadNanoseconds)) {
    case MultiStatus::Progress::More:
        ShareTurns::later(this, [this, aStatus, aThen] { readMore(aStatus, aThen); });
        return;
    case MultiStatus::Progress::Failed:
        fail(collectionPath(), Failure::Malformed);
        return;
    case MultiStatus::Progress::Done:
        aThen(aStatus);
        return;
    }
}

void CalDavClient::discover()
{
    send(propfind(0, CollectionProperties, SmallLimit), [this](const Answer &aAnswer) {
        MultiStatus status;
        if (!readCollectionAnswer(aAnswer, Resources::AtLeastOne, &status))
            return;
        const DavResource &resource = status.resources.constFirst();
        syncCollectionOffered = resource.offersSyncCollection;
        emit discovered(CalDavCollection{resource.syncToken, resource.ctag, resource.offersSyncCollection});
    });
}

void CalDavClient::sync(const CalDavState &aKnown)
{
    auto run = std::make_shared<SyncRun>();
    run->known = aKnown;
    // Kept as known unless the server tells another.
    run->changes.ctag = aKnown.ctag;
    if (!syncCollectionOffered) {
        syncByEtags(run);
        return;
    }
    Request report = requestFor(collectionPath(), "REPORT", ListLimit);
    report.header("Depth", "1");
    report.header("Content-Type", "application/xml; charset=utf-8");
    report.body = XmlHeader + "<d:sync-collection xmlns:d=\"DAV:\"><d:sync-token>"
        + aKnown.syncToken.toHtmlEscaped().toUtf8()
        + "</d:sync-token><d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>";
    send(report, [this, run](const Answer &aAnswer) {
        // A token the server no longer knows (403 or 409, valid-sync-token),
        // or a server without the report: compare every ETag instead.
        if (aAnswer.status == 403 || aAnswer.status == 409 || aAnswer.status == 400 || aAnswer.status == 405
            || aAnswer.status == 501) {
            syncByEtags(run);
            return;
        }
        readCollectionAnswerInTurns(aAnswer, [this, run](const std::shared_ptr<MultiStatus> &aStatus) {
            run->changes.syncToken = aStatus->syncToken;
            listChanges(run, aStatus);
        });
    });
}

void CalDavClient::eachListed(const std::shared_ptr<SyncRun> &aRun, const std::shared_ptr<MultiStatus> &aStatus,
                              int aFrom, const Listed &aEach, const std::function<void()> &aDone)
{
    QElapsedTimer clock;
    clock.start();
    const QList<DavResource> &resources = aStatus->resources;
    for (int index = aFrom; index < resources.size(); ++index) {
        if (clock.nsecsElapsed() >= ReadNanoseconds) {
            ShareTurns::later(
                this, [this, aRun, aStatus, index, aEach, aDone] { eachListed(aRun, aStatus, index, aEach, aDone); });
            return;
        }
        const DavResource &resource = resources.at(index);
        if (resource.href.isEmpty()) {
            ++aRun->changes.skipped;
            continue;
        }
        const QString href = hrefOf(resource.href);
        if (!isCollection(href))
            aEach(href, resource);
    }
    aDone();
}

void CalDavClient::listChanges(const std::shared_ptr<SyncRun> &aRun, const std::shared_ptr<MultiStatus> &aStatus)
{
    const auto each = [aRun](const QString &aHref, const DavResource &aResource) {
        if (aResource.status == 404) {
            if (aRun->known.etags.contains(aHref))
                aRun->changes.removed.append(aHref);
            aRun->known.refetch.removeAll(aHref);
        } else if (isSuccess(aResource.status)) {
            // One listed without its ETag is fetched to learn it.
            if (aResource.etag.isEmpty() || aRun->known.etags.value(aHref) != aResource.etag)
                aRun->toFetch.append(aHref);
        } else {
            aRun->changes.unfetched.append(aHref);
            ++aRun->changes.skipped;
        }
    };
    eachListed(aRun, aStatus, 0, each, [this, aRun] {
        // Those the sync before could not fetch, which the token has moved
        // past.
        for (const QString &href : std::as_const(aRun->known.refetch)) {
            if (!aRun->toFetch.contains(href) && !aRun->changes.unfetched.contains(href))
                aRun->toFetch.append(href);
        }
        fetchChanged(aRun);
    });
}

void CalDavClient::syncByEtags(const std::shared_ptr<SyncRun> &aRun)
{
    // The collection's ctag first: when it is the one known, nothing has
    // changed, and the listing of every ETag is not needed.
    send(propfind(0, CollectionProperties, SmallLimit), [this, aRun](const Answer &aAnswer) {
        MultiStatus status;
        if (!readCollectionAnswer(aAnswer, Resources::AtLeastOne, &status))
            return;
        const DavResource &resource = status.resources.constFirst();
        aRun->changes.syncToken = resource.syncToken;
        aRun->changes.ctag = resource.ctag;
        if (!resource.ctag.isEmpty() && resource.ctag == aRun->known.ctag) {
            // Nothing changed since, but what could not be fetched then.
            aRun->toFetch = aRun->known.refetch;
            fetchChanged(aRun);
            return;
        }
        listEtags(aRun);
    });
}

void CalDavClient::listEtags(const std::shared_ptr<SyncRun> &aRun)
{
    send(propfind(1, EtagProperties, ListLimit), [this, aRun](const Answer &aAnswer) {
        readCollectionAnswerInTurns(
            aAnswer, [this, aRun](const std::shared_ptr<MultiStatus> &aStatus) { compareEtags(aRun, aStatus); });
    });
}

void CalDavClient::compareEtags(const std::shared_ptr<SyncRun> &aRun, const std::shared_ptr<MultiStatus> &aStatus)
{
    aRun->unseen = aRun->known.etags;
    const auto each = [aRun](const QString &aHref, const DavResource &aResource) {
        // Listed, and so not removed, even where the listing of it
        // failed.
        aRun->unseen.remove(aHref);
        if (!isSuccess(aResource.status)) {
            aRun->changes.unfetched.append(aHref);
            ++aRun->changes.skipped;
            return;
        }
        if (aResource.etag.isEmpty() || aRun->known.etags.value(aHref) != aResource.etag
            || aRun->known.refetch.contains(aHref))
            aRun->toFetch.append(aHref);
    };
    eachListed(aRun, aStatus, 0, each, [this, aRun] {
        aRun->changes.removed = aRun->unseen.keys();
        fetchChanged(aRun);
    });
}

void CalDavClient::fetchChanged(const std::shared_ptr<SyncRun> &aRun)
{
    if (aRun->toFetch.isEmpty()) {
        emit synced(aRun->changes);
        return;
    }
    const QStringList batch = aRun->takeBatch();
    Request multiget = requestFor(collectionPath(), "REPORT", ListLimit);
    multiget.header("Depth", "1");
    multiget.header("Content-Type", "application/xml; charset=utf-8");
    multiget.body = XmlHeader
        + "<c:calendar-multiget xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
          "<d:prop><d:getetag/><c:calendar-data/></d:prop>";
    for (const QString &href : batch)
        multiget.body += "<d:href>" + href.toHtmlEscaped().toUtf8() + "</d:href>";
    multiget.body += "</c:calendar-multiget>";
    send(multiget, [this, aRun, batch](const Answer &aAnswer) {
        readCollectionAnswerInTurns(aAnswer, [this, aRun, batch](const std::shared_ptr<MultiStatus> &aStatus) {
            takeFetched(aRun, batch, *aStatus);
        });
    });
}

void CalDavClient::takeFetched(const std::shared_ptr<SyncRun> &aRun, const QStringList &aBatch,
                               const MultiStatus &aStatus)
{
    QSet<QString> unanswered(aBatch.cbegin(), aBatch.cend());
    for (const DavResource &resource : aStatus.resources) {
        const QString href = resource.href.isEmpty() ? QString() : hrefOf(resource.href);
        if (!unanswered.remove(href)) {
            // Not asked for, or answered twice.
            ++aRun->changes.skipped;
        } else if (resource.status == 404) {
            // Gone between the listing and the fetch.
            if (aRun->known.etags.contains(href))
                aRun->changes.removed.append(href);
        } else if (isSuccess(resource.status) && !resource.etag.isEmpty() && looksLikeCalendar(resource.calendarData)) {
            aRun->changes.changed.append(CalDavObject{href, resource.etag, resource.calendarData});
        } else if (isSuccess(resource.status) && !resource.etag.isEmpty()
                   && !resource.calendarData.trimmed().isEmpty()) {
            aRun->changes.malformed.append(CalDavObject{href, resource.etag, resource.calendarData});
            ++aRun->changes.skipped;
        } else {
            aRun->changes.unfetched.append(href);
            ++aRun->changes.skipped;
        }
    }
    // Left out of the answer: asked for again at the next sync.
    for (const QString &href : aBatch) {
        if (unanswered.contains(href)) {
            aRun->changes.unfetched.append(href);
            ++aRun->changes.skipped;
        }
    }
    fetchChanged(aRun);
}

void CalDavClient::fetch(const QString &aHref)
{
    send(requestFor(aHref, "GET", ObjectLimit), [this, href = hrefOf(aHref)](const Answer &aAnswer) {
        if (aAnswer.status == 404 || aAnswer.status == 410) {
            emit fetched(CalDavObject{href, QByteArray(), QByteArray()});
        } else if (aAnswer.status != 200) {
            fail(href, Failure::Refused);
        } else if (!looksLikeCalendar(aAnswer.body)) {
            fail(href, Failure::Malformed);
        } else {
            emit fetched(CalDavObject{href, aAnswer.etag, aAnswer.body});
        }
    });
}

void CalDavClient::fetchServerVersion(const QString &aHref)
{
    send(requestFor(aHref, "GET", ObjectLimit), [this, aHref](const Answer &aAnswer) {
        if (aAnswer.status == 404 || aAnswer.status == 410)
            emit conflicted(CalDavObject{aHref, QByteArray(), QByteArray()});
        else if (aAnswer.status != 200)
            fail(aHref, Failure::Refused);
        else if (!looksLikeCalendar(aAnswer.body))
            fail(aHref, Failure::Malformed);
        else
            emit conflicted(CalDavObject{aHref, aAnswer.etag, aAnswer.body});
    });
}

void CalDavClient::put(const QString &aHref, const QByteArray &aData, const QByteArray &aEtag)
{
    Request put = requestFor(aHref, "PUT", SmallLimit);
    put.body = aData;
    put.header("Content-Type", "text/calendar; charset=utf-8");
    if (aEtag.isEmpty())
        put.header("If-None-Match", "*");
    else
        put.header("If-Match", aEtag);
    send(put, [this, href = put.href](const Answer &aAnswer) {
        if (aAnswer.status == 412)
            fetchServerVersion(href);
        else if (isSuccess(aAnswer.status))
            emit stored(href, aAnswer.etag);
        else
            fail(href, isRejection(aAnswer.status) ? Failure::Rejected : Failure::Refused);
    });
}

void CalDavClient::remove(const QString &aHref, const QByteArray &aEtag)
{
    Request remove = requestFor(aHref, "DELETE", SmallLimit);
    remove.header("If-Match", aEtag.isEmpty() ? QByteArray("*") : aEtag);
    send(remove, [this, href = remove.href](const Answer &aAnswer) {
        if (aAnswer.status == 412)
            fetchServerVersion(href);
        else if (isSuccess(aAnswer.status) || aAnswer.status == 404)
            emit removed(href);
        else
            fail(href, isRejection(aAnswer.status) ? Failure::Rejected : Failure::Refused);
    });
}

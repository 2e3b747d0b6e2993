#ifndef MULTISTATUS_H
#define MULTISTATUS_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QBuffer;
class QXmlStreamReader;

// What a WebDAV server says of one resource in a multistatus: its status and
// the properties it reported found.
struct DavResource
{
    QString href;
    // The response's own status, or else its found properties' (2xx).
    int status = 0;
    QByteArray etag;
    QByteArray calendarData;
    bool hasCalendarData = false;
    QString ctag;
    QString syncToken;
    bool offersSyncCollection = false;
};

// A WebDAV multistatus body (RFC 4918), read with QXmlStreamReader: the
// responses and, for a sync-collection report (RFC 6578), the new token.
class MultiStatus
{
public:
    MultiStatus();
    ~MultiStatus();
    MultiStatus(const MultiStatus &) = delete;
    MultiStatus &operator=(const MultiStatus &) = delete;

    // Whether the body was a well-formed multistatus.
    bool read(const QByteArray &aBody);

    // The same a little at a time, so that a large body does not hold up
    // the event loop: start(), then readFor() in turns until it is no
    // longer More.
    enum class Progress { More, Done, Failed };
    void start(const QByteArray &aBody);
    Progress readFor(qint64 aNanoseconds);

    QList<DavResource> resources;
    QString syncToken;

private:
    QByteArray body;
    // The body is read through a device, which the reader takes a few
    // kilobytes at a time: given the bytes themselves, it would turn the
    // whole body into text at its first element.
    std::unique_ptr<QBuffer> device;
    std::unique_ptr<QXmlStreamReader> reader;
};

#endif

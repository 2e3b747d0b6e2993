/*
 * Turns a WebDAV multistatus body into a list of resources and a sync token. Parsing goes down one
 * level per function, from response to propstat to properties, and all of them share one
 * forward-only reader. Each helper is entered on its element's start tag and must leave the reader
 * on the matching end tag, or the caller's loop would lose its place. A caller runs start() and
 * then readFor() until it stops returning More, or read() for both in one go.
 */
#include "share/multistatus.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QXmlStreamReader>

#include <limits>

namespace {

const QString Dav = QStringLiteral("DAV:");
const QString CalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
const QString CalendarServer = QStringLiteral("http://calendarserver.org/ns/");

// "HTTP/1.1 404 Not Found" gives 404; anything else gives 0.
int statusCode(const QString &aLine)
{
    const QStringList parts = aLine.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts.at(1).toInt() : 0;
}

// Compares the resolved namespace and local name, so the prefix a server picks does not matter:
// D:href and d:href are equal.
bool isElement(const QXmlStreamReader &aReader, const QString &aNamespace, const char *aName)
{
    return aReader.namespaceUri() == aNamespace && aReader.name() == QLatin1String(aName);
}

// Whether a supported-report-set names sync-collection among its reports,
// at whatever depth; reads to the end of the set.
bool offersSyncCollection(QXmlStreamReader &aReader)
{
    bool offered = false;
    // The reader already stands inside the set, hence 1. A supported-report, report and
    // sync-collection nested in it raise this to 4, and the set's own end tag brings it to 0.
    int depth = 1;
    while (depth > 0 && !aReader.atEnd()) {
        aReader.readNext();
        if (aReader.isStartElement()) {
            ++depth;
            offered = offered || isElement(aReader, Dav, "sync-collection");
        } else if (aReader.isEndElement()) {
            --depth;
        }
    }
    return offered;
}

// The properties of one propstat, kept apart until its status says whether
// they were found.
void readProperties(QXmlStreamReader &aReader, DavResource &aInto)
{
    while (aReader.readNextStartElement()) {
        if (isElement(aReader, Dav, "getetag")) {
            aInto.etag = aReader.readElementText().trimmed().toUtf8();
        } else if (isElement(aReader, CalDav, "calendar-data")) {
            aInto.calendarData = aReader.readElementText().toUtf8();
            // Tells an empty calendar-data element from one that was absent.
            aInto.hasCalendarData = true;
        } else if (isElement(aReader, CalendarServer, "getctag")) {
            aInto.ctag = aReader.readElementText().trimmed();
        } else if (isElement(aReader, Dav, "sync-token")) {
            aInto.syncToken = aReader.readElementText().trimmed();
        } else if (isElement(aReader, Dav, "supported-report-set")) {
            aInto.offersSyncCollection = offersSyncCollection(aReader);
        } else {
            aReader.skipCurrentElement();
        }
    }
}

void readPropstat(QXmlStreamReader &aReader, DavResource &aInto)
{
    // Collected apart because the status may follow the prop it applies to.
    DavResource found;
    int status = 0;
    while (aReader.readNextStartElement()) {
        if (isElement(aReader, Dav, "prop"))
            readProperties(aReader, found);
        else if (isElement(aReader, Dav, "status"))
            status = statusCode(aReader.readElementText());
        else
            aReader.skipCurrentElement();
    }
    // A propstat without a readable status has 0 here and is dropped too.
    if (status < 200 || status > 299)
        return;
    if (aInto.status == 0)
        aInto.status = status;
    // Only filled values are copied, so a later propstat does not blank what an earlier one gave.
    if (!found.etag.isEmpty())
        aInto.etag = found.etag;
    if (found.hasCalendarData) {
        aInto.calendarData = found.calendarData;
        aInto.hasCalendarData = true;
    }
    if (!found.ctag.isEmpty())
        aInto.ctag = found.ctag;
    if (!found.syncToken.isEmpty())
        aInto.syncToken = found.syncToken;
    aInto.offersSyncCollection = aInto.offersSyncCollection || found.offersSyncCollection;
}

// A response whose propstats all failed, and that has no status of its own, keeps status 0.
DavResource readResponse(QXmlStreamReader &aReader)
{
    DavResource resource;
    while (aReader.readNextStartElement()) {
        if (isElement(aReader, Dav, "href"))
            resource.href = aReader.readElementText().trimmed();
        else if (isElement(aReader, Dav, "status"))
            resource.status = statusCode(aReader.readElementText());
        else if (isElement(aReader, Dav, "propstat"))
            readPropstat(aReader, resource);
        else
            aReader.skipCurrentElement();
    }
    return resource;
}

}

MultiStatus::MultiStatus() = default;

// Defined here, where QBuffer and QXmlStreamReader are complete types, as the unique_ptr members
// need.
MultiStatus::~MultiStatus() = default;

bool MultiStatus::read(const QByteArray &aBody)
{
    start(aBody);
    return readFor(std::numeric_limits<qint64>::max()) == Progress::Done;
}

void MultiStatus::start(const QByteArray &aBody)
{
    resources.clear();
    syncToken.clear();
    body = aBody;
    // The buffer points at the member, not at the argument, so the bytes last across turns of
    // readFor().
    device = std::make_unique<QBuffer>(&body);
    device->open(QIODevice::ReadOnly);
    reader = std::make_unique<QXmlStreamReader>(device.get());
    if (!reader->readNextStartElement() || !isElement(*reader, Dav, "multistatus"))
        reader->raiseError(QStringLiteral("not a multistatus"));
}

MultiStatus::Progress MultiStatus::readFor(qint64 aNanoseconds)
{
    if (!reader || reader->hasError())
        return Progress::Failed;
    QElapsedTimer clock;
    clock.start();
    while (reader->readNextStartElement()) {
        if (isElement(*reader, Dav, "response"))
            resources.append(readResponse(*reader));
        else if (isElement(*reader, Dav, "sync-token"))
            syncToken = reader->readElementText().trimmed();
        else
            reader->skipCurrentElement();
        // Checked after a whole child of the root, so even a budget of 0 makes progress, and one
        // large response can overrun it.
        if (clock.nsecsElapsed() >= aNanoseconds && !reader->hasError())
            return Progress::More;
    }
    // What follows the root must be well-formed too: a body cut short is no
    // answer.
    while (!reader->atEnd())
        reader->readNext();
    const bool wellFormed = !reader->hasError();
    // Taken down in order of dependence: the reader uses the device, which uses the body. A
    // further readFor() without start() then returns Failed.
    reader.reset();
    device.reset();
    body.clear();
    return wellFormed ? Progress::Done : Progress::Failed;
}

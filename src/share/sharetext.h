#ifndef SHARETEXT_H
#define SHARETEXT_H

#include <QDateTime>
#include <QString>

// Everything the person is told about sharing the schedule, in one place.
namespace ShareText {

// Before the first sync has ended.
QString sharing();
// The last sync that succeeded; aNow tells whether it was today.
QString sharedAt(const QDateTime &aWhen, const QDateTime &aNow);
// A sync that failed and will be tried again: since when the schedule has
// not been shared (null when it never was) and why, in a sentence.
QString notShared(const QDateTime &aSince, const QString &aWhy, const QDateTime &aNow);
// A change or removal made on an event that a sync changed or removed while
// its screen was open: the server's version stands.
QString changeOverruled();
QString removalOverruled();
// Objects of the shared calendar that could not be read and are left out.
QString leftOut(int aCount);
// Lines for the journal: a sync that failed, and an object left out.
QString journalFailure(const QString &aWhy);
QString malformed(const QString &aHref, const QString &aWhy);

}

#endif

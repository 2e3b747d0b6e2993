#ifndef PICTUREICONENGINE_H
#define PICTUREICONENGINE_H

#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QString>

class QPainter;
class QPixmap;
class QRect;
class QSize;

// Holds one picture file, as QIcon::addFile gives it, and reads it in the
// format its name gives the first time it is asked about its pixels, so that
// a picture never drawn is never read.
//
// It does less than QIcon's own engine, only what the program's pictures
// need:
// - one file per icon: a file added after the first is ignored;
// - the size, mode and state given with the file are ignored: the one
//   picture serves every size, mode and state, as a single pixmap does in
//   QIcon's own engine;
// - it cannot be streamed: an icon it holds is not written to a QDataStream
//   nor read back from one.
class PictureIconEngine : public QIconEngine
{
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    // As with QIcon's own engine, an icon is null only until a file is added
    // to it, readable or not: QIcon adds a file only to an engine that says
    // it is null. Qt 5 asks through its hook, and declares availableSizes
    // const.
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;
#else
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override;
    void virtual_hook(int id, void *data) override;
#endif

private:
    const QIcon &readPicture() const;

    QString fileName;
    mutable bool isRead = false;
    mutable QIcon picture;
};

#endif

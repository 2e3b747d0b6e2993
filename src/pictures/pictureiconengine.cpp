#include "pictures/pictureiconengine.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QRect>
#include <QSize>

void PictureIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    readPicture().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize PictureIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return readPicture().actualSize(size, mode, state);
}

QPixmap PictureIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return readPicture().pixmap(size, mode, state);
}

// Every picture fills one icon of its own; a second file is not added.
void PictureIconEngine::addFile(const QString &aFileName, const QSize &, QIcon::Mode, QIcon::State)
{
    if (fileName.isEmpty())
        fileName = aFileName;
}

QIconEngine *PictureIconEngine::clone() const
{
    return new PictureIconEngine(*this);
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
QList<QSize> PictureIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return readPicture().availableSizes(mode, state);
}

bool PictureIconEngine::isNull()
{
    return fileName.isEmpty();
}
#else
QList<QSize> PictureIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) const
{
    return readPicture().availableSizes(mode, state);
}

void PictureIconEngine::virtual_hook(int id, void *data)
{
    if (id == QIconEngine::IsNullHook)
        *static_cast<bool *>(data) = fileName.isEmpty();
    else
        QIconEngine::virtual_hook(id, data);
}
#endif

// The reader is told the format the file's name gives. Only a file that does
// not hold that format is left to Qt's reader to recognise, as QIcon's own
// engine leaves every file; one that holds no picture shows nothing, as it
// does there.
const QIcon &PictureIconEngine::readPicture() const
{
    if (!isRead) {
        isRead = true;
        QImageReader reader(fileName, QFileInfo(fileName).suffix().toLower().toLatin1());
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (image.isNull())
            image = QImageReader(fileName).read();
        if (!image.isNull())
            picture = QIcon(QPixmap::fromImage(image));
    }
    return picture;
}

#include "pictures/picture.h"

#include <QCoreApplication>
#include <QHash>
#include <QSize>
#include <QString>
#include <QtPlugin>

// Every .bmp and .jpg picture, the forms' as well, is read when first drawn.
Q_IMPORT_PLUGIN(PictureIconPlugin)

namespace Picture {

namespace {

// Every screen is built anew each time it opens; sharing one icon per
// picture decodes each picture once in the run, not once per screen.
QHash<QString, QIcon> &loadedIcons()
{
    static QHash<QString, QIcon> icons;
    return icons;
}

// Pixmaps must go while the application object still stands.
void forgetIcons()
{
    loadedIcons().clear();
}

}

QIcon icon(const QString &aPath)
{
    QHash<QString, QIcon> &icons = loadedIcons();
    auto found = icons.constFind(aPath);
    if (found != icons.constEnd())
        return *found;
    if (icons.isEmpty())
        qAddPostRoutine(forgetIcons);
    QIcon result;
    result.addFile(aPath, QSize(), QIcon::Normal, QIcon::Off);
    icons.insert(aPath, result);
    return result;
}

}

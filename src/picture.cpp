#include "picture.h"

#include <QResource>
#include <QSize>
#include <QString>

namespace Picture {

QIcon icon(const QString &aPath)
{
    QIcon result;
    result.addFile(aPath, QSize(), QIcon::Normal, QIcon::Off);
    return result;
}

void registerExternalBundle()
{
    QResource::registerResource(QStringLiteral("appdata/pictures.qrc"), QString());
}

}

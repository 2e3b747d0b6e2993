/*
 * Wraps the picture at a path in a new QIcon.
 */
#include "picture.h"

#include <QSize>
#include <QString>

namespace Picture {

QIcon icon(const QString &aPath)
{
    QIcon result;
    result.addFile(aPath, QSize(), QIcon::Normal, QIcon::Off);
    return result;
}

}

#include "pictures/pictureiconplugin.h"

#include "pictures/pictureiconengine.h"

#include <QString>

// The new engine holds nothing yet: QIcon then adds the file to it itself.
QIconEngine *PictureIconPlugin::create(const QString &)
{
    return new PictureIconEngine;
}

#ifndef PICTURE_H
#define PICTURE_H

#include <QIcon>

class QString;

// How every screen loads its pictures, so that all of them load the same way.
namespace Picture {

// An icon holding the one picture at aPath, loaded when first drawn.
QIcon icon(const QString &aPath);

// Offers the picture bundle of the working directory to the resource
// system; what it finds never replaces the compiled-in pictures.
void registerExternalBundle();

}

#endif

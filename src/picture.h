#ifndef PICTURE_H
#define PICTURE_H

#include <QIcon>

class QString;

// How every screen loads its pictures, so that all of them load the same way.
// The pictures come from the bundle compiled into the program alone: a
// resource file in the working directory is never registered, since a
// damaged one crashes or hangs the toolkit's resource lookup.
namespace Picture {

// An icon holding the one picture at aPath, shared by every caller in the run.
QIcon icon(const QString &aPath);

}

#endif

#ifndef PICTURE_H
#define PICTURE_H

#include <QIcon>

class QString;

// How every screen loads its pictures: from the bundle compiled into the
// program alone, never from a resource file in the working directory, which
// could be damaged and take the toolkit's resource lookup down with it.
namespace Picture {

// An icon holding the one picture at aPath, shared by every caller in the run.
QIcon icon(const QString &aPath);

}

#endif

/*
 * Runs two commands through the shell, each saving a picture into a temporary folder, and compares
 * the decoded images.
 */
#include "samepixels.h"

#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QImage painted(const QByteArray &aCommand, const QString &aFile)
{
    const QByteArray command = aCommand + " '" + aFile.toLocal8Bit() + "' >/dev/null 2>&1";
    if (std::system(command.constData()) != 0)
        return QImage();
    return QImage(aFile, "PNG");
}

}

bool paintSame(const QByteArray &aProgram, const QByteArray &aFloor)
{
    QTemporaryDir pictures;
    if (!pictures.isValid())
        return false;
    const QImage program = painted(aProgram, pictures.filePath("program.png"));
    // A null image marks a failed run; two of them would compare equal.
    return !program.isNull() && program == painted(aFloor, pictures.filePath("floor.png"));
}

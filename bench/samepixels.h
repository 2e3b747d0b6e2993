#ifndef SAMEPIXELS_H
#define SAMEPIXELS_H

#include <QByteArray>

// Runs both shell commands, each with the name of a picture file to save
// appended, and says whether they saved the same pixels: a plain floor that
// paints anything else than the program is not the same screen.
bool paintSame(const QByteArray &aProgram, const QByteArray &aFloor);

#endif

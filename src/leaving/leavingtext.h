#ifndef LEAVINGTEXT_H
#define LEAVINGTEXT_H

#include <QString>

// What the person is asked before the program ends, in one place.
namespace LeavingText {

// On a board, where the program is all that the screen offers.
QString kiosk();
// aEvents events of the run are not kept, and aEdits changes and removals
// not written: they go with the program.
QString lost(int aEvents, int aEdits);

}

#endif

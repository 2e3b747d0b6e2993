#ifndef LEAVINGTEXT_H
#define LEAVINGTEXT_H

#include <QString>

// What the person is asked before the program ends, in one place.
namespace LeavingText {

// On a board, where the program is all that the screen offers.
QString kiosk();
// aCount events of the run are not kept and go with the program.
QString lost(int aCount);

}

#endif

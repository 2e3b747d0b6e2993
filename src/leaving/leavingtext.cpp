#include "leaving/leavingtext.h"

#include <QCoreApplication>

namespace LeavingText {

QString kiosk()
{
    return QCoreApplication::translate("Leaving",
                                       "Leave Site Scheduler?\n\n"
                                       "The board then shows a login prompt, and nobody can schedule "
                                       "until the program is started again.");
}

QString lost(int aCount)
{
    if (aCount == 1)
        return QCoreApplication::translate("Leaving",
                                           "One event made here could not be kept and will be lost when "
                                           "the program ends.\n\nLeave anyway?");
    return QCoreApplication::translate("Leaving",
                                       "%1 events made here could not be kept and will be lost when the "
                                       "program ends.\n\nLeave anyway?")
        .arg(aCount);
}

}

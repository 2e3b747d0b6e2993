/*
 * Builds the questions from fixed sentences, looked up in the "Leaving" translation context at
 * each call, with the wording of a loss chosen by its two counts.
 */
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

// At least one count must be above zero: lost(0, 0) falls through to the last text and asks about
// "0 events", so leaveConfirmed() takes kiosk() for that case.
QString lost(int aEvents, int aEdits)
{
    // Tested first, since the later tests look at one count alone and would leave the other loss
    // unsaid. Each arg() fills the lowest marker left, so events must come before edits: lost(1,
    // 3) gives "(1)" and "(3)".
    if (aEvents > 0 && aEdits > 0)
        return QCoreApplication::translate("Leaving",
                                           "Events made here (%1) and changes or removals of events (%2) could "
                                           "not be kept and will be lost when the program ends.\n\nLeave anyway?")
            .arg(aEvents)
            .arg(aEdits);
    if (aEdits == 1)
        return QCoreApplication::translate("Leaving",
                                           "One change or removal of an event made here could not be kept and "
                                           "will be lost when the program ends.\n\nLeave anyway?");
    if (aEdits > 1)
        return QCoreApplication::translate("Leaving",
                                           "%1 changes or removals of events made here could not be kept and "
                                           "will be lost when the program ends.\n\nLeave anyway?")
            .arg(aEdits);
    // No edits are lost from here on, so lost(1, 0) gets the singular and lost(4, 0) the "4
    // events" below.
    if (aEvents == 1)
        return QCoreApplication::translate("Leaving",
                                           "One event made here could not be kept and will be lost when "
                                           "the program ends.\n\nLeave anyway?");
    return QCoreApplication::translate("Leaving",
                                       "%1 events made here could not be kept and will be lost when the "
                                       "program ends.\n\nLeave anyway?")
        .arg(aEvents);
}

}

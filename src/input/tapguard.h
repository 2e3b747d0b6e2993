#ifndef TAPGUARD_H
#define TAPGUARD_H

#include "input/press.h"

#include <QObject>

// Stops a quick double tap from acting twice. After a screen opens or
// closes, a press that makes a double tap or click with the press that
// opened or closed it reaches no screen, and neither do the moves and the
// release that belong to it. It watches the whole application, as a
// window system's input arrives: at the windows.
class TapGuard : public QObject
{
public:
    explicit TapGuard(QObject *parent);

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    enum class Held { Nothing, MouseButton, Finger };

    bool holdsBack(const Press &aPress);

    Press lastPress;
    bool screenChanged = false;
    // The press being held back from the screen beneath, until it is lifted.
    Held held = Held::Nothing;
};

#endif

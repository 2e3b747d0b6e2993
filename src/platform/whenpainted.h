#ifndef WHENPAINTED_H
#define WHENPAINTED_H

#include <QObject>

#include <functional>

class QWidget;

// Calls a function once, in the turn of the event loop after a widget's
// first paint: for work that the first sight of the program is not to wait
// for.
class WhenPainted : public QObject
{
public:
    WhenPainted(QWidget *aWidget, std::function<void()> aThen);

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    std::function<void()> then;
};

#endif

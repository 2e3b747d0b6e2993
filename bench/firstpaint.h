#ifndef FIRSTPAINT_H
#define FIRSTPAINT_H

#include <QObject>

#include <functional>

class QDialog;

// Notes when a widget has been painted for the first time, and then calls
// the given function once, after the paint has been done.
class FirstPaint : public QObject
{
public:
    template<class F> FirstPaint(QObject *aWidget, F aThen) : then(aThen) { aWidget->installEventFilter(this); }

    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    std::function<void()> then;
    bool painted = false;
};

// Milliseconds from asking for a screen to its first paint: aMake builds it,
// and it is run modally until painted.
double msToFirstPaint(const std::function<QDialog *()> &aMake);

#endif

#ifndef FIRSTPAINT_H
#define FIRSTPAINT_H

#include <QObject>

#include <functional>

class QDialog;
class QWidget;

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

// What a start-up program does once its window has been painted: quit, after
// saving what the window shows to the file its command line names, if any,
// so that the window can be compared with its floor's.
std::function<void()> quitOncePainted(QWidget *aWindow, int argc, char *argv[]);

// Saves what the screen aMake builds shows once it has been painted.
bool savePicture(const std::function<QDialog *()> &aMake, const QString &aFile);

#endif

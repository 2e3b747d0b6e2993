// Loaded into the installed program with LD_PRELOAD by the package test:
// once the program's main window has been painted, prints its class and
// quits the program. The program itself is run as installed, unchanged.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMetaObject>

#include <cstdio>

namespace {

class PaintProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *aObject, QEvent *aEvent) override
    {
        if (aEvent->type() == QEvent::Paint && !reported) {
            auto *window = qobject_cast<QMainWindow *>(aObject);
            if (window && window->isVisible()) {
                reported = true;
                std::printf("painted %s\n", window->metaObject()->className());
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(aObject, aEvent);
    }

private:
    bool reported = false;
};

void installProbe()
{
    qApp->installEventFilter(new PaintProbe(qApp));
}

}

Q_COREAPP_STARTUP_FUNCTION(installProbe)

// Loaded into the installed program with LD_PRELOAD by the package test:
// once the program's main window has been painted, prints its class, the
// names the program gives window lists and whether its window icon is the
// installed icon named by PAINTPROBE_ICON, then quits the program. The
// program itself is run as installed, unchanged.

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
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
                std::printf("display name: %s\n", qPrintable(QGuiApplication::applicationDisplayName()));
                std::printf("desktop file: %s\n", qPrintable(QGuiApplication::desktopFileName()));
                std::printf("window icon: %s\n", iconAsInstalled(window->windowIcon()) ? "as installed" : "other");
                std::fflush(stdout);
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(aObject, aEvent);
    }

private:
    static bool iconAsInstalled(const QIcon &aIcon)
    {
        const QImage installed = QImage(qEnvironmentVariable("PAINTPROBE_ICON")).convertToFormat(QImage::Format_ARGB32);
        return !installed.isNull()
            && aIcon.pixmap(installed.size()).toImage().convertToFormat(QImage::Format_ARGB32) == installed;
    }

    bool reported = false;
};

void installProbe()
{
    qApp->installEventFilter(new PaintProbe(qApp));
}

}

Q_COREAPP_STARTUP_FUNCTION(installProbe)

#include "platform/appidentity.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

namespace AppIdentity {

void apply()
{
    QApplication::setApplicationDisplayName("Site Scheduler");
    QGuiApplication::setDesktopFileName("sitescheduler");
    // Told its format, the reader loads no image-format plug-in to ask
    // whether one of them claims the file.
    QImageReader icon(":/icons/sitescheduler.png", "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QPixmap::fromImage(icon.read()));
}

}

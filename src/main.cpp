#include "mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Window lists and task bars name the program and show its icon from
    // these, as its installed desktop entry does; every window keeps its
    // own title.
    QApplication::setApplicationDisplayName("Site Scheduler");
    QGuiApplication::setDesktopFileName("sitescheduler");
    // Told its format, the reader loads no image-format plug-in to ask
    // whether one of them claims the file.
    QImageReader icon(":/icons/sitescheduler.png", "png");
    icon.setAutoDetectImageFormat(false);
    QApplication::setWindowIcon(QPixmap::fromImage(icon.read()));
    MainWindow window(nullptr);
    window.show();
    return QApplication::exec();
}

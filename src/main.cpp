#include "appidentity.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    AppIdentity::apply();
    MainWindow window(nullptr);
    window.show();
    return QApplication::exec();
}

#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "eventmodel.h"
#include "picture.h"

#include <QFont>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), form(new Ui_MainWindow)
{
    form->setupUi(this);
    connect(form->exitButton, SIGNAL(clicked()), this, SLOT(close()));

    catalogue = new EventModel(nullptr);
    Picture::registerExternalBundle();
    catalogue->addEvent(Picture::icon(":appdata/crane.jpg"), "Heavy lifting");
    catalogue->addEvent(Picture::icon(":appdata/pouring.jpg"), "Concrete pouring");

    form->addButton->setIcon(Picture::icon(":appdata/add2.bmp"));
    form->viewButton->setIcon(Picture::icon(":appdata/view.bmp"));
    form->exitButton->setIcon(Picture::icon(":appdata/quit.bmp"));

    QFont headingFont("Arial", 16);
    // The heading's weight is 2 on the old 0-99 scale, far below Light (25).
    // Qt 6 weighs fonts on the 1-1000 OpenType scale, where the old 2 maps to
    // its nearest weight, Thin: exactly what the deprecated setLegacyWeight(2)
    // would set.
    headingFont.setWeight(QFont::Thin);
    form->todayLabel->setFont(headingFont);
}

MainWindow::~MainWindow()
{
    delete form;
    delete catalogue;
}

#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class MEventModel;
class Ui_MainWindow;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private:
    Ui_MainWindow *form;
    MEventModel *catalogue;
};

#endif

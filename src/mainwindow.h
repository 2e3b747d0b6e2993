#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "eventstorage.h"

#include <QDate>
#include <QMainWindow>

class MEventModel;
class Ui_MainWindow;

// The hub: Add runs the chain of screens that makes one event, View opens
// the calendar of stored events, and under "Today" the day's events are
// listed that had not ended at the last update.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private slots:
    void addButtonClicked();
    void viewButtonClicked();

private:
    void updateTodayPanel();
    void clearTodayPanel();

    Ui_MainWindow *form;
    EventStorage storage;
    MEventModel *catalogue;
    // The day the today panel's rows were made for.
    QDate panelDay;
};

#endif

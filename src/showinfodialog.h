#ifndef SHOWINFODIALOG_H
#define SHOWINFODIALOG_H

#include "day/dayorder.h"

#include <QDate>
#include <QDialog>
#include <QList>

class EventEditor;
class MEvent;
class Ui_ShowInfoDialog;

// Lists one day's events, one line each, under the day's date, in the order
// asked for. Given an editor, each line is a button that opens its event to
// change or remove.
class ShowInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ShowInfoDialog(QList<MEvent *> aEvents, QWidget *parent = nullptr);
    ShowInfoDialog(QList<MEvent *> aEvents, EventEditor *aEditor, QWidget *parent);
    ShowInfoDialog(QList<MEvent *> aEvents, EventEditor *aEditor, DayOrder aOrder, QWidget *parent);
    ~ShowInfoDialog() override;

public slots:
    // Lists the day's events anew, for those that came, moved or went while
    // the list was open; an emptied day stays open until the person leaves.
    void listDayAnew();

private:
    void listTargets(const QList<MEvent *> &aEvents);
    void openEvent(MEvent *aEvent);

    Ui_ShowInfoDialog *form;
    EventEditor *editor;
    DayOrder order;
    QWidget *eventList = nullptr;
    QDate day;
};

#endif

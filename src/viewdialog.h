#ifndef VIEWDIALOG_H
#define VIEWDIALOG_H

#include "day/dayorder.h"

#include <QDate>
#include <QDialog>

class EventEditor;
class EventStorage;
class ShowInfoDialog;
class Ui_ViewDialog;

// A month calendar with every day that holds events on a green ground; a
// tap on such a day lists its events, which an editor, when given, lets
// the person change and remove. The day's events are listed in the order
// asked for.
class ViewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ViewDialog(EventStorage *aStorage, QWidget *parent = nullptr);
    ViewDialog(EventStorage *aStorage, EventEditor *aEditor, QWidget *parent);
    ViewDialog(EventStorage *aStorage, EventEditor *aEditor, DayOrder aOrder, QWidget *parent);
    ~ViewDialog() override;

    void fillCalendar(EventStorage *aStorage);

public slots:
    // Marks the days, and lists the open day's events, anew, for events that
    // came, moved or went while the calendar was open.
    void showEventsAnew();

private slots:
    void viewDay(QDate date);

private:
    void keepSelectedDayGround();
    void refillCalendar();

    Ui_ViewDialog *form;
    EventStorage *storage;
    EventEditor *editor;
    DayOrder order;
    ShowInfoDialog *details = nullptr;
};

#endif

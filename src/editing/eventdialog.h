#ifndef EVENTDIALOG_H
#define EVENTDIALOG_H

#include <QDialog>

class EventEditor;
class MEvent;
class Ui_EventDialog;

// One kept event: its picture and type, its day and hours, and the ways to
// change it, remove it, or go back.
class EventDialog : public QDialog
{
    Q_OBJECT

public:
    EventDialog(MEvent *aEvent, EventEditor *aEditor, QWidget *parent = nullptr);
    ~EventDialog() override;

private slots:
    void changeButtonClicked();
    void removeButtonClicked();

private:
    Ui_EventDialog *form;
    MEvent *event;
    EventEditor *editor;
};

#endif

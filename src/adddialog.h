#ifndef ADDDIALOG_H
#define ADDDIALOG_H

#include <QDialog>
#include <QModelIndex>

class MEvent;
class MEventModel;
class Ui_AddDialog;

// The first screen of a new event: the event types as pictures with their
// names; a double tap picks one and goes on to the date.
class AddDialog : public QDialog
{
    Q_OBJECT

public:
    AddDialog(MEventModel *aCatalogue, MEvent *aEvent, QWidget *parent = nullptr);
    ~AddDialog() override;

    // For a change of a kept event: its type is selected here, and the date
    // picker and time editor open on its day and hours.
    void startFromEvent();

private slots:
    void addEventType(QModelIndex aEventType);

private:
    Ui_AddDialog *form;
    MEventModel *catalogue;
    MEvent *event;
    bool fromEvent = false;
};

#endif

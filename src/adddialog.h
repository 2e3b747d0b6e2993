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

private slots:
    void addEventType(QModelIndex aEventType);

private:
    Ui_AddDialog *form;
    MEventModel *catalogue;
    MEvent *event;
};

#endif

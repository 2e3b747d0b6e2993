#ifndef REMOVEDIALOG_H
#define REMOVEDIALOG_H

#include <QDialog>

class MEvent;
class Ui_RemoveDialog;

// Asks once whether an event is to be removed, naming it. Its buttons lie
// at the bottom, away from the event screen's Remove at the top, so that a
// second tap there confirms nothing.
class RemoveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RemoveDialog(const MEvent *aEvent, QWidget *parent = nullptr);
    ~RemoveDialog() override;

private:
    Ui_RemoveDialog *form;
};

#endif

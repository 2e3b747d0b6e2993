#ifndef LEAVEDIALOG_H
#define LEAVEDIALOG_H

#include <QDialog>

class Ui_LeaveDialog;

// Asks whether to end the program, with what leaving means. Leave accepts
// and Back rejects; Leave lies at the foot of the screen, away from the top
// row where Quit was, so that no second tap of the press that opened the
// screen can land on it.
class LeaveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LeaveDialog(const QString &aQuestion, QWidget *parent = nullptr);
    ~LeaveDialog() override;

private:
    Ui_LeaveDialog *form;
};

#endif

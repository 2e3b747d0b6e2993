#ifndef SHOWINFODIALOG_H
#define SHOWINFODIALOG_H

#include <QDialog>
#include <QList>

class MEvent;
class Ui_ShowInfoDialog;

// Lists one day's events, one line each, under the day's date.
class ShowInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ShowInfoDialog(QList<MEvent *> aEvents, QWidget *parent = nullptr);
    ~ShowInfoDialog() override;

private:
    Ui_ShowInfoDialog *form;
};

#endif

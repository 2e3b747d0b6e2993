#ifndef CHOOSEDATESDIALOG_H
#define CHOOSEDATESDIALOG_H

#include <QDate>
#include <QDialog>

class MEvent;
class Ui_ChooseDatesDialog;

// The calendar on which the user taps the day of a new event: today or later.
class ChooseDatesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ChooseDatesDialog(MEvent *aEvent, QWidget *parent = nullptr);
    ~ChooseDatesDialog() override;

    // For a change of a kept event: the calendar opens on its day, and the
    // time editor on its hours.
    void startFromEvent();

private slots:
    void goToCreateEventDialog(QDate aDate);

private:
    Ui_ChooseDatesDialog *form;
    MEvent *event;
    bool fromEvent = false;
};

#endif

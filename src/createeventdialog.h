#ifndef CREATEEVENTDIALOG_H
#define CREATEEVENTDIALOG_H

#include <QDialog>
#include <QTime>

class MEvent;
class Ui_CreateEventDialog;

// Sets an event's start and end hours, each with a time edit and a slider
// that follow each other; the sliders hold the hours that are stored.
class CreateEventDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CreateEventDialog(MEvent *aEvent, QWidget *parent = nullptr);
    ~CreateEventDialog() override;

    void printDate();
    // Sets the sliders, and so the edits, to the event's own hours, for a
    // change of a kept event.
    void showEventHours();

private slots:
    void fromTimeToIntStart(QTime aTime);
    void fromTimeToIntEnd(QTime aTime);
    void fromIntToTimeStart(int aHour);
    void fromIntToTimeEnd(int aHour);
    void saveTimes();

private:
    Ui_CreateEventDialog *form;
    MEvent *event;
};

#endif

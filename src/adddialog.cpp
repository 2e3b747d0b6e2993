#include "adddialog.h"
#include "ui_adddialog.h"

#include "choosedatesdialog.h"
#include "event.h"
#include "eventmodel.h"
#include "input/doubletap.h"
#include "pictures/picture.h"

#include <QStandardItemModel>

AddDialog::AddDialog(MEventModel *aCatalogue, MEvent *aEvent, QWidget *parent)
    : QDialog(parent), form(new Ui_AddDialog), catalogue(aCatalogue), event(aEvent)
{
    form->setupUi(this);
    form->listView->setModel(catalogue->model());
    form->listView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The catalogue's items are editable; nothing here may rename a type.
    form->listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form->listView->setViewMode(QListView::IconMode);
    connect(form->listView, &QListView::doubleClicked, this, &AddDialog::addEventType);
    // A gloved finger's second tap lands beside its first, which not every
    // Qt makes a double click of.
    connect(new DoubleTap(form->listView), &DoubleTap::doubleTapped, this, &AddDialog::addEventType);
    connect(form->backButton, &QPushButton::clicked, this, &QDialog::reject);
    form->backButton->setIcon(Picture::icon(":appdata/back.jpg"));
}

AddDialog::~AddDialog()
{
    delete form;
}

void AddDialog::addEventType(QModelIndex aEventType)
{
    event->setEventType(aEventType);
    ChooseDatesDialog *datePicker = new ChooseDatesDialog(event, this);
    const int result = datePicker->exec();
    datePicker->deleteLater();
    if (result == QDialog::Accepted)
        accept();
}

/*
 * Keeps the catalogue's rows in a standard item model that it owns.
 */
#include "eventmodel.h"

#include <QStandardItemModel>

EventModel::EventModel(QStandardItemModel *aModel) : itemModel(aModel ? aModel : new QStandardItemModel)
{
}

EventModel::~EventModel()
{
    delete itemModel;
}

int EventModel::addEvent(QIcon aIcon, const QString &aName)
{
    // The model takes ownership of the new item.
    itemModel->appendRow(new QStandardItem(aIcon, aName));
    return 0;
}

QStandardItemModel *EventModel::model()
{
    return itemModel;
}

#ifndef EVENTMODEL_H
#define EVENTMODEL_H

#include <QIcon>
#include <QString>

class QStandardItemModel;

// The catalogue of event types: one single-column row (picture and name)
// per type, shown directly by a list view.
class MEventModel
{
public:
    virtual ~MEventModel() {}

    virtual int addEvent(QIcon aIcon, const QString &aName) = 0;
    virtual QStandardItemModel *model() = 0;
};

class EventModel : public MEventModel
{
public:
    // Takes over aModel, or makes its own when given null.
    explicit EventModel(QStandardItemModel *aModel);
    ~EventModel() override;

    int addEvent(QIcon aIcon, const QString &aName) override;
    QStandardItemModel *model() override;

private:
    QStandardItemModel *itemModel;
};

#endif

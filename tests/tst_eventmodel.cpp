/*
 * Checks that an EventModel owns a QStandardItemModel, its own or one handed to it, and that
 * addEvent appends a row with a name and a picture. The tests read the rows back through model(),
 * by item or by QModelIndex, the way an event's type is read. QTEST_MAIN supplies the application
 * object that QPixmap needs.
 */
#include "eventmodel.h"

#include <QPixmap>
#include <QPointer>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Fills the whole pixmap with one colour, so that a single pixel is enough to tell two icons
// apart.
QIcon plainIcon(Qt::GlobalColor aColour)
{
    QPixmap pixmap(8, 8);
    pixmap.fill(aColour);
    return QIcon(pixmap);
}

}

class TestEventModel : public QObject
{
    Q_OBJECT

private slots:
    void nullMakesOwnEmptyModel();
    void givenModelIsUsedAndOwned();
    void rowsKeepOrderNameAndPicture();
    void typeNameThroughIndex_data();
    void typeNameThroughIndex();
    void emptyNameAndNullIconStillMakeARow();
};

void TestEventModel::nullMakesOwnEmptyModel()
{
    EventModel catalogue(nullptr);
    QVERIFY(catalogue.model());
    QCOMPARE(catalogue.model()->rowCount(), 0);
    // With no QObject parent to delete it, the model's lifetime rests with the catalogue.
    QCOMPARE(catalogue.model()->parent(), nullptr);
}

void TestEventModel::givenModelIsUsedAndOwned()
{
    auto *items = new QStandardItemModel;
    // QPointer turns null when its object is destroyed, so it can be asked after the inner block
    // has ended the catalogue's life.
    QPointer<QStandardItemModel> watch(items);
    {
        EventModel catalogue(items);
        QCOMPARE(catalogue.model(), items);
    }
    QVERIFY(watch.isNull());
}

void TestEventModel::rowsKeepOrderNameAndPicture()
{
    EventModel catalogue(nullptr);
    QCOMPARE(catalogue.addEvent(plainIcon(Qt::darkGray), "Heavy lifting"), 0);
    // The second call returns 0 as well, so the result is not the number of the new row.
    QCOMPARE(catalogue.addEvent(plainIcon(Qt::lightGray), "Concrete pouring"), 0);

    QStandardItemModel *items = catalogue.model();
    QCOMPARE(items->rowCount(), 2);
    QCOMPARE(items->columnCount(), 1);
    QCOMPARE(items->index(0, 0).data(Qt::DisplayRole).toString(), QString("Heavy lifting"));
    QCOMPARE(items->index(1, 0).data(Qt::DisplayRole).toString(), QString("Concrete pouring"));
    // Asks for the size the icon was made in, so the pixel compared below comes from an unscaled
    // picture.
    const QImage first = items->item(0)->icon().pixmap(8, 8).toImage();
    const QImage second = items->item(1)->icon().pixmap(8, 8).toImage();
    QCOMPARE(first.pixelColor(4, 4), QColor(Qt::darkGray));
    QCOMPARE(second.pixelColor(4, 4), QColor(Qt::lightGray));
    // Editable as QStandardItem makes it: the picker's view turns editing off.
    QVERIFY(items->item(0)->isEditable());
}

void TestEventModel::typeNameThroughIndex_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::newRow("row 0") << 0 << "Heavy lifting";
    QTest::newRow("row 1") << 1 << "Concrete pouring";
    // The -1 stands for a default QModelIndex, whose data() is an invalid QVariant and so reads as
    // an empty string.
    QTest::newRow("no model") << -1 << "";
}

void TestEventModel::typeNameThroughIndex()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    EventModel catalogue(nullptr);
    catalogue.addEvent(QIcon(), "Heavy lifting");
    catalogue.addEvent(QIcon(), "Concrete pouring");
    const QModelIndex type = row < 0 ? QModelIndex() : catalogue.model()->index(row, 0);
    QCOMPARE(type.data(Qt::DisplayRole).toString(), name);
}

void TestEventModel::emptyNameAndNullIconStillMakeARow()
{
    EventModel catalogue(nullptr);
    // Neither a null name nor a null icon may make addEvent skip the row.
    QCOMPARE(catalogue.addEvent(QIcon(), QString()), 0);
    QCOMPARE(catalogue.model()->rowCount(), 1);
    QCOMPARE(catalogue.model()->item(0)->text(), QString());
    QVERIFY(catalogue.model()->item(0)->icon().isNull());
}

QTEST_MAIN(TestEventModel)
#include "tst_eventmodel.moc"

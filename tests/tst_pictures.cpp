/*
 * Checks that the pictures compiled into the program are whole, in the expected encodings and
 * shown on the buttons, and that no working directory changes them. The early tests read the
 * bundled bytes through Qt's resource paths, and jpegMarkers() walks the JPEG ones. The later
 * tests change the process's working directory, build real windows there and compare the icons
 * shown with the bundled pictures. That directory is shared by the whole process, so these tests
 * collect their findings as text, go back to the old directory and only then fail.
 */
#include "adddialog.h"
#include "choosedatesdialog.h"
#include "createeventdialog.h"
#include "event.h"
#include "eventmodel.h"
#include "eventstorage.h"
#include "mainwindow.h"
#include "pictures/picture.h"
#include "showinfodialog.h"
#include "viewdialog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPushButton>
#include <QResource>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "childprogram.h"
#include "guitest.h"

namespace {

// Kept sorted by name, because bundleHoldsNothingElse() compares it as a whole with a listing
// sorted by name. A new picture has to go in at its sorted place. The planted bundle takes its
// file names from here too.
const QStringList AllPictures{"accept.jpg", "add2.bmp",    "back.jpg", "closed.jpg",
                              "crane.jpg",  "pouring.jpg", "quit.bmp", "view.bmp"};

// Runs Qt's resource compiler to its end: what went wrong, or nothing when
// it succeeded.
QByteArray rccFailure(const QStringList &aArguments)
{
    QList<QByteArray> command{RCC_PATH};
    for (const QString &argument : aArguments)
        command << argument.toLocal8Bit();
    ChildProgram rcc(command, {});
    if (!rcc.finish())
        return rcc.failure();
    // A failure always yields some text, even when rcc wrote nothing to standard error, so callers
    // can take an empty result as success.
    return rcc.exitedWith(0) ? QByteArray() : "rcc failed: " + rcc.err;
}

// Every marker of a JPEG stream up to the start of the scan.
QList<quint8> jpegMarkers(const QByteArray &aData)
{
    QList<quint8> markers;
    // Starts past the two bytes of the start-of-image marker, which has no length field and is not
    // in the result.
    int at = 2;
    // Four bytes are needed for a marker and its length. A truncated stream, or a byte other than
    // 0xFF where a marker is due, ends the walk with the markers found so far.
    while (at + 4 <= aData.size() && quint8(aData[at]) == 0xFF) {
        const quint8 marker = quint8(aData[at + 1]);
        markers.append(marker);
        // The scan header is listed but not stepped over: compressed data follows it, which is not
        // made of segments with lengths.
        if (marker == 0xDA)
            break;
        // The stored length counts its own two bytes but not the two of the marker. A segment at 2
        // with length 16 therefore puts the next marker at 2 + 2 + 16 = 20.
        at += 2 + qFromBigEndian<quint16>(aData.constData() + at + 2);
    }
    return markers;
}

// Returns what is wrong as text, empty when all three buttons are right. A QVERIFY here would
// leave only this function, and its callers have a working directory to restore before they may
// fail.
QString mainWindowButtons(MainWindow &aWindow)
{
    QString problems;
    for (const auto &[button, picture] : {std::pair{"addButton", "add2.bmp"}, std::pair{"viewButton", "view.bmp"},
                                          std::pair{"exitButton", "quit.bmp"}}) {
        const QIcon icon = aWindow.findChild<QPushButton *>(button)->icon();
        const QImage expected = GuiTest::picture(QStringLiteral(":/appdata/") + picture);
        // A picture missing from the bundle counts as a problem in itself; otherwise a button
        // without an icon could equal a picture that did not load.
        if (expected.isNull() || GuiTest::shownIcon(icon) != expected)
            problems += QStringLiteral("%1 does not show %2; ").arg(button, picture);
    }
    return problems;
}

}

// Qt Test runs the private slots in the order they are declared. A slot with a partner ending in
// _data runs once for each row that the partner adds, and fetches the columns by name and type.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void bundleHoldsPicture_data();
    void bundleHoldsPicture();
    void addedFile_data();
    void addedFile();
    void bundleHoldsNothingElse();
    void bitmapsAre32BitBottomUpOpaque_data();
    void bitmapsAre32BitBottomUpOpaque();
    void jpegsAreBaselineJfif_data();
    void jpegsAreBaselineJfif();
    void closedCarriesMetadata();
    void loadsFromAnyWorkingDirectory();
    void unreadableWorkingDirectory_data();
    void unreadableWorkingDirectory();
    void plantedBundleChangesNoPicture_data();
    void plantedBundleChangesNoPicture();
};

void TestPictures::bundleHoldsPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("accept") << "accept.jpg" << QByteArray("jpeg") << QSize(64, 64);
    QTest::newRow("add2") << "add2.bmp" << QByteArray("bmp") << QSize(64, 64);
    QTest::newRow("back") << "back.jpg" << QByteArray("jpeg") << QSize(64, 64);
    QTest::newRow("closed") << "closed.jpg" << QByteArray("jpeg") << QSize(40, 15);
    QTest::newRow("crane") << "crane.jpg" << QByteArray("jpeg") << QSize(64, 64);
    QTest::newRow("pouring") << "pouring.jpg" << QByteArray("jpeg") << QSize(64, 64);
    QTest::newRow("quit") << "quit.bmp" << QByteArray("bmp") << QSize(64, 64);
    QTest::newRow("view") << "view.bmp" << QByteArray("bmp") << QSize(64, 64);
}

void TestPictures::bundleHoldsPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    // Both spellings of a resource path, with and without the slash after the colon, must lead to
    // the same picture.
    for (const QString &path : {":/appdata/" + name, ":appdata/" + name}) {
        QImageReader reader(path);
        // Format and size are asked before read(), while the reader still stands at the image. The
        // format comes from the contents, so a file with the wrong suffix would be noticed.
        QCOMPARE(reader.format(), format);
        QCOMPARE(reader.size(), size);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
    }
    QCOMPARE(GuiTest::picture(":appdata/" + name), GuiTest::picture(":/appdata/" + name));
    const QIcon icon = Picture::icon(":appdata/" + name);
    // Exactly one size: the icon holds the picture as stored, with no scaled copies beside it.
    QCOMPARE(icon.availableSizes(), QList<QSize>{size});
    QCOMPARE(GuiTest::shownIcon(icon), GuiTest::picture(":/appdata/" + name));
}

void TestPictures::addedFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QSize>("size");
    QFile bitmap(":/appdata/add2.bmp");
    QFile jpeg(":/appdata/back.jpg");
    QVERIFY(bitmap.open(QIODevice::ReadOnly) && jpeg.open(QIODevice::ReadOnly));
    // Kept in a variable because three rows use it; a second readAll() would start at the file's
    // end and give nothing.
    const QByteArray bitmapBytes = bitmap.readAll();
    QByteArray pngBytes;
    QBuffer png(&pngBytes);
    QImage small(3, 2, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QVERIFY(small.save(&png, "png"));
    QTest::newRow("bitmap") << "a.bmp" << bitmapBytes << QSize(64, 64);
    QTest::newRow("JPEG") << "a.jpg" << jpeg.readAll() << QSize(64, 64);
    QTest::newRow("suffix in capitals") << "a.BMP" << bitmapBytes << QSize(64, 64);
    QTest::newRow("PNG named .jpg") << "a.jpg" << pngBytes << QSize(3, 2);
    QTest::newRow("bitmap named .jpg") << "a.jpg" << bitmapBytes << QSize(64, 64);
    // Null contents mean that addedFile() writes no file at all, while the empty contents of the
    // next row still make a file of zero bytes. An invalid size stands for "no picture" in both.
    QTest::newRow("no such file") << "a.jpg" << QByteArray() << QSize();
    QTest::newRow("empty") << "a.bmp" << QByteArray("") << QSize();
    QTest::newRow("not a picture") << "a.jpg" << QByteArray("no picture here") << QSize();
}

// An icon to which a file is added, as every picture of every screen is
// made, holds the file's picture whatever its name says. With a file name it
// is never null, as Qt documents, even when the file holds no picture: it
// then shows nothing.
void TestPictures::addedFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QSize, size);
    QTemporaryDir folder;
    const QString path = folder.filePath(name);
    if (!contents.isNull()) {
        // The file lives in this block alone, so it is closed and its bytes are written out before
        // the icon reads the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), qint64(contents.size()));
    }
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    QVERIFY(!icon.isNull());
    // An invalid QSize counts as empty, so the rows without a picture expect no sizes rather than
    // a list holding one invalid size.
    QCOMPARE(icon.availableSizes(), size.isEmpty() ? QList<QSize>{} : QList<QSize>{size});
    if (size.isEmpty())
        QVERIFY(GuiTest::shownIcon(icon).isNull());
    else
        QCOMPARE(GuiTest::shownIcon(icon), GuiTest::picture(path));
}

void TestPictures::bundleHoldsNothingElse()
{
    QCOMPARE(QDir(":/appdata").entryList(QDir::AllEntries, QDir::Name), AllPictures);
    QResource entry(":/appdata/back.jpg");
    QVERIFY(entry.isValid());
    // The C locale means that the entry found is the general one, not a variant for some language.
    QCOMPARE(entry.locale().language(), QLocale::C);
}

void TestPictures::bitmapsAre32BitBottomUpOpaque_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("add2") << "add2.bmp";
    QTest::newRow("quit") << "quit.bmp";
    QTest::newRow("view") << "view.bmp";
}

void TestPictures::bitmapsAre32BitBottomUpOpaque()
{
    QFETCH(QString, name);
    QFile file(":/appdata/" + name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // 64 * 64 pixels of 4 bytes make 16384, and the headers before them take the other 54.
    QCOMPARE(data.size(), 16438);
    QCOMPARE(data.left(2), QByteArray("BM"));
    // The info header follows the 14 bytes of the file header. Counted from it, the width is at 4,
    // the height at 8, the bits per pixel at 14 and the compression at 16, all little-endian.
    const char *header = data.constData() + 14;
    QCOMPARE(qFromLittleEndian<qint32>(header + 4), 64);
    QCOMPARE(qFromLittleEndian<qint32>(header + 8), 64); // positive: rows stored bottom-up
    QCOMPARE(qFromLittleEndian<quint16>(header + 14), quint16(32));
    QCOMPARE(qFromLittleEndian<quint32>(header + 16), 0u); // BI_RGB, uncompressed
    // The file header holds the offset of the pixels at byte 10. The fourth byte of each pixel is
    // its alpha: with pixels at 54, the loop checks 57, 61 and so on up to 16437, the last byte.
    const quint32 pixels = qFromLittleEndian<quint32>(data.constData() + 10);
    for (int at = int(pixels) + 3; at < data.size(); at += 4)
        QCOMPARE(quint8(data[at]), quint8(0xFF));
}

void TestPictures::jpegsAreBaselineJfif_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("accept") << "accept.jpg";
    QTest::newRow("back") << "back.jpg";
    QTest::newRow("closed") << "closed.jpg";
    QTest::newRow("crane") << "crane.jpg";
    QTest::newRow("pouring") << "pouring.jpg";
}

void TestPictures::jpegsAreBaselineJfif()
{
    QFETCH(QString, name);
    QFile file(":/appdata/" + name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    QCOMPARE(data.left(2), QByteArray("\xFF\xD8"));
    // The name comes after the start marker, the first segment's marker and its length, two bytes
    // each. The explicit 5 keeps the closing zero byte, at which a plain C string would end.
    QCOMPARE(data.mid(6, 5), QByteArray("JFIF\0", 5));
    const QList<quint8> markers = jpegMarkers(data);
    QVERIFY(markers.contains(0xC0)); // baseline frame
    QVERIFY(!markers.contains(0xC2)); // not progressive
    const int frame = data.indexOf("\xFF\xC0");
    // From the frame's marker on: marker 2, length 2, sample precision 1, height 2 and width 2
    // bytes, which puts the component count at 9.
    QCOMPARE(quint8(data[frame + 9]), quint8(3)); // colour components
}

void TestPictures::closedCarriesMetadata()
{
    QFile file(":/appdata/closed.jpg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<quint8> markers = jpegMarkers(file.readAll());
    // Either a comment segment (0xFE) or an APP1 segment (0xE1), where Exif and XMP data are kept,
    // will do.
    QVERIFY(markers.contains(0xFE) || markers.contains(0xE1));
}

void TestPictures::loadsFromAnyWorkingDirectory()
{
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    // Changed before the window is made, so that any relative path used while it is built would
    // look in this empty folder.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    MainWindow window;
    const QString problems = mainWindowButtons(window);
    // Restored before the check, since a failing QVERIFY2 returns at once and would leave later
    // tests in a folder that is about to be deleted.
    QDir::setCurrent(before);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestPictures::unreadableWorkingDirectory_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("no permissions") << false;
    QTest::newRow("removed while in it") << true;
}

// The program reads nothing from its working directory, so one it cannot
// read, or one that is gone, changes nothing that it shows.
void TestPictures::unreadableWorkingDirectory()
{
    QFETCH(bool, removed);
    QTemporaryDir root;
    const QString here = root.filePath("here");
    QVERIFY(QDir(root.path()).mkdir("here"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here));
    if (removed)
        QVERIFY(QDir(here).removeRecursively());
    else
        QVERIFY(QFile::setPermissions(here, QFileDevice::Permissions()));
    QString problems;
    {
        // The block destroys the windows while the directory is still unusable, so their teardown
        // is covered too. The storage is declared before the view that uses it and so outlives it.
        MainWindow window;
        window.show();
        problems = mainWindowButtons(window);
        EventStorage storage;
        ViewDialog view(&storage, &window);
        if (GuiTest::shownIcon(view.findChild<QPushButton *>("backButton")->icon())
            != GuiTest::picture(":/appdata/back.jpg"))
            problems += "the calendar's Back button lost its picture; ";
    }
    QDir::setCurrent(previous);
    // Gives the owner access again before the temporary folder is cleaned up. In the "removed" row
    // there is nothing left to change, and the result is ignored.
    QFile::setPermissions(here, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void TestPictures::plantedBundleChangesNoPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text resource list") << "text";
    QTest::newRow("compiled bundle, other pixels") << "compiled";
    QTest::newRow("compiled bundle, tree overwritten") << "tree 7F";
    QTest::newRow("compiled bundle, looping tree") << "tree FF";
    QTest::newRow("compiled bundle, truncated") << "truncated";
    QTest::newRow("garbage") << "garbage";
    QTest::newRow("empty") << "empty";
}

// A bundle left in the working directory, with the pictures' names but
// other pixels, whole or damaged, changes no picture of any screen and is
// never registered: a damaged one would crash or hang the resource lookup.
void TestPictures::plantedBundleChangesNoPicture()
{
    QFETCH(QString, kind);
    QTemporaryDir planted;
    QDir folder(planted.path());
    QVERIFY(folder.mkdir("appdata"));
    QVERIFY(folder.mkdir("source"));
    QImage magenta(64, 64, QImage::Format_RGB32);
    magenta.fill(Qt::magenta);
    QString list = "<RCC><qresource prefix=\"/appdata\">";
    // The extra planted.png has no counterpart in the program's own bundle, so finding it later
    // under :/appdata can only mean that the planted one was registered. save() picks the encoding
    // from each name's suffix.
    for (const QString &name : AllPictures + QStringList{"planted.png"}) {
        QVERIFY(magenta.save(folder.filePath("source/" + name)));
        list += "<file>" + name + "</file>";
    }
    list += "</qresource></RCC>\n";
    // The compiled bundle gets the path of a text list, appdata/pictures.qrc, while the list it is
    // made from lies in source, next to the images that it names by relative path.
    const QString bundlePath = folder.filePath("appdata/pictures.qrc");
    QFile listFile(folder.filePath("source/pictures.qrc"));
    QVERIFY(listFile.open(QIODevice::WriteOnly));
    listFile.write(list.toUtf8());
    listFile.close();
    const QByteArray failure = rccFailure({"--binary", listFile.fileName(), "-o", bundlePath});
    QVERIFY2(failure.isEmpty(), failure.constData());

    QFile bundle(bundlePath);
    QVERIFY(bundle.open(QIODevice::ReadWrite));
    QByteArray bytes = bundle.readAll();
    // The bundle's header holds the offset of its tree at byte 8, big-endian.
    const int tree = int(qFromBigEndian<quint32>(bytes.constData() + 8));
    // "compiled" matches no branch and stays as rcc made it. "tree 7F" spares the tree's first 14
    // bytes and overwrites the next 112, while "tree FF" overwrites the first 42. Both keep the
    // length, so the offsets in the header still hold.
    if (kind == "text")
        bytes = list.toUtf8();
    else if (kind == "tree 7F")
        bytes.replace(tree + 14, 14 * 8, QByteArray(14 * 8, '\x7F'));
    else if (kind == "tree FF")
        bytes.replace(tree, 14 * 3, QByteArray(14 * 3, '\xFF'));
    else if (kind == "truncated")
        bytes.truncate(bytes.size() / 2);
    else if (kind == "garbage")
        bytes = QByteArray("qres") + QByteArray(4096, '\x5A');
    else if (kind == "empty")
        bytes.clear();
    // Emptied first, so that a shorter variant leaves no tail of the whole bundle behind it.
    bundle.resize(0);
    bundle.write(bytes);
    bundle.close();

    // The reference pictures, taken before the working directory holds the planted bundle.
    QMap<QString, QImage> before;
    for (const QString &name : AllPictures)
        before.insert(name, GuiTest::picture(":/appdata/" + name));

    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(planted.path()));
    QString problems;
    {
        MainWindow window;
        problems = mainWindowButtons(window);
        EventModel catalogue(nullptr);
        Event event;
        EventStorage storage;
        const QList<std::pair<QWidget *, QString>> backButtons{{new AddDialog(&catalogue, &event, &window), "back.jpg"},
                                                               {new ChooseDatesDialog(&event, &window), "back.jpg"},
                                                               {new CreateEventDialog(&event, &window), "back.jpg"},
                                                               {new ViewDialog(&storage, &window), "back.jpg"},
                                                               {new ShowInfoDialog({}, &window), "back.jpg"}};
        // The screens share no type but QWidget, so the button is found by its object name and a
        // failure names the screen by its class.
        for (const auto &[screen, picture] : backButtons) {
            const QIcon icon = screen->findChild<QPushButton *>("backButton")->icon();
            if (GuiTest::shownIcon(icon) != before.value(picture))
                problems += QStringLiteral("%1 shows another back picture; ").arg(screen->metaObject()->className());
        }
        for (const QString &name : AllPictures) {
            if (GuiTest::picture(":/appdata/" + name) != before.value(name)
                || GuiTest::picture(":appdata/" + name) != before.value(name))
                problems += name + " changed; ";
        }
        if (QFile::exists(":/appdata/planted.png"))
            problems += "the planted bundle was registered; ";
    }
    QDir::setCurrent(previous);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"

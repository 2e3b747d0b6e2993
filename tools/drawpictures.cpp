// Draws the program's eight pictures and its desktop icon into the folder
// named on the command line. Run it through scripts/draw-pictures.sh; the
// results are committed.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtEndian>

#include <cstdio>

namespace {

// Square pictures are this many pixels on each side; the closed sign sets its own size. The motifs
// use literal coordinates made for 64, so changing this alone would resize the canvas and the tile
// but leave the drawings where they are.
const int Side = 64;

QImage blankPicture()
{
    // A new QImage holds uninitialised pixels, so it is filled before anything is painted on it.
    // RGB32 carries no transparency.
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The tile most pictures sit on: a violet frame, a lighter inner edge and a
// lilac fill, with rounded inner corners.
void drawTile(QPainter &painter)
{
    // The layers go from the outside in, each covering the middle of the one before. The frame
    // stays visible for 3 pixels and the inner edge for 2, because the fill starts at 5 and is 64
    // - 10 = 54 wide.
    painter.fillRect(0, 0, Side, Side, QColor(0x53, 0x53, 0xB1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x80, 0x80, 0xFF));
    painter.drawRoundedRect(QRectF(3, 3, Side - 6, Side - 6), 6, 6);
    painter.setBrush(QColor(0xA1, 0xA1, 0xF4));
    painter.drawRoundedRect(QRectF(5, 5, Side - 10, Side - 10), 5, 5);
}

QImage tiledPicture()
{
    QImage image = blankPicture();
    QPainter painter(&image);
    drawTile(painter);
    return image;
}

QImage addPicture()
{
    QImage image = tiledPicture();
    QPainter painter(&image);
    const QColor navy(0x10, 0x10, 0x5F);
    // Both bars are 48 long and 7 thick and start 8 from the edge. Whole-number rectangles keep
    // their sides sharp without antialiasing.
    painter.fillRect(28, 8, 7, 48, navy);
    painter.fillRect(8, 28, 48, 7, navy);
    return image;
}

QImage quitPicture()
{
    QImage image = tiledPicture();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Flat caps end the strokes squarely at the given points instead of running on by half the
    // pen's width. The two diagonals cross at (32, 32), the middle of the tile.
    painter.setPen(QPen(QColor(0xFF, 0x00, 0x00), 9, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(15, 15), QPointF(49, 49));
    painter.drawLine(QPointF(49, 15), QPointF(15, 49));
    return image;
}

QImage viewPicture()
{
    QImage image = tiledPicture();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0x70, 0x70, 0x70);

    QFont font(QStringLiteral("DejaVu Sans"));
    painter.setPen(QPen(grey, 2));
    // Lines of text at y = 40, 44, 48 and 52. The last one stops at x = 34, short of the
    // magnifier's handle, which ends at (54, 52).
    for (int y = 40; y <= 52; y += 4)
        painter.drawLine(QPointF(10, y), QPointF(y == 52 ? 34 : 54, y));

    painter.setPen(Qt::NoPen);
    // Partly transparent white, painted after the lines, so the glass brightens what lies under it
    // without hiding it.
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawEllipse(QPointF(27, 25), 16, 16);
    // A size in pixels keeps the word the same height whatever resolution the screen reports.
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x50, 0x50, 0x50));
    // The box is as wide as the lens, 27 - 16 = 11 to 27 + 16 = 43, and centred on y = 25, so
    // centring the text in it centres it in the glass.
    painter.drawText(QRectF(11, 17, 32, 16), Qt::AlignCenter, QStringLiteral("info"));
    // The rim is a second pass over the same ellipse. Without clearing the brush it would be
    // filled again, over the word.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 4));
    painter.drawEllipse(QPointF(27, 25), 16, 16);
    painter.setPen(QPen(Qt::black, 7, Qt::SolidLine, Qt::RoundCap));
    // The handle starts about 17 from the lens's centre, inside the 4-wide rim that covers 14 to
    // 18, so no gap shows between them.
    painter.drawLine(QPointF(39, 37), QPointF(54, 52));
    return image;
}

QImage acceptPicture()
{
    QImage image = tiledPicture();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPolygonF tick({QPointF(14, 33), QPointF(27, 46), QPointF(50, 18)});
    // The same tick is stroked twice: 11 wide in dark green, then 5 wide in light green. The
    // difference leaves a dark outline of 3 on either side, so the wide stroke has to come first.
    painter.setPen(QPen(QColor(0x1A, 0x6B, 0x1A), 11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(tick);
    painter.setPen(QPen(QColor(0x4C, 0xD1, 0x4C), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(tick);
    return image;
}

QImage backPicture()
{
    QImage image = tiledPicture();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(QColor(0xE0, 0x10, 0x10));
    // An arrowhead pointing left, symmetrical about y = 32. The third point, (38, 32), lies inside
    // the back edge and cuts the notch.
    painter.drawPolygon(QPolygonF({QPointF(12, 32), QPointF(46, 13), QPointF(38, 32), QPointF(46, 51)}));
    return image;
}

// Shared by the crane picture and the desktop icon. It leaves antialiasing on and its last pen
// set, so a caller that goes on drawing must choose its own pen.
void drawCrane(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The gradient is laid out in picture coordinates, not per stroke, so all parts drawn with it
    // darken together from y = 8 down to y = 58.
    QLinearGradient steel(0, 8, 0, 58);
    steel.setColorAt(0, QColor(0x55, 0x55, 0x55));
    steel.setColorAt(1, Qt::black);
    const QPen strut(QBrush(steel), 1.6);
    const QPen beam(QBrush(steel), 2.4);

    // Tower: two legs with zigzag bracing, on a footing.
    painter.setPen(beam);
    painter.drawLine(QPointF(38, 21), QPointF(38, 56));
    painter.drawLine(QPointF(45, 21), QPointF(45, 56));
    painter.setPen(strut);
    // Five braces of height 7 fill the legs exactly, from 21 to 56. Each goes across and back,
    // ending at the left leg where the next one begins.
    for (int y = 21; y < 56; y += 7) {
        painter.drawLine(QPointF(38, y), QPointF(45, y + 3.5));
        painter.drawLine(QPointF(45, y + 3.5), QPointF(38, y + 7));
    }
    painter.fillRect(QRectF(33, 55, 17, 3), QBrush(steel));

    // Jib rising to the upper left, with its tie from the mast top.
    painter.setPen(beam);
    // The jib's two chords close in slightly, from 3 apart at the tower to 2.5 at the tip.
    painter.drawLine(QPointF(41.5, 21), QPointF(10, 11));
    painter.drawLine(QPointF(41.5, 24), QPointF(10, 13.5));
    painter.setPen(strut);
    painter.drawLine(QPointF(41.5, 12), QPointF(10, 11));
    painter.drawLine(QPointF(41.5, 12), QPointF(41.5, 21));

    // Counter-jib and its weight.
    painter.setPen(beam);
    painter.drawLine(QPointF(45, 21), QPointF(55, 21));
    painter.setPen(strut);
    painter.drawLine(QPointF(41.5, 12), QPointF(55, 21));
    painter.fillRect(QRectF(50, 21, 6, 6), Qt::black);

    // Hook line from the jib's tip.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(QPointF(11, 13), QPointF(11, 35));
    painter.setPen(QPen(Qt::black, 1.8));
    // Qt counts angles in sixteenths of a degree from three o'clock, and negative spans run
    // clockwise. The arc therefore passes the bottom and the left and ends at the top, (11, 34),
    // where it meets the line, leaving the upper right open as the hook's mouth.
    painter.drawArc(QRectF(8, 34, 6, 6), 0, -270 * 16);
}

QImage cranePicture()
{
    QImage image = tiledPicture();
    QPainter painter(&image);
    drawCrane(painter);
    return image;
}

// The desktop's icon for the program: the crane on its tile, cut to rounded
// corners, with a day marked green as the calendar overview marks it.
QImage applicationIcon()
{
    // The inner scope ends the painter before the finished tile is used as a brush below.
    QImage tile = tiledPicture();
    {
        QPainter painter(&tile);
        drawCrane(painter);
        painter.setPen(QPen(QColor(0x53, 0x53, 0xB1), 1.5));
        painter.setBrush(Qt::green);
        painter.drawRect(QRectF(10, 42, 14, 12));
    }
    // The corners must be see-through, which needs an alpha channel that the tile's own format
    // lacks.
    QImage icon(Side, Side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The tile serves as a texture. It starts at (0, 0) and is as large as the icon, so it appears
    // once, unshifted, and the antialiased rectangle gives it smooth rounded corners.
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(0, 0, Side, Side), 8, 8);
    return icon;
}

// Scatters fine speckle over a region, the way wet concrete looks up close.
void speckle(QImage &image, const QPainterPath &region, QRandomGenerator &random, int strength)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels are tested at their centres, hence the half. Those outside the region use up
            // no random number, so the pattern depends on the regions and on the order of the
            // calls.
            if (!region.contains(QPointF(x + 0.5, y + 0.5)))
                continue;
            const QColor c = image.pixelColor(x, y);
            // bounded() excludes its limit, so a strength of 14 draws 0 to 28 and gives -14 to 14.
            // One offset serves all three channels, which changes the brightness rather than the
            // tint; qBound keeps each channel within 0 to 255.
            const int d = int(random.bounded(2 * strength + 1)) - strength;
            image.setPixelColor(
                x, y, QColor(qBound(0, c.red() + d, 255), qBound(0, c.green() + d, 255), qBound(0, c.blue() + d, 255)));
        }
    }
}

QImage pouringPicture()
{
    QImage image = blankPicture();
    // A fixed seed repeats the same speckle on each run, so redrawing does not change the
    // committed picture by chance.
    QRandomGenerator random(20100305);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient site(0, 0, 0, Side);
        site.setColorAt(0, QColor(0xB8, 0xB0, 0xA0));
        site.setColorAt(0.6, QColor(0x8C, 0x80, 0x6C));
        site.setColorAt(1, QColor(0x5A, 0x50, 0x42));
        painter.fillRect(image.rect(), site);

        // The chute: a steel trough coming down from the upper left.
        QLinearGradient metal(0, 8, 0, 22);
        metal.setColorAt(0, QColor(0x9A, 0x9C, 0x98));
        metal.setColorAt(1, QColor(0x30, 0x32, 0x35));
        painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        painter.setBrush(metal);
        // The points at x = -2 lie outside the picture, so the trough's end and its outline are
        // cut off by the edge.
        painter.drawPolygon(QPolygonF({QPointF(-2, 2), QPointF(35, 17), QPointF(34, 28), QPointF(-2, 17)}));
        painter.setBrush(QColor(0x5A, 0x5A, 0x56));
        painter.drawPolygon(QPolygonF({QPointF(-2, 9), QPointF(33, 21), QPointF(33, 24), QPointF(-2, 12)}));
    }

    // The stream's foot, at y = 44 to 46, lies below the heap's crown at 41. Painting the heap
    // second hides where the stream ends.
    QPainterPath stream;
    stream.moveTo(27, 21);
    stream.cubicTo(36, 22, 38, 32, 37, 44);
    stream.lineTo(28, 46);
    stream.cubicTo(30, 36, 29, 28, 24, 24);
    stream.closeSubpath();

    // The heap runs past the left, right and bottom edges, so none of its ends show.
    QPainterPath heap;
    heap.moveTo(-2, 66);
    heap.cubicTo(8, 52, 22, 41, 33, 41);
    heap.cubicTo(46, 41, 58, 52, 66, 60);
    heap.lineTo(66, 66);
    heap.closeSubpath();

    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QLinearGradient wet(24, 0, 38, 0);
        wet.setColorAt(0, QColor(0x6E, 0x6E, 0x6A));
        wet.setColorAt(0.5, QColor(0xA4, 0xA4, 0x9E));
        wet.setColorAt(1, QColor(0x5C, 0x5C, 0x58));
        painter.setBrush(wet);
        painter.drawPath(stream);

        QRadialGradient mound(33, 44, 30);
        mound.setColorAt(0, QColor(0xA8, 0xA8, 0xA2));
        mound.setColorAt(1, QColor(0x52, 0x52, 0x4E));
        painter.setBrush(mound);
        painter.drawPath(heap);
    }
    // Speckling reads and writes pixels directly, after the painters are done. Uniting the two
    // shapes first keeps their overlap from being speckled twice in this pass.
    speckle(image, stream.united(heap), random, 14);
    QPainterPath ground;
    ground.addRect(0, 0, Side, Side);
    // The weaker pass leaves out only the heap; the stream lies within this region and receives
    // both passes.
    speckle(image, ground.subtracted(heap), random, 5);
    return image;
}

QImage closedPicture()
{
    QImage image(40, 15, QImage::Format_RGB32);
    image.fill(QColor(0x10, 0x20, 0x10));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred on the 40 by 15 sign. The radius of 22 reaches just past the ends, so they darken
    // towards the last colour without quite reaching it.
    QRadialGradient glow(20, 7.5, 22);
    glow.setColorAt(0, QColor(0xC8, 0xFF, 0x90));
    glow.setColorAt(0.7, QColor(0x50, 0xE0, 0x40));
    glow.setColorAt(1, QColor(0x18, 0x70, 0x18));
    painter.setPen(QPen(QColor(0x90, 0xFF, 0x70), 1));
    painter.setBrush(glow);
    painter.drawRoundedRect(QRectF(1, 1, 38, 13), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x08, 0x28, 0x08));
    painter.drawText(QRectF(0, 0, 40, 15), Qt::AlignCenter, QStringLiteral("Closed"));
    return image;
}

// Appends the low byte first whatever the machine's own byte order, as BMP requires. The value's
// type decides how many bytes are written.
void putLe16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

// Four-byte counterpart: 54 becomes 36 00 00 00 in hexadecimal.
void putLe32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Qt's own BMP writer stores 24 bits a pixel; the pictures are 32-bit,
// uncompressed, bottom-up and opaque, so they are written by hand.
bool writeBmp(const QImage &picture, const QString &path)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    // At four bytes a pixel each row is already a multiple of four, so BMP's row padding is never
    // needed. A 64 by 64 picture takes 16384 bytes.
    const quint32 pixelBytes = quint32(image.width() * image.height() * 4);
    QByteArray out;
    out.append("BM", 2);
    // Size of the whole file: a 14-byte file header, a 40-byte information header and the pixels,
    // 16438 bytes for a 64 by 64 picture.
    putLe32(out, 14 + 40 + pixelBytes);
    putLe32(out, 0);
    // Offset of the pixels. They follow the headers directly, as there is no colour table.
    putLe32(out, 14 + 40);
    putLe32(out, 40);
    putLe32(out, quint32(image.width()));
    // A positive height declares the rows bottom-up, so it must agree with the loop below, which
    // starts at the last row.
    putLe32(out, quint32(image.height()));
    putLe16(out, 1);
    putLe16(out, 32);
    putLe32(out, 0);
    putLe32(out, pixelBytes);
    // Horizontal and vertical resolution in pixels per metre, about 72 to the inch.
    putLe32(out, 2835);
    putLe32(out, 2835);
    putLe32(out, 0);
    putLe32(out, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // BMP stores blue first. The fourth byte is set to full rather than taken from the
            // picture.
            out.append(char(qBlue(pixel)));
            out.append(char(qGreen(pixel)));
            out.append(char(qRed(pixel)));
            out.append(char(0xFF));
        }
    }
    QFile file(path);
    // If the file cannot be opened nothing is written, and a short or failed write also counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

bool writeJpeg(const QImage &image, const QString &path, const QString &comment = QString())
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(92);
    if (!comment.isEmpty())
        writer.setText(QStringLiteral("Description"), comment);
    return writer.write(image);
}

}

int main(int argc, char *argv[])
{
    // Drawing text needs the application object. Creating it before the count is checked also lets
    // Qt remove its own options, such as -platform, from argc.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpictures FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // The chain stops at the first failure: later pictures are not even drawn, while files already
    // written stay. The icon goes out as PNG because its corners are transparent, which JPEG
    // cannot store.
    const bool written = writeBmp(addPicture(), folder.filePath("add2.bmp"))
        && writeBmp(quitPicture(), folder.filePath("quit.bmp")) && writeBmp(viewPicture(), folder.filePath("view.bmp"))
        && writeJpeg(acceptPicture(), folder.filePath("accept.jpg"))
        && writeJpeg(backPicture(), folder.filePath("back.jpg"))
        && writeJpeg(cranePicture(), folder.filePath("crane.jpg"))
        && writeJpeg(pouringPicture(), folder.filePath("pouring.jpg"))
        && writeJpeg(closedPicture(), folder.filePath("closed.jpg"),
                     QStringLiteral("Closed sign, drawn for Site Scheduler"))
        && applicationIcon().save(folder.filePath("sitescheduler.png"), "png");
    if (!written) {
        std::fprintf(stderr, "drawpictures: could not write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

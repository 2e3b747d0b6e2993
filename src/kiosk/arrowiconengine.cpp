#include "kiosk/arrowiconengine.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

namespace {

// A disabled arrow keeps its shape and shows as a faint one.
const qreal DisabledOpacity = 0.4;

}

ArrowIconEngine::ArrowIconEngine(Qt::ArrowType aDirection, const QColor &aColour)
    : direction(aDirection), colour(aColour)
{
}

void ArrowIconEngine::draw(QPainter *aPainter, const QRectF &aBox, Qt::ArrowType aDirection, const QColor &aColour)
{
    const qreal half = qMin(aBox.width(), aBox.height()) / 4;
    const QPointF centre = aBox.center();
    // The tip and the two ends of the base, for an arrow pointing right,
    // turned for the others.
    QPolygonF arrow({QPointF(half, 0), QPointF(-half, -half), QPointF(-half, half)});
    QTransform turn;
    switch (aDirection) {
    case Qt::LeftArrow:
        turn.rotate(180);
        break;
    case Qt::UpArrow:
        turn.rotate(-90);
        break;
    case Qt::DownArrow:
        turn.rotate(90);
        break;
    default:
        break;
    }
    arrow = turn.map(arrow).translated(centre);
    aPainter->save();
    aPainter->setRenderHint(QPainter::Antialiasing);
    aPainter->setPen(Qt::NoPen);
    aPainter->setBrush(aColour);
    aPainter->drawPolygon(arrow);
    aPainter->restore();
}

void ArrowIconEngine::paint(QPainter *aPainter, const QRect &aRect, QIcon::Mode aMode, QIcon::State aState)
{
    Q_UNUSED(aState);
    QColor shown = colour;
    if (aMode == QIcon::Disabled)
        shown.setAlpha(qRound(shown.alpha() * DisabledOpacity));
    // The icon's box is the whole button's icon; the arrow takes its full
    // height rather than the half that draw() leaves for a button's face.
    draw(aPainter,
         QRectF(aRect).adjusted(-aRect.width() / 2.0, -aRect.height() / 2.0, aRect.width() / 2.0, aRect.height() / 2.0),
         direction, shown);
}

QPixmap ArrowIconEngine::pixmap(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState)
{
    QPixmap drawn(aSize);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    paint(&painter, QRect(QPoint(0, 0), aSize), aMode, aState);
    return drawn;
}

QIconEngine *ArrowIconEngine::clone() const
{
    return new ArrowIconEngine(direction, colour);
}

#ifndef ARROWICONENGINE_H
#define ARROWICONENGINE_H

#include <QColor>
#include <QIconEngine>

class QPainter;
class QRectF;

// A solid arrow in one colour that fills whatever size it is drawn at, for
// arrows that must be seen from arm's length: the toolkit's own are small
// pictures that an icon never draws larger than they are.
class ArrowIconEngine : public QIconEngine
{
public:
    ArrowIconEngine(Qt::ArrowType aDirection, const QColor &aColour);

    // A triangle that points aDirection across half of aBox, at its centre.
    static void draw(QPainter *aPainter, const QRectF &aBox, Qt::ArrowType aDirection, const QColor &aColour);

    void paint(QPainter *aPainter, const QRect &aRect, QIcon::Mode aMode, QIcon::State aState) override;
    QPixmap pixmap(const QSize &aSize, QIcon::Mode aMode, QIcon::State aState) override;
    QIconEngine *clone() const override;

private:
    Qt::ArrowType direction;
    QColor colour;
};

#endif

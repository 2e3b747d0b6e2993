#ifndef KIOSKMODE_H
#define KIOSKMODE_H

#include "kiosk/touchsizes.h"

#include <QFont>
#include <QObject>

class QLayout;
class QMessageBox;
class QScreen;
class QWidget;

// The program on a board's touch screen, asked for by --kiosk: one screen
// at a time, each filling the display with nothing of the one beneath it
// showing, and laid out for a gloved finger: every target at least 9 mm
// square and 2 mm from the next, text readable at arm's length, long lists
// scrolled by a drag. It watches every widget of the application as it is
// polished and shown, so the screens themselves know nothing of it.
class KioskMode : public QObject
{
    Q_OBJECT

public:
    explicit KioskMode(QScreen *aScreen, QObject *parent = nullptr);
    ~KioskMode() override;

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    void fitToFinger(QWidget *aWidget) const;
    void layOut(QWidget *aScreen) const;
    void spaceOut(QLayout *aLayout) const;
    void scrollGrowingPart(QWidget *aScreen) const;
    void refusePastDays(QWidget *aScreen) const;
    void fillScreen(QWidget *aScreen) const;
    void dragToScroll(QWidget *aScreen, bool aFollow) const;
    bool keepMessageFilled(QMessageBox *aBox, const QEvent *aEvent) const;

    QScreen *screen;
    TouchSizes touch;
    QFont desktopFont;
};

#endif

#ifndef ICONCACHESTYLE_H
#define ICONCACHESTYLE_H

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

// The program's style: the one the toolkit chose, whose standard icons (the
// calendar's month arrows among them) are each read from their files once in
// the run, not again every time a screen is built. Installed at start, under
// any style that wraps it.
class IconCacheStyle : public QProxyStyle
{
public:
    explicit IconCacheStyle(QStyle *aBase);
    // Wraps the application's style.
    static void install();

    QIcon standardIcon(StandardPixmap aIcon, const QStyleOption *aOption = nullptr,
                       const QWidget *aWidget = nullptr) const override;

private:
    // By icon and by the direction the style draws it for.
    mutable QHash<int, QIcon> icons;
};

#endif

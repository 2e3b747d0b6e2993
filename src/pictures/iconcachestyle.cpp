#include "pictures/iconcachestyle.h"

#include <QApplication>
#include <QStyleOption>

IconCacheStyle::IconCacheStyle(QStyle *aBase) : QProxyStyle(aBase)
{
}

void IconCacheStyle::install()
{
    QApplication::setStyle(new IconCacheStyle(QApplication::style()));
}

QIcon IconCacheStyle::standardIcon(StandardPixmap aIcon, const QStyleOption *aOption, const QWidget *aWidget) const
{
    // An icon asked for with an option may depend on more than its direction.
    if (aOption)
        return QProxyStyle::standardIcon(aIcon, aOption, aWidget);
    // Some icons, arrows that point back or forward, turn with the
    // application's direction.
    const int key = 2 * int(aIcon) + (QGuiApplication::isRightToLeft() ? 1 : 0);
    auto kept = icons.constFind(key);
    if (kept == icons.constEnd())
        kept = icons.insert(key, QProxyStyle::standardIcon(aIcon, nullptr, aWidget));
    return kept.value();
}

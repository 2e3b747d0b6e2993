#include "pictures/iconcachestyle.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QProxyStyle>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// A style over the program's, as the kiosk's touch style is: longer slider
// handles.
class LongHandles : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric aMetric, const QStyleOption *aOption, const QWidget *aWidget) const override
    {
        return aMetric == PM_SliderLength ? 77 : QProxyStyle::pixelMetric(aMetric, aOption, aWidget);
    }
};

QImage drawn(const QIcon &aIcon)
{
    return aIcon.pixmap(16, 16).toImage();
}

}

class TestIconCacheStyle : public QObject
{
    Q_OBJECT

private slots:
    void iconsAreTheBaseStyles_data();
    void iconsAreTheBaseStyles();
    void eachIconIsReadOnce();
    void eachDirectionKeepsItsOwn();
    void calendarShowsTheSameArrows();
    void styleOnTopSizesWhatTheBaseDraws();
};

void TestIconCacheStyle::iconsAreTheBaseStyles_data()
{
    QTest::addColumn<int>("icon");
    QTest::newRow("left arrow") << int(QStyle::SP_ArrowLeft);
    QTest::newRow("right arrow") << int(QStyle::SP_ArrowRight);
    QTest::newRow("back arrow") << int(QStyle::SP_ArrowBack);
    QTest::newRow("title bar close") << int(QStyle::SP_TitleBarCloseButton);
    QTest::newRow("message box warning") << int(QStyle::SP_MessageBoxWarning);
}

// Asked once or again, each icon draws as the base style's own.
void TestIconCacheStyle::iconsAreTheBaseStyles()
{
    QFETCH(int, icon);
    const auto which = QStyle::StandardPixmap(icon);
    std::unique_ptr<QStyle> base(QStyleFactory::create("Fusion"));
    IconCacheStyle style(QStyleFactory::create("Fusion"));
    const QImage expected = drawn(base->standardIcon(which));
    QVERIFY(!expected.isNull());
    QCOMPARE(drawn(style.standardIcon(which)), expected);
    QCOMPARE(drawn(style.standardIcon(which)), expected);
}

// The second asking gives the icon the first one read, not a new reading.
void TestIconCacheStyle::eachIconIsReadOnce()
{
    IconCacheStyle style(QStyleFactory::create("Fusion"));
    const QIcon first = style.standardIcon(QStyle::SP_ArrowLeft);
    QCOMPARE(style.standardIcon(QStyle::SP_ArrowLeft).cacheKey(), first.cacheKey());
    QVERIFY(style.standardIcon(QStyle::SP_ArrowRight).cacheKey() != first.cacheKey());
}

// Arrows that point back turn with the application's direction; the icon
// kept for one direction is never given for the other.
void TestIconCacheStyle::eachDirectionKeepsItsOwn()
{
    std::unique_ptr<QStyle> base(QStyleFactory::create("Fusion"));
    IconCacheStyle style(QStyleFactory::create("Fusion"));
    const QImage leftToRight = drawn(style.standardIcon(QStyle::SP_ArrowBack));
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const QImage rightToLeft = drawn(style.standardIcon(QStyle::SP_ArrowBack));
    const QImage baseRightToLeft = drawn(base->standardIcon(QStyle::SP_ArrowBack));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    QVERIFY(rightToLeft != leftToRight);
    QCOMPARE(rightToLeft, baseRightToLeft);
    QCOMPARE(drawn(style.standardIcon(QStyle::SP_ArrowBack)), leftToRight);
}

// Installed as the application's style, a calendar built twice shows the
// month arrows of the style the toolkit chose, both times.
void TestIconCacheStyle::calendarShowsTheSameArrows()
{
    QCalendarWidget plain;
    const QImage previous = drawn(plain.findChild<QToolButton *>("qt_calendar_prevmonth")->icon());
    const QImage next = drawn(plain.findChild<QToolButton *>("qt_calendar_nextmonth")->icon());
    IconCacheStyle::install();
    QVERIFY(dynamic_cast<IconCacheStyle *>(QApplication::style()));
    for (int built = 0; built < 2; ++built) {
        QCalendarWidget calendar;
        QCOMPARE(drawn(calendar.findChild<QToolButton *>("qt_calendar_prevmonth")->icon()), previous);
        QCOMPARE(drawn(calendar.findChild<QToolButton *>("qt_calendar_nextmonth")->icon()), next);
    }
}

// A style that wraps the program's reaches what the base style measures for
// itself: a slider's handle is as long as the style on top says.
void TestIconCacheStyle::styleOnTopSizesWhatTheBaseDraws()
{
    IconCacheStyle::install();
    QApplication::setStyle(new LongHandles(QApplication::style()));
    QSlider slider(Qt::Horizontal);
    slider.resize(400, 30);
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.maximum = 24;
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    QCOMPARE(handle.width(), 77);
}

QTEST_MAIN(TestIconCacheStyle)
#include "tst_iconcachestyle.moc"

/*
 * Tests an icon widget through its getters, its change signal and the pixels it paints. Painting
 * tests render the widget into an image and look at colour and alpha there, using a plain red
 * square as the icon so that the covered area can be measured. The rectangle test runs on a data
 * table and checks the same expected value twice, first against the layout helper alone and then
 * against the rendered picture.
 */
#include "kit/icon.h"
#include "kit/label/icon_widget.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

// A solid red square icon: every pixel it covers is red, so the painted rectangle can be read
// back from the picture.
QIcon iconWidgetRedSquare()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// The bounding rectangle of the pixels that are mostly red.
QRect iconWidgetRedArea(const QImage &image)
{
    // The area starts as a null rectangle; uniting that with a one-pixel rectangle gives just the
    // pixel, so the first hit sets the bounds. An image without red returns the null rectangle,
    // which isEmpty() reports in the caller.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor color = image.pixelColor(x, y);
            if (color.alpha() > 200 && color.red() > 200 && color.green() < 60)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

} // namespace

class TstIconWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before each test function and again before each data row, so rows of
    // one table do not build on one another.
    void init() { LumoraQt::test::resetKit(); }

    void newWidgetIsEmptyAndUnsized()
    {
        IconWidget widget;
        QVERIFY(widget.icon().isNull());
        // QSize(-1, -1) is Qt's invalid size and here marks an icon size that was not set; the
        // size hint then equals that of a bare QWidget.
        QCOMPARE(widget.iconSize(), QSize(-1, -1));
        QCOMPARE(widget.property("lqw").toString(), QStringLiteral("IconWidget"));
        QVERIFY(widget.testAttribute(Qt::WA_StyledBackground));
        QCOMPARE(widget.sizeHint(), QWidget().sizeHint());
        widget.resize(20, 20);
        const QImage image = LumoraQt::test::renderPainted(&widget);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 0);
    }

    void sameIconEmitsOnce()
    {
        IconWidget widget;
        QSignalSpy changed(&widget, &IconWidget::iconChanged);
        const QIcon red = iconWidgetRedSquare();
        widget.setIcon(red);
        widget.setIcon(red);
        QCOMPARE(changed.size(), 1);
        // A kit glyph is made anew for every call, so each call counts.
        widget.setIcon(LumoraIcon::Accept);
        widget.setIcon(LumoraIcon::Accept);
        // One signal came from the red icon and two from the glyph calls, which makes three.
        QCOMPARE(changed.size(), 3);
        QVERIFY(!widget.icon().isNull());
        // QIcon has no equality operator, so the cache keys show that the property and the getter
        // hand out the same icon.
        QCOMPARE(widget.property("icon").value<QIcon>().cacheKey(), widget.icon().cacheKey());
    }

    void constructorsTakeTheIcon()
    {
        const QIcon red = iconWidgetRedSquare();
        IconWidget plain(red);
        QCOMPARE(plain.icon().cacheKey(), red.cacheKey());
        IconWidget glyph(LumoraIcon::Add);
        QVERIFY(!glyph.icon().isNull());
    }

    void iconSizeIsAtLeastOnePixel()
    {
        IconWidget widget;
        // Both sides are raised to 1, the width from 0 and the height from -4, and the size hint
        // follows the raised size.
        widget.setIconSize(QSize(0, -4));
        QCOMPARE(widget.iconSize(), QSize(1, 1));
        QCOMPARE(widget.sizeHint(), QSize(1, 1));
        widget.setProperty("iconSize", QSize(24, 18));
        QCOMPARE(widget.iconSize(), QSize(24, 18));
        QCOMPARE(widget.sizeHint(), QSize(24, 18));
    }

    void paintedRectangle_data()
    {
        QTest::addColumn<QSize>("iconSize");
        QTest::addColumn<QRect>("expected");
        // Expected values are for a 40 by 30 widget. A side larger than the widget is cut by
        // itself, without keeping the proportion, and the rest is halved: 16 by 16 starts at (40 -
        // 16) / 2 = 12 and (30 - 16) / 2 = 7.
        QTest::newRow("unset fills") << QSize(-1, -1) << QRect(0, 0, 40, 30);
        QTest::newRow("16 centred") << QSize(16, 16) << QRect(12, 7, 16, 16);
        QTest::newRow("64 bounded") << QSize(64, 64) << QRect(0, 0, 40, 30);
        // (30 - 15) / 2 truncates to 7.
        QTest::newRow("odd rest") << QSize(10, 15) << QRect(15, 7, 10, 15);
        QTest::newRow("wide") << QSize(64, 10) << QRect(0, 10, 40, 10);
    }
    void paintedRectangle()
    {
        QFETCH(QSize, iconSize);
        QFETCH(QRect, expected);
        QCOMPARE(Private::iconWidgetTarget(QSize(40, 30), iconSize), expected);

        IconWidget widget(iconWidgetRedSquare());
        widget.resize(40, 30);
        // The unset row has to skip the setter, which raises sides below one pixel and would turn
        // the unset size into a real one.
        if (iconSize.isValid())
            widget.setIconSize(iconSize);
        // QIcon keeps the square's aspect inside the rectangle, so only a square rectangle is
        // filled exactly; any other holds the painted square.
        const QRect painted = iconWidgetRedArea(LumoraQt::test::renderPainted(&widget));
        if (expected.width() == expected.height())
            QCOMPARE(painted, expected);
        QVERIFY(!painted.isEmpty());
        QVERIFY2(expected.contains(painted), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(painted.x()).arg(painted.y())
                                                            .arg(painted.width()).arg(painted.height())));
        // The painted square is as large as the shorter side allows: in the "wide" row the
        // rectangle is 40 by 10, so the square measures 10 by 10.
        QCOMPARE(qMax(painted.width(), painted.height()), qMin(expected.width(), expected.height()));
    }
};

TMSL_TEST_MAIN(TstIconWidget)
#include "tst_icon_widget.moc"

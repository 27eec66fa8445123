/*
 * Checks the kit's icons from name to pixels: an icon value gives a file stem, stem and theme give
 * an SVG path, and the engine renders that file into a pixmap kept in QPixmapCache under a
 * readable key. Tests either look up the exact key or paint into a transparent image and measure
 * which pixels were drawn, and in what colour. Theme and cache are shared by the whole process, so
 * init() resets both before each test and data row.
 */
#include "kit/icon.h"
#include "kit/icon_p.h"
#include "tests/kit/support/kit_test.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace LumoraQt;

namespace {

// Alpha above 8 counts as drawn, as the engine's centring counts it.
bool drawn(QRgb pixel)
{
    return qAlpha(pixel) > 8;
}

// Goes through QIcon::paint() rather than pixmap(), so the engine's own painting is tested. The
// transparent start means that any drawn pixel comes from the icon.
QImage paintedIcon(const QIcon &icon, int side = 24)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, side, side));
    return image;
}

// The average grey of the drawn pixels, 0 for black glyphs and 255 for white ones.
int glyphGrey(const QImage &premultiplied)
{
    // Premultiplied channels are scaled by alpha, so a white pixel at half alpha would read as mid
    // grey. Converting first gives the real colour.
    const QImage image = premultiplied.convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0, count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb pixel = image.pixel(x, y); qAlpha(pixel) > 128) {
                sum += qGray(pixel);
                ++count;
            }
    // With no pixel above half alpha there is nothing to divide by, and -1 lies outside the grey
    // range.
    return count ? int(sum / count) : -1;
}

// Unites the one-pixel squares of all drawn pixels. The result is a null rectangle when nothing
// was drawn, which several tests check for.
QRect drawnBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (drawn(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Paints an opaque black block on a transparent image. QRect::bottom() and right() are inclusive,
// hence the <= in the loops, and for a null rectangle they are -1, so the image stays blank. The
// block must lie inside the image.
QImage imageWithBlob(const QSize &size, const QRect &blob)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = blob.top(); y <= blob.bottom(); ++y)
        for (int x = blob.left(); x <= blob.right(); ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 255));
    return image;
}

} // namespace

class TstIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        test::resetKit();
        // Without this, a key lookup could succeed with a pixmap that an earlier test rendered.
        QPixmapCache::clear();
    }

    void namesAndStems_data()
    {
        // Name and file stem are kept apart because neither follows from the other: "arrow_down"
        // draws ChevronDown, and both 95 and 123 use BookShelf. Values outside 0 to 174 give the
        // generic "icon" and "Icon" instead of reading past the tables.
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("first") << 0 << QStringLiteral("up") << QStringLiteral("Up");
        QTest::newRow("upper-case stem") << 5 << QStringLiteral("iot") << QStringLiteral("IOT");
        QTest::newRow("vpn") << 8 << QStringLiteral("vpn") << QStringLiteral("VPN");
        QTest::newRow("two words") << 70 << QStringLiteral("git_hub") << QStringLiteral("GitHub");
        QTest::newRow("qr code") << 75 << QStringLiteral("qr_code") << QStringLiteral("QRCode");
        QTest::newRow("library shares") << 95 << QStringLiteral("library") << QStringLiteral("BookShelf");
        QTest::newRow("check box") << 97 << QStringLiteral("checkbox") << QStringLiteral("CheckBox");
        QTest::newRow("book shelf") << 123 << QStringLiteral("book_shelf") << QStringLiteral("BookShelf");
        QTest::newRow("misspelt name") << 124 << QStringLiteral("hightlight") << QStringLiteral("Highlight");
        QTest::newRow("arrow down") << 137 << QStringLiteral("arrow_down") << QStringLiteral("ChevronDown");
        QTest::newRow("chevron right") << 156 << QStringLiteral("chevron_right") << QStringLiteral("ChevronRight");
        QTest::newRow("background") << 169 << QStringLiteral("background_fill") << QStringLiteral("BackgroundColor");
        QTest::newRow("last") << 174 << QStringLiteral("expressive_input_entry") << QStringLiteral("ExpressiveInputEntry");
        QTest::newRow("past the end") << 175 << QStringLiteral("icon") << QStringLiteral("Icon");
        QTest::newRow("negative") << -1 << QStringLiteral("icon") << QStringLiteral("Icon");
    }
    void namesAndStems()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(iconName(LumoraIcon(value)), name);
        QCOMPARE(iconResourceName(LumoraIcon(value)), stem);
    }

    void enumeratorsFollowTheNames()
    {
        // Pins a few enumerators to their numbers. The names are looked up by number, so an
        // enumerator inserted in the middle would silently shift every name after it.
        QCOMPARE(int(LumoraIcon::ChevronRight), 156);
        QCOMPARE(int(LumoraIcon::Hightlight), 124);
        QCOMPARE(int(LumoraIcon::ExpressiveInputEntry), 174);
        QSet<QString> stems;
        for (int value = 0; value < 175; ++value)
            stems.insert(iconResourceName(LumoraIcon(value)));
        // There are 175 values but 174 stems, since 95 and 123 share one file.
        QCOMPARE(stems.size(), 174);
        const QVariant carried = QVariant::fromValue(LumoraIcon::Close);
        QCOMPARE(carried.value<LumoraIcon>(), LumoraIcon::Close);
    }

    void pathsFollowTheTheme()
    {
        QVERIFY(iconPath(LumoraIcon::Close, Theme::Dark).endsWith(QLatin1String("Close_white.svg")));
        QCOMPARE(iconPath(LumoraIcon::Close, Theme::Light), QStringLiteral(":/qlumorawidgets/images/icons/Close_black.svg"));
        // Auto is resolved at the moment of the call from the manager's current theme, so the same
        // call gives the white file once the theme is dark.
        QVERIFY(iconPath(LumoraIcon::Close, Theme::Auto).endsWith(QLatin1String("Close_black.svg")));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(iconPath(LumoraIcon::Close, Theme::Auto).endsWith(QLatin1String("Close_white.svg")));
    }

    // The "black" file serves the light theme and the "white" file the dark one.
    void everyIconFileLoadsAndDraws_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("theme");
        QSet<QString> stems;
        for (int value = 0; value < 175; ++value) {
            // Skips the second user of a shared stem, so each file is loaded once per theme. 174
            // stems in two colours make 348 rows.
            if (stems.contains(iconResourceName(LumoraIcon(value))))
                continue;
            stems.insert(iconResourceName(LumoraIcon(value)));
            QTest::addRow("%s black", qPrintable(iconName(LumoraIcon(value)))) << value << int(Theme::Light);
            QTest::addRow("%s white", qPrintable(iconName(LumoraIcon(value)))) << value << int(Theme::Dark);
        }
    }
    void everyIconFileLoadsAndDraws()
    {
        QFETCH(int, value);
        QFETCH(int, theme);
        const QString path = iconPath(LumoraIcon(value), Theme(theme));
        QVERIFY(QFile::exists(path));
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        // Not premultiplied, so the grey of a faint edge pixel is its real colour and can be
        // judged like a solid one.
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        int drawnPixels = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (!drawn(pixel))
                    continue;
                ++drawnPixels;
                // Black glyphs must stay in the darkest quarter of the grey range and white ones
                // in the brightest, which catches two files swapped by mistake.
                if (Theme(theme) == Theme::Light)
                    QVERIFY2(qGray(pixel) < 64, qPrintable(path));
                else
                    QVERIFY2(qGray(pixel) > 191, qPrintable(path));
            }
        }
        // A blank rendering would pass the colour checks without a single comparison, so at least
        // one drawn pixel is required.
        QVERIFY2(drawnPixels > 0, qPrintable(path));
    }

    void licenceShipsBesideTheIcons()
    {
        // Reading it through a resource path shows that the licence text is built in next to the
        // icons and not merely present in the source folder.
        QFile licence(QStringLiteral(":/qlumorawidgets/images/icons/LICENSE"));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        QVERIFY(licence.readAll().startsWith("MIT License"));
    }

    // The key holds the file path, the size in device pixels, the ratio in thousandths and the
    // tint. A 16x16 icon at ratio 1.5 gives "24x24/1500/original". A ratio that is zero, negative,
    // NaN or infinite is treated as 1, so it can lead neither to an empty pixmap nor to a huge
    // one.
    void cacheKeyHoldsPixelSizeRatioAndTint_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QString>("key");
        const QString prefix = QStringLiteral("LumoraQt.LumoraIcon/:/qlumorawidgets/images/icons/Close_black.svg/");
        QTest::newRow("ratio 1.5") << QSize(16, 16) << 1.5 << QSize(24, 24) << prefix + QStringLiteral("24x24/1500/original");
        QTest::newRow("ratio 1.25") << QSize(16, 16) << 1.25 << QSize(20, 20) << prefix + QStringLiteral("20x20/1250/original");
        QTest::newRow("ratio 0") << QSize(16, 16) << 0.0 << QSize(16, 16) << prefix + QStringLiteral("16x16/1000/original");
        QTest::newRow("ratio -1") << QSize(16, 16) << -1.0 << QSize(16, 16) << prefix + QStringLiteral("16x16/1000/original");
        QTest::newRow("ratio NaN") << QSize(16, 16) << std::numeric_limits<double>::quiet_NaN() << QSize(16, 16)
                                   << prefix + QStringLiteral("16x16/1000/original");
        QTest::newRow("ratio infinite") << QSize(16, 16) << std::numeric_limits<double>::infinity() << QSize(16, 16)
                                        << prefix + QStringLiteral("16x16/1000/original");
        // 7 times 1.1 is 7.7, which needs 8 pixels; the width is 11.
        QTest::newRow("fraction rounds up") << QSize(10, 7) << 1.1 << QSize(11, 8) << prefix + QStringLiteral("11x8/1100/original");
        // 1.0625 is 1062.5 thousandths and is written as 1063.
        QTest::newRow("half thousandth") << QSize(16, 16) << 1.0625 << QSize(17, 17) << prefix + QStringLiteral("17x17/1063/original");
    }
    void cacheKeyHoldsPixelSizeRatioAndTint()
    {
        QFETCH(QSize, size);
        QFETCH(double, ratio);
        QFETCH(QSize, pixels);
        QFETCH(QString, key);
        const LumoraIconEngine engine(LumoraIcon::Close, Theme::Light);
        const QPixmap pixmap = engine.renderPixmap(size, ratio);
        QCOMPARE(pixmap.size(), pixels);
        QPixmap cached;
        QVERIFY(QPixmapCache::find(key, &cached));
        // Equal cache keys mean that both pixmaps share the same data, so the returned one is the
        // cached one and not a second rendering that looks alike.
        QCOMPARE(cached.cacheKey(), pixmap.cacheKey());
    }

    void emptySizesAndUnknownIconsGiveNothing_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QSize>("size");
        QTest::newRow("zero width") << int(LumoraIcon::Close) << int(Theme::Light) << QSize(0, 16);
        QTest::newRow("negative height") << int(LumoraIcon::Close) << int(Theme::Light) << QSize(16, -1);
        // Refused because of its size alone, before a pixmap that large is made.
        QTest::newRow("past the render limit") << int(LumoraIcon::Close) << int(Theme::Light) << QSize(100000, 16);
        // The dark theme matters: for the light one the test's resources do hold a file for an
        // unknown value, and that would give a blank pixmap instead of a null one.
        QTest::newRow("unknown value") << 175 << int(Theme::Dark) << QSize(16, 16);
        QTest::newRow("negative value") << -1 << int(Theme::Dark) << QSize(16, 16);
    }
    void emptySizesAndUnknownIconsGiveNothing()
    {
        QFETCH(int, value);
        QFETCH(int, theme);
        QFETCH(QSize, size);
        const LumoraIconEngine engine{LumoraIcon(value), Theme(theme)};
        QVERIFY(engine.renderPixmap(size, 1.0).isNull());
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The same cases through QIcon: painting must leave the image untouched when there is no
        // pixmap to draw.
        icon(LumoraIcon(value), Theme(theme)).paint(&painter, QRect(QPoint(0, 0), size));
        painter.end();
        QVERIFY(drawnBounds(image).isNull());
    }

    void brokenFileRendersTransparent()
    {
        // The test's resources hold a broken "Icon_black.svg", the file of an unknown value.
        const LumoraIconEngine engine(LumoraIcon(175), Theme::Light);
        // A file that exists but cannot be parsed gives a pixmap of the requested size with
        // nothing on it, whereas a missing file gives a null pixmap.
        const QPixmap pixmap = engine.renderPixmap(QSize(16, 16), 1.0);
        QCOMPARE(pixmap.size(), QSize(16, 16));
        QVERIFY(drawnBounds(pixmap.toImage()).isNull());
    }

    void paintIgnoresNullPaintersAndInvertedRects()
    {
        LumoraIconEngine engine(LumoraIcon::Close, Theme::Light);
        // Must return before the painter is used; a crash here would end the whole test run.
        engine.paint(nullptr, QRect(0, 0, 16, 16), QIcon::Normal, QIcon::Off);
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // These corners give a width of 2 - 10 + 1 = -7. The rectangle must be skipped, not turned
        // round and painted.
        engine.paint(&painter, QRect(QPoint(10, 10), QPoint(2, 2)), QIcon::Normal, QIcon::Off);
        engine.paint(&painter, QRect(0, 0, 0, 16), QIcon::Normal, QIcon::Off);
        painter.end();
        QVERIFY(drawnBounds(image).isNull());
    }

    void modeAndStateDoNotChangeTheLook()
    {
        // QIcon's standard engine greys out disabled pixmaps. This engine ignores mode and state,
        // so the three images have to match pixel for pixel.
        const QIcon close = icon(LumoraIcon::Close);
        QVERIFY(!close.isNull());
        const QImage normal = close.pixmap(QSize(16, 16), QIcon::Normal).toImage();
        QCOMPARE(close.pixmap(QSize(16, 16), QIcon::Disabled, QIcon::On).toImage(), normal);
        QCOMPARE(close.pixmap(QSize(16, 16), QIcon::Selected).toImage(), normal);
    }

    void tintReplacesTheGlyphColour()
    {
        const QColor tint(QStringLiteral("#009faa"));
        const LumoraIconEngine plain(LumoraIcon::Setting, Theme::Light);
        const LumoraIconEngine tinted(LumoraIcon::Setting, Theme::Light, tint);
        // Both images are converted out of the premultiplied format so that their colours can be
        // compared directly at partly transparent pixels.
        const QImage untintedImage = plain.renderPixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage tintedImage = tinted.renderPixmap(QSize(24, 24), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QString key = QStringLiteral("LumoraQt.LumoraIcon/:/qlumorawidgets/images/icons/Setting_black.svg/24x24/1000/");
        QPixmap cached;
        QVERIFY(QPixmapCache::find(key + QStringLiteral("original"), &cached));
        // The tint is part of the key as alpha, red, green and blue in hexadecimal, so tinted and
        // plain versions of one icon never replace each other in the cache.
        QVERIFY(QPixmapCache::find(key + QStringLiteral("ff009faa"), &cached));
        int tintedPixels = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QRgb before = untintedImage.pixel(x, y);
                const QRgb after = tintedImage.pixel(x, y);
                // The tint may change only the colour and not the shape. One step of alpha is
                // allowed for rounding.
                QVERIFY(qAbs(qAlpha(before) - qAlpha(after)) <= 1);
                // At low alpha the premultiplied channels keep too few steps to give back an exact
                // colour, so these pixels are left out.
                if (qAlpha(after) < 64)
                    continue;
                ++tintedPixels;
                QVERIFY2(test::sameColor(QColor(qRed(after), qGreen(after), qBlue(after)), tint, 3),
                         qPrintable(test::colorText(QColor::fromRgba(after))));
            }
        }
        // Makes sure the colour check above really ran on a visible glyph.
        QVERIFY(tintedPixels > 10);
    }

    void tintKeyDropsLeadingZeros()
    {
        // A half-transparent tint: the alpha byte 0x0a leads the value without its zero.
        const QColor tint = QColor::fromRgba(0x0a102030);
        const LumoraIconEngine engine(LumoraIcon::Add, Theme::Dark, tint);
        engine.renderPixmap(QSize(16, 16), 2.0);
        QPixmap cached;
        // The tint is written without padding: 0x0a102030 becomes "a102030", seven digits instead
        // of eight. The ratio 2 doubles 16 to 32 pixels.
        QVERIFY(QPixmapCache::find(QStringLiteral("LumoraQt.LumoraIcon/:/qlumorawidgets/images/icons/Add_white.svg/32x32/2000/a102030"), &cached));
        QCOMPARE(cached.devicePixelRatio(), 2.0);
    }

    // The drawn area is moved so that the margins on opposite sides are equal. A 4 pixel block in
    // 16 pixels belongs at (16 - 4) / 2 = 6, and each axis is handled on its own.
    void opticalCentring_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("blob");
        QTest::addColumn<QRect>("centred");
        QTest::newRow("top-left corner") << QSize(16, 16) << QRect(0, 0, 4, 4) << QRect(6, 6, 4, 4);
        QTest::newRow("wider than half") << QSize(16, 16) << QRect(0, 0, 10, 10) << QRect(3, 3, 10, 10);
        // The ideal left edge is 0.5, so the shift from 1 is -0.5. It rounds to -1 and the block
        // ends at 0, still whole.
        QTest::newRow("nearly full width") << QSize(16, 16) << QRect(1, 0, 15, 16) << QRect(0, 0, 15, 16);
        // A width of 3 belongs at 6.5. From 0 the shift is 6.5, rounded to 7; in the next row it
        // is 6.5 - 13 = -6.5, rounded to -7, so the same block ends at 6.
        QTest::newRow("half rounds away from zero") << QSize(16, 16) << QRect(0, 5, 3, 6) << QRect(7, 5, 3, 6);
        QTest::newRow("negative half rounds away from zero") << QSize(16, 16) << QRect(13, 5, 3, 6) << QRect(6, 5, 3, 6);
        QTest::newRow("already centred") << QSize(24, 20) << QRect(10, 8, 4, 4) << QRect(10, 8, 4, 4);
        QTest::newRow("blank") << QSize(16, 16) << QRect() << QRect();
    }
    void opticalCentring()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, blob);
        QFETCH(QRect, centred);
        const QImage result = Private::opticallyCentered(imageWithBlob(size, blob));
        QCOMPARE(result.size(), size);
        QCOMPARE(drawnBounds(result), centred);
        // QRect::contains() is false for a null rectangle, so the blank row needs the second
        // condition.
        QVERIFY(QRect(QPoint(0, 0), size).contains(drawnBounds(result)) || centred.isNull());
    }

    void faintPixelsAreNotContent()
    {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Alpha 8 is the highest value that still counts as empty. With no other content, the
        // result must be fully transparent, without even this pixel.
        image.setPixel(0, 0, qRgba(0, 0, 0, 8));
        const QImage result = Private::opticallyCentered(image);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                QCOMPARE(qAlpha(result.pixel(x, y)), 0);
    }

    void autoIconsFollowTheTheme()
    {
        // The icon is created once and painted under both themes, so the file has to be chosen
        // while painting and not when the icon is made.
        const QIcon close = icon(LumoraIcon::Close);
        QVERIFY(glyphGrey(paintedIcon(close)) < 64);
        ThemeManager::instance()->setTheme(Theme::Dark);
        QVERIFY(glyphGrey(paintedIcon(close)) > 191);
        // A fixed theme stays with its file.
        QVERIFY(glyphGrey(paintedIcon(icon(LumoraIcon::Close, Theme::Light))) < 64);
    }

    void themedIconsSwitchFilesWithoutRecreation()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString lightPath = folder.filePath(QStringLiteral("light.png"));
        const QString darkPath = folder.filePath(QStringLiteral("dark.png"));
        // One plain colour per file makes a single pixel in the middle enough to tell which file
        // was used.
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QImage blue(16, 16, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(red.save(lightPath));
        QVERIFY(blue.save(darkPath));

        // Set before the icon is created, so the dark file is seen first and the later switch to
        // light has to reach an existing icon. Painting and pixmap() are both checked.
        ThemeManager::instance()->setTheme(Theme::Dark);
        const QIcon themed = themedIcon(lightPath, darkPath);
        QVERIFY(!themed.isNull());
        QCOMPARE(paintedIcon(themed, 16).pixelColor(8, 8), QColor(Qt::blue));
        QCOMPARE(themed.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::blue));
        ThemeManager::instance()->setTheme(Theme::Light);
        QCOMPARE(paintedIcon(themed, 16).pixelColor(8, 8), QColor(Qt::red));
        // The files are 16 pixels wide, and a larger request does not scale them up.
        QCOMPARE(themed.actualSize(QSize(32, 32)), QSize(16, 16));

        Private::ThemedPathIconEngine engine(lightPath, darkPath);
        QCOMPARE(engine.key(), QStringLiteral("LumoraQt.ThemedIcon"));
        const std::unique_ptr<QIconEngine> copy(engine.clone());
        // The key confirms the type of the copy before the cast below relies on it.
        QCOMPARE(copy->key(), QStringLiteral("LumoraQt.ThemedIcon"));
        QCOMPARE(static_cast<Private::ThemedPathIconEngine *>(copy.get())->darkPath(), darkPath);
    }

    void engineCopiesAndScales()
    {
        LumoraIconEngine engine(LumoraIcon::Pin, Theme::Dark, QColor(Qt::red));
        // clone() hands over ownership, so the copy is held by a smart pointer. QIcon clones its
        // engine when it detaches, and a lost theme or tint would change the look of the copied
        // icon.
        const std::unique_ptr<QIconEngine> copy(engine.clone());
        const auto *kitCopy = static_cast<LumoraIconEngine *>(copy.get());
        QCOMPARE(kitCopy->icon(), LumoraIcon::Pin);
        QCOMPARE(kitCopy->theme(), Theme::Dark);
        QCOMPARE(kitCopy->tintColor(), QColor(Qt::red));
        // The offscreen screen has ratio 1.
        QCOMPARE(engine.pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).size(), QSize(16, 16));
        // The size is given in logical pixels here: 16 at scale 2 becomes 32 device pixels, and
        // the pixmap carries the ratio so that it is still laid out as 16.
        const QPixmap scaled = engine.scaledPixmap(QSize(16, 16), QIcon::Normal, QIcon::Off, 2.0);
        QCOMPARE(scaled.size(), QSize(32, 32));
        QCOMPARE(scaled.devicePixelRatio(), 2.0);
    }

    void paintUsesTheDeviceRatio()
    {
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        // 32 device pixels at ratio 2 make a logical area of 16x16, which is the rectangle painted
        // below.
        image.setDevicePixelRatio(2.0);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon(LumoraIcon::Close, Theme::Light).paint(&painter, QRect(0, 0, 16, 16));
        painter.end();
        QPixmap cached;
        // The key proves that the icon was rendered at 32x32 for this device and not at 16x16 and
        // then stretched.
        QVERIFY(QPixmapCache::find(QStringLiteral("LumoraQt.LumoraIcon/:/qlumorawidgets/images/icons/Close_black.svg/32x32/2000/original"), &cached));
        // QImage counts in device pixels, so a glyph that fills its rectangle must be wider than
        // the logical 16.
        QVERIFY(drawnBounds(image).width() > 16);
    }
};

// QPixmap needs a running GUI application, which this macro creates before the tests start.
QTEST_MAIN(TstIcon)
#include "tst_icon.moc"

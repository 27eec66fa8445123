// The designer's widget type icons: the program's own two-colour drawings by name, the kit's icons
// by name, the "application" icon for anything else, each following the theme at paint time; and
// the drawings in the resources themselves.
#include "widgets/controls/widget_icon.h"

#include "kit/icon.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Checks what widgetIcon returns by rendering it to 16 x 16 pixels and judging the result, either
// by the lightness of its ink or by comparing whole images. pixels renders a QIcon, renderedSvg
// draws a resource file directly, and inkOf turns an image into the numbers the asserts use. init
// resets the kit and sets the light theme before each test, so the black drawing is the expected
// one until a test switches. The last two tests leave widgetIcon aside and look at the resource
// files, whose names this list must match exactly.
const QStringList kBaseNames{
    "Button",      "TextField",   "Dropdown",     "Toggle",   "Slider",    "SpinBox",    "Columns",
    "Rows",        "GroupBox",    "Tabs",         "Card",     "Led",       "SevenSegment", "ProgressBar",
    "ProgressRing", "Table",      "SerialPort",   "PanelLeft", "PanelLeftOn", "PanelRight", "PanelRightOn"};

QImage pixels(const QIcon &icon, int size = 16)
{
    // The icon is painted by this call, under the theme in force now. The fixed format lets
    // QCOMPARE match it with renderedSvg, because QImages of different formats are unequal.
    return icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The lightness of the icon's visible pixels: -1 when it draws nothing.
struct Ink {
    // darkest and lightest start at opposite ends so that the first counted pixel replaces both.
    // An empty image leaves 255 and 0, which would meet the limits below, so the tests check
    // visible first.
    int visible = 0;
    int darkest = 255;
    int lightest = 0;
    int strongest = 0;
};

Ink inkOf(const QImage &image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0)
                continue;
            ++ink.visible;
            // Taken before the alpha cut below, so strongest covers the faint pixels too.
            ink.strongest = std::max(ink.strongest, c.alpha());
            // Faint edge pixels carry rounded colours; judge the ones that show.
            if (c.alpha() < 64)
                continue;
            ink.darkest = std::min(ink.darkest, c.lightness());
            ink.lightest = std::max(ink.lightest, c.lightness());
        }
    }
    return ink;
}

QImage renderedSvg(const QString &path)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; without the fill they could count as ink.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

} // namespace

class TstWidgetIcon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        LumoraQt::test::resetKit();
        setKitTheme(false);
    }

    void anOwnIconFollowsTheThemeAtPaintTime()
    {
        // One QIcon is rendered under both themes. An icon that fixed its colour on creation would
        // still give dark ink the second time.
        const QIcon icon = widgetIcon(QStringLiteral("tabs"));
        const Ink light = inkOf(pixels(icon));
        QVERIFY(light.visible > 0);
        QVERIFY2(light.lightest < 64, qPrintable(QString::number(light.lightest)));
        setKitTheme(true);
        const Ink dark = inkOf(pixels(icon));
        QVERIFY(dark.visible > 0);
        QVERIFY2(dark.darkest > 192, qPrintable(QString::number(dark.darkest)));
    }

    void namesResolveToOwnKitOrApplicationIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("svg");
        QTest::addColumn<int>("kit");

        // A kit value of -1 marks the program's own drawings, which are compared with the SVG; 0
        // or more is the kit icon to compare with.
        QTest::newRow("own") << "panel_left_on" << ":/tamsel/widget_icons/PanelLeftOn_black.svg" << -1;
        QTest::newRow("own seven segment") << "seven_segment" << ":/tamsel/widget_icons/SevenSegment_black.svg" << -1;
        QTest::newRow("kit") << "layout" << "" << int(LumoraQt::LumoraIcon::Layout);
        QTest::newRow("kit gauge") << "speed_high" << "" << int(LumoraQt::LumoraIcon::SpeedHigh);
        QTest::newRow("case matters") << "Layout" << "" << int(LumoraQt::LumoraIcon::Application);
        // Own drawings answer to the lower-case name "tabs", not to "Tabs" as the resource file
        // spells it.
        QTest::newRow("own names too") << "Tabs" << "" << int(LumoraQt::LumoraIcon::Application);
        QTest::newRow("empty") << "" << "" << int(LumoraQt::LumoraIcon::Application);
        QTest::newRow("unknown") << "no_such_icon" << "" << int(LumoraQt::LumoraIcon::Application);
    }
    void namesResolveToOwnKitOrApplicationIcons()
    {
        QFETCH(QString, name);
        QFETCH(QString, svg);
        QFETCH(int, kit);
        const QImage got = pixels(widgetIcon(name));
        QVERIFY(inkOf(got).visible > 0);
        if (kit >= 0) {
            QCOMPARE(got, pixels(LumoraQt::icon(LumoraQt::LumoraIcon(kit), LumoraQt::Theme::Auto)));
        } else {
            QCOMPARE(got, renderedSvg(svg));
            // Rules out that an own name quietly fell back to the "application" icon.
            QVERIFY(got != pixels(LumoraQt::icon(LumoraQt::LumoraIcon::Application, LumoraQt::Theme::Auto)));
        }
    }

    void everyCallMakesANewIcon()
    {
        const QIcon first = widgetIcon(QStringLiteral("tabs"));
        const QIcon second = widgetIcon(QStringLiteral("tabs"));
        // Copies of a QIcon share their cacheKey, so different keys show that two calls do not
        // hand out one shared icon.
        QVERIFY(first.cacheKey() != second.cacheKey());
        QVERIFY(widgetIcon(QStringLiteral("layout")).cacheKey() != widgetIcon(QStringLiteral("layout")).cacheKey());
    }

    void theResourcesHoldBothThemeFilesOfEachDrawing()
    {
        QStringList expected;
        for (const QString &base : kBaseNames)
            expected << base + QStringLiteral("_black.svg") << base + QStringLiteral("_white.svg");
        // Both lists go through the same sort, so the directory's order does not matter. The 21
        // names give 42 files; a missing, extra or misnamed one fails.
        expected.sort();
        QStringList found = QDir(QStringLiteral(":/tamsel/widget_icons")).entryList(QDir::Files);
        found.sort();
        QCOMPARE(found, expected);
    }

    void eachDrawingIsA16PixelLineIconInItsThemeColour_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &base : kBaseNames) {
            for (const char *variant : {"black", "white"}) {
                const QString file = QStringLiteral("%1_%2.svg").arg(base, QLatin1String(variant));
                QTest::newRow(qPrintable(file)) << file;
            }
        }
    }
    void eachDrawingIsA16PixelLineIconInItsThemeColour()
    {
        QFETCH(QString, file);
        const QString path = QStringLiteral(":/tamsel/widget_icons/") + file;
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBoxF(), QRectF(0, 0, 16, 16));
        QCOMPARE(renderer.defaultSize(), QSize(16, 16));
        const Ink ink = inkOf(renderedSvg(path));
        QVERIFY(ink.visible > 0);
        // 1 px lines on a 2/3 grid: at least one pixel nearly covered.
        QVERIFY2(ink.strongest >= 200, qPrintable(QString::number(ink.strongest)));
        // Black has lightness 0 and white 255; the ten steps leave room for rounding in partly
        // covered pixels.
        if (file.endsWith(QStringLiteral("_black.svg")))
            QVERIFY2(ink.lightest <= 10, qPrintable(QString::number(ink.lightest)));
        else
            QVERIFY2(ink.darkest >= 245, qPrintable(QString::number(ink.darkest)));
    }
};

TMSL_TEST_MAIN(TstWidgetIcon)
#include "tst_widget_icon.moc"

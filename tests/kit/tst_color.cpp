/*
 * Checks how accent shades, palette colours and status colours are computed or looked up for a
 * theme. Shades are derived in HSV: the light theme starts from the accent as given, while the
 * dark theme raises brightness to full and lowers saturation. Theme and accent live in the shared
 * ThemeManager, so they are set again before each test, and calls with Theme::Auto read the theme
 * at the moment of the call.
 */
#include "kit/color.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace LumoraQt;

class TstColor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The reset comes first, so the theme and accent set here are what each test starts with. The
    // expected results of themeColor() rest on this accent.
    void init()
    {
        test::resetKit();
        ThemeManager::instance()->setTheme(Theme::Light);
        ThemeManager::instance()->setAccentColor(QColor(0x00, 0x9f, 0xaa));
    }

    void shadesOfRed_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<ThemeColor>("level");
        QTest::addColumn<QString>("shade");
        // "\043" is '#': moc 6.4 can lose track of files with many '#' in literals.
        QTest::newRow("light primary") << Theme::Light << ThemeColor::Primary << QStringLiteral("\043ff0000");
        // Dark levels in the light theme lower the value and keep the saturation: 0xbf is 191,
        // about 0.75 of 255, and 0x66 is 102, exactly 0.4.
        QTest::newRow("light dark1") << Theme::Light << ThemeColor::Dark1 << QStringLiteral("\043bf0000");
        QTest::newRow("light dark3") << Theme::Light << ThemeColor::Dark3 << QStringLiteral("\043660000");
        // Pure red already has full value, so a lighter level that raises it has no room and
        // returns the same red.
        QTest::newRow("light light1 capped") << Theme::Light << ThemeColor::Light1 << QStringLiteral("\043ff0000");
        // This level lowers saturation instead: 0x40 is 64, and 1 - 64 / 255 is about 0.75.
        QTest::newRow("light light2") << Theme::Light << ThemeColor::Light2 << QStringLiteral("\043ff4040");
        // Saturation is scaled by 0.84, so green and blue become 255 * (1 - 0.84) = 40.8, rounded
        // to 41 or 0x29.
        QTest::newRow("dark primary") << Theme::Dark << ThemeColor::Primary << QStringLiteral("\043ff2929");
        QTest::newRow("dark light1") << Theme::Dark << ThemeColor::Light1 << QStringLiteral("\043ff3a3a");
        QTest::newRow("unknown level as primary") << Theme::Dark << ThemeColor(99) << QStringLiteral("\043ff2929");
    }
    void shadesOfRed()
    {
        QFETCH(Theme, theme);
        QFETCH(ThemeColor, level);
        QFETCH(QString, shade);
        QCOMPARE(derivedThemeColor(QColor(Qt::red), level, theme).name(), shade);
    }

    void darkShadesIgnoreBrightness()
    {
        const QColor dim = QColor::fromHsvF(0.5f, 0.8f, 0.3f);
        const QColor shade = derivedThemeColor(dim, ThemeColor::Primary, Theme::Dark);
        QCOMPARE(shade.valueF(), 1.0f);
        // 0.8 * 0.84 = 0.672. The tolerance is needed because QColor stores its components as 16
        // bit integers.
        QVERIFY(qAbs(shade.hsvSaturationF() - 0.8f * 0.84f) < 0.002f);
        // A grey has no saturation to scale, so with the value raised to full it turns plain
        // white.
        QCOMPARE(derivedThemeColor(QColor(128, 128, 128), ThemeColor::Primary, Theme::Dark).rgba(), QColor(Qt::white).rgba());
        // The two accents differ only in value, 0.3 against 0.9, and that difference must not
        // reach the shade.
        QCOMPARE(derivedThemeColor(dim, ThemeColor::Dark3, Theme::Dark),
                 derivedThemeColor(QColor::fromHsvF(0.5f, 0.8f, 0.9f), ThemeColor::Dark3, Theme::Dark));
    }

    void lightPrimaryIsTheAccentMadeOpaque()
    {
        const QColor translucent(0x00, 0x9f, 0xaa, 0x40);
        const QColor shade = derivedThemeColor(translucent, ThemeColor::Primary, Theme::Light);
        QCOMPARE(shade.alpha(), 255);
        // The trip through HSV and back can round a channel by one step, so exact equality would
        // be too strict.
        QVERIFY(qAbs(shade.red() - 0x00) <= 1 && qAbs(shade.green() - 0x9f) <= 1 && qAbs(shade.blue() - 0xaa) <= 1);
    }

    void autoFollowsTheManager()
    {
        const QColor accent(Qt::red);
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(derivedThemeColor(accent, ThemeColor::Primary, Theme::Auto).name(), QStringLiteral("\043ff2929"));
        QCOMPARE(color(LumoraSystemColor::CriticalForeground, Theme::Auto).name(), QStringLiteral("\043ff99a4"));
        ThemeManager::instance()->setTheme(Theme::Light);
        QCOMPARE(color(LumoraSystemColor::CriticalForeground, Theme::Auto).name(), QStringLiteral("\043c42b1c"));
    }

    void invalidColoursPassThrough()
    {
        QVERIFY(!derivedThemeColor(QColor(), ThemeColor::Dark2, Theme::Dark).isValid());
        QVERIFY(!derivedThemeColor(QColor(), 10, 10).isValid());
    }

    void integerShiftClampsAndKeepsAlpha()
    {
        const QColor base = QColor::fromHsv(120, 200, 100, 77);
        // The first number shifts the value and the second the saturation: 100 + 500 is capped at
        // 255 and 200 - 1000 at 0.
        const QColor shifted = derivedThemeColor(base, 500, -1000);
        // The result must stay in HSV form. Converted to RGB it would be white, and the hue would
        // be lost.
        QCOMPARE(shifted.hsvHue(), 120);
        QCOMPARE(shifted.hsvSaturation(), 0);
        QCOMPARE(shifted.value(), 255);
        QCOMPARE(shifted.alpha(), 77);
        // Adding the largest int to 100 would overflow, so the shift has to be limited before or
        // without plain int addition.
        const QColor extreme = derivedThemeColor(base, std::numeric_limits<int>::max(), std::numeric_limits<int>::min());
        QCOMPARE(extreme.value(), 255);
        QCOMPARE(extreme.hsvSaturation(), 0);
    }

    void paletteColours_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("first") << 0 << QStringLiteral("\043ffb900");
        // An octal escape takes at most three digits, so the zeros after \043 belong to the
        // colour.
        QTest::newRow("default") << 16 << QStringLiteral("\0430078d7");
        QTest::newRow("last") << 47 << QStringLiteral("\0437e735f");
        // Indices outside 0 to 47 give the default entry, number 16, and not an invalid colour.
        QTest::newRow("past the end") << 48 << QStringLiteral("\0430078d7");
        QTest::newRow("negative") << -1 << QStringLiteral("\0430078d7");
    }
    void paletteColours()
    {
        QFETCH(int, value);
        QFETCH(QString, name);
        QCOMPARE(color(LumoraThemeColor(value)).name(), name);
    }

    void statusColours()
    {
        QCOMPARE(color(LumoraSystemColor::SuccessForeground, Theme::Light).name(), QStringLiteral("\0430f7b0f"));
        QCOMPARE(color(LumoraSystemColor::CautionBackground, Theme::Dark).name(), QStringLiteral("\043433519"));
        // Unlike the palette, an unknown status value gives an invalid colour, which callers can
        // detect.
        QVERIFY(!color(LumoraSystemColor(6), Theme::Light).isValid());
        QVERIFY(!color(LumoraSystemColor(-1), Theme::Dark).isValid());
    }

    void fallbacksPreferCustomColours()
    {
        const QColor red(Qt::red);
        QCOMPARE(validColor(QColor(), red), red);
        QCOMPARE(validColor(Qt::blue, red), QColor(Qt::blue));
        QCOMPARE(fallbackThemeColor(QColor()), themeColor());
        ThemeManager::instance()->setTheme(Theme::Dark);
        // The first argument is for the light theme and the second for the dark one. Here the dark
        // one is valid and is used; in the light theme below the invalid first one falls back to
        // the theme colour.
        QCOMPARE(autoFallbackThemeColor(QColor(), red), red);
        QCOMPARE(themeColor(), derivedThemeColor(QColor(0x00, 0x9f, 0xaa), ThemeColor::Primary, Theme::Dark));
        ThemeManager::instance()->setTheme(Theme::Light);
        QCOMPARE(autoFallbackThemeColor(QColor(), red), themeColor());
    }
};

TMSL_TEST_MAIN(TstColor)
#include "tst_color.moc"

// The card background of display widgets, repainting on theme changes and the text of a value
// under colour ranges.
#include "widgets/display_helpers.h"

#include "kit/color.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"

#include <QPointer>
#include <QTest>

#include <limits>

using namespace tmsl;

namespace {

// Paints nothing but the card surface and counts its paint events. At 120 × 80 the pixel (60, 40)
// is the centre and (60, 0) the middle of the top edge.
class Card : public QWidget {
public:
    explicit Card(const QString &style) : m_style(style) { resize(120, 80); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        paintCardSurface(this, m_style);
    }

private:
    QString m_style;
};

// Open below 80 green, red from 80 on.
QList<ColorRange> greenThenRedRanges()
{
    // Lower bounds are inclusive, so 80 itself is red. Minus infinity leaves the first range
    // without a lower end.
    return {{-std::numeric_limits<double>::infinity(), QStringLiteral("#00ff00")}, {80, QStringLiteral("#ff0000")}};
}

} // namespace

class TstDisplayHelpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Comes before each data row as well, so a row that switches to dark is followed by a reset.
    void init() { LumoraQt::test::resetKit(); }

    void textsRoundedAcrossAThresholdShowTheValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Read as a number, the text 80.0 falls in the red range while 79.96 is green, so the text
        // gives way to the value.
        QTest::newRow("rounded up into red") << 79.96 << QStringLiteral("80.0") << QStringLiteral("79.96");
        QTest::newRow("at the threshold") << 80.0 << QStringLiteral("80.0") << QStringLiteral("80.0");
        QTest::newRow("not a number") << 79.96 << QStringLiteral("abc") << QStringLiteral("abc");
        QTest::newRow("same range") << 12.345 << QStringLiteral("12.3") << QStringLiteral("12.3");
        // A text that is not a number as a whole cannot be placed in a range, so it stays, as abc
        // does.
        QTest::newRow("with a unit") << 79.96 << QStringLiteral("80.0 °C") << QStringLiteral("80.0 °C");
        // 80 already belongs to the red range, as 80.04 does, so text and value agree and the
        // short text stays.
        QTest::newRow("rounded down into green") << 80.04 << QStringLiteral("80") << QStringLiteral("80");
        // Here the two disagree the other way round: 79.9 is green and the value 80.04 is red.
        QTest::newRow("one decimal down") << 80.04 << QStringLiteral("79.9") << QStringLiteral("80.04");
    }
    void textsRoundedAcrossAThresholdShowTheValue()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(rangeDisplayText(greenThenRedRanges(), value, text), shown);
    }

    void withoutRangesTheTextStays()
    {
        // Without ranges there is no threshold to cross, so the input of the first row keeps its
        // text.
        QCOMPARE(rangeDisplayText({}, 79.96, QStringLiteral("80.0")), QStringLiteral("80.0"));
    }

    void cardSurfacesFollowTheirStyleAndTheme_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("inside");
        QTest::addColumn<QColor>("edge"); // the outline where nothing is under it
        const QColor none(0, 0, 0, 0);
        QTest::newRow("standard, light") << QStringLiteral("标准") << false << QColor(255, 255, 255, 200) << QColor(0, 0, 0, 18);
        QTest::newRow("standard, dark") << QStringLiteral("标准") << true << QColor(255, 255, 255, 13) << QColor(255, 255, 255, 20);
        // A word without a style of its own is painted like the standard card: the expected
        // colours equal those of the first row.
        QTest::newRow("other word, light") << QStringLiteral("阴影") << false << QColor(255, 255, 255, 200) << QColor(0, 0, 0, 18);
        QTest::newRow("outlined, light") << QStringLiteral("描边") << false << none << QColor(0, 0, 0, 18);
        QTest::newRow("outlined, dark") << QStringLiteral("描边") << true << none << QColor(255, 255, 255, 20);
        QTest::newRow("transparent, light") << QStringLiteral("透明") << false << none << none;
        QTest::newRow("transparent, dark") << QStringLiteral("透明") << true << none << none;
    }
    void cardSurfacesFollowTheirStyleAndTheme()
    {
        QFETCH(QString, style);
        QFETCH(bool, dark);
        QFETCH(QColor, inside);
        QFETCH(QColor, edge);
        // The surface is painted without a theme argument, so the theme has to be in place before
        // the card is rendered.
        tmsl::test::setKitTheme(dark);
        Card card(style);
        const QImage image = LumoraQt::test::renderPainted(&card);
        const QColor centre = image.pixelColor(60, 40);
        const QColor top = image.pixelColor(60, 0);
        QVERIFY2(LumoraQt::test::sameColor(centre, inside), qPrintable(LumoraQt::test::colorText(centre)));
        // Over a fill the outline blends with it; it must still show.
        if (inside.alpha() == 0)
            QVERIFY2(LumoraQt::test::sameColor(top, edge), qPrintable(LumoraQt::test::colorText(top)));
        else
            QVERIFY2(!LumoraQt::test::sameColor(top, inside, 6), qPrintable(LumoraQt::test::colorText(top)));
        // Rounded corners: the very corner stays clear.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    void themeAndAccentChangesRepaint()
    {
        QCOMPARE(accentColor(), LumoraQt::themeColor());
        LumoraQt::ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#ff4400")));
        // The accent is read afresh on each call and has to agree with the kit after a change as
        // well as before it.
        QCOMPARE(accentColor(), LumoraQt::themeColor());

        // A null widget has to pass without a crash.
        repaintOnThemeChange(nullptr);
        QPointer<Card> card = new Card(QStringLiteral("标准"));
        repaintOnThemeChange(card);
        card->show();
        // The first paint comes with show(). Waiting for it before the counter is cleared keeps it
        // from passing for a repaint caused by the theme.
        QTRY_VERIFY(card->paints > 0);
        card->paints = 0;
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        QTRY_VERIFY(card->paints > 0);
        card->paints = 0;
        LumoraQt::ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#2255ff")));
        QTRY_VERIFY(card->paints > 0);
        // The connections end with the widget.
        delete card.data();
        // With the card gone both changes are made again; a connection left behind would reach
        // into the deleted widget.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        LumoraQt::ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#009faa")));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included right
// below.
TMSL_TEST_MAIN(TstDisplayHelpers)
#include "tst_display_helpers.moc"

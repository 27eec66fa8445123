/*
 * Checks that the separator line takes its colour from the current theme and that both separator
 * widgets paint it on the middle one of three pixels. Qt Test runs the check once for light and
 * once for dark. Each run sets the theme on the shared ThemeManager before it builds and renders
 * the widgets, and init() resets the kit ahead of each run.
 */
#include "kit/label/separator.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace LumoraQt;

class TstSeparator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void lineColourFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("line");
        QTest::newRow("light") << false << QColor(0, 0, 0, 22);
        QTest::newRow("dark") << true << QColor(255, 255, 255, 51);
    }
    void lineColourFollowsTheTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, line);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QCOMPARE(Private::separatorLineColor(), line);

        HorizontalSeparator horizontal;
        horizontal.resize(50, 40);
        // The height of 40 asked for above does not stick: the thickness stays 3, so rows 0 to 2
        // are all there is to sample.
        QCOMPARE(horizontal.height(), 3);
        QCOMPARE(horizontal.property("lqw").toString(), QStringLiteral("HorizontalSeparator"));
        const QImage across = LumoraQt::test::renderPainted(&horizontal);
        int rowAlpha[3] = {};
        for (int y = 0; y < 3; ++y)
            rowAlpha[y] = across.pixelColor(25, y).alpha();
        // The line lies on the middle row; nothing reaches the bottom row.
        QVERIFY2(rowAlpha[1] > 0 && rowAlpha[2] == 0,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(rowAlpha[0]).arg(rowAlpha[1]).arg(rowAlpha[2])));
        const QColor middle = across.pixelColor(25, 1);
        QCOMPARE(middle.red(), line.red());
        QCOMPARE(middle.green(), line.green());

        VerticalSeparator vertical;
        vertical.resize(40, 50);
        QCOMPARE(vertical.width(), 3);
        QCOMPARE(vertical.property("lqw").toString(), QStringLiteral("VerticalSeparator"));
        const QImage down = LumoraQt::test::renderPainted(&vertical);
        // Column 1 is the middle of the three; column 2, the right edge, must stay fully
        // transparent.
        QVERIFY(down.pixelColor(1, 25).alpha() > 0);
        QCOMPARE(down.pixelColor(2, 25).alpha(), 0);
        QCOMPARE(down.pixelColor(1, 25).red(), line.red());
    }
};

TMSL_TEST_MAIN(TstSeparator)
#include "tst_separator.moc"

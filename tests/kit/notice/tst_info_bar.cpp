/*
 * Exercises a notification bar under Qt Test, from text wrapping and icon colours to timed
 * closing. Bars are either stack objects that are compared or rendered without being shown, or
 * come from the static error, info and success functions on a shown window, where they live until
 * a timer or the close button ends them. The timed tests hold such a bar in a QPointer and watch
 * closedSignal, because the bar is destroyed some time after that signal. Theme and accent outlive
 * a single test, so init() calls resetKit() before each one. Stacking is checked through the
 * InfoBarManager of the bar's position.
 */
#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/notice/info_bar.h"
#include "kit/notice/info_bar_manager.h"
#include "kit/style_sheet.h"
#include "kit/text_wrap.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// Counts the spontaneous show events a widget receives.
class InfoBarShowWatcher : public QObject {
public:
    int spontaneousShows = 0;

protected:
    // Returns false so the watched bar still handles its own show event. spontaneous() is true for
    // events that come from the window system, so a show() called by the program is not counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && event->spontaneous())
            ++spontaneousShows;
        return false;
    }
};

// Gives -1 when the bar carries no opacity effect. That lies outside the 0 to 1 range of a real
// opacity, so a comparison with 1.0 also proves that the effect is there.
qreal infoBarOpacity(InfoBar *bar)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(bar->graphicsEffect());
    return effect ? effect->opacity() : -1;
}

} // namespace

class TstInfoBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row. Tests that change
    // the theme or accent do not put them back, so they depend on this call.
    void init() { LumoraQt::test::resetKit(); }

    void columnsFollowParentWidth_data()
    {
        QTest::addColumn<int>("parentWidth");
        QTest::addColumn<int>("titleColumns");
        QTest::addColumn<int>("contentColumns");
        // The rows fit (width - 50) / 10 columns for the title and (width - 50) / 9 for the
        // content, rounded down and held between 30 and 120. Width 380 gives 330 / 10 = 33 and 330
        // / 9 = 36, and 1140 gives 109 and 121, cut to 120. Without a parent the result is that of
        // width 950.
        QTest::newRow("950") << 950 << 90 << 100;
        QTest::newRow("380") << 380 << 33 << 36;
        QTest::newRow("300") << 300 << 30 << 30;
        QTest::newRow("100") << 100 << 30 << 30;
        QTest::newRow("1300") << 1300 << 120 << 120;
        QTest::newRow("1140") << 1140 << 109 << 120;
        QTest::newRow("no parent") << -1 << 90 << 100;
    }

    void columnsFollowParentWidth()
    {
        QFETCH(int, parentWidth);
        QFETCH(int, titleColumns);
        QFETCH(int, contentColumns);
        QCOMPARE(Private::infoBarColumns(parentWidth), qMakePair(titleColumns, contentColumns));

        // The labels carry the text wrapped at those columns.
        const QString title = QString(QStringLiteral("word ")).repeated(60).trimmed();
        // Both texts are longer than the widest limit of 120 columns, so each row really wraps:
        // the title has 299 characters and the content 160. The content has no spaces, which makes
        // the wrapping break inside a run of Chinese text.
        const QString content = QString(QStringLiteral("测试文本")).repeated(40);
        QWidget window;
        // A negative width stands for a bar without a parent. The window then keeps its default
        // size and is not passed to the bar.
        if (parentWidth >= 0)
            window.resize(parentWidth, 400);
        InfoBar bar(InfoBarIcon::Success, title, content, Qt::Horizontal, true, -1, InfoBarPosition::None,
                    parentWidth >= 0 ? &window : nullptr);
        QCOMPARE(bar.titleLabel()->text(), Private::wrapText(title, titleColumns));
        QCOMPARE(bar.contentLabel()->text(), Private::wrapText(content, contentColumns));
    }

    // A bar shown in a narrow parent wraps its title; once the parent widens, the title is one line
    // again and the bar is no taller than that line needs.
    void aWidenedParentShrinksTheBarToItsNewText()
    {
        QWidget window;
        // Width 100 falls to the minimum of 30 columns, and the title has 33 characters, so it
        // needs a second line.
        window.resize(100, 400);
        window.show();
        InfoBar *bar = InfoBar::error(QStringLiteral("Level 3 alarm · boiler_overheated"),
                                      QStringLiteral("Boiler temperature above 80 °C"), Qt::Horizontal, true, -1,
                                      InfoBarPosition::None, &window);
        QVERIFY(bar->titleLabel()->text().contains(u'\n'));
        const int wrappedHeight = bar->height();
        // The window is already visible, so resize() delivers its event before returning. The
        // checks below run without an event loop turn, which means the new wrapping and the new
        // bar height must be in place by then.
        window.resize(1440, 400);
        QVERIFY(!bar->titleLabel()->text().contains(u'\n'));
        QVERIFY2(bar->height() < wrappedHeight, qPrintable(QString::number(bar->height())));
        QCOMPARE(bar->height(), bar->sizeHint().height());
    }

    void textIsShownAsTyped()
    {
        QWidget window;
        window.resize(950, 400);
        InfoBar bar(InfoBarIcon::Information, QStringLiteral("<b>x</b>\nline"), QString(), Qt::Horizontal, true,
                    -1, InfoBarPosition::None, &window);
        QCOMPARE(bar.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(bar.contentLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(bar.titleLabel()->text(), QStringLiteral("<b>x</b>\nline"));
        // Two lines of the label's font, not one bold "x".
        const int lineHeight = bar.titleLabel()->fontMetrics().height();
        QVERIFY2(bar.titleLabel()->sizeHint().height() >= 2 * lineHeight - 1,
                 qPrintable(QString::number(bar.titleLabel()->sizeHint().height())));
        // The label must be at least as wide as the literal first line. Text read as rich text
        // would lose the tags and come out narrower.
        QVERIFY(bar.titleLabel()->sizeHint().width()
                >= bar.titleLabel()->fontMetrics().horizontalAdvance(QStringLiteral("<b>x</b>")));
    }

    void emptyTextsHideTheirLabels()
    {
        QWidget window;
        window.resize(600, 400);
        // The window is shown first because isVisible() is false for any child of a hidden parent,
        // which would make the negative checks pass for the wrong reason.
        window.show();
        InfoBar *bar = InfoBar::info(QString(), QStringLiteral("content"), Qt::Horizontal, false, -1,
                                     InfoBarPosition::None, &window);
        QVERIFY(!bar->titleLabel()->isVisible());
        QVERIFY(bar->contentLabel()->isVisible());
        QVERIFY(!bar->closeButton()->isVisible());
        InfoBar *noContent = InfoBar::info(QStringLiteral("title"), QString(), Qt::Vertical, true, -1,
                                           InfoBarPosition::None, &window);
        QVERIFY(noContent->titleLabel()->isVisible());
        QVERIFY(!noContent->contentLabel()->isVisible());
        QVERIFY(noContent->closeButton()->isVisible());
    }

    void levelsAndSeverities()
    {
        // 7 is no valid severity and falls back to Information. The "type" property then reads
        // "Info", not the enumerator's full name, so a style sheet selector has to use the short
        // form.
        InfoBar outOfRange(static_cast<InfoBarSeverity>(7), QStringLiteral("t"), QString());
        QCOMPARE(outOfRange.severity(), InfoBarSeverity::Information);
        QCOMPARE(outOfRange.iconType(), InfoBarIcon::Information);
        QCOMPARE(outOfRange.property("type").toString(), QStringLiteral("Info"));

        InfoBar warning(InfoBarSeverity::Warning, QStringLiteral("t"), QString());
        QCOMPARE(warning.iconType(), InfoBarIcon::Warning);
        QCOMPARE(warning.property("type").toString(), QStringLiteral("Warning"));
        QCOMPARE(warning.property("lqw").toString(), QStringLiteral("InfoBar"));
        QCOMPARE(warning.closeButton()->property("lqw").toString(), QStringLiteral("InfoBarCloseButton"));
        QCOMPARE(warning.closeButton()->size(), QSize(36, 36));
        QCOMPARE(warning.closeButton()->iconSize(), QSize(12, 12));

        // A bar built with its own icon still needs a severity for its styling, and Information is
        // what it gets.
        InfoBar custom(LumoraIcon::Close, QStringLiteral("t"), QString());
        QCOMPARE(custom.iconType(), InfoBarIcon::Information);
        QCOMPARE(custom.property("type").toString(), QStringLiteral("Info"));
        QVERIFY(!custom.iconWidget()->customIcon().isNull());

        InfoBarIconWidget widget(static_cast<InfoBarIcon>(9));
        QCOMPARE(widget.severity(), InfoBarSeverity::Information);
        QCOMPARE(widget.size(), QSize(36, 36));
        // The two setIcon() overloads replace each other. Setting a custom icon fills
        // customIcon(), and setting a severity afterwards empties it again, so the widget does not
        // go on holding a stale picture.
        widget.setIcon(custom.iconWidget()->customIcon());
        QVERIFY(!widget.customIcon().isNull());
        widget.setIcon(InfoBarSeverity::Error);
        QCOMPARE(widget.icon(), InfoBarIcon::Error);
        QVERIFY(widget.customIcon().isNull());
    }

    void iconFilesHoldTheirDiscColours_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("disc");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("Info light") << "Info_light" << "#00b7c3" << "#FFFFFF";
        QTest::newRow("Info dark") << "Info_dark" << "#29f7ff" << "#000000";
        QTest::newRow("Success light") << "Success_light" << "#0F7B0F" << "#FFFFFF";
        QTest::newRow("Success dark") << "Success_dark" << "#6CCB5F" << "#000000";
        QTest::newRow("Warning light") << "Warning_light" << "#9D5D00" << "#FFFFFF";
        QTest::newRow("Warning dark") << "Warning_dark" << "#FCE100" << "#000000";
        QTest::newRow("Error light") << "Error_light" << "#C42B1C" << "#FFFFFF";
        QTest::newRow("Error dark") << "Error_dark" << "#FF99A4" << "#000000";
    }

    void iconFilesHoldTheirDiscColours()
    {
        QFETCH(QString, file);
        QFETCH(QString, disc);
        QFETCH(QString, glyph);
        // The files are read from the compiled-in resources, so a missing or renamed file fails at
        // open() and not later as a blank icon. The disc colour is looked for as a complete fill
        // attribute, with its letter case as written in the table.
        QFile svg(QStringLiteral(":/qlumorawidgets/images/info_bar/%1.svg").arg(file));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(svg.readAll());
        QVERIFY(text.contains(QStringLiteral("viewBox=\"0 0 2048 2048\"")));
        QVERIFY(text.contains(QStringLiteral("width=\"16\"")));
        QVERIFY(text.contains(QStringLiteral("fill=\"%1\"").arg(disc)));
        QVERIFY(text.contains(glyph));
    }

    void informationDiscFollowsAccentInLightOnly()
    {
        ThemeManager::instance()->setAccentColor(QColor(255, 0, 0));
        InfoBarIconWidget light(InfoBarIcon::Information);
        // Pixel (13, 13) of the 36 by 36 widget lies on the disc and clear of the glyph. The
        // tolerance of 3 leaves room for rounding in the rendering.
        QColor disc = LumoraQt::test::renderPainted(&light).pixelColor(13, 13);
        QVERIFY2(sameColor(disc, QColor(255, 0, 0), 3), qPrintable(colorText(disc)));

        ThemeManager::instance()->setTheme(Theme::Dark);
        // The accent is still red here. The expected colour is the disc of the "Info dark" row
        // above, #29f7ff, so the accent must have no effect in the dark theme.
        InfoBarIconWidget dark(InfoBarIcon::Information);
        disc = LumoraQt::test::renderPainted(&dark).pixelColor(13, 13);
        QVERIFY2(sameColor(disc, QColor(0x29, 0xf7, 0xff), 3), qPrintable(colorText(disc)));

        // The error disc likewise keeps the colour of its own dark file, #FF99A4, while the accent
        // is red.
        InfoBarIconWidget error(InfoBarIcon::Error);
        disc = LumoraQt::test::renderPainted(&error).pixelColor(13, 13);
        QVERIFY2(sameColor(disc, QColor(0xff, 0x99, 0xa4), 3), qPrintable(colorText(disc)));
    }

    void customBackgroundPaintsInsideTheBorder()
    {
        QWidget window;
        window.resize(600, 300);
        InfoBar bar(InfoBarIcon::Success, QStringLiteral("title"), QStringLiteral("content"), Qt::Horizontal,
                    true, -1, InfoBarPosition::None, &window);
        // The first colour is for the light theme and the second for the dark one. Both are given
        // once, and the switch to dark further down has to pick the second without another call.
        bar.setCustomBackgroundColor(QColor(0, 0, 255), QColor(0, 255, 0));
        StyleSheetManager::instance()->ensureUpdated(&bar);
        QImage image = LumoraQt::test::renderWidget(&bar);
        const int middle = image.height() / 2;
        // The border takes the outermost pixel column, at width - 1. Sampling at width - 3 is
        // therefore inside it, on the custom background and far from the text and icon.
        QVERIFY2(sameColor(image.pixelColor(image.width() - 3, middle), QColor(0, 0, 255), 3),
                 qPrintable(colorText(image.pixelColor(image.width() - 3, middle))));
        // The sheet's 1 px border stays.
        QVERIFY2(sameColor(image.pixelColor(image.width() - 1, middle), QColor(229, 229, 229), 12),
                 qPrintable(colorText(image.pixelColor(image.width() - 1, middle))));
        ThemeManager::instance()->setTheme(Theme::Dark);
        image = LumoraQt::test::renderWidget(&bar);
        QVERIFY(sameColor(image.pixelColor(image.width() - 3, middle), QColor(0, 255, 0), 3));
    }

    void zeroDurationFadesOnTheNextTurn()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        InfoBar *bar = InfoBar::success(QStringLiteral("done"), QString(), Qt::Horizontal, true, 0,
                                        InfoBarPosition::TopRight, &window);
        QPointer<InfoBar> guard(bar);
        QSignalSpy closed(bar, &InfoBar::closedSignal);
        // The fade may not start inside the call that creates the bar, so the caller gets it back
        // fully opaque even with a duration of zero.
        QCOMPARE(infoBarOpacity(bar), 1.0);
        QTest::qWait(100);
        // After 100 ms the bar must be partly faded but still alive. This also matters for the
        // wait below, since QSignalSpy::wait() needs a new emission and would time out if
        // closedSignal had already come.
        QVERIFY(guard);
        QVERIFY2(infoBarOpacity(bar) < 1.0, qPrintable(QString::number(infoBarOpacity(bar))));
        QVERIFY(closed.wait(1000));
        QTRY_VERIFY(!guard);
        // The bar is gone by now, and its old address serves just as a value to search for in the
        // list.
        QVERIFY(!InfoBarManager::make(InfoBarPosition::TopRight)->bars(&window).contains(bar));
    }

    void negativeDurationStaysUntilClosed()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        QPointer<InfoBar> bar = InfoBar::error(QStringLiteral("failed"), QStringLiteral("again"),
                                               Qt::Horizontal, true, -1, InfoBarPosition::TopRight, &window);
        QSignalSpy closed(bar.data(), &InfoBar::closedSignal);
        // Long enough for a wrongly started timer with a short or zero duration to show up as a
        // lowered opacity.
        QTest::qWait(350);
        QVERIFY(bar);
        QCOMPARE(infoBarOpacity(bar), 1.0);
        // The close button skips the fade.
        bar->closeButton()->click();
        // The click closes the bar before it returns, but the object is destroyed later. The
        // opacity check on the next line depends on that, as it still reads the bar.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(infoBarOpacity(bar), 1.0);
        QTRY_VERIFY(!bar);
    }

    void restoringTheWindowRestartsNothing()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        InfoBar *bar = InfoBar::info(QStringLiteral("info"), QString(), Qt::Horizontal, true, 400,
                                     InfoBarPosition::TopLeft, &window);
        QPointer<InfoBar> guard(bar);
        InfoBarShowWatcher watcher;
        // Installed after the bar was first shown, so the count covers what minimising and
        // restoring the window cause.
        bar->installEventFilter(&watcher);
        QSignalSpy closed(bar, &InfoBar::closedSignal);
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(200);
        window.showMinimized();
        QTest::qWait(20);
        window.showNormal();
        QTest::qWait(20);
        // The restore reaches the bar as a spontaneous show.
        QVERIFY(watcher.spontaneousShows > 0);
        // An undisturbed timer ends at about 400 ms and the fade follows. With a restart at the
        // restore, about 220 ms in, it would end at 620 ms at the earliest, and the fade would
        // carry the close beyond the 750 ms allowed below.
        QVERIFY(closed.wait(2000));
        // A restarted timer would close only 400 ms after the restore.
        QVERIFY2(clock.elapsed() < 400 + 200 + 150, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(InfoBarManager::make(InfoBarPosition::TopLeft)->bars(&window).count(guard.data()), 0);
    }

    void showingAgainRegistersOnce()
    {
        QWidget window;
        window.resize(600, 400);
        window.show();
        InfoBar *bar = InfoBar::info(QStringLiteral("info"), QString(), Qt::Horizontal, true, -1,
                                     InfoBarPosition::TopLeft, &window);
        InfoBarManager *manager = InfoBarManager::make(InfoBarPosition::TopLeft);
        QCOMPARE(manager->bars(&window).count(bar), 1);
        // Hiding and showing sends a second show event to a bar that is already registered. A
        // second entry would reserve its place twice and push later bars too far down.
        bar->hide();
        bar->show();
        QCOMPARE(manager->bars(&window).count(bar), 1);
    }
};

TMSL_TEST_MAIN(TstInfoBar)
#include "tst_info_bar.moc"

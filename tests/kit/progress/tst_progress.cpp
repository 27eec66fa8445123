/*
 * Checks how determinate and indeterminate progress bars and rings measure, paint, animate and
 * choose their colours. The widgets read the theme and accent from the shared ThemeManager, so
 * tests set it up first and init() resets the kit between rows. To keep pixels and values
 * independent of timing, tests either build widgets with animation off or move the animation clock
 * by hand with setCurrentTime. The tests about hiding and showing need real windows and wait for
 * exposure. Table tests come in pairs: the _data function fills rows, and the test reads them back
 * with QFETCH by column name and type.
 */
#include "kit/color.h"
#include "kit/progress/progress_bar.h"
#include "kit/progress/progress_ring.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QHBoxLayout>
#include <QTest>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// A bar or ring of the kind ("bar", "ring", "indeterminate bar", "indeterminate ring") in a window
// of its own, its animations stopped so that a picture shows a fixed moment.
QProgressBar *progressOfKind(const QString &kind, QWidget *window)
{
    QProgressBar *progress = nullptr;
    // An unknown kind falls through to the plain bar, so a misspelt kind in a row gives a bar and
    // no failure.
    if (kind == QLatin1String("ring"))
        progress = new ProgressRing(window, false);
    else if (kind == QLatin1String("indeterminate bar"))
        progress = new IndeterminateProgressBar(window, false);
    else if (kind == QLatin1String("indeterminate ring"))
        progress = new IndeterminateProgressRing(window, false);
    else
        progress = new ProgressBar(window, false);
    // Both indeterminate kinds share this prefix and are left without a value; the other two get a
    // partial fill to paint.
    if (!kind.startsWith(QLatin1String("indeterminate")))
        progress->setValue(40);
    // The window owns both the layout and the progress widget, so the returned pointer is valid
    // only as long as the window lives.
    auto *layout = new QHBoxLayout(window);
    layout->setContentsMargins(7, 5, 7, 5);
    layout->addWidget(progress);
    return progress;
}

} // namespace

class TstProgress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. It matters
    // because tests leave a dark theme or a changed accent on the shared ThemeManager without
    // putting it back.
    void init() { LumoraQt::test::resetKit(); }

    // A bar or ring is styled by its first polish alone: its size and its picture are those a style
    // change and a full repolish give it afterwards.
    void barsMeasureAsAfterAStyleChange_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("ring");
        for (const bool dark : {false, true}) {
            // The values must be streamed in the order of the columns above, dark before ring. The
            // two loops give four rows, from "light bar" to "dark ring".
            for (const bool ring : {false, true})
                QTest::addRow("%s %s", dark ? "dark" : "light", ring ? "ring" : "bar") << dark << ring;
        }
    }
    void barsMeasureAsAfterAStyleChange()
    {
        QFETCH(bool, dark);
        QFETCH(bool, ring);
        // The theme is set before the widget exists, so its first polish already happens in that
        // theme.
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        // ProgressRing derives from ProgressBar, so both branches share the base pointer and the
        // rest of the test is the same for either.
        ProgressBar *bar = ring ? new ProgressRing(&window, false) : new ProgressBar(&window, false);
        bar->setValue(40);
        layout->addWidget(bar);
        window.show();
        QCoreApplication::processEvents();
        // Place, hint and picture are recorded before the style change is sent, because they are
        // the reference for the comparisons below.
        const QRect placed = bar->geometry();
        const QSize hint = bar->sizeHint();
        const QImage built = LumoraQt::test::renderWidget(bar);
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(bar, &styleChange);
        QCOMPARE(LumoraQt::test::renderFullyRepolished(bar), built);
        QCOMPARE(bar->sizeHint(), hint);
        // Makes the layout recompute now instead of on a later event, so a changed size hint would
        // show up in the geometry on the next line.
        layout->activate();
        QCOMPARE(bar->geometry(), placed);
    }

    void animatedValueRestartsFromWhereItIs()
    {
        ProgressBar bar;
        bar.setValue(50);
        QCOMPARE(bar.ani()->duration(), 150);
        // Jumps to the end of the 150 ms run without waiting for real time to pass.
        bar.ani()->setCurrentTime(150);
        QCOMPARE(bar.val(), 50.0);

        ProgressBar restarted;
        restarted.setValue(50);
        // Half of 150 ms covers half of the way from 0 to 50, so the shown value is 25.
        restarted.ani()->setCurrentTime(75);
        QVERIFY(qAbs(restarted.val() - 25) < 0.5);
        // The second setValue arrives while the first run is at 25. At time 0 the new run must
        // read 25, not 0 or 50, or the bar would visibly jump; at 150 ms it reaches 80.
        restarted.setValue(80);
        restarted.ani()->setCurrentTime(0);
        QVERIFY2(qAbs(restarted.val() - 25) < 0.5, qPrintable(QString::number(restarted.val())));
        restarted.ani()->setCurrentTime(150);
        QCOMPARE(restarted.val(), 80.0);
    }

    void unanimatedValueFollowsAtOnce()
    {
        // With the animation flag off, val() must equal the value right after setValue, with no
        // event processed in between.
        ProgressBar bar(nullptr, false);
        bar.resize(200, 4);
        bar.setValue(30);
        QCOMPARE(bar.val(), 30.0);
        // setVal accepts numbers outside the 0 to 100 range. At 120 the fill must still reach the
        // right end, tested at x = 198 of 200.
        bar.setVal(120);
        QVERIFY(sameColor(test::paintedPixelAt(&bar, QPoint(198, 2)), themeColor()));
        // A value below the range must leave no accent at the left end, not even a short stub.
        bar.setVal(-5);
        QVERIFY(!sameColor(test::paintedPixelAt(&bar, QPoint(1, 0)), themeColor(), 40));
    }

    void valTextFillsThePlaceholders_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<double>("val");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // The value is cut, not rounded: 50.9 becomes 50.
        QTest::newRow("value") << 200 << 50.9 << QStringLiteral("%v") << QStringLiteral("50");
        QTest::newRow("maximum") << 200 << 50.9 << QStringLiteral("%m") << QStringLiteral("200");
        // 50.9 of 200 is 25.45 percent, which is cut to 25. The last percent sign of the format is
        // literal text.
        QTest::newRow("percent") << 200 << 50.9 << QStringLiteral("%p%") << QStringLiteral("25%");
        QTest::newRow("no group separator") << 5000 << 4321.0 << QStringLiteral("%v/%m") << QStringLiteral("4321/5000");
        // A range from 0 to 0 has nothing to divide by, so the text is empty rather than some
        // percentage.
        QTest::newRow("busy range") << 0 << 0.0 << QStringLiteral("%p%") << QString();
    }
    void valTextFillsThePlaceholders()
    {
        QFETCH(int, maximum);
        QFETCH(double, val);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        ProgressBar bar(nullptr, false);
        // Fixes the locale to one that groups thousands with a comma, so "4321/5000" proves that
        // no separator is inserted, whatever the system locale is.
        bar.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        bar.setRange(0, maximum);
        bar.setFormat(format);
        bar.setVal(val);
        QCOMPARE(bar.valText(), expected);
    }

    void busyRangeDrawsTheTrackOnly()
    {
        ProgressBar bar(nullptr, false);
        bar.resize(100, 4);
        // Minimum equal to maximum is Qt's busy state. The value 50 set next must not produce a
        // fill: row 0 stays transparent while row 2 shows the track.
        bar.setRange(0, 0);
        bar.setVal(50);
        const QImage image = LumoraQt::test::renderPainted(&bar);
        QCOMPARE(image.pixelColor(10, 0).alpha(), 0);
        QVERIFY(image.pixelColor(10, 2).alpha() > 0);
    }

    void pausedWinsOverError()
    {
        ProgressBar bar;
        bar.pause();
        bar.error();
        // With both states set, the paused colour is the one reported, although error() was called
        // last.
        QCOMPARE(bar.barColor(), QColor(QStringLiteral("#9d5d00")));
        // resume() clears the paused and the error state together, which brings the accent back.
        bar.resume();
        QVERIFY(!bar.isPaused());
        QVERIFY(!bar.isError());
        QCOMPARE(bar.barColor(), themeColor());
        bar.error();
        // Unlike resume(), setPaused(false) leaves the error state alone, so the error colour
        // shows.
        bar.setPaused(false);
        QCOMPARE(bar.barColor(), QColor(QStringLiteral("#c42b1c")));
        ThemeManager::instance()->setTheme(Theme::Dark);
        // The same error state gives another colour once the theme is dark, without a new call to
        // error().
        QCOMPARE(bar.barColor(), QColor(QStringLiteral("#ff99a4")));
        // The first colour is for the light theme and the second for the dark one. The theme is
        // dark here, so blue is expected once the error is cleared.
        bar.setCustomBarColor(QColor(Qt::green), QColor(Qt::blue));
        bar.setError(false);
        QCOMPARE(bar.barColor(), QColor(Qt::blue));
    }

    void indeterminateBarWaitsWhileHidden()
    {
        QWidget window;
        auto *bar = new IndeterminateProgressBar(&window);
        QVERIFY(bar->resumeOnShow());
        // The bar counts as started from construction on, even though its window has not been
        // shown yet.
        QVERIFY(bar->isStarted());
        QVERIFY(!bar->isPaused());
        QCOMPARE(bar->aniGroup()->loopCount(), -1);
        QCOMPARE(bar->aniGroup()->duration(), 1952);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(bar->aniGroup()->state(), QAbstractAnimation::Running);
        // The position moves with the running clock, so this polls for up to a second, well within
        // one 1952 ms loop.
        QTRY_VERIFY_WITH_TIMEOUT(bar->shortPos() > 0, 1000);
        window.hide();
        // Hiding pauses the animation group but does not set the bar's own paused state. The two
        // must stay apart, or a hidden bar would take the paused colour and need a resume() after
        // showing.
        QCOMPARE(bar->aniGroup()->state(), QAbstractAnimation::Paused);
        QVERIFY(bar->isStarted());
        QVERIFY(!bar->isPaused());
        QCOMPARE(bar->barColor(), themeColor());
        window.show();
        // The group runs again as soon as show() returns; no exposure is awaited here.
        QCOMPARE(bar->aniGroup()->state(), QAbstractAnimation::Running);
    }

    void indeterminateErrorAndRestart()
    {
        IndeterminateProgressBar bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.aniGroup()->setCurrentTime(400);
        const double frozen = bar.shortPos();
        QVERIFY(frozen > 0);
        bar.pause();
        QCOMPARE(bar.barColor(), QColor(QStringLiteral("#9d5d00")));
        // error() stops the group but keeps the picture where it was. Here the error colour
        // replaces the paused one, unlike in the determinate bar, where paused wins.
        bar.error();
        QCOMPARE(bar.aniGroup()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar.shortPos(), frozen);
        QCOMPARE(bar.barColor(), QColor(QStringLiteral("#c42b1c")));
        // resume() does not lift an error in this class, so the group stays stopped.
        bar.resume();
        QCOMPARE(bar.aniGroup()->state(), QAbstractAnimation::Stopped);
        // Clearing the error starts the loop from its beginning, which is why the position is now
        // below the frozen one.
        bar.setError(false);
        QCOMPARE(bar.aniGroup()->state(), QAbstractAnimation::Running);
        QVERIFY(bar.shortPos() < frozen);
        // stop() puts the position back to 0, and a resume() after it does not start the loop
        // again.
        bar.stop();
        QCOMPARE(bar.shortPos(), 0.0);
        bar.resume();
        QCOMPARE(bar.aniGroup()->state(), QAbstractAnimation::Stopped);
    }

    // --- rings ---

    void ringSpanTable_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("span");
        // Spans are whole degrees and negative, because Qt counts positive angles
        // counter-clockwise and the ring fills clockwise. A quarter of the range gives -90.
        QTest::newRow("25 %") << 25.0 << -90;
        QTest::newRow("100 %") << 100.0 << -360;
        // Values outside the range are clamped, so 140 draws one full turn and -3 draws nothing.
        QTest::newRow("above") << 140.0 << -360;
        // 33.3 percent of 360 is 119.88, cut towards zero to 119.
        QTest::newRow("33.3 %") << 33.3 << -119;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("below") << -3.0 << 0;
    }
    void ringSpanTable()
    {
        QFETCH(double, value);
        QFETCH(int, span);
        QCOMPARE(Private::progressRingSpan(value, 0, 100), span);
    }

    void ringGeometryAndStroke()
    {
        ProgressRing ring(nullptr, false);
        QCOMPARE(ring.size(), QSize(100, 100));
        // The pen is centred on this rectangle's outline, so it is inset by 3 on each side (100 -
        // 6 = 94) to keep the outer half of the stroke inside the widget.
        QCOMPARE(Private::progressRingRect(ring.size(), ring.strokeWidth()), QRectF(3, 3, 94, 94));
        // Zero and negative widths are raised to 1, so there is still a stroke to draw.
        ring.setStrokeWidth(0);
        QCOMPARE(ring.strokeWidth(), 1);
        ring.setStrokeWidth(-4);
        QCOMPARE(ring.strokeWidth(), 1);
    }

    void ringDrawsClockwiseFromTwelve()
    {
        ProgressRing ring(nullptr, false);
        ring.setValue(25);
        // 45° into the arc (between 12 and 3 o'clock) is accent; 6 o'clock is the track.
        const QColor arc = test::paintedPixelAt(&ring, QPoint(83, 17));
        QVERIFY2(sameColor(arc, themeColor(), 10), qPrintable(colorText(arc)));
        // The point lies 46 below the centre, on the stroke around radius 47.
        const QColor track = test::paintedPixelAt(&ring, QPoint(50, 96));
        QVERIFY2(sameColor(track, QColor(0, 0, 0, 34), 4), qPrintable(colorText(track)));
        // This point mirrors the first one to the left of 12 o'clock. It would be accent coloured
        // if the arc ran counter-clockwise.
        QVERIFY(sameColor(test::paintedPixelAt(&ring, QPoint(17, 17)), QColor(0, 0, 0, 34), 4));
        ring.pause();
        QVERIFY(sameColor(test::paintedPixelAt(&ring, QPoint(83, 17)), QColor(QStringLiteral("#9d5d00")), 10));
    }

    void ringTextOnlyWithARange()
    {
        ProgressRing ring(nullptr, false);
        ring.setTextVisible(true);
        ring.setValue(42);
        const QImage withText = LumoraQt::test::renderPainted(&ring);
        // Three points on the middle row are tried because a single one may fall into a gap
        // between or inside the glyphs.
        QVERIFY(withText.pixelColor(50, 50).alpha() > 0 || withText.pixelColor(48, 50).alpha() > 0
                || withText.pixelColor(45, 50).alpha() > 0);
        ring.setRange(0, 0);
        const QImage busy = LumoraQt::test::renderPainted(&ring);
        // The columns from 30 to 69 lie well inside the ring's stroke, so any visible pixel here
        // would come from text.
        for (int x = 30; x < 70; ++x)
            QCOMPARE(busy.pixelColor(x, 50).alpha(), 0);
    }

    void indeterminateRingLoop_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("startAngle");
        QTest::addColumn<int>("spanAngle");
        QTest::addColumn<int>("qtStart");
        QTest::newRow("500 ms") << 500 << 225 << 90 << -45;
        // The start angle runs past a full turn and is folded only on conversion. Both rows fit
        // 180 minus the angle: 180 - 225 = -45, and 180 - 765 = -585, which is -225 plus a whole
        // turn.
        QTest::newRow("1500 ms") << 1500 << 765 << 90 << -225;
    }
    void indeterminateRingLoop()
    {
        QFETCH(int, time);
        QFETCH(int, startAngle);
        QFETCH(int, spanAngle);
        QFETCH(int, qtStart);
        IndeterminateProgressRing ring;
        QCOMPARE(ring.aniGroup()->duration(), 2000);
        // Moving the group's clock updates both angles directly, so the ring need not be shown and
        // no time has to pass.
        ring.aniGroup()->setCurrentTime(time);
        QCOMPARE(ring.startAngle(), startAngle);
        QCOMPARE(ring.spanAngle(), spanAngle);
        QCOMPARE(Private::indeterminateRingStart(ring.startAngle()), qtStart);
    }

    void indeterminateRingWaitsWhileHidden()
    {
        QWidget window;
        auto *ring = new IndeterminateProgressRing(&window);
        QVERIFY(ring->isStarted());
        // As with the bar, started and running are different things: a ring in a window not yet
        // shown is started while its group waits.
        QCOMPARE(ring->aniGroup()->state(), QAbstractAnimation::Paused);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(ring->aniGroup()->state(), QAbstractAnimation::Running);
        window.hide();
        QCOMPARE(ring->aniGroup()->state(), QAbstractAnimation::Paused);
        ring->stop();
        QVERIFY(!ring->isStarted());
        QCOMPARE(ring->startAngle(), 0);
    }

    // Bars and rings go without a sheet of their own where nothing but their role's rules apply,
    // and look and measure as a twin that carries the sheet on itself.
    void barsLookAsWithTheirOwnSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        for (const bool dark : {false, true}) {
            // After the two skips below, bar and indeterminate bar keep eight states each, ring
            // seven and indeterminate ring six: 29 rows per theme, 58 in all.
            for (const char *kind : {"bar", "ring", "indeterminate bar", "indeterminate ring"}) {
                for (const char *state : {"normal", "disabled", "text", "paused", "error", "theme switched",
                                          "switched while shown", "accent changed", "application font"}) {
                    // True for the indeterminate ring as well, since only the end of the name is
                    // compared.
                    const bool ring = QByteArrayView(kind).endsWith("ring");
                    if (QByteArrayView(state) == "text" && QByteArrayView(kind) != "ring")
                        continue;
                    if ((QByteArrayView(state) == "paused" || QByteArrayView(state) == "error") && ring)
                        continue;
                    QTest::addRow("%s %s %s", dark ? "dark" : "light", kind, state)
                        << dark << QString::fromLatin1(kind) << QString::fromLatin1(state);
                }
            }
        }
    }
    void barsLookAsWithTheirOwnSheet()
    {
        const LumoraQt::test::TwinRow row;
        const auto &[dark, kind, state, theme, switched, switchedShown, applicationFont] = row;
        QWidget window;
        QWidget twinWindow;
        QProgressBar *progress = progressOfKind(kind, &window);
        // Called between the two constructions, so whatever it changes meets a finished first
        // widget and a twin that is not built yet.
        row.afterFirstWidget();
        QProgressBar *twin = progressOfKind(kind, &twinWindow);
        // A custom text that matches nothing keeps the twin's own sheet, with nothing above it.
        LumoraStyleSheet::setCustomStyleSheet(twin, QStringLiteral("#noSuchWidget { color: red; }"),
                                              QStringLiteral("#noSuchWidget { color: red; }"));
        for (QProgressBar *each : {progress, twin}) {
            if (state == QLatin1String("disabled"))
                each->setEnabled(false);
            if (state == QLatin1String("text"))
                each->setTextVisible(true);
            if (state == QLatin1String("paused") || state == QLatin1String("error")) {
                const bool paused = state == QLatin1String("paused");
                // pause() and error() are not part of QProgressBar, and the two bar classes are
                // unrelated by cast, so each is tried in turn.
                if (auto *bar = qobject_cast<ProgressBar *>(each))
                    paused ? bar->pause() : bar->error();
                else if (auto *busy = qobject_cast<IndeterminateProgressBar *>(each))
                    paused ? busy->pause() : busy->error();
            }
            // Both windows have the same size, so their layouts must give equal geometry. At x =
            // 20 and 320 with a width of 260 they do not overlap.
            each->window()->setGeometry(each == progress ? 20 : 320, 200, 260, 120);
            each->window()->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&twinWindow));
        row.afterShown();
        QCoreApplication::processEvents();
        // Confirms the setup itself: without a sheet on the twin and none on the other, the
        // comparisons below would prove nothing.
        QVERIFY(progress->styleSheet().isEmpty());
        QVERIFY(!twin->styleSheet().isEmpty());
        QCOMPARE(LumoraQt::test::renderWidget(progress), LumoraQt::test::renderWidget(twin));
        QCOMPARE(progress->geometry(), twin->geometry());
        QCOMPARE(progress->sizeHint(), twin->sizeHint());
        QCOMPARE(progress->minimumSizeHint(), twin->minimumSizeHint());
        QCOMPARE(progress->font(), twin->font());
        const QString paletteDifference = LumoraQt::test::paletteDifference(progress, twin);
        QVERIFY2(paletteDifference.isEmpty(), qPrintable(paletteDifference));
        ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#009faa")));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a source file
// needs it in the same translation unit.
TMSL_TEST_MAIN(TstProgress)
#include "tst_progress.moc"

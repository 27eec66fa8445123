/*
 * Checks the colours, text layout and click behaviour of the status-coloured buttons, hyperlink
 * buttons, chips and tags. Appearance is tested by painting a widget and comparing sampled pixels,
 * with hover and press forced through WA_UnderMouse and setDown, so those cases need no visible
 * window or real pointer. Click cases show the widget first and send synthetic mouse events. Links
 * are caught by StatusUrlRecorder, which is registered with QDesktopServices as a process-wide
 * handler and removed in cleanup. The theme is shared as well and is reset in init.
 */
#include "kit/button/chip.h"
#include "kit/button/status_button.h"
#include "kit/color.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QTest>

#include <memory>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// Stands in for the desktop's URL handling and keeps the URLs in the order they were opened.
// QDesktopServices invokes the handler by method name, so open has to remain a slot taking a QUrl.
class StatusUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

// A solid icon makes any pixel inside it a valid sample. Red matches none of the expected colours,
// so a sample also shows that the button recoloured the icon.
QIcon statusTestSquare()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

} // namespace

class TstStatusButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }
    // Qt Test runs this after each row, even when a check has failed and the test body returned
    // early. Handlers apply to the whole process, so removing them at the end of the body would
    // not be enough.
    void cleanup()
    {
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    // Outlined buttons start at attention; the filled, text and tag types start at information.
    void initialStatusAndSeverityProperty()
    {
        QCOMPARE(OutlinedPushButton().property("severity").toString(), QStringLiteral("attention"));
        QCOMPARE(OutlinedToolButton().status(), ButtonStatus::Attention);
        QVERIFY(OutlinedPushButton().isCheckable());
        QCOMPARE(FilledPushButton().property("severity").toString(), QStringLiteral("information"));
        QCOMPARE(FilledToolButton().property("severity").toString(), QStringLiteral("information"));
        QCOMPARE(TextPushButton().property("severity").toString(), QStringLiteral("information"));
        QCOMPARE(TextToolButton().status(), ButtonStatus::Information);
        QCOMPARE(LuminaPushButton().property("lqw").toString(), QStringLiteral("LuminaPushButton"));
        // Reading an undeclared property gives an invalid QVariant. Round buttons, hyperlinks and
        // chips must not have severity at all, even though a chip does accept a status.
        QVERIFY(!RoundPushButton().property("severity").isValid());
        QVERIFY(!RoundToolButton().property("severity").isValid());
        QVERIFY(!HyperlinkButton().property("severity").isValid());
        QVERIFY(!HyperlinkToolButton().property("severity").isValid());
        QVERIFY(!Chip().property("severity").isValid());
        QCOMPARE(Tag().property("severity").toString(), QStringLiteral("information"));
    }

    // Status and severity are two views of one value. Warning survives in both directions, but
    // Attention reads back as the severity Information.
    void severityAndStatusMapBothWays()
    {
        FilledPushButton button;
        button.resize(60, 32);
        button.setSeverity(InfoBarSeverity::Warning);
        QCOMPARE(button.status(), ButtonStatus::Warning);
        QCOMPARE(button.severity(), InfoBarSeverity::Warning);
        QCOMPARE(button.property("severity").toString(), QStringLiteral("warning"));
        // The point lies close to the left edge at half height, so it hits the fill and not the
        // border or the content.
        const QColor fill = test::paintedPixelAt(&button, QPoint(4, 16));
        QVERIFY2(sameColor(fill, QColor(QStringLiteral("#9d5d00"))), qPrintable(colorText(fill)));
        button.setStatus(ButtonStatus::Attention);
        QCOMPARE(button.severity(), InfoBarSeverity::Information);
        // Numbers outside the enum must not break the mapping. Severity 9 becomes Information, and
        // status 42 reports information while its colour falls back to a neutral grey.
        button.setSeverity(InfoBarSeverity(9));
        QCOMPARE(button.status(), ButtonStatus::Information);
        button.setStatus(ButtonStatus(42));
        QCOMPARE(button.property("severity").toString(), QStringLiteral("information"));
        QCOMPARE(statusColor(ButtonStatus(42)), QColor(128, 128, 128));
    }

    void filledErrorFollowsTheState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("expected");
        // The hover and pressed colours are computed from this base with the kit's own function,
        // so only the base and the disabled grey are fixed values here.
        const QColor error(QStringLiteral("#c42b1c"));
        QTest::newRow("normal") << QStringLiteral("normal") << error;
        QTest::newRow("hover") << QStringLiteral("hover") << derivedThemeColor(error, 16, 0);
        QTest::newRow("pressed") << QStringLiteral("pressed") << derivedThemeColor(error, -28, 0);
        QTest::newRow("pressed wins over hover") << QStringLiteral("both") << derivedThemeColor(error, -28, 0);
        QTest::newRow("disabled") << QStringLiteral("disabled") << QColor(205, 205, 205);
    }
    // Paints one filled button per state. The row with both flags set decides the priority:
    // pressed beats hover.
    void filledErrorFollowsTheState()
    {
        QFETCH(QString, state);
        QFETCH(QColor, expected);
        FilledPushButton button(QStringLiteral("X"));
        button.setStatus(ButtonStatus::Error);
        button.resize(80, 32);
        // Setting the attribute directly makes the widget believe the pointer is over it, which
        // keeps the result independent of the real cursor.
        if (state == QLatin1String("hover") || state == QLatin1String("both"))
            button.setAttribute(Qt::WA_UnderMouse);
        if (state == QLatin1String("pressed") || state == QLatin1String("both"))
            button.setDown(true);
        if (state == QLatin1String("disabled"))
            button.setEnabled(false);
        const QColor fill = test::paintedPixelAt(&button, QPoint(4, 16));
        QVERIFY2(sameColor(fill, expected), qPrintable(colorText(fill) + QLatin1String(" want ") + colorText(expected)));
    }

    void disabledFilledContentIsFaint()
    {
        // There is no text, so the icon sits in the middle of the 80 px button and the sample at x
        // = 40 falls inside it.
        FilledPushButton button(statusTestSquare(), QString(), nullptr);
        button.setStatus(ButtonStatus::Error);
        button.setEnabled(false);
        button.resize(80, 32);
        // White at alpha 0.43 over rgb(205, 205, 205).
        const QColor pixel = test::paintedPixelAt(&button, QPoint(40, 16));
        // Each channel is 205 + 0.43 * (255 - 205) = 226.5, which rounds to 227. The tolerance of
        // 3 absorbs blending differences.
        QVERIFY2(sameColor(pixel, QColor(227, 227, 227), 3), qPrintable(colorText(pixel)));
    }

    // Unchecked, the middle of the button stays fully transparent. Checked, it gets a thin tint of
    // the status colour.
    void outlinedShowsTheStatusOnlyWhileChecked()
    {
        OutlinedPushButton button;
        button.setStatus(ButtonStatus::Information);
        button.resize(80, 32);
        QCOMPARE(test::paintedPixelAt(&button, QPoint(40, 16)).alpha(), 0);
        button.setChecked(true);
        QColor expected(QStringLiteral("#00a2b7"));
        expected.setAlpha(22);
        const QColor checked = test::paintedPixelAt(&button, QPoint(40, 16));
        QVERIFY2(sameColor(checked, expected, 3), qPrintable(colorText(checked)));
        // The same checked button is painted again after the switch, so its colour must follow the
        // theme instead of being fixed at construction. Dark uses a brighter hue and alpha 34
        // instead of 22.
        ThemeManager::instance()->setTheme(Theme::Dark);
        expected = QColor(QStringLiteral("#00d7ff"));
        expected.setAlpha(34);
        QVERIFY(sameColor(test::paintedPixelAt(&button, QPoint(40, 16)), expected, 3));
    }

    void textButtonShowsBackgroundOnlyUnderTheMouse()
    {
        TextPushButton button;
        button.resize(80, 32);
        QCOMPARE(test::paintedPixelAt(&button, QPoint(40, 16)).alpha(), 0);
        button.setAttribute(Qt::WA_UnderMouse);
        QVERIFY(sameColor(test::paintedPixelAt(&button, QPoint(40, 16)), QColor(0, 0, 0, 10)));
        // The hover attribute is still set, and pressing must not darken the background further:
        // it stays black at alpha 10.
        button.setDown(true);
        QVERIFY(sameColor(test::paintedPixelAt(&button, QPoint(40, 16)), QColor(0, 0, 0, 10)));
    }

    void longTextIsElidedAndTheIconStaysAt12_data()
    {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    // Uses a text that cannot fit in 120 px and checks that the icon keeps its place while the
    // text is cut, in both layout directions.
    void longTextIsElidedAndTheIconStaysAt12()
    {
        QFETCH(bool, rightToLeft);
        TextPushButton button(statusTestSquare(), QStringLiteral("A text far too long for this little button 太长了"),
                              nullptr);
        button.setStatus(ButtonStatus::Error);
        button.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        button.resize(120, 32);
        const QImage image = LumoraQt::test::renderPainted(&button);
        const QColor error(QStringLiteral("#c42b1c"));
        // Mirrored, the icon starts at 120 - 12 - 16 = 92. Sampling at +1 and +14 tests both ends
        // of the 16 px icon, which pins its position and its recolouring.
        const int iconLeft = rightToLeft ? 120 - 12 - 16 : 12;
        QVERIFY2(sameColor(image.pixelColor(iconLeft + 1, 16), error, 3), qPrintable(colorText(image.pixelColor(iconLeft + 1, 16))));
        QVERIFY(sameColor(image.pixelColor(iconLeft + 14, 16), error, 3));
        // Nothing is drawn in the right (or left) 12 px padding: the text was elided.
        for (int x = 0; x < 10; ++x) {
            // Scans the ten outermost columns on the side away from the icon: 119 down to 110
            // normally, 0 to 9 when mirrored. Overflowing text would leave ink there.
            const int column = rightToLeft ? x : 119 - x;
            for (int y = 0; y < 32; ++y)
                QCOMPARE(image.pixelColor(column, y).alpha(), 0);
        }
    }

    // A change of severity must recolour the existing glow. QWidget deletes its old effect when
    // another is installed, so a replacement would invalidate pointers held by callers.
    void luminaGlowKeepsItsEffectObject()
    {
        LuminaPushButton button(QStringLiteral("Glow"));
        auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(button.graphicsEffect());
        QVERIFY(glow);
        QCOMPARE(glow->blurRadius(), 20.0);
        QCOMPARE(glow->offset(), QPointF(0, 0));
        QCOMPARE(glow->color(), QColor(128, 128, 128, 120));
        button.setSeverity(InfoBarSeverity::Success);
        QCOMPARE(button.graphicsEffect(), glow);
        QColor success(QStringLiteral("#0f7b0f"));
        // Only the hue follows the status; the glow keeps the alpha of 120 it had while grey.
        success.setAlpha(120);
        QCOMPARE(glow->color(), success);
    }

    void hyperlinkOpensOnlyAllowedUrls_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QStringList>("schemes");
        QTest::addColumn<int>("opened");
        // An empty list means the row does not call setAllowedUrlSchemes, so the widget's built-in
        // list applies: http and https open, file does not.
        const QStringList defaults;
        QTest::newRow("push http") << false << QStringLiteral("http://example.com/help") << defaults << 1;
        QTest::newRow("push empty") << false << QString() << defaults << 0;
        QTest::newRow("push file refused") << false << QStringLiteral("file:///etc/passwd") << defaults << 0;
        // The spaces and capitals are deliberate: the entry must still match the scheme file, so
        // names are trimmed and compared without regard to case.
        QTest::newRow("push file opted in") << false << QStringLiteral("file:///tmp/help.html")
                                            << QStringList{QStringLiteral(" FILE ")} << 1;
        QTest::newRow("tool https") << true << QStringLiteral("https://example.com") << defaults << 1;
        QTest::newRow("tool file refused") << true << QStringLiteral("file:///etc/passwd") << defaults << 0;
    }
    void hyperlinkOpensOnlyAllowedUrls()
    {
        QFETCH(bool, tool);
        QFETCH(QString, url);
        QFETCH(QStringList, schemes);
        QFETCH(int, opened);
        StatusUrlRecorder recorder;
        // All three schemes lead to the recorder, file included. A link that should be refused
        // would then show up in the count and would not launch anything on the desktop.
        for (const QString &scheme : {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")})
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        std::unique_ptr<QAbstractButton> button;
        if (tool) {
            auto *link = new HyperlinkToolButton(statusTestSquare(), url);
            if (!schemes.isEmpty())
                link->setAllowedUrlSchemes(schemes);
            button.reset(link);
        } else {
            auto *link = new HyperlinkButton(url, QStringLiteral("帮助"));
            if (!schemes.isEmpty())
                link->setAllowedUrlSchemes(schemes);
            button.reset(link);
        }
        button->resize(80, 32);
        button->show();
        QVERIFY(QTest::qWaitForWindowExposed(button.get()));
        QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(recorder.urls.size(), opened);
        // The list is empty in the rows that expect nothing, and first() requires at least one
        // element.
        if (opened)
            QCOMPARE(recorder.urls.first(), QUrl(url));
    }

    // --- chip and tag ---

    void chipGlyphTable_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("expected");
        // The glyph ends 12 px before the right edge in each row: 94 + 14 = 108 and 98 + 10 = 108
        // of 120. It is centred vertically, for example (32 - 14) / 2 = 9, and shrinks to 10 px
        // for the two lower heights.
        QTest::newRow("32") << 32 << QRect(120 - 26, 9, 14, 14);
        QTest::newRow("28") << 28 << QRect(120 - 22, 9, 10, 10);
        QTest::newRow("24") << 24 << QRect(120 - 22, 7, 10, 10);
    }
    void chipGlyphTable()
    {
        QFETCH(int, height);
        QFETCH(QRect, expected);
        Chip chip(QStringLiteral("Filter"));
        chip.resize(120, height);
        QCOMPARE(chip.closeButtonRect(), expected);
        chip.setLayoutDirection(Qt::RightToLeft);
        // In a mirrored layout the glyph starts at x = 10 for each height, so it is not an exact
        // reflection of the 12 px gap on the right.
        QCOMPARE(chip.closeButtonRect().x(), 10);
    }

    // A click on the glyph emits closedSignal and hides the chip, but neither toggles it nor emits
    // clicked.
    void chipGlyphClickCloses()
    {
        Chip chip(QStringLiteral("Filter"));
        chip.resize(120, 32);
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        QSignalSpy closed(&chip, &Chip::closedSignal);
        QSignalSpy clicked(&chip, &QAbstractButton::clicked);
        const QPoint glyph = chip.closeButtonRect().center();
        // A press on the glyph that is released elsewhere must not close the chip. This comes
        // first because the full click afterwards hides it.
        QTest::mousePress(&chip, Qt::LeftButton, {}, glyph);
        QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(300, 10));
        QCOMPARE(closed.size(), 0);
        QVERIFY(chip.isVisible());
        QTest::mouseClick(&chip, Qt::LeftButton, {}, glyph);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!chip.isVisible());
        QVERIFY(!chip.isChecked());
        QCOMPARE(clicked.size(), 0);
    }

    void chipWithoutGlyphToggles()
    {
        Chip chip(QStringLiteral("Filter"));
        chip.resize(120, 32);
        const int hint = chip.sizeHint().width();
        chip.setClosable(false);
        QCOMPARE(chip.sizeHint().width(), hint - 18);
        // The repeated call must not take the 18 px off a second time.
        chip.setClosable(false);
        QCOMPARE(chip.sizeHint().width(), hint - 18);
        chip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chip));
        QSignalSpy closed(&chip, &Chip::closedSignal);
        // With the glyph gone, a click near the right edge acts like one anywhere else on the chip
        // and toggles it.
        QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(110, 16));
        QVERIFY(chip.isChecked());
        QCOMPARE(closed.size(), 0);
    }

    // A chip uses the same solid error colour as a filled button, and the same grey when disabled.
    void chipErrorFill()
    {
        Chip chip(QStringLiteral("E"));
        chip.setStatus(ButtonStatus::Error);
        chip.resize(80, 32);
        QVERIFY(sameColor(test::paintedPixelAt(&chip, QPoint(4, 16)), QColor(QStringLiteral("#c42b1c"))));
        chip.setEnabled(false);
        QVERIFY(sameColor(test::paintedPixelAt(&chip, QPoint(4, 16)), QColor(205, 205, 205)));
    }

    // Unlike a chip, a tag cannot be checked, and its background is a faint tint: alpha 24 at
    // rest, 32 under the mouse, 18 while pressed.
    void tagIsNeverCheckedAndTintsItsStatus()
    {
        Tag tag(QStringLiteral("v1.2"));
        QVERIFY(!tag.isCheckable());
        tag.setStatus(ButtonStatus::Warning);
        tag.resize(80, 32);
        QColor expected(QStringLiteral("#9d5d00"));
        expected.setAlpha(24);
        QVERIFY2(sameColor(test::paintedPixelAt(&tag, QPoint(4, 16)), expected, 3), qPrintable(colorText(test::paintedPixelAt(&tag, QPoint(4, 16)))));
        tag.setAttribute(Qt::WA_UnderMouse);
        expected.setAlpha(32);
        QVERIFY(sameColor(test::paintedPixelAt(&tag, QPoint(4, 16)), expected, 3));
        // The hover attribute stays set, so alpha 18 also shows that pressed takes priority over
        // hover.
        tag.setDown(true);
        expected.setAlpha(18); // premultiplied at so low an alpha, the hue is only roughly kept
        // For example, green 93 at alpha 18 is stored as 93 * 18 / 255 = 6.6, rounded to 7, and
        // reads back as 99. That is 6 off, more than the tolerance of 3 used above.
        QVERIFY2(sameColor(test::paintedPixelAt(&tag, QPoint(4, 16)), expected, 8), qPrintable(colorText(test::paintedPixelAt(&tag, QPoint(4, 16)))));
        // Releases the forced press so that the real click below starts from a normal state.
        tag.setDown(false);
        tag.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tag));
        QTest::mouseClick(&tag, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!tag.isChecked());
    }
};

// The moc output included next covers both Q_OBJECT classes above, the recorder and the test
// itself.
TMSL_TEST_MAIN(TstStatusButton)
#include "tst_status_button.moc"

/*
 * Drives the colour dialog, its hue panel, brightness slider, colour card and line edits through
 * key presses, mouse clicks and direct calls, then compares colours, texts, geometry and painted
 * pixels. The dialog tests change the colour through one control and check that the others follow,
 * so most of them cover the wiring between the parts as well as the part being used. Tests that
 * need focus, clicks or a running fade put the dialog on a shown host window; the rest build the
 * dialog or a single widget without a parent. The expected numbers are written out by hand or
 * taken from the small mapping helper, which lets a shift in rounding or clamping show up as a
 * failure.
 */
#include "kit/dialog/color_dialog.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/mouse_events.h"
#include "tests/support/test_main.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace LumoraQt;
using tmsl::test::pressLeft;

namespace {

// A shown parent window, large enough for the tallest panel expected below (488 by 736). Declare
// it before the dialog: locals are destroyed in reverse order, so the dialog goes first and the
// window never tries to delete a child that lives on the stack. A failing QVERIFY in the
// constructor only returns from the constructor; the test body still runs on.
struct ColorHost {
    QWidget window;
    ColorHost()
    {
        window.resize(1000, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Empties the edit the way a user does, then types the keys one by one.
void retype(QLineEdit *edit, const QString &keys)
{
    // Focus comes first, then Ctrl+A and Backspace clear the old text. The keys arrive one at a
    // time, so the edit also sees each prefix: "255" passes through "2" and "25", and a test must
    // expect those to be applied on the way.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, keys);
}

// Where the hue panel puts its picker for a hue and a saturation.
QPoint pickerFor(int hue, int saturation)
{
    // Hue 0 to 359 spans the full width, and saturation runs downwards from 255 at the top to 0 at
    // the bottom. Hue 180 with saturation 0 gives 256 * 180 / 359 = 128.4 and 256, so (128, 256).
    // The results reach 256, one past the last pixel of a 256 px field. The decimal divisors keep
    // the division from truncating before qRound.
    return QPoint(qRound(256 * hue / 359.0), qRound(256 * (255 - saturation) / 255.0));
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row and reads the columns by name with QFETCH, so column
// names and types must match on both sides.
class TstColorDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test and again before each data row, so two rows of one test do not share
    // kit state either.
    void init() { test::resetKit(); }

    void invalidStartColourIsTheAccent_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<int>("hexDigits");
        // Transparency adds 40 px of height, both here (696 to 736) and in the scrolled content
        // checked below (560 to 600). It also adds the two hex digits for alpha.
        QTest::newRow("without alpha") << false << QSize(488, 696) << 6;
        QTest::newRow("with alpha") << true << QSize(488, 736) << 8;
    }

    void invalidStartColourIsTheAccent()
    {
        QFETCH(bool, alpha);
        QFETCH(QSize, panel);
        QFETCH(int, hexDigits);
        ColorHost host;
        // A default-constructed QColor is invalid, which makes the dialog fall back to the accent
        // for the current and the old colour alike.
        ColorDialog dialog(QColor(), QStringLiteral("Pick"), &host.window, alpha);
        QCOMPARE(dialog.color(), QColor(QStringLiteral("#009faa")));
        QCOMPARE(dialog.oldColor(), QColor(QStringLiteral("#009faa")));
        QCOMPARE(dialog.isAlphaEnabled(), alpha);
        QCOMPARE(dialog.hexLineEdit()->text().size(), hexDigits);
        QCOMPARE(dialog.hexLineEdit()->colorFormat(), alpha ? QColor::HexArgb : QColor::HexRgb);
        // The dialog is not shown yet, so isVisible() would be false with or without transparency.
        // isHidden() tells whether the widget itself was hidden.
        QCOMPARE(dialog.opacityLineEdit()->isHidden(), !alpha);
        QCOMPARE(dialog.opacityLabel()->isHidden(), !alpha);
        QCOMPARE(dialog.scrollWidget()->size(), QSize(440, alpha ? 600 : 560));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Pick"));
        dialog.open();
        // Polling keeps the event loop running until the layout has settled. The button positions
        // that follow rely on that final size.
        QTRY_COMPARE(dialog.widget()->size(), panel);
        QCOMPARE(dialog.buttonGroup()->size(), QSize(486, 81));
        QCOMPARE(dialog.yesButton()->width(), 216);
        QCOMPARE(dialog.yesButton()->pos(), QPoint(24, 25));
        // The second button starts 10 px after the first one ends: 24 + 216 + 10 = 250.
        QCOMPARE(dialog.cancelButton()->pos(), QPoint(250, 25));
        QCOMPARE(dialog.maskColor(), QColor(0, 0, 0, 76));
    }

    void opaqueColoursLoseTheirAlphaWithoutTransparency()
    {
        ColorDialog dialog(QColor(10, 20, 30, 40), QStringLiteral("T"), nullptr, false);
        QCOMPARE(dialog.color(), QColor(10, 20, 30, 255));
        dialog.setColor(QColor(1, 2, 3, 4));
        QCOMPARE(dialog.color().alpha(), 255);
        // An invalid colour is not ignored: it replaces the current one with the accent, just as
        // it does in the constructor.
        dialog.setColor(QColor());
        QCOMPARE(dialog.color(), QColor(QStringLiteral("#009faa")));
    }

    void hexIsLowerCaseAlphaFirst()
    {
        ColorHost host;
        ColorDialog dialog(QColor(255, 0, 0, 128), QStringLiteral("T"), &host.window, true);
        // Alpha takes the first two digits: 128 is 80 in hex, followed by ff, 00 and 00.
        QCOMPARE(dialog.hexLineEdit()->text(), QStringLiteral("80ff0000"));
        QCOMPARE(dialog.hexLineEdit()->prefixLabel()->text(), QStringLiteral("#"));
        dialog.open();
        // Upper-case input is accepted and rewritten in lower case once it is complete. Its alpha
        // 40 is 64 in decimal, and 64 * 100 / 255 = 25.1 shows as 25 in the opacity edit.
        retype(dialog.hexLineEdit(), QStringLiteral("40FF00FF"));
        QCOMPARE(dialog.color(), QColor(255, 0, 255, 64));
        QCOMPARE(dialog.hexLineEdit()->text(), QStringLiteral("40ff00ff"));
        QCOMPARE(dialog.redLineEdit()->text(), QStringLiteral("255"));
        QCOMPARE(dialog.greenLineEdit()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.opacityLineEdit()->text(), QStringLiteral("25"));
        QCOMPARE(dialog.newColorCard()->color(), QColor(255, 0, 255, 64));
        // Seven digits are not yet a colour.
        retype(dialog.hexLineEdit(), QStringLiteral("1234567"));
        // The shorter prefixes were typed on the way as well, so an edit that took six digits as a
        // finished colour would fail here too.
        QCOMPARE(dialog.color(), QColor(255, 0, 255, 64));
    }

    void opacityEditMapsPercentToAlpha_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("alpha");
        // Half of 255 is 127.5, which rounds up to 128. The rows that expect 200 are the refused
        // ones, since 200 is the alpha the dialog starts with.
        QTest::newRow("50 → 128") << QStringLiteral("50") << 128;
        QTest::newRow("100 → 255") << QStringLiteral("100") << 255;
        QTest::newRow("0 → 0") << QStringLiteral("0") << 0;
        QTest::newRow("101 changes nothing") << QStringLiteral("101") << 200;
        QTest::newRow("empty changes nothing") << QString() << 200;
        QTest::newRow("letters change nothing") << QStringLiteral("5a") << 200;
    }

    void opacityEditMapsPercentToAlpha()
    {
        QFETCH(QString, typed);
        QFETCH(int, alpha);
        ColorDialog dialog(QColor(10, 20, 30, 200), QStringLiteral("T"), nullptr, true);
        // The direct call hands over the whole text at once, so "50" is not preceded by "5", and
        // even texts that might not get past the keyboard reach the check.
        dialog.opacityLineEdit()->onTextEdited(typed);
        QCOMPARE(dialog.color().alpha(), alpha);
        QCOMPARE(dialog.color().red(), 10);
    }

    void alphaShowsAsRoundedPercent_data()
    {
        QTest::addColumn<int>("alpha");
        QTest::addColumn<QString>("shown");
        QTest::newRow("128") << 128 << QStringLiteral("50");
        QTest::newRow("255") << 255 << QStringLiteral("100");
        QTest::newRow("0") << 0 << QStringLiteral("0");
        // 1 * 100 / 255 is 0.39 and shows as 0, while 2 gives 0.78 and shows as 1. Several alphas
        // share one percentage, so the shown text cannot be turned back into the exact alpha.
        QTest::newRow("1") << 1 << QStringLiteral("0");
        QTest::newRow("2") << 2 << QStringLiteral("1");
    }

    void alphaShowsAsRoundedPercent()
    {
        QFETCH(int, alpha);
        QFETCH(QString, shown);
        ColorDialog dialog(QColor(0, 0, 0, alpha), QStringLiteral("T"), nullptr, true);
        QCOMPARE(dialog.opacityLineEdit()->text(), shown);
        // The "%" stands just behind the digits.
        const QFontMetrics metrics(dialog.opacityLineEdit()->font());
        // Measured in the edit's own font, so the expected place holds for whatever font the
        // platform supplies and moves with the number of digits.
        QCOMPARE(dialog.opacityLineEdit()->suffixLabel()->x(), metrics.horizontalAdvance(shown) + 18);
    }

    void huePanelClicksPickHueAndSaturation_data()
    {
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        // The expected values invert pickerFor(): x 128 gives 359 * 128 / 256 = 179.5, so 180, and
        // y 64 gives 255 * 192 / 256 = 191.25, so 191. Points outside the field count as the
        // nearest edge: y 400 acts like 256, and (-20, -5) like (0, 0).
        QTest::newRow("bottom edge") << QPoint(128, 256) << 180 << 0;
        QTest::newRow("below the field") << QPoint(128, 400) << 180 << 0;
        QTest::newRow("right edge") << QPoint(256, 64) << 359 << 191;
        QTest::newRow("top left") << QPoint(0, 0) << 0 << 255;
        QTest::newRow("left of the field") << QPoint(-20, -5) << 0 << 255;
    }

    void huePanelClicksPickHueAndSaturation()
    {
        QFETCH(QPoint, click);
        QFETCH(int, hue);
        QFETCH(int, saturation);
        ColorHost host;
        // The value 180 differs from the panel's own 255, so a click that wrongly carried over the
        // panel's brightness would be noticed.
        ColorDialog dialog(QColor::fromHsv(200, 100, 180), QStringLiteral("T"), &host.window, false);
        dialog.open();
        pressLeft(dialog.huePanel(), click);
        QCOMPARE(dialog.huePanel()->saturation(), saturation);
        QCOMPARE(dialog.huePanel()->hue(), hue);
        QCOMPARE(dialog.huePanel()->color().value(), 255);
        // The brightness stays where the slider is.
        QCOMPARE(dialog.color().value(), 180);
        QCOMPARE(dialog.brightnessSlider()->value(), 180);
        // A grey has no real hue, and Qt reports -1 for one converted from RGB. The dialog's hue
        // is therefore compared only for real colours, while the panel's stored hue is checked in
        // every row.
        if (saturation > 0)
            QCOMPARE(dialog.color().hsvHue(), hue);
        QCOMPARE(dialog.color().hsvSaturation(), saturation);
        // The picker lands on the clamped point: the click at (128, 400) leaves it at (128, 256).
        QCOMPARE(dialog.huePanel()->pickerPosition(), pickerFor(hue, saturation));
    }

    void brightnessZeroIsBlackAndStaysThroughHueChanges()
    {
        ColorHost host;
        ColorDialog dialog(QColor::fromHsv(30, 200, 220), QStringLiteral("T"), &host.window, false);
        dialog.open();
        // Black in RGB no longer holds a hue or a saturation. The picker can stay put only if the
        // dialog does not recompute it from the black colour.
        const QPoint picker = dialog.huePanel()->pickerPosition();
        dialog.brightnessSlider()->setValue(0);
        // Compares rgb() and not the colours themselves, because QColor's == also takes the colour
        // spec into account and an HSV black differs from an RGB one.
        QCOMPARE(dialog.color().rgb(), QColor(Qt::black).rgb());
        QCOMPARE(dialog.huePanel()->pickerPosition(), picker);
        QCOMPARE(dialog.redLineEdit()->text(), QStringLiteral("0"));
        QCOMPARE(dialog.hexLineEdit()->text(), QStringLiteral("000000"));
        // At zero brightness a click must still store hue and saturation in the panel, although
        // the resulting colour stays black and nothing shows in the edits.
        pressLeft(dialog.huePanel(), QPoint(200, 20));
        QCOMPARE(dialog.color().value(), 0);
        QCOMPARE(dialog.color().rgb(), QColor(Qt::black).rgb());
        QCOMPARE(dialog.brightnessSlider()->value(), 0);
        // Back up: the hue and saturation the panel chose come back with the brightness.
        dialog.brightnessSlider()->setValue(255);
        QCOMPARE(dialog.color().hsvHue(), dialog.huePanel()->hue());
        QCOMPARE(dialog.color().hsvSaturation(), dialog.huePanel()->saturation());
        QCOMPARE(dialog.color().value(), 255);
    }

    void everyAcceptableKeystrokeApplies()
    {
        ColorHost host;
        ColorDialog dialog(QColor(0, 100, 200), QStringLiteral("T"), &host.window, false);
        dialog.open();
        QLineEdit *red = dialog.redLineEdit();
        red->setFocus();
        QTest::keyClick(red, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(red, Qt::Key_Backspace);
        // Empty is never complete.
        QCOMPARE(dialog.color(), QColor(0, 100, 200));
        QTest::keyClick(red, Qt::Key_2);
        // A single digit is already a valid channel value, so it applies at once without waiting
        // for Return or a loss of focus.
        QCOMPARE(dialog.color(), QColor(2, 100, 200));
        QCOMPARE(dialog.huePanel()->pickerPosition(),
                 pickerFor(dialog.color().hsvHue(), dialog.color().hsvSaturation()));
        QTest::keyClick(red, Qt::Key_5);
        QCOMPARE(dialog.color(), QColor(25, 100, 200));
        QCOMPARE(red->text(), QStringLiteral("25"));
        // The other edits follow each key as well: 25, 100 and 200 are 19, 64 and c8 in hex.
        QCOMPARE(dialog.hexLineEdit()->text(), QStringLiteral("1964c8"));
        QCOMPARE(dialog.huePanel()->pickerPosition(),
                 pickerFor(dialog.color().hsvHue(), dialog.color().hsvSaturation()));
        // The key would make 256, above the largest channel value, so the colour stays at red 25.
        QTest::keyClick(red, Qt::Key_6);
        QCOMPARE(dialog.color(), QColor(25, 100, 200));
        retype(dialog.blueLineEdit(), QStringLiteral("9"));
        QCOMPARE(dialog.color(), QColor(25, 100, 9));
        retype(dialog.greenLineEdit(), QStringLiteral("255"));
        QCOMPARE(dialog.color(), QColor(25, 255, 9));
    }

    void okReportsOnlyAChangedColour()
    {
        ColorHost host;
        {
            // Accepting without an edit closes the dialog with the accepted result but sends no
            // colour.
            ColorDialog dialog(QColor(1, 2, 3), QStringLiteral("T"), &host.window, false);
            QSignalSpy changed(&dialog, &ColorDialog::colorChanged);
            dialog.open();
            QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
            QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(changed.count(), 0);
        }
        {
            ColorDialog dialog(QColor(1, 2, 3), QStringLiteral("T"), &host.window, false);
            QSignalSpy changed(&dialog, &ColorDialog::colorChanged);
            // Read inside the slot, since by the time the test looks at it the fade-out is over.
            // It pins down that the colour is sent while the dialog is still closing.
            bool fadingAtSignal = false;
            connect(&dialog, &ColorDialog::colorChanged, this, [&] { fadingAtSignal = dialog.isFinishing(); });
            dialog.open();
            dialog.redLineEdit()->onTextEdited(QStringLiteral("90"));
            QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
            // The second click arrives while the dialog is already finishing and must not send the
            // colour a second time.
            QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(changed.count(), 1);
            QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(90, 2, 3));
            QVERIFY(fadingAtSignal);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        {
            // Cancelling after an edit drops the new colour: the result is Rejected and nothing is
            // sent.
            ColorDialog dialog(QColor(1, 2, 3), QStringLiteral("T"), &host.window, false);
            QSignalSpy changed(&dialog, &ColorDialog::colorChanged);
            dialog.open();
            dialog.redLineEdit()->onTextEdited(QStringLiteral("90"));
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QTRY_VERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QCOMPARE(changed.count(), 0);
        }
    }

    void aColourBuiltAnotherWayIsNoChange()
    {
        // The same red made from HSV is the colour the dialog started with.
        ColorHost host;
        ColorDialog dialog(QColor(255, 0, 0), QStringLiteral("T"), &host.window, false);
        QSignalSpy changed(&dialog, &ColorDialog::colorChanged);
        dialog.open();
        // The top left corner is hue 0 at full saturation. Together with the slider's 255, taken
        // from the starting red, that gives the same red again.
        pressLeft(dialog.huePanel(), QPoint(0, 0));
        // Proves that the click did replace the colour. QColor's == would call this HSV red
        // different from the RGB one at the start, so the check for a change has to look past the
        // spec.
        QCOMPARE(dialog.color().spec(), QColor::Hsv);
        QTest::mouseClick(dialog.yesButton(), Qt::LeftButton);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(changed.count(), 0);
    }

    void pickerRingColour_data()
    {
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<bool>("black");
        // The rows sit on both thresholds. Saturation 154 still gives black at hue 300, while 153
        // at hue 230 gives the light ring. Among the pale colours hue 40 gets the light ring, but
        // 41 and 179 get black.
        QTest::newRow("saturated red") << 0 << 255 << true;
        QTest::newRow("saturation 154") << 300 << 154 << true;
        QTest::newRow("pale green") << 120 << 40 << true;
        QTest::newRow("pale yellow-green 41") << 41 << 0 << true;
        QTest::newRow("pale cyan 179") << 179 << 10 << true;
        QTest::newRow("pale orange 40") << 40 << 100 << false;
        QTest::newRow("pale red") << 0 << 100 << false;
        QTest::newRow("pale blue") << 230 << 153 << false;
        QTest::newRow("pale magenta") << 300 << 60 << false;
    }

    void pickerRingColour()
    {
        QFETCH(int, hue);
        QFETCH(int, saturation);
        QFETCH(bool, black);
        const QColor expected = black ? QColor(Qt::black) : QColor(255, 253, 254);
        // Checks the rule by itself first, then the painted widget, so a failure tells a wrong
        // choice apart from a wrong drawing.
        QCOMPARE(HuePanel::pickerRingColor(hue, saturation), expected);
        HuePanel panel(QColor::fromHsv(hue, saturation, 255), nullptr);
        const QPoint picker = panel.pickerPosition();
        const QImage image = test::renderPainted(&panel);
        // The ring's middle, 8 px beside the picker's centre on the side inside the field.
        const int x = picker.x() <= 128 ? picker.x() + 8 : picker.x() - 9;
        // Saturation 0 puts the picker at y 256, below the last pixel row, hence the bound to 255.
        // A pixel column covers the span from x to x + 1, which is why 8 to the right mirrors 9 to
        // the left.
        const QColor ring = image.pixelColor(x, qBound(0, picker.y(), 255));
        QVERIFY2(test::sameColor(ring, expected, 12), qPrintable(test::colorText(ring)));
    }

    void huePictureFollowsTheMapping()
    {
        HuePanel panel(Qt::red, nullptr);
        QVERIFY(panel.hasPicture());
        QCOMPARE(panel.size(), QSize(256, 256));
        const QImage picture(QStringLiteral(":/qlumorawidgets/images/color_dialog/HuePanel.png"));
        // A picture that failed to load has an empty size, so the test stops here before it reads
        // any pixels.
        QCOMPARE(picture.size(), QSize(256, 256));
        for (const int x : {0, 40, 85, 128, 170, 213, 255}) {
            // Divides by 255, the last column's index, so the end columns get exactly hue 0 and
            // 359. Column 85 gives 119.7, so 120, a pure green.
            const int hue = qRound(359.0 * x / 255);
            const QColor top = picture.pixelColor(x, 0);
            const QColor expected = QColor::fromHsv(hue, 255, 255);
            QVERIFY2(test::sameColor(top, expected, 3), qPrintable(QStringLiteral("x %1: %2").arg(x).arg(test::colorText(top))));
            QVERIFY(test::sameColor(picture.pixelColor(x, 255), Qt::white, 2));
            // Halfway down: half the saturation, full value.
            QVERIFY(qAbs(picture.pixelColor(x, 127).hsvSaturation() - 128) <= 3);
            QCOMPARE(picture.pixelColor(x, 127).value(), 255);
        }
    }

    void brightnessSheetFollowsTheColour()
    {
        BrightnessSlider slider(QColor::fromHsv(200, 150, 90), nullptr);
        QCOMPARE(slider.value(), 90);
        QCOMPARE(slider.minimum(), 0);
        QCOMPARE(slider.maximum(), 255);
        // The gradient runs over the whole value range at the slider's hue and saturation; the
        // current value 90 does not appear in it.
        QVERIFY(slider.styleSheet().contains(QStringLiteral("stop:0 hsv(200, 150, 0), stop:1 hsv(200, 150, 255)")));
        QVERIFY(slider.styleSheet().contains(QStringLiteral("border: 1px solid rgb(222, 222, 222)")));
        QSignalSpy changed(&slider, &BrightnessSlider::colorChanged);
        slider.setColor(QColor::fromHsv(10, 20, 30));
        // setColor() moves the slider from 90 to 30 silently, so a caller can push a colour in
        // without hearing it back. Only setValue() below reports.
        QCOMPARE(changed.count(), 0);
        QVERIFY(slider.styleSheet().contains(QStringLiteral("hsv(10, 20, 255)")));
        slider.setValue(77);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QColor>().value(), 77);
        // The reported colour joins the new value with the hue from the last setColor(), not with
        // the one from the constructor.
        QCOMPARE(changed.at(0).at(0).value<QColor>().hsvHue(), 10);
        ThemeManager::instance()->setTheme(Theme::Dark);
        slider.updateSliderStyle();
        QVERIFY(slider.styleSheet().contains(QStringLiteral("border: 1px solid rgb(55, 55, 55)")));
        QVERIFY(slider.styleSheet().contains(QStringLiteral("stop:0.55 rgb(255, 255, 255)")));
    }

    void colorCardShowsACheckerboardThroughTransparency_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light, alpha") << true << false;
        QTest::newRow("dark, alpha") << true << true;
        QTest::newRow("light, no alpha") << false << false;
    }

    void colorCardShowsACheckerboardThroughTransparency()
    {
        QFETCH(bool, alpha);
        QFETCH(bool, dark);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        ColorCard card(Qt::transparent, nullptr, alpha);
        QCOMPARE(card.size(), QSize(44, 128));
        const QImage image = test::renderPainted(&card);
        // (21, 17) lies in a filled square of the 8 px tile, (17, 17) in an empty one.
        const QColor filled = image.pixelColor(21, 17);
        // Both points lie in the same pixel row, 4 px or half a tile apart, so they fall into
        // neighbouring squares.
        const QColor empty = image.pixelColor(17, 17);
        if (!alpha) {
            // Without transparency no checkerboard is drawn, so the fully transparent colour
            // leaves the pixel untouched and the remaining checks do not apply to this row.
            QCOMPARE(filled.alpha(), 0);
            return;
        }
        // The squares are a faint tint, 26 of 255 or about a tenth: black in the light theme and
        // white in the dark one.
        QVERIFY2(qAbs(filled.alpha() - 26) <= 2, qPrintable(test::colorText(filled)));
        QCOMPARE(empty.alpha(), 0);
        QCOMPARE(filled.red(), dark ? 255 : 0);
        card.setColor(QColor());
        QCOMPARE(card.color(), QColor(QStringLiteral("#009faa")));
    }

    void opacityAndHexEditsValidate_data()
    {
        // Chooses the edit class under test: 0 for a colour channel, 1 for six-digit hex, 2 for
        // opacity.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reported");
        QTest::newRow("rgb 255") << 0 << QStringLiteral("255") << true;
        QTest::newRow("rgb 256") << 0 << QStringLiteral("256") << false;
        QTest::newRow("rgb -1") << 0 << QStringLiteral("-1") << false;
        QTest::newRow("hex 6 of 6") << 1 << QStringLiteral("a0B0c0") << true;
        QTest::newRow("hex 8 of 6") << 1 << QStringLiteral("a0b0c0d0") << false;
        QTest::newRow("hex g") << 1 << QStringLiteral("a0b0cg") << false;
        QTest::newRow("opacity 99") << 2 << QStringLiteral("99") << true;
        QTest::newRow("opacity 100") << 2 << QStringLiteral("100") << true;
        QTest::newRow("opacity 1000") << 2 << QStringLiteral("1000") << false;
    }

    void opacityAndHexEditsValidate()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, reported);
        // Holds any of the three through their common base. Deleting that way is fine because
        // QObject's destructor is virtual.
        std::unique_ptr<ColorLineEdit> edit;
        if (kind == 0)
            edit = std::make_unique<ColorLineEdit>(5);
        else if (kind == 1)
            edit = std::make_unique<HexColorLineEdit>(Qt::red, nullptr, false);
        else
            edit = std::make_unique<OpacityLineEdit>(255);
        QCOMPARE(edit->size(), QSize(136, 33));
        QVERIFY(edit->isClearButtonEnabled());
        // The hex and opacity edits leave room for their "#" and "%" labels.
        QCOMPARE(edit->textMargins(), kind == 0 ? QMargins(0, 0, 28, 0) : QMargins(4, 0, 33, 0));
        QSignalSpy values(edit.get(), &ColorLineEdit::valueChanged);
        edit->onTextEdited(text);
        // A refused text must stay silent, while an accepted one is reported exactly once.
        QCOMPARE(values.count(), reported ? 1 : 0);
    }

    void sheetPaintsThePanelPerTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<QColor>("bar");
        QTest::newRow("light") << false << QColor(255, 255, 255) << QColor(243, 243, 243);
        QTest::newRow("dark") << true << QColor(43, 43, 43) << QColor(32, 32, 32);
    }

    void sheetPaintsThePanelPerTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, panel);
        QFETCH(QColor, bar);
        if (dark)
            ThemeManager::instance()->setTheme(Theme::Dark);
        ColorHost host;
        ColorDialog dialog(Qt::red, QStringLiteral("T"), &host.window, true);
        dialog.open();
        // Waits until the dialog carries no graphics effect, so that the picture below is not
        // taken in the middle of the fade-in.
        QTRY_VERIFY(!dialog.graphicsEffect());
        const QImage image = test::renderWidget(dialog.widget());
        const QColor inside = image.pixelColor(20, 300);
        // The strip is 486 px wide, so 230 px left of its centre is about 12 px from its left end.
        // The first button starts at 24, which leaves bare background at this point.
        const QColor grey = image.pixelColor(dialog.buttonGroup()->geometry().center().x() - 230,
                                             dialog.buttonGroup()->geometry().center().y());
        QVERIFY2(test::sameColor(inside, panel), qPrintable(test::colorText(inside)));
        QVERIFY2(test::sameColor(grey, bar), qPrintable(test::colorText(grey)));
        QCOMPARE(dialog.titleLabel()->font().pixelSize(), 19);
        QCOMPARE(dialog.editLabel()->font().pixelSize(), 16);
        QCOMPARE(dialog.redLabel()->palette().color(QPalette::WindowText), dark ? QColor(Qt::white) : QColor(Qt::black));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it, at the end.
TMSL_TEST_MAIN(TstColorDialog)
#include "tst_color_dialog.moc"

/*
 * Tests the check box, radio button and switch by their state, geometry, signals and painted
 * pixels. Most colour checks set the theme, bring the widget into a state through events or
 * setters, render it and compare single pixels with a tolerance, since antialiasing and blending
 * shift values slightly. The theme and the style sheets live in process-wide managers, so init
 * resets the kit and a test sets the theme it needs before it renders. The switch tests also cover
 * its two parts, the indicator and the label, which have to agree with the button that contains
 * them.
 */
#include "kit/color.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/toggle/check_box.h"
#include "kit/toggle/switch_button.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>

#include <memory>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// Renders the widget afresh on each call, so the pixel reflects the state at that moment. A caller
// that wants several pixels of one state should render once and keep the image.
QColor togglePixel(QWidget *widget, const QPoint &point)
{
    return LumoraQt::test::renderPainted(widget).pixelColor(point);
}

// Sends the enter event straight to the widget, so hover does not depend on where the real cursor
// is. sendEvent returns after the handler has run, and as no leave event follows, the widget stays
// hovered.
void toggleEnter(QWidget *widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &enter);
}

} // namespace

class TstToggle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    // Builds eight rows for each theme, 16 in all. Partially checked shares the CheckedPressed
    // state with fully checked, so the table needs no separate partial states.
    void checkBoxStateColours_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("checkState");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("state");
        QTest::addColumn<QColor>("fill");
        // The accent-based rows carry an invalid QColor() as a marker. Their fill is worked out in
        // the test itself, after the theme has been set.
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const bool dark = theme == Theme::Dark;
            const char *name = dark ? "dark" : "light";
            QTest::addRow("%s normal", name) << int(theme) << int(Qt::Unchecked) << "normal" << int(CheckBox::State::Normal)
                                             << (dark ? QColor(0, 0, 0, 26) : QColor(0, 0, 0, 6));
            QTest::addRow("%s hover", name) << int(theme) << int(Qt::Unchecked) << "hover" << int(CheckBox::State::Hover)
                                            << (dark ? QColor(255, 255, 255, 11) : QColor(0, 0, 0, 13));
            QTest::addRow("%s pressed", name) << int(theme) << int(Qt::Unchecked) << "pressed"
                                              << int(CheckBox::State::Pressed)
                                              << (dark ? QColor(255, 255, 255, 18) : QColor(0, 0, 0, 31));
            // Disabled and unchecked has no fill at all, so the alpha of 0 is the point of this
            // row.
            QTest::addRow("%s disabled", name) << int(theme) << int(Qt::Unchecked) << "disabled"
                                               << int(CheckBox::State::Disabled) << QColor(0, 0, 0, 0);
            QTest::addRow("%s checked", name) << int(theme) << int(Qt::Checked) << "normal" << int(CheckBox::State::Checked)
                                              << QColor();
            QTest::addRow("%s checked hover", name) << int(theme) << int(Qt::Checked) << "hover"
                                                    << int(CheckBox::State::CheckedHover) << QColor();
            QTest::addRow("%s partial pressed", name) << int(theme) << int(Qt::PartiallyChecked) << "pressed"
                                                      << int(CheckBox::State::CheckedPressed) << QColor();
            QTest::addRow("%s checked disabled", name) << int(theme) << int(Qt::Checked) << "disabled"
                                                       << int(CheckBox::State::CheckedDisabled)
                                                       << (dark ? QColor(255, 255, 255, 41) : QColor(0, 0, 0, 56));
        }
    }
    void checkBoxStateColours()
    {
        QFETCH(int, theme);
        QFETCH(int, checkState);
        QFETCH(QString, how);
        QFETCH(int, state);
        QFETCH(QColor, fill);
        // The theme comes before the box is built, so both the sheet and the painted colours
        // belong to the theme of the row.
        ThemeManager::instance()->setTheme(Theme(theme));
        CheckBox box(QStringLiteral("选项"), nullptr);
        box.setTristate(true);
        box.setCheckState(Qt::CheckState(checkState));
        box.resize(120, 22);
        // Hover can be faked with one event. Pressing goes through the real mouse path and needs
        // an exposed window, and (5, 5) lies on the indicator. No release is sent yet, so the box
        // stays down while it is rendered.
        if (how == QLatin1String("hover"))
            toggleEnter(&box);
        else if (how == QLatin1String("pressed")) {
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (how == QLatin1String("disabled"))
            box.setEnabled(false);
        // Checked before any pixel, so a failure tells a wrong state apart from a wrong colour.
        QCOMPARE(int(box.state()), state);
        const bool dark = Theme(theme) == Theme::Dark;
        // The theme decides the direction of the shade: dark goes to Dark1 on hover and Dark2 when
        // pressed, light to Light1 and Light2. Plain Checked takes the accent colour unchanged.
        if (!fill.isValid()) {
            if (state == int(CheckBox::State::Checked))
                fill = themeColor();
            else if (state == int(CheckBox::State::CheckedHover))
                fill = dark ? derivedThemeColor(themeColor(), ThemeColor::Dark1, Theme::Dark)
                            : derivedThemeColor(themeColor(), ThemeColor::Light1, Theme::Light);
            else
                fill = dark ? derivedThemeColor(themeColor(), ThemeColor::Dark2, Theme::Dark)
                            : derivedThemeColor(themeColor(), ThemeColor::Light2, Theme::Light);
        }
        // Inside the indicator, off the mark (top left corner area).
        const QColor pixel = togglePixel(&box, QPoint(4, 5));
        // The indicator starts at (1, 2), so (4, 5) lies three pixels inside both edges. The
        // translucent fills, such as alpha 6 for light normal, are compared with their alpha, so
        // the image must not be painted onto a background.
        QVERIFY2(sameColor(pixel, fill, 3), qPrintable(colorText(pixel) + QLatin1String(" want ") + colorText(fill)));
        if (state == int(CheckBox::State::CheckedDisabled))
            QCOMPARE(box.borderColor(CheckBox::State::CheckedDisabled).alpha(), 0);
        // Released only after the pixels were read, because the release ends the pressed state and
        // may toggle the box.
        if (how == QLatin1String("pressed"))
            QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // The mark contrasts with the accent fill: white in the light theme, black in the dark one.
    // The check state picks the shape, Accept or PartialAccept.
    void checkMarksAreTheProjectFiles()
    {
        CheckBox box;
        box.setCheckState(Qt::PartiallyChecked);
        QCOMPARE(box.indicatorIconPath(), QStringLiteral(":/qlumorawidgets/images/check_box/PartialAccept_white.svg"));
        ThemeManager::instance()->setTheme(Theme::Dark);
        box.setCheckState(Qt::Checked);
        QCOMPARE(box.indicatorIconPath(), QStringLiteral(":/qlumorawidgets/images/check_box/Accept_black.svg"));
        // Only two of the paths were returned above, so the loop loads all four. A missing
        // resource or an SVG that cannot be rendered gives a null pixmap, and the message names
        // the file.
        for (const char *name : {"Accept_black", "Accept_white", "PartialAccept_black", "PartialAccept_white"}) {
            const QIcon icon(QStringLiteral(":/qlumorawidgets/images/check_box/%1.svg").arg(QLatin1String(name)));
            QVERIFY2(!icon.pixmap(13, 13).isNull(), name);
        }
        // The partial bar fills the middle row of the indicator, not its corner.
        ThemeManager::instance()->setTheme(Theme::Light);
        box.setCheckState(Qt::PartiallyChecked);
        box.resize(120, 22);
        const QImage image = LumoraQt::test::renderPainted(&box);
        // With the indicator at (1, 2) and 18 pixels wide, (10, 11) is its centre and lies on the
        // bar. The wide tolerance of 40 allows for the bar's soft edges. Five pixels higher the
        // plain accent fill must show.
        QVERIFY(sameColor(image.pixelColor(10, 11), QColor(255, 255, 255), 40));
        QVERIFY(sameColor(image.pixelColor(10, 6), themeColor(), 3));
    }

    void checkBoxGeometry()
    {
        CheckBox box(QStringLiteral("Text"), nullptr);
        box.resize(100, 23);
        // The indicator is centred with integer division: (23 - 18) / 2 = 2. The text starts at x
        // = 28 and takes the rest, 100 - 28 = 72, over the full height.
        QCOMPARE(box.indicatorRect(), QRect(1, 2, 18, 18));
        QCOMPARE(box.textRect(), QRect(28, 0, 72, 23));
        // The sheet's minimum width keeps the box from getting narrower than its indicator.
        box.resize(20, 23);
        // Compares with the width the box really has, as the resize to 20 may be refused. The max
        // keeps the expected width at 0 when there is no room for text.
        QCOMPARE(box.textRect().width(), std::max(box.width() - 28, 0));
    }

    // The frame depends on how focus arrived: Tab and Backtab show it, the mouse does not, and
    // losing focus clears it.
    void focusFrameOnlyForKeyboardFocus()
    {
        QWidget window;
        auto *first = new CheckBox(QStringLiteral("first"), &window);
        auto *box = new CheckBox(QStringLiteral("second"), &window);
        first->setGeometry(0, 0, 100, 22);
        box->setGeometry(0, 30, 100, 22);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Without an active window setFocus is only remembered, hasFocus stays false and no focus
        // event reaches the boxes.
        QApplication::setActiveWindow(&window);
        box->setFocus(Qt::MouseFocusReason);
        QVERIFY(box->hasFocus());
        QVERIFY(!box->isFocusVisible());
        // Focus has to leave the second box first. Calling setFocus on a widget that already has
        // it sends no new focus event, so the Tab reason would go unnoticed.
        first->setFocus(Qt::OtherFocusReason);
        box->setFocus(Qt::TabFocusReason);
        QVERIFY(box->isFocusVisible());
        first->setFocus(Qt::OtherFocusReason);
        QVERIFY(!box->isFocusVisible());

        auto *radio = new RadioButton(QStringLiteral("radio"), &window);
        radio->setGeometry(0, 60, 100, 24);
        // A child added to a window that is already visible stays hidden until shown, and a hidden
        // widget cannot take focus.
        radio->show();
        radio->setFocus(Qt::BacktabFocusReason);
        QVERIFY(radio->isFocusVisible());
    }

    void disabledCheckedMarkAndText()
    {
        CheckBox box(QStringLiteral("Text"), nullptr);
        box.setChecked(true);
        box.setEnabled(false);
        QCOMPARE(box.textColor(), QColor::fromRgbF(0, 0, 0, 0.36f));
        ThemeManager::instance()->setTheme(Theme::Dark);
        // The disabled text follows the theme without a new box: black at 0.36 in light, white at
        // 0.3628 in dark.
        QCOMPARE(box.textColor(), QColor::fromRgbF(1, 1, 1, 0.3628f));
        box.setTextColor(QColor(Qt::red), QColor(Qt::green));
        // The first colour given to setTextColor is the light one, and it can be read back
        // although the dark theme is active. Qt writes the colour as #AARRGGBB, so opaque red
        // becomes #ffff0000. The lqw property in the selector limits the rule to this kind of
        // widget.
        QCOMPARE(StyleSheetManager::instance()->customStyleSheet(&box, Theme::Light),
                 QStringLiteral("QCheckBox[lqw=\"CheckBox\"]{color:#ffff0000;}"));
    }

    // Follows one radio through rest, hover, unchecked and disabled. The indicator is centred on
    // (11, 12), so that pixel shows the inner fill and (16, 12) tells how large the dot is.
    void radioIndicatorTable()
    {
        RadioButton radio(QStringLiteral("选择"), nullptr);
        radio.resize(100, 24);
        radio.setChecked(true);
        // Radius-5 dot at rest: (11 + 5.5, 12) is on the accent ring.
        QVERIFY(sameColor(togglePixel(&radio, QPoint(16, 12)), themeColor(), 10));
        toggleEnter(&radio);
        QVERIFY(radio.isHover());
        // Hovered, the dot grows to radius 6, so the same spot turns white.
        QVERIFY2(sameColor(togglePixel(&radio, QPoint(16, 12)), QColor(255, 255, 255), 16),
                 qPrintable(colorText(togglePixel(&radio, QPoint(16, 12)))));
        radio.setAutoExclusive(false); // a lone exclusive radio cannot be unchecked
        radio.setChecked(false);
        // No leave event was sent after toggleEnter, so this reads the centre of an unchecked
        // radio that is still hovered.
        QVERIFY(sameColor(togglePixel(&radio, QPoint(11, 12)), QColor(0, 0, 0, 15), 2));
        radio.setEnabled(false);
        QCOMPARE(togglePixel(&radio, QPoint(11, 12)).alpha(), 0);
        radio.setIndicatorPos(QPoint(40, 12));
        QCOMPARE(radio.indicatorPos(), QPoint(40, 12));
    }

    // --- switch ---

    // A switch is styled by its first polish alone: its size, the places of its parts, its font
    // and its picture are those a style change and a full repolish give it afterwards.
    void switchesMeasureAsAfterAStyleChange_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("right");
        for (const bool dark : {false, true}) {
            for (const bool right : {false, true})
                QTest::addRow("%s %s", dark ? "dark" : "light", right ? "right" : "left") << dark << right;
        }
    }
    void switchesMeasureAsAfterAStyleChange()
    {
        QFETCH(bool, dark);
        QFETCH(bool, right);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *button = new SwitchButton(QStringLiteral("温度 Off"), &window,
                                        right ? IndicatorPosition::Right : IndicatorPosition::Left);
        layout->addWidget(button);
        window.show();
        // Lets the layout place the switch, so the values recorded below are what a user sees
        // after the first polish.
        QCoreApplication::processEvents();
        const QRect placed = button->geometry();
        const QSize hint = button->sizeHint();
        const QRect label = button->label()->geometry();
        const QRect indicator = button->indicator()->geometry();
        const QFont font = button->label()->font();
        const QImage built = LumoraQt::test::renderWidget(button);
        // The two parts get the event as well as the button, because sendEvent does not pass it on
        // to children. A measure that only a later style change puts right would then differ from
        // the recorded one.
        for (QWidget *each : QList<QWidget *>{button, button->indicator(), button->label()}) {
            QEvent styleChange(QEvent::StyleChange);
            QCoreApplication::sendEvent(each, &styleChange);
        }
        QCOMPARE(LumoraQt::test::renderFullyRepolished(button), built);
        QCOMPARE(button->label()->font(), font);
        QCOMPARE(button->sizeHint(), hint);
        // A changed size hint only marks the layout as outdated. Running it here brings any shift
        // into the geometries before they are compared.
        layout->activate();
        QCOMPARE(button->geometry(), placed);
        QCOMPARE(button->label()->geometry(), label);
        QCOMPARE(button->indicator()->geometry(), indicator);
    }

    // Setting the state a switch already has must be silent: no signal, and the slide animation
    // does not exist before the first real change.
    void switchStateChangeIsSignalledAndAnimated()
    {
        SwitchButton button;
        LumoraQt::test::SignalRecorder recorder;
        recorder.record(button.indicator(), &SwitchIndicator::checkedChanged);
        recorder.record(&button, &SwitchButton::checkedChanged);
        button.setChecked(false);
        QVERIFY(recorder.emissions().isEmpty());
        QVERIFY(!button.indicator()->findChild<QPropertyAnimation *>());
        QCOMPARE(button.text(), QStringLiteral("Off"));
        button.setChecked(true);
        QCOMPARE(recorder.emissions().size(), 2);
        QSet<const QObject *> senders;
        for (const auto &emission : recorder.emissions())
            senders.insert(emission.sender);
        // Two emissions alone could come from one sender twice. The set of two different senders
        // shows that indicator and button each emitted once.
        QCOMPARE(senders, (QSet<const QObject *>{button.indicator(), &button}));
        QCOMPARE(button.text(), QStringLiteral("On"));
        auto *slide = button.indicator()->findChild<QPropertyAnimation *>();
        QVERIFY(slide);
        QCOMPARE(slide->duration(), 120);
        // The knob slides for 120 ms, so its end position 25 is polled, with a second allowed for
        // slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(button.indicator()->sliderX(), 25.0, 1000);
    }

    // The constructor's text becomes the off text. setText replaces just the text shown now, so
    // the next toggle puts the stored text for the new state back: Temporary gives way to Pump
    // when the switch goes off.
    void switchTextsAndTranslation()
    {
        SwitchButton named(QStringLiteral("Pump"));
        QCOMPARE(named.text(), QStringLiteral("Pump"));
        named.toggle();
        QCOMPARE(named.text(), QStringLiteral("On"));
        named.setText(QStringLiteral("Temporary"));
        QCOMPARE(named.text(), QStringLiteral("Temporary"));
        named.toggle();
        QCOMPARE(named.text(), QStringLiteral("Pump"));
        // Set while the switch is off, so it appears only with the toggle that follows.
        named.setOnText(QStringLiteral("运行"));
        named.toggle();
        QCOMPARE(named.text(), QStringLiteral("运行"));

        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.zh_CN.qm")));
        // Asks the translator directly without installing it. The context is the class name with
        // its namespace, so renaming or moving the class without updating the translation files
        // would break the lookup and return an empty string.
        QCOMPARE(translator.translate("LumoraQt::SwitchButton", "On"), QStringLiteral("开"));
        QCOMPARE(translator.translate("LumoraQt::SwitchButton", "Off"), QStringLiteral("关"));
        QTranslator hongKong;
        QVERIFY(hongKong.load(QStringLiteral(":/qlumorawidgets/i18n/qlumorawidgets.zh_HK.qm")));
        QCOMPARE(hongKong.translate("LumoraQt::SwitchButton", "On"), QStringLiteral("開"));
        QCOMPARE(hongKong.translate("LumoraQt::SwitchButton", "Off"), QStringLiteral("關"));
    }

    // The label acts as part of the switch: pressing it holds the indicator down, and the state
    // changes only if the release also lands on the switch.
    void switchLabelPressRules()
    {
        SwitchButton button(QStringLiteral("Label"));
        button.resize(160, 22);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QPoint onLabel = button.label()->geometry().center();
        QTest::mousePress(&button, Qt::LeftButton, {}, onLabel);
        QVERIFY(button.indicator()->isIndicatorDown());
        // x = 400 is far outside the 160 pixel wide button, so the press is dropped: no toggle,
        // and the indicator comes up again.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(400, 10));
        QVERIFY(!button.isChecked());
        QVERIFY(!button.indicator()->isIndicatorDown());
        QTest::mouseClick(&button, Qt::LeftButton, {}, onLabel);
        QVERIFY(button.isChecked());
        button.setEnabled(false);
        // A disabled switch ignores the click, so it stays checked from the click before.
        QTest::mouseClick(&button, Qt::LeftButton, {}, onLabel);
        QVERIFY(button.isChecked());
    }

    void switchIndicatorRules()
    {
        SwitchIndicator indicator;
        indicator.setSliderX(2);
        // The knob has a lower limit of 5, so the 2 set above is raised to it.
        QCOMPARE(indicator.sliderX(), 5.0);
        QCOMPARE(indicator.sizeHint(), QSize(42, 22));
        QCOMPARE(indicator.backgroundColor(), QColor(Qt::transparent));
        indicator.setHover(true);
        // Hover stays on until the end of the indicator checks, so the checked colour below is the
        // hovered one, Light1, not the plain accent.
        QCOMPARE(indicator.backgroundColor(), QColor(0, 0, 0, 15));
        indicator.setChecked(true);
        QCOMPARE(indicator.backgroundColor(), derivedThemeColor(themeColor(), ThemeColor::Light1, Theme::Light));
        QCOMPARE(indicator.borderColor(), indicator.backgroundColor());
        QCOMPARE(indicator.sliderColor(), QColor(255, 255, 255));
        indicator.setEnabled(false);
        QCOMPARE(indicator.borderColor(), QColor(Qt::transparent));
        // Disabled outranks hover and the accent: the same black at alpha 56 that a disabled
        // checked box has in the light theme.
        QCOMPARE(indicator.backgroundColor(), QColor(0, 0, 0, 56));

        // A position outside the enum is treated like Right: the label comes first in the layout.
        // Changing the position later reorders the same widgets.
        SwitchButton button(nullptr, IndicatorPosition(7));
        QCOMPARE(button.hBox()->itemAt(0)->widget(), button.label());
        button.setIndicatorPosition(IndicatorPosition::Left);
        QCOMPARE(button.hBox()->itemAt(0)->widget(), button.indicator());
        // The sheet's qproperty-spacing wins each time it is applied, for example after a theme change.
        button.setSpacing(3);
        QCOMPARE(button.spacing(), 3);
        ThemeManager::instance()->setTheme(Theme::Dark);
        // The button is never shown, so the test applies the sheet explicitly. That overwrites the
        // 3 set in code with the sheet's 12, which means a custom spacing has to be set again
        // after a theme change.
        StyleSheetManager::instance()->ensureUpdated(&button);
        button.ensurePolished();
        QCOMPARE(button.spacing(), 12);
    }
};

TMSL_TEST_MAIN(TstToggle)
#include "tst_toggle.moc"

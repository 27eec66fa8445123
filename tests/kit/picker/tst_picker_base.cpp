/*
 * Exercises the panel behind the date and time pickers along with its parts: formatters,
 * separators, face buttons, cycling columns and the band over the middle row. Most tests build
 * three columns with timePanel, set or scroll values, and read back signals, geometry or masks.
 * exec returns at once, and its second argument chooses whether the opening is animated. A closing
 * panel deletes itself, so tests that close one hold a QPointer and wait, while the rest own it
 * directly. The later tests compare pictures of widgets with pictures taken after a full repolish,
 * so a shortcut in styling that alters the look fails them.
 */
#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/picker/cycle_list_widget.h"
#include "kit/picker/date_picker.h"
#include "kit/picker/picker_base.h"
#include "kit/picker/time_picker.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <memory>

using namespace LumoraQt;
using LumoraQt::test::SignalRecorder;

namespace {

// Includes both ends and pads to two digits, so 0 to 23 gives 24 texts from "00" to "23". Values
// handed to these columns need the same padding: "8" would match no row.
QStringList panelNumbers(int first, int last)
{
    QStringList texts;
    for (int value = first; value <= last; ++value)
        texts.append(QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')));
    return texts;
}

// Hours, minutes and seconds, as the runtime's time input builds it.
PickerPanel *timePanel()
{
    // Has no parent, so the caller must own it or close it and let it delete itself.
    auto *panel = new PickerPanel;
    panel->addColumn(panelNumbers(0, 23), 80);
    panel->addColumn(panelNumbers(0, 59), 80);
    panel->addColumn(panelNumbers(0, 59), 80);
    return panel;
}

// Pixels of the picture close to the colour, alpha ignored.
int panelPixelsNear(const QImage &picture, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // Counts only pixels with alpha above 200 whose every channel is less than 30 away:
            // for white, each channel must be at least 226. The margin lets smoothed glyph edges
            // count.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - color.red()) < 30
                && std::abs(pixel.green() - color.green()) < 30 && std::abs(pixel.blue() - color.blue()) < 30)
                ++count;
        }
    }
    return count;
}

} // namespace

class TstPickerBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void digitFormatterTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decoded");
        QTest::newRow("number") << "12" << 12;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("no number") << "abc" << 0;
        // The largest 32-bit int is 2147483647, so this text overflows and gives 0, not a wrapped
        // number.
        QTest::newRow("beyond 32 bits") << "99999999999" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void digitFormatterTable()
    {
        QFETCH(QString, text);
        QFETCH(int, decoded);
        DigitFormatter formatter;
        const QVariant value = formatter.decode(text);
        // toInt would turn an undecoded "abc" into 0 as well; checking the type proves that decode
        // itself returned a number.
        QCOMPARE(value.typeId(), QMetaType::Int);
        QCOMPARE(value.toInt(), decoded);
        QCOMPARE(formatter.encode(5), QStringLiteral("5"));
        // The base formatter writes any value as text but does not parse, so "x" comes back as the
        // same string.
        PickerColumnFormatter plain;
        QCOMPARE(plain.encode(42), QStringLiteral("42"));
        QCOMPARE(plain.decode(QStringLiteral("x")), QVariant(QStringLiteral("x")));
    }

    void separatorIsOnePixelAndStyled()
    {
        SeparatorWidget horizontal(Qt::Horizontal);
        SeparatorWidget vertical(Qt::Vertical);
        // The orientation is that of the line: a horizontal one is limited in height, a vertical
        // one in width.
        QCOMPARE(horizontal.maximumHeight(), 1);
        QCOMPARE(vertical.maximumWidth(), 1);
        QCOMPARE(horizontal.property("pickerSeparator").toBool(), true);
        // A plain QWidget subclass does not paint a style sheet background without this attribute,
        // and the line would be invisible.
        QVERIFY(horizontal.testAttribute(Qt::WA_StyledBackground));
        QCOMPARE(horizontal.property("lqw").toString(), QStringLiteral("SeparatorWidget"));
        horizontal.resize(40, 1);
        QVERIFY(LumoraQt::test::sameColor(LumoraQt::test::pixelAt(&horizontal, QPoint(20, 0)), QColor(234, 234, 234)));
    }

    void columnButtonShowsValueOrName()
    {
        DigitFormatter twoDigits;
        PickerColumnButton button(QStringLiteral("day"), {1, 2, 3}, 80, Qt::AlignCenter);
        QCOMPARE(button.objectName(), QStringLiteral("pickerButton"));
        // Mouse events pass through the button to the widget below, so the picker handles a press
        // anywhere on its face.
        QVERIFY(button.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(button.size(), QSize(80, 30));
        QCOMPARE(button.property("hasBorder").toBool(), false);
        QCOMPARE(button.property("align").toString(), QStringLiteral("center"));
        QCOMPARE(button.text(), QStringLiteral("day"));
        QCOMPARE(button.property("hasValue").toBool(), false);
        // Empty while the text shows "day": displayValue speaks for the value alone, so a name is
        // never mistaken for one.
        QCOMPARE(button.displayValue(), QString());
        QCOMPARE(button.items(), (QStringList{"1", "2", "3"}));
        // No formatter was given, so the button brings its own and can always turn items into
        // texts.
        QVERIFY(button.formatter());

        button.setName(QStringLiteral("日"));
        QCOMPARE(button.text(), QStringLiteral("日"));
        button.setValue(2);
        QCOMPARE(button.text(), QStringLiteral("2"));
        QCOMPARE(button.property("hasValue").toBool(), true);
        // A name set while a value shows waits for the value to go.
        button.setName(QStringLiteral("Day"));
        QCOMPARE(button.text(), QStringLiteral("2"));
        // An invalid variant stands for no value, which clears hasValue's text and lets the
        // waiting name appear.
        button.setValue(QVariant());
        QCOMPARE(button.text(), QStringLiteral("Day"));

        // The vertical flag plays no part in the property the style sheet reads; only the
        // horizontal side does.
        button.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(button.property("align").toString(), QStringLiteral("left"));
        button.setAlignment(Qt::AlignRight);
        QCOMPARE(button.property("align").toString(), QStringLiteral("right"));
        {
            auto *owned = new DigitFormatter;
            button.setFormatter(owned);
            QCOMPARE(button.formatter(), owned);
            // Deletes the formatter while the button uses it, so the checks below show that the
            // button does not keep a dangling pointer.
            delete owned;
        }
        // A formatter that went leaves the button's own.
        QVERIFY(button.formatter());
        // As a child of the button, the fallback formatter lives exactly as long as it is needed.
        QCOMPARE(button.formatter()->parent(), &button);
    }

    void panelIsBuiltAsAPopup()
    {
        // Never opened or closed here, so the panel does not delete itself and the unique_ptr is
        // its only owner.
        std::unique_ptr<PickerPanel> panel(timePanel());
        QVERIFY(panel->windowFlags() & Qt::Popup);
        QVERIFY(panel->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(panel->windowFlags() & Qt::NoDropShadowWindowHint);
        QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(panel->property("lqw").toString(), QStringLiteral("PickerPanel"));
        // Without a role given, the panel and its view carry different roles; the pickers' own
        // panels use the same one for both.
        QCOMPARE(panel->view()->property("lqw").toString(), QStringLiteral("TimePickerPanel"));
        QCOMPARE(panel->yesButton()->objectName(), QStringLiteral("pickerConfirmButton"));
        QCOMPARE(panel->resetButton()->objectName(), QStringLiteral("pickerResetButton"));
        QCOMPARE(panel->cancelButton()->objectName(), QStringLiteral("pickerCancelButton"));
        QCOMPARE(panel->yesButton()->iconSize(), QSize(16, 16));
        QCOMPARE(panel->cancelButton()->iconSize(), QSize(13, 13));
        QCOMPARE(panel->yesButton()->maximumHeight(), 33);
        QVERIFY(!panel->isResetEnabled());
        // The band is a child of the panel and not of the view, so its position is measured from
        // the panel's corner.
        QCOMPARE(panel->itemMaskWidget()->parentWidget(), panel.get());
        // Three columns and a vertical separator between each two.
        QCOMPARE(panel->listLayout()->count(), 5);
        // Separators take the odd places in the layout, so column n sits at index 2n and not at n.
        QVERIFY(qobject_cast<SeparatorWidget *>(panel->listLayout()->itemAt(1)->widget()));
        QCOMPARE(panel->column(0)->itemSize(), QSize(80, 37));
        // Nine rows of 37 pixels make the height of 333; an odd number of rows leaves one exactly
        // in the middle for the band.
        QCOMPARE(panel->column(0)->size(), QSize(88, 333));
        QCOMPARE(panel->itemMaskWidget()->listWidgets().size(), 3);
        // Positions outside the panel give null, an empty list or an empty text, so none of these
        // lookups needs a range check first.
        QCOMPARE(panel->column(-1), nullptr);
        QCOMPARE(panel->column(3), nullptr);
        QCOMPARE(panel->columnItems(7), QStringList());
        QCOMPARE(panel->columnValue(7), QString());
        QCOMPARE(panel->columnItems(1), panelNumbers(0, 59));
    }

    void valuesNeedOneTextPerColumn()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->setValue({QStringLiteral("08"), QStringLiteral("30"), QStringLiteral("15")});
        QCOMPARE(panel->value(), (QStringList{"08", "30", "15"}));
        // Connected after the first setValue, so the starting values are not counted as changes.
        QSignalSpy changed(panel.get(), &PickerPanel::columnValueChanged);
        // Two, four and no texts for three columns: a list of the wrong length is dropped whole,
        // not applied as far as it fits.
        panel->setValue({QStringLiteral("09"), QStringLiteral("31")});
        panel->setValue({QStringLiteral("09"), QStringLiteral("31"), QStringLiteral("16"), QStringLiteral("17")});
        panel->setValue({});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(panel->value(), (QStringList{"08", "30", "15"}));
        // A text a column lacks leaves that column alone.
        panel->setValue({QStringLiteral("10"), QStringLiteral("77"), QStringLiteral("20")});
        // Two signals for three texts: the minute column has no "77", keeps "30" and reports
        // nothing. The others report in column order.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0), (QVariantList{0, QStringLiteral("10")}));
        QCOMPARE(changed.at(1), (QVariantList{2, QStringLiteral("20")}));
        QCOMPARE(panel->value(), (QStringList{"10", "30", "20"}));
        // There is no column 9, so the call neither moves nor reports anything.
        panel->setColumnValue(9, QStringLiteral("10"));
        QCOMPARE(changed.count(), 2);
    }

    void userScrollingReportsTheColumn()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->setValue({QStringLiteral("08"), QStringLiteral("30"), QStringLiteral("15")});
        QSignalSpy changed(panel.get(), &PickerPanel::columnValueChanged);
        // One step down from "30" is "31". The report comes within the call, before any scrolling
        // on the screen could finish.
        panel->column(1)->scrollDown();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0), (QVariantList{1, QStringLiteral("31")}));
    }

    void confirmReportsOnceThenThePanelGoes()
    {
        QPointer<PickerPanel> panel = timePanel();
        // Only the hours and seconds are set; the minutes are left alone on purpose, so that a
        // column without a choice takes part in the confirmation.
        panel->setColumnValue(0, QStringLiteral("07"));
        panel->setColumnValue(2, QStringLiteral("59"));
        panel->exec(QPoint(100, 100), false);
        SignalRecorder recorder;
        recorder.recordAll(panel.data());
        panel->yesButton()->click();
        // Closing is marked as soon as the click is handled, which is what lets the panel ignore
        // the clicks that follow.
        QVERIFY(panel->isClosing());
        // A second click during the fold-away reports nothing.
        panel->yesButton()->click();
        panel->resetButton()->click();
        QCOMPARE(recorder.names(), QStringList{"confirmed"});
        // The cycling minute column has no current row: its text is empty.
        QCOMPARE(recorder.emissions().at(0).arguments.at(0).toStringList(), (QStringList{"07", "", "59"}));
        // The closing animation takes 150 ms; the other 400 leave room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(panel.isNull(), 150 + 400);
    }

    void cancelAndResetReportAsTheySay()
    {
        QPointer<PickerPanel> cancelled = timePanel();
        cancelled->exec(QPoint(50, 50), false);
        SignalRecorder cancelRecorder;
        cancelRecorder.recordAll(cancelled.data());
        cancelled->cancelButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(cancelled.isNull(), 550);
        // recordAll listens to every signal, and by now the panel has even been destroyed, so the
        // test looks for the two names and does not expect an empty list.
        QVERIFY(!cancelRecorder.names().contains(QStringLiteral("confirmed")));
        QVERIFY(!cancelRecorder.names().contains(QStringLiteral("resetted")));

        QPointer<PickerPanel> reset = timePanel();
        // Enabled before exec, so that the button is part of the opened panel and can be clicked.
        reset->setResetEnabled(true);
        QVERIFY(reset->isResetEnabled());
        reset->exec(QPoint(50, 50), false);
        QVERIFY(reset->resetButton()->isVisible());
        SignalRecorder resetRecorder;
        // Only the two answers are recorded, so the list below can be compared exactly without
        // other signals in it.
        resetRecorder.record(reset.data(), &PickerPanel::confirmed);
        resetRecorder.record(reset.data(), &PickerPanel::resetted);
        reset->resetButton()->click();
        QCOMPARE(resetRecorder.names(), QStringList{"resetted"});
        QTRY_VERIFY_WITH_TIMEOUT(reset.isNull(), 550);
    }

    void replacedItemsKeepTheChoiceWherePossible()
    {
        PickerPanel panel;
        QStringList days;
        for (int day = 1; day <= 31; ++day)
            days.append(QString::number(day));
        panel.addColumn(days, 80);
        panel.setColumnValue(0, QStringLiteral("31"));
        QSignalSpy changed(&panel, &PickerPanel::columnValueChanged);
        // Takes "31" away while it is chosen. The choice falls back to the last remaining row,
        // "30", and this counts as one reported change.
        panel.setColumnItems(0, days.mid(0, 30));
        QCOMPARE(panel.columnValue(0), QStringLiteral("30"));
        QCOMPARE(panel.columnItems(0).size(), 30);
        QCOMPARE(changed.count(), 1);
        panel.setColumnValue(0, QStringLiteral("12"));
        // "12" is in both lists, so going from 30 rows back to 31 must not move the choice.
        panel.setColumnItems(0, days);
        QCOMPARE(panel.columnValue(0), QStringLiteral("12"));
        // With no rows left there is nothing to fall back to, and the column's text is empty.
        panel.setColumnItems(0, {});
        QCOMPARE(panel.columnValue(0), QString());
        panel.setColumnItems(5, days);
    }

    void maskLiesOverTheMiddleRow()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->exec(QPoint(200, 200), false);
        // An opening without animation leaves no mask; one left over from a half-finished reveal
        // would cut off part of the panel.
        QVERIFY(panel->mask().isEmpty());
        ItemMaskWidget *band = panel->itemMaskWidget();
        // 148 is four rows of 37, so the band starts where the fifth of the nine visible rows
        // does.
        QCOMPARE(band->pos(), QPoint(12 + 2, 8 + 148));
        QCOMPARE(band->size(), QSize(panel->view()->width() - 3, 37));
        QCOMPARE(band->height(), 37);
    }

    void openingRevealsACentredBand()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->exec(QPoint(200, 200), true);
        auto *animation = panel->findChild<QPropertyAnimation *>();
        QVERIFY(animation);
        // The view's opacity drives the reveal: the mask is worked out from the same animation
        // value, so both move together.
        QCOMPARE(animation->propertyName(), QByteArray("windowOpacity"));
        QCOMPARE(animation->targetObject(), panel->view());
        QCOMPARE(animation->duration(), 150);
        // Paused, so that the time set below decides the frame and not the clock.
        animation->pause();
        animation->setCurrentTime(75);
        // Halfway through, OutQuad has already reached 0.75. With a full height of 440 the offset
        // is int(440 * 0.5 * 0.25) = 55, which leaves a centred band of 330.
        const double value = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(0.5);
        const int fullHeight = panel->view()->height() + 8 + 20 + 12;
        const int bandWidth = panel->view()->width() + 12 + 12 + 120;
        const int offset = int(fullHeight * 0.5 * (1.0 - value));
        QCOMPARE(panel->mask().boundingRect(), QRect(0, offset, bandWidth, fullHeight - 2 * offset));
        // At the end the value is 1 and the offset 0, so the mask covers the full height and clips
        // nothing.
        animation->setCurrentTime(150);
        QCOMPARE(panel->mask().boundingRect(), QRect(0, 0, bandWidth, fullHeight));
    }

    void closingFoldsToTheMiddleThird()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->exec(QPoint(200, 200), false);
        panel->fadeOut();
        auto *animation = panel->findChild<QPropertyAnimation *>();
        QVERIFY(animation);
        // Closing animates the panel itself, while opening animates the view inside it.
        QCOMPARE(animation->targetObject(), panel.get());
        animation->pause();
        animation->setCurrentTime(150);
        const int fullHeight = panel->view()->height() + 8 + 20 + 12;
        // Truncated, not rounded: a full height of 440 gives 146, and the strip left over is 440 -
        // 292 = 148.
        const int offset = int(fullHeight / 3.0);
        QCOMPARE(panel->mask().boundingRect().top(), offset);
        QCOMPARE(panel->mask().boundingRect().height(), fullHeight - 2 * offset);
        // The panel is already closing and may have queued its own deletion. Letting go of it
        // keeps the unique_ptr from deleting it a second time, and repeated deleteLater calls
        // still delete an object once.
        panel.release()->deleteLater();
    }

    void positionStaysOnTheScreen()
    {
        std::unique_ptr<PickerPanel> panel(timePanel());
        // A panel that was never shown has not been laid out yet, and the expected corner below
        // depends on its final size.
        panel->adjustSize();
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        const QSize size = panel->size();
        const QPoint inside = area.topLeft() + QPoint(40, 40);
        // Well inside the screen, the point is only shifted by a fixed amount, so the panel does
        // not open exactly at the place asked for.
        QCOMPARE(panel->clampedPosition(inside), inside + QPoint(-12, -4));
        const QPoint nearCorner = area.bottomRight() - QPoint(5, 5);
        // Worked through with an area from 0 to 799 by 0 to 599 and a panel of 300 by 400: the
        // corner lands at x = 799 - 300 - 5 = 494 and y = 599 - 400 + 5 = 204.
        QCOMPARE(panel->clampedPosition(nearCorner),
                 QPoint(area.right() - size.width() - 5, area.bottom() - size.height() + 5));
        const QPoint before = area.topLeft() - QPoint(300, 300);
        // Beyond the top left edge the panel stops at the area's own corner, without a gap.
        QCOMPARE(panel->clampedPosition(before), area.topLeft());
    }

    void bandColourAndTextContrast_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("text");
        // The expected text colour is the opposite of what the theme's name suggests: white in the
        // light theme and black in the dark one, as the texts lie on the accent colour.
        QTest::newRow("light") << int(Theme::Light) << QColor(Qt::white);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(Qt::black);
    }
    void bandColourAndTextContrast()
    {
        QFETCH(int, theme);
        QFETCH(QColor, text);
        // Set before the panel is built, so that the panel starts in this theme and does not have
        // to switch.
        ThemeManager::instance()->setTheme(Theme(theme));
        std::unique_ptr<PickerPanel> panel(timePanel());
        panel->setValue({QStringLiteral("08"), QStringLiteral("30"), QStringLiteral("15")});
        panel->exec(QPoint(200, 200), false);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        ItemMaskWidget *band = panel->itemMaskWidget();
        QCOMPARE(band->backgroundColor(), themeColor());
        panel->setSelectedBackgroundColor(QColor(200, 0, 0), QColor(0, 0, 200));
        // The first colour belongs to the light theme and the second to the dark one; only the one
        // for the theme in force shows.
        const QColor custom = Theme(theme) == Theme::Dark ? QColor(0, 0, 200) : QColor(200, 0, 0);
        QCOMPARE(band->backgroundColor(), custom);
        // An invalid colour for the theme in force falls back to the accent.
        panel->setSelectedBackgroundColor(QColor(), QColor());
        QCOMPARE(band->backgroundColor(), themeColor());

        // Taken after the fallback, so the picture has to show the accent again and not the custom
        // colours set before.
        const QImage picture = LumoraQt::test::renderPainted(band);
        // A spot near the band's upper left corner, away from the centred texts, shows the bare
        // background.
        QVERIFY(LumoraQt::test::sameColor(picture.pixelColor(10, 3), themeColor(), 4));
        QVERIFY2(panelPixelsNear(picture, text) > 20, "the band's texts are not in the contrast colour");
    }

    // A picker's panel takes its role and its view's role as it is built, and its view is
    // polished before its parts; opened, the panel looks as it does once it and all on it are
    // fully repolished.
    void openedPanelsLookFullyRepolished_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("datePicker");
        QTest::addColumn<QString>("reset");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const bool date : {true, false}) {
                // Two themes, two pickers and three ways for the reset button make 12 rows. The
                // button may not exist until it is enabled, so each way brings it in at a
                // different point of the polishing.
                for (const char *reset : {"hidden", "enabled before opening", "enabled while open"})
                    QTest::addRow("%s %s reset %s", theme == Theme::Dark ? "dark" : "light", date ? "date" : "time",
                                  reset)
                        << int(theme) << date << QString::fromLatin1(reset);
            }
        }
    }
    void openedPanelsLookFullyRepolished()
    {
        QFETCH(int, theme);
        QFETCH(bool, datePicker);
        QFETCH(QString, reset);
        ThemeManager::instance()->setTheme(Theme(theme));
        QWidget window;
        window.resize(700, 800);
        QWidget *picker = nullptr;
        if (datePicker) {
            auto *date = new DatePicker(&window);
            date->setDate(QDate(2024, 3, 15));
            // False for the row that enables it while open too; that one switches it on only after
            // the click.
            date->setResetEnabled(reset == QLatin1String("enabled before opening"));
            picker = date;
        } else {
            auto *time = new TimePicker(&window);
            time->setTime(QTime(8, 30));
            time->setResetEnabled(reset == QLatin1String("enabled before opening"));
            picker = time;
        }
        picker->move(200, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(5, 5));
        // The picker is held as a plain QWidget, so the same flag that chose its type must choose
        // the cast.
        PickerPanel *panel = datePicker ? static_cast<DatePicker *>(picker)->panel()
                                        : static_cast<TimePicker *>(picker)->panel();
        QVERIFY(panel);
        QCOMPARE(panel->property("lqw").toString(), datePicker ? QStringLiteral("DatePickerPanel")
                                                               : QStringLiteral("TimePickerPanel"));
        // Unlike a PickerPanel built without a role, a picker's panel and its view share one.
        QCOMPARE(panel->view()->property("lqw").toString(), panel->property("lqw").toString());
        if (reset == QLatin1String("enabled while open"))
            panel->setResetEnabled(true);
        QCoreApplication::processEvents();
        // Must be taken first: the full repolish changes the widget itself, and after it the look
        // as opened is gone.
        const QImage opened = test::renderWidget(panel);
        QCOMPARE(opened, test::renderFullyRepolished(panel));
        delete panel;
    }

    // A column takes its rules from the panel's view, not from a sheet of its own; it looks as a
    // column carrying its role's sheet does, in both themes, built in the theme or switched to it,
    // with a row hovered or selected.
    void columnsLookAsWithTheirOwnSheet_data()
    {
        // Two themes, built or switched, three row states and two roles make 24 rows.
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("role");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const bool switched : {false, true}) {
                for (const char *row : {"plain", "hovered", "selected"}) {
                    for (const char *role : {"DatePickerPanel", "TimePickerPanel"})
                        QTest::addRow("%s %s %s %s", theme == Theme::Dark ? "dark" : "light",
                                      switched ? "switched" : "built", row, role)
                            << int(theme) << switched << QString::fromLatin1(row) << QString::fromLatin1(role);
                }
            }
        }
    }
    void columnsLookAsWithTheirOwnSheet()
    {
        QFETCH(int, theme);
        QFETCH(bool, switched);
        QFETCH(QString, row);
        QFETCH(QString, role);
        const Theme other = Theme(theme) == Theme::Dark ? Theme::Light : Theme::Dark;
        // A switched row is built in the other theme, so that the change further down has to
        // restyle a finished, visible panel.
        ThemeManager::instance()->setTheme(switched ? other : Theme(theme));
        auto *panel = new PickerPanel(role, nullptr);
        panel->addColumn(panelNumbers(0, 23), 80);
        // Left aligned, unlike the first column, so the comparison also covers a column with an
        // alignment of its own.
        panel->addColumn(panelNumbers(0, 59), 80, Qt::AlignLeft);
        panel->setValue({QStringLiteral("08"), QStringLiteral("30")});
        panel->exec(QPoint(200, 200), false);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        if (switched)
            ThemeManager::instance()->setTheme(Theme(theme));
        CycleListWidget *column = panel->column(1);
        QCoreApplication::processEvents();
        const QImage before = test::renderWidget(panel);
        if (row == QLatin1String("hovered")) {
            // Two rows below the current one lies outside the band but is still visible, as four
            // rows show on each side of the middle.
            const QPointF at = column->visualItemRect(column->item(column->currentCycleIndex() + 2)).center();
            QHoverEvent hover(QEvent::HoverMove, at, column->viewport()->mapToGlobal(at), at);
            // Goes to the viewport, since that is the widget on which an item view receives hover
            // events.
            QCoreApplication::sendEvent(column->viewport(), &hover);
        } else if (row == QLatin1String("selected")) {
            column->item(column->currentCycleIndex() + 1)->setSelected(true);
        }
        QCoreApplication::processEvents();
        const QImage shared = test::renderWidget(panel);
        // The row's state shows, so the comparison below covers its rules.
        QCOMPARE(shared != before, row != QLatin1String("plain"));
        for (CycleListWidget *each : panel->listWidgets()) {
            QVERIFY(each->styleSheet().isEmpty());
            QCOMPARE(each->property("lqw").toString(), QStringLiteral("CycleListWidget"));
            // Gives the column the very sheet it was doing without, so the next picture shows what
            // the panel's shared rules have to match.
            LumoraStyleSheet::setRole(each, QStringLiteral("CycleListWidget"));
            QVERIFY(!each->styleSheet().isEmpty());
        }
        QCoreApplication::processEvents();
        // The picture without own sheets was saved earlier, so both comparisons are made against
        // the look before the columns were changed.
        QCOMPARE(shared, test::renderWidget(panel));
        QCOMPARE(shared, test::renderFullyRepolished(panel));
        delete panel;
    }

    // A face looks, pressed, released or disabled while pressed, as it does once it and its
    // buttons are fully repolished: with a date or time or none, hovered or not, in both themes,
    // and with a custom sheet that gives pressed buttons a look of their own.
    void faceLooksFullyRepolishedThroughAPress_data()
    {
        // Five switches and three steps make 2 * 2 * 2 * 2 * 2 * 3 = 96 rows.
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("datePicker");
        QTest::addColumn<bool>("value");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("step");
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const bool date : {true, false}) {
                for (const bool value : {true, false}) {
                    for (const bool hovered : {false, true}) {
                        for (const bool custom : {false, true}) {
                            for (const char *step : {"pressed", "released", "disabled while pressed"})
                                QTest::addRow("%s %s %s %s %s %s", theme == Theme::Dark ? "dark" : "light",
                                              date ? "date" : "time", value ? "value" : "no value",
                                              hovered ? "hovered" : "away", custom ? "custom" : "kit", step)
                                    << int(theme) << date << value << hovered << custom << QString::fromLatin1(step);
                        }
                    }
                }
            }
        }
    }
    void faceLooksFullyRepolishedThroughAPress()
    {
        QFETCH(int, theme);
        QFETCH(bool, datePicker);
        QFETCH(bool, value);
        QFETCH(bool, hovered);
        QFETCH(bool, custom);
        QFETCH(QString, step);
        ThemeManager::instance()->setTheme(Theme(theme));
        QWidget window;
        window.resize(500, 200);
        QWidget *picker = nullptr;
        if (datePicker) {
            auto *date = new DatePicker(&window);
            if (value)
                date->setDate(QDate(2024, 3, 15));
            picker = date;
        } else {
            auto *time = new TimePicker(&window);
            if (value)
                time->setTime(QTime(8, 30));
            picker = time;
        }
        if (custom) {
            // Needs the pressed property on both the frame and the button, so the colour appears
            // only when a press restyles the buttons as well. The :enabled part takes it away
            // again in the step that disables the picker.
            const QString rule = QStringLiteral("QFrame[pressed=\"true\"] QPushButton#pickerButton[pressed=\"true\"]:enabled { color: rgb(200, 30, 40); }");
            LumoraStyleSheet::setCustomStyleSheet(picker, rule, rule);
        }
        picker->move(20, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (hovered) {
            // Sent by hand, so the hovered look does not depend on where the real mouse pointer
            // is.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), picker->mapToGlobal(QPointF(2, 2)));
            QCoreApplication::sendEvent(picker, &enter);
        }
        QCoreApplication::processEvents();
        const QImage before = test::renderWidget(picker);
        QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(5, 5));
        if (step == QLatin1String("released"))
            QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(-5, 5));
        else if (step == QLatin1String("disabled while pressed"))
            picker->setEnabled(false);
        QCoreApplication::processEvents();
        const QImage face = test::renderWidget(picker);
        if (step == QLatin1String("released"))
            QCOMPARE(face, before);
        QCOMPARE(face, test::renderFullyRepolished(picker));
    }


    // Items set again as they are leave a column, shown or not, as a rebuild does: the same
    // choice, row, scroll and reports.
    void sameItemsLeaveTheColumnAsARebuild_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("not shown, chosen") << false << QStringLiteral("15");
        QTest::newRow("not shown, nothing chosen") << false << QString();
        QTest::newRow("shown, chosen") << true << QStringLiteral("15");
    }
    void sameItemsLeaveTheColumnAsARebuild()
    {
        QFETCH(bool, shown);
        QFETCH(QString, chosen);
        const QStringList days = panelNumbers(1, 31);
        // Gathers what a rebuild could disturb: items, chosen text, current index, scroll position
        // and the number of rows, which in a cycling column can differ from the number of items.
        const auto state = [](PickerPanel &panel) {
            CycleListWidget *column = panel.column(1);
            return QVariantList{panel.columnItems(1), panel.columnValue(1), column->currentCycleIndex(),
                                column->verticalScrollBar()->value(), column->count()};
        };
        QList<QVariantList> states;
        QList<QList<QVariantList>> reports;
        // The first round sets the same items through the panel, the second forces a rebuild. Each
        // has a fresh panel, so neither round sees traces of the other.
        for (const bool rebuilt : {false, true}) {
            PickerPanel panel;
            panel.addColumn(panelNumbers(1, 12), 80);
            panel.addColumn(days, 80);
            if (!chosen.isEmpty())
                panel.setColumnValue(1, chosen);
            if (shown) {
                panel.exec(QPoint(200, 200), false);
                QVERIFY(QTest::qWaitForWindowExposed(&panel));
            }
            // Listens only from here on, so choosing "15" and opening the panel are not part of
            // the reports compared.
            QSignalSpy changed(&panel, &PickerPanel::columnValueChanged);
            if (rebuilt) {
                // What the panel did before it knew the items: rebuild, then choose again.
                const QString current = panel.columnValue(1);
                panel.column(1)->setItems(days);
                // With nothing chosen the rebuild settles on the last item, "31", so setting equal
                // items must end there too and cannot simply do nothing.
                panel.setColumnValue(1, current.isEmpty() ? days.last() : current);
            } else {
                panel.setColumnItems(1, days);
            }
            states.append(state(panel));
            // Copied out because the spy ends with this round of the loop.
            reports.append(QList<QVariantList>(changed.cbegin(), changed.cend()));
        }
        QCOMPARE(states.at(0), states.at(1));
        QCOMPARE(reports.at(0), reports.at(1));
    }

    // The reset button, built when first enabled or asked for, sits between confirm and cancel
    // in the row, the focus chain and the stacking order, as one built with the panel did.
    void resetButtonTakesItsPlaces_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("asked for") << QStringLiteral("asked for");
        QTest::newRow("enabled before opening") << QStringLiteral("enabled before opening");
        QTest::newRow("enabled while open") << QStringLiteral("enabled while open");
    }
    void resetButtonTakesItsPlaces()
    {
        QFETCH(QString, when);
        std::unique_ptr<PickerPanel> panel(timePanel());
        // The three rows reach the button at different times: here before the panel is shown,
        // below once it is open, or else only when resetButton() is called.
        if (when == QLatin1String("enabled before opening"))
            panel->setResetEnabled(true);
        panel->exec(QPoint(200, 200), false);
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        if (when == QLatin1String("enabled while open"))
            panel->setResetEnabled(true);
        TransparentToolButton *reset = panel->resetButton();
        QVERIFY(reset);
        // Asking for the button builds it but does not switch it on, so it stays hidden until
        // setResetEnabled(true).
        QCOMPARE(panel->isResetEnabled(), when != QLatin1String("asked for"));
        QCOMPARE(reset->isVisible(), when != QLatin1String("asked for"));
        // A second request returns the same button and does not add another to the row.
        QCOMPARE(panel->resetButton(), reset);
        QHBoxLayout *row = panel->buttonLayout();
        QCOMPARE(row->count(), 3);
        QCOMPARE(row->itemAt(0)->widget(), panel->yesButton());
        QCOMPARE(row->itemAt(1)->widget(), reset);
        QCOMPARE(row->itemAt(2)->widget(), panel->cancelButton());
        QCOMPARE(reset->parentWidget(), panel->view());
        // The expected tab order: confirm, reset, cancel, then the columns from left to right. A
        // button built late would otherwise come last in the focus chain.
        QList<QWidget *> parts{panel->yesButton(), reset, panel->cancelButton()};
        for (CycleListWidget *column : panel->listWidgets())
            parts.append(column);
        QCOMPARE(test::focusOrderOf(parts), parts);
        // The order of children is also the stacking order, with later widgets above earlier ones,
        // so a late button must be moved within this list as well as in the layout.
        const QObjectList children = panel->view()->children();
        QVERIFY(children.indexOf(panel->yesButton()) < children.indexOf(reset));
        // Directly before cancel, with nothing in between, while confirm only has to come
        // somewhere earlier.
        QCOMPARE(children.indexOf(reset) + 1, children.indexOf(panel->cancelButton()));
        QVERIFY(children.indexOf(panel->cancelButton()) < children.indexOf(panel->column(0)));
    }

};

TMSL_TEST_MAIN(TstPickerBase)
#include "tst_picker_base.moc"

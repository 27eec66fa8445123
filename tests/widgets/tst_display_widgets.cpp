// The numeric display and the LED lamp: formatting, colour ranges and thresholds, the badge style,
// value-text mappings, binding states, blinking, lamp sizes and painting, and a reading that
// arrives from a device on loopback.
#include "widgets/display_widgets.h"

#include "core/logic/binding.h"
#include "kit/label/label.h"
#include "kit/notice/info_badge.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/cached_layer.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Status = HmiWidget::BindingStatus;

// The colours the tests expect. Green and red match the range tables; the greys mark a missing,
// waiting or expired reading, one for the light theme and one for the dark.
const QColor kGreen(QStringLiteral("#00AA00"));
const QColor kRed(QStringLiteral("#D13438"));
const QColor kLightGrey(QStringLiteral("#909090"));
const QColor kDarkGrey(QStringLiteral("#8a8a8a"));

// Open below 80 green, red from 80 on.
QJsonArray greenBelow80ThenRed()
{
    // The first range has no min and so is open below. A min belongs to its own range: 79.99 is
    // green, 80 is red.
    return QJsonArray{QJsonObject{{"color", "#00AA00"}}, QJsonObject{{"min", 80}, {"color", "#D13438"}}};
}

// A widget placed on a shown canvas as a project places it: its size is its own, not its layout's.
template <class Widget>
struct Placed {
    // Owns the widget too, as its Qt parent. The raw pointer beside it is valid only while the
    // canvas lives, so a Placed has to be kept for as long as its widget is used.
    std::unique_ptr<QWidget> canvas;
    Widget *widget = nullptr;

    Widget *get() const { return widget; }
    Widget *operator->() const { return widget; }
    // Explicit, so it serves conditions and QVERIFY without turning into a number elsewhere.
    explicit operator bool() const { return widget != nullptr; }
};

// Builds a widget by its type name on a canvas of its own and waits until the window is on screen.
// A widget of another class, or a window not exposed in time, gives an empty Placed, which the
// tests catch with QVERIFY. The canvas built so far is then deleted together with its child.
template <class Widget>
Placed<Widget> place(const char *type, const QJsonObject &properties, QSize size)
{
    Placed<Widget> placed;
    placed.canvas = std::make_unique<QWidget>();
    placed.canvas->resize(800, 600);
    HmiWidget *built = buildHmiWidget(QString::fromLatin1(type), properties, placed.canvas.get(), {});
    // If built is null the cast gives null as well, so one check covers that and a wrong class.
    placed.widget = dynamic_cast<Widget *>(built);
    if (!placed.widget)
        return {};
    // The canvas has no layout, so nothing there overrides this size. Setting it before show()
    // lets the first paint use the tested size.
    placed.widget->resize(size);
    placed.canvas->show();
    // isVisible() is true only when the ancestors are shown too, so the window has to be up before
    // a test asks for it.
    if (!QTest::qWaitForWindowExposed(placed.canvas.get()))
        return {};
    return placed;
}

Placed<NumericDisplayWidget> display(const QJsonObject &properties, QSize size = QSize(200, 140))
{
    return place<NumericDisplayWidget>("NumericDisplay", properties, size);
}

QLabel *valueLabel(QWidget *widget)
{
    return widget->findChild<QLabel *>(QStringLiteral("numericDisplayValue"));
}

// Null until a display has needed the line. Once made it is hidden rather than removed, so tests
// check isHidden() after a property change.
QLabel *thresholds(QWidget *widget)
{
    return widget->findChild<QLabel *>(QStringLiteral("numericDisplayThresholds"));
}

// Null until the badge style is first used. The badge is a QLabel too, so lists of QLabel children
// include it.
LumoraQt::InfoBadge *badge(QWidget *widget)
{
    return widget->findChild<LumoraQt::InfoBadge *>(QStringLiteral("numericDisplayBadge"));
}

// The colour the value label's sheet gives its text, the same for both themes.
QColor valueColour(QWidget *widget)
{
    auto *label = qobject_cast<LumoraQt::LumoraLabelBase *>(valueLabel(widget));
    // A missing label, or colours that differ between the themes, give an invalid colour. It
    // equals none of the expected ones and so fails the comparison.
    if (!label || label->lightColor() != label->darkColor())
        return QColor();
    // QColor compares its colour spec and 16-bit channels. The round trip through rgba() gives
    // plain 8-bit RGB, which can equal the constants written as hex strings.
    return QColor::fromRgba(label->lightColor().rgba());
}

// The width a line of text has between the layout margins at the widget's current size. A widget
// narrower than its margins counts as 0.
int availableWidth(QWidget *widget)
{
    const QMargins margins = widget->layout()->contentsMargins();
    return std::max(0, widget->contentsRect().width() - margins.left() - margins.right());
}

Placed<LedWidget> led(const QJsonObject &properties, QSize size = QSize(140, 30))
{
    return place<LedWidget>("LEDIndicator", properties, size);
}

QLabel *ledLabel(QWidget *widget)
{
    return widget->findChild<QLabel *>();
}

QTimer *blinkTimer(QWidget *widget)
{
    return widget->findChild<QTimer *>(QStringLiteral("ledBlinkTimer"));
}

// Five states; 3 is dark, 1 blinks slowly, 2 fast, 4 steadily, 5 has no effect.
QJsonObject multiState()
{
    // A line of textList reads value=text|colour. The effects are keyed by the same values, and
    // stateValue is what the lamp shows while unbound.
    return QJsonObject{{"stateMode", "多状态"},
                       {"textList", "1=运行|#00AA00\n2=故障|#D13438\n3=停机|#2060F0\n4=待机|#00AA00\n5=手动|#9B51E0"},
                       {"ledEffects", QJsonObject{{"1", "slow"}, {"2", "fast"}, {"3", "off"}, {"4", "steady"}}},
                       {"stateValue", "1"}};
}

// The pixel in the middle of the lamp (label on the right or hidden).
QColor lampPixel(LedWidget *widget)
{
    // Works out the lamp's centre from its diameter, so it has to follow a change in how the lamp
    // is placed. With a diameter of 18 on 300 × 60, glow is min(30, 14.04) = 14.04 and x is
    // max(15.04, 12) = 15.04, so the pixel read is (15, 30).
    const double d = widget->lampDiameter();
    const bool hidden = widget->properties().value("labelPosition").toString() == QStringLiteral("隐藏");
    const double glow = std::min(std::min(widget->width(), widget->height()) * 0.5, d * 0.78);
    const double x = hidden ? widget->width() * 0.5 : std::max(glow + 1, d * 0.5 + 3);
    // The grab paints the widget at this moment and so catches the current blink phase. Column and
    // row are image pixels at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(int(x), widget->height() / 2);
}

bool isGrey(const QColor &colour)
{
    // Both comparisons are needed: yellow has equal red and green and differs only in blue.
    // #909090 differs by 0 and passes; #00AA00 differs by 170 and does not.
    return std::abs(colour.red() - colour.green()) < 12 && std::abs(colour.green() - colour.blue()) < 12;
}

} // namespace

// The tests look at the widgets from outside: child labels and the timer are mostly found by
// object name, colours through the label or a grabbed pixel. Renaming a child object breaks the
// helpers above even if the widget still works.
class TstDisplayWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Runs before each function and each data row. Accent and light theme are fixed here
        // because many expected colours, #0078D4 and the light grey among them, depend on them.
        LumoraQt::test::resetKit();
        LumoraQt::ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#0078D4")));
        setKitTheme(false);
    }

    // ---- Numeric display ----

    void theDisplayFormatsTheValueItself_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");

        QTest::newRow("hex") << "十六进制(HEX)" << "自动" << QVariant(255) << "0xFF";
        // Binary is padded to eight digits: 5 is 101, shown as 00000101. Hex is padded to two, as
        // 12 shown as 0x0C proves further down.
        QTest::newRow("binary") << "二进制(BIN)" << "自动" << QVariant(5) << "0b00000101";
        // A text that is not a number passes through the hex format unchanged.
        QTest::newRow("text under hex") << "十六进制(HEX)" << "自动" << QVariant("abc") << "abc";
        QTest::newRow("bool") << "自动" << "自动" << QVariant(true) << "True";
        QTest::newRow("decimals") << "自动" << "2" << QVariant(25.256) << "25.26";
        QTest::newRow("no value") << "自动" << "自动" << QVariant() << "—";
        // NaN is a double and not a null QVariant, so it needs a row of its own; both end as a
        // dash.
        QTest::newRow("not finite") << "自动" << "自动" << QVariant(std::nan("")) << "—";
    }
    void theDisplayFormatsTheValueItself()
    {
        QFETCH(QString, format);
        QFETCH(QString, decimals);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);

        auto widget = display(QJsonObject{{"displayFormat", format}, {"decimals", decimals}});
        QVERIFY(widget);
        widget->applyBoundValue(value, BindingEntry());
        QCOMPARE(valueLabel(widget.get())->text(), shown);
        // Without colour ranges the accent stays even for the dash. With ranges, tested below, a
        // missing number turns grey.
        QCOMPARE(valueColour(widget.get()), QColor(QStringLiteral("#0078D4")));
    }

    void theDesignCanvasShowsTheValueProperty()
    {
        auto widget = display(QJsonObject{{"value", 12}, {"displayFormat", "十六进制(HEX)"}});
        QVERIFY(widget);
        // No context is attached, so the value property is shown, and it goes through the display
        // format like a bound value.
        QCOMPARE(valueLabel(widget.get())->text(), QStringLiteral("0x0C"));
        // A search without a name finds the first label, which is the title. The properties set
        // none, so this is its default text.
        QCOMPARE(widget->findChild<QLabel *>()->text(), QStringLiteral("温度"));
    }

    void anAttachedDisplayKeepsItsBoundValueThroughPropertyChanges()
    {
        // Declared before the widget and so destroyed after it: if a comparison fails before
        // detach(), the widget still dies while its context is alive.
        RuntimeContext context;
        auto widget = display(QJsonObject{{"value", 1}});
        QVERIFY(widget);
        widget->attach(&context);
        widget->applyBoundValue(42.5, BindingEntry());
        // These properties carry a value of 1, which must not replace the 42.5 received while
        // attached.
        widget->setProperties(QJsonObject{{"value", 1}, {"unit", "V"}});
        QCOMPARE(valueLabel(widget.get())->text(), QStringLiteral("42.5"));
        widget->detach();
        // The same properties again, now without a context, bring the property's own value back.
        widget->setProperties(QJsonObject{{"value", 1}, {"unit", "V"}});
        QCOMPARE(valueLabel(widget.get())->text(), QStringLiteral("1"));
    }

    void colourRangesColourTheReadingByItsOwnValue_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");

        // "80" would fall in the red range while 79.6 is green.
        QTest::newRow("rounded across the threshold") << QVariant(79.6) << Status::Live << "79.6" << kGreen;
        QTest::newRow("at the threshold") << QVariant(80) << Status::Live << "80" << kRed;
        // With ranges, a text that is not a number has no range to fall in, so it becomes a grey
        // dash, bound or not. Without ranges the text abc was kept above.
        QTest::newRow("no number") << QVariant("x") << Status::Live << "—" << kLightGrey;
        QTest::newRow("no number unbound") << QVariant("x") << Status::Unbound << "—" << kLightGrey;
        QTest::newRow("no value") << QVariant() << Status::Live << "—" << kLightGrey;
        QTest::newRow("not finite") << QVariant(qInf()) << Status::Live << "—" << kLightGrey;
        // 85 would be red while live. Expired, it keeps its text, so the last value can still be
        // read, and loses its colour.
        QTest::newRow("expired keeps the text") << QVariant(85.0) << Status::Expired << "85" << kLightGrey;
    }
    void colourRangesColourTheReadingByItsOwnValue()
    {
        QFETCH(QVariant, value);
        QFETCH(Status, status);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);

        auto widget = display(QJsonObject{{"decimals", "0"}, {"colorRanges", greenBelow80ThenRed()}});
        QVERIFY(widget);
        // Set before the value, so that applying the value already works with the tested status.
        widget->setBindingStatus(status);
        widget->applyBoundValue(value, BindingEntry());
        QCOMPARE(valueLabel(widget.get())->text(), shown);
        QCOMPARE(valueColour(widget.get()), colour);
    }

    void theThresholdsListTheBoundsWithTheUnit()
    {
        // The spaces around the unit are dropped in the marker, which reads ≥80°C. The range open
        // below has no bound and gets no marker.
        auto widget = display(QJsonObject{{"unit", " °C "}, {"colorRanges", greenBelow80ThenRed()}}, QSize(200, 160));
        QVERIFY(widget);
        // Property changes keep this label and alter it, so the pointer is used again after
        // setProperties.
        QLabel *label = thresholds(widget.get());
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("阈值 ≥80°C"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(widget->toolTip(), QStringLiteral("阈值 ≥80°C"));
        QCOMPARE(widget->accessibleDescription(), QStringLiteral("阈值 ≥80°C"));
        QCOMPARE(label->accessibleName(), QStringLiteral("阈值 ≥80°C"));

        // Unparsable ranges are no ranges: no markers, the accent colour.
        widget->setProperties(QJsonObject{{"colorRanges", QJsonArray{QJsonObject{{"min", "x"}, {"color", "red"}}}}});
        QVERIFY(label->isHidden());
        QCOMPARE(widget->toolTip(), QString());
        QCOMPARE(valueColour(widget.get()), QColor(QStringLiteral("#0078D4")));
    }

    void thresholdsThatDoNotFitShowTheLeadingMarkers()
    {
        QJsonArray ranges{QJsonObject{{"color", "#00AA00"}}};
        for (int bound : {10, 20, 30, 40, 50})
            ranges.append(QJsonObject{{"min", bound}, {"color", "#D13438"}});
        // Five markers are too many for one line at 150 px, which forces the cut tested here.
        auto widget = display(QJsonObject{{"unit", "°C"}, {"colorRanges", ranges}}, QSize(150, 160));
        QVERIFY(widget);
        QLabel *label = thresholds(widget.get());
        const QString tip = widget->toolTip();
        // The tooltip lists all five bounds, whatever the line has room for.
        QCOMPARE(tip, QStringLiteral("阈值 ≥10°C · ≥20°C · ≥30°C · ≥40°C · ≥50°C"));
        QVERIFY(label->isVisible());
        const QString shown = label->text();
        QVERIFY2(shown.endsWith(" …"), qPrintable(shown));
        QVERIFY2(shown.startsWith("阈值 ≥10°C"), qPrintable(shown));
        // Removes the space and the ellipsis. What is left has to be followed by a separator in
        // the full text, which proves that the cut falls between two markers and not inside one.
        const QString leading = shown.chopped(2);
        QVERIFY(tip.startsWith(leading + " · "));
        const QFontMetrics metrics(label->font());
        QVERIFY(metrics.horizontalAdvance(shown) <= availableWidth(widget.get()));
        // One marker more would not have fitted.
        const QString next = tip.left(tip.indexOf(" · ", leading.size() + 3));
        // The search for next starts three characters on, past the separator: after ≥10°C alone it
        // would be ≥10°C · ≥20°C. If only the last marker is missing, indexOf gives -1 and left()
        // returns the whole text.
        QVERIFY(metrics.horizontalAdvance(next + " …") > availableWidth(widget.get()));

        // Too low for a fourth line.
        widget->resize(150, 60);
        QVERIFY(label->isHidden());
        // Hiding the line for lack of height does not cost the user the bounds; they stay in the
        // tooltip.
        QCOMPARE(widget->toolTip(), tip);
    }

    void longReadingsShrinkDownToEightPixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("fits when shrunk") << 160;
        // At 40 px the 14 characters do not fit even at the smallest size, so the full text moves
        // to the tooltip.
        QTest::newRow("too long even at 8 px") << 40;
    }
    void longReadingsShrinkDownToEightPixels()
    {
        QFETCH(int, width);

        const QString text = QStringLiteral("1234567.890123");
        // Ranges switch the fitting on. The end of this test shows that without them the
        // configured size is left alone.
        auto widget = display(QJsonObject{{"fontSize", 28}, {"colorRanges", greenBelow80ThenRed()}}, QSize(width, 140));
        QVERIFY(widget);
        widget->applyBoundValue(text, BindingEntry());
        QLabel *label = valueLabel(widget.get());
        QCOMPARE(label->text(), text);
        QVERIFY(label->font().bold());
        const int pixelSize = label->font().pixelSize();
        QVERIFY(pixelSize >= 8 && pixelSize < 28);
        const int available = availableWidth(widget.get());
        // Measured with the font the label ended up with, so the branch taken follows the real
        // result.
        const bool fits = QFontMetrics(label->font()).horizontalAdvance(text) <= available;
        if (fits) {
            QCOMPARE(label->toolTip(), QString());
            QFont larger = label->font();
            larger.setPixelSize(28);
            // Proves that shrinking was needed: at the configured 28 px the text is wider than the
            // space.
            QVERIFY(QFontMetrics(larger).horizontalAdvance(text) > available);
        } else {
            QCOMPARE(pixelSize, 8);
            QCOMPARE(label->toolTip(), text);
        }
        // Ties each row to its branch, so an unusually narrow or wide font cannot turn both rows
        // into the same check.
        QCOMPARE(fits, width == 160);

        // Without ranges the configured size stays.
        widget->setProperties(QJsonObject{{"fontSize", 28}});
        QCOMPARE(label->font().pixelSize(), 28);
        QCOMPARE(label->toolTip(), QString());
        QCOMPARE(label->minimumHeight(), 0);
    }

    void theBadgeStyleShowsAPillTintedByTheReading()
    {
        auto widget = display(QJsonObject{{"displayStyle", "状态徽标"}, {"title", ""}, {"unit", ""}});
        QVERIFY(widget);
        LumoraQt::InfoBadge *pill = badge(widget.get());
        QVERIFY(pill->isVisible());
        QVERIFY(valueLabel(widget.get())->isHidden());
        const QLabel *noThresholds = thresholds(widget.get());
        QVERIFY(!noThresholds || noThresholds->isHidden());
        // The first entry is the title. The later property changes work on these same labels, so
        // the pointers stay good for the rest of the test.
        const QList<QLabel *> captions = widget->findChildren<QLabel *>();
        QCOMPARE(captions.first()->isHidden(), true); // the empty title
        // The hidden value label still receives the text, so the helpers that read it also work in
        // badge style.
        QCOMPARE(pill->text(), valueLabel(widget.get())->text());
        QCOMPARE(pill->margin(), 3);
        QCOMPARE(pill->minimumHeight(), 22);
        QCOMPARE(qobject_cast<QBoxLayout *>(widget->layout())->direction(), QBoxLayout::LeftToRight);
        QCOMPARE(widget->layout()->spacing(), 6);
        // White with 12 % of the accent #0078D4: red 255 − 0.12 × 255 = 224.4 gives E0, green
        // 238.8 gives EF and blue 249.84 gives FA.
        QCOMPARE(pill->lightBackgroundColor(), QColor(QStringLiteral("#E0EFFA")));
        QCOMPARE(pill->darkBackgroundColor(), QColor(QStringLiteral("#223A4D")));
        auto *sheets = LumoraQt::StyleSheetManager::instance();
        // The sheet holds colour names in lower case, as QColor::name() writes them, so the search
        // text is lower case too.
        QVERIFY(sheets->customStyleSheet(pill, LumoraQt::Theme::Light).contains("color: #0078d4;"));
        // Without ranges the dark sheet uses a lightened accent, while the light sheet uses the
        // accent itself.
        const QString lighter = QColor(QStringLiteral("#0078D4")).lighter(160).name();
        QVERIFY(sheets->customStyleSheet(pill, LumoraQt::Theme::Dark).contains("color: " + lighter + ";"));

        // Title and unit appear once they have a text; with ranges the dark text is the colour itself.
        widget->setProperties(QJsonObject{{"displayStyle", "状态徽标"}, {"title", "T"}, {"unit", "V"}, {"value", 90},
                                          {"colorRanges", greenBelow80ThenRed()}});
        QVERIFY(captions.first()->isVisible());
        QCOMPARE(pill->text(), QStringLiteral("90"));
        // 90 lies in the range from 80 on, hence red.
        QVERIFY(sheets->customStyleSheet(pill, LumoraQt::Theme::Dark).contains("color: #d13438;"));
        // The badge style keeps the thresholds line hidden even though ranges are set.
        QVERIFY(thresholds(widget.get())->isHidden());

        // Going back has to undo what the badge style changed: the layout direction and which of
        // the two labels is visible.
        widget->setProperties(QJsonObject{{"displayStyle", "数值"}});
        QCOMPARE(qobject_cast<QBoxLayout *>(widget->layout())->direction(), QBoxLayout::TopToBottom);
        QVERIFY(pill->isHidden());
        QVERIFY(valueLabel(widget.get())->isVisible());
    }

    void enumerationsMapValuesToTextsAndColours_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QColor>("colour");

        const QJsonObject own{{"displayFormat", "枚举"}, {"textList", "1=运行|#00AA00\n2=停止"}};
        QJsonObject named = own;
        // QJsonObject copies behave as values, so each insert changes that copy alone and own
        // stays as written.
        named.insert("enumTable", "states");
        QJsonObject withUnknownText = own;
        withUnknownText.insert("unknownText", "?");
        QJsonObject badColour = own;
        badColour.insert("unknownColor", "not a colour");

        QTest::newRow("known") << own << QVariant(1) << Status::Live << "运行" << kGreen;
        QTest::newRow("known as text") << own << QVariant("1") << Status::Live << "运行" << kGreen;
        // An entry without a colour falls back to the accent.
        QTest::newRow("known without colour") << own << QVariant(2) << Status::Live << "停止"
                                              << QColor(QStringLiteral("#0078D4"));
        // 7 has no entry. With an own list the raw value is shown, a named table wraps it in the
        // unknown note, and a set unknownText replaces the whole text. The colour is red in each
        // of these cases.
        QTest::newRow("unknown number") << own << QVariant(7) << Status::Live << "7" << kRed;
        QTest::newRow("unknown, named table") << named << QVariant(7) << Status::Live << "未知状态（7）" << kRed;
        QTest::newRow("text, unknown text") << withUnknownText << QVariant("RUN") << Status::Live << "?" << kRed;
        QTest::newRow("text, named table") << named << QVariant("RUN") << Status::Live << "未知状态（RUN）" << kRed;
        QTest::newRow("unparsable unknown colour") << badColour << QVariant(7) << Status::Live << "7"
                                                   << QColor(QStringLiteral("#0078D4"));
        // With a named table the status text takes the place of the mapped text while waiting or
        // expired. An own list, in the last row, keeps its mapped text while waiting and just
        // turns grey.
        QTest::newRow("waiting, named table") << named << QVariant(1) << Status::Waiting << "待采集" << kLightGrey;
        QTest::newRow("expired, named table") << named << QVariant(1) << Status::Expired << "数据已过期" << kLightGrey;
        QTest::newRow("waiting, own mapping") << own << QVariant(1) << Status::Waiting << "运行" << kLightGrey;
    }
    void enumerationsMapValuesToTextsAndColours()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, value);
        QFETCH(Status, status);
        QFETCH(QString, shown);
        QFETCH(QColor, colour);

        auto widget = display(properties);
        QVERIFY(widget);
        // The tables are not part of the widget's properties. They are handed over before the
        // value, so that enumTable can be resolved when the value is applied.
        widget->setEnumTables(QJsonObject{{"states", "1=运行|#00AA00\n2=停止"}});
        widget->setBindingStatus(status);
        widget->applyBoundValue(value, BindingEntry());
        QCOMPARE(valueLabel(widget.get())->text(), shown);
        QCOMPARE(valueColour(widget.get()), colour);
        // The enumeration format has no unit, the caption after the value.
        const QList<QLabel *> labels = widget->findChildren<QLabel *>();
        // Relies on the order of the children: as long as no badge was made, the unit follows the
        // value directly.
        QVERIFY(labels.at(labels.indexOf(valueLabel(widget.get())) + 1)->isHidden());
    }

    void aThemeSwitchRecomputesTheColours()
    {
        auto widget = display(QJsonObject{{"displayStyle", "状态徽标"}});
        QVERIFY(widget);
        // A waiting display is grey in both themes but not the same grey, so a colour kept from
        // before the switch would be noticed.
        widget->setBindingStatus(Status::Waiting);
        QCOMPARE(valueColour(widget.get()), kLightGrey);
        setKitTheme(true);
        QCOMPARE(valueColour(widget.get()), kDarkGrey);
        // White with 12 % of #8a8a8a.
        QCOMPARE(badge(widget.get())->lightBackgroundColor(), QColor(QStringLiteral("#F1F1F1")));

        setKitTheme(false);
        widget->setBindingStatus(Status::Live);
        LumoraQt::ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#ff4400")));
        // The reading takes the new accent at once, without a new value being applied.
        QCOMPARE(valueColour(widget.get()), QColor(QStringLiteral("#ff4400")));

        // The kit's restyle keeps the value's size and weight.
        auto fitted = display(QJsonObject{{"fontSize", 40}, {"value", 75}, {"colorRanges", greenBelow80ThenRed()}});
        QVERIFY(fitted);
        setKitTheme(true);
        // Lets posted style and layout events run, so that a late restyle would still be seen by
        // the font checks.
        QApplication::processEvents();
        QCOMPARE(valueLabel(fitted.get())->font().pixelSize(), 40);
        QVERIFY(valueLabel(fitted.get())->font().bold());
        // 75 is below 80, and a range colour does not change with the theme.
        QCOMPARE(valueColour(fitted.get()), kGreen);
    }

    // Made once needed, the badge and the thresholds line stand where a display made with them has
    // them: the badge between value and unit, the thresholds right after the unit, in the layout and
    // in stacking order.
    void laterLabelsTakeTheirPlaces()
    {
        // Starts without badge and thresholds, so the next property change has to insert both
        // among labels that already exist.
        auto widget = display(QJsonObject{{"unit", "V"}}, QSize(200, 160));
        QVERIFY(widget);
        widget->setProperties(
            QJsonObject{{"unit", "V"}, {"displayStyle", "状态徽标"}, {"colorRanges", greenBelow80ThenRed()}});
        QLabel *value = valueLabel(widget.get());
        QLabel *pill = badge(widget.get());
        QLabel *marks = thresholds(widget.get());
        QVERIFY(pill);
        QVERIFY(marks);
        const auto *box = qobject_cast<QBoxLayout *>(widget->layout());
        QVERIFY(box);
        // The order is value, badge, unit, thresholds, at offsets 0, 1, 2 and 3 from the value.
        const int at = box->indexOf(value);
        QCOMPARE(box->indexOf(pill), at + 1);
        QCOMPARE(box->indexOf(marks), at + 3);
        // Direct children are listed in stacking order, later ones on top. Other tests rely on the
        // same order when they take the first label or the one after the value.
        const QList<QLabel *> stacked = widget->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        const qsizetype below = stacked.indexOf(value);
        QCOMPARE(stacked.indexOf(pill), below + 1);
        QCOMPARE(stacked.indexOf(marks), below + 3);
        // Whatever stands at offset 2 in the layout has to be the same widget in stacking order;
        // this is the unit.
        QCOMPARE(box->itemAt(at + 2)->widget(), stacked.at(below + 2));
    }

    void deviceTextsAreShownAsWritten()
    {
        // By default QLabel detects tags and draws them as rich text, so without the plain format
        // these texts would appear bold or italic instead of as written.
        auto widget = display(QJsonObject{{"title", "<b>t</b>"}, {"unit", "<i>u</i>"}});
        QVERIFY(widget);
        widget->applyBoundValue(QStringLiteral("<b>x</b>"), BindingEntry());
        const QList<QLabel *> labels = widget->findChildren<QLabel *>();
        // Title, value and unit. Badge and thresholds line do not exist yet; with them the count
        // below is 5.
        QCOMPARE(labels.size(), 3);
        for (QLabel *label : labels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(valueLabel(widget.get())->text(), QStringLiteral("<b>x</b>"));

        // The badge and the thresholds line, made once needed, too.
        widget->setProperties(QJsonObject{{"title", "<b>t</b>"}, {"unit", "<i>u</i>"}, {"displayStyle", "状态徽标"},
                                          {"colorRanges", greenBelow80ThenRed()}});
        const QList<QLabel *> all = widget->findChildren<QLabel *>();
        QCOMPARE(all.size(), 5);
        for (QLabel *label : all)
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // ---- LED lamp ----

    void anOnOffLampBlinksOnlyWhileOn()
    {
        // With the label hidden the lamp sits in the middle of 60 × 60, where lampPixel reads
        // column 30, row 30.
        auto widget = led(QJsonObject{{"blink", true}, {"color", "red"}, {"labelPosition", "隐藏"}}, QSize(60, 60));
        QVERIFY(widget);
        QTimer *timer = blinkTimer(widget.get());
        QVERIFY(timer);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        // Unbound, the lamp follows "on" (true by default) and blinks.
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 450);

        widget->setBindingStatus(Status::Live);
        widget->applyBoundValue(QStringLiteral("0"), BindingEntry());
        QVERIFY(!timer->isActive());
        // Off, the body is grey although the configured colour is red.
        QVERIFY(isGrey(lampPixel(widget.get())));

        widget->applyBoundValue(QStringLiteral("1"), BindingEntry());
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 450);
        // Every blink starts lit.
        const QColor lit = lampPixel(widget.get());
        // The grab follows the value at once, well before the first 450 ms have passed and the
        // timer could turn the lamp dark.
        QVERIFY2(lit.red() > lit.green() + 60, qPrintable(lit.name()));

        // Expired: unlit and still.
        widget->setBindingStatus(Status::Expired);
        QVERIFY(!timer->isActive());
        QVERIFY(isGrey(lampPixel(widget.get())));
    }

    void onAndOffValuesComeFromTheBinding()
    {
        auto widget = led(QJsonObject{{"label", "泵"}});
        QVERIFY(widget);
        widget->setBindingStatus(Status::Live);
        BindingEntry binding;
        // These texts replace the 1 and 0 that an empty binding understood in the test above.
        binding.onValue = QStringLiteral("RUN");
        binding.offValue = QStringLiteral("STOP");
        widget->applyBoundValue(QStringLiteral("STOP"), binding);
        QCOMPARE(ledLabel(widget.get())->text(), QStringLiteral("泵"));
        widget->applyBoundValue(QStringLiteral("??"), binding);
        // A value that is neither the on nor the off text adds a note to the label instead of
        // being taken for one of them.
        QCOMPARE(ledLabel(widget.get())->text(), QStringLiteral("泵 · 数据未知"));
        QCOMPARE(widget->accessibleDescription(), QStringLiteral("数据未知"));
        QCOMPARE(widget->toolTip(), QString());
        widget->applyBoundValue(QStringLiteral("RUN"), binding);
        // A known value removes the note again.
        QCOMPARE(ledLabel(widget.get())->text(), QStringLiteral("泵"));
    }

    void multiStateEffectsSetTheBlinking_data()
    {
        QTest::addColumn<int>("value");
        // An interval of 0 stands for a stopped timer.
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("lit");

        QTest::newRow("fast") << 2 << 250 << "状态 · 故障" << true;
        QTest::newRow("slow") << 1 << 500 << "状态 · 运行" << true;
        // State 3 has a blue of its own, and the effect still leaves the lamp grey.
        QTest::newRow("off") << 3 << 0 << "状态 · 停机" << false;
        QTest::newRow("steady") << 4 << 0 << "状态 · 待机" << true;
        QTest::newRow("no effect") << 5 << 0 << "状态 · 手动" << true;
        QTest::newRow("unknown") << 9 << 0 << "状态 · 未知状态（9）" << false;
    }
    void multiStateEffectsSetTheBlinking()
    {
        QFETCH(int, value);
        QFETCH(int, interval);
        QFETCH(QString, label);
        QFETCH(bool, lit);

        // 300 px leave room for the whole label; a narrower lamp would elide it and fail the text
        // comparison.
        auto widget = led(multiState(), QSize(300, 60));
        QVERIFY(widget);
        widget->setBindingStatus(Status::Live);
        widget->applyBoundValue(value, BindingEntry());
        QTimer *timer = blinkTimer(widget.get());
        QCOMPARE(timer->isActive(), interval > 0);
        if (interval > 0)
            QCOMPARE(timer->interval(), interval);
        QCOMPARE(ledLabel(widget.get())->text(), label);
        QCOMPARE(widget->toolTip(), label);
        const QColor pixel = lampPixel(widget.get());
        // The inequality works as an either-or: a lit lamp must not be grey, and an unlit one must
        // be.
        QVERIFY2(isGrey(pixel) != lit, qPrintable(pixel.name()));
    }

    void multiStateLabelsShowTheStateAndStatus()
    {
        QJsonObject properties = multiState();
        // With an empty name the label is the state text alone, without the separator.
        properties.insert("label", "");
        auto widget = led(properties, QSize(300, 60));
        QVERIFY(widget);
        // Unbound, "stateValue" stands in for the value.
        QCOMPARE(ledLabel(widget.get())->text(), QStringLiteral("运行"));
        widget->setBindingStatus(Status::Waiting);
        QCOMPARE(ledLabel(widget.get())->text(), QStringLiteral("待采集"));
        // State 1 blinks slowly, but waiting for data stops it.
        QVERIFY(!blinkTimer(widget.get())->isActive());
        widget->setBindingStatus(Status::Live);
        widget->applyBoundValue(QStringLiteral("RUN"), BindingEntry());
        QCOMPARE(ledLabel(widget.get())->text(), QStringLiteral("未知状态（RUN）"));
        QVERIFY(isGrey(lampPixel(widget.get())));
        // Null is told apart from a value without an entry: RUN is named in the unknown text,
        // while null leaves nothing to name.
        widget->applyBoundValue(QVariant(), BindingEntry());
        QCOMPARE(ledLabel(widget.get())->text(), QStringLiteral("数据未知"));
    }

    void aMultiStateLabelThatDoesNotFitIsElidedInTheMiddle()
    {
        QJsonObject properties = multiState();
        properties.insert("textList", "1=一个非常非常长的设备状态说明文字");
        auto widget = led(properties, QSize(120, 30));
        QVERIFY(widget);
        QLabel *label = ledLabel(widget.get());
        QCOMPARE(widget->toolTip(), QStringLiteral("状态 · 一个非常非常长的设备状态说明文字"));
        QVERIFY2(label->text().contains(QChar(0x2026)), qPrintable(label->text()));
        // The name in front is dropped, so the room goes to the state text, and that is what gets
        // elided. The tooltip keeps the complete label.
        QVERIFY(!label->text().startsWith("状态"));
        const QMargins margins = widget->layout()->contentsMargins();
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text())
                <= widget->width() - margins.left() - margins.right());
        // Widening has to bring the complete text back, which shows that the label is fitted from
        // the full text and not from its elided form.
        widget->resize(600, 30);
        QCOMPARE(label->text(), widget->toolTip());
    }

    void lampDiametersFollowSizeAndLabelPosition_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QSize>("widgetSize");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("labelBelow");

        QTest::newRow("small") << "小" << "右侧" << QSize(200, 100) << 14.0 << false;
        // Capped at the height less 6: 40 − 6 = 34.
        QTest::newRow("extra large, capped") << "超大" << "右侧" << QSize(200, 40) << 34.0 << false;
        // Scaling starts from 100 − 6 = 94. With the label on the right the lamp takes 0.75 of it,
        // 70.5; with no label it takes 0.78, which is 73.32.
        QTest::newRow("scaled, label right") << "随控件缩放" << "右侧" << QSize(200, 100) << 70.5 << false;
        QTest::newRow("scaled, hidden label") << "随控件缩放" << "隐藏" << QSize(200, 100) << 94 * 0.78 << false;
        // (20 − 6) × 0.78 = 10.92 would fall below the minimum of 12.
        QTest::newRow("scaled, at least 12") << "随控件缩放" << "隐藏" << QSize(20, 20) << 12.0 << false;
        // Holds just the factor. The label's height depends on the font, so the test multiplies in
        // the room left above it.
        QTest::newRow("scaled, label below") << "随控件缩放" << "底部" << QSize(200, 100) << 0.78 << true;
        QTest::newRow("large, label below") << "大" << "底部" << QSize(200, 100) << 28.0 << false;
    }
    void lampDiametersFollowSizeAndLabelPosition()
    {
        QFETCH(QString, size);
        QFETCH(QString, position);
        QFETCH(QSize, widgetSize);
        QFETCH(double, expected);
        QFETCH(bool, labelBelow);

        auto widget = led(QJsonObject{{"ledSize", size}, {"labelPosition", position}}, widgetSize);
        QVERIFY(widget);
        // With a label 20 px high the result would be 0.78 × (100 − 20 − 2) = 60.84. QFETCH made a
        // local copy, so the row itself does not change.
        if (labelBelow)
            expected *= widgetSize.height() - QFontMetrics(ledLabel(widget.get())->font()).height() - 2;
        QCOMPARE(widget->lampDiameter(), expected);
    }

    void onlyLampsOfSixteenPixelsOrMoreHaveAHighlight()
    {
        // The highlight's centre shows the blue body unless highlighted.
        const auto highlightCentre = [](const char *size, double d) {
            auto widget = led(QJsonObject{{"ledSize", size}, {"color", "blue"}, {"labelPosition", "隐藏"}}, QSize(80, 80));
            // QVERIFY returns without a value and so cannot stand in a lambda that returns a
            // colour. A failure becomes an invalid colour instead, which the caller checks.
            if (!widget || widget->lampDiameter() != d)
                return QColor();
            // The lamp is centred in 80 × 80, so its corner is at 40 − d / 2. For 14 px the pixel
            // read is (37, 37), for 18 px it is (37, 36).
            const double corner = 40 - d / 2;
            return widget->grab().toImage().pixelColor(int(corner + 0.34 * d), int(corner + 0.32 * d));
        };
        const QColor small = highlightCentre("小", 14);
        const QColor standard = highlightCentre("标准", 18);
        QVERIFY(small.isValid() && standard.isValid());
        // The blue body has a red channel of 0x29 = 41, and a light highlight raises it. Up to 45
        // counts as no highlight, above 81 as a highlight.
        QVERIFY2(std::abs(small.red() - 0x29) <= 4, qPrintable(small.name()));
        QVERIFY2(standard.red() > 0x29 + 40, qPrintable(standard.name()));
    }

    void aPillIgnoresTheLampSize()
    {
        auto small = led(QJsonObject{{"ledShape", "胶囊灯牌"}, {"ledSize", "小"}}, QSize(140, 30));
        auto large = led(QJsonObject{{"ledShape", "胶囊灯牌"}, {"ledSize", "超大"}}, QSize(140, 30));
        QVERIFY(small && large);
        // Whole images are compared, so the size setting must not change a single pixel, label
        // included.
        QCOMPARE(small->grab().toImage(), large->grab().toImage());
        QCOMPARE(ledLabel(small.get())->alignment(), Qt::AlignCenter);
        QCOMPARE(small->layout()->contentsMargins(), QMargins(8, 2, 8, 2));
    }

    void lampLabelsShowDeviceTextsAsWritten()
    {
        QJsonObject properties = multiState();
        properties.insert("textList", "1=<b>x</b>");
        auto widget = led(properties, QSize(300, 40));
        QVERIFY(widget);
        QLabel *label = ledLabel(widget.get());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), QStringLiteral("状态 · <b>x</b>"));
        QCOMPARE(label->font().pixelSize(), 14);
        widget->setProperties(QJsonObject{{"fontSize", 200}});
        // A font size above the limit is cut down to it: 200 becomes 64.
        QCOMPARE(label->font().pixelSize(), 64);
    }

    // ---- Theme switches ----

    void aLiveThemeSwitchLooksLikeWidgetsBuiltInTheNewTheme_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QSize>("size");
        // Waiting is a status and not a property, so it has its own column and is set after the
        // widget is built.
        QTest::addColumn<bool>("waiting");

        const QSize card(180, 110);
        QTest::newRow("display, ranges")
            << "NumericDisplay"
            << QJsonObject{{"title", "温度"}, {"unit", "°C"}, {"value", 85}, {"colorRanges", greenBelow80ThenRed()}} << card << false;
        QTest::newRow("display, accent") << "NumericDisplay" << QJsonObject{{"title", "压力"}, {"value", 12.5}} << card << false;
        QTest::newRow("display, outlined, waiting")
            << "NumericDisplay" << QJsonObject{{"cardStyle", "描边"}, {"value", 3}} << card << true;
        QTest::newRow("display, badge")
            << "NumericDisplay" << QJsonObject{{"displayStyle", "状态徽标"}, {"title", "状态"}, {"value", 85}, {"colorRanges", greenBelow80ThenRed()}}
            << QSize(200, 40) << false;
        QTest::newRow("lamp, lit") << "LEDIndicator" << QJsonObject{{"label", "运行"}, {"on", true}} << QSize(160, 90) << false;
        QTest::newRow("lamp, off") << "LEDIndicator" << QJsonObject{{"label", "运行"}, {"on", false}} << QSize(160, 90) << false;
        QTest::newRow("lamp, square, label below")
            << "LEDIndicator" << QJsonObject{{"label", "泵"}, {"ledShape", "方形"}, {"labelPosition", "底部"}, {"color", "red"}}
            << QSize(90, 90) << false;
        QTest::newRow("lamp, rounded, no label")
            << "LEDIndicator" << QJsonObject{{"ledShape", "圆角方形"}, {"labelPosition", "隐藏"}} << QSize(60, 60) << false;
        QTest::newRow("lamp, pill") << "LEDIndicator" << QJsonObject{{"label", "报警"}, {"ledShape", "胶囊灯牌"}} << QSize(140, 30)
                                    << false;
        QTest::newRow("lamp, waiting") << "LEDIndicator" << QJsonObject{{"label", "运行"}} << QSize(160, 60) << true;
    }
    void aLiveThemeSwitchLooksLikeWidgetsBuiltInTheNewTheme()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QSize, size);
        QFETCH(bool, waiting);

        // The canvas around the widget too: its background follows the theme.
        const auto built = [&] {
            // The cast is to the common base, so displays and lamps both pass. The temporary byte
            // array lives until place() returns, which is as long as its pointer is needed.
            auto widget = place<HmiWidget>(type.toLatin1().constData(), properties, size);
            if (widget && waiting)
                widget->setBindingStatus(Status::Waiting);
            QApplication::processEvents();
            return widget;
        };
        const auto look = [](const Placed<HmiWidget> &widget) {
            // Cuts the widget's rectangle out of the canvas; grabbing the widget alone would leave
            // out what shows through a transparent or outlined card.
            return widget.canvas->grab(widget->geometry()).toImage();
        };
        auto live = built();
        QVERIFY(live);
        const QImage light = look(live);
        // Dark first, then back to light: one live widget goes through both switches, so a
        // leftover from the first would show in the second.
        for (const bool dark : {true, false}) {
            setKitTheme(dark);
            QApplication::processEvents();
            const QImage switched = look(live);
            // Painted from nothing, not from what the switched widget left in the layer cache.
            clearCachedLayers();
            auto fresh = built();
            QVERIFY(fresh);
            // Compared exactly, without a tolerance, so a single colour not refreshed by the
            // switch is enough to fail.
            QCOMPARE(switched, look(fresh));
        }
        QCOMPARE(look(live), light);
    }

    // ---- End to end ----

    void aDeviceReadingIsFormattedByTheDisplay()
    {
        // Declared first and so destroyed last, after the project and its widgets.
        WidgetFactoryScope scope;
        RunningProject running;
        auto peer = std::make_unique<TcpTransportPeer>();
        // The key picks 796 out of temp=796 and the expression makes it 79.6. With 0 decimals that
        // would round to 80 and cross the threshold, so 79.6 is shown, in green.
        const QJsonObject binding = objectFromJson(R"({"parseMode": "键值匹配", "key": "temp", "expression": "value / 10"})");
        const QJsonObject properties{{"decimals", "0"}, {"unit", "°C"}, {"colorRanges", greenBelow80ThenRed()}};
        running.build(projectOf({widgetNode("card1", peer->cardType(), {}, {}, peer->cardProperties()),
                                 boundNode("n1", "NumericDisplay", binding, properties)}));
        NumericDisplayWidget *shown = nullptr;
        for (HmiWidget *widget : running.surface->findChildren<HmiWidget *>()) {
            // The project builds more than this widget, so it is found by its id. If its class
            // were wrong the cast would leave shown null, which the check after the loop catches.
            if (widget->property("tmslWidgetId").toString() == QStringLiteral("n1"))
                shown = dynamic_cast<NumericDisplayWidget *>(widget);
        }
        QVERIFY(shown);
        QCOMPARE(shown->bindingStatus(), Status::Waiting);

        QString reason;
        // Where the peer cannot start, the test is skipped with the reason instead of failing.
        if (!peer->start(&reason))
            QSKIP(qPrintable(reason));
        // Taken before the move, which leaves peer empty. The project owns the device from then
        // on.
        TcpTransportPeer *device = peer.get();
        running.peers.push_back(std::move(peer));
        QVERIFY2(device->connectLink(running.context()->hub(), "card1", &reason), qPrintable(reason));
        QVERIFY2(device->deliver("temp=796\n", &reason), qPrintable(reason));

        // Rounded first, "80" would have turned red.
        QTRY_COMPARE_WITH_TIMEOUT(valueLabel(shown)->text(), QStringLiteral("79.6"), 5000);
        // Checked once the text has arrived, since waiting for it runs the event loop through
        // which the reading comes in.
        QCOMPARE(shown->bindingStatus(), Status::Live);
        QCOMPARE(valueColour(shown), kGreen);
    }
};

TMSL_TEST_MAIN(TstDisplayWidgets)
#include "tst_display_widgets.moc"

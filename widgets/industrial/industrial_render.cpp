// How an industrial widget turns its state into a picture: drivers from the reading, the filled
// template, and the painted document with its title and value lines.
#include "widgets/industrial/industrial_widget.h"
#include "widgets/industrial/svg_fill.h"

#include "core/logic/value_format.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "widgets/display_helpers.h"

#include <QColor>
#include <QFontMetrics>
#include <QJsonArray>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tmsl {
namespace industrial {
namespace {

constexpr Word kPressureGauge = u"PressureGauge";
constexpr Word kByteMode = u"byte";
constexpr Word kFlagsMode = u"flags";

// NaN counts as 0, so no "nan" can reach the markup.
double clamp01(double value)
{
    // The test is false for NaN and for negatives alike, so both take the 0 branch. Testing for
    // value < 0 first would let NaN through.
    return value > 0 ? std::min(value, 1.0) : 0.0;
}

// Drivers are numbers, so a flag works in a slot like a level does: 0 picks the slot's first
// output value, 1 the second.
double flagValue(bool on)
{
    return on ? 1.0 : 0.0;
}

QString onText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The keys are the placeholder names used in the templates. The first five colours depend on the
// theme, the accent comes from the application, and the rest are the same in both themes.
QHash<QString, QString> themePalette(bool dark)
{
    QHash<QString, QString> palette{
        {QStringLiteral("ink"), dark ? QStringLiteral("#e8edf4") : QStringLiteral("#273549")},
        {QStringLiteral("edge"), dark ? QStringLiteral("#718198") : QStringLiteral("#708297")},
        {QStringLiteral("muted"), dark ? QStringLiteral("#a4b3c5") : QStringLiteral("#64748b")},
        {QStringLiteral("body"), dark ? QStringLiteral("#39495e") : QStringLiteral("#dbe4ed")},
        {QStringLiteral("surface"), dark ? QStringLiteral("#172332") : QStringLiteral("#f4f7fa")},
        {QStringLiteral("accent"), accentColor().name()},
        {QStringLiteral("liquid"), QStringLiteral("#29a9d6")},
        {QStringLiteral("warm"), QStringLiteral("#f49b38")},
        {QStringLiteral("danger"), QStringLiteral("#e55252")},
        {QStringLiteral("green"), QStringLiteral("#3dbd84")},
        {QStringLiteral("yellow"), QStringLiteral("#e8b643")},
        {QStringLiteral("grain"), QStringLiteral("#cfa568")},
    };
    return palette;
}

} // namespace
} // namespace industrial

using industrial::fillPlaceholders;
using industrial::generalNumber;

// Computes the named inputs for the template's slots. With no reading, the value-based flags are
// 0, so a template can draw its idle state from "known" alone.
QHash<QString, double> IndustrialWidget::svgDrivers() const
{
    // 1.
    const bool known = m_reading.has_value();
    const double value = known ? *m_reading : 0;
    const double min = real("minimum");
    const double max = real("maximum");
    // 2.
    double level = known && max > min ? industrial::clamp01((value - min) / (max - min)) : 0;
    // 3. End positions: the rod is out only at 2, and the piston shows only once an end is reached.
    bool pistonKnown = known;
    // For a cylinder that is not numeric, 1 gives level 0 and 2 gives level 1, both with a known
    // piston. Any other reading, such as 0, leaves the level at 0 and the piston unknown.
    if (typeName() == WidgetType::Cylinder && !m_capabilities.numeric) {
        level = known && value == 2 ? 1 : 0;
        pistonKnown = known && (value == 1 || value == 2);
    }

    QHash<QString, double> drivers;
    // The number of keys inserted below; a wrong figure would cost a rehash and nothing else.
    drivers.reserve(48);
    // 4.
    drivers.insert(QStringLiteral("level"), level);
    // Rises eight times as fast as the level and is full from 1/8 on: level 0.05 gives 0.4, level
    // 0.5 gives 1.
    drivers.insert(QStringLiteral("meniscus"), std::min(8 * level, 1.0));
    // Strictly between the ends, so it is off at both empty and full.
    drivers.insert(QStringLiteral("partial"), industrial::flagValue(known && level > 0 && level < 1));
    drivers.insert(QStringLiteral("magnitude"), magnitude());
    drivers.insert(QStringLiteral("phase"), m_phase);
    drivers.insert(QStringLiteral("known"), industrial::flagValue(known));
    drivers.insert(QStringLiteral("active"), industrial::flagValue(active()));
    drivers.insert(QStringLiteral("positive"), industrial::flagValue(known && value > 0));
    drivers.insert(QStringLiteral("negative"), industrial::flagValue(known && value < 0));
    drivers.insert(QStringLiteral("zero"), industrial::flagValue(known && value == 0));
    // 5.
    const int bits = known && value >= 0 && value <= 255 ? int(value) : 0;
    for (int i = 0; i < 8; ++i) {
        // An exact comparison: a reading of 2 sets state2, while 2.5 sets none of them.
        drivers.insert(QStringLiteral("state%1").arg(i), industrial::flagValue(known && value == i));
        // A reading of 5 sets bit0 and bit2. Fractions are cut off, and a reading outside 0..255
        // counts as 0, so no bit is set.
        drivers.insert(QStringLiteral("bit%1").arg(i), industrial::flagValue(known && ((bits >> i) & 1)));
    }
    // Segments fill from 1 upwards: level 0.5 lights seg1 to seg6, level 1 lights the twelve of
    // them, and level 0 lights none.
    for (int i = 1; i <= 12; ++i)
        drivers.insert(QStringLiteral("seg%1").arg(i), industrial::flagValue(known && level >= i / 12.0));
    // 6.
    const bool limits = limitsEnabled();
    const double lowLimit = real("lowLimit");
    const double highLimit = real("highLimit");
    const bool spans = max > min;
    drivers.insert(QStringLiteral("limitsOn"), industrial::flagValue(limits));
    // Places the limits on the same 0..1 scale as the level: with a range of 0..200, a low limit
    // of 50 lands at 0.25. Limits outside the range stick to its ends, and an empty range gives 0
    // instead of a division by zero.
    drivers.insert(QStringLiteral("lowMark"), limits && spans ? industrial::clamp01((lowLimit - min) / (max - min)) : 0);
    drivers.insert(QStringLiteral("highMark"), limits && spans ? industrial::clamp01((highLimit - min) / (max - min)) : 0);
    // Both limits are inclusive, so a reading equal to one already raises its alarm. The raw
    // reading is compared, not the clamped level, so this also works beyond the range.
    drivers.insert(QStringLiteral("lowAlarm"), industrial::flagValue(limits && known && value <= lowLimit));
    drivers.insert(QStringLiteral("highAlarm"), industrial::flagValue(limits && known && value >= highLimit));
    const bool straight = text("pipeShape") == QStringView(u"直管");
    drivers.insert(QStringLiteral("straight"), industrial::flagValue(straight));
    // Any shape text other than the straight one, an empty one included, is drawn as an elbow.
    drivers.insert(QStringLiteral("elbow"), industrial::flagValue(!straight));
    drivers.insert(QStringLiteral("mirrored"), industrial::flagValue(text("pipeDirection") == QStringView(u"镜像布局")));
    // Maps pipe widths 8..26 to 0..1: a width of 17 gives 0.5, and widths outside stay at the
    // ends.
    drivers.insert(QStringLiteral("thickness"), industrial::clamp01((real("pipeWidth") - 8) / 18));
    drivers.insert(QStringLiteral("pistonKnown"), industrial::flagValue(pistonKnown));
    return drivers;
}

// Builds the fill list in a fixed order and applies it in one go at the end. A definition without
// a template gives an empty array, which the painter treats as no picture.
QByteArray IndustrialWidget::renderedSvg() const
{
    // 1., 2.
    QString document = m_definition.value(QLatin1StringView("svg")).toString();
    if (document.isEmpty())
        return {};
    const QHash<QString, double> drivers = svgDrivers();
    const bool known = m_reading.has_value();
    const double value = known ? *m_reading : 0;

    // Every substitution below, in its order, applied at the end.
    std::vector<industrial::PlaceholderFill> fills;
    fills.reserve(64);
    // Only records the pair; the document is untouched until fillPlaceholders runs.
    const auto fill = [&fills](QString name, QString text) { fills.push_back({std::move(name), std::move(text)}); };

    // 3.
    const QJsonObject slots = m_definition.value(QLatin1StringView("slots")).toObject();
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        // A slot holds the driver's name, the output for 0 and the output for 1.
        const QJsonArray slot = it.value().toArray();
        const double out0 = slot.at(1).toDouble();
        const double out1 = slot.at(2).toDouble();
        const double d = drivers.value(slot.at(0).toString(), 0.0);
        // Linear between the two outputs: 10 and 90 with a driver of 0.25 give 30. An unknown
        // driver name counts as 0 and so gives the first output.
        fill(it.key(), generalNumber(out0 + d * (out1 - out0), 12));
    }

    // 4.
    QHash<QString, QString> palette = industrial::themePalette(isDarkTheme());
    // The charge colour replaces "green" for this widget only, and has to do so before the palette
    // is copied into the fills below.
    if (typeName() == WidgetType::TractionBattery && flag("chargeColors") && known) {
        // The low threshold is tested first and both are inclusive. With thresholds of 20 and 50,
        // a charge of 20 is low, 50 is warning and 51 is normal.
        const char *key = value <= real("chargeLow")       ? "chargeLowColor"
                          : value <= real("chargeWarning") ? "chargeWarningColor"
                                                           : "chargeNormalColor";
        const QColor charge(text(key));
        // A text that is not a colour leaves the normal green in place.
        if (charge.isValid())
            palette.insert(QStringLiteral("green"), charge.name());
    }
    for (auto it = palette.begin(); it != palette.end(); ++it)
        fill(it.key(), it.value());

    // 5.
    QString reading = QStringLiteral("—");
    if (known) {
        const QString mode = modeWord();
        // These two modes have their own text form; other readings are printed with the configured
        // decimals, held to 0..6.
        reading = mode == industrial::kByteMode || mode == industrial::kFlagsMode
                      ? sampleText()
                      : QString::number(value, 'f', std::clamp(integer("decimals"), 0, 6));
    }
    // Escaped because the text goes into markup, where a "<" or "&" would break the document.
    fill(QStringLiteral("reading"), industrial::escapeMarkup(reading));
    fill(QStringLiteral("degrees"), generalNumber(value, 17));
    QString angle = QStringLiteral("0");
    // NaN and infinities are kept from the integer cast below, which is undefined for values that
    // do not fit.
    if (typeName() == WidgetType::RotaryEncoder && known && std::isfinite(value)) {
        // Has to be non-zero, as it is the divisor of the remainder below.
        const qint64 pulses = qint64(encoderPulses());
        // Readings are whole counts within ±2^53, so the cast is exact.
        const qint64 count = qint64(std::clamp(value, -9.0e15, 9.0e15));
        // The remainder takes the sign of the count, so a backward count is lifted into
        // 0..pulses-1. With 1000 pulses, -250 becomes 750 and the angle 270. Whole turns are
        // removed in integers, before any division, so large counts lose no precision.
        qint64 remainder = count % pulses;
        if (remainder < 0)
            remainder += pulses;
        angle = generalNumber(double(remainder) / double(pulses) * 360, 17);
    }
    fill(QStringLiteral("encoderAngle"), angle);
    // With no known direction, or a direction of 0, both lamps stay off.
    fill(QStringLiteral("forwardOn"), industrial::onText(m_encoderDirection && *m_encoderDirection > 0));
    fill(QStringLiteral("reverseOn"), industrial::onText(m_encoderDirection && *m_encoderDirection < 0));
    // A missing or unreadable entry counts as 0, so a supply with a reading but no voltage shows
    // "0.00"; the dash is kept for no reading at all.
    const auto supplyNumber = [this](const char *key) {
        return bindingFloat(m_supplyReading.value(QLatin1StringView(key))).value_or(0);
    };
    fill(QStringLiteral("voltageText"), known ? QString::number(supplyNumber("voltage"), 'f', 2) : QStringLiteral("—"));
    fill(QStringLiteral("currentText"), known ? QString::number(supplyNumber("current"), 'f', 3) : QStringLiteral("—"));
    const QString supplyMode = m_supplyReading.value(QStringLiteral("mode")).toString();
    fill(QStringLiteral("cvOn"), industrial::onText(known && supplyMode == QLatin1StringView("CV")));
    fill(QStringLiteral("ccOn"), industrial::onText(known && supplyMode == QLatin1StringView("CC")));
    // Shrinks the text as it gets longer: up to six characters stay at 28, ten give 18. The length
    // is that of the unescaped text, which is what appears on the dial, and the lower bound of 1
    // prevents a division by zero.
    if (typeName() == industrial::kPressureGauge)
        fill(QStringLiteral("readingSize"), generalNumber(std::min(180.0 / double(std::max<qsizetype>(reading.size(), 1)), 28.0), 12));
    fill(QStringLiteral("unit"), industrial::escapeMarkup(text("unit")));
    fill(QStringLiteral("minLabel"), generalNumber(real("minimum"), 6));
    fill(QStringLiteral("maxLabel"), generalNumber(real("maximum"), 6));

    // 6.
    QString items;
    const QString itemSvg = m_definition.value(QLatin1StringView("itemSvg")).toString();
    // The status word panel builds its items even without a reading and is handed the optional
    // itself; the cell matrix needs a reading.
    if (typeName() == WidgetType::StatusWordPanel)
        items = industrial::statusWordItems(itemSvg, palette, bitProfile(), m_reading);
    else if (typeName() == WidgetType::BmsCellMatrix && known)
        items = industrial::cellMatrixItems(itemSvg, palette, m_cellVoltages);
    // Filled for other widgets too, with an empty text, so the placeholder does not remain in the
    // document. The items are markup already and must not be escaped.
    fill(QStringLiteral("items"), std::move(items));

    fillPlaceholders(document, fills);
    // 7.
    return document.toUtf8();
}

// Draws the picture first and the text after it, because both text lines take their place from the
// rectangle the picture really fills. Room for them is set aside before that.
void IndustrialWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // 1.
    updateAnimation();
    // 2.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(isDarkTheme() ? QStringLiteral("#e8edf4") : QStringLiteral("#273549")));
    // 3.
    const bool showTitle = flag("showTitle");
    const bool showValue = flag("showValue");
    const bool expired = bindingStatus() == BindingStatus::Expired;
    // In this layout title and value lie over the picture at their offsets, so they take no room
    // above or below it.
    const bool centred = text("textLayout") == QStringView(u"中心偏移");
    // 4.
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = std::max(metrics.height(), 22);
    // 5.
    const int top = 4 + (showTitle && !centred ? lineHeight + 2 : 0);
    // An expired reading needs the lower line even when the value is hidden or centred, because
    // its notice goes there.
    const int reserve = expired || (showValue && !centred) ? lineHeight + 2 : 0;
    // With a 200 × 160 widget, lines of 22 and both texts outside, top is 28, reserve is 24, and
    // the area is 192 × 104. The minimum of 1 keeps a very small widget from giving an empty or
    // negative height.
    const QRectF area(4, top, width() - 8, std::max(height() - 8 - (top - 4) - reserve, 1));
    // 6.
    QRectF imageRect = area;
    QSvgRenderer renderer(renderedSvg());
    // An empty or broken document skips the picture; imageRect then stays the whole area and the
    // texts are still placed.
    if (renderer.isValid()) {
        // Fits the view box without distortion: a square one in a 192 × 104 area becomes 104 ×
        // 104, centred with its left edge at 48.
        const QSizeF size = renderer.viewBoxF().size().scaled(area.size(), Qt::KeepAspectRatio);
        imageRect = QRectF(QPointF(), size);
        imageRect.moveCenter(area.center());
        // The saved state keeps the fading of an expired picture away from the text drawn
        // afterwards.
        painter.save();
        if (expired)
            painter.setOpacity(0.6);
        renderer.render(&painter, imageRect);
        painter.restore();
    }
    // 9.
    const int textWidth = width() - 8;
    // Text too long for the widget ends in an ellipsis instead of being cut at both sides.
    const auto drawLine = [&](const QRectF &rect, const QString &line) {
        painter.drawText(rect, Qt::AlignCenter, metrics.elidedText(line, Qt::ElideRight, textWidth));
    };
    // 7.
    if (showTitle) {
        QString title = text("title");
        // An empty title falls back to the name in the widget's definition.
        if (title.isEmpty())
            title = m_definition.value(QLatin1StringView("name")).toString();
        // Centred text is placed around the middle of the widget plus its offsets. Otherwise the
        // title sits 2 pixels above the picture, so it stays close to one that does not fill the
        // area's height.
        if (centred)
            drawLine(QRectF(4 + integer("titleOffsetX"), height() / 2 + integer("titleOffsetY") - lineHeight / 2,
                            textWidth, lineHeight),
                     title);
        else
            drawLine(QRectF(4, imageRect.top() - 2 - lineHeight, textWidth, lineHeight), title);
    }
    // 8.
    const QRectF below(4, imageRect.top() + imageRect.height() + 2, textWidth, lineHeight);
    // Expiry overrides the centred layout: the line goes below the picture, into the space
    // reserved for it.
    if (expired) {
        drawLine(below, showValue ? readingText() : translated("数据已过期"));
    } else if (showValue) {
        // A pressure gauge with a reading shows its limit text here, as its number has a
        // placeholder and size of its own in the template.
        const QString line = typeName() == industrial::kPressureGauge && m_reading ? limitText(*m_reading) : readingText();
        if (centred)
            drawLine(QRectF(4 + integer("valueOffsetX"), height() / 2 + integer("valueOffsetY") - lineHeight / 2,
                            textWidth, lineHeight),
                     line);
        else
            drawLine(below, line);
    }
}

} // namespace tmsl

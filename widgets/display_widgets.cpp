/*
 * Shows bound readings in two forms, a text or badge and a lamp with a label. In both, apply reads
 * the properties, applyBoundValue takes a reading and bindingStatusChanged reacts to the state of
 * the binding. The numeric display lets lookOf alone choose text and colour, and showValue puts
 * them on the labels; its font must be fitted before the threshold line is laid out, which uses
 * the height set there. The lamp first sets its state members, then derives label, timer and
 * geometry from them; painting only reads them.
 */
#include "widgets/display_widgets.h"

#include "comm/latest_reading.h"
#include "core/logic/binding.h"
#include "core/logic/value_format.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "kit/label/label.h"
#include "kit/notice/info_badge.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "runtime/layer_repaint.h"
#include "widgets/cached_layer.h"
#include "widgets/display_helpers.h"
#include "widgets/quiet_layout.h"
#include "widgets/ui_helpers.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tmsl {

namespace {

// These are property words as stored, compared literally; translating them would break the
// comparisons.
constexpr QStringView kBadgeStyle = u"状态徽标";
constexpr QStringView kEnumFormat = u"枚举";
constexpr QStringView kNoValue = u"—";

// One channel of the badge tint: base mixed with a share of the reading's colour, halves away from
// zero.
int badgeTintChannel(double base, double share, int channel)
{
    // With base 255 and share 0.12, channel 0 gives 224.4, so 224, and channel 255 stays 255.
    return int(std::lround(base * (1.0 - share) + share * channel));
}

QColor badgeTint(const QColor &c, double base, double share)
{
    return QColor(badgeTintChannel(base, share, c.red()), badgeTintChannel(base, share, c.green()), badgeTintChannel(base, share, c.blue()));
}

QString badgeTextSheet(const QColor &c)
{
    return QStringLiteral("QLabel[lqw=\"InfoBadge\"] { color: %1; }").arg(c.name(QColor::HexRgb));
}

// An unbound display is not grey: its fixed value shows in full colour.
bool isGreyStatus(HmiWidget::BindingStatus status)
{
    return status == HmiWidget::BindingStatus::Waiting || status == HmiWidget::BindingStatus::Expired;
}

// A number that is not finite has nothing to show either.
bool isShowable(const QVariant &formatted)
{
    if (!formatted.isValid())
        return false;
    if (formatted.typeId() == QMetaType::Double || formatted.typeId() == QMetaType::Float)
        return std::isfinite(formatted.toDouble());
    return true;
}

} // namespace

// ---- Numeric display ----

NumericDisplayWidget::NumericDisplayWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    auto *layout = quietLayout<QVBoxLayout>(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(0);

    // Each label is made in the colours it shows, so it is styled once: the captions' greys, the
    // reading's accent (what showColour gives it without ranges nor a grey status).
    m_title = new LumoraQt::CaptionLabel(captionLightGrey(), captionDarkGrey(), this);
    m_valueLabel = new LumoraQt::BodyLabel(accentColor(), accentColor(), this);
    m_valueLabel->setObjectName(QStringLiteral("numericDisplayValue"));
    // A long reading must not widen the display, so the label's width hint is ignored;
    // fitValueFont shrinks the text where ranges are set.
    m_valueLabel->setSizePolicy(QSizePolicy::Ignored, m_valueLabel->sizePolicy().verticalPolicy());
    m_unit = new LumoraQt::CaptionLabel(captionLightGrey(), captionDarkGrey(), this);

    // Titles, units and readings are project and device texts: never markup.
    for (QLabel *label : {static_cast<QLabel *>(m_title), static_cast<QLabel *>(m_valueLabel),
                          static_cast<QLabel *>(m_unit)}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
    }

    // The badge and the thresholds line come when first needed (badgeLabel, thresholdsLabel).
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addWidget(m_valueLabel);
    layout->addWidget(m_unit);
    layout->addStretch();

    // This repaints the card only. The labels hold fixed colours, so the connections below must
    // set those anew.
    repaintOnThemeChange(this);
    // Of what a display shows, only the greys, the badge tint and the accent derive from the theme.
    LumoraQt::ThemeManager *manager = LumoraQt::ThemeManager::instance();
    connect(manager, &LumoraQt::ThemeManager::effectiveThemeChanged, this, [this] { recolour(); });
    connect(manager, &LumoraQt::ThemeManager::accentColorChanged, this, [this] { recolour(); });
}

QColor NumericDisplayWidget::captionLightGrey()
{
    return QColor(0x60, 0x60, 0x60);
}

QColor NumericDisplayWidget::captionDarkGrey()
{
    return QColor(0xb3, 0xb3, 0xb3);
}

// Most displays never show a badge nor thresholds, and the two labels cost about as much to make
// and style as the rest of the display. Each goes into the layout where it always stood, under the
// labels made after it and polished if the display is, so it is placed, stacked and measured as
// had it been made with the display.
LumoraQt::InfoBadge *NumericDisplayWidget::badgeLabel()
{
    if (m_badge)
        return m_badge;
    m_badge = new LumoraQt::InfoBadge(this);
    m_badge->setObjectName(QStringLiteral("numericDisplayBadge"));
    m_badge->setMargin(3);
    m_badge->setMinimumHeight(22);
    m_badge->hide();
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->stackUnder(m_unit);
    // The unit's position is looked up at this moment, which puts the badge between the reading
    // and the unit whether or not the thresholds line exists.
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(box->indexOf(m_unit), m_badge);
    if (testAttribute(Qt::WA_WState_Polished))
        m_badge->ensurePolished();
    return m_badge;
}

LumoraQt::CaptionLabel *NumericDisplayWidget::thresholdsLabel()
{
    if (m_thresholds)
        return m_thresholds;
    m_thresholds = new LumoraQt::CaptionLabel(captionLightGrey(), captionDarkGrey(), this);
    m_thresholds->setObjectName(QStringLiteral("numericDisplayThresholds"));
    m_thresholds->setTextFormat(Qt::PlainText);
    m_thresholds->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_thresholds->setAlignment(Qt::AlignCenter);
    m_thresholds->hide();
    // The first call moves the new label directly beneath the unit, the second swaps the two, so
    // it ends directly above the unit and under any later sibling.
    m_thresholds->stackUnder(m_unit);
    m_unit->stackUnder(m_thresholds);
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->insertWidget(box->indexOf(m_unit) + 1, m_thresholds);
    if (testAttribute(Qt::WA_WState_Polished))
        m_thresholds->ensurePolished();
    return m_thresholds;
}

void NumericDisplayWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    // Stored before the early returns, so a show that is already waiting displays the newest
    // reading.
    m_value = value;
    if (m_showDeferred)
        return;
    // When readings 1, 2 and 3 arrive in one scope, the first registers the callback, the next two
    // only replace m_value, and showDeferred shows 3 once. Without a scope to defer to, the value
    // shows at once.
    if (LatestReadingScope::defer(this, [](QObject *self) { static_cast<NumericDisplayWidget *>(self)->showDeferred(); })) {
        m_showDeferred = true;
        return;
    }
    showValue(value);
}

void NumericDisplayWidget::bindingStatusChanged(BindingStatus status)
{
    Q_UNUSED(status);
    // The reading is the same, but lookOf asks for the status again and may turn it grey.
    showValue(m_value);
}

void NumericDisplayWidget::showDeferred()
{
    // The flag is cleared before showing, so the next reading can register again, and a call with
    // nothing waiting does nothing.
    if (!std::exchange(m_showDeferred, false))
        return;
    showValue(m_value);
}

void NumericDisplayWidget::apply()
{
    const bool badgeStyle = text("displayStyle") == kBadgeStyle;
    if (auto *box = qobject_cast<QBoxLayout *>(layout())) {
        // One layout serves both styles: title, badge and unit in a row, or title, reading and
        // unit in a column.
        box->setDirection(badgeStyle ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        box->setSpacing(badgeStyle ? 6 : 0);
    }
    m_title->setText(text("title"));
    // The labels of a display not yet shown are polished with it, when it is shown.
    setChildShown(m_title, !badgeStyle || !m_title->text().isEmpty());
    // In badge style the hidden label still receives its text; fitValueFont and
    // updateThresholdMarkers test its visibility to skip their measuring.
    setChildShown(m_valueLabel, !badgeStyle);
    // Only badge style makes the badge; a badge left from an earlier style is hidden. It must be
    // shown before showValue below, because showColour does not tint a hidden one.
    if (badgeStyle)
        badgeLabel()->show();
    else if (m_badge)
        m_badge->hide();
    m_unit->setText(text("unit"));
    const bool enumFormat = text("displayFormat") == kEnumFormat;
    // Enumerated states have no unit. In the column an empty unit label stays visible and keeps
    // its line, so the reading does not shift when a unit is added.
    setChildShown(m_unit, !enumFormat && (!badgeStyle || !m_unit->text().isEmpty()));
    m_unit->setMinimumHeight(QFontMetrics(m_unit->font()).height());

    // Without a running context the property supplies the value; with one, the last reading is
    // kept when properties are applied again.
    if (!context())
        m_value = prop("value").toVariant();

    // One of the two tables is always empty, so a non-empty m_ranges elsewhere also means that the
    // format is not the enumeration.
    if (enumFormat) {
        m_enumTexts = parseValueText(enumMapping(properties(), enumTables()));
        m_ranges.clear();
    } else {
        m_enumTexts.clear();
        m_ranges = parseColorRanges(prop("colorRanges"));
    }
    // Must come before the threshold line, which reads the minimum height fitValueFont gives the
    // reading.
    showValue(m_value);
    updateThresholdMarkers();
    update();
}

NumericDisplayWidget::Look NumericDisplayWidget::lookOf(const QVariant &value) const
{
    const QString displayFormat = text("displayFormat");
    const QVariant formatted = formatDisplayValue(value, displayFormat, text("decimals"));
    // Starts from the formatted text in the accent colour; the branches below replace what their
    // rules cover.
    Look look{isShowable(formatted) ? displayString(formatted) : kNoValue.toString(), accentColor()};
    bool grey = isGreyStatus(bindingStatus());

    if (!m_ranges.isEmpty()) {
        // Under colour ranges a value that is no number has no range, so it shows the dash in
        // grey.
        if (const std::optional<double> x = bindingFloat(value)) {
            // An empty or unreadable colour is invalid and leaves the accent in place.
            const QColor rangeColour = QColor::fromString(rangeColor(m_ranges, *x));
            if (rangeColour.isValid())
                look.colour = rangeColour;
            // A text rounded across a threshold would contradict its own colour.
            if (displayFormat == DisplayFormat::Automatic)
                look.shown = rangeDisplayText(m_ranges, *x, look.shown);
        } else {
            look.shown = kNoValue.toString();
            grey = true;
        }
    } else if (displayFormat == kEnumFormat && value.isValid()) {
        const auto entry = m_enumTexts.constFind(valueTextKey(value));
        if (entry != m_enumTexts.cend()) {
            look.shown = entry->text;
            const QColor entryColour = QColor::fromString(entry->color);
            if (entryColour.isValid())
                look.colour = entryColour;
        } else {
            // For an unlisted value 7 the order is: the configured text, else "未知状态（7）" when a
            // table is named, else the plain formatted value.
            if (const QString unknown = text("unknownText"); !unknown.isEmpty())
                look.shown = unknown;
            else if (!text("enumTable").isEmpty())
                look.shown = translated("未知状态（%1）").arg(look.shown);
            const QColor unknownColour = QColor::fromString(text("unknownColor"));
            if (unknownColour.isValid())
                look.colour = unknownColour;
        }
    }

    // Comes last, so grey wins over range and entry colours.
    if (grey) {
        look.colour = isDarkTheme() ? QColor(0x8a, 0x8a, 0x8a) : QColor(0x90, 0x90, 0x90);
        const BindingStatus status = bindingStatus();
        // Only an enumeration with a named table swaps its text for the status. Other displays
        // keep the last reading visible and merely turn grey.
        if (isGreyStatus(status) && displayFormat == kEnumFormat && !text("enumTable").isEmpty())
            look.shown = translated(status == BindingStatus::Waiting ? "待采集" : "数据已过期");
    }
    return look;
}

void NumericDisplayWidget::showValue(const QVariant &value)
{
    const Look look = lookOf(value);
    // The value changes many times a second: the canvas may repaint it alone, over what is below it.
    changeLayer(m_valueLabel, [&] { m_valueLabel->setText(look.shown); });
    // Measures the label's text, so the new text must be set first.
    fitValueFont();
    if (m_badge)
        m_badge->setText(look.shown);
    showColour(look.colour);
}

void NumericDisplayWidget::recolour()
{
    // The text does not depend on the theme, so neither the labels' text nor the font is touched.
    showColour(lookOf(m_value).colour);
}

void NumericDisplayWidget::showColour(const QColor &colour)
{
    // Rewriting the colour sheet restyles the label: only on a real change.
    if (m_valueLabel->lightColor() != colour || m_valueLabel->darkColor() != colour)
        m_valueLabel->setTextColor(colour, colour);
    // A hidden badge is left untinted, which spares it a restyle for each reading.
    if (m_badge && !m_badge->isHidden()) {
        m_badge->setCustomBackgroundColor(badgeTint(colour, 255, 0.12), badgeTint(colour, 43, 0.2));
        // On the dark tint the text is brightened by 60 percent, except under ranges, where it
        // keeps the exact range colour.
        LumoraQt::LumoraStyleSheet::setCustomStyleSheet(
            m_badge, badgeTextSheet(colour), badgeTextSheet(m_ranges.isEmpty() ? colour.lighter(160) : colour));
    }
}

int NumericDisplayWidget::availableWidth() const
{
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    // A display narrower than its margins gives 0, not a negative width.
    return std::max(0, contentsRect().width() - margins.left() - margins.right());
}

void NumericDisplayWidget::fitValueFont()
{
    QFont font = m_valueLabel->font();
    font.setWeight(QFont::Bold);
    // Each fit starts from the configured size, at least 8 pixels, so the text grows back when it
    // gets shorter or the display wider.
    int pixelSize = std::max(integer("fontSize"), 8);
    font.setPixelSize(pixelSize);
    bool overflows = false;

    // Without ranges, or with the badge in its place, the reading keeps the configured size and
    // asks for no height.
    if (m_ranges.isEmpty() || m_valueLabel->isHidden()) {
        m_valueLabel->setMinimumHeight(0);
    } else {
        // Taken at the full size before any shrinking, so the row keeps its height while readings
        // change in length.
        m_valueLabel->setMinimumHeight(QFontMetrics(font).height());
        const int available = availableWidth();
        const QString shown = m_valueLabel->text();
        // Text width does not scale exactly with the pixel size, so each round measures again
        // until the text fits.
        for (int advance = QFontMetrics(font).horizontalAdvance(shown); advance > available;
             advance = QFontMetrics(font).horizontalAdvance(shown)) {
            if (pixelSize <= 8) {
                overflows = true;
                break;
            }
            const int scaled = int(std::floor(double(pixelSize) * available / advance));
            // A text 200 wide at 40 pixels with 150 available goes to 30. Each round takes off at
            // least one pixel and stops at 8, so the loop ends.
            pixelSize = std::min(pixelSize - 1, std::max(8, scaled));
            font.setPixelSize(pixelSize);
        }
    }
    // Setting a font lays the label out again, so it is done just on a change.
    if (font != m_valueLabel->font())
        m_valueLabel->setFont(font);
    // The tip appears when even 8 pixels are too wide, and is cleared again once a reading fits.
    const QString tip = overflows ? m_valueLabel->text() : QString();
    if (m_valueLabel->toolTip() != tip)
        m_valueLabel->setToolTip(tip);
}

void NumericDisplayWidget::updateThresholdMarkers()
{
    const QString unit = text("unit").trimmed();
    QStringList markers;
    for (const ColorRange &range : std::as_const(m_ranges)) {
        // A range open at the bottom has no threshold to name. Ranges from minus infinity, 60 and
        // 80 with the unit V give "≥60V" and "≥80V".
        if (std::isfinite(range.min))
            markers << QStringLiteral("≥%1%2").arg(QString::number(range.min, 'g', QLocale::FloatingPointShortest),
                                                   unit);
    }
    const QString title = translated("阈值");
    const QString separator = QStringLiteral(" · ");
    const QString tip = markers.isEmpty() ? QString() : title + QLatin1Char(' ') + markers.join(separator);
    // Each of these sends the widget a change event and tells accessibility, and a resize calls
    // this again with the same texts.
    if (toolTip() != tip)
        setToolTip(tip);
    if (accessibleDescription() != tip)
        setAccessibleDescription(tip);
    // The label is made once there is something to name; an existing one is also visited without
    // markers, to clear its old name.
    if (!tip.isEmpty() || m_thresholds) {
        if (thresholdsLabel()->accessibleName() != tip)
            m_thresholds->setAccessibleName(tip);
    }
    // Without markers nothing is measured: a label's size hint lays out its text.
    if (markers.isEmpty() || m_valueLabel->isHidden()) {
        if (m_thresholds)
            m_thresholds->hide();
        return;
    }

    // m_thresholds is set here: with markers the tip is not empty, so thresholdsLabel was called
    // above.
    const QFontMetrics metrics(m_thresholds->font());
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int availableHeight = contentsRect().height() - margins.top() - margins.bottom();
    // Counts the heights the labels need, not their present ones, so the line appears only where
    // it takes no room from the reading.
    const int neededHeight = m_title->sizeHint().height() + m_valueLabel->minimumHeight() + m_unit->minimumHeight()
                             + metrics.height();
    const int available = availableWidth();
    const QString ellipsis = QStringLiteral(" …");
    // When not even the title and the ellipsis fit, the line is hidden; the tool tip still holds
    // the full list.
    if (availableHeight < neededHeight || metrics.horizontalAdvance(title + ellipsis) > available) {
        m_thresholds->hide();
        return;
    }

    QString shown = tip;
    if (metrics.horizontalAdvance(tip) > available) {
        // Adds whole markers while they fit together with the ellipsis. If two of three fit, the
        // line reads "阈值 ≥60 · ≥80 …".
        shown = title + ellipsis;
        QString prefix = title + QLatin1Char(' ');
        for (const QString &marker : std::as_const(markers)) {
            const QString candidate = prefix + marker + ellipsis;
            if (metrics.horizontalAdvance(candidate) > available)
                break;
            shown = candidate;
            prefix += marker + separator;
        }
    }
    m_thresholds->setText(shown);
    m_thresholds->show();
}

void NumericDisplayWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    paintCardSurface(this, text("cardStyle"));
}

void NumericDisplayWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    // The new width may change the font, so the fit runs before the markers are placed.
    fitValueFont();
    updateThresholdMarkers();
}

// ---- LED indicator ----

namespace {

constexpr QStringView kLabelHidden = u"隐藏";
constexpr QStringView kLabelBottom = u"底部";
constexpr QStringView kLabelRight = u"右侧";
constexpr QStringView kLabelInside = u"内部居中";
constexpr QStringView kShapePill = u"胶囊灯牌";
constexpr QStringView kShapeSquare = u"方形";
constexpr QStringView kShapeRounded = u"圆角方形";

QColor onOffColor(const QString &name)
{
    static const QHash<QString, QRgb> colours = {
        {QStringLiteral("red"), 0xE8483F},    {QStringLiteral("yellow"), 0xF7B900},
        {QStringLiteral("blue"), 0x298DF2},   {QStringLiteral("orange"), 0xF77F00},
        {QStringLiteral("cyan"), 0x00B8D9},   {QStringLiteral("purple"), 0x9B51E0},
        {QStringLiteral("white"), 0xF0F4F8},  {QStringLiteral("gray"), 0x9E9E9E},
    };
    // Names outside the table, the empty one included, get this default. fromRgb ignores the alpha
    // byte, which is zero in these values, and makes the colour opaque.
    return QColor::fromRgb(colours.value(name, 0x3CC06A));
}

QColor lampColorWithAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

bool labelOnTheRight(const QString &position)
{
    // A position that was not set counts as right.
    return position == kLabelRight || position.isEmpty();
}

} // namespace

LedWidget::LedWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent), m_blinkTimer(this)
{
    auto *layout = quietLayout<QHBoxLayout>(this);
    layout->setContentsMargins(34, 0, 4, 0);
    m_label = new LumoraQt::BodyLabel(this);
    // Labels carry project and device texts: never markup.
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);

    m_blinkTimer.setObjectName(QStringLiteral("ledBlinkTimer"));
    // A coarse timer may drift by several percent, which would show as uneven blinking.
    m_blinkTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_blinkTimer, &QTimer::timeout, this, [this] {
        m_blinkPhase = !m_blinkPhase;
        update();
    });
    repaintOnThemeChange(this);
}

void LedWidget::apply()
{
    m_multiState = usesMultiStateLed(properties());
    const BindingStatus status = bindingStatus();
    if (!m_multiState) {
        m_stateText.clear();
        // The period is the length of one phase, so 450 ms lit and 450 ms dark.
        m_blinkPeriod = flag("blink") ? 450 : 0;
        // A bound lamp keeps the state of its last reading here; only an unbound one takes it from
        // the property.
        if (status == BindingStatus::Unbound) {
            m_on = flag("on");
            m_known = true;
        }
    } else {
        // Both tables must be filled before showEnumValue, which looks the value up in them.
        m_stateTexts = parseValueText(enumMapping(properties(), enumTables()));
        m_effects = parseLedEffects(prop("ledEffects"));
        showEnumValue(status == BindingStatus::Unbound ? prop("stateValue").toVariant() : m_value);
    }
    const int fontSize = integer("fontSize");
    // A size of 5 becomes 10 and 100 becomes 64; zero or a negative size means the default of 14.
    m_label->setPixelFontSize(fontSize > 0 ? std::clamp(fontSize, 10, 64) : 14);
    // Called even though the status is unchanged, because it rebuilds the label, timer and
    // geometry from the members set above.
    bindingStatusChanged(status);
}

void LedWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    if (m_multiState) {
        // The type is compared too, since QVariant can call an integer 1 and a double 1.0 equal; a
        // change of type is looked up as a new value.
        if (value == m_value && value.metaType() == m_value.metaType())
            return;
        showEnumValue(value);
        bindingStatusChanged(bindingStatus());
        return;
    }
    m_value = value;
    // A reading that is neither on nor off gives no state: m_on keeps its old value, but m_known
    // turns false and the lamp stays dark.
    const std::optional<bool> state = bindingLed(value, binding.onValue, binding.offValue);
    const bool wasKnown = m_known;
    m_known = state.has_value();
    if (state)
        m_on = *state;
    updateBlinkTimer();
    // In this mode the label depends on m_known, not on m_on, so plain switching needs just a
    // repaint.
    if (wasKnown == m_known)
        update();
    else
        bindingStatusChanged(bindingStatus());
}

// Sets the state members only. The caller must follow with bindingStatusChanged, or the label,
// timer and layout keep showing the previous state.
void LedWidget::showEnumValue(const QVariant &value)
{
    m_value = value;
    const QString key = valueTextKey(value);
    const auto entry = m_stateTexts.constFind(key);
    if (entry != m_stateTexts.cend()) {
        m_known = true;
        m_stateText = entry->text;
        m_stateColor = QColor::fromString(entry->color);
    } else {
        m_known = false;
        m_stateText = value.isValid() ? translated("未知状态（%1）").arg(displayString(value)) : translated("数据未知");
        // The invalid colour makes lampColor fall back to the accent.
        m_stateColor = QColor();
    }
    // An "off" effect keeps the entry's text but leaves the lamp dark; a value not in the table is
    // dark whatever its effect.
    const QString effect = m_effects.value(key);
    m_on = m_known && effect != u"off";
    // Length of one phase: slow gives one full blink a second, fast two. Other effect words give a
    // steady light.
    m_blinkPeriod = effect == u"slow" ? 500 : effect == u"fast" ? 250 : 0;
}

void LedWidget::bindingStatusChanged(BindingStatus status)
{
    // The binding's status outranks the lamp's own state, so an expired reading does not pass for
    // a current one. With the label "Pump" a waiting lamp reads "Pump · 待采集".
    QString statusText;
    if (status == BindingStatus::Waiting)
        statusText = translated("待采集");
    else if (status == BindingStatus::Expired)
        statusText = translated("数据已过期");
    else if (m_multiState)
        statusText = m_stateText;
    else if (!m_known)
        statusText = translated("数据未知");

    const QString labelProperty = text("label");
    QString labelText = labelProperty;
    if (!statusText.isEmpty())
        labelText = labelProperty.isEmpty() ? statusText : QStringLiteral("%1 · %2").arg(labelProperty, statusText);
    // Label and accessible description must be set before updateLayoutGeometry, which sizes the
    // lamp by whether the label is empty and reads the status back from the description.
    m_label->setText(labelText);
    setToolTip(m_multiState ? labelText : QString());
    setAccessibleDescription(statusText);

    updateBlinkTimer();
    updateLayoutGeometry();
    update();
}

void LedWidget::updateBlinkTimer()
{
    const BindingStatus status = bindingStatus();
    const bool run = (status == BindingStatus::Unbound || status == BindingStatus::Live) && m_blinkPeriod > 0
                     && m_known && m_on;
    if (run) {
        // Left running at the same period, or frequent readings would restart the phase each time
        // and hold the lamp lit.
        if (m_blinkTimer.isActive() && m_blinkTimer.interval() == m_blinkPeriod)
            return;
        // Each blink starts lit.
        m_blinkPhase = true;
        m_blinkTimer.start(m_blinkPeriod);
        return;
    }
    m_blinkTimer.stop();
    // Painting needs this phase to light the lamp, so stopping in the dark phase must not leave a
    // steady lamp dark.
    m_blinkPhase = true;
}

double LedWidget::lampDiameter() const
{
    const QString position = text("labelPosition");
    const QString size = text("ledSize");
    const bool hasLabel = position != kLabelHidden && !m_label->text().isEmpty();
    const int fh = QFontMetrics(m_label->font()).height();
    double availW = std::max(0, width() - 6);
    double availH = std::max(0, height() - 6);
    if (hasLabel) {
        // A label below takes its line height and 2 pixels off the lamp's height.
        if (position == kLabelBottom)
            availH = height() - fh > 2 ? height() - fh - 2 : 0;
        else if (labelOnTheRight(position))
            availW = std::max(8.0, width() * 0.65);
    }
    const double d = std::min(availW, availH);
    // The named sizes are upper limits: the 44 pixel lamp shrinks to 20 where only 20 are free.
    if (size == u"小")
        return std::min(d, 14.0);
    if (size == u"标准")
        return std::min(d, 18.0);
    if (size == u"大")
        return std::min(d, 28.0);
    if (size == u"超大")
        return std::min(d, 44.0);
    // Automatic size: in a widget of 120 by 40 with the label on the right, d is min(78, 34) = 34
    // and base is 34 * 0.75 = 25.5, which is the result. The minimum of 12 gives way when less
    // space is free.
    const double base = hasLabel && labelOnTheRight(position) ? (height() - 6) * 0.75 : d * 0.78;
    return std::min(d, std::max(12.0, base));
}

void LedWidget::updateLayoutGeometry()
{
    auto *box = layout();
    if (!box || !m_label)
        return;
    const QString position = text("labelPosition");
    m_label->setVisible(position != kLabelHidden);
    if (position == kLabelHidden)
        return;
    // Here the text lies over the lamp, so the margins are even and leave the lamp no room of its
    // own.
    if (text("ledShape") == kShapePill || position == kLabelInside) {
        box->setContentsMargins(8, 2, 8, 2);
        m_label->setAlignment(Qt::AlignCenter);
    } else if (position == kLabelBottom) {
        const double d = lampDiameter();
        const int fh = QFontMetrics(m_label->font()).height();
        // The label starts 6 pixels below the lamp's height, or higher if its line would otherwise
        // leave the widget.
        const int top = std::min(std::max(0, height() - fh - 2), int(std::floor(d + 6)));
        box->setContentsMargins(4, top, 4, 2);
        m_label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    } else {
        const double d = lampDiameter();
        const double m = std::min(std::min(width(), height()) * 0.5, d * 0.75);
        // Leaves room for the glow beside the text: with d = 25.5 in 120 by 40, m is 19.125 and
        // the margin is floor(38.25 + 8) = 46.
        const int left = std::max(28, int(std::floor(std::max(2 * m, d) + 8)));
        box->setContentsMargins(left, 0, 4, 0);
        m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A label that does not fit shows the status (or, without one, the label) shortened; the
    // tool tip keeps the whole text, in the on-off mode too.
    const QMargins margins = box->contentsMargins();
    const int available = std::max(0, width() - margins.left() - margins.right());
    const QFontMetrics metrics(m_label->font());
    const QString status = accessibleDescription();
    const QString label = text("label");
    // Built from the property and the status, not from the label, which may hold a shortened text;
    // so the full text returns when the widget grows.
    const QString full = status.isEmpty() ? label
                         : label.isEmpty() ? status
                                           : QStringLiteral("%1 · %2").arg(label, status);
    const bool squeezed = metrics.horizontalAdvance(full) > available;
    if (squeezed)
        m_label->setText(status.isEmpty() ? metrics.elidedText(full, Qt::ElideRight, available)
                                          : metrics.elidedText(status, Qt::ElideMiddle, available));
    else
        m_label->setText(full);
    // In multi-state mode bindingStatusChanged has already put the whole text in the tool tip.
    if (!m_multiState)
        setToolTip(squeezed ? full : QString());
}

QColor LedWidget::lampColor() const
{
    if (m_multiState)
        return m_stateColor.isValid() ? m_stateColor : accentColor();
    return onOffColor(text("color"));
}

void LedWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor c = lampColor();
    const BindingStatus status = bindingStatus();
    // The same conditions as for blinking, plus the phase. A waiting or expired lamp is dark even
    // if its last state was on.
    const bool lit = (status == BindingStatus::Unbound || status == BindingStatus::Live) && m_known && m_on
                     && m_blinkPhase;
    const bool dark = isDarkTheme();
    const QString shape = text("ledShape");
    // Each fill and each outline is one cached layer, painted in the order one drawing call with
    // pen and brush paints them: lamps of one look rasterise once, not once each.
    const auto layer = [&painter](const char *tag, const QRectF &shape, std::initializer_list<double> values,
                                  const QPen &pen, const QBrush &brush, const std::function<void(QPainter &)> &draw) {
        // A pen reaches half its width outside the shape, and smoothed edges need one pixel more:
        // a 1.5 wide pen gives 1.75.
        const qreal margin = pen.style() == Qt::NoPen ? 1 : pen.widthF() / 2 + 1;
        // Whatever draw, pen or brush depend on must be in values, or a lamp could be given the
        // cached picture of a different one.
        paintCachedLayer(painter, shape.adjusted(-margin, -margin, margin, margin), layerKey(tag, values),
                         [&](QPainter &target) {
                             target.setPen(pen);
                             target.setBrush(brush);
                             draw(target);
                         });
    };
    // A lamp body: its fill, then its outline.
    const auto body = [&](const QRectF &shape, std::initializer_list<double> values, const QPen &pen, const QColor &fill,
                          const std::function<void(QPainter &)> &draw) {
        layer("led lamp fill", shape, values, Qt::NoPen, fill, draw);
        layer("led lamp outline", shape, values, pen, Qt::NoBrush, draw);
    };

    if (shape == kShapePill) {
        // The pill fills the widget whatever the lamp size and label position; half its shorter
        // side as radius makes the ends round.
        const QRectF pill(2, 2, width() - 4, height() - 4);
        const double radius = std::min(pill.width(), pill.height()) / 2;
        QColor fill;
        QPen pen;
        if (lit) {
            fill = lampColorWithAlpha(c, dark ? 210 : 230);
            pen = QPen(c.lighter(130), 1.5);
        } else {
            fill = dark ? QColor(0x41, 0x41, 0x41) : QColor(0xD2, 0xD2, 0xD2);
            pen = QPen(dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 40), 1);
        }
        const auto draw = [&](QPainter &target) { target.drawRoundedRect(pill, radius, radius); };
        // No position is needed in the key, as the pill starts at (2, 2) in each widget, and the
        // radius follows from the size.
        layer("led pill fill", pill, {pill.width(), pill.height(), double(fill.rgba())}, Qt::NoPen, fill, draw);
        layer("led pill outline", pill, {pill.width(), pill.height(), double(pen.color().rgba()), pen.widthF()}, pen,
              Qt::NoBrush, draw);
        return;
    }

    const double d = lampDiameter();
    if (d <= 0)
        return;
    // Half the shorter side limits the glow radius, so a centred halo stays inside the widget.
    const double glow = std::min(std::min(width(), height()) * 0.5, d * 0.78);
    const QString position = text("labelPosition");
    const int fh = QFontMetrics(m_label->font()).height();
    // An empty label centres the lamp as a hidden one does. With the label on the right the centre
    // lies at least glow + 1 from the left edge, so the halo is not cut there.
    QPointF centre;
    if (position == kLabelHidden || position == kLabelInside || m_label->text().isEmpty())
        centre = QPointF(width() * 0.5, height() * 0.5);
    else if (position == kLabelBottom)
        centre = QPointF(width() * 0.5, std::max(0, height() - fh - 2) * 0.5);
    else
        centre = QPointF(std::max(glow + 1, d * 0.5 + 3), height() * 0.5);
    const QRectF lamp(centre.x() - d / 2, centre.y() - d / 2, d, d);
    // The shapes share their layer tags, so the key must tell them apart.
    const double shapeCode = shape == kShapeSquare ? 1 : shape == kShapeRounded ? 2 : 0;

    if (lit) {
        QRadialGradient gradient(centre, glow);
        // Even tint up to half the glow radius, then a fade to nothing at its edge; the lamp body
        // painted later covers the middle.
        gradient.setColorAt(0.5, lampColorWithAlpha(c, 95));
        gradient.setColorAt(1.0, Qt::transparent);
        if (shape == kShapeSquare || shape == kShapeRounded) {
            // Widens the square on each side so that it reaches as far as the round glow: d = 20
            // and glow = 15.6 add 5.6.
            const double grow = glow - d / 2;
            const double radius = shape == kShapeRounded ? d * 0.35 : 4;
            const QRectF halo = lamp.adjusted(-grow, -grow, grow, grow);
            layer("led glow", halo, {shapeCode, centre.x(), centre.y(), d, glow, double(c.rgba())}, Qt::NoPen, gradient,
                  [&](QPainter &target) { target.drawRoundedRect(halo, radius, radius); });
        } else {
            const QRectF halo(centre.x() - glow, centre.y() - glow, 2 * glow, 2 * glow);
            layer("led glow", halo, {shapeCode, centre.x(), centre.y(), d, glow, double(c.rgba())}, Qt::NoPen, gradient,
                  [&](QPainter &target) { target.drawEllipse(centre, glow, glow); });
        }
    }
    // All unlit lamps share one grey per theme, so the lamp's own colour shows only while it is
    // lit.
    const QColor fill = lit ? c : dark ? QColor(0x46, 0x46, 0x46) : QColor(0xCD, 0xCD, 0xCD);
    const QPen pen(dark ? QColor(255, 255, 255, 45) : QColor(0, 0, 0, 45), std::max(d / 22, 1.0));
    // One list keys both fill and outline. The corner radii are left out because they follow from
    // the shape code and d. The list only refers to its numbers, which live as long as this
    // variable.
    const std::initializer_list<double> lampValues{shapeCode, centre.x(), centre.y(), d, double(fill.rgba()),
                                                   double(pen.color().rgba()), pen.widthF()};
    if (shape == kShapeSquare) {
        const double radius = std::max(d * 0.08, 2.0);
        body(lamp, lampValues, pen, fill, [&](QPainter &target) { target.drawRoundedRect(lamp, radius, radius); });
    } else if (shape == kShapeRounded) {
        const double radius = std::max(d * 0.26, 4.0);
        body(lamp, lampValues, pen, fill, [&](QPainter &target) { target.drawRoundedRect(lamp, radius, radius); });
    } else {
        body(lamp, lampValues, pen, fill, [&](QPainter &target) { target.drawEllipse(lamp); });
    }

    // Below 16 pixels the highlight is left out. It is a white spot up and left of the centre,
    // weaker on a dark lamp; its key holds lit but no colour.
    if (d >= 16) {
        QRadialGradient highlight(QPointF(lamp.x() + 0.34 * d, lamp.y() + 0.32 * d), 0.35 * d);
        highlight.setColorAt(0, QColor(255, 255, 255, lit ? 115 : 55));
        highlight.setColorAt(1, Qt::transparent);
        const QRectF inner = lamp.adjusted(1, 1, -1, -1);
        layer("led highlight", inner, {shapeCode, centre.x(), centre.y(), d, double(lit)}, Qt::NoPen, highlight,
              [&](QPainter &target) {
                  if (shape == kShapeSquare)
                      target.drawRoundedRect(inner, 2, 2);
                  else if (shape == kShapeRounded)
                      target.drawRoundedRect(inner, 0.22 * d, 0.22 * d);
                  else
                      target.drawEllipse(inner);
              });
    }
}

void LedWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    // Lamp diameter, margins and the shortened label all depend on the widget's size.
    updateLayoutGeometry();
}

} // namespace tmsl

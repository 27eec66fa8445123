/*
 * Turns a delivered or design value into one optional number plus cell and supply details, then
 * derives the texts and the motion phase from that state. The catalogue definition copied at
 * construction supplies the mode, motion and label words that choose between branches.
 * setReading() decodes, validates, sets the fault flag and then refreshes text, timer and picture;
 * applyBoundValue() wraps it to refuse bools for two types and to follow encoder direction.
 * apply() must settle the capabilities before a reading is validated, and setBitProfiles() must
 * store the profiles first, because validateReading() takes its bounds from them. The timer is
 * started and stopped through updateAnimation(), and its ticks advance the phase by measured time.
 */
#include "widgets/industrial/industrial_widget.h"

#include "core/logic/bit_profiles.h"
#include "core/logic/value_format.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>

#include <cmath>
#include <cstdio>

namespace tmsl {

namespace {

// Type and catalogue words only this class looks for.
constexpr Word kPump = u"Pump";
constexpr Word kAirCompressor = u"AirCompressor";
constexpr Word kPowerMeter = u"PowerMeter";
constexpr Word kTachometer = u"Tachometer";
constexpr Word kFlowMeter = u"FlowMeter";

// Compared with the definition's "mode". A mode that matches none of these is treated as a plain
// number, bounded only by the capabilities' maxState.
constexpr Word kModeCells = u"cells";
constexpr Word kModeSupply = u"supply";
constexpr Word kModeEncoder = u"encoder";
constexpr Word kModeWord = u"word";
constexpr Word kModeByte = u"byte";
constexpr Word kModeFlags = u"flags";

// Compared with the definition's "motion". Any other word gives rate 0 in animationRate(), apart
// from the Motor run-bit case, which is decided before the word is read.
constexpr Word kMotionSigned = u"signed";
constexpr Word kMotionRun = u"run";
constexpr Word kMotionCompressor = u"compressor";

// The largest magnitude a double holds as an exact whole number (2^53 − 1).
constexpr double kMaxExactWhole = 9007199254740991.0;
constexpr double kDefaultPulsesPerTurn = 1024;
// At most 25 repaints a second. This sets smoothness, not speed, since advancePhase() works from
// elapsed time.
constexpr int kFrameIntervalMs = 40;

// Cell lists and supply maps come raw from devices: numeric text there is a device fault, so only
// values of a number type count.
bool numericPayload(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The type check comes before bindingFloat(), so a string such as "3.7" or a bool is refused here
// even if the conversion would accept it.
std::optional<double> payloadNumber(const QVariant &value)
{
    if (!numericPayload(value))
        return std::nullopt;
    return bindingFloat(value);
}

// NaN fails because it equals nothing, but infinity passes, so the callers pair this with a range
// check.
bool isWhole(double value)
{
    return std::floor(value) == value;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// QString::number() takes a double, so a long double is formatted with snprintf to keep its extra
// precision up to the rounding. Text longer than 63 characters is cut.
QString longFixed(long double value, int decimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, value);
    return QString::fromLatin1(buffer);
}

// Pads but never shortens: 10 with two digits gives "0A", 300 with two digits gives "12C".
QString upperHex(qint64 value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

IndustrialWidget::IndustrialWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent), m_definition(industrialDefinition(meta.type))
{
    // The timer is only configured here; updateAnimation() decides when it runs.
    m_animationTimer.setInterval(kFrameIntervalMs);
    m_animationTimer.setSingleShot(false);
    connect(&m_animationTimer, &QTimer::timeout, this, [this] { advancePhase(); });
    // Colours are resolved when painting, so a theme or accent change only needs a repaint.
    auto *theme = LumoraQt::ThemeManager::instance();
    connect(theme, &LumoraQt::ThemeManager::effectiveThemeChanged, this, [this] { update(); });
    connect(theme, &LumoraQt::ThemeManager::accentColorChanged, this, [this] { update(); });
}

IndustrialWidget::~IndustrialWidget()
{
    m_animationTimer.stop();
}

// A definition without "mode" gives an empty string, which matches none of the mode words.
QString IndustrialWidget::modeWord() const
{
    return m_definition.value(QLatin1StringView("mode")).toString();
}

// The plain conversion runs first for every mode. The cells and supply modes then discard its
// result and set a reading only after the whole structure has been accepted, so a bad structure
// leaves neither old nor partial data behind.
void IndustrialWidget::setReading(const QVariant &value)
{
    // 1. and 2.
    m_reading = bindingFloat(value);
    const QString mode = modeWord();
    if (mode == kModeCells) {
        // 3.
        m_cellVoltages.clear();
        m_lowestCell = -1;
        m_highestCell = -1;
        m_reading.reset();
        // Only these two list types count; a string list, for example, is refused without looking
        // at its items.
        const bool list = value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QJsonArray;
        if (list) {
            const QVariantList items =
                value.typeId() == QMetaType::QJsonArray ? value.toJsonArray().toVariantList() : value.toList();
            QList<double> cells;
            cells.reserve(items.size());
            long double sum = 0;
            int lowest = -1;
            int highest = -1;
            // An empty list is refused, which also keeps the average below from dividing by zero.
            bool accepted = !items.isEmpty();
            for (const QVariant &item : items) {
                const std::optional<double> cell = payloadNumber(item);
                // One unusable cell rejects the whole list. Skipping it would shift the numbers of
                // the cells after it.
                if (!cell) {
                    accepted = false;
                    break;
                }
                // The size before the append is this cell's index. The "< 0" tests come first so
                // that at() is never called with -1. Cells 3.7, 3.5, 3.5, 3.9 give lowest 1 and
                // highest 3.
                const int index = int(cells.size());
                // Strict comparisons keep the first of equal cells.
                if (lowest < 0 || *cell < cells.at(lowest))
                    lowest = index;
                if (highest < 0 || *cell > cells.at(highest))
                    highest = index;
                cells.append(*cell);
                sum += *cell;
            }
            if (accepted) {
                // The reading of a cell list is its average: 3.5, 3.75 and 4.0 give 3.75. The rest
                // of the class then handles it like any single number.
                m_reading = double(sum / (long double)cells.size());
                m_cellVoltages = std::move(cells);
                m_lowestCell = lowest;
                m_highestCell = highest;
            }
        }
    } else if (mode == kModeSupply) {
        // 4.
        m_supplyReading.clear();
        m_reading.reset();
        const int type = value.typeId();
        if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash || type == QMetaType::QJsonObject) {
            QVariantMap map = type == QMetaType::QJsonObject ? value.toJsonObject().toVariantMap() : value.toMap();
            const std::optional<double> voltage = payloadNumber(map.value(QStringLiteral("voltage")));
            const std::optional<double> current = payloadNumber(map.value(QStringLiteral("current")));
            const QVariant modeValue = map.value(QStringLiteral("mode"));
            const QString regulation =
                modeValue.typeId() == QMetaType::QString ? modeValue.toString().trimmed().toUpper() : QString();
            // All three entries are needed. Case and outer spaces of the mode do not matter, so "
            // cv " passes as "CV".
            if (voltage && current && (regulation == u"CV" || regulation == u"CC")) {
                // The cleaned word replaces the raw one because sampleText() prints it straight
                // from this map.
                map.insert(QStringLiteral("mode"), regulation);
                m_supplyReading = std::move(map);
                // The voltage stands for the whole supply wherever a single number is needed, as
                // in active(), magnitude() and limitText().
                m_reading = *voltage;
            }
        }
    }
    // 5. to 8.
    validateReading();
    // Taken after validation, so a value that decoded well but lies out of range counts as a fault
    // too.
    m_dataFault = !m_reading.has_value();
    updateReadingDescription();
    updateAnimation();
    update();
}

void IndustrialWidget::validateReading()
{
    if (!m_reading)
        return;
    const double value = *m_reading;
    const QString mode = modeWord();
    if (mode == kModeEncoder) {
        // Counts may be negative. Beyond this range neighbouring whole numbers are no longer
        // distinct in a double, so a count could not be relied on digit for digit.
        if (std::fabs(value) > kMaxExactWhole || !isWhole(value))
            m_reading.reset();
        return;
    }
    // A negative bound means the value is not a state or bit pattern and may be any number,
    // fractions included.
    qint64 bound = m_capabilities.maxState;
    // The width comes from the current profile, with 8 as the fallback: 300 is kept at 16 bits and
    // dropped at 8.
    if (mode == kModeWord)
        bound = bitProfile().value(QLatin1StringView("width")).toInt(8) == 16 ? 65535 : 255;
    if (bound < 0)
        return;
    // With a bound of 3, the value 2 stays while -1, 2.5 and 4 are dropped.
    if (value < 0 || value > double(bound) || !isWhole(value))
        m_reading.reset();
}

void IndustrialWidget::applyBoundValue(const QVariant &value, const BindingEntry &binding)
{
    Q_UNUSED(binding);
    const bool encoder = typeName() == WidgetType::RotaryEncoder;
    // A bit or a switch state is no count and no status word.
    const bool refusesBool = encoder || typeName() == WidgetType::StatusWordPanel;
    setReading(refusesBool && value.typeId() == QMetaType::Bool ? QVariant() : value);
    // Direction comes from two successive accepted counts: 100 then 96 gives -1, and 96 again
    // gives 0. A refused value clears both the direction and the stored count, so the next good
    // one starts with the direction unknown.
    if (encoder) {
        if (m_reading && m_previousReading)
            m_encoderDirection = *m_reading > *m_previousReading ? 1 : (*m_reading < *m_previousReading ? -1 : 0);
        else
            m_encoderDirection.reset();
        m_previousReading = m_reading;
    }
    // setReading() has already written the text, but with the direction of the previous value, so
    // it is written once more.
    updateReadingDescription();
    update();
}

void IndustrialWidget::apply()
{
    // 1.
    m_capabilities = industrialCapabilities(typeName(), text("feedbackMode"));
    // 2. The canvas shows the design sample; a running widget keeps what its binding delivered.
    if (!context()) {
        // Structured types take their sample from the catalogue definition, the others from the
        // "value" property.
        setReading(m_capabilities.structured ? m_definition.value(QLatin1StringView("value")).toVariant()
                                             : prop("value").toVariant());
    }
    // 3. Narrowed capabilities may drop a reading that was fine before.
    const bool hadReading = m_reading.has_value();
    // The fault is only raised here, never cleared, and only when a reading is lost. A widget
    // still waiting for its first value therefore keeps the waiting text.
    validateReading();
    if (hadReading && !m_reading)
        m_dataFault = true;
    // 4.
    updateReadingDescription();
    updateAnimation();
    update();
}

void IndustrialWidget::setBitProfiles(const QJsonObject &profiles)
{
    // Stored first because validateReading() reaches the new width through bitProfile().
    m_bitProfiles = profiles;
    if (!context() && typeName() == WidgetType::StatusWordPanel) {
        setReading(prop("value").toVariant());
        return;
    }
    const bool hadReading = m_reading.has_value();
    validateReading();
    if (hadReading && !m_reading)
        m_dataFault = true;
    updateReadingDescription();
    update();
}

// What counts as running depends on the type: state 1 for a pump, states 1 and 3 for an air
// compressor, anything but zero otherwise. A pump in state 2 is therefore not active, and
// animationRate() holds it still.
bool IndustrialWidget::active() const
{
    if (!m_reading)
        return false;
    if (typeName() == kPump)
        return *m_reading == 1;
    if (typeName() == kAirCompressor)
        return *m_reading == 1 || *m_reading == 3;
    return *m_reading != 0;
}

// With minimum -50 and maximum 100 the span is 100, so a reading of -25 gives 0.25. The sign is
// dropped here and put back in animationRate(). A zero span gives 0 instead of a division by zero.
double IndustrialWidget::magnitude() const
{
    const double maximum = std::fabs(real("maximum"));
    const double minimum = std::fabs(real("minimum"));
    const double span = maximum > minimum ? maximum : minimum;
    if (!m_reading || !(span > 0))
        return 0;
    return std::min(1.0, std::fabs(*m_reading) / span);
}

double IndustrialWidget::encoderPulses() const
{
    const std::optional<double> pulses = bindingFloat(prop("pulsesPerTurn").toVariant());
    // The result is always a whole number of at least 1, which sampleText() relies on when it
    // divides by it. The negated comparison also catches NaN.
    if (!pulses || !(*pulses > 0) || *pulses > kMaxExactWhole || !isWhole(*pulses))
        return kDefaultPulsesPerTurn;
    return *pulses;
}

QJsonObject IndustrialWidget::bitProfile() const
{
    const QString name = text("bitProfile");
    return effectiveBitProfile(m_bitProfiles, name.isEmpty() ? QStringLiteral("default") : name);
}

double IndustrialWidget::animationRate() const
{
    // This also guarantees that m_reading holds a value for the dereferences below.
    if (!active())
        return 0;
    // A run bit says only that the motor turns, not how fast.
    if (typeName() == WidgetType::Motor && !m_capabilities.numeric)
        return 0.55;
    const QString motion = m_definition.value(QLatin1StringView("motion")).toString();
    // The speed runs from 0.15 to 0.9 cycles per second, so even a tiny non-zero reading visibly
    // moves. A magnitude of 0.25 with a negative reading gives -0.3375.
    if (motion == kMotionSigned)
        return (magnitude() * 0.75 + 0.15) * (*m_reading < 0 ? -1 : 1);
    if (motion == kMotionRun)
        return 0.55;
    if (motion == kMotionCompressor)
        return *m_reading == 3 ? 0.3 : 0.55;
    return 0;
}

bool IndustrialWidget::moving() const
{
    return animationRate() != 0;
}

// The definition's "limits" only says whether the type supports limits; the numbers compared come
// from the properties. An unreadable or invalid pair turns both limits off.
bool IndustrialWidget::limitsEnabled() const
{
    const QJsonValue limits = m_definition.value(QLatin1StringView("limits"));
    if (!limits.isArray() || limits.toArray().size() != 2 || !flag("showLimits"))
        return false;
    const std::optional<double> low = bindingFloat(prop("lowLimit").toVariant());
    const std::optional<double> high = bindingFloat(prop("highLimit").toVariant());
    return low && high && industrialLimitsValid(*low, *high);
}

QString IndustrialWidget::limitText(double value) const
{
    if (!limitsEnabled())
        return {};
    // The property is dereferenced without a test because limitsEnabled() has just shown that both
    // limits convert.
    if (value <= *bindingFloat(prop("lowLimit").toVariant()))
        return translated("低于限值");
    if (value >= *bindingFloat(prop("highLimit").toVariant()))
        return translated("高于限值");
    return {};
}

// The first matching branch returns, so the order matters: the type-specific texts come before the
// general mode and label texts, and only plain numbers reach the unit, direction and limit parts
// at the end.
QString IndustrialWidget::sampleText() const
{
    static const QString separator = QStringLiteral(" · ");
    // 1.
    if (!m_reading)
        return QStringLiteral("— · ") + (m_dataFault ? translated("数据异常") : translated("待数据"));
    const double value = *m_reading;
    const QString mode = modeWord();
    // 2.
    if (typeName() == WidgetType::StatusWordPanel) {
        // Four bits make one hex digit, so 10 shows as 0x000A at 16 bits and as 0x0A at 8.
        const int width = bitProfile().value(QLatin1StringView("width")).toInt(8);
        return QStringLiteral("0x") + upperHex(qint64(value), width / 4);
    }
    // 3. Integer arithmetic, so counts near 2^53 keep every digit.
    if (typeName() == WidgetType::RotaryEncoder) {
        const quint64 pulses = quint64(encoderPulses());
        const qint64 count = qint64(value);
        const quint64 magnitudeCount = quint64(count < 0 ? -count : count);
        quint64 turns = magnitudeCount / pulses;
        // Thousandths of a turn, rounded to nearest by adding half the divisor. A count of 1536 at
        // 1024 pulses leaves 512, giving 500 and the text "1.500". The remainder is below 2^53, so
        // multiplied by 1000 it still fits in 64 unsigned bits.
        quint64 fraction = ((magnitudeCount % pulses) * 1000 + pulses / 2) / pulses;
        // Rounding can reach a full turn: 4095 of 4096 pulses gives 1000, which without this carry
        // would print as "0.1000" instead of "1.000".
        if (fraction == 1000) {
            fraction = 0;
            ++turns;
        }
        // The sign is written separately because turns is unsigned and may be zero: -512 at 1024
        // pulses must read "-0.500".
        const QString turnsText = QStringLiteral("%1%2.%3")
                                      .arg(count < 0 ? QStringLiteral("-") : QString())
                                      .arg(turns)
                                      .arg(fraction, 3, 10, QLatin1Char('0'));
        QString direction;
        if (!m_encoderDirection)
            direction = translated("方向未知");
        else if (*m_encoderDirection > 0)
            direction = translated("正向");
        else if (*m_encoderDirection < 0)
            direction = translated("反向");
        else
            direction = translated("停止");
        return translated("计数 %1 · 圈数 %2 · %3").arg(fixed(value, 0), turnsText, direction);
    }
    // 4.
    if (typeName() == WidgetType::DcPowerSupply) {
        const double voltage = bindingFloat(m_supplyReading.value(QStringLiteral("voltage"))).value_or(0);
        const double current = bindingFloat(m_supplyReading.value(QStringLiteral("current"))).value_or(0);
        return QStringLiteral("%1 V · %2 A · %3")
            .arg(fixed(voltage, 2), fixed(current, 3), m_supplyReading.value(QStringLiteral("mode")).toString());
    }
    // 5.
    if (typeName() == WidgetType::BmsCellMatrix && m_lowestCell >= 0 && m_highestCell >= 0) {
        const double lowest = m_cellVoltages.at(m_lowestCell);
        const double highest = m_cellVoltages.at(m_highestCell);
        // Volts to millivolts, subtracted in long double: 3.5 and 3.75 give 250.0. The stored
        // indexes start at 0, while the labels below count from C1.
        const long double spread = ((long double)highest - (long double)lowest) * 1000;
        return translated("最低 C%1 %2 V · 最高 C%3 %4 V · Δ %5 mV")
            .arg(QString::number(m_lowestCell + 1), fixed(lowest, 3), QString::number(m_highestCell + 1),
                 fixed(highest, 3), longFixed(spread, 1));
    }
    // 6.
    if (mode == kModeByte)
        return QStringLiteral("0x") + upperHex(qint64(value), 2);
    // 7.
    if (mode == kModeFlags) {
        const qint64 bits = qint64(value);
        const bool english = language() == kLanguageEnglish;
        if (bits == 0)
            return m_definition.value(english ? QLatin1StringView("clearLabelEn") : QLatin1StringView("clearLabel"))
                .toString();
        const QJsonArray names =
            m_definition.value(english ? QLatin1StringView("flagsEn") : QLatin1StringView("flags")).toArray();
        QStringList set;
        // Bit 0 belongs to the first name, so a value of 5 lists the first and third. Set bits
        // without a name are left out, which can leave the text empty.
        for (int bit = 0; bit < std::min<int>(8, int(names.size())); ++bit) {
            if (bits & (qint64(1) << bit))
                set.append(names.at(bit).toString());
        }
        return set.join(english ? QStringLiteral(", ") : QStringLiteral("、"));
    }
    // 8.
    if (!m_capabilities.stateLabels.isEmpty()) {
        // The state number indexes the labels directly; a state without a label gives an empty
        // text.
        const qint64 index = qint64(value);
        return index >= 0 && index < m_capabilities.stateLabels.size() ? m_capabilities.stateLabels.at(index)
                                                                        : QString();
    }
    // 9.
    QString result = fixed(value, qBound(0, integer("decimals"), 6));
    const QString unit = text("unit");
    if (!unit.isEmpty())
        result += QLatin1Char(' ') + unit;
    if (typeName() == kPowerMeter) {
        // The sign of a power reading is worded as output or input rather than as reverse or
        // forward.
        result += separator
                  + (value < 0 ? translated("输出") : (value > 0 ? translated("输入") : translated("停止")));
    } else if (m_definition.value(QLatin1StringView("motion")).toString() == kMotionSigned
               || typeName() == kTachometer) {
        QString word;
        if (value < 0)
            word = translated("反向");
        else if (value > 0)
            word = translated("正向");
        else if (typeName() == kFlowMeter || typeName() == WidgetType::FlowPipe)
            word = translated("零流量");
        else
            word = translated("停止");
        result += separator + word;
    }
    // The parts add up in a fixed order. With one decimal, unit "L/min", signed motion and a high
    // limit of 12, the value 12.5 reads "12.5 L/min · 正向 · 高于限值".
    const QString limit = limitText(value);
    if (!limit.isEmpty())
        result += separator + limit;
    return result;
}

QString IndustrialWidget::readingText() const
{
    const QString sample = sampleText();
    return bindingStatus() == BindingStatus::Expired ? translated("旧值 · %1").arg(sample) : sample;
}

void IndustrialWidget::updateReadingDescription()
{
    const QString reading = readingText();
    // lumoraToolTip shows the text as typed, so a project unit that looks like markup stays text.
    if (flag("showToolTip"))
        lumoraToolTip(this, reading);
    else
        setToolTip(QString());
    // The accessible texts are set even when the tooltip is switched off, so assistive tools still
    // get the reading.
    setAccessibleName(text("title"));
    setAccessibleDescription(reading);
}

void IndustrialWidget::updateAnimation()
{
    const RuntimeContext *running = context();
    // isVisible() stays true for a widget that is covered or scrolled out of view, so the visible
    // region is tested as well.
    const bool run = isVisible() && !visibleRegion().isEmpty() && running && running->isActive()
                     && bindingStatus() != BindingStatus::Expired && moving();
    if (!run) {
        m_animationTimer.stop();
        return;
    }
    if (!m_animationTimer.isActive()) {
        // The clock restarts only on a change from stopped to running. Time spent stopped thus
        // adds no jump, and repeated calls while running do not swallow elapsed time.
        m_frameClock.restart();
        m_animationTimer.start();
    }
}

void IndustrialWidget::advancePhase()
{
    // The conditions are tested again on every tick, so a widget that has become covered stops at
    // its next tick.
    updateAnimation();
    if (!m_animationTimer.isActive())
        return;
    // Measured time, not ticks: a late tick does not slow the motion.
    const double elapsedMs = double(m_frameClock.restart());
    // The phase stays within 0 up to but not including 1. From 0.98 at rate 0.55, 40 ms lead to
    // 1.002 and wrap to 0.002. fmod keeps the sign, so going backwards from 0.01 gives -0.012,
    // which the shift below turns into 0.988.
    double next = std::fmod(m_phase + animationRate() * elapsedMs / 1000.0, 1.0);
    if (next < 0)
        next += 1;
    // A tiny negative step rounds up to exactly 1 when shifted.
    m_phase = next < 1 ? next : 0;
    update();
}

void IndustrialWidget::onAttached()
{
    // Everything a design sample or an earlier binding left is cleared before the profiles are
    // set, so setBitProfiles() finds no reading to reject. m_phase is deliberately not reset.
    m_reading.reset();
    m_cellVoltages.clear();
    m_lowestCell = -1;
    m_highestCell = -1;
    m_supplyReading.clear();
    m_previousReading.reset();
    m_encoderDirection.reset();
    RuntimeContext *running = context();
    setBitProfiles(running->bitProfiles());
    // Later profile changes recheck the present reading. The context is fetched again inside the
    // handler and may be null, in which case the signal is ignored.
    keepConnection(connect(running, &RuntimeContext::bitProfilesChanged, this, [this] {
        if (const RuntimeContext *current = context())
            setBitProfiles(current->bitProfiles());
    }));
    // No reading and no fault together make sampleText() show the waiting text rather than the
    // fault text until the first value arrives.
    m_dataFault = false;
    updateReadingDescription();
    keepConnection(connect(running, &RuntimeContext::activeChanged, this, [this] { updateAnimation(); }));
    updateAnimation();
    update();
}

void IndustrialWidget::onDetached()
{
    // The reading and the phase stay, so a widget attached again continues where it stopped.
    m_animationTimer.stop();
}

void IndustrialWidget::bindingStatusChanged(BindingStatus status)
{
    // The next value after an expiry has nothing to compare with.
    if (status == BindingStatus::Expired)
        m_previousReading.reset();
    // The reading itself survives an expiry: its text gets the stale mark and the motion stops,
    // but the value is still there to draw.
    updateReadingDescription();
    updateAnimation();
    update();
}

void IndustrialWidget::showEvent(QShowEvent *event)
{
    HmiWidget::showEvent(event);
    updateAnimation();
}

void IndustrialWidget::hideEvent(QHideEvent *event)
{
    // Stopped outright rather than through updateAnimation(), so the outcome does not depend on
    // what the visibility tests report during the event.
    m_animationTimer.stop();
    HmiWidget::hideEvent(event);
}

} // namespace tmsl

#include "kit/picker/time_picker.h"

#include "kit/picker/picker_face_p.h"
#include "kit/style_sheet.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <algorithm>

namespace LumoraQt {

int columnWidthFor(const QFont &font, const QString &name, const QVariantList &items,
                   const PickerColumnFormatter *formatter, int minimum)
{
    const QFontMetrics metrics(font);
    int widest = metrics.horizontalAdvance(name);
    if (formatter) {
        for (const QVariant &item : items)
            widest = std::max(widest, metrics.horizontalAdvance(formatter->encode(item)));
    }
    return std::max(widest + 28, minimum);
}

AMHourFormatter::AMHourFormatter(QObject *parent)
    : DigitFormatter(parent)
{
}

QString AMHourFormatter::encode(const QVariant &value) const
{
    const int hour = value.toInt();
    if (hour == 0 || hour == 12)
        return QStringLiteral("12");
    return QString::number(hour % 12);
}

MiniuteFormatter::MiniuteFormatter(QObject *parent)
    : DigitFormatter(parent)
{
}

QString MiniuteFormatter::encode(const QVariant &value) const
{
    return QString::number(value.toInt()).rightJustified(2, QLatin1Char('0'));
}

AMPMFormatter::AMPMFormatter(QObject *parent)
    : PickerColumnFormatter(parent)
{
}

QString AMPMFormatter::amText() const
{
    return tr("AM");
}

QString AMPMFormatter::pmText() const
{
    return tr("PM");
}

QString AMPMFormatter::encode(const QVariant &value) const
{
    const QString text = value.toString();
    bool ok = false;
    const int hour = text.toInt(&ok, 10);
    if (!ok)
        return text;
    return hour < 12 ? amText() : pmText();
}

QVariant AMPMFormatter::decode(const QString &text) const
{
    return QVariant(text);
}

TimePicker::TimePicker(QWidget *parent, bool showSeconds, bool isAMPM)
    : QFrame(parent)
    , m_secondVisible(showSeconds)
    , m_amPmFormat(isAMPM)
{
    m_defaultFormatters[Hour] = isAMPM ? static_cast<PickerColumnFormatter *>(new AMHourFormatter(this))
                                       : new DigitFormatter(this);
    m_defaultFormatters[Minute] = new MiniuteFormatter(this);
    m_defaultFormatters[Second] = new MiniuteFormatter(this);
    m_defaultFormatters[AmPm] = new AMPMFormatter(this);
    setCursor(Qt::PointingHandCursor);
    LumoraStyleSheet::setRole(this, QStringLiteral("TimePicker"));
    rebuildColumns();
}

PickerColumnButton *TimePicker::createColumnButton(const QString &name, const QVariantList &items, int width,
                                                   Qt::Alignment alignment, PickerColumnFormatter *formatter)
{
    auto *button = new PickerColumnButton(name, items, width, alignment, formatter, this);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void TimePicker::rebuildColumns()
{
    Private::clearPickerLayout(this);
    m_hourButton = m_minuteButton = m_secondButton = m_amPmButton = nullptr;
    m_columnButtons.clear();
    m_columnTypes.clear();

    const QVariantList hours = m_amPmFormat ? rangeValues(1, 12) : rangeValues(0, 23);
    const QVariantList sixty = rangeValues(0, 59);
    const QVariantList halves{0, 12};
    const int minimum = (m_secondVisible || m_amPmFormat) ? 80 : 120;
    const QFont face = font();
    const QString hourName = tr("hour");
    const QString minuteName = tr("minute");
    const QString secondName = tr("second");
    const QString amName = tr("AM");

    m_hourButton = createColumnButton(hourName, hours,
                                      columnWidthFor(face, hourName, hours, effectiveColumnFormatter(Hour), minimum),
                                      Qt::AlignCenter, effectiveColumnFormatter(Hour));
    m_minuteButton = createColumnButton(
        minuteName, sixty, columnWidthFor(face, minuteName, sixty, effectiveColumnFormatter(Minute), minimum),
        Qt::AlignCenter, effectiveColumnFormatter(Minute));
    m_columnButtons = {m_hourButton, m_minuteButton};
    m_columnTypes = {Hour, Minute};
    if (m_secondVisible) {
        m_secondButton = createColumnButton(
            secondName, sixty, columnWidthFor(face, secondName, sixty, effectiveColumnFormatter(Second), minimum),
            Qt::AlignCenter, effectiveColumnFormatter(Second));
        m_columnButtons.append(m_secondButton);
        m_columnTypes.append(Second);
    }
    if (m_amPmFormat) {
        m_amPmButton = createColumnButton(amName, halves,
                                          columnWidthFor(face, amName, halves, effectiveColumnFormatter(AmPm), 80),
                                          Qt::AlignCenter, effectiveColumnFormatter(AmPm));
        m_columnButtons.append(m_amPmButton);
        m_columnTypes.append(AmPm);
    }

    Private::layOutPickerColumns(this, m_columnButtons);
}

void TimePicker::setTime(const QTime &time)
{
    if (!time.isValid() || time == m_time)
        return;
    m_time = time;
    updateColumnDisplay();
    Q_EMIT timeChanged(time);
}

void TimePicker::reset()
{
    m_time = QTime();
    updateColumnDisplay();
}

void TimePicker::setSecondVisible(bool visible)
{
    if (visible == m_secondVisible)
        return;
    m_secondVisible = visible;
    rebuildColumns();
    updateColumnDisplay();
}

void TimePicker::setAmPmFormat(bool on)
{
    if (on == m_amPmFormat)
        return;
    m_amPmFormat = on;
    // The old default goes with the buttons that still point at it: those are deleted later.
    PickerColumnFormatter *old = m_defaultFormatters[Hour];
    m_defaultFormatters[Hour] = on ? static_cast<PickerColumnFormatter *>(new AMHourFormatter(this))
                                   : new DigitFormatter(this);
    rebuildColumns();
    updateColumnDisplay();
    if (old)
        old->deleteLater();
}

void TimePicker::setResetEnabled(bool enabled)
{
    if (enabled == m_resetEnabled)
        return;
    m_resetEnabled = enabled;
    if (m_panel)
        m_panel->setResetEnabled(enabled);
}

void TimePicker::setColumnFormatter(int column, PickerColumnFormatter *formatter)
{
    if (column < 0)
        return;
    while (m_setFormatters.size() < column + 1)
        m_setFormatters.append(QPointer<PickerColumnFormatter>());
    m_setFormatters[column] = formatter;
    rebuildColumns();
    updateColumnDisplay();
}

PickerColumnFormatter *TimePicker::columnFormatter(int column) const
{
    if (column < 0 || column >= m_setFormatters.size())
        return nullptr;
    return m_setFormatters.at(column).data();
}

PickerColumnFormatter *TimePicker::effectiveColumnFormatter(int column) const
{
    if (column < 0)
        return nullptr;
    if (PickerColumnFormatter *set = columnFormatter(column))
        return set;
    return column <= AmPm ? m_defaultFormatters[column].data() : nullptr;
}

PickerColumnButton *TimePicker::logicalColumnButton(int column) const
{
    switch (column) {
    case Hour:
        return m_hourButton;
    case Minute:
        return m_minuteButton;
    case Second:
        return m_secondButton;
    case AmPm:
        return m_amPmButton;
    default:
        return nullptr;
    }
}

QString TimePicker::encodeColumnValue(int column, const QVariant &value) const
{
    const PickerColumnFormatter *formatter = effectiveColumnFormatter(column);
    return formatter ? formatter->encode(value) : value.toString();
}

QVariant TimePicker::decodeColumnValue(int column, const QString &text) const
{
    const PickerColumnFormatter *formatter = effectiveColumnFormatter(column);
    return formatter ? formatter->decode(text) : QVariant(text);
}

QStringList TimePicker::encodedItems(PickerColumnButton *button) const
{
    return button ? button->items() : QStringList();
}

QVariantList TimePicker::rangeValues(int first, int last)
{
    return Private::pickerRangeValues(first, last);
}

void TimePicker::updateColumnDisplay()
{
    const bool valid = m_time.isValid();
    if (m_hourButton)
        m_hourButton->setValue(valid ? QVariant(m_time.hour()) : QVariant());
    if (m_minuteButton)
        m_minuteButton->setValue(valid ? QVariant(m_time.minute()) : QVariant());
    if (m_secondButton)
        m_secondButton->setValue(valid ? QVariant(m_time.second()) : QVariant());
    if (m_amPmButton)
        m_amPmButton->setValue(valid ? QVariant(m_time.hour()) : QVariant());
}

void TimePicker::setColumnButtonProperty(const char *name, bool on)
{
    Private::setPickerColumnProperty(this, m_columnButtons, name, on);
}

void TimePicker::showPickerPanel()
{
    PickerPanel *panel = Private::newPickerPanel(this, m_panel, QStringLiteral("TimePickerPanel"), m_columnButtons);

    const QTime shown = m_time.isValid() ? m_time : QTime::currentTime();
    for (int i = 0; i < m_columnTypes.size(); ++i) {
        const int type = m_columnTypes.at(i);
        const int part = type == Minute ? shown.minute() : type == Second ? shown.second() : shown.hour();
        panel->setColumnValue(i, encodeColumnValue(type, part));
    }
    panel->setResetEnabled(m_resetEnabled);

    // The picker is the context: a panel that outlives it reaches nothing afterwards.
    connect(panel, &PickerPanel::confirmed, this, &TimePicker::confirmPanelValues);
    connect(panel, &PickerPanel::resetted, this, &TimePicker::reset);

    Private::execPickerPanel(this, panel);
}

void TimePicker::confirmPanelValues(const QStringList &values)
{
    if (values.size() != m_columnTypes.size())
        return;
    int hour = 0;
    int minute = 0;
    int second = 0;
    QString half;
    for (int i = 0; i < values.size(); ++i) {
        const int type = m_columnTypes.at(i);
        const QVariant decoded = decodeColumnValue(type, values.at(i));
        if (type == Hour)
            hour = decoded.toInt();
        else if (type == Minute)
            minute = decoded.toInt();
        else if (type == Second)
            second = decoded.toInt();
        else if (type == AmPm)
            half = decoded.toString();
    }
    if (m_amPmFormat) {
        const auto *halves = qobject_cast<const AMPMFormatter *>(effectiveColumnFormatter(AmPm));
        const QString pm = halves ? halves->pmText() : QStringLiteral("PM");
        if (half == pm)
            hour = hour == 12 ? 12 : hour + 12;
        else
            hour = hour == 12 ? 0 : hour;
    }
    const QTime time(hour, minute, second);
    if (time.isValid())
        onPanelConfirmed(time);
}

void TimePicker::onPanelConfirmed(const QTime &time)
{
    setTime(time);
}

bool TimePicker::event(QEvent *event)
{
    const bool result = QFrame::event(event);
    Private::zeroPickerMargins(this, event->type());
    return result;
}

void TimePicker::mousePressEvent(QMouseEvent *event)
{
    setColumnButtonProperty("pressed", true);
    QFrame::mousePressEvent(event);
}

void TimePicker::mouseReleaseEvent(QMouseEvent *event)
{
    setColumnButtonProperty("pressed", false);
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showPickerPanel();
}

void TimePicker::enterEvent(QEnterEvent *event)
{
    setColumnButtonProperty("enter", true);
    QFrame::enterEvent(event);
}

void TimePicker::leaveEvent(QEvent *event)
{
    setColumnButtonProperty("enter", false);
    QFrame::leaveEvent(event);
}

AMTimePicker::AMTimePicker(QWidget *parent, bool showSeconds)
    : TimePicker(parent, showSeconds, true)
{
}

} // namespace LumoraQt

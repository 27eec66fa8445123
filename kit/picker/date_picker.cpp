#include "kit/picker/date_picker.h"

#include "kit/picker/cycle_list_widget.h"
#include "kit/picker/picker_face_p.h"
#include "kit/style_sheet.h"

#include <QCalendar>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>

#include <algorithm>

namespace LumoraQt {

namespace {

const char *const dateEnglishMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};

} // namespace

QStringList translatedMonthNames()
{
    QStringList names;
    for (const char *name : dateEnglishMonthNames)
        names.append(QCoreApplication::translate("LumoraQt::MonthFormatter", name));
    return names;
}

MonthFormatter::MonthFormatter(QObject *parent)
    : PickerColumnFormatter(parent)
{
}

QString MonthFormatter::encode(const QVariant &value) const
{
    const int month = value.toInt();
    if (month >= 1 && month <= 12)
        return translatedMonthNames().at(month - 1);
    return value.toString();
}

QVariant MonthFormatter::decode(const QString &text) const
{
    const int translated = int(translatedMonthNames().indexOf(text));
    if (translated >= 0)
        return translated + 1;
    const QLocale locale;
    const QString trimmed = text.trimmed();
    for (int month = 1; month <= 12; ++month) {
        if (text.compare(QLatin1String(dateEnglishMonthNames[month - 1]), Qt::CaseInsensitive) == 0)
            return month;
        const QString names[] = {locale.standaloneMonthName(month, QLocale::LongFormat),
                                 locale.monthName(month, QLocale::LongFormat),
                                 locale.standaloneMonthName(month, QLocale::ShortFormat),
                                 locale.monthName(month, QLocale::ShortFormat)};
        for (const QString &name : names) {
            if (!name.isEmpty() && trimmed.compare(name, Qt::CaseInsensitive) == 0)
                return month;
        }
    }
    return pickerDecodeInt(text);
}

ZhFormatter::ZhFormatter(QObject *parent)
    : PickerColumnFormatter(parent)
{
}

QString ZhFormatter::encode(const QVariant &value) const
{
    return value.toString() + m_suffix;
}

QVariant ZhFormatter::decode(const QString &text) const
{
    QString number = text;
    if (!m_suffix.isEmpty() && number.endsWith(m_suffix))
        number.chop(m_suffix.size());
    return pickerDecodeInt(number);
}

ZhYearFormatter::ZhYearFormatter(QObject *parent)
    : ZhFormatter(parent)
{
    setSuffix(QStringLiteral("年"));
}

ZhMonthFormatter::ZhMonthFormatter(QObject *parent)
    : ZhFormatter(parent)
{
    setSuffix(QStringLiteral("月"));
}

ZhDayFormatter::ZhDayFormatter(QObject *parent)
    : ZhFormatter(parent)
{
    setSuffix(QStringLiteral("日"));
}

DatePicker::DatePicker(QWidget *parent, DateFormat format, bool isMonthTight)
    : QFrame(parent)
    , m_format(format)
    , m_monthTight(isMonthTight)
{
    m_yearName = tr("year");
    m_monthName = tr("month");
    m_dayName = tr("day");
    m_defaultDigitFormatter = new DigitFormatter(this);
    m_defaultMonthFormatter = new MonthFormatter(this);
    setCursor(Qt::PointingHandCursor);
    LumoraStyleSheet::setRole(this, QStringLiteral("DatePicker"));
    rebuildColumns();
}

PickerColumnButton *DatePicker::createColumnButton(const QString &name, const QVariantList &items, int width,
                                                   Qt::Alignment alignment, PickerColumnFormatter *formatter)
{
    auto *button = new PickerColumnButton(name, items, width, alignment, formatter, this);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void DatePicker::rebuildColumns()
{
    Private::clearPickerLayout(this);
    m_columnButtons.clear();
    if (m_format == YyyyMmDd) {
        m_yearPosition = 0;
        m_monthPosition = 1;
        m_dayPosition = 2;
    } else {
        m_monthPosition = 0;
        m_dayPosition = 1;
        m_yearPosition = 2;
    }
    m_monthButton = createColumnButton(m_monthName, rangeValues(1, 12), monthColumnWidth(),
                                       m_format == YyyyMmDd ? Qt::AlignCenter : Qt::AlignLeft, monthFormatter());
    m_dayButton = createColumnButton(m_dayName, rangeValues(1, 31), 80, Qt::AlignCenter, dayFormatter());
    const int year = QDate::currentDate().year();
    m_yearButton = createColumnButton(m_yearName, rangeValues(year - 100, year + 100), 80, Qt::AlignCenter,
                                      yearFormatter());
    if (m_format == YyyyMmDd)
        m_columnButtons = {m_yearButton, m_monthButton, m_dayButton};
    else
        m_columnButtons = {m_monthButton, m_dayButton, m_yearButton};

    Private::layOutPickerColumns(this, m_columnButtons);
}

void DatePicker::setDate(const QDate &date)
{
    if (!date.isValid() || date == m_date)
        return;
    m_date = date;
    updateColumnDisplay();
    Q_EMIT dateChanged(date);
}

void DatePicker::reset()
{
    m_date = QDate();
    updateColumnDisplay();
}

void DatePicker::setDateFormat(DateFormat format)
{
    if (format == m_format)
        return;
    m_format = format;
    rebuildColumns();
    updateColumnDisplay();
}

void DatePicker::setMonthTight(bool tight)
{
    if (tight == m_monthTight)
        return;
    m_monthTight = tight;
    updateMonthColumnWidth();
}

void DatePicker::setResetEnabled(bool enabled)
{
    if (enabled == m_resetEnabled)
        return;
    m_resetEnabled = enabled;
    if (m_panel)
        m_panel->setResetEnabled(enabled);
}

void DatePicker::setColumnNames(const QString &year, const QString &month, const QString &day)
{
    m_yearName = year;
    m_monthName = month;
    m_dayName = day;
    m_yearButton->setName(year);
    m_monthButton->setName(month);
    m_dayButton->setName(day);
    updateMonthColumnWidth();
}

void DatePicker::setYearFormatter(PickerColumnFormatter *formatter)
{
    m_yearFormatter = formatter;
    m_yearButton->setFormatter(yearFormatter());
    updateColumnDisplay();
}

void DatePicker::setMonthFormatter(PickerColumnFormatter *formatter)
{
    m_monthFormatter = formatter;
    m_monthButton->setFormatter(monthFormatter());
    updateMonthColumnWidth();
    updateColumnDisplay();
}

void DatePicker::setDayFormatter(PickerColumnFormatter *formatter)
{
    m_dayFormatter = formatter;
    m_dayButton->setFormatter(dayFormatter());
    updateColumnDisplay();
}

PickerColumnFormatter *DatePicker::yearFormatter() const
{
    return m_yearFormatter ? m_yearFormatter.data() : m_defaultDigitFormatter;
}

PickerColumnFormatter *DatePicker::monthFormatter() const
{
    return m_monthFormatter ? m_monthFormatter.data() : m_defaultMonthFormatter;
}

PickerColumnFormatter *DatePicker::dayFormatter() const
{
    return m_dayFormatter ? m_dayFormatter.data() : m_defaultDigitFormatter;
}

PickerColumnButton *DatePicker::columnButton(int position) const
{
    return position >= 0 && position < m_columnButtons.size() ? m_columnButtons.at(position) : nullptr;
}

QString DatePicker::encodeColumnValue(int position, const QVariant &value) const
{
    const PickerColumnButton *button = columnButton(position);
    return button ? button->formatter()->encode(value) : value.toString();
}

QVariant DatePicker::decodeColumnValue(int position, const QString &text) const
{
    const PickerColumnButton *button = columnButton(position);
    return button ? button->formatter()->decode(text) : QVariant(text);
}

QStringList DatePicker::encodedItems(PickerColumnButton *button) const
{
    return button ? button->items() : QStringList();
}

QVariantList DatePicker::rangeValues(int first, int last)
{
    return Private::pickerRangeValues(first, last);
}

int DatePicker::monthColumnWidth() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, metrics.horizontalAdvance(monthFormatter()->encode(month)));
    if (m_monthTight && m_monthName != QLatin1String("month"))
        return std::max(widest + 20, 80);
    return widest + 69;
}

void DatePicker::updateMonthColumnWidth()
{
    if (m_monthButton)
        m_monthButton->setFixedWidth(monthColumnWidth());
}

void DatePicker::updateColumnDisplay()
{
    if (m_date.isValid()) {
        m_monthButton->setValue(m_date.month());
        m_dayButton->setValue(m_date.day());
        m_yearButton->setValue(m_date.year());
    } else {
        for (PickerColumnButton *button : {m_monthButton, m_dayButton, m_yearButton})
            button->setValue(QVariant());
    }
}

void DatePicker::setColumnButtonProperty(const char *name, bool on)
{
    Private::setPickerColumnProperty(this, m_columnButtons, name, on);
}

void DatePicker::showPickerPanel()
{
    PickerPanel *panel = Private::newPickerPanel(this, m_panel, QStringLiteral("DatePickerPanel"), m_columnButtons);

    const QDate shown = m_date.isValid() ? m_date : QDate::currentDate();
    const auto selectShown = [this, panel, shown] {
        panel->setColumnValue(m_yearPosition, encodeColumnValue(m_yearPosition, shown.year()));
        panel->setColumnValue(m_monthPosition, encodeColumnValue(m_monthPosition, shown.month()));
        panel->setColumnValue(m_dayPosition, encodeColumnValue(m_dayPosition, shown.day()));
    };
    selectShown();
    panel->setResetEnabled(m_resetEnabled);
    synchronizeDayColumn();
    selectShown();

    // The picker is the context: a panel that outlives it reaches nothing afterwards.
    connect(panel, &PickerPanel::confirmed, this, &DatePicker::confirmPanelValues);
    connect(panel, &PickerPanel::resetted, this, &DatePicker::reset);
    connect(panel, &PickerPanel::columnValueChanged, this, [this](int position, const QString &) {
        if (position == m_monthPosition || position == m_yearPosition)
            synchronizeDayColumn();
    });

    Private::execPickerPanel(this, panel);
}

void DatePicker::synchronizeDayColumn()
{
    if (!m_panel)
        return;
    const int month = decodeColumnValue(m_monthPosition, m_panel->columnValue(m_monthPosition)).toInt();
    const int year = decodeColumnValue(m_yearPosition, m_panel->columnValue(m_yearPosition)).toInt();
    if (month <= 0 || year <= 0)
        return;
    const int day = std::max(1, decodeColumnValue(m_dayPosition, m_panel->columnValue(m_dayPosition)).toInt());
    const int days = QCalendar().daysInMonth(month, year);
    if (days <= 0)
        return;
    QStringList items;
    for (int value = 1; value <= days; ++value)
        items.append(encodeColumnValue(m_dayPosition, value));
    m_panel->setColumnItems(m_dayPosition, items);
    m_panel->setColumnValue(m_dayPosition, encodeColumnValue(m_dayPosition, std::min(day, days)));
}

void DatePicker::confirmPanelValues(const QStringList &values)
{
    if (values.size() != m_columnButtons.size())
        return;
    const int year = decodeColumnValue(m_yearPosition, values.at(m_yearPosition)).toInt();
    const int month = decodeColumnValue(m_monthPosition, values.at(m_monthPosition)).toInt();
    const int day = decodeColumnValue(m_dayPosition, values.at(m_dayPosition)).toInt();
    const QDate date(year, month, day);
    if (date.isValid())
        onPanelConfirmed(date);
}

void DatePicker::onPanelConfirmed(const QDate &date)
{
    setDate(date);
}

bool DatePicker::event(QEvent *event)
{
    const bool result = QFrame::event(event);
    Private::zeroPickerMargins(this, event->type());
    return result;
}

void DatePicker::mousePressEvent(QMouseEvent *event)
{
    setColumnButtonProperty("pressed", true);
    QFrame::mousePressEvent(event);
}

void DatePicker::mouseReleaseEvent(QMouseEvent *event)
{
    setColumnButtonProperty("pressed", false);
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showPickerPanel();
}

void DatePicker::enterEvent(QEnterEvent *event)
{
    setColumnButtonProperty("enter", true);
    QFrame::enterEvent(event);
}

void DatePicker::leaveEvent(QEvent *event)
{
    setColumnButtonProperty("enter", false);
    QFrame::leaveEvent(event);
}

ZhDatePicker::ZhDatePicker(QWidget *parent)
    : DatePicker(parent, YyyyMmDd, true)
{
    setColumnNames(QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日"));
    setYearFormatter(new ZhYearFormatter(this));
    setMonthFormatter(new ZhMonthFormatter(this));
    setDayFormatter(new ZhDayFormatter(this));
}

} // namespace LumoraQt

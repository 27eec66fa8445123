/*
 * Edits one local date and time through two separate fields and joins them into a single instant
 * on demand. Typing, the calendar popup and the time picker all end in the two fields, whose
 * change signals make the widget announce the joined value; no other copy of it is kept. Reading
 * tests the wall time against the system time zone, so the result can be invalid although both
 * fields are filled. Setting a value writes both fields silently and then signals at most once.
 */
#include "widgets/controls/date_time_input.h"

#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/calendar/calendar_view.h"
#include "kit/icon.h"
#include "kit/picker/picker_base.h"
#include "kit/picker/cycle_list_widget.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTimeZone>

#include <algorithm>

namespace tmsl {

namespace {

// Room for the field's frame and padding beside the widest text of its format.
constexpr int kFieldPadding = 28;

template <class Field>
void setUpField(Field *field, const char *objectName, const QString &accessibleName, const QString &format,
                const QString &widestText)
{
    field->setObjectName(QLatin1StringView(objectName));
    field->setAccessibleName(accessibleName);
    field->setDisplayFormat(format);
    field->setSymbolVisible(false);
    // With keyboard tracking off, a typed value is reported when editing ends, so half-typed dates
    // do not reach dateTimeChanged.
    field->setKeyboardTracking(false);
    field->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    field->setMinimumWidth(QFontMetrics(field->font()).horizontalAdvance(widestText) + kFieldPadding);
}

LumoraQt::ToolButton *toolButton(LumoraQt::LumoraIcon icon, const char *objectName, const QString &text,
                                 QWidget *field, QWidget *parent)
{
    auto *button = new LumoraQt::ToolButton(LumoraQt::icon(icon, LumoraQt::Theme::Auto), parent);
    button->setObjectName(QLatin1StringView(objectName));
    button->setAccessibleName(text);
    lumoraToolTip(button, text);
    keepSquareBeside(button, field);
    return button;
}

// A count of 24 gives "00" to "23", the same two-digit form that showTimePicker() cuts from the
// field's time to preselect the rows.
QStringList twoDigitItems(int count)
{
    QStringList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return items;
}

} // namespace

DateTimeInput::DateTimeInput(QWidget *parent) : QWidget(parent)
{
    m_dateEdit = new LumoraQt::DateEdit(this);
    setUpField(m_dateEdit, "dateEdit", translated("日期"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("8888-88-88"));
    m_timeEdit = new LumoraQt::TimeEdit(this);
    setUpField(m_timeEdit, "timeEdit", translated("时间"), QStringLiteral("HH:mm:ss"), QStringLiteral("88:88:88"));
    m_calendarButton =
        toolButton(LumoraQt::LumoraIcon::Calendar, "calendarButton", translated("选择日期"), m_dateEdit, this);
    m_timePickerButton =
        toolButton(LumoraQt::LumoraIcon::DateTime, "timePickerButton", translated("选择时间"), m_timeEdit, this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(m_dateEdit);
    layout->addWidget(m_calendarButton);
    layout->addSpacing(4);
    layout->addWidget(m_timeEdit);
    layout->addWidget(m_timePickerButton);
    setFocusProxy(m_dateEdit);

    setDateTime(QDateTime::currentDateTime());

    connect(m_calendarButton, &QAbstractButton::clicked, this, &DateTimeInput::showCalendar);
    connect(m_timePickerButton, &QAbstractButton::clicked, this, &DateTimeInput::showTimePicker);
    // Either field's change rereads both, so listeners get the whole value, which is invalid when
    // the fields now name a skipped local time.
    connect(m_dateEdit, &QDateTimeEdit::dateChanged, this, [this] { Q_EMIT dateTimeChanged(dateTime()); });
    connect(m_timeEdit, &QDateTimeEdit::timeChanged, this, [this] { Q_EMIT dateTimeChanged(dateTime()); });
}

QDateTime DateTimeInput::dateTime() const
{
    return dateTime(TransitionResolution::PreferBefore);
}

QDateTime DateTimeInput::dateTime(TransitionResolution resolution) const
{
    const QDate date = m_dateEdit->date();
    const QTime time = m_timeEdit->time();
    if (!date.isValid() || !time.isValid())
        return {};
    // Qt 6.4 moves a local time inside a gap instead of refusing it, so the instants are formed
    // here: the wall time less each offset in force around it, kept when that offset really holds
    // at the instant it gives.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The fields are read as if they were UTC, which gives a plain number to subtract offsets
    // from.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    constexpr qint64 kDay = 24 * 3600 * 1000;
    QList<int> offsets;
    // Looking a day to either side finds the offsets before and after a nearby clock change; away
    // from one, the list holds a single offset.
    for (const qint64 probe : {wall - kDay, wall, wall + kDay}) {
        const int offset = zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(probe, Qt::UTC));
        if (!offsets.contains(offset))
            offsets.append(offset);
    }
    QList<qint64> instants;
    for (const int offset : offsets) {
        const qint64 instant = wall - qint64(offset) * 1000;
        // Take clocks that go from +1 h to +2 h at 01:00 UTC: for 02:30 the candidates are 01:30
        // UTC, where +2 h holds, and 00:30 UTC, where +1 h holds, so neither fits and the list
        // stays empty. When they go back at 01:00 UTC, both fit and the two instants lie an hour
        // apart.
        if (zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(instant, Qt::UTC)) == offset)
            instants.append(instant);
    }
    if (instants.isEmpty())
        return {};
    const qint64 chosen = resolution == TransitionResolution::PreferAfter
                              ? *std::max_element(instants.cbegin(), instants.cend())
                              : *std::min_element(instants.cbegin(), instants.cend());
    QDateTime local = QDateTime::fromMSecsSinceEpoch(chosen, Qt::LocalTime);
    if (local.date() != date || local.time() != time)
        return {};
    return local;
}

// The fields keep no offset, so the later instant of a repeated hour reads back as the earlier
// one, and before and after are compared in that form.
void DateTimeInput::setDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return;
    const QDateTime before = dateTime();
    const QDateTime local = value.toLocalTime();
    {
        // Unblocked, setDate() would announce the new date joined with the old time.
        const QSignalBlocker dateBlocker(m_dateEdit);
        const QSignalBlocker timeBlocker(m_timeEdit);
        m_dateEdit->setDate(local.date());
        const QTime time = local.time();
        // Milliseconds are dropped because the field shows whole seconds and the value read back
        // must match what is shown.
        m_timeEdit->setTime(QTime(time.hour(), time.minute(), time.second()));
    }
    const QDateTime after = dateTime();
    if (after != before)
        Q_EMIT dateTimeChanged(after);
}

LumoraQt::CalendarView *DateTimeInput::calendarPopup() const
{
    return m_calendarPopup.data();
}

LumoraQt::PickerPanel *DateTimeInput::timePickerPopup() const
{
    return m_timePickerPopup.data();
}

void DateTimeInput::showCalendar()
{
    // Deleting null does nothing, and the QPointer clears itself when its popup dies.
    delete m_calendarPopup.data();
    auto *calendar = new LumoraQt::CalendarView(this);
    m_calendarPopup = calendar;
    calendar->setObjectName(QStringLiteral("dateCalendar"));
    calendar->setWindowTitle(translated("选择日期"));
    calendar->setDate(m_dateEdit->date());
    // Connected after the start date is set, so opening the calendar writes nothing back; a picked
    // date travels on through the field's own dateChanged.
    connect(calendar, &LumoraQt::CalendarView::dateChanged, m_dateEdit, &QDateTimeEdit::setDate);
    calendar->exec(m_dateEdit->mapToGlobal(QPoint(0, m_dateEdit->height())), true);
}

void DateTimeInput::showTimePicker()
{
    delete m_timePickerPopup.data();
    auto *picker = new LumoraQt::PickerPanel(this);
    m_timePickerPopup = picker;
    picker->setObjectName(QStringLiteral("timePickerPanel"));
    picker->setWindowTitle(translated("选择时间"));
    // The panel deletes itself on closing, after which timePickerPopup() returns null.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setPanelRole(QStringLiteral("TimePickerPanel"));
    picker->yesButton()->setAccessibleName(translated("确定"));
    picker->cancelButton()->setAccessibleName(translated("取消"));

    constexpr int kColumnWidth = 80;
    picker->addColumn(twoDigitItems(24), kColumnWidth, Qt::AlignCenter);
    picker->addColumn(twoDigitItems(60), kColumnWidth, Qt::AlignCenter);
    picker->addColumn(twoDigitItems(60), kColumnWidth, Qt::AlignCenter);
    const char *columnNames[] = {"时", "分", "秒"};
    for (int i = 0; i < 3; ++i)
        picker->column(i)->setAccessibleName(translated(columnNames[i]));
    // 07:05:09 becomes "07", "05", "09", in the order of the columns added above.
    picker->setValue(m_timeEdit->time().toString(QStringLiteral("HH:mm:ss")).split(QLatin1Char(':')));

    connect(picker, &LumoraQt::PickerPanel::confirmed, m_timeEdit, [edit = m_timeEdit](const QStringList &values) {
        // A text that is no number reads as 0.
        const auto part = [&values](int index) { return values.value(index).toInt(nullptr, 10); };
        // A missing entry also reads as 0, while an out-of-range part makes the time invalid and
        // leaves the field as it was.
        const QTime time(part(0), part(1), part(2));
        if (time.isValid())
            edit->setTime(time);
    });
    picker->exec(m_timeEdit->mapToGlobal(QPoint(0, m_timeEdit->height())), true);
}

} // namespace tmsl

#pragma once

// A compound editor for one local date and time: a date field with a calendar button and a time
// field with a time-picker button. The value comes out in local time; a local time that does not
// exist (inside a daylight-saving gap) is no value.

#include <QDateTime>
#include <QPointer>
#include <QWidget>

namespace LumoraQt {
class CalendarView;
class DateEdit;
class PickerPanel;
class TimeEdit;
class ToolButton;
} // namespace LumoraQt

namespace tmsl {

// How a local time that occurs twice (when the clocks go back) is read. Qt 6.7 brings the same
// choice as QDateTime::TransitionResolution (same numbers); this one stands in for it on Qt 6.4.
enum class TransitionResolution : qint32 { PreferBefore = 3, PreferAfter = 4 };

class DateTimeInput : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QDateTime dateTime READ dateTime WRITE setDateTime NOTIFY dateTimeChanged)
public:
    // Shows the current local date and time, to the second.
    explicit DateTimeInput(QWidget *parent = nullptr);

    // The entered value with PreferBefore: the earlier instant of a repeated local time.
    QDateTime dateTime() const;
    // The entered value as a local time; invalid when the fields name a local time that does not
    // exist. A repeated local time gives the earlier instant for PreferBefore, the later one for
    // PreferAfter.
    QDateTime dateTime(TransitionResolution resolution) const;
    // Shows the instant in local time, to the second, and signals once when dateTime() changed.
    // An invalid value is ignored.
    void setDateTime(const QDateTime &value);

    LumoraQt::DateEdit *dateEdit() const { return m_dateEdit; }
    LumoraQt::TimeEdit *timeEdit() const { return m_timeEdit; }
    LumoraQt::ToolButton *calendarButton() const { return m_calendarButton; }
    LumoraQt::ToolButton *timePickerButton() const { return m_timePickerButton; }
    // The popups last opened; null when none exists.
    LumoraQt::CalendarView *calendarPopup() const;
    LumoraQt::PickerPanel *timePickerPopup() const;

public Q_SLOTS:
    // Each deletes the popup of an earlier call first.
    void showCalendar();
    void showTimePicker();

Q_SIGNALS:
    void dateTimeChanged(const QDateTime &value);

private:
    LumoraQt::DateEdit *m_dateEdit = nullptr;
    LumoraQt::TimeEdit *m_timeEdit = nullptr;
    QPointer<LumoraQt::CalendarView> m_calendarPopup;
    QPointer<LumoraQt::PickerPanel> m_timePickerPopup;
    LumoraQt::ToolButton *m_calendarButton = nullptr;
    LumoraQt::ToolButton *m_timePickerButton = nullptr;
};

} // namespace tmsl

// A compact time field: a framed row of hour and minute buttons, optionally seconds and an AM/PM
// part, that opens a picker panel with one cycling column per part. Invalid times are ignored.
#pragma once

#include "kit/picker/picker_base.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QTime>

namespace LumoraQt {

// Hours 0 to 23 as on a 12-hour clock: 0 and 12 are "12", 13 is "1".
class AMHourFormatter : public DigitFormatter {
    Q_OBJECT
public:
    explicit AMHourFormatter(QObject *parent = nullptr);
    QString encode(const QVariant &value) const override;
};

// Two digits, "05". The spelling is the one callers use.
class MiniuteFormatter : public DigitFormatter {
    Q_OBJECT
public:
    explicit MiniuteFormatter(QObject *parent = nullptr);
    QString encode(const QVariant &value) const override;
};

// An hour below 12 is the AM text, any other the PM text; a value that is no number is shown as
// its own text. Decoding keeps the text.
class AMPMFormatter : public PickerColumnFormatter {
    Q_OBJECT
public:
    explicit AMPMFormatter(QObject *parent = nullptr);

    QString amText() const;
    QString pmText() const;
    QString encode(const QVariant &value) const override;
    QVariant decode(const QString &text) const override;
};

class TimePicker : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QTime time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(bool secondVisible READ isSecondVisible WRITE setSecondVisible)
    Q_PROPERTY(bool amPmFormat READ isAmPmFormat WRITE setAmPmFormat)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)
public:
    // Logical columns, whatever their place on the face.
    enum Column { Hour = 0, Minute = 1, Second = 2, AmPm = 3 };

    explicit TimePicker(QWidget *parent = nullptr, bool showSeconds = false, bool isAMPM = false);

    // Invalid while no time is set.
    QTime time() const { return m_time; }
    bool isSecondVisible() const { return m_secondVisible; }
    bool isAmPmFormat() const { return m_amPmFormat; }
    bool isResetEnabled() const { return m_resetEnabled; }

    // Only a valid, different time is taken; then timeChanged.
    void setTime(const QTime &time);
    // Back to no time, without a signal.
    void reset();
    void setSecondVisible(bool visible);
    void setAmPmFormat(bool on);
    // Also reaches a panel that is open.
    void setResetEnabled(bool enabled);

    // A negative column is ignored; null clears the column's own formatter. Rebuilds the face.
    void setColumnFormatter(int column, PickerColumnFormatter *formatter);
    // The formatter set for the column while it lives, else null.
    PickerColumnFormatter *columnFormatter(int column) const;
    // The set formatter, else the picker's default for columns 0 to 3, else null.
    PickerColumnFormatter *effectiveColumnFormatter(int column) const;
    PickerColumnButton *logicalColumnButton(int column) const;
    QString encodeColumnValue(int column, const QVariant &value) const;
    QVariant decodeColumnValue(int column, const QString &text) const;
    QStringList encodedItems(PickerColumnButton *button) const;
    static QVariantList rangeValues(int first, int last);
    void updateColumnDisplay();
    void setColumnButtonProperty(const char *name, bool on);

    // The shown buttons and their logical columns, in display order.
    QList<PickerColumnButton *> columnButtons() const { return m_columnButtons; }
    QList<int> columnTypes() const { return m_columnTypes; }
    // The panel open now, if any.
    PickerPanel *panel() const { return m_panel; }

Q_SIGNALS:
    void timeChanged(const QTime &time);

public Q_SLOTS:
    void showPickerPanel();

private Q_SLOTS:
    void onPanelConfirmed(const QTime &time);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    PickerColumnButton *createColumnButton(const QString &name, const QVariantList &items, int width,
                                           Qt::Alignment alignment, PickerColumnFormatter *formatter);
    void rebuildColumns();

private:
    void confirmPanelValues(const QStringList &values);

    QTime m_time;
    bool m_secondVisible = false;
    bool m_amPmFormat = false;
    bool m_resetEnabled = false;
    QList<QPointer<PickerColumnFormatter>> m_setFormatters;
    QPointer<PickerColumnFormatter> m_defaultFormatters[4];
    PickerColumnButton *m_hourButton = nullptr;
    PickerColumnButton *m_minuteButton = nullptr;
    PickerColumnButton *m_secondButton = nullptr;
    PickerColumnButton *m_amPmButton = nullptr;
    QList<PickerColumnButton *> m_columnButtons;
    QList<int> m_columnTypes;
    QPointer<PickerPanel> m_panel;
};

// The 12-hour picker.
class AMTimePicker : public TimePicker {
    Q_OBJECT
public:
    explicit AMTimePicker(QWidget *parent = nullptr, bool showSeconds = false);
};

// max(widest of the name and the encoded items + 28, minimum) in the font. Public so the widths
// of a face can be checked against it.
int columnWidthFor(const QFont &font, const QString &name, const QVariantList &items,
                       const PickerColumnFormatter *formatter, int minimum);

} // namespace LumoraQt

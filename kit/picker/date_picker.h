// A compact date field: a framed row of month, day and year buttons (or year, month, day) that
// opens a picker panel with one cycling column per part. Invalid dates and combinations are
// ignored; nothing here reports an error.
#pragma once

#include "kit/picker/picker_base.h"

#include <QDate>
#include <QFrame>
#include <QMetaType>
#include <QPointer>

namespace LumoraQt {

// The twelve English month names through the translator ("LumoraQt::MonthFormatter").
QStringList translatedMonthNames();

// Months 1 to 12 as their translated names. Decoding tries the translated names, the English
// names in any case, the default locale's names (trimmed, any case), then a number (0 for none).
class MonthFormatter : public PickerColumnFormatter {
    Q_OBJECT
public:
    explicit MonthFormatter(QObject *parent = nullptr);

    QString encode(const QVariant &value) const override;
    QVariant decode(const QString &text) const override;
};

// A number followed by a unit character; decoding drops the suffix, then reads the number.
class ZhFormatter : public PickerColumnFormatter {
    Q_OBJECT
public:
    explicit ZhFormatter(QObject *parent = nullptr);

    QString suffix() const { return m_suffix; }
    void setSuffix(const QString &suffix) { m_suffix = suffix; }

    QString encode(const QVariant &value) const override;
    QVariant decode(const QString &text) const override;

private:
    QString m_suffix;
};

class ZhYearFormatter : public ZhFormatter {
    Q_OBJECT
public:
    explicit ZhYearFormatter(QObject *parent = nullptr);
};

class ZhMonthFormatter : public ZhFormatter {
    Q_OBJECT
public:
    explicit ZhMonthFormatter(QObject *parent = nullptr);
};

class ZhDayFormatter : public ZhFormatter {
    Q_OBJECT
public:
    explicit ZhDayFormatter(QObject *parent = nullptr);
};

class DatePicker : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool monthTight READ isMonthTight WRITE setMonthTight)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)
public:
    enum DateFormat { MmDdYyyy = 0, YyyyMmDd = 1 };
    Q_ENUM(DateFormat)

    explicit DatePicker(QWidget *parent = nullptr, DateFormat format = MmDdYyyy, bool isMonthTight = true);

    // Invalid while no date is set.
    QDate date() const { return m_date; }
    DateFormat dateFormat() const { return m_format; }
    bool isMonthTight() const { return m_monthTight; }
    bool isResetEnabled() const { return m_resetEnabled; }

    // Only a valid, different date is taken; then dateChanged.
    void setDate(const QDate &date);
    // Back to no date, without a signal.
    void reset();
    void setDateFormat(DateFormat format);
    void setMonthTight(bool tight);
    // Also reaches a panel that is open.
    void setResetEnabled(bool enabled);
    void setColumnNames(const QString &year, const QString &month, const QString &day);

    // A set formatter while it lives, else the picker's default one; null is allowed when setting.
    void setYearFormatter(PickerColumnFormatter *formatter);
    void setMonthFormatter(PickerColumnFormatter *formatter);
    void setDayFormatter(PickerColumnFormatter *formatter);
    PickerColumnFormatter *yearFormatter() const;
    PickerColumnFormatter *monthFormatter() const;
    PickerColumnFormatter *dayFormatter() const;

    // By display position 0 to 2; null outside.
    PickerColumnButton *columnButton(int position) const;
    QString encodeColumnValue(int position, const QVariant &value) const;
    QVariant decodeColumnValue(int position, const QString &text) const;
    QStringList encodedItems(PickerColumnButton *button) const;
    static QVariantList rangeValues(int first, int last);
    int monthColumnWidth() const;
    void updateMonthColumnWidth();
    void updateColumnDisplay();
    void setColumnButtonProperty(const char *name, bool on);
    // The panel open now, if any.
    PickerPanel *panel() const { return m_panel; }

    int monthPosition() const { return m_monthPosition; }
    int dayPosition() const { return m_dayPosition; }
    int yearPosition() const { return m_yearPosition; }

Q_SIGNALS:
    void dateChanged(const QDate &date);

public Q_SLOTS:
    void showPickerPanel();

private Q_SLOTS:
    void onPanelConfirmed(const QDate &date);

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
    void synchronizeDayColumn();
    void confirmPanelValues(const QStringList &values);

    QDate m_date;
    DateFormat m_format = MmDdYyyy;
    bool m_monthTight = true;
    bool m_resetEnabled = false;
    int m_monthPosition = 0;
    int m_dayPosition = 1;
    int m_yearPosition = 2;
    QString m_monthName;
    QString m_dayName;
    QString m_yearName;
    PickerColumnButton *m_monthButton = nullptr;
    PickerColumnButton *m_dayButton = nullptr;
    PickerColumnButton *m_yearButton = nullptr;
    QList<PickerColumnButton *> m_columnButtons;
    QPointer<PickerColumnFormatter> m_yearFormatter;
    QPointer<PickerColumnFormatter> m_monthFormatter;
    QPointer<PickerColumnFormatter> m_dayFormatter;
    DigitFormatter *m_defaultDigitFormatter = nullptr;
    MonthFormatter *m_defaultMonthFormatter = nullptr;
    QPointer<PickerPanel> m_panel;
};

// Year, month, day with the units 年, 月 and 日.
class ZhDatePicker : public DatePicker {
    Q_OBJECT
public:
    explicit ZhDatePicker(QWidget *parent = nullptr);
};

} // namespace LumoraQt


// Push buttons that show a picked date (or "Pick a date") with a calendar icon at their right
// end and open a calendar to pick it: CalendarPicker a CalendarView popup, FastCalendarPicker a
// FastCalendarView inside a flyout. Each opening makes a new popup; the picker keeps none.
#pragma once

#include "kit/flyout/flyout.h"

#include <QDate>
#include <QPushButton>
#include <QString>

namespace LumoraQt {

class CalendarPicker : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)
public:
    explicit CalendarPicker(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    // An invalid date resets the picker (without a signal); an equal one does nothing.
    void setDate(const QDate &date);
    QString dateFormat() const { return m_dateFormat; }
    // Used from the next shown date on; a shown date is reformatted at once.
    void setDateFormat(const QString &format);
    bool isResetEnabled() const { return m_resetEnabled; }
    // Takes effect at the next opening.
    void setResetEnabled(bool enabled) { m_resetEnabled = enabled; }
    // Back to the placeholder; emits nothing.
    void reset();

public Q_SLOTS:
    virtual void showCalendarPopup();
    void onPopupDateSelected(const QDate &date);
    void onPopupReset();

Q_SIGNALS:
    void dateChanged(const QDate &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void updateDateDisplay();

private:
    QDate m_date;
    QString m_dateFormat;
    bool m_resetEnabled = false;
};

class FastCalendarPicker : public CalendarPicker {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::FlyoutAnimationType flyoutAnimationType READ flyoutAnimationType WRITE setFlyoutAnimationType)
public:
    explicit FastCalendarPicker(QWidget *parent = nullptr);

    FlyoutAnimationType flyoutAnimationType() const { return m_flyoutAnimationType; }
    // Takes effect at the next opening.
    void setFlyoutAnimationType(FlyoutAnimationType type) { m_flyoutAnimationType = type; }

public Q_SLOTS:
    void showCalendarPopup() override;

private:
    FlyoutAnimationType m_flyoutAnimationType = FlyoutAnimationType::DropDown;
};

} // namespace LumoraQt

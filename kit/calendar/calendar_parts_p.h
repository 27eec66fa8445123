// Private to the calendar views: the header button and the separator both views share.
#pragma once

#include "kit/icon.h"

#include <QToolButton>

namespace LumoraQt::Private {

// Paints its own kit icon, 10 px (9 px while down) and tinted grey for the theme; background,
// hover and pressed looks come from the style sheet.
class CalendarScrollButton : public QToolButton {
    Q_OBJECT
public:
    CalendarScrollButton(QWidget *parent, LumoraIcon icon);
    LumoraIcon lumoraIcon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraIcon m_icon;
};

// A 1 px styled line named "calendarSeparator"; its colour comes from the sheet.
QWidget *createCalendarSeparator(QWidget *parent);

} // namespace LumoraQt::Private

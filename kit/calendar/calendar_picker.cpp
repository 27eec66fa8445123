/*
 * Keeps one picked date in step with a button's text and its "hasDate" property, which the style
 * sheet and the icon's opacity follow. A click builds a fresh calendar, hands it the current date
 * and reset setting, and opens it; the answer comes back later through signals. Picks run through
 * setDate, so choosing the date already held emits nothing.
 */
#include "kit/calendar/calendar_picker.h"

#include "kit/calendar/calendar_view.h"
#include "kit/calendar/fast_calendar_view.h"
#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QLocale>
#include <QPainter>

namespace LumoraQt {

CalendarPicker::CalendarPicker(QWidget *parent)
    : QPushButton(parent)
    , m_dateFormat(QLocale().dateFormat(QLocale::ShortFormat))
{
    setCursor(Qt::PointingHandCursor);
    setText(tr("Pick a date"));
    setProperty("hasDate", false);
    LumoraStyleSheet::setRole(this, QStringLiteral("CalendarPicker"));
    connect(this, &QPushButton::clicked, this, &CalendarPicker::showCalendarPopup);
}

void CalendarPicker::setDate(const QDate &date)
{
    if (!date.isValid()) {
        reset();
        return;
    }
    if (date == m_date)
        return;
    m_date = date;
    updateDateDisplay();
    // Emitted last, so a slot that reads the picker finds the new date and text in place.
    Q_EMIT dateChanged(date);
}

void CalendarPicker::setDateFormat(const QString &format)
{
    m_dateFormat = format;
    if (m_date.isValid())
        updateDateDisplay();
}

void CalendarPicker::updateDateDisplay()
{
    setText(m_date.toString(m_dateFormat));
    setProperty("hasDate", true);
    // A changed dynamic property does not restyle a widget by itself; the sheet's rules have to be
    // applied again.
    LumoraStyleSheet::polish(this);
    update();
}

void CalendarPicker::reset()
{
    m_date = QDate();
    setText(tr("Pick a date"));
    setProperty("hasDate", false);
    LumoraStyleSheet::polish(this);
    update();
}

void CalendarPicker::onPopupDateSelected(const QDate &date)
{
    setDate(date);
}

void CalendarPicker::onPopupReset()
{
    reset();
}

void CalendarPicker::showCalendarPopup()
{
    auto *view = new CalendarView(window());
    connect(view, &CalendarView::dateChanged, this, &CalendarPicker::onPopupDateSelected);
    connect(view, &CalendarView::resetted, this, &CalendarPicker::onPopupReset);
    view->setResetEnabled(m_resetEnabled);
    if (m_date.isValid())
        view->setDate(m_date);
    // The view needs its final size first, as its width centres it under the button: a 120 px
    // button and a 338 px view give x = 60 - 169 = -109.
    view->adjustSize();
    const QPoint local(width() / 2 - view->width() / 2, height());
    view->exec(mapToGlobal(local), true);
}

void CalendarPicker::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!property("hasDate").toBool())
        painter.setOpacity(0.6);
    // A 12 px icon whose left edge is 23 px from the button's right edge leaves 11 px free beside
    // it.
    const QRect target(width() - 23, (height() - 12) / 2, 12, 12);
    LumoraQt::icon(LumoraIcon::Calendar, Theme::Auto).paint(&painter, target, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

FastCalendarPicker::FastCalendarPicker(QWidget *parent)
    : CalendarPicker(parent)
{
}

void FastCalendarPicker::showCalendarPopup()
{
    // The view is built inside its flyout: moving it there once built would make Qt restyle
    // every cell.
    auto *flyout = new Flyout(nullptr, window(), true);
    // The first pages read the locale of the picker's window, as a view built there does before
    // it moves into its flyout; what the view shows later reads the flyout's.
    const QLocale windowLocale = window()->locale();
    const bool ownLocale = windowLocale != flyout->locale();
    if (ownLocale)
        flyout->setLocale(windowLocale);
    auto *view = new FastCalendarView(flyout);
    view->setResetEnabled(isResetEnabled());
    if (date().isValid())
        view->setDate(date());
    // The borrowed locale is dropped before the flyout opens, and only if it was set here, so a
    // flyout that already matched is left alone.
    if (ownLocale)
        flyout->unsetLocale();
    connect(view, &FastCalendarView::resetted, this, [this] { onPopupReset(); });
    connect(view, &FastCalendarView::dateChanged, this, [this](const QDate &picked) { onPopupDateSelected(picked); });
    flyout->setView(view);
    flyout->setAnimationType(m_flyoutAnimationType);
    flyout->exec(this);
}

} // namespace LumoraQt

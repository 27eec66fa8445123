/*
 * Shows a date as pages of days, months or years in one stack, with the current page chosen by
 * m_currentView. Clicking the title climbs from days to months to years, and picking a cell
 * descends again until a day is chosen, reported and the view closed or hidden. Each level keeps
 * its own position (m_pageMonth, m_monthPageYear, m_yearPageStart) apart from the selected m_date,
 * so browsing does not change the selection. The refresh methods rewrite the same cells from that
 * state rather than creating new ones. Building is delayed: month and year pages are made on
 * demand, and the day cells wait in a separate holder until the view is shown, resized, scrolled
 * or asked for them.
 */
#include "kit/calendar/calendar_view.h"

#include "kit/calendar/calendar_math.h"
#include "kit/calendar/calendar_parts_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QWheelEvent>

namespace LumoraQt {

namespace Private {

CalendarScrollButton::CalendarScrollButton(QWidget *parent, LumoraIcon icon)
    : QToolButton(parent)
    , m_icon(icon)
{
}

void CalendarScrollButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // With the icon emptied, the style draws only the button's frame and background; the tinted
    // icon is then painted on top, and not twice.
    option.icon = QIcon();
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, this);

    painter.setRenderHint(QPainter::Antialiasing);
    // In a 32 x 34 button the 10 px icon sits at (11, 12). The smaller size while down gives the
    // press its visible feedback.
    const int side = isDown() ? 9 : 10;
    const QRect target((width() - side) / 2, (height() - side) / 2, side, side);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    const QColor tint = dark ? QColor(156, 156, 156) : QColor(94, 94, 94);
    LumoraQt::icon(m_icon, tint).paint(&painter, target, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

QWidget *createCalendarSeparator(QWidget *parent)
{
    auto *separator = new QWidget(parent);
    separator->setObjectName(QStringLiteral("calendarSeparator"));
    separator->setAttribute(Qt::WA_StyledBackground);
    separator->setFixedHeight(1);
    return separator;
}

} // namespace Private

namespace {

// The standalone form is the one for a month name used without a day, which differs from the
// inflected form in some languages. The other form fills in when the locale has no standalone
// name.
QString calendarMonthName(const QLocale &locale, int month, QLocale::FormatType format)
{
    QString name = locale.standaloneMonthName(month, format);
    if (name.isEmpty())
        name = locale.monthName(month, format);
    return name;
}

void calendarSetCell(QPushButton *button, const char *name, bool value)
{
    button->setProperty(name, value);
}

} // namespace

// Builds the frame, header and day page, then loads today's month with nothing selected. Only a
// popup deletes itself on close, so an embedded view can be hidden and shown again.
CalendarView::CalendarView(QWidget *parent, bool popup)
    : QFrame(parent, popup ? (Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) : Qt::WindowFlags())
    , m_popup(popup)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_DeleteOnClose, popup);
    // Polished while still empty and before it takes its sheet, so Qt parses that sheet once, as
    // the view takes it, instead of again for its first polish.
    ensurePolished();
    LumoraStyleSheet::setRole(this, QStringLiteral("CalendarView"));

    auto *outer = new QVBoxLayout(this);
    // The margins leave the panel's shadow room inside the translucent view, with more below
    // because the shadow is moved down by 8 px. Together with the panel they make the view 338 x
    // 383 px.
    outer->setContentsMargins(12, 8, 12, 20);
    outer->setSpacing(0);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("calendarPanel"));
    panel->setFixedSize(314, 355);
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 30));
    panel->setGraphicsEffect(shadow);
    outer->addWidget(panel);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);

    m_titleButton = new QPushButton(panel);
    m_titleButton->setCursor(Qt::PointingHandCursor);
    m_titleButton->setFlat(true);
    m_titleButton->setProperty("calendarTitle", true);
    m_titleButton->setObjectName(QStringLiteral("titleButton"));
    m_titleButton->setFixedHeight(34);
    m_titleButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_titleButton, &QPushButton::clicked, this, &CalendarView::onTitleClicked);

    m_resetButton = createNavigationButton(LumoraIcon::Cancel, QStringLiteral("resetButton"));
    m_upButton = createNavigationButton(LumoraIcon::CareUpSolid, QStringLiteral("upButton"));
    m_downButton = createNavigationButton(LumoraIcon::CareDownSolid, QStringLiteral("downButton"));
    connect(m_resetButton, &QToolButton::clicked, this, &CalendarView::reset);
    connect(m_upButton, &QToolButton::clicked, this, &CalendarView::scrollUp);
    connect(m_downButton, &QToolButton::clicked, this, &CalendarView::scrollDown);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(9, 8, 9, 8);
    header->setSpacing(7);
    header->addWidget(m_titleButton);
    header->addWidget(m_resetButton);
    header->addWidget(m_upButton);
    header->addWidget(m_downButton);
    panelLayout->addLayout(header);
    panelLayout->addWidget(Private::createCalendarSeparator(panel));

    m_stackedWidget = new QStackedWidget(panel);
    // The height fits the day page exactly: 38 px of weekday names and six rows of 44 px make 302.
    m_stackedWidget->setFixedSize(312, 302);
    panelLayout->addWidget(m_stackedWidget);

    // Only the day page is built now: the others wait until they are first shown, so opening
    // a view styles and polishes only what it shows.
    createDayPage();

    setResetEnabled(false);
    // This has to follow createDayPage, because the refresh writes through the day button
    // pointers. With no page month set yet, the invalid date selects nothing and opens the page on
    // today.
    setDate(QDate());
    switchToDayView();
}

CalendarView::CalendarView(QWidget *parent)
    : CalendarView(parent, true)
{
}

CalendarView::~CalendarView() = default;

QToolButton *CalendarView::createNavigationButton(LumoraIcon icon, const QString &objectName)
{
    auto *button = new Private::CalendarScrollButton(this, icon);
    button->setIcon(LumoraQt::icon(icon, Theme::Auto));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("calendarNavigation", true);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setFixedSize(32, 34);
    return button;
}

QPushButton *CalendarView::createGridButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setObjectName(objectName);
    button->setProperty("calendarItem", true);
    return button;
}

// The pages are built inside the stack they end in: moving them into the styled view later
// would make Qt restyle every cell once more. Each is added to the stack while still empty:
// the stack shows (and so polishes) its first page as it takes it, and cells polished that early
// would be polished again by every refresh before the view is first shown.
void CalendarView::createDayPage()
{
    m_dayPage = new QWidget(m_stackedWidget);
    m_dayPage->setObjectName(QStringLiteral("dayView"));
    m_stackedWidget->addWidget(m_dayPage);
    m_dayContent = new QVBoxLayout(m_dayPage);
    m_dayContent->setContentsMargins(0, 0, 0, 0);
    m_dayContent->setSpacing(0);

    auto *weekDays = new QWidget(m_dayPage);
    weekDays->setObjectName(QStringLiteral("weekDayGroup"));
    weekDays->setFixedHeight(38);
    auto *weekLayout = new QHBoxLayout(weekDays);
    weekLayout->setContentsMargins(3, 12, 3, 9);
    weekLayout->setSpacing(0);
    const QString names[7] = {tr("Mo"), tr("Tu"), tr("We"), tr("Th"), tr("Fr"), tr("Sa"), tr("Su")};
    for (int i = 0; i < 7; ++i) {
        auto *label = new QLabel(names[i], weekDays);
        label->setObjectName(QStringLiteral("weekDayLabel"));
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("calendarWeekday", true);
        weekLayout->addWidget(label, 1, Qt::AlignHCenter);
        m_weekDayLabels[i] = label;
    }
    m_dayContent->addWidget(weekDays);

    // The cells are built outside the styled view: a cell built inside it has Qt compute its
    // rules at once and again at its first polish. Polished plainly before they join the page,
    // each then has its rules computed once, as it takes the view's style.
    m_pendingDayCells = std::make_unique<QWidget>();
    m_dayGrid = new QWidget(m_pendingDayCells.get());
    m_dayGrid->setObjectName(QStringLiteral("dayGrid"));
    auto *grid = new QGridLayout(m_dayGrid);
    grid->setContentsMargins(1, 0, 1, 0);
    grid->setSpacing(0);
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            const int index = 7 * row + column;
            QPushButton *button = createGridButton(m_dayGrid, QStringLiteral("dayButton"));
            button->setFixedSize(44, 44);
            button->setProperty("calendarDay", true);
            // The click looks up the cell's date when it happens, so a refresh only has to rewrite
            // m_cellDates and the connection stays valid for every month.
            connect(button, &QPushButton::clicked, this, [this, index] { selectDay(m_cellDates[index]); });
            grid->addWidget(button, row, column);
            m_dayButtons[index] = button;
        }
    }
}

// Moves the day cells from their holder into the day page, once; later calls return at the first
// check. It is called from several entry points because a view may be shown, resized, scrolled or
// queried first.
void CalendarView::placeDayCells()
{
    if (!m_pendingDayCells)
        return;
    // Ownership leaves the member before anything else happens, so a nested call caused by the
    // polishing or reparenting below finds nothing pending. The local holder is destroyed on
    // return, when the grid already belongs to the page and is not deleted with it.
    const std::unique_ptr<QWidget> holder = std::move(m_pendingDayCells);
    // Polishing reaches the children too, and has to come before setParent for the cells to join
    // the styled page already polished.
    holder->ensurePolished();
    m_dayGrid->setParent(m_dayPage);
    m_dayContent->addWidget(m_dayGrid);
    // A child view is shown with its window, without a call to its own setVisible.
    if (m_dayPage->isVisible())
        m_dayGrid->show();
    Private::chainCellsAfter(m_downButton, QList<QPushButton *>(std::begin(m_dayButtons), std::end(m_dayButtons)));
}

// Builds the month page on first need. Refreshes that ran before this only updated the stored
// year, since the button list was still empty, so the page fills itself at the end.
void CalendarView::ensureMonthPage()
{
    if (m_monthPage)
        return;
    // The month cells follow the day cells in the focus chain.
    placeDayCells();
    m_monthPage = new QWidget(m_stackedWidget);
    m_monthPage->setObjectName(QStringLiteral("monthView"));
    m_stackedWidget->addWidget(m_monthPage);
    auto *layout = new QVBoxLayout(m_monthPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_monthGrid = new QWidget(m_monthPage);
    auto *grid = new QGridLayout(m_monthGrid);
    grid->setContentsMargins(1, 0, 1, 0);
    grid->setSpacing(0);
    for (int i = 0; i < 16; ++i) {
        QPushButton *button = createGridButton(m_monthGrid, QStringLiteral("monthButton"));
        button->setFixedSize(76, 76);
        button->setProperty("calendarMonth", true);
        // The cell carries its full date as a property, year included. The last four cells belong
        // to the next year, and a click on one of them has to open that year.
        connect(button, &QPushButton::clicked, this, [this, button] { selectMonth(button->property("date").toDate()); });
        grid->addWidget(button, i / 4, i % 4);
        m_monthButtons.append(button);
    }
    layout->addWidget(m_monthGrid);
    Private::chainCellsAfter(m_dayButtons[41], m_monthButtons);
    refreshMonthView();
}

void CalendarView::ensureYearPage()
{
    if (m_yearPage)
        return;
    // The stack holds the pages in their order, and the chain their cells.
    ensureMonthPage();
    m_yearPage = new QWidget(m_stackedWidget);
    m_yearPage->setObjectName(QStringLiteral("yearView"));
    m_stackedWidget->addWidget(m_yearPage);
    auto *layout = new QVBoxLayout(m_yearPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_yearGrid = new QWidget(m_yearPage);
    auto *grid = new QGridLayout(m_yearGrid);
    grid->setContentsMargins(1, 0, 1, 0);
    grid->setSpacing(0);
    for (int i = 0; i < 16; ++i) {
        QPushButton *button = createGridButton(m_yearGrid, QStringLiteral("yearButton"));
        button->setFixedSize(76, 76);
        button->setProperty("calendarYear", true);
        connect(button, &QPushButton::clicked, this, [this, button] { selectYear(button->property("date").toDate()); });
        grid->addWidget(button, i / 4, i % 4);
        m_yearButtons.append(button);
    }
    layout->addWidget(m_yearGrid);
    Private::chainCellsAfter(m_monthButtons.last(), m_yearButtons);
    refreshYearView();
}

// The const accessors build what is still pending before they return it, so callers never receive
// a page without its cells. The cast is needed because this changes members; what is shown and
// selected stays the same.
QWidget *CalendarView::dayView() const
{
    const_cast<CalendarView *>(this)->placeDayCells();
    return m_dayPage;
}

QList<QPushButton *> CalendarView::monthButtons() const
{
    const_cast<CalendarView *>(this)->ensureMonthPage();
    return m_monthButtons;
}

QList<QPushButton *> CalendarView::yearButtons() const
{
    const_cast<CalendarView *>(this)->ensureYearPage();
    return m_yearButtons;
}

// Building the year page builds the month page before it, so the stack returned holds all three
// pages: days at index 0, months at 1, years at 2.
QStackedWidget *CalendarView::stackedWidget() const
{
    const_cast<CalendarView *>(this)->ensureYearPage();
    return m_stackedWidget;
}

QWidget *CalendarView::monthView() const
{
    const_cast<CalendarView *>(this)->ensureMonthPage();
    return m_monthPage;
}

QWidget *CalendarView::yearView() const
{
    const_cast<CalendarView *>(this)->ensureYearPage();
    return m_yearPage;
}

bool CalendarView::isResetEnabled() const
{
    // isHidden reports the button's own setting, while isVisible would also be false whenever the
    // view itself is not on screen.
    return m_resetButton && !m_resetButton->isHidden();
}

QString CalendarView::title() const
{
    return m_titleButton ? m_titleButton->text() : QString();
}

QList<QPushButton *> CalendarView::dayButtons() const
{
    const_cast<CalendarView *>(this)->placeDayCells();
    QList<QPushButton *> buttons;
    for (QPushButton *button : m_dayButtons)
        buttons.append(button);
    return buttons;
}

void CalendarView::setTitle(const QString &text)
{
    if (m_titleButton)
        m_titleButton->setText(text);
}

// Selects a date and turns all three levels to it, without a signal and without changing the level
// shown. An invalid date clears the selection but leaves the pages where they are, unless no page
// month exists yet.
void CalendarView::setDate(const QDate &date)
{
    m_date = date;
    if (!date.isValid() && m_pageMonth.isValid()) {
        refreshCalendar();
        refreshMonthView();
        refreshYearView();
        return;
    }
    const QDate today = QDate::currentDate();
    const QDate reference = date.isValid() ? date : today;
    m_pageMonth = QDate(reference.year(), reference.month(), 1);
    m_monthPageYear = QDate(reference.year(), 1, 1);
    m_yearPageStart = Private::calendarYearPageStart(reference.year(), today.year());
    refreshCalendar();
    refreshMonthView();
    refreshYearView();
}

// The year page is not refreshed, as its cells and title are plain numbers that do not depend on
// the locale.
void CalendarView::setLocale(const QLocale &locale)
{
    m_locale = locale;
    refreshCalendar();
    refreshMonthView();
}

void CalendarView::setResetEnabled(bool enabled)
{
    if (m_resetButton)
        m_resetButton->setHidden(!enabled);
}

void CalendarView::closeOrHide()
{
    if (m_popup)
        close();
    else
        hide();
}

// Clears the selection, reports it and closes. The refreshes after closing are for a view that is
// only hidden; a popup still exists at that point, because delete on close is deferred to the
// event loop.
void CalendarView::reset()
{
    m_date = QDate();
    // A slot may delete the view, so no member may be touched after the signal until the guarded
    // pointer has been checked.
    QPointer<CalendarView> alive(this);
    Q_EMIT resetted();
    if (!alive)
        return;
    closeOrHide();
    refreshCalendar();
    refreshMonthView();
    refreshYearView();
}

void CalendarView::onTitleClicked()
{
    QPointer<CalendarView> alive(this);
    Q_EMIT titleClicked();
    if (!alive)
        return;
    // The year level has no branch because nothing lies above it; switchToYearView also disables
    // the title button.
    if (m_currentView == 0)
        switchToMonthView();
    else if (m_currentView == 1)
        switchToYearView();
}

void CalendarView::switchToDayView()
{
    // Coming down from the year level, the title has to become clickable again.
    m_titleButton->setEnabled(true);
    // Set before the refresh, because each refresh writes the title only when its own level is the
    // current one.
    m_currentView = 0;
    m_stackedWidget->setCurrentWidget(m_dayPage);
    refreshCalendar();
}

void CalendarView::switchToMonthView()
{
    m_titleButton->setEnabled(true);
    const int previous = m_currentView;
    m_currentView = 1;
    // Coming from the days, the month page opens on the year being browsed. Coming from the years,
    // m_monthPageYear already holds the year just picked and must not be overwritten.
    if (previous == 0 || !m_monthPageYear.isValid()) {
        const int year = m_pageMonth.isValid() ? m_pageMonth.year() : QDate::currentDate().year();
        m_monthPageYear = QDate(year, 1, 1);
    }
    ensureMonthPage();
    m_stackedWidget->setCurrentWidget(m_monthPage);
    refreshMonthView();
}

void CalendarView::switchToYearView()
{
    m_titleButton->setEnabled(false);
    m_currentView = 2;
    const int currentYear = QDate::currentDate().year();
    const int year = m_monthPageYear.isValid() ? m_monthPageYear.year() : currentYear;
    m_yearPageStart = Private::calendarYearPageStart(year, currentYear);
    ensureYearPage();
    m_stackedWidget->setCurrentWidget(m_yearPage);
    refreshYearView();
}

// Picking the day already selected closes the view without a signal. The date is stored before the
// signal, so slots that read the view see the new one.
void CalendarView::selectDay(const QDate &date)
{
    if (!date.isValid())
        return;
    if (date != m_date) {
        m_date = date;
        QPointer<CalendarView> alive(this);
        Q_EMIT dateChanged(date);
        if (!alive)
            return;
    }
    closeOrHide();
}

// Picking a month only moves the day page; m_date and its highlight stay as they were until a day
// is chosen.
void CalendarView::selectMonth(const QDate &date)
{
    if (!date.isValid())
        return;
    m_pageMonth = QDate(date.year(), date.month(), 1);
    switchToDayView();
}

void CalendarView::selectYear(const QDate &date)
{
    if (!date.isValid())
        return;
    m_monthPageYear = QDate(date.year(), 1, 1);
    switchToMonthView();
}

void CalendarView::scrollToDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_pageMonth = QDate(date.year(), date.month(), 1);
    refreshCalendar();
}

void CalendarView::refreshCalendar()
{
    const QDate today = QDate::currentDate();
    if (!m_pageMonth.isValid())
        m_pageMonth = QDate(today.year(), today.month(), 1);
    if (m_currentView == 0) {
        setTitle(QStringLiteral("%1 %2")
                     .arg(calendarMonthName(m_locale, m_pageMonth.month(), QLocale::LongFormat))
                     .arg(m_pageMonth.year()));
    }
    // For March 2024 the 1st is a Friday, so the page starts four days earlier, on Monday 26
    // February. Six rows are enough for any month: at most 6 leading days and 31 of its own fill
    // 37 of the 42 cells.
    const QDate first = Private::calendarFirstCellDate(m_pageMonth);
    for (int i = 0; i < 42; ++i) {
        const QDate cell = first.addDays(i);
        m_cellDates[i] = cell;
        QPushButton *button = m_dayButtons[i];
        button->setText(QString::number(cell.day()));
        // Comparing the month number alone is enough, since 42 consecutive days cannot reach the
        // same month of another year.
        calendarSetCell(button, "outOfMonth", cell.month() != m_pageMonth.month());
        calendarSetCell(button, "selected", m_date.isValid() && m_date == cell);
        calendarSetCell(button, "today", cell == today);
        // The sheet selects on the properties set above, so polishing has to come after all of
        // them.
        Private::repolishCalendarCell(button);
    }
}

void CalendarView::refreshMonthView()
{
    const QDate today = QDate::currentDate();
    if (!m_monthPageYear.isValid())
        m_monthPageYear = QDate(m_pageMonth.isValid() ? m_pageMonth.year() : today.year(), 1, 1);
    const int pageYear = m_monthPageYear.year();
    if (m_currentView == 1)
        setTitle(QString::number(pageYear));
    for (int i = 0; i < m_monthButtons.size(); ++i) {
        // Sixteen cells show twelve months and four of the next year: on the 2024 page, i = 13
        // gives February 2025, which is marked out of range.
        const int year = pageYear + i / 12;
        const int month = i % 12 + 1;
        QPushButton *button = m_monthButtons.at(i);
        button->setText(calendarMonthName(m_locale, month, QLocale::ShortFormat));
        button->setProperty("date", QDate(year, month, 1));
        calendarSetCell(button, "outOfRange", year != pageYear);
        calendarSetCell(button, "today", year == today.year() && month == today.month());
        calendarSetCell(button, "selected", m_date.isValid() && m_date.year() == year && m_date.month() == month);
        Private::repolishCalendarCell(button);
    }
}

void CalendarView::refreshYearView()
{
    const int currentYear = QDate::currentDate().year();
    // A start of zero or less is treated as not set and replaced by the page that holds the month
    // page's year, or the current year.
    if (m_yearPageStart <= 0) {
        const int year = m_monthPageYear.isValid() ? m_monthPageYear.year() : currentYear;
        m_yearPageStart = Private::calendarYearPageStart(year, currentYear);
    }
    const int start = m_yearPageStart;
    const int decade = Private::calendarHighlightedDecade(start);
    if (m_currentView == 2)
        setTitle(QStringLiteral("%1 - %2").arg(decade).arg(decade + 10));
    for (int i = 0; i < m_yearButtons.size(); ++i) {
        const int year = start + i;
        QPushButton *button = m_yearButtons.at(i);
        button->setText(QString::number(year));
        button->setProperty("date", QDate(year, 1, 1));
        // The range includes both ends, matching the title: a page starting at 2020 reads "2020 -
        // 2030", marks those eleven years as in range and 2031 to 2035 as outside.
        calendarSetCell(button, "outOfRange", year < decade || year > decade + 10);
        calendarSetCell(button, "today", year == currentYear);
        calendarSetCell(button, "selected", m_date.isValid() && m_date.year() == year);
        Private::repolishCalendarCell(button);
    }
}

// Steps back one month, one year or one block of years, depending on the level. The cells are
// rewritten first, so the slide that follows already carries the new page.
void CalendarView::scrollUp()
{
    // A step during a slide is dropped, not queued. Otherwise animateCurrentContent would take a
    // position halfway through the slide as the grid's home and leave it shifted.
    if (m_animating)
        return;
    if (m_currentView == 0) {
        m_pageMonth = m_pageMonth.addMonths(-1);
        refreshCalendar();
    } else if (m_currentView == 1) {
        m_monthPageYear = m_monthPageYear.addYears(-1);
        refreshMonthView();
    } else {
        m_yearPageStart -= 12;
        refreshYearView();
    }
    animateCurrentContent(-1);
}

void CalendarView::scrollDown()
{
    if (m_animating)
        return;
    if (m_currentView == 0) {
        m_pageMonth = m_pageMonth.addMonths(1);
        refreshCalendar();
    } else if (m_currentView == 1) {
        m_monthPageYear = m_monthPageYear.addYears(1);
        refreshMonthView();
    } else {
        // Pages advance by 12 years but show 16, so neighbours share four: after 2020 to 2035
        // comes 2032 to 2047.
        m_yearPageStart += 12;
        refreshYearView();
    }
    animateCurrentContent(1);
}

QWidget *CalendarView::currentAnimatedContent() const
{
    if (m_currentView == 0)
        return m_dayGrid;
    if (m_currentView == 1)
        return m_monthGrid;
    return m_yearGrid;
}

// Slides the current grid into place over 300 ms. Scrolling down starts it 44 px, one day row,
// below its home so that it moves up; scrolling up starts it above.
void CalendarView::animateCurrentContent(int direction)
{
    // The slide runs from the grid's place on its page.
    placeDayCells();
    QWidget *grid = currentAnimatedContent();
    if (direction == 0 || !grid)
        return;
    const QPoint home = grid->pos();
    const QPoint shifted = home + QPoint(0, direction > 0 ? 44 : -44);
    grid->move(shifted);
    m_animating = true;
    auto *animation = new QPropertyAnimation(grid, "pos", grid);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    animation->setStartValue(shifted);
    animation->setEndValue(home);
    // The grid is captured rather than looked up again, because the level may change during the
    // slide and the grid that was moved is the one to put back. Clearing m_animating here is what
    // allows the next scroll.
    connect(animation, &QPropertyAnimation::finished, this, [this, grid, home] {
        grid->move(home);
        m_animating = false;
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CalendarView::wheelEvent(QWheelEvent *event)
{
    if (!m_animating) {
        if (event->angleDelta().y() < 0)
            scrollDown();
        else
            scrollUp();
    }
    // Accepted even when the step is dropped, so that turning the wheel over the calendar does not
    // scroll a parent behind it.
    event->accept();
}

void CalendarView::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
}

void CalendarView::setVisible(bool visible)
{
    // The cells have to be on the page before the base class shows the view, so that they are
    // shown along with it.
    if (visible)
        placeDayCells();
    QFrame::setVisible(visible);
}

void CalendarView::showEvent(QShowEvent *event)
{
    placeDayCells();
    QFrame::showEvent(event);
}

// A view rendered or grabbed before it is shown takes its pending resize first.
void CalendarView::resizeEvent(QResizeEvent *event)
{
    placeDayCells();
    QFrame::resizeEvent(event);
}

// Keeps the view within the available area of the screen under pos, or of the primary screen when
// pos lies on none. The top and left limits are applied last and win when the view is larger than
// the area.
QPoint CalendarView::clampedPosition(const QPoint &pos) const
{
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return pos;
    const QRect area = screen->availableGeometry();
    int y = pos.y() - 4;
    // With area.bottom() at 1079 and a height of 383, y is at most 701. The view may then reach 4
    // px past the bottom, which only its empty lower margin of 20 px covers.
    y = qMin(y, area.bottom() - height() + 5);
    y = qMax(y, area.top());
    int x = qMin(pos.x(), area.right() - width());
    x = qMax(x, area.left());
    return {x, y};
}

// Opens the view near a global position and returns at once; the result arrives through the
// signals. The size is settled first because the clamping depends on it.
void CalendarView::exec(const QPoint &pos, bool animated)
{
    adjustSize();
    const QPoint target = clampedPosition(pos);
    if (animated) {
        const QRect targetRect(target, size());
        // The view starts 8 px above its target and slides down while fading in. The slide's start
        // value is read back from geometry(), so this has to come before it.
        setGeometry(targetRect.translated(0, -8));
        // Made transparent before show(), so the view does not flash at full opacity ahead of the
        // fade.
        setWindowOpacity(0.0);
        auto *opacity = new QPropertyAnimation(this, "windowOpacity", this);
        opacity->setDuration(150);
        opacity->setEasingCurve(QEasingCurve::OutQuad);
        opacity->setStartValue(0.0);
        opacity->setEndValue(1.0);
        auto *slide = new QPropertyAnimation(this, "geometry", this);
        slide->setDuration(150);
        slide->setEasingCurve(QEasingCurve::OutQuad);
        slide->setStartValue(geometry());
        slide->setEndValue(targetRect);
        opacity->start(QAbstractAnimation::DeleteWhenStopped);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        // Opacity is set explicitly because an earlier animated opening may have left it below 1.
        setWindowOpacity(1.0);
        move(target);
    }
    show();
    raise();
}

} // namespace LumoraQt

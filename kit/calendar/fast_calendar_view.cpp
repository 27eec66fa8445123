/*
 * Builds a calendar out of three stacked pages (days, months, years), each with its own header,
 * and drives it from its own slots. Each page has a position of its own, while m_date holds the
 * selection. The refresh methods turn these into titles and cells, and every cell carries its date
 * as a dynamic property that its click handler reads back. Titles climb from days to months to
 * years, and picked cells lead back down until a day closes the view. Position fields have to be
 * set before a refresh, and month and year cells have to exist before their page is shown.
 */
#include "kit/calendar/fast_calendar_view.h"

#include "kit/calendar/calendar_math.h"
#include "kit/calendar/calendar_parts_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

namespace LumoraQt {

namespace {

// Some languages inflect a month name inside a full date, so the standalone form is asked for
// first, as the name is shown without a day. The ordinary form steps in when the locale yields an
// empty one.
QString fastCalendarMonthName(const QLocale &locale, int month, QLocale::FormatType format)
{
    QString name = locale.standaloneMonthName(month, format);
    if (name.isEmpty())
        name = locale.monthName(month, format);
    return name;
}

// Gives the fallback page position. The date is read once so that year and month come from the
// same day even if midnight passes in between.
QDate fastCalendarThisMonth()
{
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

} // namespace

FastCalendarView::FastCalendarView(QWidget *parent)
    : FlyoutViewBase(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("FastCalendarView"));
    // Leaves the corners outside the rounded card of paintEvent see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // The pages take this same 314 x 355 size, so the stack fills the view exactly.
    setFixedSize(314, 355);
    m_rootLayout = new QVBoxLayout(this);
    m_rootLayout->setContentsMargins(0, 0, 0, 0);
    m_rootLayout->setSpacing(0);
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    m_rootLayout->addWidget(m_stackedWidget);

    // The day page goes first, and a stacked widget makes its first page the current one. All
    // three headers must exist before the refreshes below write their titles.
    createDayPage();
    createMonthPage();
    createYearPage();

    // All positions follow from one reading of today, and m_date stays invalid, so the view opens
    // on the current month with nothing selected.
    const QDate today = QDate::currentDate();
    m_dayPageMonth = QDate(today.year(), today.month(), 1);
    m_monthPageYear = QDate(today.year(), 1, 1);
    m_yearPageStart = Private::fastCalendarDecadeStart(today.year());

    refreshResetButtons();
    refreshDayView();
    // The month and year cells are not built yet, so these two refreshes loop over empty lists and
    // set the titles only.
    refreshMonthView();
    refreshYearView();
    switchToDayView();
}

FastCalendarView::~FastCalendarView() = default;

// Makes the card and its header widgets as children of the page, which therefore owns them, and
// hands them back through the pointer arguments. With PageLayout::WhenShown it skips both the
// sheet and the layout; ensureMonthGrid or ensureYearGrid must supply them before the page is
// shown.
QWidget *FastCalendarView::createPage(const QString &objectName, PageLayout layout, QPushButton **title,
                                      QToolButton **reset, QToolButton **up, QToolButton **down,
                                      QVBoxLayout **contentLayout)
{
    // Built inside the stack it ends in: moving a styled page there later would make Qt parse
    // its sheet again and restyle every cell. It joins the stack while still empty: the stack
    // shows (and so polishes) its first page as it takes it, and cells polished that early would
    // be polished again by every refresh before the view is first shown.
    auto *page = new QFrame(m_stackedWidget);
    page->setObjectName(objectName);
    page->setFixedSize(314, 355);
    // Polished while still empty and before it takes its sheet, so Qt parses that sheet once, as
    // the page takes it, instead of again for the page's first polish. A page not shown yet is
    // left out of the view's first polish that way too.
    page->ensurePolished();
    if (layout == PageLayout::Now)
        stylePage(page);
    m_stackedWidget->addWidget(page);

    auto *titleButton = new QPushButton(page);
    titleButton->setObjectName(QStringLiteral("titleButton"));
    titleButton->setCursor(Qt::PointingHandCursor);
    titleButton->setFlat(true);
    titleButton->setFixedHeight(34);
    titleButton->setProperty("fastCalendarTitle", true);

    // Shared by the three header buttons so that their size, cursor and style properties stay the
    // same; only the icon and the object name differ.
    auto makeButton = [page](LumoraIcon value, const QString &name) {
        auto *button = new Private::CalendarScrollButton(page, value);
        button->setIcon(icon(value, Theme::Auto));
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(10, 10));
        button->setAutoRaise(true);
        button->setFixedSize(32, 34);
        button->setProperty("fastCalendarNavigation", true);
        button->setProperty("navigationIcon", iconResourceName(value));
        return button;
    };
    QToolButton *resetButton = makeButton(LumoraIcon::Cancel, QStringLiteral("resetButton"));
    QToolButton *upButton = makeButton(LumoraIcon::CareUpSolid, QStringLiteral("upButton"));
    QToolButton *downButton = makeButton(LumoraIcon::CareDownSolid, QStringLiteral("downButton"));
    // No pointer is kept to the separator: layOutPage finds it again by its object name.
    Private::createCalendarSeparator(page);

    *title = titleButton;
    *reset = resetButton;
    *up = upButton;
    *down = downButton;
    *contentLayout = layout == PageLayout::Now ? layOutPage(page, titleButton, resetButton, upButton, downButton)
                                               : nullptr;
    // The reset button acts alike on each page, so it is connected here; what the title and arrows
    // do depends on the page and is connected by the method that creates it.
    connect(resetButton, &QToolButton::clicked, this, &FastCalendarView::onResetClicked);
    return page;
}

void FastCalendarView::stylePage(QWidget *page)
{
    LumoraStyleSheet::setRole(page, QStringLiteral("FastCalendarPage"));
}

// Expects a page that has no layout yet but already holds its header widgets and separator. The
// caller puts its cells into the returned layout, which the page's own layout owns.
QVBoxLayout *FastCalendarView::layOutPage(QWidget *page, QPushButton *title, QToolButton *reset, QToolButton *up,
                                          QToolButton *down)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(9, 8, 9, 8);
    header->setSpacing(7);
    // The title alone stretches and takes what the buttons leave. With reset shown that is 314 -
    // 18 (margins) - 96 (three buttons) - 21 (gaps) = 179 px; with reset hidden its width and gap
    // fall away, which gives 218 px.
    header->addWidget(title, 1, Qt::AlignVCenter);
    header->addWidget(reset, 0, Qt::AlignVCenter);
    header->addWidget(up, 0, Qt::AlignVCenter);
    header->addWidget(down, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    // The search stays with direct children, so nothing nested deeper can be taken for the
    // separator.
    layout->addWidget(page->findChild<QWidget *>(QStringLiteral("calendarSeparator"), Qt::FindDirectChildrenOnly));
    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    layout->addLayout(content);
    return content;
}

// Leaves size, text and click handling to the caller. The fastCalendarItem property marks the cell
// for style rules, whichever page it is on.
QPushButton *FastCalendarView::createGridButton(QWidget *parent, const QString &objectName)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setProperty("fastCalendarItem", true);
    return button;
}

void FastCalendarView::createDayPage()
{
    m_dayPage = createPage(QStringLiteral("dayView"), PageLayout::Now, &m_dayTitle, &m_dayReset, &m_dayUp, &m_dayDown,
                           &m_dayContent);

    // The week row and the cells are built outside the styled view: a widget built inside it has
    // Qt compute its rules at once and again at its first polish. Polished plainly before they
    // join the page, each then has its rules computed once, as it takes the page's style.
    m_pendingDayParts = std::make_unique<QWidget>();
    // Until placeDayParts moves them, the week row and the grid belong to the holder and would be
    // deleted with it.
    m_weekDayGroup = new QWidget(m_pendingDayParts.get());
    m_weekDayGroup->setObjectName(QStringLiteral("weekDayGroup"));
    m_weekDayGroup->setFixedHeight(38);
    auto *weekLayout = new QHBoxLayout(m_weekDayGroup);
    weekLayout->setContentsMargins(3, 12, 3, 9);
    weekLayout->setSpacing(0);
    // The columns run from Monday to Sunday whatever the locale, so the first cell date of
    // refreshDayView has to fall on a Monday for the labels to fit.
    const QString names[7] = {tr("Mo"), tr("Tu"), tr("We"), tr("Th"), tr("Fr"), tr("Sa"), tr("Su")};
    for (const QString &name : names) {
        auto *label = new QLabel(name, m_weekDayGroup);
        label->setObjectName(QStringLiteral("weekDayLabel"));
        label->setAlignment(Qt::AlignCenter);
        weekLayout->addWidget(label, 1, Qt::AlignHCenter);
    }

    m_dayGrid = new QWidget(m_pendingDayParts.get());
    m_dayGrid->setObjectName(QStringLiteral("dayGrid"));
    auto *grid = new QGridLayout(m_dayGrid);
    grid->setContentsMargins(1, 0, 1, 0);
    grid->setSpacing(0);
    // Six rows of seven cells: index 9, for example, lands in row 1, column 2. Seven cells of 44
    // px plus the two 1 px margins take 310 of the page's 314 px.
    for (int i = 0; i < 42; ++i) {
        QPushButton *button = createGridButton(m_dayGrid, QStringLiteral("dayButton"));
        button->setFixedSize(44, 44);
        // The date is read at the click and not captured here, so one connection serves every
        // month the cell will show.
        connect(button, &QPushButton::clicked, this, [this, button] { selectDay(button->property("date").toDate()); });
        grid->addWidget(button, i / 7, i % 7);
        m_dayButtons.append(button);
    }

    connect(m_dayTitle, &QPushButton::clicked, this, &FastCalendarView::switchToMonthView);
    connect(m_dayUp, &QToolButton::clicked, this, [this] { scrollDayPage(-1); });
    connect(m_dayDown, &QToolButton::clicked, this, [this] { scrollDayPage(1); });
}

// Moves the week row and the grid from their holder into the day page, once. The holder pointer
// doubles as the flag: null means the parts are already in place, so every accessor can call this
// freely.
void FastCalendarView::placeDayParts()
{
    if (!m_pendingDayParts)
        return;
    // The parts take their rules from the view's own sheet too, which Qt reads anew at the view's
    // first polish; they join after it.
    if (!testAttribute(Qt::WA_WState_Polished)) {
        // Polishing sends a Polish event, and event() answers it by calling this method again.
        // That inner call normally does the whole job, which is why the holder is tested once more
        // afterwards.
        ensurePolished();
        if (!m_pendingDayParts)
            return;
    }
    // Taking the holder out of the member first makes any call that arrives during the moves below
    // return at once. The local pointer deletes the holder at the end, when both parts have left
    // it.
    const std::unique_ptr<QWidget> holder = std::move(m_pendingDayParts);
    holder->ensurePolished();
    for (QWidget *part : {m_weekDayGroup, m_dayGrid}) {
        part->setParent(m_dayPage);
        m_dayContent->addWidget(part);
        // setParent hides a widget, so a part that joins a page already on screen has to be shown
        // explicitly. On a page not yet visible it appears together with the page.
        if (m_dayPage->isVisible())
            part->show();
    }
    // The cells were created outside the page, so their place in the tab order, after the down
    // button, is set by hand.
    Private::chainCellsAfter(m_dayDown, m_dayButtons);
}

void FastCalendarView::createMonthPage()
{
    m_monthPage = createPage(QStringLiteral("monthView"), PageLayout::WhenShown, &m_monthTitle, &m_monthReset,
                             &m_monthUp, &m_monthDown, &m_monthContent);
    connect(m_monthTitle, &QPushButton::clicked, this, &FastCalendarView::switchToYearView);
    connect(m_monthUp, &QToolButton::clicked, this, [this] { scrollMonthPage(-1); });
    connect(m_monthDown, &QToolButton::clicked, this, [this] { scrollMonthPage(1); });
}

// Completes the month page on first use; a filled button list marks it as done. The sheet comes
// first, then the header layout, then the cells, since the grid needs the content layout that
// layOutPage returns.
void FastCalendarView::ensureMonthGrid()
{
    if (!m_monthButtons.isEmpty())
        return;
    stylePage(m_monthPage);
    m_monthContent = layOutPage(m_monthPage, m_monthTitle, m_monthReset, m_monthUp, m_monthDown);
    auto *gridWidget = new QWidget(m_monthPage);
    gridWidget->setObjectName(QStringLiteral("monthGrid"));
    auto *grid = new QGridLayout(gridWidget);
    grid->setContentsMargins(1, 0, 1, 0);
    grid->setSpacing(0);
    // Sixteen cells fill a 4 x 4 grid: the twelve months of the page's year and the first four of
    // the next.
    for (int i = 0; i < 16; ++i) {
        QPushButton *button = createGridButton(gridWidget, QStringLiteral("monthButton"));
        button->setFixedSize(76, 76);
        connect(button, &QPushButton::clicked, this, [this, button] { selectMonth(button->property("date").toDate()); });
        grid->addWidget(button, i / 4, i % 4);
        m_monthButtons.append(button);
    }
    m_monthContent->addWidget(gridWidget);
    Private::chainCellsAfter(m_monthDown, m_monthButtons);
    // New cells have neither text nor date. Without this refresh a click would hand selectMonth an
    // invalid date, which it drops.
    refreshMonthView();
}

void FastCalendarView::createYearPage()
{
    m_yearPage = createPage(QStringLiteral("yearView"), PageLayout::WhenShown, &m_yearTitle, &m_yearReset,
                            &m_yearUp, &m_yearDown, &m_yearContent);
    // The year page is the top level, so its title shows the range but leads nowhere.
    m_yearTitle->setEnabled(false);
    connect(m_yearUp, &QToolButton::clicked, this, [this] { scrollYearPage(-1); });
    connect(m_yearDown, &QToolButton::clicked, this, [this] { scrollYearPage(1); });
}

// The year page's counterpart of ensureMonthGrid, with the same once-only test and the same order
// of steps.
void FastCalendarView::ensureYearGrid()
{
    if (!m_yearButtons.isEmpty())
        return;
    stylePage(m_yearPage);
    m_yearContent = layOutPage(m_yearPage, m_yearTitle, m_yearReset, m_yearUp, m_yearDown);
    auto *gridWidget = new QWidget(m_yearPage);
    gridWidget->setObjectName(QStringLiteral("yearGrid"));
    auto *grid = new QGridLayout(gridWidget);
    grid->setContentsMargins(1, 0, 1, 0);
    grid->setSpacing(0);
    for (int i = 0; i < 16; ++i) {
        QPushButton *button = createGridButton(gridWidget, QStringLiteral("yearButton"));
        button->setFixedSize(76, 76);
        connect(button, &QPushButton::clicked, this, [this, button] { selectYear(button->property("date").toDate()); });
        grid->addWidget(button, i / 4, i % 4);
        m_yearButtons.append(button);
    }
    m_yearContent->addWidget(gridWidget);
    Private::chainCellsAfter(m_yearDown, m_yearButtons);
    refreshYearView();
}

// The page and cell accessors are const for callers but may create or move widgets on the first
// call, hence the casts. This one completes all three pages, because the stack gives access to
// each of them.
QStackedWidget *FastCalendarView::stackedWidget() const
{
    const_cast<FastCalendarView *>(this)->placeDayParts();
    const_cast<FastCalendarView *>(this)->ensureMonthGrid();
    const_cast<FastCalendarView *>(this)->ensureYearGrid();
    return m_stackedWidget;
}

QWidget *FastCalendarView::dayView() const
{
    const_cast<FastCalendarView *>(this)->placeDayParts();
    return m_dayPage;
}

QList<QPushButton *> FastCalendarView::dayButtons() const
{
    const_cast<FastCalendarView *>(this)->placeDayParts();
    return m_dayButtons;
}

QWidget *FastCalendarView::monthView() const
{
    const_cast<FastCalendarView *>(this)->ensureMonthGrid();
    return m_monthPage;
}

QWidget *FastCalendarView::yearView() const
{
    const_cast<FastCalendarView *>(this)->ensureYearGrid();
    return m_yearPage;
}

QList<QPushButton *> FastCalendarView::monthButtons() const
{
    const_cast<FastCalendarView *>(this)->ensureMonthGrid();
    return m_monthButtons;
}

QList<QPushButton *> FastCalendarView::yearButtons() const
{
    const_cast<FastCalendarView *>(this)->ensureYearGrid();
    return m_yearButtons;
}

// The month and year pages also take their starting year from here, so climbing from a day page
// that was scrolled to another year opens on that year and not on the selected date's.
QDate FastCalendarView::pageDate() const
{
    if (m_dayPageMonth.isValid())
        return m_dayPageMonth;
    if (m_date.isValid())
        return m_date;
    return fastCalendarThisMonth();
}

// Rewrites all 42 cells from m_dayPageMonth and m_date. Cells are reused, so text, date and every
// state property must be set on each pass, or a cell would keep a state from the month shown
// before.
void FastCalendarView::refreshDayView()
{
    if (!m_dayPageMonth.isValid())
        m_dayPageMonth = fastCalendarThisMonth();
    const QDate today = QDate::currentDate();
    m_dayTitle->setText(QStringLiteral("%1 %2")
                            .arg(fastCalendarMonthName(QWidget::locale(), m_dayPageMonth.month(), QLocale::LongFormat))
                            .arg(m_dayPageMonth.year()));
    const QDate first = Private::calendarFirstCellDate(m_dayPageMonth);
    for (int i = 0; i < m_dayButtons.size(); ++i) {
        const QDate cell = first.addDays(i);
        QPushButton *button = m_dayButtons.at(i);
        button->setText(QString::number(cell.day()));
        button->setProperty("date", cell);
        // Comparing the month alone is enough: 42 days in a row cannot reach the same month of
        // another year.
        button->setProperty("outOfRange", cell.month() != m_dayPageMonth.month());
        button->setProperty("today", cell == today);
        // Two invalid dates compare equal, so the validity test keeps a cleared selection from
        // matching anything.
        button->setProperty("selected", m_date.isValid() && m_date == cell);
        // Qt does not reapply property-based style rules when a dynamic property changes, so the
        // cell is repolished after its last property is set.
        Private::repolishCalendarCell(button);
    }
}

void FastCalendarView::refreshMonthView()
{
    if (!m_monthPageYear.isValid())
        m_monthPageYear = QDate(pageDate().year(), 1, 1);
    const QDate today = QDate::currentDate();
    const int pageYear = m_monthPageYear.year();
    m_monthTitle->setText(QString::number(pageYear));
    for (int i = 0; i < m_monthButtons.size(); ++i) {
        // Integer division and remainder carry the count into the next year: on the 2024 page, i =
        // 13 gives year 2025 and month 2, which is then marked out of range.
        const int year = pageYear + i / 12;
        const int month = i % 12 + 1;
        QPushButton *button = m_monthButtons.at(i);
        button->setText(fastCalendarMonthName(QWidget::locale(), month, QLocale::ShortFormat));
        button->setProperty("date", QDate(year, month, 1));
        button->setProperty("outOfRange", year != pageYear);
        button->setProperty("today", year == today.year() && month == today.month());
        button->setProperty("selected", m_date.isValid() && m_date.year() == year && m_date.month() == month);
        Private::repolishCalendarCell(button);
    }
}

// Shows ten years as the range and sixteen consecutive years as cells; those outside the range are
// marked. A start of 2020 gives the title "2020 - 2029", so a 2030 cell is out of range. A start
// of zero or less counts as not set.
void FastCalendarView::refreshYearView()
{
    if (m_yearPageStart <= 0)
        m_yearPageStart = Private::fastCalendarDecadeStart(pageDate().year());
    const int start = m_yearPageStart;
    const int currentYear = QDate::currentDate().year();
    m_yearTitle->setText(QStringLiteral("%1 - %2").arg(start).arg(start + 9));
    const int first = Private::fastCalendarFirstYearCell(start, currentYear);
    for (int i = 0; i < m_yearButtons.size(); ++i) {
        const int year = first + i;
        QPushButton *button = m_yearButtons.at(i);
        button->setText(QString::number(year));
        button->setProperty("date", QDate(year, 1, 1));
        button->setProperty("outOfRange", year < start || year > start + 9);
        button->setProperty("today", year == currentYear);
        button->setProperty("selected", m_date.isValid() && m_date.year() == year);
        Private::repolishCalendarCell(button);
    }
}

void FastCalendarView::refreshResetButtons()
{
    for (QToolButton *button : {m_dayReset, m_monthReset, m_yearReset}) {
        if (button)
            button->setVisible(m_resetEnabled);
    }
}

// Only turns the stack, so the day page must have been refreshed before, as the constructor and
// selectMonth do.
void FastCalendarView::switchToDayView()
{
    m_stackedWidget->setCurrentWidget(m_dayPage);
}

void FastCalendarView::switchToMonthView()
{
    // Set before ensureMonthGrid, because building the cells already fills them from this year.
    m_monthPageYear = QDate(pageDate().year(), 1, 1);
    ensureMonthGrid();
    refreshMonthView();
    m_stackedWidget->setCurrentWidget(m_monthPage);
}

// Takes the decade from the month page's year, so climbing after scrolling through years stays
// near the year last shown there.
void FastCalendarView::switchToYearView()
{
    m_yearPageStart = Private::fastCalendarDecadeStart(m_monthPageYear.isValid() ? m_monthPageYear.year()
                                                                                 : pageDate().year());
    ensureYearGrid();
    refreshYearView();
    m_stackedWidget->setCurrentWidget(m_yearPage);
}

// Moves the day page without touching the selection: a month is a step on the way to a day, so
// nothing is signalled.
void FastCalendarView::selectMonth(const QDate &date)
{
    if (!date.isValid())
        return;
    m_dayPageMonth = QDate(date.year(), date.month(), 1);
    refreshDayView();
    switchToDayView();
}

void FastCalendarView::selectYear(const QDate &date)
{
    if (!date.isValid())
        return;
    // Shows the month page directly instead of through switchToMonthView, which would take the
    // year from pageDate() again and so lose the one just picked.
    m_monthPageYear = QDate(date.year(), 1, 1);
    ensureMonthGrid();
    refreshMonthView();
    m_stackedWidget->setCurrentWidget(m_monthPage);
}

void FastCalendarView::scrollDayPage(int steps)
{
    const QDate moved = pageDate().addMonths(steps);
    // pageDate() may fall back to a selected date in mid-month, so the result is put back on the
    // 1st. One step up from January 2024 gives 1 December 2023.
    m_dayPageMonth = QDate(moved.year(), moved.month(), 1);
    refreshDayView();
}

void FastCalendarView::scrollMonthPage(int steps)
{
    if (!m_monthPageYear.isValid())
        m_monthPageYear = QDate(pageDate().year(), 1, 1);
    m_monthPageYear = m_monthPageYear.addYears(steps);
    refreshMonthView();
}

void FastCalendarView::scrollYearPage(int steps)
{
    if (m_yearPageStart <= 0)
        m_yearPageStart = Private::fastCalendarDecadeStart(pageDate().year());
    // Works in whole ranges: from 2020, a step of 1 leads to 2030 and a step of -1 to 2010.
    m_yearPageStart += 10 * steps;
    refreshYearView();
}

// Closes first and reports afterwards, so receivers of dateChanged find the view already closed.
// Picking the selected day again closes without a signal.
void FastCalendarView::selectDay(const QDate &date)
{
    if (!date.isValid())
        return;
    // Kept before close(), since slots on closed() run during it and may change the date.
    const QDate previous = m_date;
    // Closing can delete the view, by attribute or from a slot; after that no member may be
    // touched.
    QPointer<FastCalendarView> alive(this);
    close();
    if (!alive || date == previous)
        return;
    m_date = date;
    Q_EMIT dateChanged(date);
}

void FastCalendarView::onResetClicked()
{
    // Cleared before the signal so that a slot reading date() finds no selection. Unlike a picked
    // day, a reset is reported before the view closes, and dateChanged is not emitted.
    m_date = QDate();
    QPointer<FastCalendarView> alive(this);
    Q_EMIT resetted();
    if (alive)
        close();
}

void FastCalendarView::setResetEnabled(bool enabled)
{
    m_resetEnabled = enabled;
    refreshResetButtons();
}

void FastCalendarView::setDate(const QDate &date)
{
    m_date = date;
    // An invalid date still needs a page to show, so the positions then follow today while m_date
    // stays invalid.
    const QDate reference = date.isValid() ? date : QDate::currentDate();
    m_dayPageMonth = QDate(reference.year(), reference.month(), 1);
    m_monthPageYear = QDate(reference.year(), 1, 1);
    m_yearPageStart = Private::fastCalendarDecadeStart(reference.year());
    refreshDayView();
    refreshMonthView();
    refreshYearView();
}

bool FastCalendarView::event(QEvent *event)
{
    // The base class goes first because Qt's own handling polishes the view and marks it as
    // polished; placeDayParts relies on that mark.
    const bool handled = FlyoutViewBase::event(event);
    if (event->type() == QEvent::Polish)
        placeDayParts();
    return handled;
}

// Draws the card behind the pages in the colours of the current theme, which is looked up at each
// paint.
void FastCalendarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (ThemeManager::instance()->effectiveTheme() == Theme::Dark) {
        painter.setBrush(QColor(40, 40, 40));
        painter.setPen(QColor(23, 23, 23));
    } else {
        painter.setBrush(QColor(248, 248, 248));
        painter.setPen(QColor(234, 234, 234));
    }
    // The 1 px inset, 312 x 353 inside the view's 314 x 355, leaves room for the border so that
    // the widget's edge does not clip it.
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 8, 8);
}

// Every close() arrives here, including those of selectDay and onResetClicked, so closed() comes
// before dateChanged but after resetted().
void FastCalendarView::closeEvent(QCloseEvent *event)
{
    Q_EMIT closed();
    FlyoutViewBase::closeEvent(event);
}

} // namespace LumoraQt

/*
 * Builds two pages, one of calendars and date pickers and one of flip views and pips pagers. The
 * widgets are brought into the wanted state while the page is built: dates are set, title buttons
 * clicked, and an enter event is sent to each flip view. The calendar views take their dates from
 * the current day, so their pictures change with the day of the run, while the two filled pickers
 * use fixed dates. The Chinese widgets depend on order, as they have to be created while the
 * translator is installed.
 */
#include "gallery_pages.h"

#include "kit/calendar/calendar_picker.h"
#include "kit/calendar/calendar_view.h"
#include "kit/calendar/fast_calendar_view.h"
#include "kit/flip/flip_view.h"
#include "kit/flip/pips_pager.h"
#include "kit/translator.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace LumoraQt::gallery {

namespace {

// Puts a caption above the content and returns the pair as one widget for a grid cell. The content
// is moved from its former parent to the column, and the stretch below keeps it at the top when
// the cell is taller.
QWidget *calendarColumn(QWidget *page, const QString &caption, QWidget *content)
{
    auto *column = new QWidget(page);
    auto *layout = new QVBoxLayout(column);
    layout->addWidget(new QLabel(caption, column));
    content->setParent(column);
    layout->addWidget(content);
    layout->addStretch(1);
    return column;
}

// Today filled, the selected day a ring a week away, so both show on one page.
CalendarView *dayCalendar(QWidget *parent)
{
    const QDate today = QDate::currentDate();
    auto *view = new CalendarView(parent, false);
    view->setResetEnabled(true);
    // Going back in the second half of a month and forward in the first keeps the selection in
    // today's month: the 15th selects the 22nd and the 16th selects the 9th. A fixed step of +7
    // would leave the month from the 25th on in a 31-day month.
    view->setDate(today.addDays(today.day() > 15 ? -7 : 7));
    return view;
}

// Paints a stand-alone picture, so the page needs no image files. The gradient covers the whole
// rectangle, which matters because a new QImage starts with undefined pixels. At 480 × 270 it has
// the same proportions as the 320 × 180 items of the flip views, so scaling it to fill an item
// crops nothing.
QImage galleryLandscape(const QColor &from, const QColor &to)
{
    QImage image(480, 270, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 270);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Noto Sans"), 28));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("泵站 Pump station"));
    return image;
}

// The view as the mouse over its next arrow leaves it, with both arrows faded in.
FlipView *hoveredFlipView(Qt::Orientation orientation, QWidget *parent)
{
    auto *view = new FlipView(orientation, parent);
    view->setBorderRadius(8);
    view->setItemSize(QSize(320, 180));
    view->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    view->addImage(galleryLandscape(QColor(0, 159, 170), QColor(40, 60, 140)));
    view->addImage(galleryLandscape(QColor(200, 80, 40), QColor(80, 20, 90)));
    view->addImage(galleryLandscape(QColor(40, 140, 60), QColor(20, 60, 40)));
    // The middle one of three images has a neighbour on both sides, so both arrows have somewhere
    // to go.
    view->setCurrentIndex(1);
    view->resize(320, 180);
    // Read after orientation and size are set, because the point has to match the geometry the
    // view has when the event arrives.
    const QPoint inside = view->nextButtonRect().center();
    QEnterEvent enter(inside, inside, inside);
    QCoreApplication::sendEvent(view, &enter);
    // sendEvent() has run the view's handler by the time it returns, so these values are set after
    // anything the handler did to the opacities.
    view->setPreviousButtonOpacity(1);
    view->setNextButtonOpacity(1);
    return view;
}

} // namespace

QWidget *calendarPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);

    grid->addWidget(calendarColumn(page, QStringLiteral("Day page"), dayCalendar(page)), 0, 0);
    CalendarView *months = dayCalendar(page);
    // One click on the title leads from the day page to the month page; the next calendar clicks
    // twice to reach the year page. click() acts at once, so the view needs neither to be shown
    // nor an event loop.
    months->titleButton()->click();
    grid->addWidget(calendarColumn(page, QStringLiteral("Month page"), months), 0, 1);
    CalendarView *years = dayCalendar(page);
    years->titleButton()->click();
    years->titleButton()->click();
    grid->addWidget(calendarColumn(page, QStringLiteral("Year page"), years), 0, 2);

    auto *fast = new FastCalendarView(page);
    fast->setResetEnabled(true);
    fast->setDate(QDate::currentDate().addDays(3));
    grid->addWidget(calendarColumn(page, QStringLiteral("Fast calendar"), fast), 1, 0);

    auto *pickers = new QWidget(page);
    auto *pickerLayout = new QVBoxLayout(pickers);
    auto *empty = new CalendarPicker(pickers);
    auto *picked = new CalendarPicker(pickers);
    picked->setDate(QDate(2024, 5, 10));
    auto *fastPicker = new FastCalendarPicker(pickers);
    fastPicker->setDate(QDate(2025, 12, 24));
    auto *disabled = new CalendarPicker(pickers);
    disabled->setEnabled(false);
    // The casts give the braced list a single element type; with CalendarPicker and
    // FastCalendarPicker pointers mixed, the type of the list could not be deduced.
    for (QWidget *picker : {static_cast<QWidget *>(empty), static_cast<QWidget *>(picked),
                            static_cast<QWidget *>(fastPicker), static_cast<QWidget *>(disabled)})
        pickerLayout->addWidget(picker);
    pickerLayout->addStretch(1);
    grid->addWidget(calendarColumn(page, QStringLiteral("Pickers"), pickers), 1, 1);

    // A zh_CN pass: the texts are translated when the widgets are built.
    LumoraTranslator translator(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication::installTranslator(&translator);
    auto *chinese = new QWidget(page);
    auto *chineseLayout = new QVBoxLayout(chinese);
    auto *chineseView = new CalendarView(chinese, false);
    // The translator covers texts only. It does not change any QLocale, so the view is given its
    // locale separately.
    chineseView->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    chineseView->setDate(QDate::currentDate());
    chineseLayout->addWidget(chineseView);
    chineseLayout->addWidget(new CalendarPicker(chinese));
    // Removed once the last Chinese widget exists, so that anything built later is in the former
    // language again.
    QCoreApplication::removeTranslator(&translator);
    grid->addWidget(calendarColumn(page, QStringLiteral("zh_CN"), chinese), 1, 2);
    return page;
}

QWidget *flipPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Horizontal, next arrow hovered"), page), 0, 0);
    grid->addWidget(hoveredFlipView(Qt::Horizontal, page), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Vertical, next arrow hovered"), page), 0, 1);
    grid->addWidget(hoveredFlipView(Qt::Vertical, page), 1, 1);

    auto *pagers = new QWidget(page);
    auto *pagerLayout = new QVBoxLayout(pagers);
    auto *always = new PipsPager(pagers);
    // The page count is set before the current index, so that index 4 exists when it is selected.
    always->setPageNumber(10);
    always->setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
    always->setNextButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
    always->setCurrentIndex(4);
    // Puts the scroll offset directly on the first visible index, so the picture does not depend
    // on how far a slide towards it has come.
    always->setPipScrollOffset(always->visibleStartIndex());
    pagerLayout->addWidget(new QLabel(QStringLiteral("Pips pager, arrows always"), pagers));
    pagerLayout->addWidget(always);
    auto *vertical = new VerticalPipsPager(pagers);
    vertical->setPageNumber(4);
    // The visible number equals the page count, so all four pips fit and nothing has to be
    // scrolled.
    vertical->setVisibleNumber(4);
    vertical->setCurrentIndex(2);
    vertical->setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
    vertical->setNextButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
    pagerLayout->addWidget(new QLabel(QStringLiteral("Vertical"), pagers));
    pagerLayout->addWidget(vertical);
    pagerLayout->addStretch(1);
    grid->addWidget(pagers, 1, 2);
    return page;
}

} // namespace LumoraQt::gallery

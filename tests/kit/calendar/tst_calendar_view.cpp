/*
 * Tests the calendar popup as a user and as its callers meet it: the day, month and year pages,
 * the title button that climbs between them, scrolling, picking, resetting and placing the window.
 * Pages are numbered 0 for days, 1 for months and 2 for years, and cells carry their state as
 * dynamic properties that the tests read back. Most tests build the view with a null parent and
 * false, which gives a plain widget that can live on the stack; the default constructor gives a
 * popup that deletes itself on close. Later tests compare rendered images and the focus chain,
 * since cells can join their pages after the view is built.
 */
#include "kit/calendar/calendar_math.h"
#include "kit/calendar/calendar_view.h"
#include "kit/color.h"
#include "kit/theme.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <memory>

using namespace LumoraQt;

namespace {

// The index of the day cell showing the date on the view's current day page.
int cellIndexOf(const CalendarView &view, const QDate &date)
{
    // For 14 February 2024 the page starts on 29 January, 16 days earlier, so the index is 16. The
    // date has to lie on the shown page, or the index falls outside 0 to 41 and at() on the cell
    // list fails.
    return int(Private::calendarFirstCellDate(view.currentPageDate()).daysTo(date));
}

// Sends one synthetic wheel step to the middle of the widget, with only an angle delta and no
// scroll phase, as a plain mouse wheel gives.
void wheelAtCentre(QWidget *widget, int deltaY)
{
    const QPointF pos(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Events start out accepted. Clearing the flag first makes the check below prove that a
    // handler took the event, even where the view then ignores the scroll.
    event.setAccepted(false);
    QCoreApplication::sendEvent(widget, &event);
    QVERIFY(event.isAccepted());
}

} // namespace

class TstCalendarView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { test::resetKit(); }

    void buildsItsCellsOnce()
    {
        CalendarView view(nullptr, false);
        // Six weeks of seven days; the month and year pages are grids of four by four.
        QCOMPARE(view.dayButtons().size(), 42);
        QCOMPARE(view.monthButtons().size(), 16);
        QCOMPARE(view.yearButtons().size(), 16);
        QCOMPARE(view.dayButtons().first()->size(), QSize(44, 44));
        QCOMPARE(view.monthButtons().first()->size(), QSize(76, 76));
        QCOMPARE(view.stackedWidget()->size(), QSize(312, 302));
        QCOMPARE(view.findChild<QFrame *>(QStringLiteral("calendarPanel"))->size(), QSize(314, 355));
        QVERIFY(!view.isResetEnabled());
        QCOMPARE(view.property("lqw").toString(), QStringLiteral("CalendarView"));
        const QList<QPushButton *> before = view.dayButtons();
        view.scrollToDate(QDate(2030, 7, 1));
        view.setDate(QDate(1999, 2, 3));
        // The lists hold pointers, so equality means the very same buttons in the same order:
        // moving to another page rewrites the cells and creates none.
        QCOMPARE(view.dayButtons(), before);
        CalendarView popup;
        QVERIFY(popup.windowFlags().testFlag(Qt::Popup));
        QVERIFY(popup.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
        QVERIFY(popup.testAttribute(Qt::WA_DeleteOnClose));
        // Without this difference a view on the stack would be deleted by its own close.
        QVERIFY(!view.testAttribute(Qt::WA_DeleteOnClose));
    }

    void dayPageMarksItsCells()
    {
        CalendarView view(nullptr, false);
        view.setDate(QDate(2024, 2, 14));
        QCOMPARE(view.currentPageDate(), QDate(2024, 2, 1));
        QCOMPARE(view.title(), QStringLiteral("%1 2024").arg(QLocale().standaloneMonthName(2)));
        const QList<QPushButton *> cells = view.dayButtons();
        // 1 February 2024 is a Thursday: cells 0-2 are January, 3-31 February, 32-41 March.
        QCOMPARE(cells.at(0)->text(), QStringLiteral("29"));
        QVERIFY(cells.at(0)->property("outOfMonth").toBool());
        QCOMPARE(cells.at(3)->text(), QStringLiteral("1"));
        QVERIFY(!cells.at(3)->property("outOfMonth").toBool());
        // The last cell is 29 January plus 41 days, 10 March.
        QVERIFY(cells.at(41)->property("outOfMonth").toBool());
        QVERIFY(cells.at(cellIndexOf(view, QDate(2024, 2, 14)))->property("selected").toBool());
        QVERIFY(!cells.at(cellIndexOf(view, QDate(2024, 2, 15)))->property("selected").toBool());
    }

    void monthPageOfAYearEndsWithTheNextYearsFirstMonths()
    {
        CalendarView view(nullptr, false);
        view.setDate(QDate(2024, 5, 10));
        QSignalSpy titles(&view, &CalendarView::titleClicked);
        QTest::mouseClick(view.titleButton(), Qt::LeftButton);
        QCOMPARE(titles.size(), 1);
        QCOMPARE(view.currentView(), 1);
        QCOMPARE(view.title(), QStringLiteral("2024"));
        const QList<QPushButton *> cells = view.monthButtons();
        for (int i = 0; i < 16; ++i) {
            // Cells 12 to 15 run on into the next year: i = 12 gives month 1 and i = 15 gives
            // month 4 of 2025.
            const QDate expected = i < 12 ? QDate(2024, i + 1, 1) : QDate(2025, i - 11, 1);
            QCOMPARE(cells.at(i)->property("date").toDate(), expected);
            QCOMPARE(cells.at(i)->property("outOfRange").toBool(), i >= 12);
        }
        QVERIFY(cells.at(4)->property("selected").toBool());
        // A cell outside the year is dimmed in state only; it can be clicked and leads to its own
        // month, here February 2025.
        cells.at(13)->click();
        QCOMPARE(view.currentView(), 0);
        QCOMPARE(view.currentPageDate(), QDate(2025, 2, 1));
    }

    void yearPageHighlightsElevenYears()
    {
        CalendarView view(nullptr, false);
        const int currentYear = QDate::currentDate().year();
        view.setDate(QDate(currentYear, 6, 1));
        view.titleButton()->click();
        view.titleButton()->click();
        QCOMPARE(view.currentView(), 2);
        // The year page is the top of the climb, so the title button is disabled there until a
        // year is chosen.
        QVERIFY(!view.titleButton()->isEnabled());
        // The current year sits in the fifth cell of its page. In 2025 the page starts at 2021,
        // which is why cell 4 is checked for today and cell 5 leads to the year after.
        const int start = currentYear - 4;
        const int decade = Private::calendarHighlightedDecade(start);
        QCOMPARE(view.title(), QStringLiteral("%1 - %2").arg(decade).arg(decade + 10));
        const QList<QPushButton *> cells = view.yearButtons();
        QCOMPARE(cells.first()->text(), QString::number(start));
        int inRange = 0;
        for (QPushButton *cell : cells)
            inRange += cell->property("outOfRange").toBool() ? 0 : 1;
        // Counts the overlap of the sixteen shown years with the eleven from decade to decade +
        // 10. In 2025 that is 2021-2036 against 2020-2030: 2030 - 2021 + 1 = 10. The page can cut
        // the eleven short, so the number depends on the year the test runs in.
        QCOMPARE(inRange, qMin(start + 15, decade + 10) - qMax(start, decade) + 1);
        QVERIFY(cells.at(4)->property("today").toBool());
        cells.at(5)->click();
        QCOMPARE(view.currentView(), 1);
        QVERIFY(view.titleButton()->isEnabled());
        QCOMPARE(view.title(), QString::number(currentYear + 1));
    }

    void settingAndResettingNeverReportADate()
    {
        CalendarView view(nullptr, false);
        view.show();
        QSignalSpy changed(&view, &CalendarView::dateChanged);
        QSignalSpy resetted(&view, &CalendarView::resetted);
        view.setDate(QDate(2024, 3, 9));
        view.reset();
        QCOMPARE(changed.size(), 0);
        QCOMPARE(resetted.size(), 1);
        QVERIFY(!view.date().isValid());
        // The reset hides the view. As this one is not a popup it survives that and can still be
        // asked for its date.
        QVERIFY(view.isHidden());
    }

    void anInvalidDateKeepsTheShownPageAndClearsTheMarks()
    {
        CalendarView view(nullptr, false);
        view.setDate(QDate(2001, 8, 20));
        view.setDate(QDate());
        // An invalid date has no month to go to, so the page of August 2001 stays while the
        // selection is dropped.
        QCOMPARE(view.currentPageDate(), QDate(2001, 8, 1));
        for (QPushButton *cell : view.dayButtons())
            QVERIFY(!cell->property("selected").toBool());
    }

    void pickingReportsOnlyAChangedDayAndAlwaysCloses()
    {
        QPointer<CalendarView> view = new CalendarView;
        view->setDate(QDate(2024, 5, 10));
        // exec() opens the popup and returns, so the test goes on while it is open. Passing false
        // leaves out the opening animation.
        view->exec(QPoint(20, 20), false);
        QSignalSpy changed(view.data(), &CalendarView::dateChanged);
        view->dayButtons().at(cellIndexOf(*view, QDate(2024, 5, 10)))->click();
        // The clicked day was already selected, so there is nothing to report, yet the popup
        // closes all the same.
        QCOMPARE(changed.size(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());

        // The first popup is gone, so the second half needs a new view and a new spy.
        view = new CalendarView;
        view->setDate(QDate(2024, 5, 10));
        view->exec(QPoint(20, 20), false);
        QSignalSpy picked(view.data(), &CalendarView::dateChanged);
        view->dayButtons().at(cellIndexOf(*view, QDate(2024, 5, 11)))->click();
        QCOMPARE(picked.size(), 1);
        QCOMPARE(picked.at(0).at(0).toDate(), QDate(2024, 5, 11));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
    }

    void scrollsDuringASlideAreDropped()
    {
        CalendarView view(nullptr, false);
        view.setDate(QDate(2024, 5, 10));
        view.show();
        view.scrollDown();
        // The page date moves as soon as the slide starts, not when it ends. That is why June is
        // already expected here, and why the second scroll would give July if it were queued.
        QVERIFY(view.isAnimating());
        view.scrollDown();
        QCOMPARE(view.currentPageDate(), QDate(2024, 6, 1));
        wheelAtCentre(&view, -120);
        // The wheel step is swallowed: it counts as accepted but turns no page.
        QCOMPARE(view.currentPageDate(), QDate(2024, 6, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), 1000);
        // A zero delta goes back.
        wheelAtCentre(&view, 0);
        QCOMPARE(view.currentPageDate(), QDate(2024, 5, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isAnimating(), 1000);
        view.scrollUp();
        QCOMPARE(view.currentPageDate(), QDate(2024, 4, 1));
    }

    void titleClickedComesBeforeTheSwitch()
    {
        CalendarView view(nullptr, false);
        QList<int> viewsAtSignal;
        connect(&view, &CalendarView::titleClicked, &view, [&] { viewsAtSignal.append(view.currentView()); });
        view.titleButton()->click();
        view.titleButton()->click();
        // A signal sent after the switch would have recorded 1 and 2 instead.
        QCOMPARE(viewsAtSignal, (QList<int>{0, 1}));
        QCOMPARE(view.currentView(), 2);
    }

    void weekDaysAreTranslatedWhenBuilt()
    {
        LumoraTranslator translator(QLocale(QLocale::Chinese, QLocale::China));
        QCoreApplication::installTranslator(&translator);
        CalendarView view(nullptr, false);
        // Removed before the labels are read, so the names must have been fetched in the
        // constructor. The week starts on Monday, which puts Sunday last.
        QCoreApplication::removeTranslator(&translator);
        const QList<QLabel *> labels = view.findChildren<QLabel *>(QStringLiteral("weekDayLabel"));
        QCOMPARE(labels.size(), 7);
        QCOMPARE(labels.first()->text(), QStringLiteral("一"));
        QCOMPARE(labels.last()->text(), QStringLiteral("日"));
    }

    void resetButtonFollowsTheFlag()
    {
        CalendarView view(nullptr, false);
        view.setResetEnabled(true);
        QVERIFY(view.isResetEnabled());
        // isHidden() rather than isVisible(): the view is not shown here, so isVisible() would be
        // false whatever the flag says.
        QVERIFY(!view.resetButton()->isHidden());
        view.setResetEnabled(false);
        QVERIFY(view.resetButton()->isHidden());
    }

    // Today is a filled accent circle, the selected day an accent ring.
    void todayIsFilledAndTheSelectionIsARing_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(Theme::Light);
        QTest::newRow("dark") << int(Theme::Dark);
    }
    void todayIsFilledAndTheSelectionIsARing()
    {
        QFETCH(int, theme);
        ThemeManager::instance()->setTheme(Theme(theme));
        const QDate today = QDate::currentDate();
        // Picks a second day in the same month, so that both cells are on one page. After the 15th
        // a week back gives the 9th at the earliest; otherwise a week ahead gives the 22nd at the
        // latest.
        const QDate selected = today.addDays(today.day() > 15 ? -7 : 7);
        CalendarView view(nullptr, false);
        view.setDate(selected);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage image = test::renderWidget(&view);
        const QColor accent = themeColor();
        QPushButton *todayCell = view.dayButtons().at(cellIndexOf(view, today));
        QPushButton *selectedCell = view.dayButtons().at(cellIndexOf(view, selected));
        // Left of the day's number: the centre falls on a glyph's edge on some days (the 20th).
        const QPoint todayFill = todayCell->mapTo(&view, QPoint(10, 22));
        QVERIFY2(test::sameColor(image.pixelColor(todayFill), accent, 6), qPrintable(test::colorText(image.pixelColor(todayFill))));
        const QPoint selectedCentre = selectedCell->mapTo(&view, QPoint(22, 22));
        // The middle of the selected cell must not be accent coloured, which tells a ring from a
        // filled circle.
        QVERIFY(!test::sameColor(image.pixelColor(selectedCentre), accent, 40));
        // The ring's 1 px border lies on the circle's left edge, 3 px inside the cell.
        bool ringFound = false;
        // One matching pixel among the four is enough. The tolerance is wider than for the fill
        // because a thin curved border is blended with what lies behind it.
        for (int x = 2; x <= 5; ++x) {
            const QPoint edge = selectedCell->mapTo(&view, QPoint(x, 22));
            ringFound = ringFound || test::sameColor(image.pixelColor(edge), accent, 40);
        }
        QVERIFY(ringFound);
    }

    void positionIsClampedToTheAvailableArea()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const QRect area = screen->availableGeometry();
        CalendarView view;
        view.adjustSize();
        const QSize size = view.size();
        // The view is larger than its panel, so the clamping has to work with the whole window and
        // not with the 314 x 355 the user sees.
        QVERIFY(size.width() > 314 && size.height() > 355);

        const QPoint free = area.topLeft() + QPoint(10, 20);
        // With room on all sides the view lands 4 px above the requested point and keeps its x.
        QCOMPARE(view.clampedPosition(free), free + QPoint(0, -4));
        const QPoint nearBottom(area.left() + 10, area.bottom() - 10);
        // At the bottom the view may reach a few pixels past the area. With area.bottom() at 1079
        // and a height of 400, y becomes 1079 - 400 + 5 = 684. The right edge has no such
        // allowance.
        QCOMPARE(view.clampedPosition(nearBottom).y(), area.bottom() - size.height() + 5);
        const QPoint nearRight(area.right() - 10, area.top() + 10);
        QCOMPARE(view.clampedPosition(nearRight).x(), area.right() - size.width());
        const QPoint outside = area.topLeft() - QPoint(50, 50);
        QCOMPARE(view.clampedPosition(outside), area.topLeft());

        view.exec(free, false);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QFrame *panel = view.findChild<QFrame *>(QStringLiteral("calendarPanel"));
        // The panel's top lies 4 px below the requested point while the window starts 4 px above
        // it, so the panel is inset by 8 px.
        QCOMPARE(panel->mapToGlobal(QPoint(0, 0)).y(), free.y() + 4);
        view.close();
    }

    // The month and year pages are built when first climbed to; they must then sit in the stack
    // and in the focus chain where building them with the view put them.
    void pagesBuiltWhenClimbedToTakeTheirPlace()
    {
        QWidget window;
        auto *view = new CalendarView(&window, false);
        view->setDate(QDate(2024, 5, 10));
        // Created before the month and year pages exist. Qt appends new widgets to the end of the
        // focus chain, so cells built later would come after this button unless they are moved.
        auto *after = new QPushButton(QStringLiteral("after"), &window);
        after->move(0, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->titleButton()->click();
        view->titleButton()->click();

        QCOMPARE(view->currentView(), 2);
        QCOMPARE(view->stackedWidget()->count(), 3);
        QCOMPARE(view->stackedWidget()->indexOf(view->dayView()), 0);
        QCOMPARE(view->stackedWidget()->indexOf(view->monthView()), 1);
        QCOMPARE(view->stackedWidget()->indexOf(view->yearView()), 2);
        QCOMPARE(view->stackedWidget()->currentWidget(), view->yearView());
        const QList<QPushButton *> years = view->yearButtons();
        QCOMPARE(years.size(), 16);
        for (QPushButton *cell : years) {
            // A child added to a parent that is already visible stays hidden until it is shown, so
            // late cells need that step as well as their size and style.
            QVERIFY(cell->isVisible());
            QCOMPARE(cell->size(), QSize(76, 76));
            QVERIFY(cell->testAttribute(Qt::WA_WState_Polished));
            QCOMPARE(cell->property("selected").toBool(), cell->text() == QStringLiteral("2024"));
        }

        QList<QWidget *> expected;
        for (QPushButton *cell : view->dayButtons())
            expected.append(cell);
        for (QPushButton *cell : view->monthButtons())
            expected.append(cell);
        for (QPushButton *cell : years)
            expected.append(cell);
        expected.append(after);
        QList<QWidget *> chain;
        // The focus chain is a ring, so the walk starts at the title button and stops on coming
        // back to it. Widgets outside the expected list, such as other header buttons, are passed
        // over, leaving the order of 42 + 16 + 16 cells and the last button.
        for (QWidget *widget = view->titleButton()->nextInFocusChain(); widget != view->titleButton();
             widget = widget->nextInFocusChain()) {
            if (expected.contains(widget))
                chain.append(widget);
        }
        QCOMPARE(chain, expected);
    }

    // Code that shows a page through the stack itself finds every page there, with its cells.
    void aPageShownThroughTheStackHasItsCells()
    {
        CalendarView view(nullptr, false);
        view.setDate(QDate(2024, 5, 10));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.stackedWidget()->count(), 3);
        // Switches the page without the title button, so nothing in the view's own climbing code
        // is called. The stack must already hold all three pages, and the month cells must appear
        // with May marked.
        view.stackedWidget()->setCurrentIndex(1);
        const QList<QPushButton *> months = view.monthButtons();
        QCOMPARE(months.size(), 16);
        for (QPushButton *cell : months)
            QVERIFY(cell->isVisible());
        QVERIFY(months.at(4)->property("selected").toBool());
    }

    // The day cells join their page as the view is first shown, by itself or with its window,
    // or earlier when a caller asks for them; either way the page then looks as it does once it
    // and all on it are fully repolished, and the cells sit in the focus chain right after the
    // header's buttons and before what follows the view.
    void dayCellsLookFullyRepolished_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("placement");
        QTest::addColumn<QString>("state");
        // Two themes, three placements and five states make 30 rows, named for example "dark asked
        // early hovered".
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char *themeName = theme == Theme::Dark ? "dark" : "light";
            for (const char *placement : {"asked early", "shown with its window", "shown as a window"}) {
                for (const char *state : {"plain", "hovered", "pressed", "selected", "today"})
                    QTest::addRow("%s %s %s", themeName, placement, state)
                        << int(theme) << QString::fromLatin1(placement) << QString::fromLatin1(state);
            }
        }
    }
    void dayCellsLookFullyRepolished()
    {
        QFETCH(int, theme);
        QFETCH(QString, placement);
        QFETCH(QString, state);
        ThemeManager::instance()->setTheme(Theme(theme));
        const bool ownWindow = placement == QLatin1String("shown as a window");
        QWidget window;
        std::unique_ptr<CalendarView> standalone;
        CalendarView *view = nullptr;
        QPushButton *after = nullptr;
        if (ownWindow) {
            standalone = std::make_unique<CalendarView>(nullptr, false);
            view = standalone.get();
        } else {
            view = new CalendarView(&window, false);
            after = new QPushButton(QStringLiteral("after"), &window);
            after->move(0, 400);
        }
        // The call itself is the step under test: asking for the cells makes them join the page
        // before the first show.
        if (placement == QLatin1String("asked early"))
            QCOMPARE(view->dayButtons().size(), 42);
        // Today's cell only shows on the page the view opens on.
        if (state != QLatin1String("today"))
            view->setDate(QDate(2024, 5, 10));
        QWidget *shown = ownWindow ? static_cast<QWidget *>(view) : &window;
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCoreApplication::processEvents();

        const bool today = state == QLatin1String("today");
        // 13 May 2024 is a day that is neither selected nor, by the set date, special, so the
        // plain, hovered and pressed states are seen on an ordinary cell. It lies 14 days after
        // the page's first cell, 29 April.
        QPushButton *cell = view->dayButtons().at(cellIndexOf(*view, today ? QDate::currentDate() : QDate(2024, 5, 13)));
        QVERIFY(cell->isVisible());
        QCOMPARE(cell->size(), QSize(44, 44));
        if (state == QLatin1String("hovered")) {
            // The attribute is set by hand because no real pointer is over the cell; styles take
            // the hover state from it.
            cell->setAttribute(Qt::WA_UnderMouse, true);
        } else if (state == QLatin1String("pressed")) {
            // Shows the pressed look without a click, which would pick the day.
            cell->setDown(true);
        } else if (state == QLatin1String("selected")) {
            cell = view->dayButtons().at(cellIndexOf(*view, QDate(2024, 5, 10)));
            QVERIFY(cell->property("selected").toBool());
        } else if (today) {
            QVERIFY(cell->property("today").toBool());
        }

        // The down button stands in for the end of the header: the cells must follow it directly
        // in this list, and the window's other button must come after the last cell.
        QList<QWidget *> expected{view->downButton()};
        for (QPushButton *day : view->dayButtons())
            expected.append(day);
        if (after)
            expected.append(after);
        QCOMPARE(test::focusOrderOf(expected), expected);

        // Taken before the reference image, because making the reference repolishes the same page
        // and would hide a cell that was styled incompletely.
        const QImage placed = test::renderWidget(view->dayView());
        QCOMPARE(placed, test::renderFullyRepolished(view->dayView()));
    }

    // A view rendered before it is first shown, as a picture of it is taken, already holds its
    // cells: the picture is the one the shown view gives.
    void aViewGrabbedBeforeItIsShownLooksAsShown_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(Theme::Light);
        QTest::newRow("dark") << int(Theme::Dark);
    }
    void aViewGrabbedBeforeItIsShownLooksAsShown()
    {
        QFETCH(int, theme);
        ThemeManager::instance()->setTheme(Theme(theme));
        CalendarView view(nullptr, false);
        view.setDate(QDate(2024, 5, 10));
        // Gives the hidden view its final size first; images of different sizes are unequal
        // whatever they show.
        view.adjustSize();
        // This grab comes before any show(), so the cells must join their page for the rendering
        // alone.
        const QImage hidden = view.grab().toImage();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();
        QCOMPARE(hidden, view.grab().toImage());
    }

    void animatedOpeningSlidesIntoPlace()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPoint point = screen->availableGeometry().topLeft() + QPoint(30, 40);
        QPointer<CalendarView> view = new CalendarView;
        view->exec(point, true);
        // The target comes from the view itself, so the test checks that the slide ends in place
        // and not where that place is.
        const QPoint target = view->clampedPosition(point);
        QTRY_COMPARE_WITH_TIMEOUT(view->pos(), target, 1000);
        // The opacity is polled on its own, as it need not reach its end together with the
        // position.
        QTRY_COMPARE_WITH_TIMEOUT(view->windowOpacity(), 1.0, 1000);
        view->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
    }
};

TMSL_TEST_MAIN(TstCalendarView)

#include "tst_calendar_view.moc"

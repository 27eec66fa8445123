/*
 * Drives a calendar popup made of three stacked pages (days, months, years) through its public
 * methods, its child buttons and its signals, and checks what each page then shows. Most tests set
 * a date, click or scroll, then read back the page's position, cell properties or signal order.
 * Buttons are found by object name, so those names and the dynamic properties on the cells are
 * part of what is tested. The later tests cover pages completed late: they compare geometry, style
 * sheets, focus order and rendered images with those of the day page or of a repolished page. A
 * test that wants to see a hidden page in its untouched state has to reach it by object name,
 * since the view's accessors can themselves bring the page to completion.
 */
#include "kit/calendar/calendar_math.h"
#include "kit/calendar/fast_calendar_view.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QEnterEvent>
#include <QPushButton>
#include <QStyle>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace LumoraQt;

namespace {

// Finds a cell through its "date" property, not its text, because a day number such as 30 can
// appear twice on a page that also shows neighbouring months. The result is null when the date is
// not among the cells of the page on view, so callers set a date in the right month first.
QPushButton *dayCell(const FastCalendarView &view, const QDate &date)
{
    for (QPushButton *cell : view.dayButtons()) {
        if (cell->property("date").toDate() == date)
            return cell;
    }
    return nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, apart from init() and the slots ending in _data, which
// fill the table for the slot they are named after. Since Q_OBJECT stands in a source file, the
// moc output has to be included after the class, at the end of the file.
class TstFastCalendarView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row. Several rows
    // change the global theme and do not put it back, so each row depends on this call for its
    // starting state.
    void init() { test::resetKit(); }

    void pagesAreCardsOfTheirOwn()
    {
        FastCalendarView view;
        QCOMPARE(view.size(), QSize(314, 355));
        QCOMPARE(view.property("lqw").toString(), QStringLiteral("FastCalendarView"));
        QCOMPARE(view.dayView()->property("lqw").toString(), QStringLiteral("FastCalendarPage"));
        // 42 cells are six weeks of seven days. The 16 year cells hold a decade and six years
        // around it.
        QCOMPARE(view.dayButtons().size(), 42);
        QCOMPARE(view.monthButtons().size(), 16);
        QCOMPARE(view.yearButtons().size(), 16);
        QCOMPARE(view.stackedWidget()->currentWidget(), view.dayView());
        // A title click climbs one page up, and the year page is the last one, so its title has
        // nowhere to lead and stays disabled.
        QVERIFY(!view.yearView()->findChild<QPushButton *>(QStringLiteral("titleButton"))->isEnabled());
        // findChildren() searches all descendants, so one name yields the button of each of the
        // three pages, including the pages that are not showing.
        const QList<QToolButton *> navigation = view.findChildren<QToolButton *>(QStringLiteral("upButton"));
        QCOMPARE(navigation.size(), 3);
        QCOMPARE(navigation.first()->property("navigationIcon").toString(), QStringLiteral("CareUpSolid"));
        QCOMPARE(navigation.first()->iconSize(), QSize(10, 10));
    }

    void dayCellsCarryOutOfRange()
    {
        FastCalendarView view;
        view.setDate(QDate(2024, 2, 14));
        // 1 February 2024 is a Thursday, so the page opens on Monday 29 January and its first
        // three cells belong to January.
        QCOMPARE(view.dayButtons().at(0)->property("date").toDate(), QDate(2024, 1, 29));
        QVERIFY(view.dayButtons().at(0)->property("outOfRange").toBool());
        // property() gives an invalid QVariant for a name that was never set, whereas toBool()
        // alone would turn that into a plain false. Checking isValid() therefore proves that the
        // cells do not carry this property at all.
        QVERIFY(!view.dayButtons().at(0)->property("outOfMonth").isValid());
        QVERIFY(dayCell(view, QDate(2024, 2, 14))->property("selected").toBool());
        // The month name comes from the widget's own locale, so the expected title holds in any
        // language. The qualified call picks QWidget's locale() explicitly.
        QCOMPARE(view.dayView()->findChild<QPushButton *>(QStringLiteral("titleButton"))->text(),
                 QStringLiteral("%1 2024").arg(view.QWidget::locale().standaloneMonthName(2)));
    }

    void yearPageShowsADecade()
    {
        FastCalendarView view;
        const int currentYear = QDate::currentDate().year();
        view.setDate(QDate(2021, 6, 1));
        QCOMPARE(view.yearPageStart(), 2020);
        QCOMPARE(view.yearView()->findChild<QPushButton *>(QStringLiteral("titleButton"))->text(),
                 QStringLiteral("2020 - 2029"));
        // The first cell depends on the current year as well as on the decade, so the expected
        // numbers come from the same helper as the view's instead of being written out.
        const int first = Private::fastCalendarFirstYearCell(2020, currentYear);
        const QList<QPushButton *> cells = view.yearButtons();
        for (int i = 0; i < 16; ++i) {
            const int year = first + i;
            QCOMPARE(cells.at(i)->text(), QString::number(year));
            // If the first cell were 2018, the cells would run to 2033, and 2018, 2019 and 2030 to
            // 2033 would be out of range. Both ends of the decade, 2020 and 2029, count as inside.
            QCOMPARE(cells.at(i)->property("outOfRange").toBool(), year < 2020 || year > 2029);
            // The mark for the current year is independent of the range: in a year outside 2020 to
            // 2029 a cell may be both out of range and today.
            QCOMPARE(cells.at(i)->property("today").toBool(), year == currentYear);
        }
    }

    void closesBeforeReportingAPickedDay()
    {
        FastCalendarView view;
        view.setDate(QDate(2024, 5, 10));
        view.show();
        // One recorder listens to all three signals, which gives their order relative to each
        // other; separate spies would only give counts. The reset signal is recorded to show that
        // picking a day does not emit it.
        test::SignalRecorder recorder;
        recorder.record(&view, &FastCalendarView::closed);
        recorder.record(&view, &FastCalendarView::dateChanged);
        recorder.record(&view, &FastCalendarView::resetted);
        dayCell(view, QDate(2024, 5, 12))->click();
        // The view closes first, so a slot connected to dateChanged already finds the popup gone.
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("closed"), QStringLiteral("dateChanged")}));
        QCOMPARE(view.date(), QDate(2024, 5, 12));

        // The pick closed the view, so it is shown again. Clicking the day that is already
        // selected closes it once more but reports no change.
        recorder.clear();
        view.show();
        dayCell(view, QDate(2024, 5, 12))->click();
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("closed")});
    }

    void resetReportsOnlyTheReset()
    {
        FastCalendarView view;
        view.setResetEnabled(true);
        view.setDate(QDate(2024, 5, 10));
        view.show();
        test::SignalRecorder recorder;
        recorder.record(&view, &FastCalendarView::dateChanged);
        recorder.record(&view, &FastCalendarView::resetted);
        recorder.record(&view, &FastCalendarView::closed);
        // The month page's button is used although the day page is in front. click() works on a
        // button that is not visible as long as it is enabled, so this also shows that a reset
        // does not depend on the current page.
        view.monthView()->findChild<QToolButton *>(QStringLiteral("resetButton"))->click();
        // The order is the reverse of a pick: the reset is reported before the view closes. No
        // dateChanged appears although the date does change, so a listener has to handle both
        // signals to follow the selection.
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("resetted"), QStringLiteral("closed")}));
        QVERIFY(!view.date().isValid());
        QVERIFY(!view.isVisible());
    }

    void resetButtonsFollowTheFlagTogether()
    {
        FastCalendarView view;
        // The view is not shown in this test, so isVisible() would be false for every button in
        // either state. isHidden() tells the button's own state without regard to its parents.
        const QList<QToolButton *> resets = view.findChildren<QToolButton *>(QStringLiteral("resetButton"));
        QCOMPARE(resets.size(), 3);
        for (QToolButton *button : resets)
            QVERIFY(button->isHidden());
        view.setResetEnabled(true);
        QVERIFY(view.isResetEnabled());
        for (QToolButton *button : resets)
            QVERIFY(!button->isHidden());
        view.setResetEnabled(false);
        for (QToolButton *button : resets)
            QVERIFY(button->isHidden());
    }

    void anInvalidDateMovesEveryPageToToday()
    {
        FastCalendarView view;
        // The pages are first moved far from today. Without this step they could stand at today
        // merely because the view opened there, and the invalid date would prove nothing.
        view.setDate(QDate(2001, 3, 4));
        view.setDate(QDate());
        const QDate today = QDate::currentDate();
        // Each page keeps the first day of what it shows: the month, the year, or the decade's
        // first year. Only the pages fall back to today; the selected date itself stays invalid.
        QCOMPARE(view.dayPageMonth(), QDate(today.year(), today.month(), 1));
        QCOMPARE(view.monthPageYear(), QDate(today.year(), 1, 1));
        QCOMPARE(view.yearPageStart(), Private::fastCalendarDecadeStart(today.year()));
        QVERIFY(!view.date().isValid());
    }

    void scrollStepsLandOnTheFirst()
    {
        FastCalendarView view;
        // The 31st is chosen because February has no such day. Adding a month to the full date
        // would give 29 February, and the position would then drift with the length of each month;
        // stepping from the first avoids that.
        view.setDate(QDate(2024, 1, 31));
        view.scrollDayPage(1);
        QCOMPARE(view.dayPageMonth(), QDate(2024, 2, 1));
        // Two steps back from February 2024 pass January and cross the year to December 2023.
        view.scrollDayPage(-2);
        QCOMPARE(view.dayPageMonth(), QDate(2023, 12, 1));
        // The pages scroll independently. The month page still stands at 2024 from setDate(),
        // although the day page is now in 2023, so one step leads to 2025. One step of the year
        // page is a whole decade, from 2020 to 2010.
        view.scrollMonthPage(1);
        QCOMPARE(view.monthPageYear(), QDate(2025, 1, 1));
        view.scrollYearPage(-1);
        QCOMPARE(view.yearPageStart(), 2010);
        // Scrolling a page moves only its own position and does not bring it to the front.
        QCOMPARE(view.stackedWidget()->currentWidget(), view.dayView());
    }

    void navigationClimbsAndComesBack()
    {
        FastCalendarView view;
        view.setDate(QDate(2024, 5, 10));
        view.dayView()->findChild<QPushButton *>(QStringLiteral("titleButton"))->click();
        QCOMPARE(view.stackedWidget()->currentWidget(), view.monthView());
        view.monthView()->findChild<QPushButton *>(QStringLiteral("titleButton"))->click();
        QCOMPARE(view.stackedWidget()->currentWidget(), view.yearView());
        QCOMPARE(view.yearPageStart(), 2020);
        // The year is looked up by its text because the cell that holds 2027 depends on the
        // current year.
        for (QPushButton *cell : view.yearButtons()) {
            if (cell->text() == QStringLiteral("2027"))
                cell->click();
        }
        QCOMPARE(view.stackedWidget()->currentWidget(), view.monthView());
        QCOMPARE(view.monthPageYear(), QDate(2027, 1, 1));
        // Month cells count from January at index 0, so index 2 is March. The year comes from the
        // page position, now 2027, and not from the selected date in 2024.
        view.monthButtons().at(2)->click();
        QCOMPARE(view.stackedWidget()->currentWidget(), view.dayView());
        QCOMPARE(view.dayPageMonth(), QDate(2027, 3, 1));
    }

    // The month and year cells are built when their page is first shown; they must then sit in
    // their page and in the focus chain where building them with the view put them.
    void cellsBuiltWhenClimbedToTakeTheirPlace()
    {
        // The view is a child here so that the window can hold another focusable widget behind it.
        // That widget shows whether cells built late are put inside the view's part of the focus
        // chain or at the end of the window's.
        QWidget window;
        auto *view = new FastCalendarView(&window);
        view->setDate(QDate(2024, 5, 10));
        auto *after = new QPushButton(QStringLiteral("after"), &window);
        after->move(0, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->dayView()->findChild<QPushButton *>(QStringLiteral("titleButton"))->click();
        // The page is fetched by object name because calling monthView() would count as asking for
        // it, and could complete it by another way than the click.
        auto *monthPage = view->findChild<QFrame *>(QStringLiteral("monthView"));
        QVERIFY(monthPage->isVisible());
        monthPage->findChild<QPushButton *>(QStringLiteral("titleButton"))->click();

        QCOMPARE(view->stackedWidget()->count(), 3);
        QCOMPARE(view->stackedWidget()->indexOf(view->monthView()), 1);
        QCOMPARE(view->stackedWidget()->indexOf(view->yearView()), 2);
        QCOMPARE(view->stackedWidget()->currentWidget(), view->yearView());
        const QList<QPushButton *> years = view->yearButtons();
        QCOMPARE(years.size(), 16);
        for (QPushButton *cell : years) {
            // Cells added to a page that is already on show need their own show, size and polish;
            // missing any of these would leave gaps or unstyled buttons.
            QVERIFY(cell->isVisible());
            QCOMPARE(cell->size(), QSize(76, 76));
            QCOMPARE(cell->parentWidget()->objectName(), QStringLiteral("yearGrid"));
            QVERIFY(cell->testAttribute(Qt::WA_WState_Polished));
            QCOMPARE(cell->property("selected").toBool(), cell->text() == QStringLiteral("2024"));
        }

        // The expected order is page by page: four header buttons, then the cells, and last the
        // button behind the view. That makes 3 x 4 + 42 + 16 + 16 + 1 = 87 widgets.
        QList<QWidget *> expected;
        const QList<QPair<QWidget *, QList<QPushButton *>>> pages = {
            {view->dayView(), view->dayButtons()}, {view->monthView(), view->monthButtons()}, {view->yearView(), years}};
        for (const auto &page : pages) {
            for (const char *name : {"titleButton", "resetButton", "upButton", "downButton"})
                expected.append(page.first->findChild<QWidget *>(QString::fromLatin1(name)));
            for (QPushButton *cell : page.second)
                expected.append(cell);
        }
        expected.append(after);
        QWidget *start = expected.first();
        // The focus chain is a ring over all widgets of the window, containers included, so the
        // walk stops when it is back at its start and keeps only the widgets of interest.
        // Comparing the lists catches a wrong position as well as a missing widget.
        QList<QWidget *> chain{start};
        for (QWidget *widget = start->nextInFocusChain(); widget != start; widget = widget->nextInFocusChain()) {
            if (expected.contains(widget))
                chain.append(widget);
        }
        QCOMPARE(chain, expected);
    }

    // Code that shows a page through the stack itself finds it with its cells.
    void aPageShownThroughTheStackHasItsCells()
    {
        FastCalendarView view;
        view.setDate(QDate(2024, 5, 10));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Index 2 is the year page. It is reached directly, with no title click and without
        // passing the month page.
        view.stackedWidget()->setCurrentIndex(2);
        const QList<QPushButton *> years = view.yearButtons();
        QCOMPARE(years.size(), 16);
        for (QPushButton *cell : years)
            QVERIFY(cell->isVisible());
    }

    void paintsItsBackgroundForTheTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << int(Theme::Light) << QColor(248, 248, 248);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(40, 40, 40);
    }
    void paintsItsBackgroundForTheTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, fill);
        // The theme is set before the view is built, so the view starts in it instead of switching
        // to it.
        ThemeManager::instance()->setTheme(Theme(theme));
        FastCalendarView view;
        // With the stack hidden no page covers the view, and the sampled point, halfway across the
        // width of 314, shows the view's own background.
        view.stackedWidget()->hide();
        const QImage image = test::renderPainted(&view);
        QVERIFY2(test::sameColor(image.pixelColor(157, 100), fill), qPrintable(test::colorText(image.pixelColor(157, 100))));
    }

    // The month and year pages are laid out, and their headers measured and polished, only when
    // first climbed to; each then looks as it does once it and all on it are fully repolished.
    void climbedPagesLookFullyRepolished_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("climbs");
        QTest::addColumn<QString>("state");
        // Two themes, one or two climbs and four states give 16 rows.
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char *themeName = theme == Theme::Dark ? "dark" : "light";
            for (const int climbs : {1, 2}) {
                for (const char *state : {"plain", "hovered", "pressed", "reset shown"})
                    QTest::addRow("%s %s %s", themeName, climbs == 1 ? "months" : "years", state)
                        << int(theme) << climbs << QString::fromLatin1(state);
            }
        }
    }
    void climbedPagesLookFullyRepolished()
    {
        QFETCH(int, theme);
        QFETCH(int, climbs);
        QFETCH(QString, state);
        // Everything that shapes the page, theme, date and reset flag, is set before the climb,
        // because the page must pick it all up when it is first laid out.
        ThemeManager::instance()->setTheme(Theme(theme));
        QWidget window;
        auto *view = new FastCalendarView(&window);
        view->setDate(QDate(2024, 5, 10));
        view->setResetEnabled(state == QLatin1String("reset shown"));
        window.resize(view->size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        view->dayView()->findChild<QPushButton *>(QStringLiteral("titleButton"))->click();
        auto *monthPage = view->findChild<QFrame *>(QStringLiteral("monthView"));
        // The year page is reached through the month page's title, so with two climbs the month
        // page has been completed as well.
        if (climbs == 2)
            monthPage->findChild<QPushButton *>(QStringLiteral("titleButton"))->click();
        QWidget *page = climbs == 1 ? monthPage : view->findChild<QFrame *>(QStringLiteral("yearView"));
        QCOMPARE(view->stackedWidget()->currentWidget(), page);
        // Lets posted layout and style events run, so that the picture is not taken halfway
        // through the climb.
        QCoreApplication::processEvents();
        auto *up = page->findChild<QToolButton *>(QStringLiteral("upButton"));
        if (state == QLatin1String("hovered")) {
            // Hover is produced by an event sent straight to the button, so the result does not
            // depend on where the real pointer is.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), up->mapToGlobal(QPointF(2, 2)));
            QCoreApplication::sendEvent(up, &enter);
        } else if (state == QLatin1String("pressed")) {
            up->setDown(true);
        }
        // The header lies where the day page's lies, which is laid out as the view is built.
        for (const char *name : {"titleButton", "resetButton", "upButton", "downButton"}) {
            // geometry() is relative to the parent widget, so equal rectangles mean the same place
            // within each page even though the day page is hidden by now.
            QCOMPARE(page->findChild<QWidget *>(QString::fromLatin1(name))->geometry(),
                     view->dayView()->findChild<QWidget *>(QString::fromLatin1(name))->geometry());
        }
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("calendarSeparator"))->geometry(),
                 view->dayView()->findChild<QWidget *>(QStringLiteral("calendarSeparator"))->geometry());
        // The image is taken before the repolish, which works on the same page. Written as two
        // arguments of one comparison, the calls could run in either order.
        const QImage climbed = test::renderWidget(page);
        QCOMPARE(climbed, test::renderFullyRepolished(page));
    }

    // The month and year pages take their sheet only when first shown or asked for; it is then
    // the day page's, for the theme in force, also after the theme changed while they were hidden.
    void hiddenPagesTakeTheDayPagesSheet_data()
    {
        QTest::addColumn<bool>("climbed");
        QTest::addColumn<bool>("themeChanged");
        QTest::newRow("climbed to") << true << false;
        QTest::newRow("climbed to after a theme change") << true << true;
        QTest::newRow("asked for") << false << false;
        QTest::newRow("asked for after a theme change") << false << true;
    }
    void hiddenPagesTakeTheDayPagesSheet()
    {
        QFETCH(bool, climbed);
        QFETCH(bool, themeChanged);
        // Light is set explicitly so that the later switch to dark is a real change.
        ThemeManager::instance()->setTheme(Theme::Light);
        QWidget window;
        auto *view = new FastCalendarView(&window);
        view->setDate(QDate(2024, 5, 10));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The switch comes while the day page is showing and the other two are hidden, so those
        // must use the theme in force when they are completed, not the one in force when the view
        // was built.
        if (themeChanged)
            ThemeManager::instance()->setTheme(Theme::Dark);
        QWidget *dayPage = view->findChild<QFrame *>(QStringLiteral("dayView"));
        QList<QWidget *> pages;
        if (climbed) {
            dayPage->findChild<QPushButton *>(QStringLiteral("titleButton"))->click();
            auto *monthPage = view->findChild<QFrame *>(QStringLiteral("monthView"));
            QVERIFY(monthPage->isVisible());
            monthPage->findChild<QPushButton *>(QStringLiteral("titleButton"))->click();
            pages = {monthPage, view->findChild<QFrame *>(QStringLiteral("yearView"))};
            QVERIFY(pages.last()->isVisible());
        } else {
            // Here the accessors alone must bring the pages to completion; neither page is ever
            // shown.
            pages = {view->monthView(), view->yearView()};
        }
        // Guards the comparison below: two empty sheets would be equal too.
        QVERIFY(dayPage->styleSheet().contains(QStringLiteral("dayButton")));
        // std::as_const keeps the range loop from detaching the list.
        for (QWidget *page : std::as_const(pages)) {
            QCOMPARE(page->property("lqw").toString(), QStringLiteral("FastCalendarPage"));
            QCOMPARE(page->styleSheet(), dayPage->styleSheet());
        }
    }

    // The day cells and the week row join their page as the view is first polished, or earlier
    // when a caller asks for the cells; either way the page then looks as it does once it and all
    // on it are fully repolished, and the cells sit in the focus chain between the day page's
    // header and the month page's.
    void dayCellsLookFullyRepolished_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("askedEarly");
        QTest::addColumn<QString>("state");
        // Two themes, two ways of placing the cells and five states give 20 rows.
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const char *themeName = theme == Theme::Dark ? "dark" : "light";
            for (const bool early : {false, true}) {
                for (const char *state : {"plain", "hovered", "pressed", "selected", "today"})
                    QTest::addRow("%s %s %s", themeName, early ? "asked early" : "placed when polished", state)
                        << int(theme) << early << QString::fromLatin1(state);
            }
        }
    }
    void dayCellsLookFullyRepolished()
    {
        QFETCH(int, theme);
        QFETCH(bool, askedEarly);
        QFETCH(QString, state);
        ThemeManager::instance()->setTheme(Theme(theme));
        QWidget window;
        auto *view = new FastCalendarView(&window);
        // The call matters as much as the check: it asks for the cells before the view has been
        // shown or polished.
        if (askedEarly)
            QCOMPARE(view->dayButtons().size(), 42);
        // Today's cell only shows on the page the view opens on.
        if (state != QLatin1String("today"))
            view->setDate(QDate(2024, 5, 10));
        window.resize(view->size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // 13 May is an ordinary day next to the selected 10 May, so hovering or pressing it shows
        // that state alone. The "selected" row swaps the cell further down.
        QPushButton *cell = dayCell(*view, state == QLatin1String("today") ? QDate::currentDate() : QDate(2024, 5, 13));
        QVERIFY(cell);
        QVERIFY(cell->isVisible());
        if (state == QLatin1String("hovered")) {
            // Style options take their hover state from this attribute, so setting it is enough
            // for the rendering.
            cell->setAttribute(Qt::WA_UnderMouse, true);
        } else if (state == QLatin1String("pressed")) {
            cell->setDown(true);
        } else if (state == QLatin1String("selected")) {
            cell = dayCell(*view, QDate(2024, 5, 10));
            QVERIFY(cell->property("selected").toBool());
        } else if (state == QLatin1String("today")) {
            QVERIFY(cell->property("today").toBool());
        }

        // The expected order is the last header button of the day page, its 42 cells, then the
        // month page's title: 44 widgets. The month page is fetched by name so that the check does
        // not ask for it.
        QList<QWidget *> expected{view->dayView()->findChild<QWidget *>(QStringLiteral("downButton"))};
        for (QPushButton *day : view->dayButtons())
            expected.append(day);
        expected.append(view->findChild<QFrame *>(QStringLiteral("monthView"))->findChild<QWidget *>(QStringLiteral("titleButton")));
        QCOMPARE(test::focusOrderOf(expected), expected);

        // Rendered first and kept, because the repolish below changes the very page that is being
        // compared.
        const QImage placed = test::renderWidget(view->dayView());
        QCOMPARE(placed, test::renderFullyRepolished(view->dayView()));
    }
};

TMSL_TEST_MAIN(TstFastCalendarView)

#include "tst_fast_calendar_view.moc"

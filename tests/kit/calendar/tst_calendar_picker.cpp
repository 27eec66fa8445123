/*
 * Drives the two date picker buttons from the outside: their text and signal, and the calendar
 * they open on a click. The plain picker opens a CalendarView as a top-level popup, so the tests
 * look for it among the application's windows, while the fast picker's view sits in a flyout
 * inside the picker's window and is found as a child. A picked day or a reset travels from the
 * view back to the picker, and the tests compare both ends. Views are held in QPointers because
 * closing can destroy them.
 */
#include "kit/calendar/calendar_picker.h"
#include "kit/calendar/calendar_view.h"
#include "kit/calendar/fast_calendar_view.h"
#include "kit/theme.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace LumoraQt;

namespace {

// Returns the first visible view, or null if no popup is open. The visibility check matters
// because a closed popup stays in the list until its deferred delete has run.
CalendarView *openCalendarView()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *view = qobject_cast<CalendarView *>(widget); view && view->isVisible())
            return view;
    }
    return nullptr;
}

// The darkest pixel of the icon square: an icon at 0.6 opacity is lighter.
int darkestIconValue(CalendarPicker *picker)
{
    // Rendering goes through the kit's helper, so the picker need not be shown on screen.
    const QImage image = test::renderWidget(picker);
    // A 12 px square that ends 11 px from the right edge, centred in height. For a picker of 160 x
    // 33 it starts at x = 160 - 23 = 137 and y = 21 / 2 = 10.
    const QRect square(picker->width() - 23, (picker->height() - 12) / 2, 12, 12);
    int darkest = 255;
    // QRect::bottom() and right() are the last row and column inside the square, hence the
    // inclusive bounds.
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x)
            darkest = qMin(darkest, image.pixelColor(x, y).value());
    }
    return darkest;
}

} // namespace

class TstCalendarPicker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { test::resetKit(); }
    // Runs after each test function and data row, also when a check has failed halfway, so a popup
    // left open cannot be mistaken by openCalendarView() for the next test's.
    void cleanup()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CalendarView *>(widget))
                widget->close();
        }
        // Closing a popup only queues its deletion. No event loop spins here, so the queued
        // deletes have to be sent by name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void startsWithThePlaceholder()
    {
        CalendarPicker picker;
        QCOMPARE(picker.text(), QStringLiteral("Pick a date"));
        QCOMPARE(picker.property("hasDate").toBool(), false);
        QCOMPARE(picker.property("lqw").toString(), QStringLiteral("CalendarPicker"));
        QCOMPARE(picker.dateFormat(), QLocale().dateFormat(QLocale::ShortFormat));
        QVERIFY(!picker.date().isValid());
    }

    void thePlaceholderIsTranslated_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("zh_CN") << QLocale(QLocale::Chinese, QLocale::China) << QStringLiteral("选择日期");
        QTest::newRow("zh_HK") << QLocale(QLocale::Chinese, QLocale::HongKong) << QStringLiteral("選擇日期");
    }
    void thePlaceholderIsTranslated()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, placeholder);
        LumoraTranslator translator(locale);
        QCoreApplication::installTranslator(&translator);
        // The translator is installed before the picker is built and removed before the text is
        // read, so the placeholder must have been looked up and stored by then. Setting a date in
        // between makes reset() write the placeholder anew.
        CalendarPicker picker;
        picker.setDate(QDate(2024, 1, 2));
        picker.reset();
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(picker.text(), placeholder);
    }

    void theSameDateChangesNothing()
    {
        CalendarPicker picker;
        picker.setDateFormat(QStringLiteral("yyyy-MM-dd"));
        QSignalSpy changed(&picker, &CalendarPicker::dateChanged);
        picker.setDate(QDate(2024, 5, 10));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(picker.text(), QStringLiteral("2024-05-10"));
        QVERIFY(picker.property("hasDate").toBool());
        picker.setDate(QDate(2024, 5, 10));
        // Still one: the second call with an equal date must not emit.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(picker.text(), QStringLiteral("2024-05-10"));
    }

    void aResetShowsThePlaceholderSilently()
    {
        CalendarPicker picker;
        picker.setDate(QDate(2024, 5, 10));
        QSignalSpy changed(&picker, &CalendarPicker::dateChanged);
        picker.onPopupReset();
        QCOMPARE(picker.text(), QStringLiteral("Pick a date"));
        QCOMPARE(picker.property("hasDate").toBool(), false);
        QVERIFY(!picker.date().isValid());
        // The spy counts all three steps from here back to the reset. The reset must have
        // forgotten 10 May, or setting it again would count as unchanged and emit nothing;
        // clearing with an invalid date adds no signal either.
        picker.setDate(QDate(2024, 5, 10));
        picker.setDate(QDate());
        QCOMPARE(changed.size(), 1);
        QVERIFY(!picker.date().isValid());
    }

    void aFormatWithoutADateWaitsForTheNextDate()
    {
        CalendarPicker picker;
        picker.setDateFormat(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(picker.text(), QStringLiteral("Pick a date"));
        picker.setDate(QDate(2024, 2, 3));
        QCOMPARE(picker.text(), QStringLiteral("03/02/2024"));
        // With a date set, a new format rewrites the text at once, without another setDate().
        picker.setDateFormat(QStringLiteral("yyyy"));
        QCOMPARE(picker.text(), QStringLiteral("2024"));
    }

    void theIconIsDimmedWithoutADate_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(Theme::Light);
    }
    void theIconIsDimmedWithoutADate()
    {
        QFETCH(int, theme);
        ThemeManager::instance()->setTheme(Theme(theme));
        CalendarPicker picker;
        picker.resize(160, 33);
        const int dimmed = darkestIconValue(&picker);
        picker.setDate(QDate(2024, 5, 10));
        const int full = darkestIconValue(&picker);
        // The margin of 40 keeps small rendering differences from passing as dimming. Black on
        // white at 0.6 opacity has a value of about 102, against 0 at full opacity.
        QVERIFY2(full + 40 < dimmed, qPrintable(QStringLiteral("%1 %2").arg(full).arg(dimmed)));
    }

    void thePopupOpensBelowAndReportsBack()
    {
        QWidget window;
        window.resize(400, 300);
        auto *picker = new CalendarPicker(&window);
        picker->setGeometry(100, 20, 160, 33);
        picker->setResetEnabled(true);
        picker->setDate(QDate(2024, 5, 10));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Attached after the first setDate(), so it counts only what comes back from the popup.
        QSignalSpy changed(picker, &CalendarPicker::dateChanged);
        picker->click();
        QPointer<CalendarView> view = openCalendarView();
        QVERIFY(view);
        QCOMPARE(view->date(), QDate(2024, 5, 10));
        QVERIFY(view->isResetEnabled());
        // The popup is centred under the picker: half the picker's width minus half the view's, at
        // the picker's bottom edge. The view then clamps that point to the screen, and since the
        // opening may slide, the position is polled for up to a second.
        const QPoint requested = picker->mapToGlobal(QPoint(picker->width() / 2 - view->width() / 2, picker->height()));
        QTRY_COMPARE_WITH_TIMEOUT(view->pos(), view->clampedPosition(requested), 1000);
        // Changing the flag while the popup is open leaves the popup as it is.
        picker->setResetEnabled(false);
        QVERIFY(view->isResetEnabled());
        view->resetButton()->click();
        // The reset closes the popup, and sending the deferred delete shows that closing also
        // destroys it. The picker ends up without a date and has emitted nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
        QVERIFY(!picker->date().isValid());
        QCOMPARE(changed.size(), 0);

        picker->click();
        view = openCalendarView();
        QVERIFY(view);
        // The second click builds a new popup, which takes the flag as it is now.
        QVERIFY(!view->isResetEnabled());
        view->setDate(QDate(2024, 5, 1));
        // Cell 10 is 29 April plus ten days, 9 May. It differs from the view's 1 May, so the pick
        // is reported.
        view->dayButtons().at(10)->click();
        QCOMPARE(changed.size(), 1);
        // 1 May 2024 is a Wednesday, so the page starts on 29 April.
        QCOMPARE(picker->date(), QDate(2024, 5, 9));
    }

    void fastPickerKeepsItsFlyoutAsOpened()
    {
        QWidget window;
        window.resize(500, 500);
        auto *picker = new FastCalendarPicker(&window);
        picker->setGeometry(20, 20, 160, 33);
        QCOMPARE(picker->flyoutAnimationType(), FlyoutAnimationType::DropDown);
        picker->setResetEnabled(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        picker->click();
        QPointer<FastCalendarView> view = window.findChild<FastCalendarView *>();
        QVERIFY(view);
        // The view's direct parent is the flyout, the only way the test has to reach it.
        auto *flyout = qobject_cast<Flyout *>(view->parentWidget());
        QVERIFY(flyout);
        QCOMPARE(flyout->animationType(), FlyoutAnimationType::DropDown);
        picker->setResetEnabled(false);
        picker->setFlyoutAnimationType(FlyoutAnimationType::FadeIn);
        // Both settings were changed with the flyout already open; they apply to the next one, not
        // to this.
        QVERIFY(view->isResetEnabled());
        QCOMPARE(flyout->animationType(), FlyoutAnimationType::DropDown);

        QSignalSpy changed(picker, &CalendarPicker::dateChanged);
        view->dayButtons().at(15)->click();
        QCOMPARE(changed.size(), 1);
        // No date was set on the picker, so the expected day is read from the cell instead of
        // being written out.
        QCOMPARE(picker->date(), view->dayButtons().at(15)->property("date").toDate());
    }

    // The fast calendar is built inside its flyout, yet its first day page still reads the
    // locale of the picker's window, as a view built in that window before moving did; the
    // pages shown later read the flyout's.
    void fastPickerTitlesTheFirstPageInItsWindowsLocale()
    {
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        QWidget window;
        window.setLocale(chinese);
        window.resize(500, 500);
        auto *picker = new FastCalendarPicker(&window);
        picker->setGeometry(20, 20, 160, 33);
        picker->setDate(QDate(2024, 5, 10));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        picker->click();
        QPointer<FastCalendarView> view = window.findChild<FastCalendarView *>();
        QVERIFY(view);
        auto *title = view->dayView()->findChild<QPushButton *>(QStringLiteral("titleButton"));
        QCOMPARE(title->text(), QStringLiteral("%1 2024").arg(chinese.standaloneMonthName(5)));
        // By now the view has its parent's locale, so the Chinese title above must date from
        // before that.
        QCOMPARE(view->QWidget::locale(), view->parentWidget()->locale());
        view->scrollDayPage(1);
        QCOMPARE(title->text(), QStringLiteral("%1 2024").arg(view->QWidget::locale().standaloneMonthName(6)));
    }

    void aDestroyedFastPickerIgnoresItsFlyout()
    {
        QWidget window;
        window.resize(500, 500);
        QPointer<FastCalendarPicker> picker = new FastCalendarPicker(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        picker->click();
        QPointer<FastCalendarView> view = window.findChild<FastCalendarView *>();
        QVERIFY(view);
        // The flyout belongs to the window, not to the picker, so it outlives the picker and its
        // buttons can still be clicked.
        delete picker.data();
        QVERIFY(view);
        view->dayButtons().at(15)->click();
        // The day click may have closed the flyout, so the view is looked up again before the
        // reset path is tried. The test holds if both clicks run through with no picker to report
        // to.
        view = window.findChild<FastCalendarView *>();
        if (view) {
            view->setResetEnabled(true);
            view->findChild<QToolButton *>(QStringLiteral("resetButton"))->click();
        }
    }
};

TMSL_TEST_MAIN(TstCalendarPicker)

#include "tst_calendar_picker.moc"

/*
 * Drives the pager widget through its public accessors and checks page state, dot window, arrows
 * and painting. Each test builds its own pager, sets the page count, which creates the dots and
 * selects index 0, and then changes one thing. Widths follow one sum throughout: 12 px a dot plus
 * two arrow slots of 15 px, so five dots take 60 + 30 = 90. Signals and clicks are checked at
 * once, while scrolling is polled because it is animated.
 */
#include "kit/flip/pips_pager.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QEnterEvent>
#include <QPropertyAnimation>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace LumoraQt;

namespace {

// Uses isHidden() because most of these pagers are never shown: isVisible() would be false for
// every dot then, while isHidden() still tells which ones the pager has hidden itself.
QList<int> visibleDots(const PipsPager &pager)
{
    QList<int> visible;
    const QList<QToolButton *> dots = pager.pipButtons();
    for (int i = 0; i < dots.size(); ++i) {
        if (!dots.at(i)->isHidden())
            visible.append(i);
    }
    return visible;
}

// Both ends are included: range(5, 9) gives five values. A last below first gives an empty list.
QList<int> range(int first, int last)
{
    QList<int> values;
    for (int i = first; i <= last; ++i)
        values.append(i);
    return values;
}

} // namespace

class TstPipsPager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row, so the dark row's theme
    // change is followed by a reset before the next test.
    void init() { test::resetKit(); }

    void aNewPagerIsEmptyAndFlexible()
    {
        PipsPager pager;
        QVERIFY(pager.pipButtons().isEmpty());
        QCOMPARE(pager.currentIndex(), -1);
        QVERIFY(pager.previousButton()->isHidden());
        QVERIFY(pager.nextButton()->isHidden());
        QCOMPARE(pager.pipContainer()->size(), QSize(12, 12));
        // The empty pager already hints the room for five dots, 5 * 12 + 2 * 15 = 90, but its
        // width is not fixed until it has pages.
        QCOMPARE(pager.sizeHint(), QSize(90, 12));
        QCOMPARE(pager.maximumWidth(), QWIDGETSIZE_MAX);
        QCOMPARE(pager.minimumWidth(), 0);
        QCOMPARE(pager.previousButton()->toolTip(), QStringLiteral("Previous Page"));
        QCOMPARE(pager.nextButton()->toolTip(), QStringLiteral("Next Page"));
        QCOMPARE(pager.previousButton()->property("displayMode").toString(), QStringLiteral("Never"));
        QCOMPARE(VerticalPipsPager().sizeHint(), QSize(12, 90));
        QCOMPARE(PipsPager::displayModeName(PipsScrollButtonDisplayMode::OnHover), QStringLiteral("OnHover"));
        // A value outside the enum falls back to the name "Never".
        QCOMPARE(PipsPager::displayModeName(PipsScrollButtonDisplayMode(7)), QStringLiteral("Never"));
    }

    void settingPagesSignalsInOrder()
    {
        PipsPager pager;
        test::SignalRecorder recorder;
        recorder.record(&pager, &PipsPager::pageNumberChanged);
        recorder.record(&pager, &PipsPager::currentIndexChanged);
        pager.setPageNumber(10);
        // One recorder listens to both signals because the order matters: the new page count is
        // announced before the index that depends on it.
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("pageNumberChanged"), QStringLiteral("currentIndexChanged")}));
        QCOMPARE(recorder.emissions().at(0).arguments.at(0).toInt(), 10);
        QCOMPARE(recorder.emissions().at(1).arguments.at(0).toInt(), 0);
        QCOMPARE(visibleDots(pager), range(0, 4));
        QVERIFY(pager.pipButtons().at(0)->isChecked());
        QCOMPARE(pager.minimumWidth(), 90);
        QCOMPARE(pager.maximumWidth(), 90);
        QCOMPARE(pager.pipContainer()->size(), QSize(60, 12));
        QCOMPARE(pager.pipButtons().at(3)->toolTip(), QStringLiteral("Page 4"));

        pager.setCurrentIndex(7);
        // Index 7 in the middle of five dots puts the first at 7 - 2 = 5, which is also the last
        // possible offset, 10 - 5. The offset gets there over time, so it is polled.
        QTRY_COMPARE_WITH_TIMEOUT(pager.pipScrollOffset(), 5.0, 1500);
        QCOMPARE(visibleDots(pager), range(5, 9));

        recorder.clear();
        // Index 7 no longer exists with three pages, so the selection drops to the last one, index
        // 2.
        pager.setPageNumber(3);
        QCOMPARE(pager.currentIndex(), 2);
        QCOMPARE(recorder.names(), (QStringList{QStringLiteral("pageNumberChanged"), QStringLiteral("currentIndexChanged")}));
        QCOMPARE(recorder.emissions().at(1).arguments.at(0).toInt(), 2);

        recorder.clear();
        pager.setPageNumber(0);
        QCOMPARE(pager.currentIndex(), -1);
        QCOMPARE(recorder.emissions().last().arguments.at(0).toInt(), -1);
        // Objects given to deleteLater() remain children until their DeferredDelete event runs. No
        // event loop spins here, so the events are flushed by hand before the dots are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(pager.pipContainer()->findChildren<QToolButton *>().isEmpty());
    }

    void visibleNumberFixesTheSizeAndRefitsTheDots()
    {
        PipsPager pager;
        pager.setPageNumber(10);
        pager.setVisibleNumber(0);
        QCOMPARE(pager.visibleNumber(), 1);
        // A request for 0 dots is raised to 1, which gives 12 + 2 * 15 = 42.
        QCOMPARE(pager.minimumWidth(), 42);
        QCOMPARE(pager.pipContainer()->width(), 12);
        QCOMPARE(visibleDots(pager), QList<int>{0});
        pager.setVisibleNumber(7);
        QCOMPARE(pager.pipContainer()->width(), 84);
        QCOMPARE(visibleDots(pager), range(0, 6));
    }

    void arrowsShowByModeAndKeepTheirSlot()
    {
        PipsPager pager;
        pager.setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode::OnHover);
        pager.setNextButtonDisplayMode(PipsScrollButtonDisplayMode::OnHover);
        QCOMPARE(pager.nextButton()->property("displayMode").toString(), QStringLiteral("OnHover"));
        pager.setPageNumber(4);
        pager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pager));
        // Taken before the hover, so the later comparison shows that an appearing arrow does not
        // push the dots aside.
        const int containerX = pager.pipContainer()->x();
        QEnterEvent enter(QPointF(5, 5), pager.mapToGlobal(QPointF(5, 5)), pager.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&pager, &enter);
        QVERIFY(pager.isHover());
        // Hovering alone is not enough: an arrow also needs a page to go to, and index 0 has none
        // before it.
        QVERIFY(pager.previousButton()->isHidden());
        QVERIFY(!pager.nextButton()->isHidden());
        QCOMPARE(pager.pipContainer()->x(), 15);
        QCOMPARE(pager.pipContainer()->x(), containerX);
        pager.setCurrentIndex(3);
        QVERIFY(!pager.previousButton()->isHidden());
        QVERIFY(pager.nextButton()->isHidden());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&pager, &leave);
        QVERIFY(pager.previousButton()->isHidden());

        pager.setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
        QVERIFY(!pager.previousButton()->isHidden());
        pager.previousButton()->click();
        QCOMPARE(pager.currentIndex(), 2);
    }

    void aDotClickSelectsItsPage()
    {
        PipsPager pager;
        pager.setPageNumber(6);
        pager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pager));
        QToolButton *dot = pager.pipButtons().at(3);
        QTest::mouseClick(dot, Qt::LeftButton);
        QCOMPARE(pager.currentIndex(), 3);
        QVERIFY(dot->isChecked());
        QCOMPARE(dot->property("current").toBool(), true);
        // A checkable button would normally uncheck on a second click, but the current page's dot
        // has to stay checked.
        QTest::mouseClick(dot, Qt::LeftButton);
        QCOMPARE(pager.currentIndex(), 3);
        QVERIFY(dot->isChecked());
    }

    // An ignored wheel event is what Qt hands on to the parent widget.
    void theWheelIsLeftForTheParent()
    {
        QWidget parent;
        auto *pager = new PipsPager(&parent);
        pager->setPageNumber(5);
        const QPointF pos(20, 6);
        QWheelEvent event(pos, pager->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Starts out accepted, so the final ignored state must come from the delivery. The plain
        // parent ignores the wheel as well and does not accept it again.
        event.setAccepted(true);
        QCoreApplication::sendEvent(pager, &event);
        QVERIFY(!event.isAccepted());
        QCOMPARE(pager->currentIndex(), 0);
    }

    void currentDotIsLarger_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("dot");
        QTest::newRow("light") << int(Theme::Light) << QColor(0, 0, 0, 114);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(255, 255, 255, 138);
    }
    void currentDotIsLarger()
    {
        QFETCH(int, theme);
        QFETCH(QColor, dot);
        ThemeManager::instance()->setTheme(Theme(theme));
        PipsPager pager;
        pager.setPageNumber(3);
        const QImage current = test::renderPainted(pager.pipButtons().at(0));
        const QImage other = test::renderPainted(pager.pipButtons().at(1));
        // (3, 6) lies inside the 6 px circle and outside the 4 px one.
        QVERIFY2(test::sameColor(current.pixelColor(6, 6), dot, 4), qPrintable(test::colorText(current.pixelColor(6, 6))));
        // Pixel 3 has its centre at 3.5, which is 2.5 from the middle of the 12 px dot: within
        // radius 3, beyond radius 2. The loose limit of 40 leaves room for a softened edge.
        QVERIFY(current.pixelColor(3, 6).alpha() > 40);
        QCOMPARE(other.pixelColor(3, 6).alpha(), 0);
        QVERIFY(test::sameColor(other.pixelColor(6, 6), dot, 4));
    }
};

TMSL_TEST_MAIN(TstPipsPager)

#include "tst_pips_pager.moc"

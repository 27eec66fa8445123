/*
 * Drives the hover filters and the item view delegate with synthetic events and checks when a tip
 * appears, what it says and when it goes. An Enter event prepares a hidden tip and starts the
 * delay timer; the timer shows it, and Leave or a mouse press hides it again. The tip is kept
 * between hovers and replaced when the widget has moved to another window. The delegate follows a
 * similar path from a help event on a cell, and also hides its tip on scrolling.
 */
#include "kit/tooltip/tool_tip.h"
#include "kit/tooltip/tool_tip_filter.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QEnterEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

using namespace LumoraQt;

namespace {

// sendEvent delivers at once and passes through installed event filters first, so the filter has
// reacted by the time this returns. The real mouse is not involved.
void toolTipFilterEnter(QWidget *widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

// A bare QEvent is enough for types such as Leave, which carry no position.
void toolTipFilterSend(QWidget *widget, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(widget, &event);
}

// A window with one button at (20, 20), shown and exposed.
struct ToolTipFilterWindow {
    QWidget window;
    // The initializer uses the address of window, so window must stay declared above it. The
    // window owns the button and deletes it.
    QPushButton *button = new QPushButton(QStringLiteral("go"), &window);

    ToolTipFilterWindow()
    {
        window.setGeometry(100, 100, 300, 200);
        button->setGeometry(20, 20, 80, 30);
        window.show();
    }
};

} // namespace

class TstToolTipFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    // The lower bound holds in the constructor as well as in the setter: -5 becomes 0 both times.
    // A filter built without a delay waits 300.
    void delaysAreNeverNegative()
    {
        QWidget widget;
        ToolTipFilter byWidget(&widget, -5, ToolTipPosition::Top);
        QCOMPARE(byWidget.toolTipDelay(), 0);
        ToolTipFilter byText(QStringLiteral("t"), ToolTipPosition::Bottom);
        QCOMPARE(byText.toolTipDelay(), 300);
        byText.setToolTipDelay(-5);
        QCOMPARE(byText.toolTipDelay(), 0);
        byText.setToolTipDelay(40);
        QCOMPARE(byText.toolTipDelay(), 40);
    }

    void nativeToolTipIsSwallowed()
    {
        QWidget widget;
        widget.setToolTip(QStringLiteral("native"));
        ToolTipFilter filter(&widget);
        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        // Calling eventFilter directly needs no installed filter. True means the event stops here,
        // so the widget never opens its native tip; Leave below must return false, because the
        // widget still needs it.
        QVERIFY(filter.eventFilter(&widget, &help));
        // Also for a disabled widget, which gets no kit tip either.
        widget.setEnabled(false);
        QVERIFY(filter.eventFilter(&widget, &help));
        QEvent leave(QEvent::Leave);
        QVERIFY(!filter.eventFilter(&widget, &leave));
    }

    void hoverShowsTheTipAfterTheDelay()
    {
        ToolTipFilterWindow ground;
        QVERIFY(QTest::qWaitForWindowExposed(&ground.window));
        ground.button->setToolTip(QStringLiteral("Start the pump"));
        auto *filter = new ToolTipFilter(ground.button, 30, ToolTipPosition::Top);
        ground.button->installEventFilter(filter);

        toolTipFilterEnter(ground.button);
        QVERIFY(filter->showTimer()->isActive());
        QCOMPARE(filter->showTimer()->interval(), 30);
        // The tip already exists during the delay but is hidden. Code that only asks whether
        // toolTip() is set cannot conclude that a tip is on screen.
        QVERIFY(filter->toolTip());
        QCOMPARE(filter->toolTip()->parentWidget(), &ground.window);
        QVERIFY(!filter->toolTip()->isVisible());
        QTRY_VERIFY(filter->toolTip()->isVisible());
        QCOMPARE(filter->toolTip()->text(), QStringLiteral("Start the pump"));
        // The button has no tool tip duration of its own, which Qt reports as -1, and the tip
        // takes that over: it stays until the mouse leaves.
        QCOMPARE(filter->toolTip()->duration(), -1);
        QCOMPARE(filter->toolTip()->pos(), filter->toolTip()->calculatePosition(ground.button, ToolTipPosition::Top));

        // Leaving hides the tip but keeps it for the next hover.
        QPointer<ToolTip> tip = filter->toolTip();
        toolTipFilterSend(ground.button, QEvent::Leave);
        QVERIFY(!tip->isVisible());
        QVERIFY(tip);
        toolTipFilterEnter(ground.button);
        QCOMPARE(filter->toolTip(), tip.data());
        QTRY_VERIFY(tip->isVisible());

        // A press hides it and stops a pending show.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), ground.button->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ground.button, &press);
        QVERIFY(!tip->isVisible());
        QVERIFY(!filter->showTimer()->isActive());
    }

    void widgetDurationDecidesTheTipDuration_data()
    {
        QTest::addColumn<int>("widgetDuration");
        QTest::addColumn<int>("tipDuration");
        QTest::newRow("none") << -1 << -1;
        // Qt's own -1 and an explicit 0 both end up as -1 on the tip, meaning no hide timer. A
        // positive value passes through unchanged.
        QTest::newRow("zero") << 0 << -1;
        QTest::newRow("positive") << 80 << 80;
    }
    void widgetDurationDecidesTheTipDuration()
    {
        QFETCH(int, widgetDuration);
        QFETCH(int, tipDuration);
        ToolTipFilterWindow ground;
        QVERIFY(QTest::qWaitForWindowExposed(&ground.window));
        ground.button->setToolTip(QStringLiteral("t"));
        ground.button->setToolTipDuration(widgetDuration);
        auto *filter = new ToolTipFilter(ground.button, 0, ToolTipPosition::Bottom);
        ground.button->installEventFilter(filter);
        toolTipFilterEnter(ground.button);
        // The duration is set while handling Enter, before the tip is shown, so it can be read
        // without waiting.
        QCOMPARE(filter->toolTip()->duration(), tipDuration);
        QTRY_VERIFY(filter->toolTip()->isVisible());
        if (tipDuration > 0) {
            // The tip's fade of 150 comes on top: 80 + 150 = 230.
            QCOMPARE(filter->toolTip()->hideTimer()->interval(), tipDuration + 150);
            QTRY_VERIFY(!filter->toolTip()->isVisible());
        } else {
            QVERIFY(!filter->toolTip()->hideTimer()->isActive());
        }
    }

    void noTipForDisabledOrSilentWidgets()
    {
        ToolTipFilterWindow ground;
        auto *filter = new ToolTipFilter(ground.button, 0, ToolTipPosition::Top);
        ground.button->installEventFilter(filter);
        // The button has no text yet. Not only does the timer stay idle, no tip object is created
        // either, so toolTip() may be null after a hover.
        toolTipFilterEnter(ground.button);
        QVERIFY(!filter->showTimer()->isActive());
        QVERIFY(!filter->toolTip());

        ground.button->setToolTip(QStringLiteral("t"));
        // Now there is text, so the disabled state alone must stop the tip. Event filters still
        // see events sent to a disabled widget, hence the filter has to check this itself.
        ground.button->setEnabled(false);
        toolTipFilterEnter(ground.button);
        QVERIFY(!filter->showTimer()->isActive());
        QVERIFY(!filter->toolTip());
    }

    void fixedTextShowsWithoutWidgetText()
    {
        ToolTipFilterWindow ground;
        QVERIFY(QTest::qWaitForWindowExposed(&ground.window));
        // The text given here is used although the button's own tool tip is empty, the case that
        // produced no tip in the test above.
        ToolTipFilter filter(QStringLiteral("固定提示"), 0, ToolTipPosition::Right, &ground.window);
        ground.button->installEventFilter(&filter);
        QVERIFY(ground.button->toolTip().isEmpty());
        toolTipFilterEnter(ground.button);
        // The null check must come first, because the expression is evaluated again and again
        // until it holds.
        QTRY_VERIFY(filter.toolTip() && filter.toolTip()->isVisible());
        QCOMPARE(filter.toolTip()->text(), QStringLiteral("固定提示"));
        ground.button->removeEventFilter(&filter);
    }

    void anotherWindowGetsANewTipWithTheOldDuration()
    {
        ToolTipFilterWindow first;
        QWidget second;
        second.setGeometry(500, 100, 200, 100);
        second.show();
        first.button->setToolTip(QStringLiteral("t"));
        first.button->setToolTipDuration(700);
        ToolTipFilter filter(QString(), 0, ToolTipPosition::Top);
        first.button->installEventFilter(&filter);
        toolTipFilterEnter(first.button);
        QPointer<ToolTip> old = filter.toolTip();
        QVERIFY(old);
        QCOMPARE(old->duration(), 700);
        toolTipFilterSend(first.button, QEvent::Leave);

        // Changing the parent also moves ownership, so the second window now deletes the button.
        // It hides the button too, which is why show() follows.
        first.button->setParent(&second);
        // A different duration on the widget makes the source visible: the 700 found below can
        // only have come from the old tip.
        first.button->setToolTipDuration(0);
        first.button->show();
        // The duration carried over is the old tip's, before the Enter sets the widget's own.
        ToolTip *moved = filter.toolTipFor(first.button, QStringLiteral("t"));
        // The old tip is gone as soon as toolTipFor returns, without an event loop turn, so
        // pointers to it must not be kept across a change of window.
        QVERIFY(old.isNull());
        QVERIFY(moved);
        QCOMPARE(moved->parentWidget(), &second);
        QCOMPARE(moved->duration(), 700);
        first.button->removeEventFilter(&filter);
    }

    void acrylicFilterMakesAcrylicTips()
    {
        QWidget window;
        AcrylicToolTipFilter filter(QStringLiteral("t"), ToolTipPosition::Top, &window);
        // The window is never shown: toolTipFor only makes or finds the tip, and showing it is a
        // separate step.
        ToolTip *tip = filter.toolTipFor(&window, QStringLiteral("t"));
        QVERIFY(qobject_cast<AcrylicToolTip *>(tip));
        QCOMPARE(tip->parentWidget(), &window);
        // One tip per window: asked again, the same one.
        QCOMPARE(filter.toolTipFor(&window, QStringLiteral("t")), tip);
    }

    void cellTipFollowsTheToolTipRole()
    {
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto *view = new QTableView(&window);
        view->setGeometry(0, 0, 400, 300);
        QStandardItemModel model(3, 2);
        model.setData(model.index(0, 0), QStringLiteral("cell tip"), Qt::ToolTipRole);
        view->setModel(&model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *delegate = new ItemViewToolTipDelegate(view, 0, ItemViewToolTipType::Table);
        delegate->setToolTipDuration(5000);

        QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), view->mapToGlobal(QPoint(1, 1)));
        QStyleOptionViewItem option;
        // True reports that the cell has text and a tip is on its way. Even with a delay of 0 it
        // becomes visible through the event loop, hence the wait.
        QVERIFY(delegate->helpEvent(&help, view, option, model.index(0, 0)));
        QTRY_VERIFY(delegate->toolTip() && delegate->toolTip()->isVisible());
        QCOMPARE(delegate->toolTip()->text(), QStringLiteral("cell tip"));
        QCOMPARE(delegate->toolTip()->duration(), 5000);
        QCOMPARE(delegate->toolTip()->parentWidget(), &window);

        // An empty role hides the visible tip.
        QVERIFY(!delegate->helpEvent(&help, view, option, model.index(1, 1)));
        QVERIFY(!delegate->toolTip()->isVisible());
        // A null event, a null view and an invalid index are each refused with false before use.
        QVERIFY(!delegate->helpEvent(nullptr, view, option, model.index(0, 0)));
        QVERIFY(!delegate->helpEvent(&help, nullptr, option, model.index(0, 0)));
        QVERIFY(!delegate->helpEvent(&help, view, option, QModelIndex()));

        // Scrolling hides it too.
        QVERIFY(delegate->helpEvent(&help, view, option, model.index(0, 0)));
        QTRY_VERIFY(delegate->toolTip()->isVisible());
        // Three rows may fit the view and leave the bar without a range. The value would then be
        // clamped to 0, nothing would scroll, and the check would fail for the wrong reason.
        view->verticalScrollBar()->setMaximum(10);
        view->verticalScrollBar()->setValue(1);
        QVERIFY(!delegate->toolTip()->isVisible());
        delegate->setToolTipDelay(-5);
        QCOMPARE(delegate->toolTipDelay(), 0);
    }

    void tableModeShiftsByTheHeaders()
    {
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto *view = new QTableView(&window);
        view->setGeometry(0, 0, 400, 300);
        QStandardItemModel model(3, 2);
        view->setModel(&model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ItemViewToolTipDelegate table(view, 0, ItemViewToolTipType::Table);
        ItemViewToolTipDelegate list(view, 0, ItemViewToolTipType::List);
        const QRect cell = view->visualRect(model.index(1, 1));
        const QPoint origin = view->mapToGlobal(cell.topLeft());
        // The list type places the tip 10 below the top-left corner of the cell and ignores the
        // headers.
        QCOMPARE(list.calculatePosition(view, cell), origin + QPoint(0, 10));
        // With headers of zero size the two types would give the same point and the comparison
        // below would prove nothing.
        QVERIFY(view->verticalHeader()->width() > 0);
        QVERIFY(view->horizontalHeader()->height() > 0);
        // visualRect counts from the viewport, which starts beside and below the headers, while
        // mapToGlobal here counts from the view itself. The table type adds the difference:
        // headers 20 wide and 25 high would shift the tip by (20, 35).
        QCOMPARE(table.calculatePosition(view, cell),
                 origin + QPoint(view->verticalHeader()->width(), 10 + view->horizontalHeader()->height()));
        // A hidden header takes no space, so the horizontal shift must drop to 0 while the
        // vertical one stays.
        view->verticalHeader()->hide();
        QCOMPARE(table.calculatePosition(view, cell), origin + QPoint(0, 10 + view->horizontalHeader()->height()));
    }
};

TMSL_TEST_MAIN(TstToolTipFilter)
#include "tst_tool_tip_filter.moc"

// The player window in process, on an offscreen screen of 1920 × 1080 (the program sets the screen
// before the application exists, so it has a main of its own).
#include "player/player_startup.h"
#include "player/player_window.h"

#include "comm/comm_hub.h"
#include "core/encoder/command_encoder.h"
#include "runtime/app_dialog.h"
#include "runtime/hmi_widget.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/comm/support/script_link.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/system_wheel.h"
#include "widgets/file_dialogs.h"
#include "widgets/language.h"
#include "widgets/widget_factory.h"

#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/dialog/message_box.h"
#include "kit/notice/info_bar.h"
#include "kit/scroll/focus_wheel_guard.h"
#include "kit/window/title_bar.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Both image helpers render at 32 × 32 and convert to ARGB32, because QImage equality also
// compares the format. Without the conversion, two identical pictures held in different formats
// would count as different.
QImage logoImage()
{
    return QIcon(QStringLiteral(":/tamsel/logo.png")).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The smallest useful project: one label at (10, 10) in a canvas of the given size. The size is
// passed on as it is, zero included, and aZeroCanvasLeavesTheTransformAlone() relies on that.
Project labelProject(int width, int height)
{
    return projectOf({widgetNode("l1", "Label", geometryOf(10, 10, 120, 40), {}, QJsonObject{{"text", "hello"}})}, width,
                     height);
}

// Takes the last bar in Qt's child order, which is the newest one as long as no older bar has been
// raised since. Returns null if the window has no bar, so callers check the result before using
// it.
LumoraQt::InfoBar *latestInfoBar(PlayerWindow &window)
{
    const QList<LumoraQt::InfoBar *> bars = window.findChildren<LumoraQt::InfoBar *>();
    return bars.isEmpty() ? nullptr : bars.last();
}

// The value control of a running widget: its spin box, combo box (the kit's or Qt's) or slider,
// never a scroll bar.
QWidget *valueControlOf(QWidget *widget)
{
    // The first match wins, so a card holding several controls yields its spin box before any
    // combo box or slider. findChild() searches all levels, so the control need not be a direct
    // child.
    if (auto *box = widget->findChild<QAbstractSpinBox *>())
        return box;
    if (auto *combo = widget->findChild<LumoraQt::ComboBox *>())
        return combo;
    if (auto *combo = widget->findChild<QComboBox *>())
        return combo;
    const QList<QAbstractSlider *> sliders = widget->findChildren<QAbstractSlider *>();
    for (QAbstractSlider *slider : sliders) {
        // QScrollBar derives from QAbstractSlider, so without this test the scroll bar of a list
        // or text area could be returned as the value control.
        if (!qobject_cast<QScrollBar *>(slider))
            return slider;
    }
    return nullptr;
}

// Gives the value as text, so that one comparison before and after a wheel turn serves every kind
// of control. A control of another kind, or a null one, gives an empty string.
QString valueShownBy(const QWidget *control)
{
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(control))
        return box->text();
    if (const auto *combo = qobject_cast<const LumoraQt::ComboBox *>(control))
        return combo->currentText();
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->currentText();
    if (const auto *slider = qobject_cast<const QAbstractSlider *>(control))
        return QString::number(slider->value());
    return {};
}

// One notch over the control's centre, sent to the canvas view as the window system sends it;
// positive turns away from the user.
void turnWheelOver(PlayerWindow &window, QWidget *control, int angle)
{
    // The control's centre goes from control to surface coordinates, which are then used as scene
    // coordinates. mapFromScene() adds the view's scale and centring; without it the turn would
    // land beside the control on a scaled canvas. The control must be a descendant of the surface,
    // as mapTo() requires.
    const QPoint onSurface = control->mapTo(window.surface(), control->rect().center());
    const QPoint onView = window.canvasView()->mapFromScene(QPointF(onSurface));
    // The event goes to the viewport and not to the control itself, so that it takes the whole
    // path through the view and whatever filters lie on it.
    turnWheel(window.canvasView()->viewport(), onView, angle);
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row and reads its values with QFETCH. Qt Test runs the slots in order of declaration within one
// process, so language, theme, file dialogs and application icon are shared between them, and a
// change that is not put back reaches the later tests.
class TstPlayerWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The clamped sizes expected further down hold for this screen only: 1824 is 95 % of 1920 and
    // 1026 is 95 % of 1080. If this check fails, failures in the size tests say nothing about the
    // window.
    void theScreenIsLargeEnough()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1920, 1080));
    }

    void initialSizeFollowsTheCanvasWithinTheScreen_data()
    {
        // A default QSize() is -1 × -1, and the test reads any limit that is not above zero as
        // "not clamped" in that direction. A row can therefore limit the height alone, as QSize(0,
        // 1026) does.
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("padding");
        QTest::addColumn<QSize>("limit");
        // padding: added to the canvas (the title bar's height comes on top of the height).
        QTest::newRow("fits") << QSize(1200, 800) << QSize(24, 24) << QSize();
        QTest::newRow("small") << QSize(100, 50) << QSize(24, 24) << QSize();
        QTest::newRow("clamped both ways") << QSize(2400, 1600) << QSize() << QSize(1824, 1026);
        // The width fits, 800 + 24 = 824, while a canvas 1500 high exceeds the limit of 1026. Each
        // direction is limited on its own, so the window does not keep the canvas's proportions
        // here.
        QTest::newRow("clamped in height only") << QSize(800, 1500) << QSize(24, 0) << QSize(0, 1026);
    }
    void initialSizeFollowsTheCanvasWithinTheScreen()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, padding);
        QFETCH(QSize, limit);
        PlayerWindow window(labelProject(canvas.width(), canvas.height()), nullptr, false);
        // The real height is asked for instead of a fixed number, so the expected sizes follow the
        // title bar. The check that it is above zero keeps the margin comparison at the end from
        // passing with an empty bar.
        const int titleBar = window.titleBar()->height();
        QVERIFY(titleBar > 0);
        // For the "fits" row this gives a width of 1200 + 24 = 1224 and a height of 800 + 24 plus
        // the title bar. The window is never shown here, so its constructor alone must have set
        // the size.
        const int width = limit.width() > 0 ? limit.width() : canvas.width() + padding.width();
        const int height = limit.height() > 0 ? limit.height() : canvas.height() + titleBar + padding.height();
        QCOMPARE(window.size(), QSize(width, height));
        QCOMPARE(window.pos(), QPoint(0, 0));
        QCOMPARE(window.windowTitle(), QStringLiteral("上位机"));
        // The top margin keeps the content below the title bar, which lies over the window instead
        // of taking a place in this layout.
        QCOMPARE(window.layout()->contentsMargins(), QMargins(0, titleBar, 0, 0));
    }

    // The default name is the interface's own text; the settings stay keyed by the stored name.
    void theDefaultAppNameIsShownInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("title");
        QTest::newRow("default in English") << "en_US" << "上位机" << "HMI";
        QTest::newRow("default in Chinese") << "zh_CN" << "上位机" << "上位机";
        QTest::newRow("own name in English") << "en_US" << "锅炉监控" << "锅炉监控";
        QTest::newRow("own English name in Chinese") << "zh_CN" << "Boiler panel" << "Boiler panel";
        // The trailing blank makes this a name of the user's own: only an exact match with the
        // default is translated, and nothing is trimmed.
        QTest::newRow("default with a blank") << "en_US" << "上位机 " << "上位机 ";
    }
    void theDefaultAppNameIsShownInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, appName);
        QFETCH(QString, title);
        // The language must be in force before the window is built, since the title is chosen
        // then.
        installLanguage(qApp, language);
        Project project = labelProject(400, 300);
        project.appName = appName;
        PlayerWindow window(project, nullptr, false);
        // Chinese comes back before the first comparison, because a failed QCOMPARE leaves the
        // function at once and would carry English into the tests that follow.
        installLanguage(qApp, QStringLiteral("zh_CN"));
        QCOMPARE(window.windowTitle(), title);
        QCOMPARE(project.appName, appName);
    }

    void theTitleShowsTheAppNameAsWritten()
    {
        // A name with dots and slashes looks like a path, yet the title must show it without
        // cutting or cleaning it.
        Project project = labelProject(400, 300);
        project.appName = QStringLiteral("../../../x/evil");
        PlayerWindow window(project, nullptr, false);
        QCOMPARE(window.windowTitle(), QStringLiteral("../../../x/evil"));
    }

    void theCanvasScalesUniformlyAndStaysCentred_data()
    {
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("designed size") << QSize(1224, 872);
        QTest::newRow("narrow") << QSize(700, 900);
        // The height decides here: at most 500 / 800 = 0.625, against 1600 / 1200 = 1.33 for the
        // width. In the "narrow" row the width decides, with 700 / 1200 = 0.58.
        QTest::newRow("flat") << QSize(1600, 500);
        QTest::newRow("larger than the canvas") << QSize(2600, 1900);
    }
    void theCanvasScalesUniformlyAndStaysCentred()
    {
        QFETCH(QSize, windowSize);
        PlayerWindow window(labelProject(1200, 800), nullptr, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(windowSize);
        QGraphicsView *view = window.canvasView();
        // The layout may follow the resize only after events have run, so the test waits for the
        // viewport's new height. Reading the scale earlier could catch the one for the old size.
        QTRY_COMPARE(view->viewport()->size().height(), windowSize.height() - window.titleBar()->height());
        const QSize viewport = view->viewport()->size();
        // The smaller of the two ratios is the largest scale at which the whole canvas still fits.
        // The canvas is also enlarged beyond 1 when there is room, as in the last row.
        const qreal scale = std::min(viewport.width() / 1200.0, viewport.height() / 800.0);
        // Equal horizontal and vertical factors are what keeps the proportions. QCOMPARE allows
        // for rounding when it compares floating-point numbers.
        QCOMPARE(view->transform().m11(), scale);
        QCOMPARE(view->transform().m22(), scale);
        QCOMPARE(view->sceneRect(), QRectF(0, 0, 1200, 800));
        const QPoint centre = view->mapFromScene(QPointF(600, 400));
        // One pixel of play is needed because mapFromScene() rounds to whole pixels and the halved
        // viewport size is cut off for odd numbers.
        QVERIFY2(std::abs(centre.x() - viewport.width() / 2) <= 1 && std::abs(centre.y() - viewport.height() / 2) <= 1,
                 qPrintable(QStringLiteral("%1,%2 in %3x%4").arg(centre.x()).arg(centre.y()).arg(viewport.width()).arg(
                     viewport.height())));
        QCOMPARE(view->objectName(), QStringLiteral("canvasView"));
        // A scroll bar that came and went would change the viewport's size, and with it the scale
        // computed from that size.
        QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(view->frameShape(), QFrame::NoFrame);
    }

    // The window builds its canvas hidden: every widget, nested ones too, is shown, polished and
    // laid out with the canvas once the window is made, before any event runs.
    void theCanvasWidgetsAreShownAndLaidOutWithTheWindow_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("live") << true;
        QTest::newRow("not live") << false;
    }
    void theCanvasWidgetsAreShownAndLaidOutWithTheWindow()
    {
        QFETCH(bool, live);
        const QJsonArray children{widgetNode("inner", "NumericDisplay", geometryOf(10, 30, 120, 60))};
        const Project project = projectOf({widgetNode("outer", "NumericDisplay", geometryOf(10, 10, 120, 60)),
                                           widgetNode("group", "GroupBox", geometryOf(200, 10, 300, 200), children)},
                                          800, 600);
        PlayerWindow window(project, nullptr, live);
        const QList<HmiWidget *> widgets = window.surface()->widgets();
        // The list holds nested widgets too: the outer display, the group and the display inside
        // the group.
        QCOMPARE(widgets.size(), 3);
        // isVisible() is true only if all ancestors up to the window are visible too. The player
        // window is not shown yet, so this passes only because the surface's visibility does not
        // depend on it.
        QVERIFY(window.surface()->isVisible());
        for (HmiWidget *widget : widgets) {
            const QString id = widget->property("tmslWidgetId").toString();
            QVERIFY2(widget->isVisible(), qPrintable(id));
            // Qt sets this attribute once a widget has been polished, that is, once its style and
            // final font have been applied. Sizes worked out before that could be wrong.
            QVERIFY2(widget->testAttribute(Qt::WA_WState_Polished), qPrintable(id));
            // The search covers nested children too. An empty rectangle would mean that the layout
            // has not run yet, and one outside the widget that it ran for another size.
            if (const auto *value = widget->findChild<QWidget *>(QStringLiteral("numericDisplayValue"))) {
                QVERIFY2(value->isVisible(), qPrintable(id));
                QVERIFY2(!value->geometry().isEmpty() && widget->rect().contains(value->geometry()), qPrintable(id));
            }
        }
        QCOMPARE(widgets.at(0)->geometry(), QRect(10, 10, 120, 60));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (HmiWidget *widget : widgets)
            QVERIFY(widget->isVisible());
    }

    void aZeroCanvasLeavesTheTransformAlone()
    {
        // With a canvas of 0 × 0, the scale would be a division by zero. The view must then keep
        // the identity transform and a finite scene rectangle.
        Project project = labelProject(0, 0);
        PlayerWindow window(project, nullptr, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resize(900, 700);
        // The expected result is that nothing changes, so there is no condition to poll for. The
        // short wait gives the resize time to be handled before the check.
        QTest::qWait(20);
        QVERIFY(window.canvasView()->transform().isIdentity());
        QVERIFY(qIsFinite(window.canvasView()->sceneRect().width()));
    }

    void noticesTakeTheirLevelsStyle_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("duration");
        QTest::addColumn<LumoraQt::InfoBarIcon>("icon");
        QTest::addColumn<int>("shownFor");
        QTest::newRow("success") << "成功" << 3000 << LumoraQt::InfoBarIcon::Success << 3000;
        // A duration of zero or less becomes 2000, while any positive one is kept, even 1.
        QTest::newRow("warning, zero duration") << "警告" << 0 << LumoraQt::InfoBarIcon::Warning << 2000;
        QTest::newRow("error, negative duration") << "错误" << -5 << LumoraQt::InfoBarIcon::Error << 2000;
        QTest::newRow("information") << "信息" << 1500 << LumoraQt::InfoBarIcon::Information << 1500;
        // Levels are recognised by their Chinese words only. Any other text, the English "warning"
        // included, falls back to the information style.
        QTest::newRow("english word is information") << "warning" << 1000 << LumoraQt::InfoBarIcon::Information << 1000;
        QTest::newRow("empty level") << "" << 1 << LumoraQt::InfoBarIcon::Information << 1;
    }
    void noticesTakeTheirLevelsStyle()
    {
        QFETCH(QString, level);
        QFETCH(int, duration);
        QFETCH(LumoraQt::InfoBarIcon, icon);
        QFETCH(int, shownFor);
        PlayerWindow window(labelProject(400, 300), nullptr, false);
        window.show();
        // The bar is looked up right after this call without running events, so notify() must
        // create it before it returns. The tags in the content are there to show that the text is
        // stored as given.
        window.surface()->context()->notify(QStringLiteral("标题"), QStringLiteral("<b>内容</b>"), level, duration);
        LumoraQt::InfoBar *bar = latestInfoBar(window);
        QVERIFY(bar);
        QCOMPARE(bar->iconType(), icon);
        QCOMPARE(bar->duration(), shownFor);
        QCOMPARE(bar->title(), QStringLiteral("标题"));
        QCOMPARE(bar->content(), QStringLiteral("<b>内容</b>"));
        QCOMPARE(bar->position(), LumoraQt::InfoBarPosition::TopRight);
        QCOMPARE(bar->orient(), Qt::Horizontal);
        QVERIFY(bar->isClosable());
    }

    void theDataMonitorButtonNeedsDataPoints()
    {
        {
            PlayerWindow window(labelProject(400, 300), nullptr, false);
            QVERIFY(!window.findChild<QPushButton *>(QStringLiteral("playerDataMonitorButton")));
        }
        Project project = labelProject(400, 300);
        // One point in the project's logic is enough for the button to appear; the project above
        // has none.
        project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "温度"}, {"initialValue", 21}}}}};
        PlayerWindow window(project, nullptr, true);
        window.show();
        auto *button = window.findChild<LumoraQt::TransparentPushButton *>(QStringLiteral("playerDataMonitorButton"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("工程数据监视"));
        QCOMPARE(button->height(), 26);
        QVERIFY(!button->icon().isNull());
        // The buttons sit after the stretch, before the window buttons.
        auto *titleLayout = qobject_cast<QHBoxLayout *>(window.titleBar()->layout());
        QVERIFY(titleLayout);
        QWidget *container = button->parentWidget();
        QCOMPARE(container->parentWidget(), window.titleBar());
        // The last item of the layout holds the window buttons, so the container must be the one
        // before it: index 3 in a layout of five items.
        QCOMPARE(titleLayout->indexOf(container), titleLayout->count() - 2);
        QCOMPARE(container->layout()->contentsMargins(), QMargins(0, 0, 6, 0));
        QCOMPARE(container->layout()->spacing(), 4);

        button->click();
        QWidget *monitor = nullptr;
        // QTRY_VERIFY evaluates its expression again and again until it is true. The assignment
        // inside it keeps the window found by the last try, so that it can be closed afterwards.
        QTRY_VERIFY((monitor = [] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top->windowTitle() == QStringLiteral("工程数据监视"))
                    return top;
            }
            // Both return statements of the lambda must have the same type. A bare nullptr would
            // have a type of its own and would not compile next to the QWidget pointer above.
            return static_cast<QWidget *>(nullptr);
        }()));
        // The monitor is a top-level window of its own, so it is closed here to keep it off the
        // screen in later tests.
        monitor->close();
    }

    void thePeriodicTasksButtonShowsOnlyWhileTasksRun()
    {
        PlayerWindow window(labelProject(400, 300), nullptr, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The button exists from the start and is only hidden, which is why it can be looked up
        // before any task runs and kept for the whole test.
        auto *button = window.titleBar()->findChild<QPushButton *>(QStringLiteral("openPeriodicTasks"));
        QVERIFY(button);
        QCOMPARE(button->height(), 26);
        QVERIFY(!button->isVisible());

        CommHub *hub = window.surface()->context()->hub();
        ScriptLink link;
        link.setConnected(true);
        // The hub receives the address of a local object. The link is declared after the window
        // and so destroyed before it, which is why it has to be taken out of the hub at the end of
        // the test.
        hub->addLink(&link, QStringLiteral("script"));
        EncodedCommand command;
        command.kind = EncodedCommand::Bytes;
        command.payload = "P";
        PeriodicSender *sender = window.surface()->context()->periodicSender();
        QString error;
        QVERIFY2(sender->start(QStringLiteral("button1"), QStringLiteral("按钮"), command, QStringLiteral("文本"),
                               hub->sendTargets(command), 1000, {}, &error, {}),
                 qPrintable(error));
        // The button may follow the sender only after events have run, hence the waiting checks
        // here and after stopAll(). The number in its text is the count of running tasks.
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("周期任务 · 1"));
        sender->stopAll();
        QTRY_VERIFY(!button->isVisible());
        hub->removeLink(&link);
    }

    void popupsOfRunningWidgetsOpenAsTopLevelWindows()
    {
        PlayerWindow window(labelProject(400, 300), nullptr, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.surface()->widgets().isEmpty());
        // The combo box is a child of a widget on the canvas. Qt would normally embed the popup of
        // such a widget in the graphics scene, where it would be scaled and clipped with the
        // canvas.
        auto *combo = new QComboBox(window.surface()->widgets().first());
        combo->addItems({QStringLiteral("一"), QStringLiteral("二")});
        combo->show();
        combo->showPopup();
        // The list view lives in a container that is a window of its own, so window() gives the
        // popup and not the player window.
        QWidget *popup = combo->view()->window();
        QVERIFY(popup != &window);
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(popup->windowFlags() & Qt::BypassGraphicsProxyWidget);
        QVERIFY(!popup->graphicsProxyWidget());
        combo->hidePopup();

        // A window elsewhere is left alone.
        QWidget outside(&window, Qt::Tool);
        outside.show();
        QVERIFY(!(outside.windowFlags() & Qt::BypassGraphicsProxyWidget));
    }

    void inputWidgetsTakeTheWheelOnlyWithFocus_data()
    {
        QTest::addColumn<QString>("type");
        // The kit's combo box has no wheel handling at all: the wheel passes it by, focused or not.
        QTest::addColumn<bool>("focusedTakesTheWheel");
        QTest::newRow("spin box") << QStringLiteral("SpinBox") << true;
        QTest::newRow("combo box") << QStringLiteral("ComboBox") << false;
        QTest::newRow("slider") << QStringLiteral("Slider") << true;
        QTest::newRow("port of a connection card") << QStringLiteral("TcpConfigCard") << true;
    }
    void inputWidgetsTakeTheWheelOnlyWithFocus()
    {
        QFETCH(QString, type);
        QFETCH(bool, focusedTakesTheWheel);
        // As the program does at start.
        LumoraQt::installFocusWheelGuard();
        PlayerWindow window(projectOf({widgetNode("input1", type, geometryOf(20, 20, 300, 120))}, 400, 300), nullptr,
                            false);
        // Scaled up: the canvas is drawn larger than designed.
        window.resize(900, 760);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Keyboard focus counts only in the active window, so without this step the control could
        // not take the focus later on.
        requestWindowActivation(&window);
        QTRY_VERIFY(window.isActiveWindow());
        // The window is 900 wide for a canvas of 400, and the height allows a similar factor. A
        // clearly larger scale ensures that a wheel position left in canvas coordinates would miss
        // the control.
        QVERIFY(window.canvasView()->transform().m11() > 1.5);
        QVERIFY(!window.surface()->widgets().isEmpty());
        QWidget *control = valueControlOf(window.surface()->widgets().first());
        QVERIFY(control);
        QVERIFY(control->isVisible());
        // A turn would otherwise give it the focus, and with it the value.
        QVERIFY((control->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);

        const QString before = valueShownBy(control);
        // The canvas position is recorded too: a turn that the control ignores must not scroll the
        // view instead.
        const QPoint scrolled(window.canvasView()->horizontalScrollBar()->value(),
                              window.canvasView()->verticalScrollBar()->value());
        // Both directions are tried, because a control at its minimum or maximum would not move in
        // one of them even if it did take the wheel.
        for (const int angle : {-120, 120}) {
            turnWheelOver(window, control, angle);
            QCOMPARE(valueShownBy(control), before);
            QVERIFY(!LumoraQt::wheelMayChange(control));
        }
        QCOMPARE(QPoint(window.canvasView()->horizontalScrollBar()->value(),
                        window.canvasView()->verticalScrollBar()->value()),
                 scrolled);

        // Given the focus by Tab, it takes the wheel.
        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(LumoraQt::wheelMayChange(control));
        turnWheelOver(window, control, -120);
        // The second turn is sent only if the first changed nothing, for example with a slider
        // already at its minimum. Sending it regardless could bring the old value back and hide
        // the change.
        if (valueShownBy(control) == before)
            turnWheelOver(window, control, 120);
        // The combo box row expects no change even after both turns, so the result is compared
        // with the table instead of simply being required.
        QCOMPARE(valueShownBy(control) != before, focusedTakesTheWheel);
    }

    void anOpenMaskedDialogStaysOnTopWhenTheWindowResizes()
    {
        PlayerWindow window(labelProject(400, 300), nullptr, false);
        window.show();
        LumoraQt::MessageBox box(QStringLiteral("标题"), QStringLiteral("内容"), &window);
        box.show();
        // raise() moves a widget to the end of its parent's child list, so the last child is the
        // topmost one. This puts the title bar above the dialog on purpose; the resize must bring
        // the dialog back to the top.
        window.titleBar()->raise();
        QCOMPARE(window.children().last(), window.titleBar());
        window.resize(700, 600);
        QCOMPARE(window.children().last(), &box);
    }

    void aMissingIconFileShowsTheLogo()
    {
        QTemporaryDir folder;
        Project project = labelProject(400, 300);
        // The icon name is relative and is looked up in the project file's folder. The project
        // file itself is never written; only its path matters.
        project.filePath = folder.filePath(QStringLiteral("project.qdsn"));
        project.icon = QStringLiteral("missing.png");
        PlayerWindow window(project, nullptr, false);
        QCOMPARE(iconImage(window.windowIcon()), logoImage());

        project.icon.clear();
        PlayerWindow plain(project, nullptr, false);
        QCOMPARE(iconImage(plain.windowIcon()), logoImage());

        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(folder.filePath(QStringLiteral("icon.png"))));
        project.icon = QStringLiteral("icon.png");
        PlayerWindow own(project, nullptr, false);
        QCOMPARE(own.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    }

    void withoutAProjectTheFileDialogAsksAndCancelEndsQuietly()
    {
        FileDialogs &dialogs = fileDialogs();
        // The dialog functions are shared by the whole process. This copy is put back right after
        // runPlayer(), before any comparison can leave the test early.
        const FileDialogs saved = dialogs;
        // A marker that is never dereferenced. Since it differs from null, finding null afterwards
        // proves that the replacement was called and was given no parent.
        QWidget *askedParent = reinterpret_cast<QWidget *>(1);
        QString askedCaption;
        QString askedFolder;
        QString askedFilter;
        dialogs.openFileName = [&](QWidget *parent, const QString &caption, const QString &folder,
                                   const QString &filter) {
            askedParent = parent;
            askedCaption = caption;
            askedFolder = folder;
            askedFilter = filter;
            // An empty file name is what Qt's file dialogs return when the user cancels.
            return QString();
        };
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        const int code = runPlayer({"TamselRuntime", "--theme", "dark"}, out, err);
        dialogs = saved;
        QCOMPARE(code, 0);
        QCOMPARE(askedParent, nullptr);
        QCOMPARE(askedCaption, QStringLiteral("打开工程"));
        QCOMPARE(askedFolder, QDir::currentPath());
        QCOMPARE(askedFilter, QStringLiteral("Tamsel 工程 (*.qdsn)"));
        // QTextStream buffers what it writes. Without the flush, the strings could look empty
        // although something had been printed.
        out.flush();
        err.flush();
        QCOMPARE(outText + errText, QString());
        // The theme belongs to the whole process, and the run above was started with the dark one.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }

    void aProjectThatDoesNotLoadIsShownInAMessageBox()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("broken.qdsn"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // This is valid JSON, but its root is an array. The file therefore gets past the
            // parser and fails on the rule that the root must be an object. The enclosing block
            // closes the file before the player reads it.
            file.write("[1]");
        }
        QString title;
        QString message;
        // These start with the opposite of what is expected, so the checks below fail if the
        // timer's function never got as far as the box.
        bool cancelShown = true;
        QWidget *parent = reinterpret_cast<QWidget *>(1);
        // The timer is set before runPlayer(), which does not return while the message box is
        // open. Its function runs in the box's own event loop, waits until the box is the active
        // modal widget, reads it, and only then clicks, since the click ends the dialog.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<LumoraQt::MessageBox *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<LumoraQt::MessageBox *>(QApplication::activeModalWidget());
            title = box->titleLabel()->text();
            message = box->message();
            cancelShown = box->cancelButton()->isVisible();
            parent = box->parentWidget();
            box->yesButton()->click();
        });
        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        QCOMPARE(runPlayer({"TamselRuntime", path}, out, err), 1);
        QCOMPARE(title, QStringLiteral("无法加载工程"));
        QCOMPARE(message, QStringLiteral("项目根节点必须是对象"));
        QVERIFY(!cancelShown);
        QCOMPARE(parent, nullptr);
        out.flush();
        err.flush();
        QCOMPARE(outText + errText, QString());
    }

    void onlyAProjectWithAnIconSetsTheApplicationIcon()
    {
        QTemporaryDir folder;
        // Returns true only if the file was opened and received some bytes. The local QFile closes
        // on return, so the document is complete on disk before the player reads it.
        auto write = [&folder](const QString &name, const QJsonObject &document) {
            QFile file(folder.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(document).toJson()) > 0;
        };
        QVERIFY(write(QStringLiteral("plain.qdsn"), QJsonObject{{"appName", "Plain"}, {"widgets", QJsonArray()}}));
        QVERIFY(write(QStringLiteral("icon.qdsn"),
                      QJsonObject{{"appName", "Icon"}, {"icon", "missing.png"}, {"widgets", QJsonArray()}}));
        QImage blue(16, 16, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        // A plain blue icon serves as the starting state, so that both an untouched icon and a
        // replaced one can be told from the logo.
        const QIcon before(QPixmap::fromImage(blue));
        QApplication::setWindowIcon(before);

        QString outText;
        QString errText;
        QTextStream out(&outText);
        QTextStream err(&errText);
        QCOMPARE(runPlayer({"TamselRuntime", "--check", folder.filePath(QStringLiteral("plain.qdsn"))}, out, err), 0);
        out.flush();
        QCOMPARE(outText, QStringLiteral("ok: Plain\n"));
        // An equal cache key means that the application still has the very same icon, which is
        // stricter than comparing pictures.
        QCOMPARE(QApplication::windowIcon().cacheKey(), before.cacheKey());

        QCOMPARE(runPlayer({"TamselRuntime", "--check", folder.filePath(QStringLiteral("icon.qdsn"))}, out, err), 0);
        // Naming an icon is enough to have the application icon set. The file is missing, so the
        // logo takes its place, as it does for the window.
        QCOMPARE(iconImage(QApplication::windowIcon()), logoImage());
        err.flush();
        QCOMPARE(errText, QString());
    }
};

int main(int argc, char **argv)
{
    // Declared before the application and therefore destroyed after it, so the folder with the
    // settings lasts as long as anything that may use it.
    QTemporaryDir root;
    const QString screens = root.filePath(QStringLiteral("screens.json"));
    {
        // The block closes the file before the platform plugin reads it, which happens while
        // QApplication is being constructed. A failure to write it ends the program with code 2
        // before any test runs.
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    // The kit settings and run-time files of the in-process start-up stay in the test's folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath(QStringLiteral("data"))));
    // The interface texts the tests compare are the Chinese ones.
    QDir().mkpath(root.filePath(QStringLiteral("config/Tamsel")));
    {
        // QFile does not create folders, which is why the path is made first. The folder lies
        // under the XDG_CONFIG_HOME set above, so this file is found in place of the user's own
        // settings.
        QFile kit(root.filePath(QStringLiteral("config/Tamsel/lumora.json")));
        if (!kit.open(QIODevice::WriteOnly))
            return 2;
        kit.write(R"({"LumoraQtWidgets": {"LocaleName": "zh_CN"}})");
    }
    QApplication application(argc, argv);
    // Text is measured at 96 dots per inch whatever the system reports, which keeps sizes that
    // depend on fonts the same on every machine.
    application.setAttribute(Qt::AA_Use96Dpi, true);
    // Has to come before the tests, since they build windows from projects that name their widgets
    // by type, such as "Label" or "Slider".
    installHmiWidgetFactory();
    TstPlayerWindow test;
    // Does by hand what QTEST_MAIN would do. qExec() returns the number of failed tests, so the
    // exit code is 0 only if all of them passed.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_player_window.moc"

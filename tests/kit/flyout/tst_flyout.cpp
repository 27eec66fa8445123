/*
 * Tests flyouts from pure geometry up to live windows. The first tests feed numbers to the
 * placement, clamping and text width helpers, so they need no window. The later ones wrap a view
 * in a Flyout, run exec() and look at the animation manager it creates, the window state and the
 * way it closes. Flyouts on the stack are built with delete-on-close off, since their scope
 * already destroys them; those that delete themselves are held in a QPointer. Theme and screen
 * capture are shared by the whole process, so they are reset or restored around the tests.
 */
#include "kit/acrylic/acrylic_brush.h"
#include "kit/button/button.h"
#include "kit/flyout/acrylic_flyout.h"
#include "kit/flyout/flyout.h"
#include "kit/flyout/flyout_view.h"
#include "kit/label/icon_widget.h"
#include "kit/label/image_label.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

namespace {

// Sends the press straight to the receiver, whether or not the point lies inside it. The global
// position is kept in the event, so code that compares it with a window's area sees the real
// place. sendEvent() returns after delivery, so callers can check the effect on the next line.
void flyoutPress(QWidget *receiver, const QPoint &global)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(receiver->mapFromGlobal(global)), QPointF(global),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &press);
}

// Searches direct children only, by object name, so it counts managers of any type that belong to
// this flyout itself.
int flyoutManagerCount(Flyout *flyout)
{
    return flyout->findChildren<QObject *>(QStringLiteral("lqwFlyoutAnimationManager"), Qt::FindDirectChildrenOnly)
        .size();
}

} // namespace

class TstFlyout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void placementByType_data()
    {
        // The type travels as an int so that rows can also hold values without an enumerator, such
        // as 9 and -1.
        QTest::addColumn<int>("type");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<bool>("withLayout");
        QTest::addColumn<QPoint>("expected");
        const QRect target(100, 200, 80, 30);
        // Worked for a 200 x 100 flyout: x = 100 + 80 / 2 - 200 / 2 = 40 centres it on the target,
        // and y = 200 - 100 + 20 = 120 puts it above. The row without a layout expects the same
        // 120, so this type does not depend on the margins.
        QTest::newRow("pull-up") << 0 << target << true << QPoint(40, 120);
        QTest::newRow("drop-down") << 1 << target << true << QPoint(40, 230);
        // The sideways types overlap the target by 8 px: x is 100 - 200 + 8 = -92 on the left and
        // 100 + 80 - 8 = 172 on the right. Vertically they centre and add the top margin, 200 + 15
        // - 50 + 8 = 173, or 165 without a layout.
        QTest::newRow("slide-left") << 2 << target << true << QPoint(-92, 173);
        QTest::newRow("slide-right") << 3 << target << true << QPoint(172, 173);
        QTest::newRow("fade-in") << 4 << target << true << QPoint(40, 120);
        // This one does use the margins: the left one moves x from 100 to 85, and the bottom one
        // moves y from 92 to 112.
        QTest::newRow("dummy 9") << 9 << target << true << QPoint(85, 112);
        // Sits below the target, 8 px lower than drop-down: 200 + 30 + 8 = 238.
        QTest::newRow("base") << -1 << target << true << QPoint(40, 238);
        QTest::newRow("pull-up, no layout") << 0 << target << false << QPoint(40, 120);
        QTest::newRow("drop-down, no layout") << 1 << target << false << QPoint(40, 230);
        QTest::newRow("slide-left, no layout") << 2 << target << false << QPoint(-92, 165);
        QTest::newRow("dummy, no layout") << 9 << target << false << QPoint(100, 92);
        // Each half truncates on its own: 81 / 2 - 200 / 2 = -60, but (81 - 200) / 2 = -59.
        QTest::newRow("pull-up, odd width") << 0 << QRect(100, 200, 81, 30) << true << QPoint(40, 120);
        QTest::newRow("base, odd width") << -1 << QRect(100, 200, 81, 30) << true << QPoint(41, 238);
    }
    void placementByType()
    {
        QFETCH(int, type);
        QFETCH(QRect, target);
        QFETCH(bool, withLayout);
        QFETCH(QPoint, expected);
        const QMargins margins(15, 8, 15, 20);
        // A null margins pointer stands for a flyout without a layout.
        QCOMPARE(Private::flyoutPosition(FlyoutAnimationType(type), target, QSize(200, 100),
                                         withLayout ? &margins : nullptr),
                 expected);
    }

    void clampToTheScreen_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1920, 1080);
        const QSize size(200, 100);
        // The point is lifted by 4 px before the limits apply, so 500 becomes 496.
        QTest::newRow("inside, 4 px up") << QPoint(500, 500) << size << screen << QPoint(500, 496);
        // The limits are not symmetric. On the right, 1714 + 200 = 1914 leaves 6 px free, while at
        // the bottom 984 + 100 = 1084 may run 4 px past the screen.
        QTest::newRow("right edge") << QPoint(1800, 500) << size << screen << QPoint(1714, 496);
        QTest::newRow("bottom edge") << QPoint(500, 1050) << size << screen << QPoint(500, 984);
        // The lift takes y from 2 to -2, and the top limit brings it back to 0.
        QTest::newRow("top left") << QPoint(-50, 2) << size << screen << QPoint(0, 0);
        // When the flyout does not fit, the left and top limits win over the right and bottom
        // ones, so its start stays on the screen.
        QTest::newRow("wider than the screen") << QPoint(300, 500) << QSize(2000, 100) << screen << QPoint(0, 496);
        QTest::newRow("taller than the screen") << QPoint(300, 500) << QSize(200, 1200) << screen << QPoint(300, 0);
        // An empty screen area returns the point untouched, without even the 4 px lift.
        QTest::newRow("no screen") << QPoint(300, 500) << size << QRect() << QPoint(300, 500);
    }
    void clampToTheScreen()
    {
        QFETCH(QPoint, point);
        QFETCH(QSize, size);
        QFETCH(QRect, available);
        QFETCH(QPoint, expected);
        QCOMPARE(Private::flyoutClamp(point, size, available), expected);
    }

    void textColumnsFollowTheScreen_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("title");
        QTest::addColumn<int>("content");
        // Title and content have separate column counts. They shrink with the screen until both
        // meet at 30, and a width of -1, meaning no screen, gives the same pair as the 1920 one.
        QTest::newRow("1920") << 1920 << 90 << 100;
        QTest::newRow("1024") << 1024 << 82 << 91;
        QTest::newRow("300") << 300 << 30 << 30;
        QTest::newRow("no screen") << -1 << 90 << 100;
    }
    void textColumnsFollowTheScreen()
    {
        QFETCH(int, screenWidth);
        QFETCH(int, title);
        QFETCH(int, content);
        QCOMPARE(Private::flyoutTextColumns(screenWidth), qMakePair(title, content));
    }

    void viewLayout()
    {
        FlyoutView empty;
        QVERIFY(empty.titleLabel()->isHidden());
        QVERIFY(empty.contentLabel()->isHidden());
        QCOMPARE(empty.iconWidget()->size(), QSize(36, 36));
        QVERIFY(empty.closeButton()->isHidden());
        QCOMPARE(empty.property("lqw").toString(), QStringLiteral("FlyoutView"));

        FlyoutView full(QStringLiteral("Title"), QStringLiteral("Content"), icon(LumoraIcon::Info), QImage(), true);
        // The icon column grows from 36 to 54 px when there is both a title and a content text.
        // The markup view below has no icon at all and still gets 54, so the height follows the
        // texts.
        QCOMPARE(full.iconWidget()->size(), QSize(36, 54));
        QCOMPARE(full.iconWidget()->iconSize(), QSize(20, 20));
        QVERIFY(!full.iconWidget()->isHidden());
        QVERIFY(!full.closeButton()->isHidden());
        QCOMPARE(full.closeButton()->size(), QSize(32, 32));
        QCOMPARE(full.titleLabel()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(full.contentLabel()->objectName(), QStringLiteral("contentLabel"));
        QVERIFY(full.imageLabel()->isHidden());
        QCOMPARE(full.layout()->contentsMargins(), QMargins(1, 1, 1, 1));

        // Caller text is shown as typed, never as markup.
        FlyoutView markup(QStringLiteral("<b>x</b>"), QStringLiteral("a\nb"));
        QCOMPARE(markup.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(markup.titleLabel()->text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(markup.contentLabel()->text(), QStringLiteral("a\nb"));
        QCOMPARE(markup.iconWidget()->height(), 54);
        QVERIFY(markup.iconWidget()->isHidden());

        auto *button = new QWidget;
        const int before = full.widgetLayout()->count();
        // A null widget is ignored and leaves the layout as it was.
        full.addWidget(nullptr);
        QCOMPARE(full.widgetLayout()->count(), before);
        full.addWidget(button);
        // One call adds two layout items, the widget and one more, so the count cannot be read as
        // the number of added widgets.
        QCOMPARE(full.widgetLayout()->count(), before + 2);
        QCOMPARE(button->parentWidget(), &full);
    }

    void badImagePathChangesNothing()
    {
        QImage picture(120, 60, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        FlyoutView view(QStringLiteral("t"), QStringLiteral("c"), QIcon(), picture, false);
        QVERIFY(!view.imageLabel()->isHidden());
        // The cache key identifies the image's pixel data, so an equal key afterwards shows that
        // the failed load left the old picture in place.
        const qint64 key = view.imageLabel()->image().cacheKey();
        QVERIFY(!view.setImagePath(QStringLiteral("/nonexistent/picture.png")));
        QCOMPARE(view.imageLabel()->image().cacheKey(), key);
        // Only the top corners are checked as rounded; the bottom left one stays square.
        QCOMPARE(view.imageLabel()->topLeftRadius(), 8);
        QCOMPARE(view.imageLabel()->bottomLeftRadius(), 0);
        // Scaled to the row's width, keeping the aspect.
        const int width = view.imageLabel()->width();
        QVERIFY(width > 0);
        // The division must be done in floating point: a width of 90 gives 60 * 0.75 = 45, while
        // the integer 90 / 120 would give 0. The result is cut to whole pixels.
        QCOMPARE(view.imageLabel()->height(), int(60 * (double(width) / 120)));
    }

    void panelColoursFollowTheTheme()
    {
        FlyoutViewBase view;
        QCOMPARE(view.backgroundColor(), QColor(248, 248, 248));
        QCOMPARE(view.borderColor(), QColor(0, 0, 0, 17));
        // The view already exists here, so its colours have to follow the change without being
        // built anew.
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(view.backgroundColor(), QColor(40, 40, 40));
        QCOMPARE(view.borderColor(), QColor(0, 0, 0, 45));
        Flyout flyout(new FlyoutViewBase, nullptr, false);
        QCOMPARE(flyout.shadowEffect()->color(), QColor(0, 0, 0, 80));
        // The shadow is set on the inner view, not on the window. The layout margins around the
        // view give it room to be drawn, as a window cannot paint beyond its own edge.
        QCOMPARE(flyout.view()->graphicsEffect(), flyout.shadowEffect());
        QCOMPARE(flyout.layout()->contentsMargins(), QMargins(15, 8, 15, 20));
        view.resize(60, 40);
        const QImage image = LumoraQt::test::renderPainted(&view);
        QVERIFY(LumoraQt::test::sameColor(image.pixelColor(30, 20), QColor(40, 40, 40)));
        // The corner pixel lies outside the rounded panel and must stay transparent.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    // A view built inside a flyout and handed over afterwards ends as one handed to the
    // constructor: laid out in the margins, shadowed, and fading the flyout out when it closes.
    void aViewBuiltInsideIsTakenAsOneHandedOver()
    {
        Flyout handed(new FlyoutViewBase, nullptr, false);
        Flyout built(nullptr, nullptr, false);
        // Being a child of the flyout is not enough to be its view: only setView() puts it in the
        // layout and gives it the shadow.
        auto *view = new FlyoutViewBase(&built);
        built.setView(view);
        // A second view is refused: view() keeps returning the first, and the layout still holds a
        // single item.
        built.setView(new FlyoutViewBase(&built));
        QCOMPARE(built.view(), view);
        QCOMPARE(view->parentWidget(), &built);
        QCOMPARE(view->graphicsEffect(), built.shadowEffect());
        QCOMPARE(built.shadowEffect()->blurRadius(), handed.shadowEffect()->blurRadius());
        QCOMPARE(built.shadowEffect()->offset(), handed.shadowEffect()->offset());
        QCOMPARE(built.layout()->contentsMargins(), handed.layout()->contentsMargins());
        QCOMPARE(built.layout()->count(), 1);
        QCOMPARE(built.layout()->itemAt(0)->widget(), view);
        built.show();
        QCOMPARE(built.windowOpacity(), 1.0);
        Q_EMIT view->closed();
        // The view's closed signal starts a fade, so the window goes away later and has to be
        // waited for.
        QTRY_VERIFY(!built.isVisible());
    }

    void everyExecReplacesTheManager()
    {
        QWidget window;
        window.setGeometry(200, 200, 300, 200);
        auto *target = new QWidget(&window);
        target->setGeometry(100, 80, 80, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *flyout = new Flyout(new FlyoutView(QStringLiteral("T"), QStringLiteral("C")), nullptr, false);
        flyout->exec(target);
        QCOMPARE(flyoutManagerCount(flyout), 1);
        // The count is 1 before and after the second exec(), so it cannot show a replacement. The
        // QPointer can: it turns null only when the first manager is destroyed, and with no event
        // loop in between that has to happen inside exec().
        QPointer<QObject> first = flyout->findChild<QObject *>(QStringLiteral("lqwFlyoutAnimationManager"));
        flyout->exec(target);
        QCOMPARE(flyoutManagerCount(flyout), 1);
        QVERIFY(first.isNull());
        // exec() was given no type, so finding this class also pins drop-down as the default.
        auto *manager = flyout->findChild<DropDownFlyoutAnimationManager *>();
        QVERIFY(manager);
        QCOMPARE(manager->posAnimation()->duration(), 187);
        QCOMPARE(manager->opacityAnimation()->easingCurve().type(), QEasingCurve::OutQuad);
        QCOMPARE(manager->animationGroup()->state(), QAbstractAnimation::Running);
        const QPoint end = manager->posAnimation()->endValue().toPoint();
        // The flyout starts 8 px above its final place and slides down into it.
        QCOMPARE(manager->posAnimation()->startValue().toPoint(), end + QPoint(0, -8));
        // Delete-on-close is off and there is no parent, so the test has to free it.
        delete flyout;
    }

    void unknownTypePlacesWithoutAnimation()
    {
        Flyout flyout(new FlyoutView(QStringLiteral("T"), QStringLiteral("C")), nullptr, false);
        flyout.exec(QPoint(300, 300), FlyoutAnimationType(9));
        QCOMPARE(flyout.animationType(), FlyoutAnimationType(9));
        auto *manager = flyout.findChild<DummyFlyoutAnimationManager *>();
        QVERIFY(manager);
        // The manager exists but its group never starts: position and full opacity are set
        // directly and can be compared at once.
        QCOMPARE(manager->animationGroup()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(flyout.windowOpacity(), 1.0);
        const QRect area = Private::flyoutScreenArea(QPoint(300, 300));
        // The expected place is worked out with the same helpers, so the test holds on any screen
        // size. The point is used as it is, without the centring done for a target.
        QCOMPARE(flyout.pos(), Private::flyoutClamp(QPoint(300, 300), flyout.sizeHint(), area));
        flyout.close();
    }

    void nullTargetShowsUnplaced()
    {
        Flyout flyout(new FlyoutView(QStringLiteral("T"), QString()), nullptr, false);
        flyout.exec(static_cast<QWidget *>(nullptr));
        QVERIFY(flyout.isVisible());
        // Without a target there is nothing to place against, so the window is shown but no
        // manager is created.
        QCOMPARE(flyoutManagerCount(&flyout), 0);
        flyout.close();

        QWidget parent;
        // Unlike exec(), make() with a null target leaves the flyout hidden. It still stores the
        // type and the delete-on-close choice, and the parent owns the result.
        Flyout *hidden = Flyout::make(new FlyoutView, static_cast<QWidget *>(nullptr), &parent,
                                      FlyoutAnimationType::SlideLeft, false);
        QVERIFY(!hidden->isVisible());
        QCOMPARE(hidden->animationType(), FlyoutAnimationType::SlideLeft);
        QCOMPARE(hidden->parentWidget(), &parent);
        QVERIFY(!hidden->isDeleteOnClose());
    }

    void outsidePressCloses_data()
    {
        QTest::addColumn<bool>("popup");
        QTest::newRow("popup") << true;
        QTest::newRow("tool window") << false;
    }
    void outsidePressCloses()
    {
        QFETCH(bool, popup);
        QWidget other;
        other.setGeometry(0, 0, 100, 100);
        other.show();
        QPointer<Flyout> flyout = new Flyout(new FlyoutView(QStringLiteral("T"), QStringLiteral("C")), nullptr, true);
        flyout->setPopupMode(popup);
        QSignalSpy closed(flyout.data(), &Flyout::closed);
        flyout->exec(QPoint(400, 300), FlyoutAnimationType(9));
        QVERIFY(flyout->isVisible());
        // A press inside, past the 15 and 8 px margins and so on the view itself, must not close
        // it.
        flyoutPress(flyout, flyout->mapToGlobal(QPoint(20, 20)));
        QVERIFY(flyout->isVisible());
        // The press is delivered to another widget, so the flyout has to notice events that are
        // not its own. The point is 5 px outside its top left corner.
        flyoutPress(&other, flyout->mapToGlobal(QPoint(-5, -5)));
        QCOMPARE(closed.size(), 1);
        // The signal comes at once but the deletion follows later, hence the wait on the QPointer.
        QTRY_VERIFY(flyout.isNull());
    }

    void popupModeSwitchShowsAgain()
    {
        Flyout flyout(new FlyoutView(QStringLiteral("T"), QStringLiteral("C")), nullptr, false);
        flyout.exec(QPoint(300, 300), FlyoutAnimationType(9));
        QVERIFY(flyout.isVisible());
        flyout.setPopupMode(false);
        // Qt hides a window when its flags change, so the switch has to show it again if it was
        // visible.
        QVERIFY(flyout.isVisible());
        QVERIFY(!flyout.isPopupMode());
        QCOMPARE(flyout.windowType(), Qt::Tool);
        // The tool window must not take the focus when it appears; going back to a popup clears
        // the attribute again.
        QVERIFY(flyout.testAttribute(Qt::WA_ShowWithoutActivating));
        flyout.setPopupMode(true);
        QCOMPARE(flyout.windowType(), Qt::Popup);
        QVERIFY(!flyout.testAttribute(Qt::WA_ShowWithoutActivating));
        flyout.close();
    }

    void closeButtonFadesOut()
    {
        QPointer<Flyout> flyout = Flyout::create(
            QStringLiteral("Title"), QStringLiteral("Content"), QIcon(), QString(), true, QPoint(300, 300), nullptr,
            FlyoutAnimationType::FadeIn, true);
        auto *view = qobject_cast<FlyoutView *>(flyout->view());
        QVERIFY(view);
        QVERIFY(flyout->isVisible());
        view->closeButton()->click();
        // Still visible right after the click, because the close button fades the window out
        // first. Once the fade ends the flyout deletes itself, and the view pointer goes with it.
        QVERIFY(flyout->isVisible());
        QTRY_VERIFY(flyout.isNull());
    }

    // Capture is switched off, so a grab shows as the preset picture being replaced by none.
    void acrylicViewsCaptureBeforeShowing()
    {
        // The switch is static and would carry over into the next test, so the old value is put
        // back at the end.
        const bool captureWas = AcrylicBrush::isScreenCaptureEnabled();
        AcrylicBrush::setScreenCaptureEnabled(false);
        QImage preset(10, 10, QImage::Format_ARGB32);
        preset.fill(Qt::red);

        auto *acrylicView = new AcrylicFlyoutView(QStringLiteral("T"), QStringLiteral("C"));
        QCOMPARE(acrylicView->property("lqw").toString(), QStringLiteral("AcrylicFlyoutView"));
        QCOMPARE(acrylicView->acrylicBrush()->blurRadius(), 30);
        acrylicView->acrylicBrush()->setImage(preset);
        Flyout plain(acrylicView, nullptr, false);
        plain.exec(QPoint(300, 300), FlyoutAnimationType(9));
        // A plain Flyout also makes its acrylic view capture before it is shown.
        QVERIFY(acrylicView->acrylicBrush()->image().isNull());
        plain.close();

        auto *base = new AcrylicFlyoutViewBase;
        QCOMPARE(base->property("lqw").toString(), QStringLiteral("AcrylicFlyoutViewBase"));
        base->acrylicBrush()->setImage(preset);
        AcrylicFlyout untargeted(base, nullptr, false);
        QCOMPARE(untargeted.property("lqw").toString(), QStringLiteral("AcrylicFlyout"));
        untargeted.exec(static_cast<QWidget *>(nullptr));
        // exec() without a target has no place to capture, so the preset picture survives. The
        // exec() at a point below replaces it.
        QVERIFY(!base->acrylicBrush()->image().isNull());
        untargeted.exec(QPoint(200, 200), FlyoutAnimationType::FadeIn);
        QVERIFY(base->acrylicBrush()->image().isNull());
        untargeted.close();

        // An acrylic flyout around a flat view paints flat and captures nothing.
        AcrylicFlyout flat(new FlyoutView(QStringLiteral("T"), QString()), nullptr, false);
        flat.exec(QPoint(200, 200), FlyoutAnimationType(9));
        QVERIFY(flat.isVisible());
        flat.close();
        AcrylicBrush::setScreenCaptureEnabled(captureWas);
    }

    void acrylicTintFollowsTheTheme()
    {
        AcrylicFlyoutViewBase view;
        view.resize(80, 50);
        // Rendered before each reading, so the brush has been through a paint with the current
        // theme when its colours are compared.
        LumoraQt::test::renderPainted(&view);
        QCOMPARE(view.acrylicBrush()->tintColor(), QColor(255, 255, 255, 180));
        // The clip is inset by 1 px on each side: 80 x 50 becomes 78 x 48 at (1, 1).
        QCOMPARE(view.acrylicClipPath().boundingRect(), QRectF(1, 1, 78, 48));
        ThemeManager::instance()->setTheme(Theme::Dark);
        LumoraQt::test::renderPainted(&view);
        QCOMPARE(view.acrylicBrush()->tintColor(), QColor(32, 32, 32, 200));
        QCOMPARE(view.acrylicBrush()->luminosityColor(), QColor(0, 0, 0, 0));
    }
};

TMSL_TEST_MAIN(TstFlyout)
#include "tst_flyout.moc"

/*
 * Checks where a tool tip lands, how it is built and painted, and how long it lives. Placement is
 * tested first as plain arithmetic on rectangles, then against a real button whose global position
 * comes from the window system. The lifetime tests follow one path: showing starts the fade and,
 * for a positive duration, a hide timer, and a tip made by showText deletes itself once hidden.
 * The kit is reset before each test and leftover tips are deleted after it, because theme and
 * top-level widgets are shared by the whole process.
 */
#include "kit/acrylic/acrylic_brush.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/tooltip/tool_tip.h"
#include "kit/tooltip/tool_tip_filter.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// Collects the tips from the application's widget list into a list of its own, so a caller can
// delete them without changing what is being walked. Tips count whether visible or hidden, with or
// without a parent.
QList<ToolTip *> liveToolTips()
{
    QList<ToolTip *> tips;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *tip = qobject_cast<ToolTip *>(widget))
            tips.append(tip);
    }
    return tips;
}

} // namespace

class TstToolTip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }
    void cleanup()
    {
        // Tips made by showText live as top-levels when no window took them.
        qDeleteAll(liveToolTips());
    }

    // Each row gives the widget and screen rectangles in global coordinates and the expected
    // top-left corner of the tip. The base case centres a 60 wide tip on a 40 wide widget: 100 +
    // (40 - 60) / 2 = 90, and puts it above: 100 - 40 = 60.
    void placementAroundTheWidget_data()
    {
        QTest::addColumn<QRect>("widget");
        QTest::addColumn<QSize>("tip");
        QTest::addColumn<int>("position");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("expected");
        const QRect widget(100, 100, 40, 20);
        const QSize tip(60, 40);
        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("Top") << widget << tip << 0 << screen << QPoint(90, 60);
        QTest::newRow("Bottom") << widget << tip << 1 << screen << QPoint(90, 120);
        QTest::newRow("Left") << widget << tip << 2 << screen << QPoint(40, 90);
        QTest::newRow("Right") << widget << tip << 3 << screen << QPoint(140, 90);
        // The corner positions align edges and then move outwards by a layout margin of 12. On the
        // left that is 100 - 12 = 88, on the right 100 + 40 - 60 + 12 = 92.
        QTest::newRow("TopLeft") << widget << tip << 4 << screen << QPoint(88, 60);
        QTest::newRow("TopRight") << widget << tip << 5 << screen << QPoint(92, 60);
        QTest::newRow("BottomLeft") << widget << tip << 6 << screen << QPoint(88, 120);
        QTest::newRow("BottomRight") << widget << tip << 7 << screen << QPoint(92, 120);
        // A position past the last enum value gives the origin rather than falling back to one of
        // the known placements.
        QTest::newRow("out of range") << widget << tip << 8 << screen << QPoint(0, 0);
        // (40 - 61) / 2 truncates toward zero: -10, not -11.
        QTest::newRow("odd difference truncates") << widget << QSize(61, 40) << 0 << screen << QPoint(90, 60);
        // QRect::right() of this screen is 1919, not 1920. The unclamped x would be 1900 - 10 =
        // 1890, which runs past the edge, so the tip moves back to 1919 - 60 - 4 = 1855. The 4
        // pixel gap applies to the right and bottom edges; the top and left rows below clamp to
        // the edge itself.
        QTest::newRow("right border") << QRect(1900, 100, 40, 20) << tip << 0 << screen << QPoint(1919 - 60 - 4, 60);
        QTest::newRow("bottom border") << QRect(100, 1070, 40, 20) << tip << 1 << screen << QPoint(90, 1079 - 40 - 4);
        QTest::newRow("top border") << QRect(100, 10, 40, 20) << tip << 0 << screen << QPoint(90, 0);
        QTest::newRow("left border") << QRect(5, 100, 40, 20) << tip << 2 << screen << QPoint(0, 90);
        // The limits come from the given screen, not from the primary one: x = 2000 - 10 = 1990
        // lies beyond 1919 but well inside a screen that starts at 1920.
        QTest::newRow("second screen") << QRect(2000, 100, 40, 20) << tip << 0 << QRect(1920, 0, 1280, 1024)
                                       << QPoint(1990, 60);
        // The right limit would be 49 - 60 - 4 = -15, left of the screen. The left edge has to win
        // when both limits cannot hold, so x is 0.
        QTest::newRow("narrower than the tip: left edge") << widget << tip << 0 << QRect(0, 0, 50, 1080)
                                                          << QPoint(0, 60);
        // An empty rectangle stands for no known screen. Clamping against it would pull the tip to
        // the origin, so the computed 1890 is kept.
        QTest::newRow("no screen: unclamped") << QRect(1900, 100, 40, 20) << tip << 0 << QRect() << QPoint(1890, 60);
    }
    void placementAroundTheWidget()
    {
        QFETCH(QRect, widget);
        QFETCH(QSize, tip);
        QFETCH(int, position);
        QFETCH(QRect, screen);
        QFETCH(QPoint, expected);
        // The margins are the ones the tip's own layout is expected to have in the next test; the
        // corner rows depend on the 12 at the left and right.
        QCOMPARE(Private::toolTipPlacement(widget, tip, QMargins(12, 8, 12, 12), static_cast<ToolTipPosition>(position),
                                           screen),
                 expected);
    }

    void tipIsBuiltAsAFramelessShadowedWindow()
    {
        ToolTip tip(QStringLiteral("Hello"));
        QCOMPARE(tip.text(), QStringLiteral("Hello"));
        QCOMPARE(tip.property("lqw").toString(), QStringLiteral("ToolTip"));
        QCOMPARE(tip.container()->objectName(), QStringLiteral("container"));
        QCOMPARE(tip.label()->objectName(), QStringLiteral("contentLabel"));
        QCOMPARE(tip.container()->parentWidget(), &tip);
        QCOMPARE(tip.layout()->contentsMargins(), QMargins(12, 8, 12, 12));
        QCOMPARE(tip.containerLayout()->contentsMargins(), QMargins(8, 6, 8, 6));
        QVERIFY(tip.windowFlags() & Qt::Tool);
        QVERIFY(tip.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(tip.testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(tip.testAttribute(Qt::WA_TranslucentBackground));
        // Without this attribute, showing a tip could take activation away from the window the
        // user is working in.
        QVERIFY(tip.testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(tip.shadowEffect()->blurRadius(), 25.0);
        QCOMPARE(tip.shadowEffect()->color(), QColor(0, 0, 0, 50));
        QCOMPARE(tip.shadowEffect()->offset(), QPointF(0, 5));
        // The shadow belongs to the container, not to the tip window, which is why the painting
        // tests below remove it from the container.
        QCOMPARE(tip.container()->graphicsEffect(), tip.shadowEffect());
        QCOMPARE(tip.opacityAni()->duration(), 150);
        QCOMPARE(tip.duration(), 1000);
        QCOMPARE(tip.property("duration").toInt(), 1000);
        QCOMPARE(tip.property("label").value<QLabel *>(), tip.label());

        // A longer text grows the tip at once.
        const int narrow = tip.width();
        // No event loop turn comes between this call and the width check, so the tip must resize
        // inside setText and not wait for a posted layout request.
        tip.setText(QStringLiteral("A much longer tool tip text than before"));
        QVERIFY(tip.width() > narrow);
    }

    void realWidgetPlacementUsesTheTipLayoutMargins()
    {
        QWidget window;
        window.setGeometry(200, 150, 300, 200);
        auto *button = new QPushButton(QStringLiteral("x"), &window);
        button->setGeometry(50, 40, 80, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ToolTip tip(QStringLiteral("tip"));
        const QPoint origin = button->mapToGlobal(QPoint(0, 0));
        const QPoint left = tip.calculatePosition(button, ToolTipPosition::TopLeft);
        // Only the layout's left margin explains the 12 here, so this ties the real tip to the
        // margins used in the table above. The y value allows for clamping at the top, since the
        // window system may put the window high on the screen.
        QCOMPARE(left.x(), origin.x() - 12);
        QCOMPARE(left.y(), qMax(0, origin.y() - tip.sizeHint().height()));
        const QPoint bottom = tip.calculatePosition(button, ToolTipPosition::Bottom);
        // The button is 30 high, so the tip starts right at its lower edge.
        QCOMPARE(bottom.y(), origin.y() + 30);

        // A null widget is ignored as a whole: nothing is shown, and the 500 is not stored, so the
        // duration keeps its default of 1000.
        tip.adjustPos(nullptr, ToolTipPosition::Top);
        tip.showFor(nullptr, ToolTipPosition::Top, 500);
        QVERIFY(!tip.isVisible());
        QCOMPARE(tip.duration(), 1000);
    }

    void showingFadesInAndHidesAfterDurationPlusFade()
    {
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ToolTip tip(QStringLiteral("tip"), &window);
        tip.showFor(&window, ToolTipPosition::Bottom, 100);
        QVERIFY(tip.isVisible());
        QCOMPARE(tip.opacityAni()->state(), QAbstractAnimation::Running);
        QCOMPARE(tip.opacityAni()->startValue().toDouble(), 0.0);
        QCOMPARE(tip.opacityAni()->endValue().toDouble(), 1.0);
        QVERIFY(tip.hideTimer()->isActive());
        // The fade of 150 is added to the requested 100, so the tip stays for its full duration
        // after it has faded in.
        QCOMPARE(tip.hideTimer()->interval(), 250);
        QTRY_VERIFY(!tip.isVisible());

        // Zero and negative durations both mean no automatic hide. The tip then stays until
        // someone hides it, as the explicit call between the two cases does.
        tip.showFor(&window, ToolTipPosition::Bottom, 0);
        QVERIFY(tip.isVisible());
        QVERIFY(!tip.hideTimer()->isActive());
        tip.hide();
        tip.showFor(&window, ToolTipPosition::Bottom, -1);
        QVERIFY(!tip.hideTimer()->isActive());
    }

    void showTextDeletesItsTipOnHide()
    {
        QWidget window;
        window.resize(200, 100);
        auto *child = new QWidget(&window);
        child->setGeometry(10, 10, 40, 20);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The tip is parented to the child's window, not to the child. It also deletes itself some
        // 200 ms later (50 plus the fade), so a caller must hold it in a QPointer and not in a
        // plain pointer.
        QPointer<ToolTip> tip = ToolTip::showText(child, QStringLiteral("<b>hi</b>"), ToolTipPosition::Top, 50);
        QVERIFY(tip);
        QCOMPARE(tip->parentWidget(), &window);
        QVERIFY(tip->isDeleteOnHide());
        QVERIFY(tip->isVisible());
        QTRY_VERIFY(tip.isNull());
    }

    void showTextRefusesANullWidget()
    {
        // Comparing counts shows that the refused call left no hidden tip behind, which the null
        // result alone would not prove.
        const int before = liveToolTips().size();
        QCOMPARE(ToolTip::showText(nullptr, QStringLiteral("lost")), nullptr);
        QCOMPARE(liveToolTips().size(), before);
    }

    void sheetPaintsTheBoxPerTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("background");
        QTest::newRow("light") << false << QColor(249, 249, 249);
        QTest::newRow("dark") << true << QColor(43, 43, 43);
    }
    void sheetPaintsTheBoxPerTheme()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, background);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        // Blank text keeps glyphs away from the centre pixel, which is sampled below as the
        // background colour.
        ToolTip tip(QStringLiteral("  "));
        // Passing null deletes the installed shadow effect, so the box is painted directly and the
        // sample is the sheet's colour alone.
        tip.container()->setGraphicsEffect(nullptr);
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        const QImage image = LumoraQt::test::renderPainted(tip.container());
        const QColor actual = image.pixelColor(image.width() / 2, image.height() / 2);
        QVERIFY2(sameColor(actual, background), qPrintable(colorText(actual)));
    }

    void acrylicTipHasATransparentContainer()
    {
        AcrylicToolTip tip(QStringLiteral("frost"));
        QCOMPARE(tip.property("lqw").toString(), QStringLiteral("AcrylicToolTip"));
        QVERIFY(tip.acrylicContainer());
        QCOMPARE(tip.acrylicContainer()->property("transparent").toBool(), true);
        QCOMPARE(tip.acrylicContainer()->objectName(), QStringLiteral("container"));
        QCOMPARE(tip.acrylicContainer()->acrylicBrush()->blurRadius(), 30);
        tip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tip));
        const QSize box = tip.acrylicContainer()->size();
        // The clip path lies one pixel inside the container on each side, so a 100 by 30 box gives
        // a path of 98 by 28 starting at (1, 1). The size is read after showing, when the layout
        // has settled.
        QCOMPARE(tip.acrylicContainer()->acrylicClipPath().boundingRect(),
                 QRectF(1, 1, box.width() - 2, box.height() - 2));

        // The theme's tint replaces the construction tint at every paint. Without the shadow,
        // whose cached picture would spare the container a paint.
        tip.container()->setGraphicsEffect(nullptr);
        ThemeManager::instance()->setTheme(Theme::Dark);
        LumoraQt::test::renderPainted(tip.acrylicContainer());
        QCOMPARE(tip.acrylicContainer()->acrylicBrush()->tintColor(), QColor(32, 32, 32, 200));
        ThemeManager::instance()->setTheme(Theme::Light);
        LumoraQt::test::renderPainted(tip.acrylicContainer());
        QCOMPARE(tip.acrylicContainer()->acrylicBrush()->tintColor(), QColor(255, 255, 255, 180));
    }
};

TMSL_TEST_MAIN(TstToolTip)
#include "tst_tool_tip.moc"

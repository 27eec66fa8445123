/*
 * Checks that acrylic menus keep their brush colours, clip shapes, row views and role names. Lists
 * are tested alone first, painted through renderWidget in both themes and asked for their clip
 * paths, and then whole menus are built, since a menu creates its own list and delegate. The brush
 * colours are refreshed by painting, so a test has to render before it reads them. Roles are read
 * from the "lqw" property.
 */
#include "kit/acrylic/acrylic_brush.h"
#include "kit/menu/acrylic_menu.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace LumoraQt;

class TstAcrylicMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function, so the dark theme one test leaves behind does not reach the
    // next.
    void init() { LumoraQt::test::resetKit(); }

    void listTintFollowsTheThemeWhilePainting()
    {
        AcrylicMenuActionListWidget list;
        QCOMPARE(list.acrylicBrush()->tintColor(), QColor(242, 242, 242, 150));
        QCOMPARE(list.acrylicBrush()->blurRadius(), 35);
        QCOMPARE(list.property("transparent").toBool(), true);
        list.resize(120, 80);
        LumoraQt::test::renderWidget(&list);
        // The tint was (242, 242, 242, 150) until the first paint replaced it, and a theme change
        // likewise shows in the brush only after another render.
        QCOMPARE(list.acrylicBrush()->tintColor(), QColor(255, 255, 255, 160));
        QCOMPARE(list.acrylicBrush()->luminosityColor(), QColor(255, 255, 255, 50));
        ThemeManager::instance()->setTheme(Theme::Dark);
        LumoraQt::test::renderWidget(&list);
        QCOMPARE(list.acrylicBrush()->tintColor(), QColor(32, 32, 32, 200));
        QCOMPARE(list.acrylicBrush()->luminosityColor(), QColor(0, 0, 0, 0));
    }

    void completerCornersJoinTheLineEdit()
    {
        AcrylicCompleterMenuActionListWidget list;
        list.setFixedSize(100, 60);
        list.setProperty("dropDown", false);
        QPainterPath up = list.clipPath();
        // A point 1.5 px from two edges lies inside a square corner but outside a rounded one, so
        // each pair of checks tells which end is square: the bottom when "dropDown" is false, the
        // top when it is true.
        QVERIFY(up.contains(QPointF(1.5, 57.5)));
        QVERIFY(!up.contains(QPointF(1.5, 1.5)));
        list.setProperty("dropDown", true);
        QPainterPath down = list.clipPath();
        QVERIFY(down.contains(QPointF(1.5, 1.5)));
        QVERIFY(!down.contains(QPointF(1.5, 55.5)));
        AcrylicMenuActionListWidget plain;
        plain.setFixedSize(100, 60);
        // The plain list's clip stops 2.5 px short on the right and bottom: 100 - 2.5 = 97.5 and
        // 60 - 2.5 = 57.5.
        QCOMPARE(plain.clipPath().boundingRect(), QRectF(0, 0, 97.5, 57.5));
    }

    void acrylicMenusKeepTheirRowsAndRoles()
    {
        AcrylicMenu menu(QStringLiteral("Menu"));
        QVERIFY(qobject_cast<AcrylicMenuActionListWidget *>(menu.view()));
        QCOMPARE(menu.property("lqw").toString(), QStringLiteral("AcrylicMenu"));
        menu.addAction(QStringLiteral("Open"));
        // Offscreen capture may give nothing; the brush then paints the tint.
        menu.exec(QPoint(80, 80), true, MenuAnimationType::FadeInDropDown);
        QVERIFY(menu.isVisible());
        menu.close();

        AcrylicCheckableMenu checkable(QStringLiteral("Pick"), nullptr, MenuIndicatorType::Radio);
        QVERIFY(qobject_cast<AcrylicMenuActionListWidget *>(checkable.view()));
        QCOMPARE(checkable.view()->objectName(), QStringLiteral("checkableListWidget"));
        QVERIFY(qobject_cast<RadioIndicatorMenuItemDelegate *>(checkable.view()->itemDelegate()));
        QCOMPARE(checkable.property("lqw").toString(), QStringLiteral("AcrylicCheckableMenu"));

        AcrylicSystemTrayMenu tray;
        tray.addAction(QStringLiteral("Show"));
        tray.adjustSize();
        tray.move(790, 590);
        tray.show();
        // Showing the tray menu has to shift it left of the x it was moved to.
        QVERIFY(tray.x() < 790);
        QCOMPARE(tray.property("lqw").toString(), QStringLiteral("AcrylicSystemTrayMenu"));
        tray.close();
        AcrylicCheckableSystemTrayMenu checkableTray;
        QCOMPARE(checkableTray.property("lqw").toString(), QStringLiteral("AcrylicCheckableSystemTrayMenu"));
    }
};

TMSL_TEST_MAIN(TstAcrylicMenu)
#include "tst_acrylic_menu.moc"

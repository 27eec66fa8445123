/*
 * Checks how drop-down and split buttons tie a click to a popup menu, and how the chevron is
 * animated, coloured and kept clear of the icon. The interactive cases show a button, wait until
 * its window is exposed, send synthetic mouse or key events and then read signals, properties and
 * menu visibility. The remaining cases call helpers in Private directly, render into an image or
 * just read properties. Menus come from dropDownTestMenu and stay owned by the test, since the
 * buttons receive a raw pointer. The theme is shared through ThemeManager, which is why init
 * resets the kit before each case.
 */
#include "kit/button/button_p.h"
#include "kit/button/drop_down_button.h"
#include "kit/button/split_button.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/menu/round_menu.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>

#include <memory>

using namespace LumoraQt;

namespace {

// Returns a menu without a parent, so the caller has to delete it. The two actions are children of
// the menu and go away with it.
RoundMenu *dropDownTestMenu()
{
    auto *menu = new RoundMenu;
    menu->addAction(new QAction(QStringLiteral("复制"), menu));
    menu->addAction(new QAction(QStringLiteral("Paste"), menu));
    return menu;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot with the suffix _data fills the table
// for the slot of the same name, which then runs once per row and reads its columns with QFETCH.
class TstDropDownButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a row does
    // not depend on the theme or widgets an earlier row left behind.
    void init() { LumoraQt::test::resetKit(); }

    // Pins the order on a left click: clicked is emitted while the menu is still closed, and the
    // menu is open once the click has been handled. Handlers of clicked can therefore still
    // prepare the menu.
    void leftClickEmitsClickedThenOpensTheMenu()
    {
        DropDownPushButton button(QStringLiteral("Choose"));
        // Declared after the button, so it is destroyed first and the button briefly outlives its
        // menu at the end of the test.
        std::unique_ptr<RoundMenu> menu(dropDownTestMenu());
        button.setMenu(menu.get());
        QCOMPARE(button.dropDownMenu(), menu.get());
        button.resize(240, 32);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // Starts as true so that the comparison below also fails when clicked is never emitted.
        bool menuVisibleAtClick = true;
        connect(&button, &QAbstractButton::clicked, this, [&] { menuVisibleAtClick = menu->isVisible(); });
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 16));
        QCOMPARE(menuVisibleAtClick, false);
        QVERIFY(menu->isVisible());
        // The button is 240 px wide, and the list inside the menu has to be at least that wide.
        // The measured width is printed on failure.
        QVERIFY2(menu->view()->width() >= button.width(), qPrintable(QString::number(menu->view()->width())));
        menu->close();
    }

    void onlyALeftReleaseInsideOpensTheMenu_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("release outside") << QStringLiteral("outside");
        QTest::newRow("right click") << QStringLiteral("right");
        QTest::newRow("keyboard") << QStringLiteral("keyboard");
    }
    // Each row is a gesture that must leave the menu closed: a left press released off the button,
    // a right click, or activation by keyboard.
    void onlyALeftReleaseInsideOpensTheMenu()
    {
        QFETCH(QString, how);
        DropDownPushButton button(QStringLiteral("Choose"));
        std::unique_ptr<RoundMenu> menu(dropDownTestMenu());
        button.setDropDownMenu(menu.get());
        button.resize(120, 32);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        if (how == QLatin1String("outside")) {
            QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
            // The button is 120 px wide, so x = 300 lies outside it and the release cancels the
            // click.
            QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(300, 10));
        } else if (how == QLatin1String("right")) {
            QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(10, 10));
        } else {
            // Space does emit clicked, yet the menu stays closed. Opening is therefore bound to
            // the left mouse release and not to the clicked signal, and the chevron has not moved
            // either.
            QSignalSpy clicked(&button, &QAbstractButton::clicked);
            button.setFocus();
            QTest::keyClick(&button, Qt::Key_Space);
            QCOMPARE(clicked.size(), 1);
            QCOMPARE(button.arrowOffset(), 0);
        }
        QVERIFY(!menu->isVisible());
    }

    void menuOpensWhereThereIsMoreRoom_data()
    {
        QTest::addColumn<QPoint>("below");
        QTest::addColumn<int>("expected");
        // 1080 px screen, a 300 px list, the button 30 px high.
        QTest::newRow("top of the screen") << QPoint(100, 130) << int(MenuAnimationType::DropDown);
        // Below, 1000 + 300 = 1300 runs past the 1080 px screen, while above the button there are
        // 970 px, so the menu is pulled up.
        QTest::newRow("bottom of the screen") << QPoint(100, 1000) << int(MenuAnimationType::PullUp);
        // Downwards the list ends at 900, and upwards 570 px are enough too. When both directions
        // fit, down is preferred.
        QTest::newRow("both fit") << QPoint(100, 600) << int(MenuAnimationType::DropDown);
    }
    // Calls the placement helper directly with a made-up screen rectangle, so the result does not
    // depend on the display the test runs on.
    void menuOpensWhereThereIsMoreRoom()
    {
        QFETCH(QPoint, below);
        QFETCH(int, expected);
        const QRect available(0, 0, 1920, 1080);
        // The two anchors are the button's lower and upper edge. For the first row they are y =
        // 130 and y = 100: 430 fits below, but 100 px above cannot hold 300.
        const QPoint above = below - QPoint(0, 30);
        QCOMPARE(int(Private::dropDownMenuType(available, below, above, 300)), expected);
    }

    // The button must notice that its menu was destroyed elsewhere: menu() turns null, a click
    // still reports clicked, and showMenu returns without having anything to open.
    void aDeletedMenuLeavesTheButtonWorking()
    {
        DropDownToolButton button(QIcon(QStringLiteral(":/qlumorawidgets/images/icons/Add_black.svg")));
        auto *menu = dropDownTestMenu();
        button.setMenu(menu);
        delete menu;
        QCOMPARE(button.menu(), nullptr);
        button.resize(60, 32);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicked.size(), 1);
        button.showMenu();
    }

    // A handler of clicked may delete the button. The code that runs after the signal must then
    // touch no member and must not open the menu.
    void aButtonDeletedByItsClickIsNotTouched()
    {
        auto *button = new PrimaryDropDownPushButton(QStringLiteral("Delete me"));
        std::unique_ptr<RoundMenu> menu(dropDownTestMenu());
        button->setMenu(menu.get());
        button->resize(120, 32);
        button->show();
        QVERIFY(QTest::qWaitForWindowExposed(button));
        // QPointer becomes null when the widget is destroyed, which lets the test ask about the
        // button after the click without dereferencing it.
        QPointer<QWidget> alive(button);
        connect(button, &QAbstractButton::clicked, button, [button] { delete button; });
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!alive);
        QVERIFY(!menu->isVisible());
    }

    // Pressing moves the chevron down by 2 px within 150 ms, and releasing lets it swing back to 0
    // over 500 ms. Both phases reuse one animation object, whose settings are read after each
    // event.
    void chevronDipsAndSpringsBack()
    {
        DropDownPushButton button(QStringLiteral("Choose"));
        button.resize(120, 32);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The lookup has no object name and takes the first matching child, so the property name
        // is compared before the animation is relied on.
        auto *animation = button.findChild<QPropertyAnimation *>();
        QVERIFY(animation);
        QCOMPARE(animation->propertyName(), QByteArray("arrowOffset"));
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(animation->duration(), 150);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutQuad);
        // Waits for the full dip before releasing. Releasing earlier would start the return from a
        // smaller offset, and the start value checked below would not be 2.
        QTRY_COMPARE_WITH_TIMEOUT(button.arrowOffset(), 2, 1000);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(animation->duration(), 500);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutElastic);
        QCOMPARE(animation->startValue().toInt(), 2);
        // An elastic curve overshoots and can pass through 0 several times, so the test waits for
        // the animation to stop and only then reads the offset.
        QTRY_COMPARE_WITH_TIMEOUT(animation->state(), QAbstractAnimation::Stopped, 1500);
        QCOMPARE(button.arrowOffset(), 0);
    }

    void chevronColours_data()
    {
        QTest::addColumn<bool>("primary");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("light grey") << false << int(Theme::Light) << QColor(QStringLiteral("#646464"));
        QTest::newRow("dark white") << false << int(Theme::Dark) << QColor(255, 255, 255);
        QTest::newRow("primary light white") << true << int(Theme::Light) << QColor(255, 255, 255);
        QTest::newRow("primary dark black") << true << int(Theme::Dark) << QColor(0, 0, 0);
    }
    // On a plain button the chevron contrasts with the theme, and on a primary button it is the
    // other way round: white in light, black in dark.
    void chevronColours()
    {
        QFETCH(bool, primary);
        QFETCH(int, theme);
        QFETCH(QColor, expected);
        ThemeManager::instance()->setTheme(Theme(theme));
        // On a transparent canvas anti-aliasing changes only the alpha, so the most opaque pixel
        // carries the glyph's exact colour.
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            Private::drawChevronIcon(&painter, QRectF(0, 0, 40, 40), primary, true);
        }
        // Begins fully transparent, so the first pixel with any ink replaces it. The strict
        // comparison keeps the first of several equally opaque pixels.
        QColor strongest(0, 0, 0, 0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (image.pixelColor(x, y).alpha() > strongest.alpha())
                    strongest = image.pixelColor(x, y);
        // Ensures that the glyph was drawn and that one pixel is nearly opaque, because the colour
        // of a faint pixel is too coarse to compare.
        QVERIFY(strongest.alpha() > 200);
        // The expected colours are opaque, so the leftover anti-aliasing alpha is removed before
        // comparing.
        strongest.setAlpha(255);
        QVERIFY2(LumoraQt::test::sameColor(strongest, expected, 3), qPrintable(LumoraQt::test::colorText(strongest)));
    }

    void toolIconMovesLeftOfTheChevron()
    {
        QPixmap square(16, 16);
        square.fill(Qt::red);
        DropDownToolButton button{QIcon(square)};
        button.resize(60, 32);
        // Centred, the icon would cover x 22 to 37; it starts at 12 instead.
        const QImage image = LumoraQt::test::renderWidget(&button);
        // A 16 px icon centred in 60 px starts at (60 - 16) / 2 = 22. Starting at 12 it covers x
        // 12 to 27, so both ends are red, while x = 30, which a centred icon would cover, is not.
        QVERIFY(LumoraQt::test::sameColor(image.pixelColor(12, 16), QColor(Qt::red)));
        QVERIFY(LumoraQt::test::sameColor(image.pixelColor(27, 16), QColor(Qt::red)));
        QVERIFY(!LumoraQt::test::sameColor(image.pixelColor(30, 16), QColor(Qt::red), 60));
    }

    void roles_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("role");
        QTest::newRow("push") << 0 << QStringLiteral("DropDownPushButton");
        QTest::newRow("tool") << 1 << QStringLiteral("DropDownToolButton");
        QTest::newRow("transparent push") << 2 << QStringLiteral("TransparentDropDownPushButton");
        QTest::newRow("transparent tool") << 3 << QStringLiteral("TransparentDropDownToolButton");
        QTest::newRow("primary push") << 4 << QStringLiteral("PrimaryDropDownPushButton");
        QTest::newRow("primary tool") << 5 << QStringLiteral("PrimaryDropDownToolButton");
    }
    // Reads the role and the offset by property name through a QWidget pointer, so the values have
    // to come from the meta-object of the concrete class.
    void roles()
    {
        QFETCH(int, which);
        QFETCH(QString, role);
        std::unique_ptr<QWidget> button;
        switch (which) {
        case 0: button = std::make_unique<DropDownPushButton>(); break;
        case 1: button = std::make_unique<DropDownToolButton>(); break;
        case 2: button = std::make_unique<TransparentDropDownPushButton>(); break;
        case 3: button = std::make_unique<TransparentDropDownToolButton>(); break;
        case 4: button = std::make_unique<PrimaryDropDownPushButton>(); break;
        default: button = std::make_unique<PrimaryDropDownToolButton>(); break;
        }
        QCOMPARE(button->property("lqw").toString(), role);
        QCOMPARE(button->property("arrowOffset").toInt(), 0);
    }

    // --- split buttons ---

    void splitHalvesReportTheirOwnClicks()
    {
        // Clicks each half in turn. The left half reports only clicked and leaves the menu closed;
        // the drop half reports only dropDownClicked and opens it.
        SplitPushButton split(QStringLiteral("Save 保存"));
        std::unique_ptr<RoundMenu> menu(dropDownTestMenu());
        split.setFlyout(menu.get());
        QCOMPARE(split.dropDownMenu(), menu.get());
        split.show();
        QVERIFY(QTest::qWaitForWindowExposed(&split));
        QCOMPARE(split.button()->objectName(), QStringLiteral("splitPushButton"));
        QCOMPARE(split.button()->height(), split.dropButton()->height());
        // Both signals go into one recorder, so comparing the whole list shows that the expected
        // signal came once and that the other one did not come at all.
        LumoraQt::test::SignalRecorder recorder;
        recorder.record(&split, &SplitPushButton::clicked);
        recorder.record(&split, &SplitWidgetBase::dropDownClicked);
        QTest::mouseClick(split.button(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("clicked")});
        QVERIFY(!menu->isVisible());
        recorder.clear();
        bool menuVisibleAtSignal = true;
        connect(&split, &SplitWidgetBase::dropDownClicked, this, [&] { menuVisibleAtSignal = menu->isVisible(); });
        QTest::mouseClick(split.dropButton(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(recorder.names(), QStringList{QStringLiteral("dropDownClicked")});
        QCOMPARE(menuVisibleAtSignal, false);
        QVERIFY(menu->isVisible());
        // The menu is measured against the whole control, not just against the narrow drop half
        // that opened it.
        QVERIFY(menu->view()->width() >= split.width());
        menu->close();
    }

    // The control is never shown, so the new width has to come from setText itself and not from a
    // later layout pass. Both halves must keep equal heights.
    void longerTextGrowsTheControl()
    {
        SplitPushButton split(QStringLiteral("A"));
        const int before = split.width();
        split.setText(QStringLiteral("A much longer text 一个更长的文字"));
        QVERIFY(split.width() > before);
        QCOMPARE(split.button()->height(), split.dropButton()->height());
    }

    void dropOpacityTables()
    {
        SplitDropButton plain;
        PrimarySplitDropButton primary;
        // Both objects are read through the base type, so the primary values have to come from the
        // object itself. The primary button starts opaque and fades on hover, whereas the plain
        // one starts faint and becomes opaque.
        const SplitDropButton *buttons[] = {&plain, &primary};
        QCOMPARE(buttons[0]->idleOpacity(), 0.63);
        QCOMPARE(buttons[0]->hoverOpacity(), 1.0);
        QCOMPARE(buttons[0]->pressedOpacity(), 0.5);
        QCOMPARE(buttons[1]->idleOpacity(), 1.0);
        QCOMPARE(buttons[1]->hoverOpacity(), 0.9);
        QCOMPARE(buttons[1]->pressedOpacity(), 0.7);
        QCOMPARE(plain.property("lqw").toString(), QStringLiteral("SplitDropButton"));
        QCOMPARE(primary.property("lqw").toString(), QStringLiteral("PrimarySplitDropButton"));
        PrimarySplitToolButton split;
        QVERIFY(qobject_cast<PrimarySplitDropButton *>(split.dropButton()));
        QCOMPARE(split.button()->objectName(), QStringLiteral("primarySplitToolButton"));
    }

    // Setting a custom icon in the middle of a bounce must put the offset back to 0 at once and
    // keep later presses from moving it.
    void customDropIconStopsTheBounce()
    {
        SplitDropButton drop;
        drop.resize(30, 32);
        drop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&drop));
        QTest::mousePress(&drop, Qt::LeftButton, {}, QPoint(5, 5));
        // Proves that the default chevron really moves, so the zeros checked further down are
        // caused by the custom icon.
        QTRY_VERIFY_WITH_TIMEOUT(drop.arrowOffset() > 0.5, 1000);
        drop.setDropIcon(QIcon(QStringLiteral(":/qlumorawidgets/images/icons/Add_black.svg")));
        QVERIFY(drop.hasCustomDropIcon());
        QCOMPARE(drop.arrowOffset(), 0.0);
        QTest::mouseRelease(&drop, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mousePress(&drop, Qt::LeftButton, {}, QPoint(5, 5));
        // Gives an animation started by the second press time to advance; an immediate check would
        // read 0 either way.
        QTest::qWait(60);
        QCOMPARE(drop.arrowOffset(), 0.0);
        QTest::mouseRelease(&drop, Qt::LeftButton, {}, QPoint(5, 5));
    }

    void replacingTheDropButton()
    {
        SplitToolButton split(QIcon(QStringLiteral(":/qlumorawidgets/images/icons/Add_black.svg")));
        split.show();
        QVERIFY(QTest::qWaitForWindowExposed(&split));
        QPointer<QToolButton> old = split.dropButton();
        // Passing the current button again must change nothing. Treating it as a replacement would
        // dispose of the button still in use.
        split.setDropButton(old);
        QCOMPARE(split.dropButton(), old.data());
        QSignalSpy dropClicks(&split, &SplitWidgetBase::dropDownClicked);

        // Replaced from inside its own clicked: deleted later, never under the running signal.
        auto *replacement = new ToolButton;
        connect(old, &QAbstractButton::clicked, &split, [&] { split.setDropButton(replacement); });
        QTest::mouseClick(old, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(split.dropButton(), replacement);
        QVERIFY(old);
        QVERIFY(!old->isVisible());
        // The test body does not return to an event loop here, so the pending deletion is
        // delivered by hand. Until then the old button exists but is hidden.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        // Drops anything the old button's click recorded, so the count of 1 belongs to the
        // replacement and shows that its clicks were wired up.
        dropClicks.clear();
        QTest::mouseClick(replacement, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(dropClicks.size(), 1);
        // A null button is ignored and the current one stays in place.
        split.setDropButton(nullptr);
        QCOMPARE(split.dropButton(), replacement);
    }
};

// The test class is declared in a .cpp file, so the moc output is included after it.
TMSL_TEST_MAIN(TstDropDownButton)
#include "tst_drop_down_button.moc"

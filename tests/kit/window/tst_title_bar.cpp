/*
 * Checks a window title bar from the outside: its layout and buttons, the area that counts as
 * caption, mouse gestures, tool tips and painted colours. Tests of static properties put a bar
 * into a plain QWidget, while tests of gestures and window states show a LumoraWidget and use the
 * bar it brings along. Window states, moves and language changes may reach the bar through queued
 * events, so those results are polled with QTRY macros. Where nothing may happen, a test waits
 * briefly first, so that a late reaction would still be caught.
 */
#include "kit/window/title_bar.h"
#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "kit/translator.h"
#include "kit/window/frameless_window_helper.h"
#include "kit/window/lumora_window.h"
#include "tests/kit/support/kit_test.h"
#include "tests/kit/window/shown_window.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QLayout>
#include <QLabel>
#include <QLocale>
#include <QTest>

using namespace LumoraQt;
using LumoraQt::test::showWindowAt;

namespace {

// The button as it paints with the mouse over it (and held down when asked).
QImage paintedButton(QAbstractButton *button, bool pressed)
{
    // The hover flag is set by hand, so the result does not depend on where the real cursor is.
    // setDown() changes only the look and emits no clicked(), so painting the close button closes
    // nothing.
    button->setAttribute(Qt::WA_UnderMouse, true);
    button->setDown(pressed);
    QImage image = test::renderPainted(button);
    // Both flags go back before the image is returned, because callers render the same buttons
    // again and expect them plain.
    button->setDown(false);
    button->setAttribute(Qt::WA_UnderMouse, false);
    return image;
}

} // namespace

class TstTitleBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before each test function, and for data-driven tests before each row.
    void init() { test::resetKit(); }

    void buildsTheBarAndItsButtons()
    {
        // The window is declared before the bar, so the bar is destroyed first and leaves its
        // parent. In the other order the window would delete a child that lives on the stack.
        QWidget window;
        LumoraTitleBar bar(&window);
        QCOMPARE(bar.height(), 48);
        QCOMPARE(bar.minimumHeight(), 48);
        QCOMPARE(bar.maximumHeight(), 48);
        QCOMPARE(bar.property("lqw").toString(), QStringLiteral("LumoraTitleBar"));
        QVERIFY(bar.testAttribute(Qt::WA_StyledBackground));
        QCOMPARE(bar.layout()->contentsMargins(), QMargins(16, 0, 0, 0));
        QCOMPARE(bar.iconLabel()->size(), QSize(18, 18));
        QCOMPARE(bar.titleLabel()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(bar.titleLabel()->contentsMargins(), QMargins(4, 0, 4, 0));
        QCOMPARE(bar.minimizeButton()->objectName(), QStringLiteral("MinimizeButton"));
        QCOMPARE(bar.maximizeButton()->objectName(), QStringLiteral("MaximizeButton"));
        QCOMPARE(bar.closeButton()->objectName(), QStringLiteral("CloseButton"));
        const QList<QAbstractButton *> buttons{bar.minimizeButton(), bar.maximizeButton(), bar.closeButton()};
        // Same order as the buttons above. Kind 2 is absent because the maximize button takes it
        // only while the window is maximized or full screen.
        const QList<int> kinds{0, 1, 3};
        for (int index = 0; index < buttons.size(); ++index) {
            QAbstractButton *button = buttons.at(index);
            QCOMPARE(button->size(), QSize(46, 32));
            QCOMPARE(button->sizeHint(), QSize(46, 32));
            QCOMPARE(button->minimumSizeHint(), QSize(46, 32));
            QCOMPARE(button->iconSize(), QSize(10, 10));
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            QCOMPARE(button->property("lqw").toString(), QStringLiteral("TitleBarButton"));
            QVERIFY(button->styleSheet().isEmpty());
            QCOMPARE(Private::titleBarButtonKind(button), kinds.at(index));
        }
        QCOMPARE(bar.maximizeButton()->property("windowMaximized").toBool(), false);
        QCOMPARE(bar.minimizeButton()->toolTip(), QStringLiteral("Minimize"));
        QCOMPARE(bar.maximizeButton()->toolTip(), QStringLiteral("Maximize"));
        QCOMPARE(bar.closeButton()->toolTip(), QStringLiteral("Close"));
    }

    void captionAreaIsEverythingButTheButtons()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Pump station"));
        window.setWindowIcon(LumoraQt::icon(LumoraIcon::Home));
        showWindowAt(window);
        // The window is already visible, and a child added to a visible parent stays hidden until
        // its own show(). Without that and the event processing after it, the geometries read
        // below might not be laid out yet.
        LumoraTitleBar bar(&window);
        // The width of 800 fixes the button positions: the close button is 46 wide, so it starts
        // at 800 - 46 = 754.
        bar.setGeometry(0, 0, 800, 48);
        bar.show();
        QCoreApplication::processEvents();
        QVERIFY(bar.isCaptionArea(QPoint(400, 30)));
        QVERIFY(bar.isCaptionArea(bar.iconLabel()->geometry().center()));
        QVERIFY(bar.isCaptionArea(bar.titleLabel()->geometry().center()));
        QVERIFY(!bar.isCaptionArea(bar.minimizeButton()->geometry().center()));
        QVERIFY(!bar.isCaptionArea(bar.maximizeButton()->geometry().center()));
        QVERIFY(!bar.isCaptionArea(bar.closeButton()->geometry().center()));
        // y = 60 is below the 48-pixel bar, so a point outside the bar is not caption either.
        QVERIFY(!bar.isCaptionArea(QPoint(400, 60)));
        // The buttons sit in the top 32 pixels at the right end.
        QCOMPARE(bar.closeButton()->geometry(), QRect(754, 0, 46, 32));
    }

    void followsTheWindowStateFromOutside()
    {
        LumoraWidget window;
        showWindowAt(window);
        LumoraTitleBar *bar = window.titleBar();
        // The state is changed on the window and not through the bar's button, so the bar has to
        // notice it by itself. Only the button kind is polled; tool tip and property must already
        // agree once the kind has changed.
        window.showMaximized();
        QTRY_COMPARE(Private::titleBarButtonKind(bar->maximizeButton()), 2);
        QCOMPARE(bar->maximizeButton()->toolTip(), QStringLiteral("Restore"));
        QCOMPARE(bar->maximizeButton()->property("windowMaximized").toBool(), true);
        window.showNormal();
        QTRY_COMPARE(Private::titleBarButtonKind(bar->maximizeButton()), 1);
        QCOMPARE(bar->maximizeButton()->toolTip(), QStringLiteral("Maximize"));
        QCOMPARE(bar->maximizeButton()->property("windowMaximized").toBool(), false);
        // Full screen shares kind 2 with the maximized state.
        window.showFullScreen();
        QTRY_COMPARE(Private::titleBarButtonKind(bar->maximizeButton()), 2);
    }

    void doubleClickOnTheCaptionToggles()
    {
        LumoraWidget window;
        showWindowAt(window);
        LumoraTitleBar *bar = window.titleBar();
        // The first double click lands on the title label and the second on the bare bar, so both
        // places have to toggle the state.
        QTest::mouseDClick(bar->titleLabel(), Qt::LeftButton);
        QTRY_VERIFY(window.isMaximized());
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(300, 30));
        QTRY_VERIFY(!window.isMaximized());
        QTest::mouseDClick(bar->minimizeButton(), Qt::LeftButton);
        // Polling for "not maximized" would succeed at once and prove nothing, so a wrong toggle
        // gets 20 ms to show up before the check.
        QTest::qWait(20);
        QVERIFY(!window.isMaximized());
        QTest::mouseDClick(bar, Qt::RightButton, {}, QPoint(300, 30));
        QTest::qWait(20);
        QVERIFY(!window.isMaximized());
    }

    void dragOnTheCaptionMovesTheWindowByHand()
    {
        LumoraWidget window;
        showWindowAt(window);
        LumoraTitleBar *bar = window.titleBar();
        const QPoint start = window.pos();
        // The drag goes from (300, 30) to (340, 50), so the window has to move by (40, 20).
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(300, 30));
        QTest::mouseMove(bar, QPoint(340, 50));
        QTRY_COMPARE(window.pos(), start + QPoint(40, 20));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(340, 50));
        // The button is up again, so this move must not drag the window any further.
        QTest::mouseMove(bar, QPoint(360, 50));
        QCOMPARE(window.pos(), start + QPoint(40, 20));
    }

    void systemMoveLeavesNoManualDrag()
    {
        // The hook claims that the system has taken over the move, yet nothing really moves the
        // window. If the position changes all the same, the bar has started its own drag on top.
        Private::setWindowSystemHooks({{}, [](QWindow *) { return true; }, {}});
        LumoraWidget window;
        showWindowAt(window);
        LumoraTitleBar *bar = window.titleBar();
        const QPoint start = window.pos();
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(300, 30));
        QTest::mouseMove(bar, QPoint(340, 50));
        QTest::qWait(20);
        QCOMPARE(window.pos(), start);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(340, 50));
        // The hooks are not tied to this window, so they are emptied before later tests that
        // expect a drag by hand.
        Private::setWindowSystemHooks({});
    }

    void pressOnTheTitleOfAMaximisedWindowDoesNotMoveIt()
    {
        LumoraWidget window;
        showWindowAt(window);
        window.showMaximized();
        QTRY_VERIFY(window.isMaximized());
        // The maximized flag can change before the geometry does. Taking the start position too
        // early would make the move caused by maximizing look like a drag.
        QTRY_COMPARE(window.pos(), QPoint(0, 0));
        const QPoint start = window.pos();
        LumoraTitleBar *bar = window.titleBar();
        const QPoint title = bar->titleLabel()->geometry().center();
        QTest::mousePress(bar, Qt::LeftButton, {}, title);
        QTest::mouseMove(bar, title + QPoint(50, 50));
        QTest::qWait(20);
        QCOMPARE(window.pos(), start);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, title + QPoint(50, 50));
    }

    void reparentingFollowsTheNewWindowOnly()
    {
        QWidget first;
        first.setWindowTitle(QStringLiteral("First"));
        QWidget second;
        second.setWindowTitle(QStringLiteral("Second"));
        // Allocated on the heap because ownership passes from one window to the other. The second
        // window is destroyed first and deletes the bar with it.
        auto *bar = new LumoraTitleBar(&first);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("First"));
        QCOMPARE(bar->followedWindow(), &first);
        // setParent() delivers the parent change synchronously, so the followed window and title
        // can be compared without waiting.
        bar->setParent(&second);
        QCOMPARE(bar->followedWindow(), &second);
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Second"));
        // Changes of the old window must no longer reach the bar, neither this title nor the
        // maximized state set below.
        first.setWindowTitle(QStringLiteral("First again"));
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Second"));
        second.setWindowTitle(QStringLiteral("Second again"));
        QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Second again"));
        first.setWindowState(Qt::WindowMaximized);
        QCOMPARE(Private::titleBarButtonKind(bar->maximizeButton()), 1);
        // No value is compared here; the icon change and the events it posts only have to run
        // through with the bar in its new window.
        second.setWindowIcon(LumoraQt::icon(LumoraIcon::Home));
        QCoreApplication::processEvents();
    }

    void aBarWithoutWindowDoesNothing()
    {
        LumoraTitleBar bar;
        QCOMPARE(bar.followedWindow(), nullptr);
        // With no window to act on, these calls have to return without effect, and the button
        // keeps its kind for a normal window.
        bar.toggleMaximized();
        bar.minimizeButton()->click();
        bar.closeButton()->click();
        QCOMPARE(Private::titleBarButtonKind(bar.maximizeButton()), 1);
        QVERIFY(!bar.isMaximized());
    }

    void titlesAreShownAsPlainText()
    {
        QWidget window;
        // A QLabel left at its automatic text format would take this title for markup and show a
        // single bold x.
        window.setWindowTitle(QStringLiteral("<b>x</b>"));
        LumoraTitleBar bar(&window);
        QCOMPARE(bar.titleLabel()->text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(bar.titleLabel()->textFormat(), Qt::PlainText);
        // Eight characters wide, not one bold letter.
        QVERIFY(bar.titleLabel()->sizeHint().width() > bar.titleLabel()->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 4);
    }

    void toolTipsAreTranslated_data()
    {
        // QTest runs the test once for each row; values are streamed in the order in which the
        // columns are added.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("minimize");
        QTest::addColumn<QString>("maximize");
        QTest::addColumn<QString>("restore");
        QTest::addColumn<QString>("close");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN") << QStringLiteral("最小化") << QStringLiteral("最大化")
                               << QStringLiteral("还原") << QStringLiteral("关闭");
        QTest::newRow("zh_HK") << QStringLiteral("zh_HK") << QStringLiteral("最小化") << QStringLiteral("最大化")
                               << QStringLiteral("還原") << QStringLiteral("關閉");
    }
    void toolTipsAreTranslated()
    {
        QFETCH(QString, locale);
        QFETCH(QString, minimize);
        QFETCH(QString, maximize);
        QFETCH(QString, restore);
        QFETCH(QString, close);
        // The window exists before the translator is installed, so the translated texts can only
        // come from an update of the living bar, not from its construction.
        LumoraWidget window;
        showWindowAt(window);
        LumoraTitleBar *bar = window.titleBar();
        LumoraTranslator *translator = installLumoraTranslator(qApp, QLocale(locale));
        QVERIFY(translator);
        // Installing the translator sends LanguageChange to every widget.
        QTRY_COMPARE(bar->minimizeButton()->toolTip(), minimize);
        QCOMPARE(bar->maximizeButton()->toolTip(), maximize);
        QCOMPARE(bar->closeButton()->toolTip(), close);
        // The restore text appears only in the maximized state, so the window is maximized while
        // the translator is still installed.
        window.showMaximized();
        QTRY_COMPARE(bar->maximizeButton()->toolTip(), restore);
        // Removing the translator sends another language change, which has to bring the English
        // texts back. The window is still maximized, hence "Restore" and not "Maximize" at the
        // end.
        QCoreApplication::removeTranslator(translator);
        delete translator;
        QTRY_COMPARE(bar->closeButton()->toolTip(), QStringLiteral("Close"));
        QCOMPARE(bar->maximizeButton()->toolTip(), QStringLiteral("Restore"));
    }

    void buttonsPaintTheirStates_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(Theme::Light);
        QTest::newRow("dark") << int(Theme::Dark);
    }
    void buttonsPaintTheirStates()
    {
        QFETCH(int, theme);
        // Set before the bar is created, so the buttons are built and painted under the theme of
        // this row.
        ThemeManager::instance()->setTheme(Theme(theme));
        const bool dark = Theme(theme) == Theme::Dark;
        QWidget window;
        LumoraTitleBar bar(&window);
        bar.resize(800, 48);

        // Pixel (2, 2) lies in the corner of the button, clear of the icon, so it shows the bare
        // background. The close button uses the same red in both themes.
        QImage close = paintedButton(bar.closeButton(), false);
        QVERIFY2(test::sameColor(close.pixelColor(2, 2), QColor(232, 17, 35)), qPrintable(test::colorText(close.pixelColor(2, 2))));
        // The thin 10-pixel cross covers few pixels fully; its brightest pixel is far from the red.
        int brightest = 0;
        // The 10x10 icon is centred in the 46x32 button: (46 - 10) / 2 = 18 and (32 - 10) / 2 =
        // 11. Green separates the cross from the background, whose green value is only 17.
        for (int x = 18; x < 28; ++x)
            for (int y = 11; y < 21; ++y)
                brightest = qMax(brightest, close.pixelColor(x, y).green());
        QVERIFY2(brightest > 150, qPrintable(QString::number(brightest)));
        close = paintedButton(bar.closeButton(), true);
        QVERIFY(test::sameColor(close.pixelColor(2, 2), QColor(241, 112, 122)));

        const QImage minimize = paintedButton(bar.minimizeButton(), false);
        // The other buttons get a translucent layer, white on dark and black on light. Its alpha
        // is 26 of 255 (about 10%) under the mouse and 51 (20%) when held down.
        const QColor expected = dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
        QVERIFY2(test::sameColor(minimize.pixelColor(2, 2), expected), qPrintable(test::colorText(minimize.pixelColor(2, 2))));
        const QImage held = paintedButton(bar.maximizeButton(), true);
        QVERIFY(test::sameColor(held.pixelColor(2, 2), dark ? QColor(255, 255, 255, 51) : QColor(0, 0, 0, 51)));

        // Pressed without hover and plain: nothing behind the icon.
        bar.closeButton()->setDown(true);
        // Being held down alone paints no background; the pressed colour also needs the mouse over
        // the button.
        QCOMPARE(test::renderPainted(bar.closeButton()).pixelColor(2, 2).alpha(), 0);
        bar.closeButton()->setDown(false);
        QCOMPARE(test::renderPainted(bar.minimizeButton()).pixelColor(2, 2).alpha(), 0);
    }
};

TMSL_TEST_MAIN(TstTitleBar)
#include "tst_title_bar.moc"

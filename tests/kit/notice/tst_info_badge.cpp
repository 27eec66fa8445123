/*
 * Covers text, dot and icon badges together with the manager that keeps a badge placed on a target
 * widget. The badge tests compare the reported colours and sizes with rendered pixels, in the
 * light and the dark theme. The manager tests move, resize, hide and delete the target and check
 * that the badge follows, and that invalid targets, positions and names change nothing. Theme and
 * accent colour are application-wide, so the colour tests rely on the kit reset that runs before
 * each of them.
 */
#include "kit/color.h"
#include "kit/notice/info_badge.h"
#include "kit/notice/info_badge_manager.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

class TstInfoBadge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Several tests switch to the dark theme or set an accent colour. The next one expects light
    // colours without choosing the theme itself, so the reset has to come first.
    void init() { LumoraQt::test::resetKit(); }

    void levelColours_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("Info") << 0 << "Info" << QColor(138, 138, 138) << QColor(157, 157, 157);
        QTest::newRow("Success") << 1 << "Success" << QColor(15, 123, 15) << QColor(108, 203, 95);
        QTest::newRow("Warning") << 3 << "Warning" << QColor(157, 93, 0) << QColor(255, 244, 206);
        QTest::newRow("Error") << 4 << "Error" << QColor(196, 43, 28) << QColor(255, 153, 164);
        // An invalid QColor in a row stands for the accent colour, which is not fixed and is
        // looked up when the test runs.
        QTest::newRow("Attention") << 2 << "Attention" << QColor() << QColor();
        // A level outside the enum reports the token Info, yet it is filled with the accent colour
        // and not with the grey of Info.
        QTest::newRow("outside") << 9 << "Info" << QColor() << QColor();
    }

    void levelColours()
    {
        QFETCH(int, level);
        QFETCH(QString, token);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        // An accent of the test's own keeps the accent rows apart from the fixed level colours.
        ThemeManager::instance()->setAccentColor(QColor(200, 0, 100));
        InfoBadge badge(QStringLiteral("42"), static_cast<InfoLevel>(level));
        QCOMPARE(badge.property("level").toString(), token);
        QCOMPARE(badge.property("lqw").toString(), QStringLiteral("InfoBadge"));
        QCOMPARE(badge.backgroundColor(), light.isValid() ? light : themeColor());
        badge.resize(30, 16);
        // The badge is 16 px high, so this pixel lies at half height near the left end, where the
        // fill has to show and not the digits. The tolerance of 3 allows for small differences in
        // rendering.
        QColor pixel = LumoraQt::test::renderPainted(&badge).pixelColor(3, 8);
        QVERIFY2(sameColor(pixel, badge.backgroundColor(), 3), qPrintable(colorText(pixel)));
        ThemeManager::instance()->setTheme(Theme::Dark);
        // themeColor() is read again after the switch, so the accent rows compare with the accent
        // as it is in the dark theme.
        QCOMPARE(badge.backgroundColor(), dark.isValid() ? dark : themeColor());
    }

    void newBadgeIsAttention()
    {
        InfoBadge badge;
        QCOMPARE(badge.level(), InfoLevel::Attention);
        QCOMPARE(badge.property("level").toString(), QStringLiteral("Attention"));
        QCOMPARE(badge.backgroundColor(), themeColor());
        // Mouse events pass through the badge, so it does not block clicks on the widget it
        // covers.
        QVERIFY(badge.testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(badge.font().pixelSize(), 11);
        QSignalSpy changed(&badge, &InfoBadge::levelChanged);
        // Setting the level the badge already has emits nothing; only the real change to Error
        // below counts.
        badge.setLevel(InfoLevel::Attention);
        QCOMPARE(changed.count(), 0);
        badge.setLevel(InfoLevel::Error);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(badge.property("level").toString(), QStringLiteral("Error"));
    }

    void customColoursWinInBothThemes()
    {
        InfoBadge badge(QStringLiteral("1"), InfoLevel::Error);
        // With no valid dark colour, the light custom colour serves both themes, so red is still
        // expected after the switch to dark.
        badge.setCustomBackgroundColor(Qt::red, QColor());
        QCOMPARE(badge.backgroundColor(), QColor(Qt::red));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(badge.backgroundColor(), QColor(Qt::red));
        badge.setDarkBackgroundColor(Qt::blue);
        QCOMPARE(badge.backgroundColor(), QColor(Qt::blue));
        // Clearing the light colour switches the custom colours off as a whole: blue is still set
        // for dark, but the badge falls back to the dark colour of Error.
        badge.setLightBackgroundColor(QColor());
        QCOMPARE(badge.backgroundColor(), QColor(255, 153, 164));
    }

    void factoriesSetTextAndLevel()
    {
        QWidget parent;
        // Without a target no manager is made, even though a position is given; the badge then
        // stays wherever its owner puts it.
        InfoBadge *count = InfoBadge::info(42, &parent, nullptr, InfoBadgePosition::Right);
        QCOMPARE(count->text(), QStringLiteral("42"));
        QCOMPARE(count->level(), InfoLevel::Info);
        QVERIFY(!count->manager());
        QCOMPARE(InfoBadge::attension(QStringLiteral("n"), &parent)->level(), InfoLevel::Attention);
        QCOMPARE(InfoBadge::error(3, &parent)->level(), InfoLevel::Error);
        InfoBadge *custom = InfoBadge::custom(QStringLiteral("c"), Qt::green, Qt::blue, &parent);
        // Custom badges keep the level Info; their look comes from the two colours passed in, not
        // from the level.
        QCOMPARE(custom->level(), InfoLevel::Info);
        QCOMPARE(custom->lightBackgroundColor(), QColor(Qt::green));

        DotInfoBadge *dot = DotInfoBadge::warning(&parent);
        QCOMPARE(dot->level(), InfoLevel::Warning);
        QCOMPARE(dot->size(), QSize(4, 4));
        QVERIFY(dot->text().isEmpty());
        QCOMPARE(dot->property("lqw").toString(), QStringLiteral("DotInfoBadge"));
        QImage disc = LumoraQt::test::renderPainted(dot);
        QVERIFY(sameColor(disc.pixelColor(2, 2), QColor(157, 93, 0), 3));
        // The corner pixel of the 4 by 4 dot must not be opaque while its middle has the full
        // colour, which tells a disc from a filled square.
        QCOMPARE(disc.pixelColor(0, 0).alpha() < 255, true);

        IconInfoBadge *icon = IconInfoBadge::success(LumoraIcon::Accept, &parent);
        QCOMPARE(icon->level(), InfoLevel::Success);
        QCOMPARE(icon->size(), QSize(16, 16));
        QCOMPARE(icon->iconSize(), QSize(8, 8));
        QCOMPARE(IconInfoBadge(&parent).property("lqw").toString(), QStringLiteral("IconInfoBadge"));
        IconInfoBadge *customIcon = IconInfoBadge::custom(LumoraIcon::Accept, Qt::red, Qt::blue, &parent);
        QCOMPARE(customIcon->backgroundColor(), QColor(Qt::red));
    }

    void iconBadgeSettersKeepTheirRules()
    {
        IconInfoBadge badge;
        QSignalSpy changed(&badge, &IconInfoBadge::iconChanged);
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::white);
        const QIcon icon(pixmap);
        badge.setIcon(icon);
        badge.setIcon(icon);
        // Setting an equal QIcon a second time is recognised and emits nothing.
        QCOMPARE(changed.count(), 1);
        badge.setIcon(LumoraIcon::Accept);
        badge.setIcon(LumoraIcon::Accept);
        // An icon given as a LumoraIcon is not compared with the current one: both calls emit,
        // which takes the count from 1 to 3.
        QCOMPARE(changed.count(), 3);
        // Each side is raised to at least 1 px, so neither zero nor a negative number reaches the
        // drawing code.
        badge.setIconSize(QSize(0, -5));
        QCOMPARE(badge.iconSize(), QSize(1, 1));
    }

    void iconIsDrawnInTheBadge()
    {
        IconInfoBadge badge(QIcon(), InfoLevel::Error);
        QPixmap pixmap(30, 30);
        pixmap.fill(Qt::white);
        badge.setIcon(QIcon(pixmap));
        // The icon asks for 30 px in a badge of 16 px. White at x 1 then shows that it is scaled
        // to the full badge, not drawn at a smaller size in the middle.
        badge.setIconSize(QSize(30, 30));
        const QImage image = LumoraQt::test::renderPainted(&badge);
        // An icon larger than the badge is drawn in the badge's size.
        QVERIFY(sameColor(image.pixelColor(8, 8), Qt::white, 3));
        QVERIFY(sameColor(image.pixelColor(1, 8), Qt::white, 3));
        // A centred 4 px icon covers 6 to 9 on both axes of the 16 px badge, so (8, 8) is white
        // while (3, 8) shows the fill.
        badge.setIconSize(QSize(4, 4));
        const QImage small = LumoraQt::test::renderPainted(&badge);
        QVERIFY(sameColor(small.pixelColor(8, 8), Qt::white, 3));
        QVERIFY2(sameColor(small.pixelColor(3, 8), QColor(196, 43, 28), 3), qPrintable(colorText(small.pixelColor(3, 8))));
    }

    void positionsFollowTheTarget_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QPoint>("expected");
        // The target spans x 100 to 179 and y 50 to 79, as QRect::right() and bottom() are one
        // less than position plus size. A 16 px badge centred on the top right corner thus sits at
        // 179 - 8 = 171 and 50 - 8 = 42.
        QTest::newRow("TopRight") << 0 << QPoint(171, 42);
        QTest::newRow("BottomRight") << 1 << QPoint(171, 71);
        // The vertical centre of the target is (50 + 79) / 2 = 64 in integers, which gives y = 64
        // - 8 = 56.
        QTest::newRow("Right") << 2 << QPoint(171, 56);
        QTest::newRow("TopLeft") << 3 << QPoint(92, 42);
        QTest::newRow("Left") << 4 << QPoint(92, 56);
        QTest::newRow("BottomLeft") << 5 << QPoint(92, 71);
        // This position keeps the badge inside the target: from x 153 its 16 px end at 168, short
        // of the right edge at 179.
        QTest::newRow("NavigationItem") << 6 << QPoint(153, 56);
    }

    void positionsFollowTheTarget()
    {
        QFETCH(int, position);
        QFETCH(QPoint, expected);
        QWidget window;
        window.resize(400, 300);
        auto *target = new QPushButton(&window);
        target->setGeometry(100, 50, 80, 30);
        window.show();
        auto *badge = new IconInfoBadge(&window);
        InfoBadgeManager::attach(badge, target, static_cast<InfoBadgePosition>(position));
        QVERIFY(badge->manager());
        QCOMPARE(badge->parentWidget(), &window);
        QCOMPARE(badge->pos(), expected);
        target->move(110, 70);
        // The new position is checked without running the event loop, because a visible widget
        // gets its move event at once.
        QCOMPARE(badge->pos(), expected + QPoint(10, 20));
        target->resize(100, 30);
        // Only y is compared for all rows. The target grew by 20 px in width, which shifts x for
        // badges tied to the right edge but not for those on the left.
        QCOMPARE(badge->pos().y(), expected.y() + 20);
        QVERIFY(badge->isVisible());
        // The badge is a child of the window, so it outlives its target. It is hidden instead, and
        // its manager stays usable and answers with (0, 0).
        delete target;
        QVERIFY(badge->isHidden());
        QCOMPARE(badge->manager()->position(), QPoint(0, 0));
    }

    void navigationBadgeFollowsTheItemsVisibility()
    {
        QWidget window;
        auto *target = new QWidget(&window);
        target->setGeometry(0, 0, 100, 36);
        window.show();
        InfoBadge *badge = InfoBadge::info(3, &window, target, InfoBadgePosition::NavigationItem);
        QVERIFY(badge->isVisible());
        target->hide();
        // The result is dropped: after the hide, the badge is read only once position() has run.
        // The show below is followed by no such call.
        badge->manager()->position();
        QVERIFY(!badge->isVisible());
        target->show();
        QVERIFY(badge->isVisible());
    }

    void reattachingRetiresTheOldManager()
    {
        QWidget window;
        auto *first = new QWidget(&window);
        first->setGeometry(0, 0, 50, 20);
        auto *second = new QWidget(&window);
        second->setGeometry(200, 100, 50, 20);
        window.show();
        DotInfoBadge *badge = DotInfoBadge::error(&window, first, InfoBadgePosition::TopRight);
        // QPointer turns null when the object is destroyed, so it can show later that the old
        // manager is really gone.
        QPointer<InfoBadgeManager> old = badge->manager();
        QVERIFY(old);
        InfoBadgeManager::attach(badge, second, InfoBadgePosition::TopLeft);
        QVERIFY(badge->manager() != old);
        const QPoint placed = badge->pos();
        // This move comes before the old manager is destroyed: it must stop steering the badge at
        // the moment of replacement, not only at its deletion.
        first->move(10, 10);
        QCOMPARE(badge->pos(), placed);
        // No event loop is running here, so the deferred deletion is delivered by hand; until then
        // the old manager still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
    }

    void badTargetsAndPositionsLeaveTheBadge()
    {
        QWidget window;
        auto *target = new QWidget(&window);
        // The badge is declared after its parent window and so is destroyed first. It leaves the
        // window's child list then, and the window does not delete it a second time.
        InfoBadge badge(QStringLiteral("7"), InfoLevel::Info, &window);
        badge.move(3, 4);
        // attach() returns the badge it was given even when it cannot attach it, so a null target
        // gives back the badge and a null badge gives back null.
        QCOMPARE(InfoBadgeManager::attach(&badge, nullptr, InfoBadgePosition::TopRight), &badge);
        QCOMPARE(InfoBadgeManager::attach(nullptr, target, InfoBadgePosition::TopRight), nullptr);
        // Real positions run from 0 to 6, so 7 is the first value past the end and -1 below is the
        // last one before the start.
        InfoBadgeManager::attach(&badge, target, static_cast<InfoBadgePosition>(7));
        QCOMPARE(badge.pos(), QPoint(3, 4));
        QVERIFY(!badge.manager());
        QVERIFY(!InfoBadgeManager::make(static_cast<InfoBadgePosition>(-1), target, &badge));
    }

    void namesRegisterOnlyForRealPositions()
    {
        QVERIFY(InfoBadgeManager::registeredNames().isEmpty());
        // An empty name and a position outside the enum are both ignored, so the list of names
        // must still be empty afterwards.
        InfoBadgeManager::registerManager(InfoBadgePosition::TopRight, QString());
        InfoBadgeManager::registerManager(static_cast<InfoBadgePosition>(7), QStringLiteral("far"));
        QVERIFY(InfoBadgeManager::registeredNames().isEmpty());
        QWidget window;
        auto *target = new QWidget(&window);
        target->setGeometry(100, 50, 80, 30);
        auto *badge = new IconInfoBadge(&window);
        // The name is looked up when make() is called: the same call gives null before the
        // registration and a manager after it.
        QVERIFY(!InfoBadgeManager::make(QStringLiteral("corner"), target, badge));
        InfoBadgeManager::registerManager(InfoBadgePosition::TopRight, QStringLiteral("corner"));
        QCOMPARE(InfoBadgeManager::registeredNames(), QStringList{QStringLiteral("corner")});
        InfoBadgeManager *manager = InfoBadgeManager::make(QStringLiteral("corner"), target, badge);
        QVERIFY(manager);
        // The target has the same geometry as in the position test, so the name must lead to the
        // same point as TopRight there. The window need not be shown for this.
        QCOMPARE(manager->position(), QPoint(171, 42));
    }

    // A badge measures itself against its sheet only once polished, also one built hidden and
    // shown later: it then looks and measures as after a style change and a full repolish.
    void badgesMeasureAsAfterAStyleChange_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("builtHidden");
        // Two themes times two ways of building give four rows, each with its own name so that a
        // failure points to one combination.
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            for (const bool builtHidden : {false, true})
                QTest::addRow("%s%s", theme == Theme::Dark ? "dark" : "light", builtHidden ? ", built hidden" : "")
                    << int(theme) << builtHidden;
        }
    }
    void badgesMeasureAsAfterAStyleChange()
    {
        QFETCH(int, theme);
        QFETCH(bool, builtHidden);
        ThemeManager::instance()->setTheme(Theme(theme));
        QWidget window;
        auto *badge = new InfoBadge(QStringLiteral("12.5 ℃"), InfoLevel::Success, &window);
        // Margin and minimum height are set before the badge is first shown, so the comparison
        // also covers whether they survive the later style change.
        badge->setMargin(3);
        badge->setMinimumHeight(22);
        // An explicitly hidden child is not shown along with its window. Its first show, and with
        // it the polish, then only comes with badge->show().
        if (builtHidden)
            badge->hide();
        window.show();
        QCoreApplication::processEvents();
        badge->show();
        badge->adjustSize();
        // Size and image are taken before the style change; both serve as the reference for the
        // values read after it.
        const QSize hint = badge->sizeHint();
        const QImage built = LumoraQt::test::renderWidget(badge);
        // sendEvent() delivers at once and does not take ownership, so the event can live on the
        // stack.
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(badge, &styleChange);
        QCOMPARE(LumoraQt::test::renderFullyRepolished(badge), built);
        QCOMPARE(badge->sizeHint(), hint);
    }
};

TMSL_TEST_MAIN(TstInfoBadge)
#include "tst_info_badge.moc"

/*
 * Tests teaching tips on three levels: helpers in Private that compute position, outline and text
 * widths from plain numbers, the view that holds icon, texts, image and close button, and live
 * tips that follow a target, fade and close. The helper tests need no window and run mostly from
 * data tables. The live tests show a target first, then wait with QTRY, because moves, fades and
 * deletions finish in the event loop. Tips that delete themselves are held in a QPointer, which
 * turns null once they are gone. The theme sits in a process-wide ThemeManager, so init resets the
 * kit before each test.
 */
#include "kit/button/button.h"
#include "kit/flyout/flyout_view.h"
#include "kit/label/icon_widget.h"
#include "kit/label/image_label.h"
#include "kit/teaching/teaching_tip.h"
#include "kit/theme.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;
using Tail = LumoraQt::TeachingTipTailPosition;

// Lets the enum travel through addColumn and QFETCH as a column type of its own. The macro has to
// stand at global scope, which is why the name is fully qualified and it precedes the anonymous
// namespace.
Q_DECLARE_METATYPE(LumoraQt::TeachingTipImagePosition)

namespace {

// Gives a non-null picture without reading a file, so the image tests do not depend on resources.
// It is twice as wide as high and fully opaque.
QImage teachingBanner()
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(QColor(0, 120, 200));
    return image;
}

} // namespace

class TstTeachingTip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this before each test function and again before each data row, so a theme set by
    // one row does not carry over to the next.
    void init() { LumoraQt::test::resetKit(); }

    // The tail names the side of the tip that carries the arrow, so a Top tail puts the tip below
    // its target. For the Top row x = 200 + 50 - 240 / 2 = 130 and y = 300 + 30 - 8 = 322: the tip
    // overlaps the target by its top margin.
    void placementByTail_data()
    {
        QTest::addColumn<int>("tail");
        QTest::addColumn<QPoint>("expected");
        // Target 100 x 30 at (200, 300); tip hint 240 x 120, view hint height 80; margins 15, 8, 15, 20.
        QTest::newRow("Top") << 0 << QPoint(130, 322);
        // Above the target the bottom margin is the overlap: 300 - 120 + 20 = 200.
        QTest::newRow("Bottom") << 1 << QPoint(130, 200);
        // To the right of the target x = 200 + 100 - 15 = 285. The vertical centring uses the
        // view's height, not the tip's: 300 + 15 - 80 / 2 - 8 = 267. Using the hint's 120 would
        // give another result.
        QTest::newRow("Left") << 2 << QPoint(285, 267);
        // x = 200 - 240 + 15 = -25. A negative value is expected here since the test passes an
        // empty screen rectangle.
        QTest::newRow("Right") << 3 << QPoint(-25, 267);
        // Corner tails align edges instead of centres. TopLeft starts at the target's left edge
        // less the margin, 200 - 15 = 185; TopRight ends at its right edge plus the margin, 300 -
        // 240 + 15 = 75.
        QTest::newRow("TopLeft") << 4 << QPoint(185, 322);
        QTest::newRow("TopRight") << 5 << QPoint(75, 322);
        QTest::newRow("BottomLeft") << 6 << QPoint(185, 200);
        QTest::newRow("BottomRight") << 7 << QPoint(75, 200);
        // The side tails align the same way vertically: LeftTop gives 300 - 8 = 292, LeftBottom
        // gives 330 - 120 + 20 = 230.
        QTest::newRow("LeftTop") << 8 << QPoint(285, 292);
        QTest::newRow("LeftBottom") << 9 << QPoint(285, 230);
        QTest::newRow("RightTop") << 10 << QPoint(-25, 292);
        QTest::newRow("RightBottom") << 11 << QPoint(-25, 230);
        // Without a tail the tip is centred like Top but sits clear of the target: 330 + 8 = 338,
        // so the 8 is added rather than taken off.
        QTest::newRow("None") << 12 << QPoint(130, 338);
        QTest::newRow("13 placed like None") << 13 << QPoint(130, 338);
    }
    void placementByTail()
    {
        QFETCH(int, tail);
        QFETCH(QPoint, expected);
        // The empty QRect at the end switches the clamping to a screen off, so the rows check the
        // bare arithmetic. Tail(tail) also lets the table pass 13, which has no enumerator of its
        // own in these tests.
        const QPoint at = Private::teachingTipPosition(Tail(tail), QRect(200, 300, 100, 30), QSize(240, 120), 80,
                                                       QMargins(15, 8, 15, 20), QRect());
        QCOMPARE(at, expected);
    }

    // Each row uses a Top tail, so the unclamped place is centred below the target, and the tip is
    // then pushed back inside the 1000 x 700 screen.
    void placementStaysOnTheScreen_data()
    {
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QSize>("hint");
        QTest::addColumn<QPoint>("expected");
        const QRect screen(0, 0, 1000, 700);
        // Centred, x would be 10 - 120 = -110, and it is raised to 0. The y of 320 - 8 = 312
        // already fits and stays.
        QTest::newRow("off the left") << QRect(0, 300, 20, 20) << QSize(240, 120) << QPoint(0, 312);
        // 990 - 120 = 870 would end at 1110, so x drops to 1000 - 240 = 760.
        QTest::newRow("off the right") << QRect(980, 300, 20, 20) << QSize(240, 120) << QPoint(760, 312);
        // 700 - 8 = 692 would leave the screen, so y becomes 700 - 120 = 580, even though the tip
        // then covers its target.
        QTest::newRow("off the bottom") << QRect(400, 690, 20, 10) << QSize(240, 120) << QPoint(290, 580);
        // No x fits here: the right limit is 1000 - 1200 = -200 and the left one is 0. The left
        // limit wins, so the start of the tip remains visible. Applying the two limits in the
        // opposite order would return -200.
        QTest::newRow("wider than the screen") << QRect(400, 300, 20, 20) << QSize(1200, 120) << QPoint(0, 312);
    }
    void placementStaysOnTheScreen()
    {
        QFETCH(QRect, target);
        QFETCH(QSize, hint);
        QFETCH(QPoint, expected);
        QCOMPARE(Private::teachingTipPosition(Tail::Top, target, hint, 80, QMargins(15, 8, 15, 20),
                                              QRect(0, 0, 1000, 700)),
                 expected);
    }

    void tailNames()
    {
        QCOMPARE(Private::teachingTipTailName(Tail::TopLeft), QStringLiteral("TopLeft"));
        QCOMPARE(Private::teachingTipTailName(Tail::None), QStringLiteral("None"));
        QCOMPARE(Private::teachingTipTailName(Tail(13)), QStringLiteral("Bottom"));
        // Drawn like None, though its name reads Bottom.
        const QSizeF size(200, 100);
        QCOMPARE(Private::teachingTipBubblePath(Tail(13), size), Private::teachingTipBubblePath(Tail::None, size));
        // Gives the comparison above its weight: it would also pass if each tail produced the same
        // path.
        QVERIFY(Private::teachingTipBubblePath(Tail::Bottom, size) != Private::teachingTipBubblePath(Tail::None, size));
    }

    // Each row takes two points in the strip that the tail occupies, one at the arrow's end and
    // one beside it. The outline has to contain the first and leave out the second, so neither a
    // missing tail nor a body that fills the strip can pass.
    void tailPointsOutOfTheBody_data()
    {
        QTest::addColumn<int>("tail");
        QTest::addColumn<QPointF>("tip");
        QTest::addColumn<QPointF>("outside"); // a point the body alone would not cover
        // In a 200 x 100 bubble a Top arrow ends near y = 0 at half the width, so (100, 1.5) is
        // inside while (60, 4) lies beside the arrow.
        QTest::newRow("Top") << 0 << QPointF(100, 1.5) << QPointF(60, 4);
        QTest::newRow("Bottom") << 1 << QPointF(100, 98.5) << QPointF(60, 96);
        QTest::newRow("Left") << 2 << QPointF(1.5, 50) << QPointF(4, 30);
        // For the corner tails the arrow keeps a fixed distance from the corner: here its end is
        // at y = 17, and y = 60 on the same edge is already bare.
        QTest::newRow("RightTop") << 10 << QPointF(198.5, 17) << QPointF(196, 60);
        QTest::newRow("BottomLeft") << 6 << QPointF(27, 98.5) << QPointF(100, 96);
    }
    void tailPointsOutOfTheBody()
    {
        QFETCH(int, tail);
        QFETCH(QPointF, tip);
        QFETCH(QPointF, outside);
        const QPainterPath path = Private::teachingTipBubblePath(Tail(tail), QSizeF(200, 100));
        QVERIFY(path.contains(tip));
        QVERIFY(!path.contains(outside));
        QVERIFY(path.contains(QPointF(100, 50)));
    }

    void viewIconColumnAndWrapping()
    {
        TeachingTipView view(QStringLiteral("Title"), QStringLiteral("Content"));
        // The view is not shown in this test, so isVisible would be false for each child. isHidden
        // tells whether the child itself was hidden.
        QVERIFY(view.iconWidget()->isHidden());
        view.setIcon(LumoraQt::icon(LumoraIcon::Info));
        QVERIFY(!view.iconWidget()->isHidden());
        // The icon column's height depends on whether there is content: 54 with it, 36 once the
        // text is emptied, which also hides the content label.
        QCOMPARE(view.iconWidget()->height(), 54);
        view.setContent(QString());
        QCOMPARE(view.iconWidget()->height(), 36);
        QVERIFY(view.contentLabel()->isHidden());
        QCOMPARE(view.property("lqw").toString(), QStringLiteral("TeachingTipView"));
        QCOMPARE(view.titleLabel()->textFormat(), Qt::PlainText);
        // Markup must stay as typed. With an automatic text format QLabel would render this title
        // in bold.
        view.setTitle(QStringLiteral("<b>x</b>"));
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("<b>x</b>"));

        // The pair is the wrap width in characters for title and content. The values fit min(900,
        // width - 200) divided by 10 and by 9, with 30 as the floor: 1024 gives 824, hence 82 and
        // 91; 469 gives 269, whose 26 and 29 are raised to 30; 2000 is capped at 900.
        QCOMPARE(Private::flyoutTextColumns(2000), qMakePair(90, 100));
        QCOMPARE(Private::flyoutTextColumns(1024), qMakePair(82, 91));
        QCOMPARE(Private::flyoutTextColumns(469), qMakePair(30, 30));
    }

    // The radii are listed as top left, top right, bottom left, bottom right. Only the two corners
    // on the view's outer edge are rounded, so a picture at the bottom has {0, 0, 8, 8}.
    void imageGoesOppositeTheTail_data()
    {
        QTest::addColumn<int>("tail");
        QTest::addColumn<TeachingTipImagePosition>("position");
        QTest::addColumn<QList<int>>("radii");
        QTest::newRow("Top") << 0 << TeachingTipImagePosition::Bottom << QList<int>{0, 0, 8, 8};
        // Of the tails on a side edge, those near the top count as Top and those near the bottom
        // as Bottom; only the centred Left and Right put the image beside the text.
        QTest::newRow("RightTop") << 10 << TeachingTipImagePosition::Bottom << QList<int>{0, 0, 8, 8};
        QTest::newRow("Left") << 2 << TeachingTipImagePosition::Right << QList<int>{0, 8, 0, 8};
        QTest::newRow("Right") << 3 << TeachingTipImagePosition::Left << QList<int>{8, 0, 8, 0};
        QTest::newRow("Bottom") << 1 << TeachingTipImagePosition::Top << QList<int>{8, 8, 0, 0};
        QTest::newRow("LeftBottom") << 9 << TeachingTipImagePosition::Top << QList<int>{8, 8, 0, 0};
        QTest::newRow("None") << 12 << TeachingTipImagePosition::Top << QList<int>{8, 8, 0, 0};
    }
    void imageGoesOppositeTheTail()
    {
        QFETCH(int, tail);
        QFETCH(TeachingTipImagePosition, position);
        QFETCH(QList<int>, radii);
        TeachingTipView view(QStringLiteral("Title"), QStringLiteral("Some content"), QIcon(),
                             QPixmap::fromImage(teachingBanner()), true, Tail(tail));
        QCOMPARE(view.imagePositionForTail(Tail(tail)), position);
        ImageLabel *image = view.imageLabel();
        QVERIFY(!image->isHidden());
        // The extra parentheses keep the preprocessor from splitting the braced list into several
        // macro arguments.
        QCOMPARE((QList<int>{image->topLeftRadius(), image->topRightRadius(), image->bottomLeftRadius(),
                             image->bottomRightRadius()}),
                 radii);
        view.show();
        // Runs the layout at once, so the geometries compared below are final and no event loop is
        // needed.
        view.layout()->activate();
        const QRect title = view.titleLabel()->geometry();
        switch (position) {
        case TeachingTipImagePosition::Top: QVERIFY(image->geometry().bottom() < title.top()); break;
        case TeachingTipImagePosition::Bottom: QVERIFY(image->geometry().top() > title.bottom()); break;
        case TeachingTipImagePosition::Left: QVERIFY(image->geometry().right() < title.left()); break;
        case TeachingTipImagePosition::Right: QVERIFY(image->geometry().left() > title.right()); break;
        }
    }

    // The tool tip is translated while the view is being built. The first view is read after the
    // translator is gone and still shows the Chinese text; the second, built without it, shows the
    // English source text.
    void closeTipIsTranslated()
    {
        LumoraTranslator translator(QLocale(QStringLiteral("zh_CN")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        TeachingTipView view(QStringLiteral("Title"), QString());
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(view.closeButton()->toolTip(), QStringLiteral("关闭"));
        TeachingTipView english(QStringLiteral("Title"), QString());
        QCOMPARE(english.closeButton()->toolTip(), QStringLiteral("Close"));
    }

    // A path that cannot be loaded is reported by the false return, and the image label stays
    // empty and hidden, so callers need no clean-up.
    void aBadImagePathChangesNothing()
    {
        TeachingTipView view(QStringLiteral("Title"), QStringLiteral("Content"));
        QVERIFY(!view.setImagePath(QStringLiteral("/nonexistent/banner.png")));
        QVERIFY(view.imageLabel()->isNull());
        QVERIFY(view.imageLabel()->isHidden());
    }

    void tipPlacedAtItsTarget()
    {
        QWidget window;
        window.setGeometry(100, 100, 600, 500);
        auto *target = new QWidget(&window);
        target->setGeometry(200, 200, 100, 30);
        window.show();
        // The global positions compared below are meaningful only once the window system has
        // placed the window.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<TeachingTip> tip = TeachingTip::create(QStringLiteral("Hint"), QStringLiteral("Press here"), target,
                                                        Tail::Top, -1, &window);
        QVERIFY(tip->isDeleteOnClose());
        QCOMPARE(tip->property("tailPosition").toString(), QStringLiteral("Top"));
        QCOMPARE(tip->bubble()->bubbleLayout()->contentsMargins(), QMargins(0, 8, 0, 0));
        const QPoint origin = target->mapToGlobal(QPoint(0, 0));
        // The same sums as in placementByTail: target height 30 less the top margin 8, and half
        // the target's width less half the tip's.
        QCOMPARE(tip->y(), origin.y() + 30 - 8);
        QCOMPARE(tip->x(), origin.x() + 50 - tip->sizeHint().width() / 2);

        // The same tail again changes nothing, not even a position moved by hand.
        tip->move(5, 5);
        // Setting the current tail returns early. Were the position recomputed here, the tip would
        // jump back from (5, 5).
        tip->setTailPosition(Tail::Top);
        QCOMPARE(tip->pos(), QPoint(5, 5));
        tip->setTailPosition(Tail::LeftTop);
        QCOMPARE(tip->property("tailPosition").toString(), QStringLiteral("LeftTop"));
        QCOMPARE(tip->bubble()->bubbleLayout()->contentsMargins(), QMargins(8, 0, 0, 0));
        // The new tail moves the tip to the target's right side: width 100 less the left margin
        // 15.
        QCOMPARE(tip->x(), origin.x() + 100 - 15);

        // It follows its target's window.
        window.move(150, 120);
        // The move reaches the tip through events, so the position is polled rather than read
        // once.
        QTRY_COMPARE(tip->x(), target->mapToGlobal(QPoint(0, 0)).x() + 100 - 15);

        // A tip must not outlive the widget it points to. Its deletion may come through the event
        // loop, hence the QTRY.
        delete target;
        QTRY_VERIFY(!tip);
    }

    // A duration of -1 keeps the tip open until something closes it, while 0 starts the fade as
    // soon as events run.
    void durationDecidesTheFade()
    {
        QWidget target;
        target.resize(80, 30);
        target.show();
        QPointer<TeachingTip> stays = TeachingTip::create(QStringLiteral("Stay"), QString(), &target, Tail::Bottom, -1);
        QPointer<TeachingTip> fades = TeachingTip::create(QStringLiteral("Go"), QString(), &target, Tail::Bottom, 0);
        // Connected before any event is processed, so the signal cannot be missed. The spy
        // outlives the tip and can still be read after its deletion.
        QSignalSpy closed(fades.data(), &TeachingTip::closed);
        QCOMPARE(fades->opacityAnimation()->duration(), 167);
        QTRY_VERIFY(!fades);
        QCOMPARE(closed.size(), 1);
        // Longer than the 167 ms fade, so a tip that wrongly began to fade would be gone by the
        // check below.
        QTest::qWait(300);
        QVERIFY(stays);
        QVERIFY(stays->isVisible());
        delete stays;
    }

    // A TeachingTip built by its constructor survives closing, unlike those from create, so the
    // same object can be shown again.
    void aKeptTipShownAgainStaysOpen()
    {
        QWidget target;
        target.resize(80, 30);
        target.show();
        auto *tip = new TeachingTip(new TeachingTipView(QStringLiteral("Kept"), QString()), &target, -1, Tail::Top);
        QSignalSpy closed(tip, &TeachingTip::closed);
        tip->show();
        // Lets the fade-in end first, so that fadeOut starts from a resting animation.
        QTRY_COMPARE(tip->opacityAnimation()->state(), QAbstractAnimation::Stopped);
        tip->fadeOut();
        QTRY_VERIFY(!tip->isVisible());
        QCOMPARE(closed.size(), 1);
        tip->show();
        // The end of this second fade-in is the critical moment: a close still tied to the
        // animation's end from the earlier fadeOut would fire now, hiding the tip and raising the
        // count to 2.
        QTRY_COMPARE(tip->opacityAnimation()->state(), QAbstractAnimation::Stopped);
        QTest::qWait(50);
        QVERIFY(tip->isVisible());
        QCOMPARE(closed.size(), 1);
        delete tip;
    }

    void closeButtonClosesTheTip()
    {
        QWidget target;
        target.resize(80, 30);
        target.show();
        QPointer<TeachingTip> tip = TeachingTip::create(QStringLiteral("T"), QStringLiteral("C"), QIcon(), QString(),
                                                        true, &target, Tail::Bottom, -1, nullptr, true);
        // view() returns a more general type, so the cast is needed to reach the close button and
        // also proves which view create built.
        auto *view = qobject_cast<TeachingTipView *>(tip->view());
        QVERIFY(view);
        view->closeButton()->click();
        QTRY_VERIFY(!tip);
    }

    // Both pointers may be null: without a view there is no bubble, and without a target the
    // position falls back to the origin. The popup variant is delete-on-close straight from its
    // constructor.
    void tipWithoutViewOrTarget()
    {
        TeachingTip tip(nullptr, nullptr, -1, Tail::Top);
        QVERIFY(!tip.bubble());
        QCOMPARE(tip.calculatePosition(), QPoint(0, 0));
        PopupTeachingTip popup(new TeachingTipView(QStringLiteral("P"), QString()), nullptr, -1, Tail::None);
        QVERIFY(popup.windowFlags().testFlag(Qt::Popup));
        QVERIFY(popup.isDeleteOnClose());
        QCOMPARE(popup.bubble()->bubbleLayout()->contentsMargins(), QMargins());
    }

    // The bubble is painted without a view, so the sampled pixels show its own fill.
    void bubbleColoursByTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << int(Theme::Light) << QColor(248, 248, 248);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(40, 40, 40);
    }
    void bubbleColoursByTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, fill);
        ThemeManager::instance()->setTheme(Theme(theme));
        TeachingTipBubble bubble(nullptr, Tail::Top);
        bubble.resize(120, 60);
        const QImage image = LumoraQt::test::renderPainted(&bubble);
        QVERIFY(LumoraQt::test::sameColor(image.pixelColor(60, 30), fill, 2));
        // At width 120 the Top arrow stands at x = 60. Row 3 lies within the 8 pixel strip above
        // the body, where everything but the arrow must stay transparent.
        QVERIFY(image.pixelColor(60, 3).alpha() > 0);  // the tail
        QCOMPARE(image.pixelColor(10, 3).alpha(), 0);   // beside the tail
    }
};

TMSL_TEST_MAIN(TstTeachingTip)
#include "tst_teaching_tip.moc"

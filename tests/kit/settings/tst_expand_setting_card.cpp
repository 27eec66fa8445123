/*
 * Drives the expandable settings card, its header, its arrow button and its group variants through
 * Qt Test and checks heights, signals, painting and child order. The tests set animation times by
 * hand instead of waiting for the clock, so a step such as 100 ms into an opening gives the same
 * height on every run. The helpers at the top build a page of cards, send mouse events and take
 * two pictures of a window: the pixels it holds now and a fresh painting of everything. Painting
 * tests let events run after a step and then compare the two pictures, so pixels wrongly kept from
 * an earlier step show up as a difference. Functions ending in _data fill the table whose rows the
 * function of the same name fetches.
 */
#include "kit/settings/expand_setting_card.h"
#include "kit/theme.h"
#include "kit/translator.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// A block of fixed height, so the content height D is known.
QWidget *expandBlock(int height)
{
    // The block starts without a parent; the layout it is added to gives it one, which then
    // deletes it.
    auto *block = new QWidget;
    block->setFixedHeight(height);
    return block;
}

// Jumps to the last frame without waiting. Reaching the total duration also stops a running
// animation, so its end value is applied before this returns. It needs a finite loop count,
// because an endless animation reports a total duration of -1.
void expandFinish(QAbstractAnimation *animation)
{
    animation->setCurrentTime(animation->totalDuration());
}

// Delivers the event straight to the widget, without looking up what lies under the point. A
// release can therefore be sent with a point outside the widget, as happens when the mouse is
// dragged off it while pressed.
void expandMouse(QWidget *widget, QEvent::Type type, QPoint at)
{
    // The buttons argument holds what is still down after the event, so a release of the left
    // button reports none.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// What lies behind the cards of a page.
enum class ExpandBackdrop { Plain, Gradient, ScrollArea, ShadowBelow };

// A shown window holding a group of cards with the expandable one third of the way down, so cards
// lie above and below it, as on a settings page. In a scroll area the window shows only part of
// the group, scrolled so the card is near its top.
struct ExpandPage {
    // Owns all widgets of the page through Qt's parent chain. The pointers below are borrowed and
    // become invalid once the window is destroyed.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ExpandSettingCard *card = nullptr;
    // In order from top to bottom, so the index after the expandable card's is the first card that
    // it pushes down.
    QList<QWidget *> cards;
};

// Builds nine cards in a group, puts the group behind the chosen backdrop and shows the window.
// The caller still has to wait for exposure and let events run before reading pixels.
std::unique_ptr<ExpandPage> expandPage(ExpandBackdrop backdrop)
{
    auto page = std::make_unique<ExpandPage>();
    auto *layout = new QVBoxLayout(page->window.get());
    auto *group = new SettingCardGroup(QStringLiteral("Group 分组"));
    // Index 3 is tested first and becomes the expandable card; of the rest, 0, 2, 4, 6 and 8 are
    // switch cards and 1, 5 and 7 are push cards.
    for (int i = 0; i < 9; ++i) {
        const QString title = QStringLiteral("Setting %1 设置").arg(i);
        QWidget *card = nullptr;
        if (i == 3) {
            page->card = new ExpandSettingCard(LumoraIcon::ArrowDown, title, QStringLiteral("Description"));
            page->card->viewLayout()->addWidget(new QLabel(QStringLiteral("Content 内容")));
            page->card->viewLayout()->addWidget(expandBlock(40));
            card = page->card;
        } else if (i % 2 == 0) {
            card = new SwitchSettingCard(LumoraIcon::ArrowDown, title, QStringLiteral("Description"));
        } else {
            card = new PushSettingCard(QStringLiteral("Choose"), LumoraIcon::FolderAdd, title);
        }
        page->cards.append(card);
        group->addSettingCard(card);
    }
    QScrollArea *scrollArea = nullptr;
    if (backdrop == ExpandBackdrop::ScrollArea) {
        auto *content = new QWidget;
        auto *contentLayout = new QVBoxLayout(content);
        contentLayout->addWidget(group);
        contentLayout->addStretch(1);
        scrollArea = new QScrollArea;
        scrollArea->setWidgetResizable(true);
        scrollArea->setWidget(content);
        layout->addWidget(scrollArea);
        page->window->resize(600, 420);
    } else {
        layout->addWidget(group);
        layout->addStretch(1);
        page->window->resize(600, 760);
    }
    if (backdrop == ExpandBackdrop::Gradient) {
        // The gradient runs over 760 pixels, the window height set above for pages without a
        // scroll area, so it covers the page from top to bottom.
        QLinearGradient fill(0, 0, 0, 760);
        fill.setColorAt(0, QColor(250, 250, 250));
        fill.setColorAt(1, QColor(0, 120, 130));
        QPalette palette = page->window->palette();
        palette.setBrush(QPalette::Window, fill);
        page->window->setPalette(palette);
    }
    if (backdrop == ExpandBackdrop::ShadowBelow) {
        // A shadow reaches past the card's edges, where moving the card's own pixels misses it.
        auto *shadow = new QGraphicsDropShadowEffect;
        // With a blur of 12 and an offset of -6 the shadow spreads mostly upwards, into the gap
        // below the expandable card, since index 4 is the card directly after it.
        shadow->setBlurRadius(12);
        shadow->setOffset(0, -6);
        shadow->setColor(QColor(0, 0, 0, 120));
        page->cards.at(4)->setGraphicsEffect(shadow);
    }
    page->window->show();
    // A scroll bar clamps its value to its current range, and that range comes from the laid out
    // content. Events run first so that 150 is not cut down to the range of an area not yet laid
    // out.
    if (scrollArea) {
        QCoreApplication::processEvents();
        scrollArea->verticalScrollBar()->setValue(150);
    }
    return page;
}

// Lets the page lay itself out and paint what changed, as between two frames on screen.
void expandSettle()
{
    // Handling a layout request can post further events, such as updates for widgets that moved,
    // so a single round may leave the last painting undone.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// What the window shows: the pixels painted into it so far, step by step.
QImage expandShown(QWidget *window)
{
    // Reading the screen does not ask the widgets to paint, so stale pixels stay visible in the
    // result. Both pictures are converted to the same format because QImage treats images of
    // different formats as unequal.
    return QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The window painted anew as a whole, as every step was painted before steps kept pixels.
QImage expandRepainted(QWidget *window)
{
    // Renders the widget tree into a new pixmap, so nothing left in the window from earlier steps
    // can end up in it.
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Lets the enum be used as a test data column. The macro has to stand at global scope, which is
// why it follows the closed namespace.
Q_DECLARE_METATYPE(ExpandBackdrop)

class TstExpandSettingCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a theme set
    // for one row is followed by a reset before the next.
    void init() { LumoraQt::test::resetKit(); }

    void restingHeights_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("expanded");
        // D = the block plus the view layout's 9 px margins, or nothing without a block.
        QTest::newRow("H 50, D 0") << QString() << 0 << 50 << 50 + 18;
        QTest::newRow("H 70, D 0") << QStringLiteral("Content") << 0 << 70 << 70 + 18;
        // The block of 102 and the margins of 9 above and below give 120, so a card with a 50
        // pixel header is 170 high when open. Description text makes the header 70 and the open
        // card 190.
        QTest::newRow("H 50, D 120") << QString() << 102 << 50 << 50 + 120;
        QTest::newRow("H 70, D 120") << QStringLiteral("说明") << 102 << 70 << 70 + 120;
    }
    void restingHeights()
    {
        QFETCH(QString, content);
        QFETCH(int, block);
        QFETCH(int, header);
        QFETCH(int, expanded);
        ExpandSettingCard card(QIcon(), QStringLiteral("Title"), content);
        card.resize(500, card.height());
        if (block)
            card.viewLayout()->addWidget(expandBlock(block));
        // addWidget only posts a layout request, and no event loop runs here, so the new content
        // is measured by calling this directly.
        card.refreshExpandedGeometry();
        QCOMPARE(card.height(), header);
        card.setExpanded(true);
        expandFinish(card.expandAnimation());
        QCOMPARE(card.height(), expanded);
        // The view keeps the full content height; opening changes how much of it the card has room
        // to show.
        QCOMPARE(card.view()->height(), expanded - header);
        card.setExpanded(false);
        expandFinish(card.expandAnimation());
        QCOMPARE(card.height(), header);
    }

    // With no margins and no content the height is 50 both open and closed, so the state, the
    // properties and the arrow must follow from setExpanded itself and not from a change of
    // height.
    void zeroContentStillFlipsEverything()
    {
        ExpandSettingCard card(QIcon(), QStringLiteral("Title"));
        card.viewLayout()->setContentsMargins(0, 0, 0, 0);
        card.refreshExpandedGeometry();
        QSignalSpy spy(&card, &ExpandSettingCard::expandedChanged);
        QCOMPARE(card.expandButton()->toolTip(), QStringLiteral("Expand"));
        card.setExpanded(true);
        // Asking for the state the card already has must not emit the signal again, hence a count
        // of one.
        card.setExpanded(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(card.height(), 50);
        QVERIFY(card.isExpanded());
        QCOMPARE(card.property("isExpand"), QVariant(true));
        QCOMPARE(card.card()->property("isExpand"), QVariant(true));
        QVERIFY(card.expandButton()->isChecked());
        QCOMPARE(card.expandButton()->toolTip(), QStringLiteral("Collapse"));
        // The arrow turns in an animation of its own, so finishing the height animation would not
        // bring it to 180 degrees.
        expandFinish(card.expandButton()->angleAnimation());
        QCOMPARE(card.expandButton()->angle(), 180.0);
    }

    void toolTipsAreTranslated()
    {
        LumoraTranslator translator;
        QVERIFY(translator.load(QLocale(QLocale::Chinese, QLocale::China)));
        // Installed before the card is made, because the first tooltip is checked directly after
        // construction.
        QCoreApplication::installTranslator(&translator);
        ExpandSettingCard card(QIcon(), QStringLiteral("Title"));
        QCOMPARE(card.expandButton()->toolTip(), QStringLiteral("展开"));
        card.setExpanded(true);
        QCOMPARE(card.expandButton()->toolTip(), QStringLiteral("折叠"));
        // A failing comparison returns before this line; the translator's destructor then takes it
        // off the application.
        QCoreApplication::removeTranslator(&translator);
    }

    // The block of 182 plus 18 of margins gives 200 pixels to open. No event loop runs in this
    // function, so the animation time moves just where setCurrentTime sets it.
    void animationRunsAndReversesFromTheHeightReached()
    {
        ExpandSettingCard card(QIcon(), QStringLiteral("Title"));
        card.resize(500, 50);
        card.viewLayout()->addWidget(expandBlock(182));
        card.refreshExpandedGeometry();
        card.setExpanded(true);
        QVariantAnimation *animation = card.expandAnimation();
        QCOMPARE(animation->duration(), 200);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::OutQuad);
        // The animated value is the height below the header, so it runs from 0 to 200 while the
        // card itself goes from 50 to 250.
        QCOMPARE(animation->startValue().toInt(), 0);
        QCOMPARE(animation->endValue().toInt(), 200);
        animation->setCurrentTime(100);
        // At half the duration OutQuad has covered 1 - 0.5 * 0.5 = 0.75 of the way, which is about
        // 150 of the 200 pixels. The check asks merely for a value strictly between the ends.
        const int reached = card.height() - 50;
        QVERIFY(reached > 0 && reached < 200);
        card.setExpanded(false);
        // Reversing starts from the height reached, not from the fully open one. Otherwise the
        // card would jump to 250 before it began to close.
        QCOMPARE(animation->startValue().toInt(), reached);
        QCOMPARE(animation->endValue().toInt(), 0);
        QCOMPARE(card.height(), 50 + reached);
        expandFinish(animation);
        QCOMPARE(card.height(), 50);
    }

    void addedContentGrowsAnExpandedCard()
    {
        ExpandSettingCard card(QIcon(), QStringLiteral("Title"));
        card.resize(500, 50);
        card.viewLayout()->addWidget(expandBlock(82));
        card.refreshExpandedGeometry();
        card.setExpanded(true);
        expandFinish(card.expandAnimation());
        // The header of 50, the block of 82 and the margins of 18 add up to 150.
        QCOMPARE(card.height(), 150);
        card.viewLayout()->addWidget(expandBlock(50));
        // Delivers the layout request posted by addWidget at once, and to the view alone, so the
        // card reacts without a turn of the event loop.
        QCoreApplication::sendPostedEvents(card.view(), QEvent::LayoutRequest);
        // A second item in the layout adds its own height and one spacing between the two blocks.
        QCOMPARE(card.height(), 150 + 50 + card.viewLayout()->spacing());
        // During an animation only its end moves.
        card.setExpanded(false);
        expandFinish(card.expandAnimation());
        card.setExpanded(true);
        card.expandAnimation()->setCurrentTime(50);
        const int during = card.height();
        card.viewLayout()->addWidget(expandBlock(40));
        QCoreApplication::sendPostedEvents(card.view(), QEvent::LayoutRequest);
        // The card is not set to its resting height; the animation carries on to the new end.
        QCOMPARE(card.expandAnimation()->state(), QAbstractAnimation::Running);
        // The view has already grown to the new content, so its height is the value the running
        // animation must now aim for.
        QCOMPARE(card.expandAnimation()->endValue().toInt(), card.view()->height());
        // Moving the end further away must neither pull the card back nor take it straight to its
        // full height.
        QVERIFY(card.height() >= during);
        QVERIFY(card.height() < 50 + card.view()->height());
        expandFinish(card.expandAnimation());
        QCOMPARE(card.height(), 50 + card.view()->height());
    }

    void headerClicksToggleOnlyWhenReleasedInside()
    {
        ExpandSettingCard card(QIcon(), QStringLiteral("Title"));
        card.resize(500, 50);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        HeaderSettingCard *header = card.card();
        // The header spans the card, so x = 100 and x = 120 used below lie inside it.
        QCOMPARE(header->width(), 500);
        expandMouse(header, QEvent::MouseButtonPress, QPoint(100, 20));
        // The press lands on the header at x = 100, yet the arrow button shows it, since the whole
        // header acts as one button.
        QVERIFY(card.expandButton()->isPressed());
        // At y = 200 the point is below the 50 pixel header. The release must clear the pressed
        // look without opening the card.
        expandMouse(header, QEvent::MouseButtonRelease, QPoint(100, 200));
        QVERIFY(!card.isExpanded());
        QVERIFY(!card.expandButton()->isPressed());
        expandMouse(header, QEvent::MouseButtonPress, QPoint(100, 20));
        // The release need not hit the point of the press; any place inside the header counts,
        // here 20 pixels further right.
        expandMouse(header, QEvent::MouseButtonRelease, QPoint(120, 25));
        QVERIFY(card.isExpanded());
        expandFinish(card.expandButton()->angleAnimation());
        QCOMPARE(card.expandButton()->angle(), 180.0);
    }

    // Cards that only move keep their pixels; every step must still show what painting the
    // whole window anew shows, in both themes, growing and shrinking, in small steps and at once.
    void stepsShowWhatAFullRepaintShows_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<bool>("collapse");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<ExpandBackdrop>("backdrop");
        // The arrow turning in the same frames adds its own corner to what is painted.
        QTest::addColumn<bool>("turning");
        // Frames 16 ms apart early on, where the card moves most per frame, then sparser.
        const QList<int> frames{0, 16, 32, 48, 80, 112, 160, 200};
        const QList<int> atOnce{0, 200};
        // Mixes tiny steps with large ones: from 60 to 61 ms the height hardly changes, while from
        // 61 to 140 ms it covers much of the way at once.
        const QList<int> uneven{0, 5, 7, 60, 61, 140, 200};
        for (const Theme theme : {Theme::Light, Theme::Dark}) {
            const QByteArray name = theme == Theme::Light ? "light" : "dark";
            // The text passed in starts with a space, so the row names read like "light expand by
            // frames".
            const auto row = [&name](const char *what) -> QTestData & { return QTest::newRow(QByteArray(name + what).constData()); };
            row(" expand by frames") << theme << false << frames << ExpandBackdrop::Plain << false;
            row(" collapse by frames") << theme << true << frames << ExpandBackdrop::Plain << false;
            row(" expand scrolled") << theme << false << frames << ExpandBackdrop::ScrollArea << false;
        }
        QTest::newRow("light expand at once") << Theme::Light << false << atOnce << ExpandBackdrop::Plain << false;
        QTest::newRow("light collapse at once") << Theme::Light << true << atOnce << ExpandBackdrop::Plain << false;
        QTest::newRow("light uneven steps") << Theme::Light << false << uneven << ExpandBackdrop::Plain << false;
        // A card shrinking by more than the spacing below it leaves rows the moved cards cover.
        QTest::newRow("light collapse uneven steps") << Theme::Light << true << uneven << ExpandBackdrop::Plain << false;
        QTest::newRow("light collapse scrolled") << Theme::Light << true << frames << ExpandBackdrop::ScrollArea << false;
        // Behind the cards a gradient, whose pixels change with the place: moved cards are painted.
        QTest::newRow("gradient behind") << Theme::Light << false << frames << ExpandBackdrop::Gradient << false;
        QTest::newRow("gradient behind collapse") << Theme::Light << true << frames << ExpandBackdrop::Gradient << false;
        QTest::newRow("shadow on the card below") << Theme::Light << false << frames << ExpandBackdrop::ShadowBelow << false;
        QTest::newRow("light expand, arrow turning") << Theme::Light << false << frames << ExpandBackdrop::Plain << true;
        QTest::newRow("dark collapse, arrow turning") << Theme::Dark << true << frames << ExpandBackdrop::Plain << true;
        QTest::newRow("expand scrolled, arrow turning") << Theme::Light << false << uneven << ExpandBackdrop::ScrollArea << true;
    }

    // Walks one animation through the listed times and compares the window with a full painting
    // after each. The window is not painted anew between steps, so an error left by one step stays
    // to be found by the following ones.
    void stepsShowWhatAFullRepaintShows()
    {
        QFETCH(Theme, theme);
        QFETCH(bool, collapse);
        QFETCH(QList<int>, times);
        QFETCH(ExpandBackdrop, backdrop);
        QFETCH(bool, turning);
        ThemeManager::instance()->setTheme(theme);
        const std::unique_ptr<ExpandPage> page = expandPage(backdrop);
        QWidget *window = page->window.get();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        expandSettle();
        ExpandSettingCard *card = page->card;
        QVariantAnimation *animation = card->expandAnimation();
        // A collapse must begin from a fully open card that has been painted, so both animations
        // are finished and the events are run before the steps begin.
        if (collapse) {
            card->setExpanded(true);
            expandFinish(animation);
            expandFinish(card->expandButton()->angleAnimation());
            expandSettle();
        }
        card->setExpanded(!collapse);
        // Steps come from the table alone; the arrow has turned before the first one, or turns
        // along with the card.
        animation->pause();
        // The arrow's animation was started by setExpanded too and would go on by itself while
        // events run, so it is either paused or finished here.
        QPropertyAnimation *arrow = card->expandButton()->angleAnimation();
        if (turning)
            arrow->pause();
        else
            expandFinish(arrow);
        // The expandable card has index 3, so this is card 4, the first one that has to move.
        const int below = int(page->cards.indexOf(card)) + 1;
        const int startOfBelow = page->cards.at(below)->y();
        for (const int time : times) {
            // With the OutQuad curve the first 16 of 200 ms cover 1 - 0.92 * 0.92, about 15
            // percent of the way, while the last 40 ms cover 4 percent.
            animation->setCurrentTime(time);
            if (turning)
                arrow->setCurrentTime(time);
            expandSettle();
            // Read before the full painting below, so that painting cannot influence these pixels.
            const QImage shown = expandShown(window);
            const QImage repainted = expandRepainted(window);
            QCOMPARE(shown.size(), repainted.size());
            if (shown != repainted)
                QFAIL(qPrintable(QStringLiteral("At %1 ms the window differs from a full repaint").arg(time)));
        }
        // The steps did move the cards below.
        QVERIFY(page->cards.at(below)->y() != startOfBelow);
        // bottom() is the last row inside the card, so adding 1 gives the first row under it, and
        // 2 is the gap between cards. A card at y 100 with height 50 has its bottom at 149, and
        // the next card starts at 152.
        QCOMPARE(page->cards.at(below)->y(), card->geometry().bottom() + 1 + 2);
    }

    // An open card keeps its pixels where its picture does not change: a new width, content
    // added to the view and a collapse without animation still show what a full repaint shows.
    void openCardChangesShowWhatAFullRepaintShows()
    {
        const std::unique_ptr<ExpandPage> page = expandPage(ExpandBackdrop::Plain);
        QWidget *window = page->window.get();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        ExpandSettingCard *card = page->card;
        card->setExpanded(true);
        expandFinish(card->expandAnimation());
        expandFinish(card->expandButton()->angleAnimation());
        expandSettle();
        // A failed check inside the lambda returns from the lambda alone. The test is still marked
        // as failed, and the steps after it run as well.
        const auto compare = [window](const char *step) {
            expandSettle();
            const QImage shown = expandShown(window);
            const QImage repainted = expandRepainted(window);
            QCOMPARE(shown.size(), repainted.size());
            if (shown != repainted)
                QFAIL(qPrintable(QStringLiteral("After %1 the window differs from a full repaint").arg(QLatin1String(step))));
        };
        // The window keeps its size, so only what changed is painted.
        window->layout()->setContentsMargins(60, 11, 60, 11);
        compare("a narrower card");
        // In a window 600 wide, margins of 60 leave 480 for the cards and margins of 4 leave 592,
        // so the card first narrows and then becomes wider than it was.
        window->layout()->setContentsMargins(4, 11, 4, 11);
        compare("a wider card");
        const int height = card->height();
        card->viewLayout()->addWidget(expandBlock(30));
        expandSettle();
        expandFinish(card->expandAnimation());
        QVERIFY(card->height() > height);
        compare("content added");
        // Without a duration the card closes in one step, and the cards below move up by the whole
        // height of the view at once. The total time is then 0, so expandFinish sets time 0, which
        // is also the end.
        card->expandAnimation()->setDuration(0);
        card->setExpanded(false);
        expandFinish(card->expandAnimation());
        compare("a collapse");
    }

    // The view spans the viewport where the scroll area fits its widget to it, and the card's
    // width where it does not, after every resize.
    void viewSpansTheCard_data()
    {
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<bool>("openBeforeShown");
        QTest::newRow("fitted") << true << false;
        QTest::newRow("not fitted") << false << false;
        QTest::newRow("fitted, opened before shown") << true << true;
        QTest::newRow("not fitted, opened before shown") << false << true;
    }
    void viewSpansTheCard()
    {
        QFETCH(bool, resizable);
        QFETCH(bool, openBeforeShown);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *card = new ExpandSettingCard(QIcon(), QStringLiteral("Title"));
        layout->addWidget(card);
        card->viewLayout()->addWidget(expandBlock(40));
        card->setWidgetResizable(resizable);
        window.resize(540, 300);
        // Starts the opening before the window has laid out the card, so the view's width must be
        // corrected once the real width is known.
        if (openBeforeShown)
            card->setExpanded(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (openBeforeShown) {
            QCoreApplication::processEvents();
            expandFinish(card->expandAnimation());
            QCoreApplication::processEvents();
        }
        // Each pass toggles the card, so one width is tried while opening and the other while
        // closing; which comes first depends on whether the card was opened before it was shown.
        for (const int width : {480, 560}) {
            card->setExpanded(!card->isExpanded());
            card->expandAnimation()->setCurrentTime(100);
            // Resizes halfway through the animation. The window goes from 540 to 500 and then to
            // 580, so it shrinks once and grows once.
            window.resize(width + 20, window.height());
            expandFinish(card->expandAnimation());
            expandSettle();
                QCOMPARE(card->widget()->width(), resizable ? card->viewport()->width() : card->width());
            // The view must fill the scroll area's inner widget in both modes; otherwise a strip
            // beside it would stay uncovered.
            QCOMPARE(card->view()->width(), card->widget()->width());
        }
    }

    // A header painted once and then opened, closed or given a new width shows what a header
    // made in that state at once shows.
    void headerShowsWhatAFreshOneShows_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("width");
        QTest::newRow("opened") << true << 500;
        QTest::newRow("opened, narrower") << true << 440;
        QTest::newRow("wider") << false << 560;
        QTest::newRow("opened and closed") << false << 500;
    }
    void headerShowsWhatAFreshOneShows()
    {
        QFETCH(bool, open);
        QFETCH(int, width);
        // Used for both cards, so they can differ just by width, state and the path that led
        // there.
        const auto makeCard = [](int cardWidth) {
            auto card = std::make_unique<ExpandSettingCard>(QIcon(), QStringLiteral("Title"), QStringLiteral("Description"));
            card->viewLayout()->addWidget(expandBlock(40));
            card->resize(cardWidth, card->height());
            return card;
        };
        const auto settle = [](ExpandSettingCard *card) {
            expandFinish(card->expandAnimation());
            expandFinish(card->expandButton()->angleAnimation());
            expandSettle();
        };
        const std::unique_ptr<ExpandSettingCard> card = makeCard(500);
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
        // Paints the header while closed, and again below while open, so anything the header keeps
        // from a painting exists before the final state is set.
        card->card()->grab();
        card->setExpanded(true);
        settle(card.get());
        card->card()->grab();
        // For rows that end open this changes nothing, as the card is already open; for the others
        // it closes the card again.
        card->setExpanded(open);
        card->resize(width, card->height());
        settle(card.get());

        const std::unique_ptr<ExpandSettingCard> fresh = makeCard(width);
        // The state is set before the first show, so this card reaches it directly and without the
        // detour of the first one.
        fresh->setExpanded(open);
        fresh->show();
        QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
        settle(fresh.get());
        QCOMPARE(card->card()->size(), fresh->card()->size());
        QCOMPARE(card->card()->grab().toImage(), fresh->card()->grab().toImage());
    }

    void wheelEventsAreNotAccepted()
    {
        ExpandSettingCard card(QIcon(), QStringLiteral("Title"));
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Starts the event as accepted, so the check below passes only if the card has actively
        // ignored it. An ignored wheel event goes on to the parent, which lets a page scroll while
        // the pointer is over a card.
        wheel.accept();
        // Wheel input of a scroll area arrives through its viewport.
        QCoreApplication::sendEvent(card.viewport(), &wheel);
        QVERIFY(!wheel.isAccepted());
    }

    void headerActionLayoutOrder()
    {
        HeaderSettingCard header(QIcon(), QStringLiteral("Title"));
        auto *first = new QLabel(QStringLiteral("A"));
        auto *second = new QLabel(QStringLiteral("B"));
        header.addWidget(first);
        header.addWidget(second);
        QHBoxLayout *layout = header.actionLayout();
        // Each added widget brings a spacer, and the arrow button with its closing spacer comes
        // last: 2 * 2 + 2 = 6 items.
        QCOMPARE(layout->count(), 6);
        QCOMPARE(layout->itemAt(0)->widget(), first);
        QCOMPARE(layout->itemAt(1)->spacerItem()->sizeHint().width(), 19);
        // The second widget goes after the first one's spacer and still before the arrow button,
        // so widgets keep the order in which they were added.
        QCOMPARE(layout->itemAt(2)->widget(), second);
        QCOMPARE(layout->itemAt(3)->spacerItem()->sizeHint().width(), 19);
        QCOMPARE(layout->itemAt(4)->widget(), header.expandButton());
        QCOMPARE(layout->itemAt(5)->spacerItem()->sizeHint().width(), 8);
        QCOMPARE(header.titleLabel()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(header.expandButton()->size(), QSize(30, 30));
    }

    void expandButtonBackground_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("corner");
        QTest::newRow("light hover") << int(Theme::Light) << "hover" << QColor(0, 0, 0, 14);
        QTest::newRow("dark hover") << int(Theme::Dark) << "hover" << QColor(255, 255, 255, 14);
        QTest::newRow("dark pressed") << int(Theme::Dark) << "pressed" << QColor(255, 255, 255, 10);
        // The button is hovered in this row too, so the fully transparent colour shows that being
        // disabled overrides hover.
        QTest::newRow("disabled") << int(Theme::Light) << "disabled" << QColor(0, 0, 0, 0);
    }
    void expandButtonBackground()
    {
        QFETCH(int, theme);
        QFETCH(QString, state);
        QFETCH(QColor, corner);
        ThemeManager::instance()->setTheme(Theme(theme));
        ExpandButton button;
        // Hover is set for every row, so the pressed row also checks that pressed wins: its alpha
        // is 10 where hover alone gives 14.
        button.setHover(true);
        if (state == QLatin1String("pressed"))
            button.setPressed(true);
        if (state == QLatin1String("disabled"))
            button.setEnabled(false);
        const QColor pixel = LumoraQt::test::renderPainted(&button).pixelColor(4, 4);
        QVERIFY2(sameColor(pixel, corner, 1), qPrintable(colorText(pixel)));
    }

    void groupSeparatorsSitBetweenGroups()
    {
        ExpandGroupSettingCard card(QIcon(), QStringLiteral("Groups"));
        // Counts separators by type in the layout, so it sees what is really placed between the
        // groups rather than a number the card reports.
        const auto separators = [&card] {
            int count = 0;
            for (int i = 0; i < card.viewLayout()->count(); ++i)
                if (qobject_cast<GroupSeparator *>(card.viewLayout()->itemAt(i)->widget()))
                    ++count;
            return count;
        };
        QWidget *a = expandBlock(60);
        QWidget *b = expandBlock(60);
        QWidget *c = expandBlock(60);
        card.addGroupWidget(a);
        card.addGroupWidget(b);
        card.addGroupWidget(c);
        // Adding a group twice or adding null is ignored, so five calls leave three groups.
        card.addGroupWidget(b);
        card.addGroupWidget(nullptr);
        QCOMPARE(card.groupCount(), 3);
        // Separators stand between groups, so n groups need n - 1 of them. The layout holds a,
        // separator, b, separator, c, which puts the first separator at index 1.
        QCOMPARE(separators(), 2);
        QVERIFY(qobject_cast<GroupSeparator *>(card.viewLayout()->itemAt(1)->widget()));
        card.removeGroupWidget(b);
        // Removal hands the widget back without a parent, so the card no longer deletes it and the
        // caller has to.
        std::unique_ptr<QWidget> removed(b);
        QCOMPARE(removed->parent(), nullptr);
        QCOMPARE(separators(), 1);
        card.removeGroupWidget(c);
        std::unique_ptr<QWidget> removedLast(c);
        QCOMPARE(separators(), 0);
        // c is no longer in the card but is still alive through removedLast, so this checks that
        // removing an unknown widget does nothing.
        card.removeGroupWidget(c);
        QCOMPARE(card.groupWidgets(), QList<QWidget *>{a});
    }

    void explicitlyHiddenGroupsStayHidden()
    {
        ExpandGroupSettingCard card(QIcon(), QStringLiteral("Groups"));
        card.show();
        QWidget *hidden = expandBlock(40);
        // An explicit hide() is different from never having been shown. Both blocks are invisible
        // at this point, but the card may show just the other one.
        hidden->hide();
        QWidget *shown = expandBlock(40);
        card.addGroupWidget(hidden);
        card.addGroupWidget(shown);
        QVERIFY(hidden->isHidden());
        QVERIFY(!shown->isHidden());
        SimpleExpandGroupSettingCard simple(QIcon(), QStringLiteral("Simple"));
        // The property carries the name of the concrete class, so the simple variant must not
        // report the name of the group card.
        QCOMPARE(simple.property("lqw").toString(), QStringLiteral("SimpleExpandGroupSettingCard"));
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("ExpandGroupSettingCard"));
    }

    void groupRowsFromAddGroup()
    {
        ExpandGroupSettingCard card(QIcon(), QStringLiteral("Groups"));
        QPixmap red(16, 16);
        red.fill(Qt::red);
        auto *button = new QPushButton(QStringLiteral("Go"));
        GroupWidget *first = card.addGroup(QIcon(red), QStringLiteral("First"), QStringLiteral("About"), button, 2);
        GroupWidget *second = card.addGroup(QIcon(), QStringLiteral("Second"), QString());
        // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(card.groupWidgets(), (QList<QWidget *>{first, second}));
        QCOMPARE(first->parentWidget(), card.view());
        QCOMPARE(first->widget(), button);
        // The row becomes the parent of the widget passed to addGroup and so deletes it.
        QCOMPARE(button->parentWidget(), first);
        QCOMPARE(first->hBoxLayout()->stretch(first->hBoxLayout()->indexOf(button)), 2);
        QCOMPARE(first->property("lqw").toString(), QStringLiteral("GroupWidget"));
        QCOMPARE(first->minimumHeight(), 60);
        QCOMPARE(first->hBoxLayout()->contentsMargins(), QMargins(48, 12, 48, 12));
        QCOMPARE(first->hBoxLayout()->spacing(), 16);
        QCOMPARE(first->titleLabel()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(first->contentLabel()->objectName(), QStringLiteral("contentLabel"));
        QCOMPARE(first->iconWidget()->size(), QSize(16, 16));
        QCOMPARE(first->title(), QStringLiteral("First"));
        QCOMPARE(first->content(), QStringLiteral("About"));
        QVERIFY(!first->icon().isNull());

        card.resize(500, 200);
        // isVisible() is true just when all ancestors are shown too, so the card is opened and
        // shown before the labels are checked.
        card.setExpanded(true);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(first->contentLabel()->isVisible());
        QVERIFY(!second->contentLabel()->isVisible());
        // A null icon hides the icon widget; a later icon brings it back.
        QVERIFY(first->iconWidget()->isVisible());
        // isHidden() asks for the widget's own state, so it does not depend on whether the row
        // around it is on screen.
        QVERIFY(second->iconWidget()->isHidden());
        second->setIcon(QIcon(red));
        QVERIFY(!second->iconWidget()->isHidden());
        second->setContent(QStringLiteral("Now described"));
        QVERIFY(second->contentLabel()->isVisible());
        // An empty text hides the label again, so the row does not keep space for a missing
        // description.
        second->setContent(QString());
        QVERIFY(!second->contentLabel()->isVisible());
        second->setIconSize(QSize(20, 20));
        QCOMPARE(second->iconWidget()->size(), QSize(20, 20));
        QCOMPARE(second->iconWidget()->iconSize(), QSize(20, 20));
    }

    void groupIconsDimWhileDisabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("centre");
        QTest::newRow("enabled") << true << QColor(255, 0, 0);
        // Disabled icons keep their colour and lose opacity: an alpha of 92 out of 255 is about
        // 0.36.
        QTest::newRow("disabled") << false << QColor(255, 0, 0, 92);
    }
    void groupIconsDimWhileDisabled()
    {
        QFETCH(bool, enabled);
        QFETCH(QColor, centre);
        QPixmap red(16, 16);
        red.fill(Qt::red);
        GroupWidget group(QIcon(red), QStringLiteral("Row"), QString());
        group.setEnabled(enabled);
        // The icon widget is 16 by 16 by default, so (8, 8) lies in the middle of the red icon.
        const QColor pixel = LumoraQt::test::renderPainted(group.iconWidget()).pixelColor(8, 8);
        QVERIFY2(sameColor(pixel, centre, 3), qPrintable(colorText(pixel)));
        // A null icon paints nothing at all.
        group.setIcon(QIcon());
        QCOMPARE(LumoraQt::test::renderPainted(group.iconWidget()).pixelColor(8, 8).alpha(), 0);
    }
};

TMSL_TEST_MAIN(TstExpandSettingCard)
#include "tst_expand_setting_card.moc"

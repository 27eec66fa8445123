/*
 * Checks the card widgets by sending them mouse, enter and leave events, moving their animations
 * to chosen times, and comparing colours, positions and rendered images. The first half covers
 * behaviour: clicks, selection shades, hover fades, lifting, and the layout of header and group
 * cards. The second half covers styling: a card goes without a style sheet of its own until other
 * rules apply to it, and must look the same either way. For this, a card is compared with a twin
 * that is made to carry its own sheet. Helpers at the top send the events, build filled cards and
 * create the situations in which a card takes its sheet, and are shared by the tests.
 */
#include "kit/button/button.h"
#include "kit/card/card_widget.h"
#include "kit/color.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/icon_widget.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>
#include <cstddef>
#include <new>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// Sends the event directly to the widget and returns when it has been handled. Since no window
// routing takes place, the point may lie outside the widget, as a release does after dragging away
// from a pressed card.
void cardMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // The last but one argument is the set of buttons held after the event: the pressed one for a
    // press, none for a release.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The event is delivered before the call returns, so a test can read the animation it started on
// the next line, without a real pointer or any waiting.
void cardEnter(QWidget *widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(widget, &enter);
}

void cardLeave(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

// A custom text for a simple card that changes nothing its role's rules give it.
QString customCardRule()
{
    return QStringLiteral("QWidget[lqw=\"SimpleCardWidget\"] { border: none; }");
}

// Rules other than the kit's over a shown card, in a situation of the table of
// cardsTakeTheirSheetWhereOtherRulesApply; styled carries a sheet of its own.
void putUnderOtherRules(const QString &situation, QWidget *card, QWidget *window, QWidget *styled)
{
    // The selectors here match no widget, so what counts is that a sheet exists, not what it says.
    // The last branch, meant for "moved under a sheet", also takes any unknown text, so a misspelt
    // situation would silently become that one. setParent() hides the card, and it is not shown
    // again. The application sheet outlives the windows, so callers have to clear it.
    if (situation == QLatin1String("window sheet"))
        window->setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
    else if (situation == QLatin1String("application sheet"))
        qApp->setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
    else if (situation == QLatin1String("custom sheet"))
        LumoraStyleSheet::setCustomStyleSheet(card, customCardRule(), customCardRule());
    else
        card->setParent(styled);
    // Lets posted events run, so that the caller sees the card after its styling has settled.
    QCoreApplication::processEvents();
}

// Jumps to the end instead of waiting. A running animation that reaches its total duration stops
// by itself, so whatever is tied to its end happens within this call.
void cardFinish(QAbstractAnimation *animation)
{
    animation->setCurrentTime(animation->totalDuration());
}

// A card of the kind holding what forms put in cards: the kit's labels, buttons, combo box and
// line edit, and plain Qt widgets, laid out in a window of its own.
CardWidget *cardWithContents(const QString &kind, QWidget *window)
{
    // An unknown kind gives a plain CardWidget. The window owns the card, and the card owns its
    // contents, so deleting the window frees everything.
    CardWidget *card = nullptr;
    if (kind == QLatin1String("SimpleCardWidget"))
        card = new SimpleCardWidget(window);
    else if (kind == QLatin1String("ElevatedCardWidget"))
        card = new ElevatedCardWidget(window);
    else if (kind == QLatin1String("HeaderCardWidget"))
        card = new HeaderCardWidget(QStringLiteral("通道 Channel"), window);
    else if (kind == QLatin1String("GroupHeaderCardWidget"))
        card = new GroupHeaderCardWidget(QStringLiteral("通道 Channel"), window);
    else
        card = new CardWidget(window);
    // Header cards keep their contents in an inner view, so the contents get that as parent; the
    // other cards hold them directly.
    QWidget *holder = card;
    if (auto *header = qobject_cast<HeaderCardWidget *>(card))
        holder = header->view();
    auto *combo = new ComboBox(holder);
    combo->addItems({QStringLiteral("Modbus TCP"), QStringLiteral("CAN")});
    auto *edit = new LineEdit(holder);
    edit->setText(QStringLiteral("192.168.0.10"));
    // The group branch below picks from this list by position: index 3 is the combo box and index
    // 4 the line edit. Inserting an entry before them would shift both.
    const QList<QWidget *> contents{new BodyLabel(QStringLiteral("温度 Temperature"), holder),
                                    new CaptionLabel(QStringLiteral("说明 Caption"), holder),
                                    new PushButton(QStringLiteral("连接 Connect"), holder),
                                    combo,
                                    edit,
                                    new QLabel(QStringLiteral("Plain"), holder),
                                    new QPushButton(QStringLiteral("Plain"), holder),
                                    new QCheckBox(QStringLiteral("Plain"), holder)};
    // Group cards are tested for first, so they get rows through addGroup() and do not reach the
    // header branch.
    if (auto *group = qobject_cast<GroupHeaderCardWidget *>(card)) {
        group->addGroup(QIcon(), QStringLiteral("地址 Address"), QStringLiteral("说明 Caption"), contents.at(4));
        group->addGroup(QIcon(), QStringLiteral("协议 Protocol"), QStringLiteral("说明 Caption"), contents.at(3));
        // The first three entries and those from index 5 on make six rows. With the two above,
        // each of the eight widgets is placed exactly once.
        for (QWidget *each : contents.mid(0, 3) + contents.mid(5))
            group->addGroup(QIcon(), QStringLiteral("项 Item"), QString(), each);
    } else if (auto *header = qobject_cast<HeaderCardWidget *>(card)) {
        for (QWidget *each : contents)
            header->viewLayout()->addWidget(each);
    } else {
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(12, 10, 12, 10);
        for (QWidget *each : contents)
            layout->addWidget(each);
    }
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(7, 5, 7, 5);
    layout->addWidget(card);
    return card;
}

} // namespace

// Each private slot is a test with a fresh kit. One situation table serves two tests, so a row
// added to it runs in both.
class TstCardWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function and every data row; tests below change the theme, the accent
    // colour and other global settings without restoring them all.
    void init() { LumoraQt::test::resetKit(); }

    void clicksNeedEnablingAndALeftReleaseInside_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        QTest::newRow("clicks off") << false << int(Qt::LeftButton) << QPoint(10, 10) << 0;
        QTest::newRow("left inside") << true << int(Qt::LeftButton) << QPoint(10, 10) << 1;
        // The card is 200 px wide, so a release at x = 300 is outside although the press was
        // inside.
        QTest::newRow("left outside") << true << int(Qt::LeftButton) << QPoint(300, 10) << 0;
        QTest::newRow("right inside") << true << int(Qt::RightButton) << QPoint(10, 10) << 0;
    }
    void clicksNeedEnablingAndALeftReleaseInside()
    {
        QFETCH(bool, enabled);
        QFETCH(int, button);
        QFETCH(QPoint, release);
        QFETCH(int, clicks);
        CardWidget card;
        card.resize(200, 80);
        // Clicks are off by default, so a card that merely holds content does not report any.
        QVERIFY(!card.isClickEnabled());
        card.setClickEnabled(enabled);
        QSignalSpy spy(&card, &CardWidget::clicked);
        cardMouse(&card, QEvent::MouseButtonPress, Qt::MouseButton(button), QPoint(10, 10));
        // The pressed state holds in every row, also with clicks off and for the right button. It
        // concerns the look; whether clicked() is emitted is decided on release.
        QVERIFY(card.isPressed());
        cardMouse(&card, QEvent::MouseButtonRelease, Qt::MouseButton(button), release);
        QCOMPARE(spy.count(), clicks);
        // A release outside the card has to clear the pressed state too, or the card would keep
        // looking pressed.
        QVERIFY(!card.isPressed());
    }

    void selectionShowsTheAccentShades_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(Theme::Light);
        QTest::newRow("dark") << int(Theme::Dark);
    }
    void selectionShowsTheAccentShades()
    {
        QFETCH(int, theme);
        ThemeManager::instance()->setTheme(Theme(theme));
        const Theme effective = Theme(theme);
        CardWidget card;
        card.resize(200, 80);
        QSignalSpy spy(&card, &CardWidget::selectedChanged);
        // Selecting a selected card again is no change, so two calls give one signal.
        card.setSelected(true);
        card.setSelected(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(card.property("selected"), QVariant(true));
        // The centre is far from the rounded corners and the outline, so the pixel shows the plain
        // background.
        const QPoint middle(100, 40);
        QVERIFY(sameColor(LumoraQt::test::renderPainted(&card).pixelColor(middle), themeColor()));
        // No animation is advanced between the event and the rendering, so a selected card must
        // show its shade at once: the first lighter accent shade on hover, the first darker one
        // when pressed.
        cardEnter(&card);
        const QColor hovered = LumoraQt::test::renderPainted(&card).pixelColor(middle);
        QVERIFY2(sameColor(hovered, derivedThemeColor(themeColor(), ThemeColor::Light1, effective)),
                 qPrintable(colorText(hovered)));
        // The card is still hovered here, so this also shows that pressed wins over hovered.
        cardMouse(&card, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10));
        const QColor pressed = LumoraQt::test::renderPainted(&card).pixelColor(middle);
        QVERIFY2(sameColor(pressed, derivedThemeColor(themeColor(), ThemeColor::Dark1, effective)),
                 qPrintable(colorText(pressed)));
    }

    void firstHoverAnimatesFromTheNormalColour()
    {
        CardWidget card;
        // Before the first hover the animation has no target. The first hover must therefore
        // supply the start colour itself, or the fade would begin from an invalid colour.
        QVERIFY(!card.backgroundAnimation()->endValue().value<QColor>().isValid());
        cardEnter(&card);
        QCOMPARE(card.backgroundAnimation()->duration(), 120);
        QCOMPARE(card.backgroundAnimation()->startValue().value<QColor>(), QColor(255, 255, 255, 170));
        QCOMPARE(card.backgroundAnimation()->endValue().value<QColor>(), QColor(255, 255, 255, 64));
        // Half of the 120 ms. Linear progress would give an alpha of 170 - 106 / 2 = 117, but the
        // test reads the colour actually reached, so it does not depend on the easing curve.
        card.backgroundAnimation()->setCurrentTime(60);
        const QColor midway = card.backgroundColor();
        // Leaving mid-way starts from the colour reached.
        cardLeave(&card);
        // Starting from the colour reached keeps the background from jumping when the pointer
        // leaves during the fade.
        QCOMPARE(card.backgroundAnimation()->startValue().value<QColor>(), midway);
        cardFinish(card.backgroundAnimation());
        QCOMPARE(card.backgroundColor(), QColor(255, 255, 255, 170));
    }

    void simpleCardKeepsOneColour()
    {
        // Hover and press run through the same events as on other cards, and the animation is
        // moved to mid-way each time. A fade towards another colour would show at that point, even
        // if it ended on the normal one.
        SimpleCardWidget card;
        card.resize(200, 80);
        const QColor normal = card.backgroundColor();
        cardEnter(&card);
        card.backgroundAnimation()->setCurrentTime(60);
        QCOMPARE(card.backgroundColor(), normal);
        cardMouse(&card, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10));
        card.backgroundAnimation()->setCurrentTime(60);
        QCOMPARE(card.backgroundColor(), normal);
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("SimpleCardWidget"));
        QVERIFY(sameColor(LumoraQt::test::renderPainted(&card).pixelColor(100, 40), normal));
    }

    void radiusZeroPaintsSquareCorners()
    {
        CardWidget card;
        card.resize(100, 60);
        // A negative radius is clamped to 0 instead of being kept or refused.
        card.setBorderRadius(-4);
        QCOMPARE(card.borderRadius(), 0);
        const QImage image = LumoraQt::test::renderPainted(&card);
        // Just inside the 1 px outline the corner is filled.
        QVERIFY2(sameColor(image.pixelColor(2, 2), QColor(255, 255, 255, 170), 3),
                 qPrintable(colorText(image.pixelColor(2, 2))));
        // With radius 8 the same pixel lies outside the rounded corner, so nothing is painted
        // there and it stays fully transparent.
        card.setBorderRadius(8);
        QCOMPARE(LumoraQt::test::renderPainted(&card).pixelColor(2, 2).alpha(), 0);
    }

    void elevatedCardLiftsAndReturnsToItsCurrentPlace()
    {
        QWidget host;
        host.resize(400, 300);
        auto *card = new ElevatedCardWidget(&host);
        // The first place differs from the one moved to below, so a card that remembered its first
        // position would return to the wrong spot.
        card->setGeometry(20, 40, 200, 100);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(card->borderRadius(), 8);
        // A move by the layout while idle becomes the resting place.
        card->move(30, 60);
        QCOMPARE(card->restingPosition(), QPoint(30, 60));
        cardEnter(card);
        // The shadow effect exists from the moment the pointer enters. It is the widget's graphics
        // effect, and Qt makes the widget its owner.
        QVERIFY(card->shadowEffect());
        QCOMPARE(card->graphicsEffect(), card->shadowEffect());
        QCOMPARE(card->shadowEffect()->blurRadius(), 38.0);
        QCOMPARE(card->shadowEffect()->offset(), QPointF(0, 5));
        QCOMPARE(card->elevateAnimation()->duration(), 100);
        cardFinish(card->elevateAnimation());
        // The card rises by 3 px, from y = 60 to 57. The animation moves the card as well, yet the
        // resting position stays at 60: only moves made while idle change it. Otherwise each hover
        // would shift the card a little further up.
        QCOMPARE(card->pos(), QPoint(30, 57));
        QCOMPARE(card->restingPosition(), QPoint(30, 60));
        cardLeave(card);
        cardFinish(card->elevateAnimation());
        QCOMPARE(card->pos(), QPoint(30, 60));
    }

    void elevatedShadowFadesFromItsStrengthAndGoesWhenFadedOut()
    {
        // The host is not shown; the events and the fade work without a visible window.
        QWidget host;
        auto *card = new ElevatedCardWidget(&host);
        card->resize(200, 100);
        cardEnter(card);
        QPropertyAnimation *fade = card->shadowAnimation();
        QCOMPARE(fade->duration(), 150);
        QCOMPARE(fade->endValue().value<QColor>(), QColor(0, 0, 0, 20));
        // Half of the 150 ms, so the shadow is visible but not at its full alpha of 20. Both
        // bounds are strict because either end would make the next check trivial.
        fade->setCurrentTime(75);
        const QColor reached = card->shadowEffect()->color();
        QVERIFY(reached.alpha() > 0 && reached.alpha() < 20);
        cardLeave(card);
        // The fade-out begins at the strength reached, so a short hover does not make the shadow
        // flash up to full strength first.
        QCOMPARE(fade->startValue().value<QColor>(), reached);
        QCOMPARE(fade->endValue().value<QColor>(), QColor(0, 0, 0, 0));
        // The effect has to stay while it fades out, and goes only at the end. After that the
        // accessor must give null as well, because Qt deletes an effect that is taken off its
        // widget.
        QVERIFY(card->shadowEffect());
        cardFinish(fade);
        QVERIFY(!card->graphicsEffect());
        QVERIFY(!card->shadowEffect());
        // A fade-in that completes keeps the effect.
        cardEnter(card);
        // The same animation ends here, but as a fade-in. Its end alone must therefore not remove
        // the effect; the direction of the fade decides.
        cardFinish(card->shadowAnimation());
        QVERIFY(card->graphicsEffect());
    }

    void headerCardLayout()
    {
        // The two text colours are kept as properties on the label, one sheet per theme, so both
        // can be checked without switching the theme.
        HeaderCardWidget card(QStringLiteral("Header 标题"));
        QCOMPARE(card.title(), QStringLiteral("Header 标题"));
        QCOMPARE(card.headerView()->height(), 48);
        QCOMPARE(card.headerLabel()->font().pixelSize(), 15);
        QCOMPARE(card.headerLabel()->font().weight(), QFont::DemiBold);
        QCOMPARE(card.headerLabel()->property("lqw-light-qss").toString(), QStringLiteral("QLabel{color:black;}"));
        QCOMPARE(card.headerLabel()->property("lqw-dark-qss").toString(), QStringLiteral("QLabel{color:white;}"));
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("HeaderCardWidget"));
        QCOMPARE(card.separator()->height(), 3);
        QCOMPARE(card.viewLayout()->contentsMargins(), QMargins(24, 24, 24, 24));
    }

    void groupHeaderCardSeparatesRowsOnly()
    {
        GroupHeaderCardWidget card(QStringLiteral("Groups"));
        // The group card drops the 24 px margins of a plain header card, since each row brings its
        // own 24 px at the sides.
        QCOMPARE(card.viewLayout()->contentsMargins(), QMargins(0, 0, 0, 0));
        QPixmap red(20, 20);
        red.fill(Qt::red);
        QList<CardGroupWidget *> rows;
        for (int i = 0; i < 3; ++i) {
            CardGroupWidget *row = card.addGroup(QIcon(red), QStringLiteral("Row %1").arg(i),
                                                 QStringLiteral("Caption"), new QPushButton(QStringLiteral("Go")));
            // The added row belongs to the card, which therefore deletes it.
            QVERIFY(card.isAncestorOf(row));
            rows.append(row);
        }
        QCOMPARE(card.groupCount(), 3);
        QCOMPARE(card.groupWidgets(), rows);
        card.resize(500, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // A line separates a row from the next one, so three rows have two lines and the last has
        // none. Adding a row has to turn on the line of the row before it.
        QVERIFY(rows[0]->isSeparatorVisible());
        QVERIFY(rows[1]->isSeparatorVisible());
        QVERIFY(!rows[2]->isSeparatorVisible());
        // isSeparatorVisible() is the row's setting, while isVisible() on the line itself also
        // needs the window to be shown, hence the wait above.
        QVERIFY(rows[0]->separator()->isVisible());
        QVERIFY(!rows[2]->separator()->isVisible());
        // The added widget sits at the right end, inside the 24 px margin.
        auto *button = rows[1]->findChild<QPushButton *>();
        QVERIFY(button);
        // QRect::right() is the last pixel inside the rectangle, one less than x + width. In a row
        // 500 px wide, the button would end at 500 - 24 - 1 = 475.
        QCOMPARE(button->geometry().right(), rows[1]->width() - 24 - 1);
    }

    void cardGroupRowLayout()
    {
        CardGroupWidget row(QIcon(), QStringLiteral("Title 标题"), QStringLiteral("Caption"));
        QCOMPARE(row.title(), QStringLiteral("Title 标题"));
        QCOMPARE(row.content(), QStringLiteral("Caption"));
        QCOMPARE(row.iconWidget()->size(), QSize(20, 20));
        QCOMPARE(row.hBoxLayout()->spacing(), 15);
        QCOMPARE(row.hBoxLayout()->contentsMargins(), QMargins(24, 10, 24, 10));
        QCOMPARE(row.contentLabel()->lightColor(), QColor(96, 96, 96));
        QCOMPARE(row.contentLabel()->darkColor(), QColor(206, 206, 206));
        // Hidden at first: a lone row has no line under it.
        QVERIFY(!row.isSeparatorVisible());
        row.setSeparatorVisible(true);
        QVERIFY(row.isSeparatorVisible());
        // The icon widget takes the given size as it is, also when it is not square.
        row.setIconSize(QSize(32, 24));
        QCOMPARE(row.iconWidget()->size(), QSize(32, 24));
        row.setTitle(QStringLiteral("New"));
        row.setContent(QString());
        QCOMPARE(row.title(), QStringLiteral("New"));
        QCOMPARE(row.content(), QString());
        // A null widget is accepted and adds nothing, so the layout still counts three items.
        row.addWidget(nullptr);
        QCOMPARE(row.hBoxLayout()->count(), 3);
    }

    // Cards go without a sheet of their own where nothing but their role's rules apply, and look,
    // with everything inside them, as a twin that carries the sheet on itself.
    void cardsLookAsWithTheirOwnSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        // Two themes, five kinds of card and eleven states give 110 rows.
        for (const bool dark : {false, true}) {
            for (const char *kind : {"CardWidget", "SimpleCardWidget", "ElevatedCardWidget", "HeaderCardWidget",
                                     "GroupHeaderCardWidget"}) {
                for (const char *state : {"normal", "hovered", "pressed", "selected", "disabled", "theme switched",
                                          "switched while shown", "accent changed", "application font", "window font",
                                          "window colours"}) {
                    QTest::addRow("%s %s %s", dark ? "dark" : "light", kind, state)
                        << dark << QString::fromLatin1(kind) << QString::fromLatin1(state);
                }
            }
        }
    }
    void cardsLookAsWithTheirOwnSheet()
    {
        // The bindings refer to the fields of row, which has to live through the whole test. Its
        // two later calls belong at fixed points: one when the first card exists but its twin does
        // not, the other when both are shown.
        const LumoraQt::test::TwinRow row;
        const auto &[dark, kind, state, theme, switched, switchedShown, applicationFont] = row;
        QWidget twinWindow;
        QWidget window;
        // Both windows get the same font and colours before their cards are built, so whatever is
        // inherited starts out equal on both sides.
        for (QWidget *each : {&window, &twinWindow}) {
            if (state == QLatin1String("window font")) {
                QFont font = each->font();
                font.setPixelSize(19);
                font.setItalic(true);
                each->setFont(font);
            }
            if (state == QLatin1String("window colours")) {
                QPalette palette = each->palette();
                palette.setColor(QPalette::Button, QColor(0x20, 0x40, 0x60));
                palette.setColor(QPalette::WindowText, QColor(0xa0, 0x20, 0x20));
                palette.setColor(QPalette::Base, QColor(0x20, 0x60, 0x20));
                each->setPalette(palette);
            }
        }
        CardWidget *card = cardWithContents(kind, &window);
        row.afterFirstWidget();
        CardWidget *twin = cardWithContents(kind, &twinWindow);
        // A custom text that matches nothing keeps the twin's own sheet, with nothing above it.
        LumoraStyleSheet::setCustomStyleSheet(twin, QStringLiteral("#noSuchWidget { color: red; }"),
                                              QStringLiteral("#noSuchWidget { color: red; }"));
        for (CardWidget *each : {card, twin}) {
            if (state == QLatin1String("disabled"))
                each->setEnabled(false);
            if (state == QLatin1String("selected"))
                each->setSelected(true);
            // Both windows are 480 px wide and start at x = 20 and x = 520, so they do not
            // overlap. Equal sizes are needed for the images to match.
            each->window()->setGeometry(each == card ? 20 : 520, 100, 480, 560);
            each->window()->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(QTest::qWaitForWindowExposed(&twinWindow));
        row.afterShown();
        for (CardWidget *each : {card, twin}) {
            if (state == QLatin1String("hovered"))
                cardEnter(each);
            if (state == QLatin1String("pressed"))
                cardMouse(each, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(5, 5));
            // Both animations are taken to their end, since two fades caught at slightly different
            // times would give different pixels.
            cardFinish(each->backgroundAnimation());
        }
        QCoreApplication::processEvents();
        // The comparison means something only if the two cards are styled in different ways, so
        // that is made sure of first.
        QVERIFY(card->styleSheet().isEmpty());
        QVERIFY(!twin->styleSheet().isEmpty());
        // The two renderings use separate widgets, so their order does not matter.
        QCOMPARE(LumoraQt::test::renderWidget(card), LumoraQt::test::renderWidget(twin));
        QCOMPARE(card->sizeHint(), twin->sizeHint());
        QString paletteDifference = LumoraQt::test::paletteDifference(card, twin);
        // A header card with a sheet of its own, restyled while shown, keeps the former theme's
        // text colour, which nothing on a card paints with; the card without one takes the new.
        if (!switchedShown || !qobject_cast<HeaderCardWidget *>(card))
            QVERIFY2(paletteDifference.isEmpty(), qPrintable(paletteDifference));
        // Both trees come from the same function, so their descendants are listed in the same
        // order and can be compared by index. The sizes are compared first, which keeps the index
        // within the second list.
        const QList<QWidget *> inside = card->findChildren<QWidget *>();
        const QList<QWidget *> twinInside = twin->findChildren<QWidget *>();
        QCOMPARE(inside.size(), twinInside.size());
        for (qsizetype index = 0; index < inside.size(); ++index) {
            // The class name shows that the pair really corresponds, and is put in front of the
            // palette message to tell which widget differs.
            const QByteArray name = inside.at(index)->metaObject()->className();
            QCOMPARE(name, QByteArray(twinInside.at(index)->metaObject()->className()));
            QCOMPARE(inside.at(index)->geometry(), twinInside.at(index)->geometry());
            QCOMPARE(inside.at(index)->font(), twinInside.at(index)->font());
            paletteDifference = LumoraQt::test::paletteDifference(inside.at(index), twinInside.at(index));
            QVERIFY2(paletteDifference.isEmpty(), qPrintable(name + ": " + paletteDifference));
        }
        // What a card holds now takes the kit's shared styling too.
        const auto *label = card->findChild<BodyLabel *>();
        QVERIFY(label->styleSheet().isEmpty());
        // The twin's label carries a sheet because its card does: a sheet above a widget is what
        // makes the kit give it one of its own.
        QVERIFY(!twin->findChild<BodyLabel *>()->styleSheet().isEmpty());
        QVERIFY(card->findChild<ComboBox *>()->styleSheet().isEmpty());
        ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#009faa")));
    }

    // A sheet above a card, a custom text or a sheet of other code give it its own sheet again,
    // so every rule ranks over it as before.
    void cardsTakeTheirSheetWhereOtherRulesApply_data()
    {
        QTest::addColumn<QString>("situation");
        // These texts must match the ones putUnderOtherRules() compares with, since it treats any
        // text it does not know as the last situation.
        for (const char *situation : {"window sheet", "application sheet", "custom sheet", "moved under a sheet"})
            QTest::newRow(situation) << QString::fromLatin1(situation);
    }
    void cardsTakeTheirSheetWhereOtherRulesApply()
    {
        QFETCH(QString, situation);
        QWidget window;
        QWidget styled;
        // This sheet lies on a window that has nothing to do with the card until the last
        // situation moves the card into it.
        styled.setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
        auto *card = new SimpleCardWidget(&window);
        auto *label = new BodyLabel(QStringLiteral("温度"), card);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Both must be without a sheet at first, or finding one afterwards would prove nothing.
        QVERIFY(card->styleSheet().isEmpty());
        QVERIFY(label->styleSheet().isEmpty());
        putUnderOtherRules(situation, card, &window, &styled);
        QVERIFY(!card->styleSheet().isEmpty());
        // The sheet has to hold the card's own rules. In the custom situation, a sheet consisting
        // of unrelated text would not be enough.
        QVERIFY(card->styleSheet().contains(QLatin1String("SimpleCardWidget")));
        // The label was not touched itself; it takes its sheet because the card above it now has
        // one.
        QVERIFY(!label->styleSheet().isEmpty());
        // An application sheet would otherwise last beyond this row and style the widgets of later
        // ones.
        qApp->setStyleSheet(QString());
    }

    // Qt saves a widget's palette when its sheet style first styles it and gives it back when the
    // widget is unstyled; a card the kit styled without a sheet and that takes one later must
    // leave nothing of that behind for the next widget at its address. The label is built where
    // the card was, which the allocator only does now and then.
    void aWidgetWhereACardWasTakesNothingOfIt_data() { cardsTakeTheirSheetWhereOtherRulesApply_data(); }
    void aWidgetWhereACardWasTakesNothingOfIt()
    {
        QFETCH(QString, situation);
        // A failing QVERIFY returns from the function at once, so the application sheet is cleared
        // by a guard. As the first guard declared it runs last, after the widgets are gone.
        const auto noApplicationSheet = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        QWidget window;
        QWidget styled;
        styled.setStyleSheet(QStringLiteral("#noSuchWidget { color: red; }"));
        // The buffer is large enough and aligned for either class, so the label is certain to be
        // built at the address the card had. The test need not wait for the allocator to reuse it.
        alignas(std::max(alignof(SimpleCardWidget), alignof(QLabel)))
            std::byte storage[std::max(sizeof(SimpleCardWidget), sizeof(QLabel))];
        // The card has a parent but lives in a local buffer. Its destructor has to be called by
        // hand, before the parent would try to delete memory that was not allocated with plain
        // new.
        SimpleCardWidget *card = new (storage) SimpleCardWidget(&window);
        // Gone before its window, which would delete it.
        const auto destroyCard = qScopeGuard([&card] {
            if (card)
                card->~SimpleCardWidget();
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(card->styleSheet().isEmpty());
        putUnderOtherRules(situation, card, &window, &styled);
        QVERIFY(!card->styleSheet().isEmpty());
        // An explicit destructor call ends the widget and takes it out of its parent's children,
        // but leaves the buffer in place for the label.
        card->~SimpleCardWidget();
        card = nullptr;
        // The reference: an equal label under the same parent, but at an address where no card has
        // been.
        QLabel fresh(QStringLiteral("温度"), &styled);
        auto *label = new (storage) QLabel(QStringLiteral("温度"), &styled);
        // The label lies in the buffer too, so it must be gone before its parent, which was
        // declared earlier and is therefore destroyed later.
        const auto destroyLabel = qScopeGuard([label] { label->~QLabel(); });
        // Both labels are styled once now, because the palette is saved at the first styling.
        // Without this there would be nothing to give back when the sheet changes.
        label->ensurePolished();
        fresh.ensurePolished();
        // A new sheet above unstyles both and styles them again.
        styled.setStyleSheet(QStringLiteral("#noSuchWidget { color: blue; }"));
        // If something saved for the card were still tied to this address, the first label would
        // get the card's palette back while the reference got its own, and the two would differ
        // here.
        const QString difference = LumoraQt::test::paletteDifference(label, &fresh);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

TMSL_TEST_MAIN(TstCardWidget)
#include "tst_card_widget.moc"

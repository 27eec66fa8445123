#include "kit/card/card_widget.h"
#include "kit/color.h"
#include "kit/label/icon_widget.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

void cardMouse(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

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

void cardFinish(QAbstractAnimation *animation)
{
    animation->setCurrentTime(animation->totalDuration());
}

} // namespace

class TstCardWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void clicksNeedEnablingAndALeftReleaseInside_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("button");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<int>("clicks");
        QTest::newRow("clicks off") << false << int(Qt::LeftButton) << QPoint(10, 10) << 0;
        QTest::newRow("left inside") << true << int(Qt::LeftButton) << QPoint(10, 10) << 1;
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
        QVERIFY(!card.isClickEnabled());
        card.setClickEnabled(enabled);
        QSignalSpy spy(&card, &CardWidget::clicked);
        cardMouse(&card, QEvent::MouseButtonPress, Qt::MouseButton(button), QPoint(10, 10));
        QVERIFY(card.isPressed());
        cardMouse(&card, QEvent::MouseButtonRelease, Qt::MouseButton(button), release);
        QCOMPARE(spy.count(), clicks);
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
        card.setSelected(true);
        card.setSelected(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(card.property("selected"), QVariant(true));
        const QPoint middle(100, 40);
        QVERIFY(sameColor(LumoraQt::test::renderPainted(&card).pixelColor(middle), themeColor()));
        cardEnter(&card);
        const QColor hovered = LumoraQt::test::renderPainted(&card).pixelColor(middle);
        QVERIFY2(sameColor(hovered, derivedThemeColor(themeColor(), ThemeColor::Light1, effective)),
                 qPrintable(colorText(hovered)));
        cardMouse(&card, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 10));
        const QColor pressed = LumoraQt::test::renderPainted(&card).pixelColor(middle);
        QVERIFY2(sameColor(pressed, derivedThemeColor(themeColor(), ThemeColor::Dark1, effective)),
                 qPrintable(colorText(pressed)));
    }

    void firstHoverAnimatesFromTheNormalColour()
    {
        CardWidget card;
        QVERIFY(!card.backgroundAnimation()->endValue().value<QColor>().isValid());
        cardEnter(&card);
        QCOMPARE(card.backgroundAnimation()->duration(), 120);
        QCOMPARE(card.backgroundAnimation()->startValue().value<QColor>(), QColor(255, 255, 255, 170));
        QCOMPARE(card.backgroundAnimation()->endValue().value<QColor>(), QColor(255, 255, 255, 64));
        card.backgroundAnimation()->setCurrentTime(60);
        const QColor midway = card.backgroundColor();
        // Leaving mid-way starts from the colour reached.
        cardLeave(&card);
        QCOMPARE(card.backgroundAnimation()->startValue().value<QColor>(), midway);
        cardFinish(card.backgroundAnimation());
        QCOMPARE(card.backgroundColor(), QColor(255, 255, 255, 170));
    }

    void simpleCardKeepsOneColour()
    {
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
        card.setBorderRadius(-4);
        QCOMPARE(card.borderRadius(), 0);
        const QImage image = LumoraQt::test::renderPainted(&card);
        // Just inside the 1 px outline the corner is filled.
        QVERIFY2(sameColor(image.pixelColor(2, 2), QColor(255, 255, 255, 170), 3),
                 qPrintable(colorText(image.pixelColor(2, 2))));
        card.setBorderRadius(8);
        QCOMPARE(LumoraQt::test::renderPainted(&card).pixelColor(2, 2).alpha(), 0);
    }

    void elevatedCardLiftsAndReturnsToItsCurrentPlace()
    {
        QWidget host;
        host.resize(400, 300);
        auto *card = new ElevatedCardWidget(&host);
        card->setGeometry(20, 40, 200, 100);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(card->borderRadius(), 8);
        // A move by the layout while idle becomes the resting place.
        card->move(30, 60);
        QCOMPARE(card->restingPosition(), QPoint(30, 60));
        cardEnter(card);
        QVERIFY(card->shadowEffect());
        QCOMPARE(card->graphicsEffect(), card->shadowEffect());
        QCOMPARE(card->shadowEffect()->blurRadius(), 38.0);
        QCOMPARE(card->shadowEffect()->offset(), QPointF(0, 5));
        QCOMPARE(card->elevateAnimation()->duration(), 100);
        cardFinish(card->elevateAnimation());
        QCOMPARE(card->pos(), QPoint(30, 57));
        QCOMPARE(card->restingPosition(), QPoint(30, 60));
        cardLeave(card);
        cardFinish(card->elevateAnimation());
        QCOMPARE(card->pos(), QPoint(30, 60));
    }

    void elevatedShadowFadesFromItsStrengthAndGoesWhenFadedOut()
    {
        QWidget host;
        auto *card = new ElevatedCardWidget(&host);
        card->resize(200, 100);
        cardEnter(card);
        QPropertyAnimation *fade = card->shadowAnimation();
        QCOMPARE(fade->duration(), 150);
        QCOMPARE(fade->endValue().value<QColor>(), QColor(0, 0, 0, 20));
        fade->setCurrentTime(75);
        const QColor reached = card->shadowEffect()->color();
        QVERIFY(reached.alpha() > 0 && reached.alpha() < 20);
        cardLeave(card);
        QCOMPARE(fade->startValue().value<QColor>(), reached);
        QCOMPARE(fade->endValue().value<QColor>(), QColor(0, 0, 0, 0));
        QVERIFY(card->shadowEffect());
        cardFinish(fade);
        QVERIFY(!card->graphicsEffect());
        QVERIFY(!card->shadowEffect());
        // A fade-in that completes keeps the effect.
        cardEnter(card);
        cardFinish(card->shadowAnimation());
        QVERIFY(card->graphicsEffect());
    }

    void headerCardLayout()
    {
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
        QCOMPARE(card.viewLayout()->contentsMargins(), QMargins(0, 0, 0, 0));
        QPixmap red(20, 20);
        red.fill(Qt::red);
        QList<CardGroupWidget *> rows;
        for (int i = 0; i < 3; ++i) {
            CardGroupWidget *row = card.addGroup(QIcon(red), QStringLiteral("Row %1").arg(i),
                                                 QStringLiteral("Caption"), new QPushButton(QStringLiteral("Go")));
            QVERIFY(card.isAncestorOf(row));
            rows.append(row);
        }
        QCOMPARE(card.groupCount(), 3);
        QCOMPARE(card.groupWidgets(), rows);
        card.resize(500, card.sizeHint().height());
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(rows[0]->isSeparatorVisible());
        QVERIFY(rows[1]->isSeparatorVisible());
        QVERIFY(!rows[2]->isSeparatorVisible());
        QVERIFY(rows[0]->separator()->isVisible());
        QVERIFY(!rows[2]->separator()->isVisible());
        // The added widget sits at the right end, inside the 24 px margin.
        auto *button = rows[1]->findChild<QPushButton *>();
        QVERIFY(button);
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
        row.setIconSize(QSize(32, 24));
        QCOMPARE(row.iconWidget()->size(), QSize(32, 24));
        row.setTitle(QStringLiteral("New"));
        row.setContent(QString());
        QCOMPARE(row.title(), QStringLiteral("New"));
        QCOMPARE(row.content(), QString());
        row.addWidget(nullptr);
        QCOMPARE(row.hBoxLayout()->count(), 3);
    }
};

TMSL_TEST_MAIN(TstCardWidget)
#include "tst_card_widget.moc"

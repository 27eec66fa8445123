/*
 * Lays out the card variants in a grid and brings some of them into the hovered or pressed state
 * with synthetic mouse events. cardWithText() builds the small cards, and cardHover() and
 * cardPress() send an event and then move the animations to their end, so the final look shows
 * without waiting. The events come last, after the page has been rendered once and the cards have
 * their places.
 */
#include "gallery_pages.h"

#include "kit/card/card_widget.h"
#include "kit/icon.h"
#include "kit/toggle/switch_button.h"

#include <QEnterEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidget>

namespace LumoraQt::gallery {

namespace {

// Returns the concrete card type, so callers can still use its own methods. Card needs a
// constructor that takes just the parent. The fixed 200 × 90 size keeps the cards comparable and
// guarantees that the point (5, 5) used for the events lies inside.
template <typename Card>
Card *cardWithText(const QString &text, QWidget *parent)
{
    auto *card = new Card(parent);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(new QLabel(text, card));
    card->setFixedSize(200, 90);
    return card;
}

// Sends the pointer onto the card and jumps its animations to their end.
void cardHover(CardWidget *card)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), card->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(card, &enter);
    // The search takes in property animations too, as they derive from QVariantAnimation. It has
    // to follow the event: jumping to the end completes a run that the event started.
    for (QVariantAnimation *animation : card->findChildren<QVariantAnimation *>())
        animation->setCurrentTime(animation->totalDuration());
}

// Expects a card that cardHover() has already entered, as a real press follows an enter. No
// release is sent, so the card stays pressed, and just the background animation is moved to its
// end.
void cardPress(CardWidget *card)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), card->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &press);
    card->backgroundAnimation()->setCurrentTime(card->backgroundAnimation()->totalDuration());
}

} // namespace

QWidget *cardPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setSpacing(16);
    grid->setContentsMargins(24, 24, 24, 24);

    auto *normal = cardWithText<CardWidget>(QStringLiteral("Card normal 卡片"), page);
    auto *hovered = cardWithText<CardWidget>(QStringLiteral("Card hovered 悬停"), page);
    auto *pressed = cardWithText<CardWidget>(QStringLiteral("Card pressed 按下"), page);
    auto *selected = cardWithText<CardWidget>(QStringLiteral("Card selected 选中"), page);
    selected->setSelected(true);
    auto *simple = cardWithText<SimpleCardWidget>(QStringLiteral("Simple card 简单卡片"), page);
    auto *elevated = cardWithText<ElevatedCardWidget>(QStringLiteral("Elevated, hovered 浮起"), page);
    auto *header = new HeaderCardWidget(QStringLiteral("Header card 标题卡片"), page);
    header->viewLayout()->addWidget(new QLabel(QStringLiteral("Body of the card 正文"), header));
    // 416 is two 200 px cards plus the 16 px spacing between them, which matches the two columns
    // the header card spans.
    header->setFixedSize(416, 150);
    grid->addWidget(normal, 0, 0);
    grid->addWidget(hovered, 0, 1);
    grid->addWidget(pressed, 0, 2);
    grid->addWidget(selected, 1, 0);
    grid->addWidget(simple, 1, 1);
    grid->addWidget(elevated, 1, 2);
    grid->addWidget(header, 2, 0, 1, 2);
    auto *groups = new GroupHeaderCardWidget(QStringLiteral("Group header card 分组卡片"), page);
    groups->addGroup(icon(LumoraIcon::Folder, Theme::Auto), QStringLiteral("Recipes 配方"),
                     QStringLiteral("Where recipes are kept"), new QPushButton(QStringLiteral("Open")));
    groups->addGroup(icon(LumoraIcon::Palette, Theme::Auto), QStringLiteral("Colours 颜色"),
                     QStringLiteral("Separator under the first two rows only"), new SwitchButton);
    groups->addGroup(icon(LumoraIcon::Setting, Theme::Auto), QStringLiteral("Last row 最后一行"),
                     QStringLiteral("No separator below"));
    // 652 is the page width of 700 less the two 24 px margins.
    groups->setFixedWidth(652);
    grid->addWidget(groups, 3, 0, 1, 3);
    // The rows above the group card need 24 + 90 + 16 + 90 + 16 + 150 + 24 = 410 px with the
    // margins, so 420 leaves 10 to spare; the last 16 is the spacing before the group card. A
    // change to a card height has to be carried over here.
    page->resize(700, 420 + groups->sizeHint().height() + 16);
    // Lays the cards out first, so the elevated card lifts from its place in the grid.
    page->grab();
    cardHover(hovered);
    cardHover(pressed);
    cardPress(pressed);
    cardHover(elevated);
    return page;
}

} // namespace LumoraQt::gallery

#include "kit/command/command_bar_view.h"

#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace LumoraQt {

CommandViewMenu::CommandViewMenu(QWidget *parent)
    : CommandMenu(parent)
{
    view()->setObjectName(QStringLiteral("commandListWidget"));
    setProperty("lqw", QStringLiteral("CommandViewMenu"));
}

void CommandViewMenu::setDropDown(bool down, bool isLong)
{
    view()->setProperty("dropDown", down);
    view()->setProperty("long", isLong);
    LumoraStyleSheet::polish(view());
    view()->update();
}

CommandViewBar::CommandViewBar(QWidget *parent)
    : CommandBar(parent)
{
    CommandViewBar::setMenuDropDown(true);
    setProperty("lqw", QStringLiteral("CommandViewBar"));
}

void CommandViewBar::setMenuDropDown(bool down)
{
    CommandBar::setMenuDropDown(down);
    setMenuAnimation(down ? MenuAnimationType::FadeInDropDown : MenuAnimationType::FadeInPullUp);
}

RoundMenu *CommandViewBar::createMoreActionsMenu()
{
    auto *menu = new CommandViewMenu(moreButton());
    fillMoreActionsMenu(menu);
    auto *panel = qobject_cast<CommandBarView *>(parentWidget());
    if (!panel) {
        menu->setDropDown(isMenuDropDown(), false);
        return menu;
    }
    const bool isLong = menu->view()->width() > panel->width() + 5;
    menu->setDropDown(isMenuDropDown(), isLong);
    if (menu->view()->width() < panel->width()) {
        menu->view()->setFixedWidth(panel->width());
        menu->adjustContentSize(QPoint(0, 0), MenuAnimationType::None);
    }
    const QPointer<CommandBarView> guard(panel);
    connect(menu, &RoundMenu::closedSignal, menu, [guard] {
        if (guard)
            guard->setMenuVisible(false);
    });
    return menu;
}

void CommandViewBar::showHiddenActionsMenu()
{
    if ((hiddenActions().isEmpty() && hiddenWidgets().isEmpty()) || !moreButton())
        return;
    moreButton()->clearState();
    if (auto *panel = qobject_cast<CommandBarView *>(parentWidget()))
        panel->setMenuVisible(true);
    RoundMenu *menu = createMoreActionsMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPoint origin = moreMenuOrigin(menu);
    if (isMenuDropDown()) {
        origin.setY(moreButton()->height());
    } else {
        menu->setShadowEffect(0, 0, 0);
        if (menu->layout())
            menu->layout()->setContentsMargins(12, 20, 12, 8);
        menu->adjustSize();
        origin.setY(-13);
    }
    menu->exec(moreButton()->mapToGlobal(origin), true, menuAnimation());
}

CommandBarView::CommandBarView(QWidget *parent)
    : FlyoutViewBase(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 6, 6, 6);
    m_layout->setSpacing(0);
    m_bar = new CommandViewBar(this);
    m_bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_bar->setButtonTight(true);
    m_bar->setIconSize(QSize(14, 14));
    m_layout->addWidget(m_bar);
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    LumoraStyleSheet::setRole(this, QStringLiteral("CommandBarView"));
}

void CommandBarView::setMenuVisible(bool visible)
{
    if (m_menuVisible == visible)
        return;
    m_menuVisible = visible;
    update();
}

int CommandBarView::suitableWidth() const
{
    const QMargins margins = contentsMargins() + m_layout->contentsMargins();
    return margins.left() + margins.right() + (m_bar ? m_bar->suitableWidth() : 0);
}

void CommandBarView::resizeToSuitableWidth()
{
    m_bar->resizeToSuitableWidth();
    setFixedWidth(suitableWidth());
}

int CommandBarView::spacing() const { return m_bar->spacing(); }
Qt::ToolButtonStyle CommandBarView::toolButtonStyle() const { return m_bar->toolButtonStyle(); }
bool CommandBarView::isButtonTight() const { return m_bar->isButtonTight(); }
QSize CommandBarView::iconSize() const { return m_bar->iconSize(); }
void CommandBarView::setMenuDropDown(bool down) { m_bar->setMenuDropDown(down); }
void CommandBarView::setSpaing(int spacing) { m_bar->setSpacing(spacing); }
void CommandBarView::setToolButtonStyle(Qt::ToolButtonStyle style) { m_bar->setToolButtonStyle(style); }
void CommandBarView::setButtonTight(bool tight) { m_bar->setButtonTight(tight); }
void CommandBarView::setIconSize(const QSize &size) { m_bar->setIconSize(size); }
void CommandBarView::addAction(QAction *action) { m_bar->addAction(action); }
QAction *CommandBarView::addAction(const QString &text) { return m_bar->addAction(text); }
QAction *CommandBarView::addAction(const QIcon &icon, const QString &text) { return m_bar->addAction(icon, text); }
QAction *CommandBarView::addAction(LumoraIcon icon, const QString &text) { return m_bar->addAction(icon, text); }
void CommandBarView::addActions(const QList<QAction *> &actions) { m_bar->addActions(actions); }
QAction *CommandBarView::addSeparator() { return m_bar->addSeparator(); }
QAction *CommandBarView::insertSeparator(int index) { return m_bar->insertSeparator(index); }
void CommandBarView::removeAction(QAction *action) { m_bar->removeAction(action); }
void CommandBarView::addHiddenAction(QAction *action) { m_bar->addHiddenAction(action); }
QAction *CommandBarView::addHiddenAction(const QIcon &icon, const QString &text)
{
    return m_bar->addHiddenAction(icon, text);
}
QAction *CommandBarView::addHiddenAction(LumoraIcon icon, const QString &text)
{
    return m_bar->addHiddenAction(icon, text);
}
void CommandBarView::addHiddenActions(const QList<QAction *> &actions) { m_bar->addHiddenActions(actions); }
void CommandBarView::removeHiddenAction(QAction *action) { m_bar->removeHiddenAction(action); }
void CommandBarView::removeWidget(QWidget *widget) { m_bar->removeWidget(widget); }

void CommandBarView::addWidget(QWidget *widget, int, Qt::Alignment)
{
    m_bar->addWidget(widget);
}

void CommandBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 8, 8);
    if (m_menuVisible && m_bar) {
        const qreal y = m_bar->isMenuDropDown() ? height() - 10 : 1;
        path.addRect(QRectF(1, y, width() - 2, 9));
    }
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    painter.setBrush(dark ? QColor(40, 40, 40) : QColor(248, 248, 248));
    painter.setPen(dark ? QColor(56, 56, 56) : QColor(233, 233, 233));
    painter.drawPath(path.simplified());
}

void CommandBarView::changeEvent(QEvent *event)
{
    FlyoutViewBase::changeEvent(event);
    if (event->type() == QEvent::FontChange && testAttribute(Qt::WA_SetFont) && m_bar)
        m_bar->setFont(font());
}

} // namespace LumoraQt

/*
 * Wraps a navigation panel in a column and keeps the two sizes in step. Item calls go straight to
 * the panel, and some of them then recompute the column's minimum height. Width flows from the
 * panel to the column through an event filter, and height flows from the column to the panel
 * through the resize handler. Because the panel can leave the column and float over the window,
 * the filter stops passing the width on while the panel is in menu mode.
 */
#include "kit/navigation/navigation_interface.h"

#include "kit/style_sheet.h"

#include <QResizeEvent>

namespace LumoraQt {

NavigationInterface::NavigationInterface(QWidget *parent, bool showMenuButton, bool showReturnButton, bool collapsible)
    : QWidget(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("NavigationInterface"));
    m_panel = new NavigationPanel(this);
    m_panel->setMenuButtonVisible(showMenuButton && collapsible);
    m_panel->setReturnButtonVisible(showReturnButton);
    m_panel->setCollapsible(collapsible);
    // The panel animates and resizes itself, so the column learns of its width only by watching
    // its events.
    m_panel->installEventFilter(this);
    connect(m_panel, &NavigationPanel::displayModeChanged, this, &NavigationInterface::displayModeChanged);
    // Starts at the panel's compact width of 48; a later setFixedWidth replaces this minimum as
    // well as the maximum.
    resize(48, height());
    setMinimumWidth(48);
    setAttribute(Qt::WA_TranslucentBackground);
}

NavigationTreeWidget *NavigationInterface::insertItem(int index, const QString &routeKey, const QIcon &icon,
                                                      const QString &text, NavigationItemPosition position,
                                                      const QString &parentRouteKey, bool selectable)
{
    NavigationTreeWidget *item = m_panel->insertItem(index, routeKey, icon, text, position, parentRouteKey, selectable);
    // The panel reports what its top and bottom layouts and its separators need; items in the
    // middle can be scrolled and do not add to it.
    updateMinimumHeight();
    return item;
}

NavigationTreeWidget *NavigationInterface::addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                                   NavigationItemPosition position, const QString &parentRouteKey,
                                                   bool selectable)
{
    return insertItem(-1, routeKey, icon, text, position, parentRouteKey, selectable);
}

NavigationWidget *NavigationInterface::insertWidget(int index, const QString &routeKey, NavigationWidget *widget,
                                                    NavigationItemPosition position, const QString &parentRouteKey)
{
    NavigationWidget *added = m_panel->insertWidget(index, routeKey, widget, position, parentRouteKey);
    updateMinimumHeight();
    return added;
}

NavigationWidget *NavigationInterface::addWidget(const QString &routeKey, NavigationWidget *widget,
                                                 NavigationItemPosition position, const QString &parentRouteKey)
{
    return insertWidget(-1, routeKey, widget, position, parentRouteKey);
}

QFrame *NavigationInterface::insertSeparator(int index, NavigationItemPosition position)
{
    QFrame *separator = m_panel->insertSeparator(index, position);
    updateMinimumHeight();
    return separator;
}

QFrame *NavigationInterface::addSeparator(NavigationItemPosition position)
{
    return insertSeparator(-1, position);
}

NavigationItemHeader *NavigationInterface::insertItemHeader(int index, const QString &text,
                                                            NavigationItemPosition position)
{
    return m_panel->insertItemHeader(index, text, position);
}

NavigationItemHeader *NavigationInterface::addItemHeader(const QString &text, NavigationItemPosition position)
{
    return m_panel->addItemHeader(text, position);
}

NavigationUserCard *NavigationInterface::addUserCard(const QString &routeKey, const QIcon &avatar,
                                                     const QString &title, const QString &subtitle,
                                                     NavigationItemPosition position)
{
    return m_panel->addUserCard(routeKey, avatar, title, subtitle, position);
}

NavigationUserCard *NavigationInterface::addUserCard(const QString &routeKey, const QString &avatarPath,
                                                     const QString &title, const QString &subtitle,
                                                     NavigationItemPosition position)
{
    return m_panel->addUserCard(routeKey, avatarPath, title, subtitle, position);
}

bool NavigationInterface::eventFilter(QObject *watched, QEvent *event)
{
    // In menu mode the panel floats over the window, and following it would widen the column
    // underneath. Expanding in place from 48 to 322 is followed at every animation step.
    if (watched == m_panel && event->type() == QEvent::Resize
        && m_panel->displayMode() != NavigationDisplayMode::Menu) {
        auto *resize = static_cast<QResizeEvent *>(event);
        // A change of height alone, such as the one resizeEvent causes, must not touch the
        // column's width.
        if (resize->size().width() != resize->oldSize().width())
            setFixedWidth(resize->size().width());
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationInterface::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Goes through m_panel, so a panel floating over the window still gets the column's height. A
    // change of width alone is left out.
    if (event->oldSize().height() != height())
        m_panel->setFixedHeight(height());
}

} // namespace LumoraQt

/*
 * Keeps a theme-coloured cover and a centred icon fitted to the parent through an event filter on
 * it. A resize of the parent passes through eventFilter to resize, and resizeEvent then recentres
 * the icon and stretches the title bar. A child added to the parent makes the cover raise itself
 * again. The icon size lives in m_iconSize, which repositionIcon relies on, so setIconSize updates
 * both before it moves the icon.
 */
#include "kit/window/splash_screen.h"

#include "kit/label/icon_widget.h"
#include "kit/theme.h"
#include "kit/window/title_bar.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace LumoraQt {

SplashScreen::SplashScreen(const QIcon &icon, QWidget *parent, bool enableShadow)
    : QWidget(parent)
    , m_icon(icon)
    , m_shadowEnabled(enableShadow)
{
    setAttribute(Qt::WA_StyledBackground);
    if (parent) {
        parent->installEventFilter(this);
        // A hidden widget gets its resize event only when it is shown, so resizeEvent does not run
        // here, before m_iconWidget exists.
        resize(parent->size());
    }
    m_titleBar = new LumoraTitleBar(this);
    m_titleBar->hide();
    m_iconWidget = new IconWidget(m_icon, this);
    m_iconWidget->setFixedSize(m_iconSize);
    m_iconWidget->setIconSize(m_iconSize);
    if (m_shadowEnabled) {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 50));
        shadow->setBlurRadius(15);
        shadow->setOffset(0, 4);
        m_iconWidget->setGraphicsEffect(shadow);
    }
    raise();
    repositionIcon();
}

void SplashScreen::setIcon(const QIcon &icon)
{
    m_icon = icon;
    m_iconWidget->setIcon(icon);
    update();
}

void SplashScreen::setIconSize(const QSize &size)
{
    m_iconSize = size;
    m_iconWidget->setFixedSize(size);
    m_iconWidget->setIconSize(size);
    repositionIcon();
}

void SplashScreen::setTitleBar(LumoraTitleBar *titleBar)
{
    if (m_titleBar && m_titleBar != titleBar)
        m_titleBar->deleteLater();
    // Passing the current bar again only hides it. Null leaves the splash without a bar, which
    // resizeEvent allows for.
    if (m_titleBar == titleBar && titleBar) {
        titleBar->hide();
        return;
    }
    m_titleBar = titleBar;
    if (!titleBar)
        return;
    titleBar->setParent(this);
    titleBar->raise();
    titleBar->resize(width(), titleBar->height());
    titleBar->hide();
}

void SplashScreen::repositionIcon()
{
    // Centres by halves: an 800 by 600 splash with a 96 by 96 icon puts its corner at (352, 252).
    m_iconWidget->move(width() / 2 - m_iconSize.width() / 2, height() / 2 - m_iconSize.height() / 2);
}

bool SplashScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the event goes on to the parent. A new sibling widget is stacked on top, so
    // the splash must raise itself after each one.
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            resize(static_cast<QWidget *>(watched)->size());
        else if (event->type() == QEvent::ChildAdded)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // Read at every paint, so a theme change shows with the next repaint.
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    painter.fillRect(rect(), dark ? QColor(32, 32, 32) : QColor(Qt::white));
}

void SplashScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    repositionIcon();
    if (m_titleBar)
        m_titleBar->resize(width(), m_titleBar->height());
}

} // namespace LumoraQt

#include "kit/navigation/navigation_bar.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/scroll/scroll_area.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace LumoraQt {

namespace {

bool barDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

// ---- NavigationBarPushButton ----

NavigationBarPushButton::NavigationBarPushButton(const QIcon &icon, const QString &text, bool isSelectable,
                                                 const QIcon &selectedIcon, QWidget *parent)
    : NavigationWidget(isSelectable, parent)
    , m_icon(icon)
    , m_selectedIcon(selectedIcon)
    , m_text(text)
    , m_iconAnimation(new QPropertyAnimation(this, "iconOffset", this))
{
    m_iconAnimation->setDuration(100);
    LumoraStyleSheet::setRole(this, QStringLiteral("NavigationBarPushButton"));
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    setFont(font);
    setFixedSize(64, 58);
}

QColor NavigationBarPushButton::selectedColor() const
{
    return fallbackThemeColor(barDark() ? m_darkSelectedColor : m_lightSelectedColor);
}

void NavigationBarPushButton::setText(const QString &text)
{
    m_text = text;
    update();
}

void NavigationBarPushButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void NavigationBarPushButton::setSelectedIcon(const QIcon &icon)
{
    m_selectedIcon = icon;
    update();
}

void NavigationBarPushButton::setSelectedTextVisible(bool visible)
{
    m_selectedTextVisible = visible;
    update();
}

void NavigationBarPushButton::setSelectedColor(const QColor &light, const QColor &dark)
{
    m_lightSelectedColor = light;
    m_darkSelectedColor = dark;
    update();
}

void NavigationBarPushButton::setIconOffset(double offset)
{
    m_iconOffset = offset;
    update();
}

void NavigationBarPushButton::setSelected(bool selected)
{
    if (selected == isSelected())
        return;
    NavigationWidget::setSelected(selected);
    m_iconAnimation->stop();
    m_iconAnimation->setStartValue(m_iconOffset);
    m_iconAnimation->setEndValue(selected ? 6.0 : 0.0);
    m_iconAnimation->start();
}

void NavigationBarPushButton::setCompacted(bool compacted)
{
    // A bar button keeps its size in either state.
    setCompactedFlag(compacted);
    setFixedSize(64, 58);
}

void NavigationBarPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        NavigationWidget::mouseReleaseEvent(event);
        return;
    }
    setPressed(false);
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked(true);
    update();
}

void NavigationBarPushButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    const bool dark = barDark();
    const int c = dark ? 255 : 0;

    if (isSelected()) {
        painter.setBrush(dark ? QColor(255, 255, 255, 42) : QColor(Qt::white));
        painter.drawRoundedRect(rect(), 5, 5);
        painter.setBrush(selectedColor());
        if (isPressed())
            painter.drawRoundedRect(QRectF(0, 19, 4, 18), 2, 2);
        else
            painter.drawRoundedRect(QRectF(0, 16, 4, 24), 2, 2);
        painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    } else {
        if (isPressed() || isHovered()) {
            painter.setBrush(QColor(c, c, c, isHovered() ? 9 : 6));
            painter.drawRoundedRect(rect(), 5, 5);
        }
        double opacity = (isHovered() && !isPressed()) ? 1.0 : 0.6;
        if (!isEnabled())
            opacity = 0.4;
        painter.setOpacity(opacity);
    }

    const QIcon &shown = (isSelected() && !m_selectedIcon.isNull()) ? m_selectedIcon : m_icon;
    if (!shown.isNull()) {
        const double y = m_selectedTextVisible ? 13 : 13 + m_iconOffset;
        const qreal ratio = devicePixelRatioF();
        const int side = qRound(20 * ratio);
        QPixmap pixmap = shown.pixmap(QSize(side, side), QIcon::Normal, QIcon::Off);
        pixmap.setDevicePixelRatio(ratio);
        painter.drawPixmap(QRectF(22, y, 20, 20), pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    }

    if (isSelected() && !m_selectedTextVisible)
        return;
    painter.setPen(isSelected() ? selectedColor() : textColor(255));
    painter.setFont(font());
    const QString caption = painter.fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 4);
    painter.drawText(QRect(0, 32, width(), 26), Qt::AlignCenter, caption);
}

// ---- NavigationBar ----

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("NavigationBar"));
    initLayout();
    resize(48, height());
}

NavigationBar::~NavigationBar()
{
    // The items die with the bar as its children; their destruction must not reach the registry.
    for (NavigationWidget *widget : std::as_const(m_items))
        disconnect(widget, &QObject::destroyed, this, nullptr);
}

void NavigationBar::initLayout()
{
    m_vBoxLayout = new QVBoxLayout(this);
    m_vBoxLayout->setContentsMargins(0, 5, 0, 5);
    m_vBoxLayout->setSpacing(4);
    m_topLayout = new QVBoxLayout;
    m_bottomLayout = new QVBoxLayout;
    for (QVBoxLayout *layout : {m_topLayout, m_bottomLayout}) {
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(4);
    }
    m_topLayout->setAlignment(Qt::AlignTop);
    m_bottomLayout->setAlignment(Qt::AlignBottom);

    m_scrollArea = new ScrollArea(this);
    m_scrollWidget = new QWidget(m_scrollArea);
    m_scrollWidget->setObjectName(QStringLiteral("NavigationScrollWidget"));
    LumoraStyleSheet::setRole(m_scrollWidget, QStringLiteral("NavigationScrollWidget"));
    m_scrollLayout = new QVBoxLayout(m_scrollWidget);
    m_scrollLayout->setContentsMargins(4, 0, 4, 0);
    m_scrollLayout->setSpacing(4);
    m_scrollLayout->setAlignment(Qt::AlignTop);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidget(m_scrollWidget);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->enableTransparentBackground(true);

    m_vBoxLayout->addLayout(m_topLayout, 0);
    m_vBoxLayout->addWidget(m_scrollArea, 1);
    m_vBoxLayout->addLayout(m_bottomLayout, 0);
}

NavigationBarPushButton *NavigationBar::insertItem(int index, const QString &routeKey, const QIcon &icon,
                                                   const QString &text, bool selectable, const QIcon &selectedIcon,
                                                   NavigationItemPosition position)
{
    if (routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    auto *button = new NavigationBarPushButton(icon, text, selectable, selectedIcon, this);
    button->setSelectedTextVisible(m_selectedTextVisible);
    button->setSelectedColor(m_lightSelectedColor, m_darkSelectedColor);
    insertWidget(index, routeKey, button, position);
    return button;
}

NavigationBarPushButton *NavigationBar::addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                                bool selectable, const QIcon &selectedIcon,
                                                NavigationItemPosition position)
{
    return insertItem(-1, routeKey, icon, text, selectable, selectedIcon, position);
}

NavigationWidget *NavigationBar::insertWidget(int index, const QString &routeKey, NavigationWidget *widget,
                                              NavigationItemPosition position)
{
    if (widget == nullptr || routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    widget->setRouteKey(routeKey);
    widget->setCompacted(false);
    m_items.insert(routeKey, widget);
    insertWidgetToLayout(index, widget, position);
    connect(widget, &NavigationWidget::clicked, this,
            [this, widget](bool triggeredByUser) { onWidgetClicked(widget, triggeredByUser); });
    // An item deleted by someone else leaves the registry instead of dangling in it.
    connect(widget, &QObject::destroyed, this, [this, routeKey](QObject *object) {
        if (m_items.value(routeKey) != object)
            return;
        m_items.remove(routeKey);
        if (routeKey == m_currentRouteKey)
            m_currentRouteKey.clear();
    });
    return widget;
}

NavigationWidget *NavigationBar::addWidget(const QString &routeKey, NavigationWidget *widget,
                                           NavigationItemPosition position)
{
    return insertWidget(-1, routeKey, widget, position);
}

void NavigationBar::insertWidgetToLayout(int index, NavigationWidget *widget, NavigationItemPosition position)
{
    QVBoxLayout *layout = m_topLayout;
    Qt::Alignment alignment = Qt::AlignTop | Qt::AlignHCenter;
    if (position == NavigationItemPosition::Scroll) {
        layout = m_scrollLayout;
    } else if (position == NavigationItemPosition::Bottom) {
        layout = m_bottomLayout;
        alignment = Qt::AlignBottom | Qt::AlignHCenter;
    }
    const int slot = index < 0 ? layout->count() : std::clamp(index, 0, layout->count());
    layout->insertWidget(slot, widget, 0, alignment);
    widget->show();
}

void NavigationBar::removeWidget(const QString &routeKey)
{
    if (m_items.isEmpty() || !m_items.contains(routeKey))
        return;
    NavigationWidget *widget = m_items.take(routeKey);
    disconnect(widget, &QObject::destroyed, this, nullptr);
    if (routeKey == m_currentRouteKey)
        m_currentRouteKey.clear();
    m_topLayout->removeWidget(widget);
    m_scrollLayout->removeWidget(widget);
    m_bottomLayout->removeWidget(widget);
    // The item may be inside its own click; it goes at once from view and later from memory.
    widget->hide();
    widget->deleteLater();
}

void NavigationBar::setCurrentItem(const QString &routeKey)
{
    if (routeKey.isEmpty() || m_items.isEmpty() || !m_items.contains(routeKey) || routeKey == m_currentRouteKey)
        return;
    m_currentRouteKey = routeKey;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setSelected(it.key() == routeKey);
    Q_EMIT currentItemChanged(routeKey);
}

void NavigationBar::setSelectedTextVisible(bool visible)
{
    if (visible == m_selectedTextVisible)
        return;
    m_selectedTextVisible = visible;
    for (NavigationWidget *widget : std::as_const(m_items)) {
        if (auto *button = qobject_cast<NavigationBarPushButton *>(widget))
            button->setSelectedTextVisible(visible);
    }
}

void NavigationBar::setSelectedColor(const QColor &light, const QColor &dark)
{
    m_lightSelectedColor = light;
    m_darkSelectedColor = dark;
    for (NavigationWidget *widget : std::as_const(m_items)) {
        if (auto *button = qobject_cast<NavigationBarPushButton *>(widget))
            button->setSelectedColor(light, dark);
    }
}

void NavigationBar::onWidgetClicked(NavigationWidget *widget, bool triggeredByUser)
{
    Q_UNUSED(triggeredByUser)
    if (widget == nullptr || widget->routeKey().isEmpty())
        return;
    const QString routeKey = widget->routeKey();
    if (widget->isSelectable())
        setCurrentItem(routeKey);
    Q_EMIT itemClicked(routeKey);
}

} // namespace LumoraQt

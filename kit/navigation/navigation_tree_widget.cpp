#include "kit/navigation/navigation_tree_widget.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace LumoraQt {

namespace {

constexpr int treeRowHeight = 36;
constexpr int treeFirstChildY = 40;
constexpr int treeChildGap = 4;
constexpr int treeIndent = 28;

QRect treeChevronHitRect(int width)
{
    return {width - 30, 8, 20, 20};
}

} // namespace

NavigationTreeWidget::NavigationTreeWidget(const QIcon &icon, const QString &text, bool isSelectable, QWidget *parent)
    : NavigationWidget(isSelectable, parent)
    , m_icon(icon)
    , m_text(text)
    , m_expandAnimation(new QPropertyAnimation(this, "geometry", this))
    , m_arrowAnimation(new QPropertyAnimation(this, "arrowAngle", this))
{
    setCursor(Qt::PointingHandCursor);
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    m_expandAnimation->setEasingCurve(QEasingCurve::OutQuad);
    m_expandAnimation->setDuration(120);
    connect(m_expandAnimation, &QPropertyAnimation::valueChanged, this,
            [this](const QVariant &value) {
                setFixedSize(value.toRect().size());
                relayoutAncestors();
            });
    connect(m_expandAnimation, &QPropertyAnimation::finished, this, [this] {
        relayoutChildren();
        relayoutAncestors();
    });
    m_arrowAnimation->setDuration(150);
    updateFixedSize();
}

QPair<int, int> NavigationTreeWidget::itemMargins() const
{
    int depth = 0;
    for (const NavigationTreeWidget *p = m_treeParent; p != nullptr; p = p->m_treeParent)
        ++depth;
    return {treeIndent * depth, m_children.isEmpty() ? 0 : 20};
}

QRectF NavigationTreeWidget::indicatorRect() const
{
    return {double(itemMargins().first), 10, 3, 16};
}

QSize NavigationTreeWidget::sizeHint() const
{
    int height = treeRowHeight;
    if (m_expanded) {
        for (const NavigationTreeWidget *child : m_children)
            height += child->sizeHint().height() + treeChildGap;
    }
    return {isCompacted() ? 40 : expandWidth(), height};
}

void NavigationTreeWidget::updateFixedSize()
{
    setFixedSize(isCompacted() ? 40 : expandWidth(), sizeHint().height());
}

void NavigationTreeWidget::relayoutChildren()
{
    int y = treeFirstChildY;
    for (NavigationTreeWidget *child : std::as_const(m_children)) {
        child->move(0, y);
        y += child->height() + treeChildGap;
    }
    updateFixedSize();
}

void NavigationTreeWidget::relayoutAncestors()
{
    // A nested branch that grows or shrinks moves its later siblings, all the way up, so no
    // branch ever overlaps another.
    for (NavigationTreeWidget *ancestor = m_treeParent; ancestor != nullptr; ancestor = ancestor->m_treeParent)
        ancestor->relayoutChildren();
}

void NavigationTreeWidget::insertChild(int index, NavigationTreeWidget *child)
{
    if (child == nullptr || child == this || m_children.contains(child))
        return;
    child->m_treeParent = this;
    child->setParent(this);
    child->setVisible(m_expanded);
    if (index < 0 || index > m_children.size())
        index = int(m_children.size());
    m_children.insert(index, child);
    relayoutChildren();
    relayoutAncestors();
}

void NavigationTreeWidget::removeChild(NavigationTreeWidget *child)
{
    if (child == nullptr || !m_children.removeOne(child))
        return;
    child->m_treeParent = nullptr;
    child->setParent(nullptr);
    relayoutChildren();
    relayoutAncestors();
}

bool NavigationTreeWidget::canDrawIndicator() const
{
    if (isSelected())
        return true;
    for (const NavigationTreeWidget *child : m_children) {
        if (child != nullptr && !child->isVisible() && child->canDrawIndicator())
            return true;
    }
    return false;
}

void NavigationTreeWidget::setText(const QString &text)
{
    m_text = text;
    update();
}

void NavigationTreeWidget::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void NavigationTreeWidget::setCompacted(bool compacted)
{
    if (compacted == isCompacted()) {
        updateFixedSize();
        return;
    }
    setCompactedFlag(compacted);
    updateFixedSize();
    for (NavigationTreeWidget *child : std::as_const(m_children))
        child->setCompacted(compacted);
    update();
}

void NavigationTreeWidget::setExpanded(bool expanded, bool animated)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_arrowAnimation->stop();
    m_arrowAnimation->setStartValue(m_arrowAngle);
    m_arrowAnimation->setEndValue(expanded ? 180.0 : 0.0);
    m_arrowAnimation->start();
    for (NavigationTreeWidget *child : std::as_const(m_children))
        child->setVisible(expanded);
    m_expandAnimation->stop();
    if (!animated) {
        relayoutChildren();
        relayoutAncestors();
        return;
    }
    m_expandAnimation->setStartValue(geometry());
    m_expandAnimation->setEndValue(QRect(pos(), sizeHint()));
    m_expandAnimation->start();
}

void NavigationTreeWidget::setArrowAngle(double angle)
{
    if (qFuzzyCompare(angle, m_arrowAngle))
        return;
    m_arrowAngle = angle;
    update();
}

bool NavigationTreeWidget::isItemRowHovered() const
{
    if (!isHovered())
        return false;
    return QRect(mapToGlobal(QPoint(0, 0)), QSize(width(), treeRowHeight)).contains(QCursor::pos());
}

void NavigationTreeWidget::refreshRowHover()
{
    const bool hovered = isItemRowHovered();
    if (hovered == m_rowHovered)
        return;
    m_rowHovered = hovered;
    update();
}

bool NavigationTreeWidget::event(QEvent *event)
{
    const bool result = NavigationWidget::event(event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
        refreshRowHover();
        if (m_treeParent != nullptr)
            m_treeParent->refreshRowHover();
        break;
    default:
        break;
    }
    return result;
}

void NavigationTreeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    setPressed(false);
    update();
    const QPoint point = event->position().toPoint();
    if (!QRect(0, 0, width(), treeRowHeight).contains(point))
        return;
    if (!m_children.isEmpty() && treeChevronHitRect(width()).contains(point)) {
        if (!isCompacted())
            setExpanded(!m_expanded, true);
        else
            Q_EMIT clicked(true);
        return;
    }
    if (!isCompacted()) {
        if (isSelectable() && !isSelected())
            setExpanded(true, true);
        else
            setExpanded(!m_expanded, true);
    }
    Q_EMIT clicked(true);
}

void NavigationTreeWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    const int c = dark ? 255 : 0;
    const auto [left, right] = itemMargins();
    if (!isEnabled())
        painter.setOpacity(0.4);
    else if (isPressed())
        painter.setOpacity(0.7);

    if (canDrawIndicator()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(c, c, c, m_rowHovered ? 6 : 10));
        painter.drawRoundedRect(QRectF(0, 0, width(), treeRowHeight), 5, 5);
        painter.setBrush(themeColor());
        painter.drawRoundedRect(indicatorRect(), 1.5, 1.5);
    } else if ((m_rowHovered || isAboutSelected()) && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(c, c, c, isAboutSelected() ? 6 : 10));
        painter.drawRoundedRect(QRectF(0, 0, width(), treeRowHeight), 5, 5);
    }
    paintNavigationIcon(&painter, m_icon, QRectF(left + 11.5, 10, 16, 16), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (isCompacted())
        return;
    if (!m_text.isEmpty()) {
        painter.setPen(dark ? Qt::white : Qt::black);
        painter.setFont(font());
        const int x = left + 16 + (m_icon.isNull() ? 0 : 28);
        painter.drawText(QRect(x, 0, width() - 13 - x - right, treeRowHeight), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }
    if (!m_children.isEmpty()) {
        painter.save();
        painter.translate(width() - 20, 18);
        painter.rotate(m_arrowAngle);
        const QIcon chevron = dark ? LumoraQt::icon(LumoraIcon::ArrowDown, Theme::Dark)
                                   : LumoraQt::icon(LumoraIcon::ArrowDown, Theme::Light, QColor(QStringLiteral("#646464")));
        const qreal ratio = devicePixelRatioF();
        const int side = qRound(10 * ratio);
        QPixmap pixmap = chevron.pixmap(QSize(side, side), QIcon::Normal, QIcon::Off);
        pixmap.setDevicePixelRatio(ratio);
        painter.drawPixmap(QRectF(-5, -5, 9.6, 9.6), pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
        painter.restore();
    }
}

} // namespace LumoraQt

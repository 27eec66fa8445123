#include "kit/navigation/breadcrumb_bar.h"

#include "kit/config.h"
#include "kit/icon.h"
#include "kit/menu/round_menu.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QPointingDevice>

#include <cmath>

namespace LumoraQt {

namespace {

int breadcrumbPixelSize(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

} // namespace

void renderBreadcrumbIcon(QPainter *painter, const QIcon &icon, const QRectF &rect)
{
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize size(int(std::lround(std::ceil(rect.width()) * ratio)), int(std::lround(std::ceil(rect.height()) * ratio)));
    QPixmap pixmap = icon.pixmap(size, QIcon::Normal, QIcon::Off);
    pixmap.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
}

// ---- BreadcrumbWidget ----

BreadcrumbWidget::BreadcrumbWidget(QWidget *parent)
    : QWidget(parent)
{
}

void BreadcrumbWidget::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_pressed = true;
    update();
}

void BreadcrumbWidget::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    m_pressed = false;
    update();
    Q_EMIT clicked();
}

void BreadcrumbWidget::enterEvent(QEnterEvent *event)
{
    Q_UNUSED(event)
    m_hover = true;
    update();
}

void BreadcrumbWidget::leaveEvent(QEvent *event)
{
    Q_UNUSED(event)
    m_hover = false;
    update();
}

// ---- ElideButton ----

ElideButton::ElideButton(QWidget *parent)
    : BreadcrumbWidget(parent)
{
    setFixedSize(16, 16);
}

void ElideButton::clearState()
{
    setAttribute(Qt::WA_UnderMouse, false);
    m_hover = false;
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(0, 0), Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(this, &leave);
    update();
}

void ElideButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (m_pressed)
        painter.setOpacity(0.5);
    else if (!m_hover)
        painter.setOpacity(0.61);
    renderBreadcrumbIcon(&painter, icon(LumoraIcon::More, Theme::Auto), QRectF(rect()));
}

// ---- BreadcrumbItem ----

BreadcrumbItem::BreadcrumbItem(const QString &routeKey, const QString &text, int index, QWidget *parent)
    : BreadcrumbWidget(parent)
    , m_routeKey(routeKey)
    , m_text(text)
    , m_index(index)
{
}

void BreadcrumbItem::setText(const QString &text)
{
    m_text = text;
    const QRect bounds = QFontMetrics(font()).boundingRect(text);
    const int extra = int(std::ceil(breadcrumbPixelSize(font()) / 10.0));
    const int width = isRoot() ? bounds.width() + extra : bounds.width() + extra + 2 * m_spacing;
    setFixedWidth(width);
    setFixedHeight(bounds.height());
    update();
}

void BreadcrumbItem::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void BreadcrumbItem::setSpacing(int spacing)
{
    m_spacing = spacing;
    setText(m_text);
}

void BreadcrumbItem::changeEvent(QEvent *event)
{
    BreadcrumbWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        setText(m_text);
}

void BreadcrumbItem::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    const double pixelSize = breadcrumbPixelSize(font());
    if (!isRoot()) {
        const double side = pixelSize / 14.0 * 8.0;
        painter.setOpacity(0.61);
        renderBreadcrumbIcon(&painter, icon(LumoraIcon::ChevronRightMed, Theme::Auto),
                             QRectF((2 * m_spacing - side) / 2, (height() - side) / 2 + 1, side, side));
    }
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    double opacity = 1.0;
    if (m_pressed)
        opacity = m_selected ? 1.0 : (dark ? 0.54 : 0.45);
    else
        opacity = (m_selected || m_hover) ? 1.0 : (dark ? 0.79 : 0.61);
    painter.setOpacity(opacity);
    painter.setFont(font());
    painter.setPen(dark ? QColor(255, 255, 255) : QColor(0, 0, 0));
    const QRect textRect = isRoot() ? rect() : QRect(2 * m_spacing, 0, width() - 2 * m_spacing, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- BreadcrumbBar ----

BreadcrumbBar::BreadcrumbBar(QWidget *parent)
    : QWidget(parent)
{
    m_elideButton = new ElideButton(this);
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("BreadcrumbBar"));
    m_elideButton->hide();
    connect(m_elideButton, &ElideButton::clicked, this, &BreadcrumbBar::showHiddenItemsMenu);
}

BreadcrumbItem *BreadcrumbBar::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

void BreadcrumbBar::addItem(const QString &routeKey, const QString &text)
{
    if (m_itemMap.contains(routeKey))
        return;
    auto *item = new BreadcrumbItem(routeKey, text, count(), this);
    item->setFont(font());
    item->setSpacing(m_spacing);
    connect(item, &BreadcrumbItem::clicked, this, [this, routeKey] { setCurrentItem(routeKey); });
    m_itemMap.insert(routeKey, item);
    m_items.append(item);
    int tallest = 0;
    for (const BreadcrumbItem *each : std::as_const(m_items))
        tallest = std::max(tallest, each->height());
    setFixedHeight(tallest);
    setCurrentItem(routeKey);
    updateGeometry();
}

void BreadcrumbBar::setItemText(const QString &routeKey, const QString &text)
{
    if (BreadcrumbItem *found = item(routeKey))
        found->setText(text);
}

void BreadcrumbBar::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_currentIndex)
        return;
    if (BreadcrumbItem *current = itemAt(m_currentIndex))
        current->setSelected(false);
    m_currentIndex = index;
    m_items.at(index)->setSelected(true);
    while (index + 1 < count())
        removeItem(m_items.takeLast());
    updateGeometry();
    Q_EMIT currentIndexChanged(index);
    Q_EMIT currentItemChanged(m_items.at(index)->routeKey());
}

void BreadcrumbBar::setCurrentItem(const QString &routeKey)
{
    BreadcrumbItem *found = item(routeKey);
    if (found == nullptr)
        return;
    setCurrentIndex(int(m_items.indexOf(found)));
}

void BreadcrumbBar::removeItem(BreadcrumbItem *item)
{
    if (item == nullptr)
        return;
    m_itemMap.remove(item->routeKey());
    m_hiddenItems.removeAll(item);
    // The item may be inside its own click.
    item->hide();
    item->deleteLater();
}

void BreadcrumbBar::popItem()
{
    if (m_items.isEmpty())
        return;
    if (count() == 1) {
        clear();
        return;
    }
    setCurrentIndex(m_currentIndex - 1);
}

void BreadcrumbBar::clear()
{
    while (!m_items.isEmpty())
        removeItem(m_items.takeLast());
    m_hiddenItems.clear();
    m_elideButton->hide();
    m_currentIndex = -1;
}

void BreadcrumbBar::setSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    for (BreadcrumbItem *each : std::as_const(m_items))
        each->setSpacing(spacing);
    updateGeometry();
}

bool BreadcrumbBar::isElideVisible() const
{
    int total = 0;
    for (const BreadcrumbItem *each : m_items)
        total += each->width();
    return width() < total;
}

void BreadcrumbBar::updateGeometry()
{
    QWidget::updateGeometry();
    if (m_items.isEmpty())
        return;
    m_elideButton->hide();
    m_hiddenItems = m_items.mid(0, m_items.size() - 1);
    QList<QWidget *> visible;
    if (isElideVisible()) {
        visible = {m_elideButton, m_items.last()};
        int used = m_elideButton->width() + m_items.last()->width();
        for (int i = count() - 2; i >= 0; --i) {
            used += m_items.at(i)->width();
            if (used > width())
                break;
            visible.insert(1, m_items.at(i));
            m_hiddenItems.removeAll(m_items.at(i));
        }
        for (BreadcrumbItem *hidden : std::as_const(m_hiddenItems))
            hidden->hide();
    } else {
        for (BreadcrumbItem *each : std::as_const(m_items))
            visible.append(each);
        m_hiddenItems.clear();
    }
    int x = 0;
    for (QWidget *widget : std::as_const(visible)) {
        widget->move(x, (height() - widget->height()) / 2);
        widget->show();
        x += widget->width();
    }
}

void BreadcrumbBar::showHiddenItemsMenu()
{
    m_elideButton->clearState();
    auto *menu = new RoundMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setItemHeight(32);
    for (BreadcrumbItem *hidden : std::as_const(m_hiddenItems)) {
        auto *action = new QAction(hidden->text(), menu);
        const QString routeKey = hidden->routeKey();
        connect(action, &QAction::triggered, this, [this, routeKey] { setCurrentItem(routeKey); });
        menu->addAction(action);
    }
    const int x = menu->layout() != nullptr ? -menu->layout()->contentsMargins().left() : 0;
    const QPoint below = mapToGlobal(QPoint(x, height()));
    const QPoint above = mapToGlobal(QPoint(x, 0));
    if (menu->view()->heightForAnimation(below, MenuAnimationType::DropDown)
        >= menu->view()->heightForAnimation(above, MenuAnimationType::PullUp)) {
        menu->adjustContentSize(below, MenuAnimationType::DropDown);
        menu->exec(below, true, MenuAnimationType::DropDown);
    } else {
        menu->adjustContentSize(above, MenuAnimationType::PullUp);
        menu->exec(above, true, MenuAnimationType::PullUp);
    }
}

void BreadcrumbBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateGeometry();
}

void BreadcrumbBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange || m_elideButton == nullptr)
        return;
    const int side = int(breadcrumbPixelSize(font()) / 14.0 * 16.0);
    m_elideButton->setFixedSize(side, side);
    for (BreadcrumbItem *each : std::as_const(m_items))
        each->setFont(font());
    updateGeometry();
}

} // namespace LumoraQt

#include "kit/pivot/pivot.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/navigation/selection_slide.h"
#include "kit/style_sheet.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace LumoraQt {

PivotItem::PivotItem(QWidget *parent)
    : PushButton(parent)
{
    setCheckable(true);
    setFlat(true);
    setProperty("isSelected", false);
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(18);
    font.setWeight(QFont::Normal);
    setFont(font);
    LumoraStyleSheet::setRole(this, QStringLiteral("PivotItem"));
}

PivotItem::PivotItem(const QString &routeKey, const QString &text, QWidget *parent)
    : PivotItem(parent)
{
    setRouteKey(routeKey);
    setText(text);
}

Pivot::Pivot(QWidget *parent)
    : QWidget(parent)
    , m_buttonGroup(new QButtonGroup(this))
    , m_layout(new QHBoxLayout(this))
    , m_animation(new QVariantAnimation(this))
{
    m_buttonGroup->setExclusive(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignLeft);
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(stretchSlideDuration);
    connect(m_animation, &QVariantAnimation::valueChanged, this, &Pivot::onAnimationValueChanged);
    LumoraStyleSheet::setRole(this, QStringLiteral("Pivot"));
}

PivotItem *Pivot::createItem(const QString &routeKey, const QString &text)
{
    return new PivotItem(routeKey, text, this);
}

PivotItem *Pivot::insertItem(int index, const QString &routeKey, const QString &text)
{
    if (routeKey.isEmpty() || m_items.contains(routeKey))
        return nullptr;
    PivotItem *item = createItem(routeKey, text);
    m_items.insert(routeKey, item);
    m_buttonGroup->addButton(item);
    const int position = std::max(0, std::min(index, m_layout->count()));
    m_layout->insertWidget(position, item, 1);
    item->installEventFilter(this);
    connect(item, &QAbstractButton::clicked, this, [this, routeKey] {
        setCurrentItem(routeKey);
        Q_EMIT itemClicked(routeKey);
    });
    return item;
}

PivotItem *Pivot::addItem(const QString &routeKey, const QString &text)
{
    return insertItem(m_layout->count(), routeKey, text);
}

QList<PivotItem *> Pivot::orderedItems() const
{
    QList<PivotItem *> items;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto *item = qobject_cast<PivotItem *>(m_layout->itemAt(i)->widget()))
            items.append(item);
    }
    return items;
}

QStringList Pivot::routeKeys() const
{
    QStringList keys;
    for (const PivotItem *item : orderedItems())
        keys.append(item->routeKey());
    return keys;
}

void Pivot::removeItem(const QString &routeKey)
{
    if (m_items.isEmpty() || !m_items.contains(routeKey))
        return;
    PivotItem *item = m_items.take(routeKey);
    const int index = int(orderedItems().indexOf(item));
    item->removeEventFilter(this);
    m_buttonGroup->removeButton(item);
    m_layout->removeWidget(item);
    item->hide();
    item->deleteLater();
    if (routeKey != m_currentRouteKey)
        return;
    m_currentRouteKey.clear();
    const QList<PivotItem *> remaining = orderedItems();
    if (remaining.isEmpty()) {
        Q_EMIT currentItemChanged(QString());
        return;
    }
    setCurrentItem(remaining.at(std::min(index, int(remaining.size()) - 1))->routeKey());
}

void Pivot::setCurrentItem(const QString &routeKey)
{
    if (!m_items.contains(routeKey) || routeKey == m_currentRouteKey)
        return;
    m_currentRouteKey = routeKey;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const bool selected = it.key() == routeKey;
        it.value()->setChecked(selected);
        it.value()->setProperty("isSelected", selected);
        LumoraStyleSheet::polish(it.value());
    }
    const QRect target = computeIndicatorGeometry();
    m_animation->stop();
    if (m_indicatorGeometry.isValid() && isVisible()) {
        m_startRect = QRectF(m_indicatorGeometry);
        m_endRect = QRectF(target);
        m_animation->start();
    } else {
        m_indicatorGeometry = target;
        update();
    }
    Q_EMIT currentItemChanged(routeKey);
}

QRect Pivot::computeIndicatorGeometry() const
{
    const PivotItem *current = m_items.value(m_currentRouteKey);
    if (current == nullptr)
        return {};
    return {current->x() + (current->width() - 16) / 2, height() - 3, 16, 3};
}

void Pivot::adjustIndicatorPosition()
{
    m_indicatorGeometry = computeIndicatorGeometry();
    if (m_animation->state() != QAbstractAnimation::Running)
        update();
}

void Pivot::usePointToPointAnimation()
{
    m_pointToPoint = true;
    m_animation->setDuration(pointToPointSlideDuration);
    m_animation->setEasingCurve(pointToPointSlideCurve());
}

void Pivot::onAnimationValueChanged(const QVariant &value)
{
    const double t = value.toDouble();
    const QRectF rect = m_pointToPoint ? pointToPointSlideRect(m_startRect, m_endRect, t)
                                       : stretchSlideRect(m_startRect, m_endRect, qRound(t * stretchSlideDuration),
                                                          Qt::Horizontal);
    m_indicatorGeometry = slideRectToPixels(rect);
    update();
}

bool Pivot::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched != nullptr
        && watched == m_items.value(m_currentRouteKey))
        adjustIndicatorPosition();
    return QWidget::eventFilter(watched, event);
}

void Pivot::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_items.contains(m_currentRouteKey) || m_indicatorGeometry.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor());
    painter.drawRoundedRect(QRectF(m_indicatorGeometry), 1.5, 1.5);
}

void Pivot::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    adjustIndicatorPosition();
}

void Pivot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    adjustIndicatorPosition();
}

} // namespace LumoraQt

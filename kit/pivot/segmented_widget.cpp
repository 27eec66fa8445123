/*
 * Draws two kinds of segmented control. In the first, the pivot keeps the keys, the selection and
 * the moving indicator, while the code here supplies the segments through createItem and paints a
 * pill and accent bar at the place the indicator gives. The second keeps its own list, hash and
 * current key. There, setCurrentItem updates the check states and then places or animates one
 * rectangle, which paintEvent fills beneath the buttons. In both, the parent paints before its
 * child widgets, so the highlight lies under the icons and text.
 */
#include "kit/pivot/segmented_widget.h"

#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/config.h"
#include "kit/navigation/selection_slide.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QStyleOptionButton>

namespace LumoraQt {

namespace {

bool segmentedDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

SegmentedItem::SegmentedItem(QWidget *parent)
    : PivotItem(parent)
{
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    setFont(font);
    LumoraStyleSheet::setRole(this, QStringLiteral("SegmentedItem"));
}

SegmentedItem::SegmentedItem(const QString &routeKey, const QString &text, QWidget *parent)
    : SegmentedItem(parent)
{
    setRouteKey(routeKey);
    setText(text);
}

SegmentedToolItem::SegmentedToolItem(const QIcon &icon, QWidget *parent)
    : PivotItem(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("SegmentedToolItem"));
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setFixedSize(38, 33);
}

SegmentedToolItem::SegmentedToolItem(const QString &routeKey, const QIcon &icon, QWidget *parent)
    : SegmentedToolItem(icon, parent)
{
    setRouteKey(routeKey);
}

// The style draws the button from an option stripped of icon and text, so the icon appears once,
// drawn by drawIcon in the exact centre. With the fixed 38 x 33 size and a 16 x 16 icon, its
// corner is at (11, 8.5).
void SegmentedToolItem::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.icon = QIcon();
    option.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    // Opacity is set after the style has drawn the button, so it fades only the icon. Disabled is
    // tested first and wins over pressed.
    if (!isEnabled())
        painter.setOpacity(0.43);
    else if (isDown())
        painter.setOpacity(0.63);
    const QSize icon = iconSize();
    drawIcon(&painter, QRectF((width() - icon.width()) / 2.0, (height() - icon.height()) / 2.0, icon.width(),
                              icon.height()));
}

SegmentedWidget::SegmentedWidget(QWidget *parent)
    : Pivot(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("SegmentedWidget"));
    // A QWidget subclass paints no style sheet background of its own unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    usePointToPointAnimation();
}

PivotItem *SegmentedWidget::createItem(const QString &routeKey, const QString &text)
{
    return new SegmentedItem(routeKey, text, this);
}

void SegmentedWidget::paintEvent(QPaintEvent *event)
{
    // Goes past Pivot's handler to QWidget's, since the accent bar is drawn below together with
    // the pill.
    QWidget::paintEvent(event);
    const PivotItem *segment = item(currentItem());
    if (segment == nullptr)
        return;
    // Only x follows the indicator; width and height are the current segment's throughout a slide.
    // For a segment at x 50 and 100 wide, the resting indicator's left is 92, and 92 - (100 - 16)
    // / 2 gives 50 again.
    const QRect indicator = indicatorGeometry();
    // The indicator is centred on its segment, so its left edge gives the pill's place mid-slide.
    const int x = indicator.isNull() ? segment->x() : indicator.left() - (segment->width() - 16) / 2;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = segmentedDark();
    painter.setPen(dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 19));
    painter.setBrush(dark ? QColor(255, 255, 255, 15) : QColor(255, 255, 255, 179));
    // The inset of 1 on each side keeps the outline's stroke inside the segment.
    painter.drawRoundedRect(QRectF(x + 1, segment->y() + 1, segment->width() - 2, segment->height() - 2), 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor());
    painter.drawRoundedRect(QRectF(x + segment->width() * 0.5 - 8, height() - 3.5, 16, 3), 1.5, 1.5);
}

SegmentedToolWidget::SegmentedToolWidget(QWidget *parent)
    : SegmentedWidget(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("SegmentedToolWidget"));
}

// The text is dropped and the icon starts empty because this hook's signature carries no icon;
// insertItem sets it once the pivot has returned the segment.
PivotItem *SegmentedToolWidget::createItem(const QString &routeKey, const QString &text)
{
    Q_UNUSED(text)
    return new SegmentedToolItem(routeKey, QIcon(), this);
}

PivotItem *SegmentedToolWidget::insertItem(int index, const QString &routeKey, const QIcon &icon)
{
    // Qualified because the icon overload in this class hides the pivot's insertItem.
    PivotItem *segment = Pivot::insertItem(index, routeKey, QString());
    if (segment != nullptr)
        segment->setIcon(icon);
    return segment;
}

PivotItem *SegmentedToolWidget::addItem(const QString &routeKey, const QIcon &icon)
{
    return insertItem(int(routeKeys().size()), routeKey, icon);
}

// ---- SegmentedToggleToolWidget ----

SegmentedToggleToolWidget::SegmentedToggleToolWidget(QWidget *parent)
    : QWidget(parent)
    , m_buttonGroup(new QButtonGroup(this))
    , m_layout(new QHBoxLayout(this))
    , m_animation(new QPropertyAnimation(this, "selectionGeometry", this))
{
    // Exclusivity keeps the current segment checked when it is clicked again; setCurrentItem
    // returns early for that key and would not restore the check.
    m_buttonGroup->setExclusive(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    LumoraStyleSheet::setRole(this, QStringLiteral("SegmentedToolWidget"));
    setAttribute(Qt::WA_StyledBackground);
    m_animation->setEasingCurve(pointToPointSlideCurve());
    m_animation->setDuration(pointToPointSlideDuration);
    // The animation writes selectionGeometry through its setter, which does not repaint, so each
    // step needs this update to become visible.
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

TransparentToggleToolButton *SegmentedToggleToolWidget::insertItem(int index, const QString &routeKey,
                                                                   const QIcon &icon)
{
    if (routeKey.isEmpty() || m_itemMap.contains(routeKey))
        return nullptr;
    auto *button = new TransparentToggleToolButton(icon, this);
    LumoraStyleSheet::setRole(button, QStringLiteral("SegmentedToolItem"));
    button->setFixedSize(50, 32);
    button->setIconSize(QSize(16, 16));
    button->setProperty("isSelected", false);
    // routeKeys, updateCheckedButton and removeItem read the key back from this property, so it
    // must equal the hash key.
    button->setProperty("routeKey", routeKey);
    button->setToolTip(routeKey);
    // The upper bound is the count itself, so appending stays possible: with three segments, -1
    // becomes 0 and 9 becomes 3. The list and the layout then take the same index and stay in the
    // same order.
    index = std::clamp(index, 0, int(m_items.size()));
    m_items.insert(index, button);
    m_itemMap.insert(routeKey, button);
    m_buttonGroup->addButton(button);
    m_layout->insertWidget(index, button, 0);
    // currentItemChanged comes before itemClicked, and a click on the current segment emits
    // itemClicked alone.
    connect(button, &QAbstractButton::clicked, this, [this, routeKey] {
        setCurrentItem(routeKey);
        Q_EMIT itemClicked(routeKey);
    });
    updateCheckedButton();
    return button;
}

TransparentToggleToolButton *SegmentedToggleToolWidget::addItem(const QString &routeKey, const QIcon &icon)
{
    return insertItem(int(m_items.size()), routeKey, icon);
}

void SegmentedToggleToolWidget::removeItem(const QString &routeKey)
{
    TransparentToggleToolButton *button = m_itemMap.take(routeKey);
    if (button == nullptr)
        return;
    m_items.removeOne(button);
    m_buttonGroup->removeButton(button);
    m_layout->removeWidget(button);
    button->hide();
    // Deferred deletion lets a slot reacting to this button's own click remove it without
    // destroying the sender during its signal; hide takes it off the screen meanwhile.
    button->deleteLater();
    if (routeKey != m_currentRouteKey)
        return;
    m_currentRouteKey.clear();
    if (!m_items.isEmpty()) {
        setCurrentItem(m_items.first()->property("routeKey").toString());
        return;
    }
    // Stopped before the rectangle is cleared, or a running slide's next step would store a place
    // again.
    m_animation->stop();
    m_selectionGeometry = QRect();
    update();
    Q_EMIT currentItemChanged(QString());
}

// Keys come in display order, which the list keeps and the hash does not.
QStringList SegmentedToggleToolWidget::routeKeys() const
{
    QStringList keys;
    for (const TransparentToggleToolButton *button : m_items)
        keys.append(button->property("routeKey").toString());
    return keys;
}

void SegmentedToggleToolWidget::setSelectionGeometry(const QRect &geometry)
{
    if (geometry != m_selectionGeometry)
        m_selectionGeometry = geometry;
}

QRect SegmentedToggleToolWidget::computeSelectionGeometry() const
{
    const TransparentToggleToolButton *button = m_itemMap.value(m_currentRouteKey);
    return button == nullptr ? QRect() : button->geometry();
}

// An exclusive group ignores setChecked(false) on its checked button, but checking the new one
// unchecks the old, so the result is the same in either list order. With no current key nothing
// matches, as insertItem refuses empty keys. Polishing makes the style sheet see the changed
// isSelected property.
void SegmentedToggleToolWidget::updateCheckedButton()
{
    for (TransparentToggleToolButton *button : std::as_const(m_items)) {
        const bool checked = button->property("routeKey").toString() == m_currentRouteKey;
        button->setChecked(checked);
        button->setProperty("isSelected", checked);
        LumoraStyleSheet::polish(button);
    }
}

void SegmentedToggleToolWidget::setCurrentItem(const QString &routeKey)
{
    if (!m_itemMap.contains(routeKey) || routeKey == m_currentRouteKey)
        return;
    // Stored first because both calls below read it.
    m_currentRouteKey = routeKey;
    updateCheckedButton();
    const QRect target = computeSelectionGeometry();
    // Without an earlier rectangle there is nothing to slide from, so the first selection is
    // placed at once.
    if (target.isNull() || m_selectionGeometry.isNull()) {
        m_animation->stop();
        m_selectionGeometry = target;
        update();
    } else {
        m_animation->stop();
        // Starts from where the rectangle is now, so a slide can be redirected without a jump:
        // caught at x 30 on its way from 0 to 50, it goes on from 30 to a third segment at 100.
        m_animation->setStartValue(m_selectionGeometry);
        m_animation->setEndValue(target);
        m_animation->start();
    }
    // Emitted last, so slots find the new key and check states in place.
    Q_EMIT currentItemChanged(routeKey);
}

void SegmentedToggleToolWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QRect selection = m_selectionGeometry;
    if (selection.isNull())
        selection = computeSelectionGeometry();
    if (selection.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor());
    painter.drawRoundedRect(QRectF(selection), 4, 4);
}

// Qt lets the layout handle a resize before this handler runs, so the buttons already have their
// new places.
void SegmentedToggleToolWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_selectionGeometry = computeSelectionGeometry();
}

// A selection made before showing may have used a button the layout had not yet placed, so the
// rectangle is taken again.
void SegmentedToggleToolWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_selectionGeometry = computeSelectionGeometry();
}

} // namespace LumoraQt

#include "kit/settings/expand_setting_card.h"

#include "kit/layout/expand_layout.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace LumoraQt {

namespace {

// The card's bottom rows that change with its height: the lower corners of its border take 8
// (radius 6, 1 px in from the edge, 1 px of smoothing); 2 more hold where the sides join them.
constexpr int kExpandBottomRows = 10;

bool expandDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// Equal within a relative tolerance of 1e-12, so an animation step that lands on the same angle
// does not repaint.
bool expandFuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// The stacking layout under layout (itself included) that holds widget, if any.
ExpandLayout *expandLayoutHolding(QLayout *layout, const QWidget *widget)
{
    if (auto *expandLayout = qobject_cast<ExpandLayout *>(layout); expandLayout && expandLayout->indexOf(widget) >= 0)
        return expandLayout;
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout *inner = layout->itemAt(i)->layout()) {
            if (ExpandLayout *found = expandLayoutHolding(inner, widget))
                return found;
        }
    }
    return nullptr;
}

// The widgets stacked after card, and the spacing the stacking layout leaves between them.
struct CardsBelow {
    QList<QWidget *> widgets;
    int spacing = 0;
};

CardsBelow cardsBelow(const QWidget *card)
{
    CardsBelow below;
    QWidget *parent = card->parentWidget();
    ExpandLayout *layout = parent && parent->layout() ? expandLayoutHolding(parent->layout(), card) : nullptr;
    if (!layout)
        return below;
    below.spacing = layout->spacing();
    for (int i = layout->indexOf(card) + 1; i < layout->count(); ++i) {
        QWidget *widget = layout->itemAt(i)->widget();
        if (widget && !widget->isHidden())
            below.widgets.append(widget);
    }
    return below;
}

// True when everything painted over area of container (in its own coordinates), the moving
// children aside, is one plain colour: container and its ancestors up to the one that fills its
// background with a solid colour are of classes that paint nothing themselves, carry no
// style-sheet background, effect or mask, and no other child lies in the area.
bool plainArea(const QWidget *container, QRect area, const QList<QWidget *> &moving)
{
    const QWidget *child = nullptr;
    for (const QWidget *widget = container; widget; widget = widget->parentWidget()) {
        const QMetaObject *type = widget->metaObject();
        if (type != &QWidget::staticMetaObject && type != &SettingCardGroup::staticMetaObject)
            return false;
        if (widget->graphicsEffect() || !widget->mask().isEmpty() || widget->testAttribute(Qt::WA_StyledBackground)
            || widget->testAttribute(Qt::WA_OpaquePaintEvent) || widget->testAttribute(Qt::WA_NoSystemBackground))
            return false;
        for (const QObject *object : widget->children()) {
            const auto *other = qobject_cast<const QWidget *>(object);
            if (!other || other == child || other->isWindow() || !other->isVisible())
                continue;
            if (!child && moving.contains(other))
                continue;
            if (other->geometry().intersects(area))
                return false;
        }
        const QBrush fill = widget->palette().brush(widget->backgroundRole());
        if (widget->autoFillBackground() && fill.style() != Qt::SolidPattern)
            return false;
        if (widget->isWindow()) {
            const QBrush window = widget->palette().brush(QPalette::Window);
            return window.style() == Qt::SolidPattern && window.color().alpha() == 255
                && !widget->testAttribute(Qt::WA_TranslucentBackground);
        }
        if (widget->autoFillBackground() && fill.color().alpha() == 255)
            return true;
        area.translate(widget->pos());
        child = widget;
    }
    return false;
}

// Qt copies the pixels of a widget it takes as opaque when moving it, and would copy them here.
bool paintsOpaque(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_OpaquePaintEvent) || widget->testAttribute(Qt::WA_PaintOnScreen)
        || (widget->autoFillBackground() && widget->palette().brush(widget->backgroundRole()).isOpaque());
}

// Moves the widgets stacked below card to where its layout puts them once card is newHeight
// tall, as one block of pixels: over a plain backdrop their picture is the same wherever they
// stand, so the area they fill is copied once and only the strip it uncovers is painted, instead
// of each widget and everything behind it. Returns false, having moved nothing, where that is
// not provably the same picture.
bool shiftCardsBelow(QWidget *card, int newHeight)
{
    QWidget *group = card->parentWidget();
    const CardsBelow below = group ? cardsBelow(card) : CardsBelow();
    if (below.widgets.isEmpty() || !group->updatesEnabled() || paintsOpaque(group))
        return false;
    // The layout stacks each widget under the one before, so all of them move alike.
    const int dy = card->y() + newHeight + below.spacing - below.widgets.first()->y();
    int top = group->height();
    for (const QWidget *widget : below.widgets) {
        // An effect may paint outside the widget, where the block does not reach.
        if (!widget->updatesEnabled() || widget->internalWinId() || widget->graphicsEffect() || paintsOpaque(widget))
            return false;
        top = std::min(top, widget->y());
    }
    const QRect block(0, top, group->width(), std::max(0, group->height() - top));
    // The card lies beside the block before its height changes and beside the moved block after.
    const QRect moved = block.translated(0, dy);
    if (dy == 0 || block.isEmpty() || block.intersects(card->geometry())
        || moved.intersects(QRect(card->pos(), QSize(card->width(), newHeight))))
        return false;
    QList<QWidget *> moving = below.widgets;
    moving.append(card);
    if (!plainArea(group, block | moved, moving))
        return false;
    // The group counts as opaque for the copy alone: Qt copies only the pixels of opaque widgets,
    // and the paints that follow must still draw what is behind the group. The scrolled rectangle
    // holds both places, as Qt keeps what it copies inside it.
    group->setAttribute(Qt::WA_OpaquePaintEvent, true);
    group->scroll(0, dy, block | moved);
    group->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Their pixels are in place already; with updates off Qt moves them without painting them
    // or the strips they leave again.
    group->setAttribute(Qt::WA_UpdatesDisabled, true);
    for (QWidget *widget : below.widgets) {
        widget->setAttribute(Qt::WA_UpdatesDisabled, true);
        widget->move(widget->x(), widget->y() + dy);
        widget->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    group->setAttribute(Qt::WA_UpdatesDisabled, false);
    return true;
}

// The card's new height, with the cards below moved first: once its height has changed, its
// parent's layout would move them itself.
void setCardHeight(QWidget *card, int height)
{
    const int oldHeight = card->height();
    const bool shifted = height != oldHeight && card->isVisible() && shiftCardsBelow(card, height);
    QWidget *group = card->parentWidget();
    // A shrinking card leaves its old rows to its parent to paint, but the block moved up holds
    // their pixels already, all but the spacing above it. A parent with static contents asks
    // for nothing else while it shrinks along, so its updates can be off meanwhile.
    if (!shifted || height > oldHeight || !group->testAttribute(Qt::WA_StaticContents)) {
        card->setFixedHeight(height);
        return;
    }
    const int uncovered = std::min(oldHeight - height, cardsBelow(card).spacing);
    group->setAttribute(Qt::WA_UpdatesDisabled, true);
    card->setFixedHeight(height);
    group->setAttribute(Qt::WA_UpdatesDisabled, false);
    if (uncovered > 0)
        group->update(QRect(card->x(), card->y() + height, card->width(), uncovered));
}

} // namespace

ExpandButton::ExpandButton(QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_angleAnimation = new QPropertyAnimation(this, "angle", this);
    m_angleAnimation->setDuration(200);
    connect(this, &QToolButton::clicked, this, [this] { setExpand(m_angle < 180); });
    LumoraStyleSheet::setRole(this, QStringLiteral("ExpandButton"));
}

void ExpandButton::setAngle(double angle)
{
    if (expandFuzzyEqual(angle, m_angle))
        return;
    m_angle = angle;
    update();
}

void ExpandButton::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

void ExpandButton::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    update();
}

void ExpandButton::setExpand(bool expanded)
{
    if (!m_angleAnimation) {
        setAngle(expanded ? 180 : 0);
        return;
    }
    m_angleAnimation->stop();
    m_angleAnimation->setStartValue(m_angle);
    m_angleAnimation->setEndValue(expanded ? 180.0 : 0.0);
    m_angleAnimation->start();
}

void ExpandButton::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QToolButton::enterEvent(event);
}

void ExpandButton::leaveEvent(QEvent *event)
{
    setHover(false);
    QToolButton::leaveEvent(event);
}

void ExpandButton::mousePressEvent(QMouseEvent *event)
{
    setPressed(true);
    QToolButton::mousePressEvent(event);
}

void ExpandButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    setPressed(false);
}

void ExpandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    const int c = expandDark() ? 255 : 0;
    QColor brush = Qt::transparent;
    if (!isEnabled())
        painter.setOpacity(0.36);
    else if (m_pressed)
        brush = QColor(c, c, c, 10);
    else if (m_hover)
        brush = QColor(c, c, c, 14);
    painter.setBrush(brush);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 4, 4);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    LumoraQt::icon(LumoraIcon::ArrowDown, Theme::Auto)
        .paint(&painter, QRect(-5, -5, 10, 10), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

HeaderSettingCard::HeaderSettingCard(const QIcon &icon, const QString &title, const QString &content,
                                     QWidget *parent)
    : SettingCard(icon, title, content, parent)
{
    m_expandButton = new ExpandButton(this);
    mainLayout()->setContentsMargins(16, 0, 0, 0);
    actionLayout()->setSpacing(0);
    actionLayout()->addWidget(m_expandButton, 0, Qt::AlignRight);
    actionLayout()->addSpacing(8);
    titleLabel()->setObjectName(QStringLiteral("titleLabel"));
    installEventFilter(this);
    LumoraStyleSheet::setRole(this, QStringLiteral("HeaderSettingCard"));
}

HeaderSettingCard::HeaderSettingCard(LumoraIcon icon, const QString &title, const QString &content, QWidget *parent)
    : HeaderSettingCard(LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

void HeaderSettingCard::addWidget(QWidget *widget)
{
    QHBoxLayout *layout = actionLayout();
    if (!widget || !layout)
        return;
    if (layout->count() > 0)
        delete layout->takeAt(layout->count() - 1);
    layout->removeWidget(m_expandButton);
    layout->addWidget(widget, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addSpacing(19);
    layout->addWidget(m_expandButton, 0, Qt::AlignRight);
    layout->addSpacing(8);
}

bool HeaderSettingCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_expandButton->setPressed(true);
                m_pressed = true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_expandButton->setPressed(false);
                const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
                if (m_pressed && rect().contains(at))
                    m_expandButton->click();
                m_pressed = false;
            }
            break;
        case QEvent::Enter:
            m_expandButton->setHover(true);
            break;
        case QEvent::Leave:
            m_expandButton->setHover(false);
            break;
        default:
            break;
        }
    }
    return SettingCard::eventFilter(watched, event);
}

void HeaderSettingCard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    Private::clipToRepaintedRect(painter, event);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(expandDark() ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 170));
    const auto *card = qobject_cast<const ExpandSettingCard *>(parentWidget());
    const bool open = card && card->isExpanded();
    if (m_shape.isEmpty() || m_shapeSize != size() || m_shapeOpen != open) {
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 6, 6);
        // Square bottom corners while the card is open, so the header joins the view.
        if (open)
            path.addRect(QRectF(1, height() - 8, width() - 2, 8));
        m_shape = path.simplified();
        m_shapeSize = size();
        m_shapeOpen = open;
    }
    painter.drawPath(m_shape);
}

ExpandBorderWidget::ExpandBorderWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
}

bool ExpandBorderWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        const auto *resizeEvent = static_cast<QResizeEvent *>(event);
        const QSize size = resizeEvent->size();
        const QSize old = resizeEvent->oldSize();
        resize(size);
        // The card keeps its pixels on a resize; its width changes all of its picture, its
        // height only the bottom rows.
        if (old.width() != size.width()) {
            parentWidget()->update();
        } else if (old.height() != size.height()) {
            const int from = std::max(0, std::min(old.height(), size.height()) - kExpandBottomRows);
            parentWidget()->update(QRect(0, from, size.width(), size.height() - from));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExpandBorderWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const bool clipped = Private::clipToRepaintedRect(painter, event);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(expandDark() ? QColor(0, 0, 0, 50) : QColor(0, 0, 0, 19), 1));
    // An unfolding card repaints only its bottom rows in most steps; the stroker would still
    // walk the whole outline and the line under the header.
    const QRect repainted = clipped ? event->rect() : rect();
    Private::strokeRoundedOutline(painter, QRectF(1, 1, width() - 2, height() - 2), 6, repainted);
    const auto *card = qobject_cast<const ExpandSettingCard *>(parentWidget());
    const int headerHeight = card && card->card() ? card->card()->height() : 0;
    // The line blends into the rows beside it at most.
    if (headerHeight > 0 && headerHeight < height() && repainted.intersects(QRect(0, headerHeight - 2, width(), 5)))
        Private::drawThinLine(painter, QLineF(1, headerHeight, width() - 1, headerHeight));
}

ExpandSettingCard::ExpandSettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFixedHeight(content.isEmpty() ? 50 : 70);
    QScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollArea::setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_scrollWidget = new QFrame(this);
    m_scrollWidget->setObjectName(QStringLiteral("scrollWidget"));
    m_view = new QFrame(m_scrollWidget);
    m_view->setObjectName(QStringLiteral("view"));
    m_spaceWidget = new QWidget(m_scrollWidget);
    m_spaceWidget->setAttribute(Qt::WA_TranslucentBackground);
    m_spaceWidget->setFixedHeight(1);

    m_header = new HeaderSettingCard(icon, title, content, this);
    expandButton()->setCheckable(true);
    expandButton()->setToolTip(tr("Expand"));

    m_scrollLayout = new QVBoxLayout(m_scrollWidget);
    m_scrollLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollLayout->setSpacing(0);
    m_scrollLayout->addWidget(m_view);
    m_scrollLayout->addWidget(m_spaceWidget);
    m_viewLayout = new QVBoxLayout(m_view);
    m_viewLayout->setContentsMargins(9, 9, 9, 9);
    m_view->installEventFilter(this);
    setWidget(m_scrollWidget);
    setViewportMargins(0, headerHeight(), 0, 0);

    m_borderWidget = new ExpandBorderWidget(this);
    m_borderWidget->resize(size());
    m_borderWidget->raise();
    // A change of height repaints only the bottom rows, which the border asks for; the header,
    // the view and the border's upper part stay as they are.
    setAttribute(Qt::WA_StaticContents);
    viewport()->setAttribute(Qt::WA_StaticContents);
    m_borderWidget->setAttribute(Qt::WA_StaticContents);

    m_expandAnimation = new QVariantAnimation(this);
    m_expandAnimation->setObjectName(QStringLiteral("expandSettingCardAnimation"));
    m_expandAnimation->setEasingCurve(QEasingCurve::OutQuad);
    m_expandAnimation->setDuration(200);
    setProperty("isExpand", false);
    LumoraStyleSheet::setRole(this, QStringLiteral("ExpandSettingCard"));
    LumoraStyleSheet::apply(m_header, LumoraStyleSheetSource::ExpandSettingCard, Theme::Auto);

    connect(m_expandAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { onExpandValueChanged(value.toInt()); });
    connect(m_expandAnimation, &QVariantAnimation::finished, this, [this] { adjustViewSize(true); });
    connect(expandButton(), &QToolButton::clicked, this, &ExpandSettingCard::toggleExpanded);
    refreshExpandedGeometry();
}

ExpandSettingCard::ExpandSettingCard(LumoraIcon icon, const QString &title, const QString &content, QWidget *parent)
    : ExpandSettingCard(LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

SettingIconLabel *ExpandSettingCard::iconLabel() const
{
    return m_header ? m_header->iconLabel() : nullptr;
}

QLabel *ExpandSettingCard::titleLabel() const
{
    return m_header ? m_header->titleLabel() : nullptr;
}

QLabel *ExpandSettingCard::contentLabel() const
{
    return m_header ? m_header->contentLabel() : nullptr;
}

QHBoxLayout *ExpandSettingCard::mainLayout() const
{
    return m_header ? m_header->mainLayout() : nullptr;
}

QVBoxLayout *ExpandSettingCard::textLayout() const
{
    return m_header ? m_header->textLayout() : nullptr;
}

QHBoxLayout *ExpandSettingCard::actionLayout() const
{
    return m_header ? m_header->actionLayout() : nullptr;
}

int ExpandSettingCard::headerHeight() const
{
    return m_header ? m_header->height() : 0;
}

int ExpandSettingCard::expandedContentHeight() const
{
    return m_viewLayout ? m_viewLayout->sizeHint().height() : 0;
}

int ExpandSettingCard::contentHeight() const
{
    return std::max(0, expandedContentHeight());
}

void ExpandSettingCard::addWidget(QWidget *widget)
{
    if (!widget || !m_header)
        return;
    m_header->addWidget(widget);
    adjustViewSize(true);
}

void ExpandSettingCard::refreshExpandedGeometry()
{
    adjustViewSize(true);
}

void ExpandSettingCard::adjustViewSize(bool animate)
{
    if (!m_header || !m_viewLayout || !m_spaceWidget)
        return;
    const bool wasAdjusting = m_adjusting;
    m_adjusting = true;
    m_viewLayout->activate();
    const int header = headerHeight();
    const int content = contentHeight();
    m_spaceWidget->setFixedHeight(0);
    m_view->setFixedHeight(content);
    verticalScrollBar()->setValue(0);
    if (animate) {
        if (m_expandAnimation && m_expandAnimation->state() != QAbstractAnimation::Stopped)
            m_expandAnimation->setEndValue(m_expanded ? content : 0);
        else
            setCardHeight(this, header + (m_expanded ? content : 0));
    }
    if (layout())
        layout()->invalidate();
    updateGeometry();
    if (QWidget *parent = parentWidget()) {
        if (parent->layout())
            parent->layout()->invalidate();
        parent->updateGeometry();
    }
    m_adjusting = wasAdjusting;
}

void ExpandSettingCard::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    const int start = m_header ? std::max(0, height() - headerHeight()) : 0;
    if (m_expandAnimation)
        m_expandAnimation->stop();
    adjustViewSize(false);

    m_expanded = expanded;
    setProperty("isExpand", expanded);
    LumoraStyleSheet::polish(this);
    if (m_header) {
        m_header->setProperty("isExpand", expanded);
        LumoraStyleSheet::polish(m_header);
        m_header->update();
    }
    if (ExpandButton *button = expandButton()) {
        const QSignalBlocker blocker(button);
        button->setChecked(expanded);
        button->setToolTip(expanded ? tr("Collapse") : tr("Expand"));
        button->setExpand(expanded);
    }

    if (m_expandAnimation) {
        const int end = expanded ? contentHeight() : 0;
        {
            const QSignalBlocker blocker(m_expandAnimation);
            m_expandAnimation->setStartValue(start);
            m_expandAnimation->setEndValue(end);
            m_expandAnimation->setCurrentTime(0);
        }
        onExpandValueChanged(start);
        if (start != end)
            m_expandAnimation->start();
    } else {
        refreshExpandedGeometry();
    }
    Q_EMIT expandedChanged(expanded);
}

void ExpandSettingCard::toggleExpanded()
{
    setExpanded(!m_expanded);
}

void ExpandSettingCard::onExpandValueChanged(int value)
{
    setCardHeight(this, headerHeight() + std::max(value, 0));
    verticalScrollBar()->setValue(0);
    if (QWidget *parent = parentWidget()) {
        if (parent->layout())
            parent->layout()->activate();
    }
}

bool ExpandSettingCard::eventFilter(QObject *watched, QEvent *event)
{
    // Content added to the view later re-measures the card, and retargets a running animation.
    if (watched == m_view && event->type() == QEvent::LayoutRequest && !m_adjusting)
        adjustViewSize(true);
    return QScrollArea::eventFilter(watched, event);
}

void ExpandSettingCard::wheelEvent(QWheelEvent *event)
{
    // The page behind the card scrolls; the card itself never does.
    event->ignore();
}

void ExpandSettingCard::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const int header = headerHeight();
    if (m_header)
        m_header->resize(width(), header);
    if (viewportMargins() != QMargins(0, header, 0, 0))
        setViewportMargins(0, header, 0, 0);
    // The scroll area fits a shown resizable widget of its own to the viewport at once, so a
    // width given here would only lay out and paint the view twice. One not shown yet keeps it.
    if (m_scrollWidget && !(widgetResizable() && widget() == m_scrollWidget && m_scrollWidget->isVisible()))
        m_scrollWidget->resize(width(), m_scrollWidget->height());
    if (m_borderWidget) {
        m_borderWidget->resize(size());
        m_borderWidget->raise();
    }
}

GroupSeparator::GroupSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(3);
    setAttribute(Qt::WA_TranslucentBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("GroupSeparator"));
}

void GroupSeparator::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    Private::clipToRepaintedRect(painter, event);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(expandDark() ? QColor(0, 0, 0, 50) : QColor(0, 0, 0, 19), 1));
    painter.drawLine(QPointF(0, 1), QPointF(width(), 1));
}

GroupWidget::GroupWidget(const QIcon &icon, const QString &title, const QString &content, QWidget *widget,
                         int stretch, QWidget *parent)
    : QWidget(parent), m_widget(widget)
{
    setMinimumHeight(60);
    m_iconWidget = new SettingIconWidget(this);
    m_iconWidget->setFixedSize(16, 16);
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel = new QLabel(content, this);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setVisible(!content.isEmpty());

    m_hBoxLayout = new QHBoxLayout(this);
    m_hBoxLayout->setSpacing(16);
    m_hBoxLayout->setContentsMargins(48, 12, 48, 12);
    m_hBoxLayout->setAlignment(Qt::AlignVCenter);
    m_textLayout = new QVBoxLayout;
    m_textLayout->setSpacing(0);
    m_textLayout->setContentsMargins(0, 0, 0, 0);
    m_textLayout->setAlignment(Qt::AlignVCenter);
    m_textLayout->addWidget(m_titleLabel, 0, Qt::AlignLeft);
    m_textLayout->addWidget(m_contentLabel, 0, Qt::AlignLeft);

    m_hBoxLayout->addWidget(m_iconWidget, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_hBoxLayout->addLayout(m_textLayout);
    m_hBoxLayout->addStretch(1);
    if (widget) {
        widget->setParent(this);
        m_hBoxLayout->addWidget(widget, stretch);
    }
    setIcon(icon);
    LumoraStyleSheet::setRole(this, QStringLiteral("GroupWidget"));
}

GroupWidget::GroupWidget(LumoraIcon icon, const QString &title, const QString &content, QWidget *widget,
                         int stretch, QWidget *parent)
    : GroupWidget(LumoraQt::icon(icon, Theme::Auto), title, content, widget, stretch, parent)
{
}

QString GroupWidget::title() const
{
    return m_titleLabel ? m_titleLabel->text() : QString();
}

QString GroupWidget::content() const
{
    return m_contentLabel ? m_contentLabel->text() : QString();
}

QIcon GroupWidget::icon() const
{
    return m_iconWidget ? m_iconWidget->icon() : QIcon();
}

void GroupWidget::setTitle(const QString &title)
{
    if (m_titleLabel)
        m_titleLabel->setText(title);
}

void GroupWidget::setContent(const QString &content)
{
    if (!m_contentLabel)
        return;
    m_contentLabel->setText(content);
    m_contentLabel->setVisible(!content.isEmpty());
}

void GroupWidget::setIcon(const QIcon &icon)
{
    if (!m_iconWidget)
        return;
    m_iconWidget->setIcon(icon);
    m_iconWidget->setHidden(icon.isNull());
}

void GroupWidget::setIcon(LumoraIcon icon)
{
    setIcon(LumoraQt::icon(icon, Theme::Auto));
}

void GroupWidget::setIconSize(const QSize &size)
{
    if (!m_iconWidget)
        return;
    m_iconWidget->setFixedSize(size);
    m_iconWidget->setIconSize(size);
}

ExpandGroupSettingCard::ExpandGroupSettingCard(const QIcon &icon, const QString &title, const QString &content,
                                               QWidget *parent)
    : ExpandSettingCard(icon, title, content, parent)
{
    viewLayout()->setContentsMargins(0, 0, 0, 0);
    viewLayout()->setSpacing(0);
    LumoraStyleSheet::setRole(this, QStringLiteral("ExpandGroupSettingCard"));
}

ExpandGroupSettingCard::ExpandGroupSettingCard(LumoraIcon icon, const QString &title, const QString &content,
                                               QWidget *parent)
    : ExpandGroupSettingCard(LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

GroupWidget *ExpandGroupSettingCard::addGroup(const QIcon &icon, const QString &title, const QString &content,
                                              QWidget *widget, int stretch)
{
    auto *group = new GroupWidget(icon, title, content, widget, stretch, view());
    addGroupWidget(group);
    return group;
}

GroupWidget *ExpandGroupSettingCard::addGroup(LumoraIcon icon, const QString &title, const QString &content,
                                              QWidget *widget, int stretch)
{
    return addGroup(LumoraQt::icon(icon, Theme::Auto), title, content, widget, stretch);
}

void ExpandGroupSettingCard::addGroupWidget(QWidget *widget)
{
    if (!widget || m_groups.contains(widget) || !viewLayout())
        return;
    const bool explicitlyHidden = widget->testAttribute(Qt::WA_WState_ExplicitShowHide)
                                  && widget->testAttribute(Qt::WA_WState_Hidden);
    widget->setParent(view());
    m_groups.append(widget);
    viewLayout()->addWidget(widget);
    if (!explicitlyHidden)
        widget->show();
    rebuildGroupSeparators();
    refreshExpandedGeometry();
}

void ExpandGroupSettingCard::removeGroupWidget(QWidget *widget)
{
    if (!widget || !m_groups.contains(widget) || !viewLayout())
        return;
    m_groups.removeAll(widget);
    viewLayout()->removeWidget(widget);
    widget->setParent(nullptr);
    rebuildGroupSeparators();
    refreshExpandedGeometry();
}

void ExpandGroupSettingCard::rebuildGroupSeparators()
{
    QVBoxLayout *layout = viewLayout();
    if (!layout)
        return;
    for (int i = layout->count() - 1; i >= 0; --i) {
        if (auto *separator = qobject_cast<GroupSeparator *>(layout->itemAt(i)->widget())) {
            delete layout->takeAt(i);
            separator->hide();
            separator->deleteLater();
        }
    }
    for (int i = 1; i < m_groups.size(); ++i) {
        const int index = layout->indexOf(m_groups.at(i));
        if (index < 0)
            continue;
        auto *separator = new GroupSeparator(view());
        layout->insertWidget(index, separator);
        separator->show();
    }
}

SimpleExpandGroupSettingCard::SimpleExpandGroupSettingCard(const QIcon &icon, const QString &title,
                                                           const QString &content, QWidget *parent)
    : ExpandGroupSettingCard(icon, title, content, parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("SimpleExpandGroupSettingCard"));
}

SimpleExpandGroupSettingCard::SimpleExpandGroupSettingCard(LumoraIcon icon, const QString &title,
                                                           const QString &content, QWidget *parent)
    : SimpleExpandGroupSettingCard(LumoraQt::icon(icon, Theme::Auto), title, content, parent)
{
}

} // namespace LumoraQt

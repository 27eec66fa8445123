#include "kit/settings/expand_setting_card.h"

#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QEvent>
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

void HeaderSettingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(expandDark() ? QColor(255, 255, 255, 13) : QColor(255, 255, 255, 170));
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 6, 6);
    // Square bottom corners while the card is open, so the header joins the view.
    const auto *card = qobject_cast<const ExpandSettingCard *>(parentWidget());
    if (card && card->isExpanded())
        path.addRect(QRectF(1, height() - 8, width() - 2, 8));
    painter.drawPath(path.simplified());
}

ExpandBorderWidget::ExpandBorderWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    parent->installEventFilter(this);
}

bool ExpandBorderWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        resize(static_cast<QResizeEvent *>(event)->size());
    return QWidget::eventFilter(watched, event);
}

void ExpandBorderWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(expandDark() ? QColor(0, 0, 0, 50) : QColor(0, 0, 0, 19), 1));
    painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 6, 6);
    const auto *card = qobject_cast<const ExpandSettingCard *>(parentWidget());
    const int headerHeight = card && card->card() ? card->card()->height() : 0;
    if (headerHeight > 0 && headerHeight < height())
        painter.drawLine(QPointF(1, headerHeight), QPointF(width() - 1, headerHeight));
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
            setFixedHeight(header + (m_expanded ? content : 0));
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
    setFixedHeight(headerHeight() + std::max(value, 0));
    verticalScrollBar()->setValue(0);
    if (QWidget *parent = parentWidget()) {
        if (parent->layout())
            parent->layout()->activate();
        parent->update();
    }
    viewport()->update();
    if (m_borderWidget)
        m_borderWidget->update();
    update();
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
    setViewportMargins(0, header, 0, 0);
    if (m_scrollWidget)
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

void GroupSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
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

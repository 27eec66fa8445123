#include "kit/navigation/navigation_widget.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/label/avatar_widget.h"
#include "kit/navigation/selection_slide.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace LumoraQt {

namespace {

QFont navigationKitFont(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

bool navigationDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

void paintNavigationIcon(QPainter *painter, const QIcon &icon, const QRectF &rect, QIcon::Mode mode)
{
    if (icon.isNull() || painter == nullptr)
        return;
    painter->save();
    painter->translate(rect.topLeft());
    icon.paint(painter, QRect(0, 0, qRound(rect.width()), qRound(rect.height())), Qt::AlignCenter, mode, QIcon::Off);
    painter->restore();
}

// ---- NavigationWidget ----

NavigationWidget::NavigationWidget(bool isSelectable, QWidget *parent)
    : QWidget(parent)
    , m_selectable(isSelectable)
{
    setAttribute(Qt::WA_Hover);
    setCursor(isSelectable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    NavigationWidget::setCompacted(true);
}

void NavigationWidget::setExpandWidth(int width)
{
    if (width == m_expandWidth)
        return;
    m_expandWidth = width;
    if (!m_compacted)
        setCompacted(false);
}

QSize NavigationWidget::sizeHint() const
{
    return m_compacted ? QSize(40, 36) : QSize(m_expandWidth, 36);
}

QRectF NavigationWidget::indicatorRect() const
{
    return {0, 10, 3, 16};
}

QColor NavigationWidget::textColor(int alpha) const
{
    const int c = navigationDark() ? 255 : 0;
    return QColor(c, c, c, std::clamp(alpha, 0, 255));
}

QColor NavigationWidget::hoverBackgroundColor() const
{
    return navigationDark() ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 10);
}

void NavigationWidget::drawHoverBackground(QPainter *painter)
{
    if (!m_hovered && !m_aboutSelected)
        return;
    const int c = navigationDark() ? 255 : 0;
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_aboutSelected ? QColor(c, c, c, 6) : hoverBackgroundColor());
    painter->drawRoundedRect(rect(), 5, 5);
}

void NavigationWidget::setCompacted(bool compacted)
{
    if (compacted == m_compacted) {
        updateGeometry();
        setFixedSize(sizeHint());
        return;
    }
    m_compacted = compacted;
    setFixedSize(sizeHint());
    update();
}

void NavigationWidget::setSelected(bool selected)
{
    if (!m_selectable)
        return;
    if (selected == m_selected) {
        if (m_aboutSelected) {
            m_aboutSelected = false;
            update();
        }
        return;
    }
    m_selected = selected;
    m_aboutSelected = false;
    update();
    Q_EMIT selectedChanged(selected);
}

void NavigationWidget::setAboutSelected(bool aboutSelected)
{
    if (aboutSelected == m_aboutSelected)
        return;
    m_aboutSelected = aboutSelected;
    update();
}

void NavigationWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selectable) {
        m_pressed = true;
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void NavigationWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_selectable) {
        m_pressed = false;
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked(true);
        update();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void NavigationWidget::enterEvent(QEnterEvent *event)
{
    Q_UNUSED(event)
    m_hovered = true;
    update();
}

void NavigationWidget::leaveEvent(QEvent *event)
{
    Q_UNUSED(event)
    m_hovered = false;
    m_pressed = false;
    update();
}

// ---- NavigationToolButton ----

NavigationToolButton::NavigationToolButton(const QIcon &icon, QWidget *parent)
    : NavigationWidget(false, parent)
    , m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFont(navigationKitFont(14));
    setFixedSize(40, 36);
}

void NavigationToolButton::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void NavigationToolButton::setCompacted(bool compacted)
{
    // Always an icon-sized square; the compacted flag keeps its initial value.
    Q_UNUSED(compacted)
    setFixedSize(40, 36);
    update();
}

void NavigationToolButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setPressed(true);
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void NavigationToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setPressed(false);
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked(true);
        update();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void NavigationToolButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    if (!isEnabled())
        painter.setOpacity(0.4);
    else if (isPressed())
        painter.setOpacity(0.7);
    drawHoverBackground(&painter);
    paintNavigationIcon(&painter, m_icon, QRectF(11.5, 10, 16, 16), isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

// ---- NavigationItemHeader ----

NavigationItemHeader::NavigationItemHeader(const QString &text, QWidget *parent)
    : NavigationWidget(false, parent)
    , m_text(text)
    , m_heightAnimation(new QVariantAnimation(this))
{
    setFont(navigationKitFont(12));
    setCursor(Qt::ArrowCursor);
    m_heightAnimation->setDuration(150);
    m_heightAnimation->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setFixedHeight(value.toInt()); });
    connect(m_heightAnimation, &QVariantAnimation::finished, this, [this] {
        if (isCompacted())
            hide();
    });
    setCompactedFlag(true);
    setFixedSize(40, 0);
    hide();
}

void NavigationItemHeader::setText(const QString &text)
{
    m_text = text;
    update();
}

void NavigationItemHeader::setCompacted(bool compacted)
{
    setCompactedFlag(compacted);
    m_heightAnimation->stop();
    if (compacted) {
        setFixedWidth(40);
    } else {
        setFixedWidth(expandWidth());
        show();
    }
    m_heightAnimation->setStartValue(height());
    m_heightAnimation->setEndValue(compacted ? 0 : 30);
    m_heightAnimation->start();
    update();
}

void NavigationItemHeader::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
}

void NavigationItemHeader::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}

void NavigationItemHeader::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
}

void NavigationItemHeader::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}

void NavigationItemHeader::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (isCompacted() || height() <= 0 || !isVisible())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setOpacity(std::min(1.0, height() / 30.0));
    painter.setFont(font());
    painter.setPen(navigationDark() ? QColor(160, 160, 160) : QColor(96, 96, 96));
    painter.drawText(QRect(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// ---- NavigationAvatarWidget ----

NavigationAvatarWidget::NavigationAvatarWidget(const QString &name, QWidget *parent)
    : NavigationWidget(false, parent)
    , m_name(name)
    , m_avatar(new AvatarWidget(this))
{
    setSelectableFlag(true);
    setAttribute(Qt::WA_Hover);
    setFont(navigationKitFont(14));
    setCursor(Qt::PointingHandCursor);
    m_avatar->setRadius(12);
    m_avatar->setText(name);
    m_avatar->move(8, 6);
    setFixedSize(40, 36);
}

NavigationAvatarWidget::NavigationAvatarWidget(const QString &name, const QString &avatarPath, QWidget *parent)
    : NavigationAvatarWidget(name, parent)
{
    setAvatar(avatarPath);
}

NavigationAvatarWidget::NavigationAvatarWidget(const QString &name, const QPixmap &avatar, QWidget *parent)
    : NavigationAvatarWidget(name, parent)
{
    setAvatar(avatar);
}

NavigationAvatarWidget::NavigationAvatarWidget(const QString &name, const QImage &avatar, QWidget *parent)
    : NavigationAvatarWidget(name, parent)
{
    setAvatar(avatar);
}

void NavigationAvatarWidget::setName(const QString &name)
{
    m_name = name;
    m_avatar->setText(name);
    update();
}

void NavigationAvatarWidget::resetAvatarPlacement()
{
    m_avatar->setRadius(12);
    m_avatar->move(8, 6);
    update();
}

bool NavigationAvatarWidget::setAvatar(const QString &avatarPath)
{
    const bool loaded = m_avatar->setImagePath(avatarPath);
    resetAvatarPlacement();
    return loaded;
}

void NavigationAvatarWidget::setAvatar(const QPixmap &avatar)
{
    m_avatar->setPixmap(avatar);
    resetAvatarPlacement();
}

void NavigationAvatarWidget::setAvatar(const QImage &avatar)
{
    m_avatar->setImage(avatar);
    resetAvatarPlacement();
}

void NavigationAvatarWidget::setCompacted(bool compacted)
{
    setCompactedFlag(compacted);
    setFixedSize(compacted ? 40 : expandWidth(), 36);
    m_avatar->move(8, 6);
    update();
}

void NavigationAvatarWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (isPressed())
        painter.setOpacity(0.7);
    drawHoverBackground(&painter);
    if (isCompacted() || m_name.isEmpty())
        return;
    painter.setPen(textColor(255));
    painter.setFont(font());
    painter.drawText(QRect(44, 0, 255, 36), Qt::AlignLeft | Qt::AlignVCenter, m_name);
}

// ---- NavigationUserCard ----

NavigationUserCard::NavigationUserCard(QWidget *parent)
    : NavigationAvatarWidget(QString(), parent)
    , m_radiusAnimation(new QPropertyAnimation(avatar(), "radius", this))
    , m_opacityAnimation(new QPropertyAnimation(this, "textOpacity", this))
    , m_animationGroup(new QParallelAnimationGroup(this))
{
    setFixedSize(40, 36);
    m_radiusAnimation->setDuration(m_animationDuration);
    m_radiusAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_radiusAnimation, &QVariantAnimation::valueChanged, this, [this] {
        updateAvatarGeometry();
        update();
    });
    m_opacityAnimation->setDuration(m_animationDuration * 8 / 10);
    m_opacityAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animationGroup->addAnimation(m_radiusAnimation);
    m_animationGroup->addAnimation(m_opacityAnimation);
    connect(m_animationGroup, &QAbstractAnimation::finished, this, qOverload<>(&QWidget::update));
}

void NavigationUserCard::setAnimationDuration(int ms)
{
    m_animationDuration = ms;
    m_radiusAnimation->setDuration(ms);
    m_opacityAnimation->setDuration(ms * 8 / 10);
}

void NavigationUserCard::setTextOpacity(double opacity)
{
    m_textOpacity = opacity;
    update();
}

void NavigationUserCard::setTitle(const QString &title)
{
    m_title = title;
    setName(title);
}

void NavigationUserCard::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    update();
}

void NavigationUserCard::setTitleFontSize(int size)
{
    m_titleFontSize = qMax(1, size);
    update();
}

void NavigationUserCard::setSubtitleFontSize(int size)
{
    m_subtitleFontSize = qMax(1, size);
    update();
}

void NavigationUserCard::setAvatarIcon(const QIcon &icon)
{
    if (!icon.isNull()) {
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = icon.pixmap(QSize(64, 64) * ratio, QIcon::Normal, QIcon::Off);
        pixmap.setDevicePixelRatio(ratio);
        avatar()->setPixmap(pixmap);
    }
    update();
}

void NavigationUserCard::setAvatarBackgroundColor(const QColor &light, const QColor &dark)
{
    avatar()->setBackgroundColor(light, dark);
    update();
}

void NavigationUserCard::updateAvatarGeometry()
{
    if (isCompacted())
        avatar()->move(8, 6);
    else
        avatar()->move(16, (height() - avatar()->height()) / 2);
}

void NavigationUserCard::setCompacted(bool compacted)
{
    if (compacted == isCompacted()) {
        if (!compacted)
            setFixedSize(expandWidth(), 80);
        return;
    }
    setCompactedFlag(compacted);
    m_animationGroup->stop();
    if (compacted) {
        setFixedSize(40, 36);
        m_radiusAnimation->setEndValue(12);
        m_opacityAnimation->setEndValue(0.0);
    } else {
        setFixedSize(expandWidth(), 80);
        m_radiusAnimation->setEndValue(32);
        m_opacityAnimation->setEndValue(1.0);
    }
    m_radiusAnimation->setStartValue(avatar()->radius());
    m_opacityAnimation->setStartValue(m_textOpacity);
    updateAvatarGeometry();
    m_animationGroup->start();
}

void NavigationUserCard::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    if (isPressed())
        painter.setOpacity(0.7);
    drawHoverBackground(&painter);
    if (isCompacted() || m_textOpacity <= 0)
        return;
    const int x = 2 * avatar()->radius() + 28;
    const int textWidth = width() - x - 16;
    painter.setFont(navigationKitFont(m_titleFontSize, QFont::Bold));
    // std::lround rounds halves away from zero.
    painter.setPen(textColor(int(std::lround(255 * m_textOpacity))));
    painter.drawText(QRect(x, 0, textWidth, height() / 2 - 2), Qt::AlignLeft | Qt::AlignBottom, m_title);
    if (m_subtitle.isEmpty())
        return;
    painter.setFont(navigationKitFont(m_subtitleFontSize, QFont::Normal));
    painter.setPen(textColor(int(std::lround(150 * m_textOpacity))));
    painter.drawText(QRect(x, height() / 2 + 2, textWidth, height() / 2 - 2), Qt::AlignLeft | Qt::AlignTop, m_subtitle);
}

// ---- NavigationIndicator ----

NavigationIndicator::NavigationIndicator(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    resize(3, 16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
    m_animation->setDuration(600);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, &NavigationIndicator::onValueChanged);
}

void NavigationIndicator::setIndicatorColor(const QColor &light, const QColor &dark)
{
    m_lightColor = light;
    m_darkColor = dark;
    update();
}

QRectF NavigationIndicator::travelRect(const QRectF &start, const QRectF &end, int t)
{
    return stretchSlideRect(start, end, t, Qt::Vertical);
}

void NavigationIndicator::onValueChanged(const QVariant &value)
{
    const int t = qRound(value.toDouble() * 600);
    setGeometry(slideRectToPixels(travelRect(m_startRect, m_endRect, t)));
}

void NavigationIndicator::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor wanted = navigationDark() ? m_darkColor : m_lightColor;
    painter.setBrush(wanted.isValid() ? wanted : themeColor());
    painter.drawRoundedRect(rect(), 1.5, 1.5);
}

} // namespace LumoraQt

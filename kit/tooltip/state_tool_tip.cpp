#include "kit/tooltip/state_tool_tip.h"

#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPropertyAnimation>

namespace LumoraQt {

namespace {

// The icons take the labels' colour: the opposite of the theme in force.
Theme stateIconTheme()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Light ? Theme::Dark : Theme::Light;
}

} // namespace

StateCloseButton::StateCloseButton(QWidget *parent)
    : QToolButton(parent)
{
    setFixedSize(12, 12);
}

void StateCloseButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    update();
    QToolButton::mousePressEvent(event);
}

void StateCloseButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    update();
    QToolButton::mouseReleaseEvent(event);
}

void StateCloseButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QToolButton::enterEvent(event);
}

void StateCloseButton::leaveEvent(QEvent *event)
{
    m_pressed = false;
    m_hovered = false;
    update();
    QToolButton::leaveEvent(event);
}

void StateCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_pressed ? 0.6 : m_hovered ? 0.8 : 1.0);
    LumoraQt::icon(LumoraIcon::Close, stateIconTheme()).paint(&painter, rect(), Qt::AlignCenter);
}

StateToolTip::StateToolTip(const QString &title, const QString &content, QWidget *parent)
    : QWidget(parent)
    , m_titleLabel(new QLabel(title, this))
    , m_contentLabel(new QLabel(content, this))
    , m_closeButton(new StateCloseButton(this))
    , m_opacityEffect(new QGraphicsOpacityEffect(this))
    , m_fadeAnimation(new QPropertyAnimation(m_opacityEffect, "opacity", this))
{
    setAttribute(Qt::WA_StyledBackground);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setTextFormat(Qt::PlainText);

    m_opacityEffect->setOpacity(1.0);
    setGraphicsEffect(m_opacityEffect);
    m_rotateTimer.setInterval(50);
    m_contentLabel->setMinimumWidth(200);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        Q_EMIT closedSignal();
        hide();
    });
    connect(&m_rotateTimer, &QTimer::timeout, this, &StateToolTip::rotateTick);
    connect(m_fadeAnimation, &QAbstractAnimation::finished, this, [this] {
        if (m_done)
            deleteLater();
    });

    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    LumoraStyleSheet::setRole(this, QStringLiteral("StateToolTip"));
    m_titleLabel->adjustSize();
    m_contentLabel->adjustSize();

    initLayout();
}

StateToolTip *StateToolTip::showIn(QWidget *parent, const QString &title, const QString &content)
{
    auto *tip = new StateToolTip(title, content, parent);
    if (parent)
        tip->move(tip->suitablePosition(parent));
    tip->show();
    tip->raise();
    return tip;
}

void StateToolTip::initLayout()
{
    setFixedSize(qMax(m_titleLabel->width(), m_contentLabel->width()) + 56, 51);
    m_titleLabel->move(32, 9);
    m_contentLabel->move(12, 27);
    m_closeButton->move(width() - 24, 19);
}

void StateToolTip::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    m_titleLabel->adjustSize();
    initLayout();
}

void StateToolTip::setContent(const QString &content)
{
    m_contentLabel->setText(content);
    m_contentLabel->adjustSize();
    initLayout();
}

void StateToolTip::setDone(bool done)
{
    if (m_done == done)
        return;
    m_done = done;
    update();
    Q_EMIT doneChanged(done);
    if (done) {
        QTimer::singleShot(1000, this, &StateToolTip::fadeOut);
        return;
    }
    m_fadeAnimation->stop();
    m_opacityEffect->setOpacity(1.0);
    if (isVisible())
        m_rotateTimer.start();
}

void StateToolTip::setRotateAngle(int angle)
{
    m_rotateAngle = ((angle % 360) + 360) % 360;
    update();
}

void StateToolTip::rotateTick()
{
    setRotateAngle(m_rotateAngle + m_deltaAngle);
}

void StateToolTip::fadeOut()
{
    if (!m_done)
        return;
    m_rotateTimer.stop();
    m_fadeAnimation->stop();
    m_fadeAnimation->setDuration(200);
    m_fadeAnimation->setStartValue(1.0);
    m_fadeAnimation->setEndValue(0.0);
    m_fadeAnimation->start();
}

QPoint StateToolTip::suitablePosition(QWidget *parent) const
{
    if (!parent)
        return QPoint(0, 0);
    const int x = parent->width() - width() - 24;
    const QList<QWidget *> children = parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (int i = 0; i < 10; ++i) {
        const QPoint slot(x, 50 + i * (height() + 16));
        const QPoint probe = slot + QPoint(2, 2);
        bool taken = false;
        for (const QWidget *child : children) {
            if (child != this && child->isVisible() && child->geometry().contains(probe)) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return slot;
    }
    return QPoint(x, 50);
}

void StateToolTip::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const Theme theme = stateIconTheme();
    if (m_done) {
        icon(LumoraIcon::Completed, theme).paint(&painter, QRect(11, 10, 16, 16), Qt::AlignCenter);
        return;
    }
    painter.save();
    painter.translate(19, 18);
    painter.rotate(m_rotateAngle);
    icon(LumoraIcon::Sync, theme).paint(&painter, QRect(-8, -8, 16, 16), Qt::AlignCenter);
    painter.restore();
}

void StateToolTip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_done)
        m_rotateTimer.start();
}

void StateToolTip::hideEvent(QHideEvent *event)
{
    m_rotateTimer.stop();
    QWidget::hideEvent(event);
}

} // namespace LumoraQt

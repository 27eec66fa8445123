#include "kit/dialog/mask_dialog_base.h"

#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QtMath>

namespace LumoraQt {

namespace {

// More layers than this cost paint time without a visible difference.
constexpr int maskDialogMaxShadowLayers = 30;

QWidget *maskDialogParentWindow(const QWidget *dialog)
{
    QWidget *parent = dialog->parentWidget();
    return parent ? parent->window() : nullptr;
}

// The fades draw the dialog through an opacity effect, which leaves it transparent, so each frame
// would repaint the whole window beneath it as well. This opaque sibling just under the dialog
// paints a copy of the window taken when the fade starts; the window's own widgets are repainted
// once the fade is over.
class MaskDialogBackdrop : public QWidget {
public:
    MaskDialogBackdrop(QWidget *window, const QPixmap &copy) : QWidget(window), m_copy(copy)
    {
        setObjectName(QStringLiteral("maskDialogBackdrop"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(QPoint(), m_copy);
    }

private:
    QPixmap m_copy;
};

} // namespace

MaskDialogBase::MaskDialogBase(QWidget *parent)
    : QDialog(parent)
    , m_maskColor(ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(0, 0, 0, 153)
                                                                             : QColor(255, 255, 255, 153))
{
    setModal(true);
    QWidget *window = parent ? parent->window() : nullptr;
    if (window)
        setParent(window, Qt::FramelessWindowHint);
    else
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    m_windowMask = new QWidget(this);
    m_windowMask->setObjectName(QStringLiteral("windowMask"));
    m_windowMask->setAttribute(Qt::WA_StyledBackground);
    m_windowMask->installEventFilter(this);
    updateMaskStyle();

    m_hBoxLayout = new QHBoxLayout(this);
    m_widget = new QFrame(this);
    m_widget->setObjectName(QStringLiteral("centerWidget"));
    m_widget->installEventFilter(this);
    m_hBoxLayout->addWidget(m_widget);

    setShadowEffect(60, QPoint(0, 10), QColor(0, 0, 0, 100));
    syncGeometryToParent();
    if (window)
        window->installEventFilter(this);
}

MaskDialogBase::~MaskDialogBase()
{
    uncoverWindowBeneath();
}

void MaskDialogBase::coverWindowBeneath()
{
    uncoverWindowBeneath();
    QWidget *window = maskDialogParentWindow(this);
    // A translucent window lets the desktop show through, which a copy cannot follow.
    if (!window || window == this || isWindow() || !window->isVisible() || window->width() <= 0
        || window->height() <= 0 || window->testAttribute(Qt::WA_TranslucentBackground))
        return;
    // The copy shows what lies beneath the dialog only: the dialog and the siblings over it are
    // left out, as they paint themselves over the copy.
    QList<QWidget *> leftOut;
    bool above = false;
    for (QObject *child : window->children()) {
        auto *sibling = qobject_cast<QWidget *>(child);
        above = above || sibling == this;
        if (above && sibling && !sibling->isWindow() && sibling->isVisible() && sibling->updatesEnabled())
            leftOut.append(sibling);
    }
    for (QWidget *sibling : std::as_const(leftOut))
        sibling->setUpdatesEnabled(false);
    const QPixmap copy = window->grab();
    for (QWidget *sibling : std::as_const(leftOut))
        sibling->setUpdatesEnabled(true);
    if (copy.isNull())
        return;
    m_backdrop = new MaskDialogBackdrop(window, copy);
    m_backdrop->stackUnder(this);
    m_backdrop->show();
}

void MaskDialogBase::uncoverWindowBeneath()
{
    delete m_backdrop.data();
}

void MaskDialogBase::setMaskColor(const QColor &color)
{
    m_maskColor = color;
    updateMaskStyle();
}

void MaskDialogBase::setShadowEffect(int blurRadius, const QPoint &offset, const QColor &color)
{
    if (!m_widget)
        return;
    m_shadowBlurRadius = qMax(0, blurRadius);
    m_shadowOffset = offset;
    m_shadowColor = color;
    m_widget->setGraphicsEffect(nullptr);
    update();
}

void MaskDialogBase::setCenterWidgetRole(const QString &role)
{
    if (m_widget)
        LumoraStyleSheet::setRole(m_widget, role);
}

void MaskDialogBase::syncGeometryToParent()
{
    QWidget *window = maskDialogParentWindow(this);
    if (window && window != this) {
        if (windowFlags() & Qt::Window) {
            setGeometry(window->geometry());
        } else {
            setGeometry(0, 0, window->width(), window->height());
            raise();
        }
    } else if (!testAttribute(Qt::WA_Resized) || width() <= 0 || height() <= 0) {
        // A window that was never sized carries Qt's 640 × 480 placeholder, not a size of its own.
        resize(600, 400);
    }
    restack();
}

void MaskDialogBase::restack()
{
    if (m_windowMask) {
        m_windowMask->resize(size());
        m_windowMask->lower();
    }
    if (m_widget)
        m_widget->raise();
}

void MaskDialogBase::updateMaskStyle()
{
    if (!m_windowMask)
        return;
    m_windowMask->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4);")
                                    .arg(m_maskColor.red())
                                    .arg(m_maskColor.green())
                                    .arg(m_maskColor.blue())
                                    .arg(m_maskColor.alpha()));
}

void MaskDialogBase::installFadeInAnimation()
{
    setWindowOpacity(1.0);
    setGraphicsEffect(nullptr);
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.0);
    setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InSine);
    coverWindowBeneath();
    const QPointer<QGraphicsOpacityEffect> guarded(effect);
    connect(animation, &QPropertyAnimation::finished, this, [this, guarded] {
        if (guarded && graphicsEffect() == guarded) {
            setGraphicsEffect(nullptr);
            uncoverWindowBeneath();
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MaskDialogBase::installFadeOutAnimation(int code)
{
    m_finishing = true;
    if (m_widget)
        m_widget->setGraphicsEffect(nullptr);
    setWindowOpacity(1.0);
    setGraphicsEffect(nullptr);
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(100);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    coverWindowBeneath();
    const QPointer<QGraphicsOpacityEffect> guarded(effect);
    connect(animation, &QPropertyAnimation::finished, this, [this, guarded, code] {
        if (guarded && graphicsEffect() == guarded)
            setGraphicsEffect(nullptr);
        uncoverWindowBeneath();
        setWindowOpacity(1.0);
        m_finishing = false;
        QDialog::done(code);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void MaskDialogBase::done(int code)
{
    if (m_finishing)
        return;
    if (isVisible())
        installFadeOutAnimation(code);
    else
        QDialog::done(code);
}

QList<qreal> MaskDialogBase::shadowLayerAlphas(int blurRadius, qreal alpha)
{
    QList<qreal> layers;
    if (blurRadius <= 0 || alpha <= 0.0)
        return layers;
    const int count = blurRadius > 61 ? maskDialogMaxShadowLayers : qMax(4, blurRadius / 2);
    // Layer i is drawn over the layers outside it; its own alpha is chosen so that the composite
    // inside it reaches a·((N+1−i)/N)², a quadratic rise from the outer edge to the full alpha.
    for (int i = count; i >= 1; --i) {
        const qreal inside = qreal(count + 1 - i) / count;
        const qreal outside = qreal(count - i) / count;
        const qreal previous = i == count ? 1.0 : 1.0 - alpha * outside * outside;
        const qreal layer = 1.0 - (1.0 - alpha * inside * inside) / previous;
        layers.append(qBound(0.0, layer, 1.0));
    }
    return layers;
}

void MaskDialogBase::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (!m_widget || m_widget->width() <= 0 || m_widget->height() <= 0)
        return;
    const QList<qreal> layers = shadowLayerAlphas(m_shadowBlurRadius, m_shadowColor.alphaF());
    if (layers.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal spread = m_shadowBlurRadius * 0.5;
    const int count = int(layers.size());
    const QRectF panel = QRectF(m_widget->geometry()).translated(m_shadowOffset);
    for (int index = 0; index < count; ++index) {
        const int layer = count - index; // outermost first
        const qreal grow = qreal(layer) / count * spread;
        QColor color = m_shadowColor;
        color.setAlphaF(float(layers.at(index)));
        painter.setBrush(color);
        painter.drawRoundedRect(panel.adjusted(-grow, -grow, grow, grow), 9 + grow, 9 + grow);
    }
}

void MaskDialogBase::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    restack();
}

void MaskDialogBase::hideEvent(QHideEvent *event)
{
    uncoverWindowBeneath();
    QDialog::hideEvent(event);
}

void MaskDialogBase::showEvent(QShowEvent *event)
{
    syncGeometryToParent();
    QDialog::showEvent(event);
    installFadeInAnimation();
}

bool MaskDialogBase::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *window = maskDialogParentWindow(this);
    if (window && watched == window) {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            // The copy beneath would no longer match the window.
            if (event->type() == QEvent::Resize)
                uncoverWindowBeneath();
            syncGeometryToParent();
        }
    } else if (watched == m_windowMask) {
        if (event->type() == QEvent::MouseButtonRelease && m_closableOnMaskClicked
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            reject();
            return true;
        }
    } else if (watched == m_widget && m_draggable) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            const QPoint position = mouse->position().toPoint();
            if (!m_widget->childrenRegion().contains(position)) {
                m_dragStartX = position.x();
                m_dragStartY = position.y();
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            if (m_dragStartX == 0 && m_dragStartY == 0)
                break;
            const QPoint position = static_cast<QMouseEvent *>(event)->position().toPoint();
            QPoint target = m_widget->pos() - QPoint(m_dragStartX, m_dragStartY) + position;
            const int maxX = width() - m_widget->width();
            const int maxY = height() - m_widget->height();
            target.setX(maxX <= 0 ? 0 : qBound(0, target.x(), maxX));
            target.setY(maxY <= 0 ? 0 : qBound(0, target.y(), maxY));
            m_widget->move(target);
            return true;
        }
        case QEvent::MouseButtonRelease:
            m_dragStartX = 0;
            m_dragStartY = 0;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace LumoraQt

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
#include <QTimer>
#include <QTransform>
#include <QWindow>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace LumoraQt {

namespace {

// More layers than this cost paint time without a visible difference.
constexpr int maskDialogMaxShadowLayers = 30;
// Each band of the copy beneath a fading dialog costs about a quarter of a repaint of the window.
constexpr int maskDialogBackdropBands = 4;
// The bands follow one another on a timer rather than as posted calls: Qt delivers every call
// posted so far in one go before it looks at the timers, while timers run in the order they fall
// due, so the application's own timers get their turn between two bands.
constexpr int maskDialogBandStepMs = 1;

QWidget *maskDialogParentWindow(const QWidget *dialog)
{
    QWidget *parent = dialog->parentWidget();
    return parent ? parent->window() : nullptr;
}

// The fades draw the dialog through an opacity effect, which leaves it transparent, so each frame
// would repaint the whole window beneath it as well. This opaque sibling just under the dialog
// paints a copy of what lies beneath instead; the window's own widgets are repainted once the fade
// is over, or once the dialog has gone when it keeps the copy. The copy is rendered in bands, one
// a timer step, so that timers and input are served in between; until it is complete the backdrop
// paints nothing and the window keeps what it showed.
class MaskDialogBackdrop : public QWidget {
public:
    MaskDialogBackdrop(QWidget *window, const QWidget *dialog) : QWidget(window), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("maskDialogBackdrop"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_StaticContents);
        setGeometry(window->rect());
        m_windowSize = window->size();
        const qreal ratio = window->devicePixelRatioF();
        m_copy = QPixmap((QSizeF(window->size()) * ratio).toSize());
        m_copy.setDevicePixelRatio(ratio);
        m_copy.fill(Qt::transparent);
    }

    bool isComplete() const { return m_bands >= maskDialogBackdropBands; }

    // A dialog about to be shown over the window repaints all of it anyway: the copies of
    // dialogs gone before it are no longer handed back band by band, each band repainting the
    // new dialog as well.
    static void dropRetiring(QWidget *window)
    {
        const QList<QWidget *> children = window->findChildren<QWidget *>(QStringLiteral("maskDialogBackdrop"),
                                                                         Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            if (auto *backdrop = dynamic_cast<MaskDialogBackdrop *>(child); backdrop && backdrop->m_retiring)
                delete backdrop;
        }
    }

    // Hands the window back band by band, bottom to top, one a timer step, each band
    // repainted live, and deletes itself after the last; the dialog may be gone by then.
    void retire()
    {
        m_retiring = true;
        QWidget *window = parentWidget();
        // A window resized meanwhile no longer matches the copy.
        if (!isComplete() || !isVisible() || window->size() != m_windowSize) {
            delete this;
            return;
        }
        ++m_retired;
        // Shrunk from the bottom with static contents, it makes the window repaint the band it
        // uncovers and nothing else; at height 0 its deletion repaints nothing more.
        resize(width(), m_windowSize.height() * (maskDialogBackdropBands - m_retired) / maskDialogBackdropBands);
        if (m_retired >= maskDialogBackdropBands) {
            delete this;
            return;
        }
        QTimer::singleShot(maskDialogBandStepMs, this, [this] { retire(); });
    }

    // Renders the next band of the window and of the widgets beneath the dialog, bottom to top as
    // the window paints them; true once the copy is complete.
    bool copyNextBand()
    {
        QWidget *window = parentWidget();
        const int top = window->height() * m_bands / maskDialogBackdropBands;
        const int bottom = window->height() * (m_bands + 1) / maskDialogBackdropBands;
        ++m_bands;
        const QRect band(0, top, window->width(), bottom - top);
        if (band.isEmpty())
            return isComplete();
        window->render(&m_copy, band.topLeft(), QRegion(band), QWidget::DrawWindowBackground);
        for (QObject *child : window->children()) {
            auto *sibling = qobject_cast<QWidget *>(child);
            if (sibling == this || sibling == m_dialog)
                break;
            if (!sibling || sibling->isWindow() || sibling->isHidden())
                continue;
            const QRect part = band & sibling->geometry();
            if (!part.isEmpty())
                sibling->render(&m_copy, part.topLeft(), QRegion(part.translated(-sibling->pos())),
                                QWidget::DrawChildren);
        }
        return isComplete();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!isComplete())
            return;
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPixmap(QPoint(), m_copy);
    }

private:
    const QWidget *m_dialog;
    QSize m_windowSize;
    QPixmap m_copy;
    int m_bands = 0;
    int m_retired = 0;
    bool m_retiring = false;
};


// Paints a panel band by band, one a timer step, into copies that are thrown away, then runs its
// continuation. It stays with the dialog once finished, so that a panel is warmed once however
// often its layout changes its size; with the dialog it goes, finished or not.
class MaskDialogPanelWarmer : public QObject {
public:
    MaskDialogPanelWarmer(QWidget *dialog, QWidget *panel, std::function<void()> first, std::function<void()> done)
        : QObject(dialog), m_panel(panel), m_first(std::move(first)), m_done(std::move(done))
    {
        QTimer::singleShot(maskDialogBandStepMs, this, [this] { next(); });
    }

    bool isFinished() const { return m_bands >= maskDialogBackdropBands; }

private:
    void next()
    {
        if (m_bands == 0)
            m_first();
        const QSize size = m_panel->size();
        const int top = size.height() * m_bands / maskDialogBackdropBands;
        const int bottom = size.height() * (m_bands + 1) / maskDialogBackdropBands;
        ++m_bands;
        const QRect band(0, top, size.width(), bottom - top);
        if (!band.isEmpty()) {
            const qreal ratio = m_panel->devicePixelRatioF();
            QPixmap scratch((QSizeF(band.size()) * ratio).toSize());
            scratch.setDevicePixelRatio(ratio);
            scratch.fill(Qt::transparent);
            m_panel->render(&scratch, QPoint(), QRegion(band));
        }
        if (m_bands < maskDialogBackdropBands) {
            QTimer::singleShot(maskDialogBandStepMs, this, [this] { next(); });
            return;
        }
        const std::function<void()> done = std::move(m_done);
        m_done = nullptr;
        m_first = nullptr;
        done();
    }

    QWidget *m_panel;
    std::function<void()> m_first;
    std::function<void()> m_done;
    int m_bands = 0;
};

// Qt renders a widget anew for every frame of its opacity effect, the whole dialog with every
// visible cell of its tables, although only the opacity changed. This effect keeps the rendering
// and draws it as the plain effect would; it renders again once the dialog or a widget on it asked
// for a repaint. Qt keeps a copy of each rendering in the pixmap cache and drops it on such a
// request, so the rendering is stale exactly when it is no longer shared.
class MaskDialogFadeEffect : public QGraphicsOpacityEffect {
public:
    using QGraphicsOpacityEffect::QGraphicsOpacityEffect;

protected:
    void draw(QPainter *painter) override
    {
        const qreal level = opacity();
        // Nothing at all. A fade-out's first frame, at full opacity, already makes the rendering
        // its later frames draw.
        if (qFuzzyIsNull(level)) {
            m_rendering = QPixmap();
            QGraphicsOpacityEffect::draw(painter);
            return;
        }
        const QTransform transform = painter->worldTransform();
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        if (m_rendering.isNull() || m_rendering.isDetached() || transform != m_transform
            || m_rendering.devicePixelRatio() != ratio) {
            m_rendering = QPixmap();
            m_rendering = sourcePixmap(Qt::DeviceCoordinates, &m_offset, QGraphicsEffect::NoPad);
            m_transform = transform;
        }
        if (m_rendering.isNull())
            return;
        painter->save();
        painter->setOpacity(level);
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(m_offset, m_rendering);
        painter->restore();
    }

private:
    QPixmap m_rendering;
    QPoint m_offset;
    QTransform m_transform;
};

// The layers of the shadow around a panel of the size, margin pixels beyond it on every side.
QImage paintMaskDialogShadow(QSize panelSize, int margin, int blurRadius, const QColor &color, qreal ratio)
{
    const QList<qreal> layers = MaskDialogBase::shadowLayerAlphas(blurRadius, color.alphaF());
    if (layers.isEmpty())
        return QImage();
    const QSize logical = panelSize + QSize(2 * margin, 2 * margin);
    QImage image((QSizeF(logical) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal spread = blurRadius * 0.5;
    const int count = int(layers.size());
    const QRectF panel(QPointF(margin, margin), QSizeF(panelSize));
    for (int index = 0; index < count; ++index) {
        const int layer = count - index; // outermost first
        const qreal grow = qreal(layer) / count * spread;
        QColor layerColor = color;
        layerColor.setAlphaF(float(layers.at(index)));
        painter.setBrush(layerColor);
        painter.drawRoundedRect(panel.adjusted(-grow, -grow, grow, grow), 9 + grow, 9 + grow);
    }
    return image;
}

// Every layer's corners are arcs about points 9 pixels inside the panel's corners, so between
// them the layers run straight and each row (column) of the edges repeats along them: the shadow
// of a large panel is that of a small one with its middle row and column repeated, found without
// painting thirty panel-sized layers.
QImage maskDialogShadow(QSize panelSize, int margin, int blurRadius, const QColor &color, qreal ratio)
{
    constexpr int corner = 32;
    const int scale = int(ratio);
    const QSize small(std::min(panelSize.width(), 2 * corner), std::min(panelSize.height(), 2 * corner));
    if (scale != ratio || small == panelSize)
        return paintMaskDialogShadow(panelSize, margin, blurRadius, color, ratio);
    const QImage part = paintMaskDialogShadow(small, margin, blurRadius, color, ratio);
    if (part.isNull())
        return part;
    const QSize logical = panelSize + QSize(2 * margin, 2 * margin);
    QImage image(logical * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const int lead = (margin + corner) * scale;
    const int extraWidth = image.width() - part.width();
    const int extraHeight = image.height() - part.height();
    const int leadColumns = std::min(lead, part.width());
    const int tailColumns = part.width() - leadColumns;
    for (int y = 0; y < image.height(); ++y) {
        const int from = y < lead ? y : y >= lead + extraHeight ? y - extraHeight : lead;
        const auto *source = reinterpret_cast<const QRgb *>(part.constScanLine(std::min(from, part.height() - 1)));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::copy(source, source + leadColumns, line);
        std::fill(line + leadColumns, line + leadColumns + extraWidth, source[std::min(lead, part.width() - 1)]);
        std::copy(source + leadColumns, source + leadColumns + tailColumns, line + leadColumns + extraWidth);
    }
    return image;
}

// The shadow for the panel's size, drawn anew only when the size or the pixel ratio changed; false
// when none is painted.
bool updateMaskDialogShadow(QSize panelSize, qreal ratio, int blurRadius, const QColor &color, QSize &shadowPanelSize,
                            QPoint &imageOffset, QImage &image)
{
    if (panelSize.width() <= 0 || panelSize.height() <= 0)
        return false;
    if (shadowPanelSize != panelSize || (!image.isNull() && image.devicePixelRatio() != ratio)) {
        shadowPanelSize = panelSize;
        const int spread = int(std::ceil(blurRadius * 0.5));
        // Whole pixels around the panel, so the layers fall on the pixels they would cover when
        // drawn on the dialog itself.
        imageOffset = QPoint(-(spread + 2), -(spread + 2));
        image = maskDialogShadow(panelSize, spread + 2, blurRadius, color, ratio);
    }
    return !image.isNull();
}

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
    delete m_backdrop.data();
}

void MaskDialogBase::startFade(QPropertyAnimation *fade, bool windowShowsBeneath)
{
    QWidget *window = maskDialogParentWindow(this);
    m_pendingFade = fade;
    // A copy kept since the fade-in still shows what lies beneath.
    auto *kept = static_cast<MaskDialogBackdrop *>(m_backdrop.data());
    if (kept && !windowShowsBeneath && window && kept->isComplete() && kept->isVisible()
        && kept->geometry() == window->rect()) {
        startPendingFade();
        return;
    }
    // Not through uncoverWindowBeneath: that would start the new fade before its copy is ready.
    delete m_backdrop.data();
    // A translucent window lets the desktop show through, which a copy cannot follow; a window
    // not yet on screen has shown nothing to keep.
    const bool coverable = window && window != this && !isWindow() && window->isVisible() && window->width() > 0
                           && window->height() > 0 && !window->testAttribute(Qt::WA_TranslucentBackground)
                           && (!windowShowsBeneath || (window->windowHandle() && window->windowHandle()->isExposed()));
    if (!coverable) {
        startPendingFade();
        return;
    }
    // A dialog that fades out is shown plain until its copy is complete, which paints the panel
    // anyway: a warm-up still running for a fade-in that never started goes.
    if (const auto *warmer = static_cast<const MaskDialogPanelWarmer *>(m_panelWarmer.data());
        warmer && !warmer->isFinished() && !windowShowsBeneath)
        delete m_panelWarmer.data();
    auto *backdrop = new MaskDialogBackdrop(window, this);
    backdrop->stackUnder(this);
    if (windowShowsBeneath)
        backdrop->show();
    m_backdrop = backdrop;
    QTimer::singleShot(maskDialogBandStepMs, backdrop, [this] { continueCopyBeneath(); });
}

void MaskDialogBase::continueCopyBeneath()
{
    auto *backdrop = static_cast<MaskDialogBackdrop *>(m_backdrop.data());
    if (!backdrop)
        return;
    if (!backdrop->copyNextBand()) {
        QTimer::singleShot(maskDialogBandStepMs, backdrop, [this] { continueCopyBeneath(); });
        return;
    }
    backdrop->show();
    backdrop->update();
    startPendingFade();
}

void MaskDialogBase::startPendingFade()
{
    // The fade's first frame paints the panel for the first time, and what a first paint makes
    // once (the shadow, the glyphs and style images of its texts) held the loop up longer than a
    // frame on top of that frame. A panel never painted at its size is painted beforehand, band
    // by band, and the fade waits for that.
    const auto *warmer = static_cast<const MaskDialogPanelWarmer *>(m_panelWarmer.data());
    if (warmer && !warmer->isFinished())
        return;
    const QSize panelSize = m_widget->size();
    if (!warmer && m_pendingFade && !panelSize.isEmpty() && m_shadowPanelSize != panelSize) {
        m_panelWarmer = new MaskDialogPanelWarmer(
            this, m_widget,
            [this] {
                updateMaskDialogShadow(m_widget->size(), devicePixelRatioF(), m_shadowBlurRadius, m_shadowColor,
                                       m_shadowPanelSize, m_shadowImageOffset, m_shadowImage);
            },
            [this] { startPendingFade(); });
        return;
    }
    if (QGraphicsEffect *effect = m_pendingEffect.data()) {
        m_pendingEffect = nullptr;
        setGraphicsEffect(effect);
    }
    if (QPropertyAnimation *fade = m_pendingFade.data()) {
        m_pendingFade = nullptr;
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void MaskDialogBase::retireBackdrop()
{
    auto *backdrop = static_cast<MaskDialogBackdrop *>(m_backdrop.data());
    m_backdrop = nullptr;
    if (backdrop)
        backdrop->retire();
}

void MaskDialogBase::dropPendingFade()
{
    delete m_pendingFade.data();
    m_pendingFade = nullptr;
    delete m_pendingEffect.data();
    m_pendingEffect = nullptr;
}

void MaskDialogBase::uncoverWindowBeneath()
{
    delete m_backdrop.data();
    // A fade waiting for its copy runs without one.
    startPendingFade();
}

void MaskDialogBase::setKeepsWindowCopy(bool keep)
{
    m_keepsWindowCopy = keep;
    // A running fade still needs its copy; it hands the window back when it ends.
    if (!keep && !graphicsEffect() && !m_pendingFade)
        retireBackdrop();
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
    m_shadowImage = QImage();
    m_shadowPanelSize = QSize();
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
    dropPendingFade();
    setWindowOpacity(1.0);
    setGraphicsEffect(nullptr);
    auto *effect = new MaskDialogFadeEffect(this);
    effect->setOpacity(0.0);
    setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(200);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InSine);
    const QPointer<QGraphicsOpacityEffect> guarded(effect);
    connect(animation, &QPropertyAnimation::finished, this, [this, guarded] {
        if (guarded && graphicsEffect() == guarded) {
            setGraphicsEffect(nullptr);
            if (!m_keepsWindowCopy)
                retireBackdrop();
        }
    });
    // At opacity 0 the dialog adds nothing yet, so what the window shows is what lies beneath.
    startFade(animation, true);
}

void MaskDialogBase::installFadeOutAnimation(int code)
{
    dropPendingFade();
    m_finishing = true;
    if (m_widget)
        m_widget->setGraphicsEffect(nullptr);
    setWindowOpacity(1.0);
    setGraphicsEffect(nullptr);
    auto *effect = new MaskDialogFadeEffect(this);
    effect->setOpacity(1.0);
    // At opacity 1 the effect changes no pixel; set only when the fade starts, it leaves the
    // dialog opaque to its backdrop meanwhile.
    m_pendingEffect = effect;
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(100);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    const QPointer<QGraphicsOpacityEffect> guarded(effect);
    connect(animation, &QPropertyAnimation::finished, this, [this, guarded, code] {
        if (guarded && graphicsEffect() == guarded)
            setGraphicsEffect(nullptr);
        // The dialog, invisible by now, closes over the copy, which then hands the window back.
        QPointer<QWidget> backdrop = m_backdrop;
        m_backdrop = nullptr;
        setWindowOpacity(1.0);
        m_finishing = false;
        QDialog::done(code);
        if (backdrop)
            static_cast<MaskDialogBackdrop *>(backdrop.data())->retire();
    });
    // The window shows the dialog still, so the fade waits until the copy beneath is complete.
    startFade(animation, false);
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
    if (!m_widget
        || !updateMaskDialogShadow(m_widget->size(), devicePixelRatioF(), m_shadowBlurRadius, m_shadowColor,
                                   m_shadowPanelSize, m_shadowImageOffset, m_shadowImage))
        return;
    QPainter painter(this);
    painter.drawImage(m_widget->pos() + m_shadowOffset + m_shadowImageOffset, m_shadowImage);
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
    if (QWidget *window = maskDialogParentWindow(this); window && window != this)
        MaskDialogBackdrop::dropRetiring(window);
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

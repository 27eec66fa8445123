#include "kit/teaching/teaching_tip.h"

#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/label/icon_widget.h"
#include "kit/label/image_label.h"
#include "kit/style_sheet.h"
#include "kit/text_wrap.h"
#include "kit/theme.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace LumoraQt {

namespace {

constexpr int teachingTailSize = 8;

enum class TeachingTailGroup { Top, Bottom, Left, Right, None };

TeachingTailGroup teachingTailGroup(TeachingTipTailPosition tail)
{
    using T = TeachingTipTailPosition;
    switch (tail) {
    case T::Top: case T::TopLeft: case T::TopRight: return TeachingTailGroup::Top;
    case T::Bottom: case T::BottomLeft: case T::BottomRight: return TeachingTailGroup::Bottom;
    case T::Left: case T::LeftTop: case T::LeftBottom: return TeachingTailGroup::Left;
    case T::Right: case T::RightTop: case T::RightBottom: return TeachingTailGroup::Right;
    default: return TeachingTailGroup::None;
    }
}

QMargins teachingBubbleMargins(TeachingTipTailPosition tail)
{
    switch (teachingTailGroup(tail)) {
    case TeachingTailGroup::Top: return QMargins(0, teachingTailSize, 0, 0);
    case TeachingTailGroup::Bottom: return QMargins(0, 0, 0, teachingTailSize);
    case TeachingTailGroup::Left: return QMargins(teachingTailSize, 0, 0, 0);
    case TeachingTailGroup::Right: return QMargins(0, 0, teachingTailSize, 0);
    default: return QMargins();
    }
}

bool teachingIsDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

} // namespace

namespace Private {

QString teachingTipTailName(TeachingTipTailPosition position)
{
    static const char *const names[] = {"Top", "Bottom", "Left", "Right", "TopLeft", "TopRight", "BottomLeft",
                                        "BottomRight", "LeftTop", "LeftBottom", "RightTop", "RightBottom", "None"};
    const int value = int(position);
    if (value < 0 || value > 12)
        return QStringLiteral("Bottom");
    return QString::fromLatin1(names[value]);
}

QPoint teachingTipPosition(TeachingTipTailPosition tail, const QRect &target, const QSize &hint, int viewHeight,
                           const QMargins &margins, const QRect &available)
{
    using T = TeachingTipTailPosition;
    const QPoint p = target.topLeft();
    const int tw = target.width();
    const int th = target.height();
    const int w = hint.width();
    const int h = hint.height();
    const int l = margins.left();
    const int t = margins.top();
    const int r = margins.right();
    const int b = margins.bottom();
    int x = 0;
    int y = 0;
    switch (tail) {
    case T::Top: x = p.x() + tw / 2 - w / 2; y = p.y() + th - t; break;
    case T::Bottom: x = p.x() + tw / 2 - w / 2; y = p.y() - h + b; break;
    case T::Left: x = p.x() + tw - l; y = p.y() - viewHeight / 2 + th / 2 - t; break;
    case T::Right: x = p.x() - w + r; y = p.y() - viewHeight / 2 + th / 2 - t; break;
    case T::TopLeft: x = p.x() - l; y = p.y() + th - t; break;
    case T::TopRight: x = p.x() + tw - w + l; y = p.y() + th - t; break;
    case T::BottomLeft: x = p.x() - l; y = p.y() - h + b; break;
    case T::BottomRight: x = p.x() + tw - w + l; y = p.y() - h + b; break;
    case T::LeftTop: x = p.x() + tw - l; y = p.y() - t; break;
    case T::LeftBottom: x = p.x() + tw - l; y = p.y() + th - h + b; break;
    case T::RightTop: x = p.x() - w + r; y = p.y() - t; break;
    case T::RightBottom: x = p.x() - w + r; y = p.y() + th - h + b; break;
    default: x = p.x() + (tw - w) / 2; y = p.y() + th + 8; break;
    }
    if (available.isValid()) {
        x = qMax(available.left(), qMin(x, qMax(available.left(), available.right() + 1 - w)));
        y = qMax(available.top(), qMin(y, qMax(available.top(), available.bottom() + 1 - h)));
    }
    return QPoint(x, y);
}

QPainterPath teachingTipBubblePath(TeachingTipTailPosition tail, const QSizeF &size)
{
    using T = TeachingTipTailPosition;
    const qreal W = size.width();
    const qreal H = size.height();
    const qreal t = teachingTailSize;
    QPainterPath path;
    const TeachingTailGroup group = teachingTailGroup(tail);
    if (group == TeachingTailGroup::None) {
        path.addRoundedRect(QRectF(1, 1, W - 2, H - 2), 8, 8);
        return path;
    }
    QRectF body;
    switch (group) {
    case TeachingTailGroup::Top: body = QRectF(1, t, W - 2, H - t - 1); break;
    case TeachingTailGroup::Bottom: body = QRectF(1, 1, W - 2, H - t - 1); break;
    case TeachingTailGroup::Left: body = QRectF(t, 1, W - t - 2, H - 2); break;
    default: body = QRectF(1, 1, W - t - 1, H - 2); break;
    }
    QPointF p0, p1, p2;
    switch (tail) {
    case T::Top: p0 = {W / 2 - 7, t}; p1 = {W / 2, 1}; p2 = {W / 2 + 7, t}; break;
    case T::Bottom: p0 = {W / 2 - 7, H - t}; p1 = {W / 2, H - 1}; p2 = {W / 2 + 7, H - t}; break;
    case T::Left: p0 = {t, H / 2 - 7}; p1 = {1, H / 2}; p2 = {t, H / 2 + 7}; break;
    case T::Right: p0 = {W - t, H / 2 - 7}; p1 = {W - 1, H / 2}; p2 = {W - t, H / 2 + 7}; break;
    case T::TopLeft: p0 = {20, t}; p1 = {27, 1}; p2 = {34, t}; break;
    case T::TopRight: p0 = {W - 20, t}; p1 = {W - 27, 1}; p2 = {W - 34, t}; break;
    case T::BottomLeft: p0 = {20, H - t}; p1 = {27, H - 1}; p2 = {34, H - t}; break;
    case T::BottomRight: p0 = {W - 20, H - t}; p1 = {W - 27, H - 1}; p2 = {W - 34, H - t}; break;
    case T::LeftTop: p0 = {t, 10}; p1 = {1, 17}; p2 = {t, 24}; break;
    case T::LeftBottom: p0 = {t, H - 10}; p1 = {1, H - 17}; p2 = {t, H - 24}; break;
    case T::RightTop: p0 = {W - t, 10}; p1 = {W - 1, 17}; p2 = {W - t, 24}; break;
    default: p0 = {W - t, H - 10}; p1 = {W - 1, H - 17}; p2 = {W - t, H - 24}; break;
    }
    const qreal L = body.left();
    const qreal Tp = body.top();
    const qreal R = L + body.width();
    const qreal B = Tp + body.height();
    const qreal radius = 8;
    auto tailForward = [&] { path.lineTo(p0); path.lineTo(p1); path.lineTo(p2); };
    auto tailBackward = [&] { path.lineTo(p2); path.lineTo(p1); path.lineTo(p0); };
    path.moveTo(L + radius, Tp);
    if (group == TeachingTailGroup::Top)
        tailForward();
    path.lineTo(R - radius, Tp);
    path.quadTo(R, Tp, R, Tp + radius);
    if (group == TeachingTailGroup::Right)
        tailForward();
    path.lineTo(R, B - radius);
    path.quadTo(R, B, R - radius, B);
    if (group == TeachingTailGroup::Bottom)
        tailBackward();
    path.lineTo(L + radius, B);
    path.quadTo(L, B, L, B - radius);
    if (group == TeachingTailGroup::Left)
        tailBackward();
    path.lineTo(L, Tp + radius);
    path.quadTo(L, Tp, L + radius, Tp);
    path.closeSubpath();
    return path;
}

} // namespace Private

// --- TeachingTipView ---

TeachingTipView::TeachingTipView(const QString &title, const QString &content, QWidget *parent)
    : FlyoutViewBase(parent)
    , m_outerLayout(new QVBoxLayout(this))
    , m_rowLayout(new QHBoxLayout)
    , m_bodyLayout(new QVBoxLayout)
    , m_sideLayout(new QHBoxLayout)
    , m_iconWidget(new IconWidget(this))
    , m_titleLabel(new QLabel(this))
    , m_contentLabel(new QLabel(this))
    , m_imageLabel(new ImageLabel(this))
    , m_closeButton(new TransparentToolButton(LumoraQt::icon(LumoraIcon::Close), this))
{
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(false);
    m_contentLabel->setWordWrap(false);
    m_imageLabel->hide();

    m_outerLayout->setContentsMargins(1, 1, 1, 1);
    m_outerLayout->setSpacing(0);
    m_rowLayout->setSpacing(4);
    m_bodyLayout->setContentsMargins(0, 8, 0, 8);
    m_bodyLayout->setSpacing(0);
    m_bodyLayout->addWidget(m_titleLabel);
    m_bodyLayout->addWidget(m_contentLabel);
    m_sideLayout->setContentsMargins(0, 0, 0, 0);
    m_sideLayout->setSpacing(0);

    m_iconWidget->setFixedSize(36, 54);
    m_iconWidget->setIconSize(QSize(20, 20));
    m_iconWidget->hide();

    m_closeButton->setFixedSize(32, 32);
    m_closeButton->setIconSize(QSize(12, 12));
    m_closeButton->setToolTip(tr("Close"));
    connect(m_closeButton, &QAbstractButton::clicked, this, &FlyoutViewBase::closed);

    m_rowLayout->addWidget(m_iconWidget, 0, Qt::AlignTop);
    m_rowLayout->addLayout(m_bodyLayout);
    m_rowLayout->addWidget(m_closeButton, 0, Qt::AlignTop | Qt::AlignRight);
    m_outerLayout->addLayout(m_rowLayout);

    m_title = title;
    m_content = content;
    m_closable = true;
    setAttribute(Qt::WA_TranslucentBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("TeachingTipView"));
    updateImageLayout();
}

TeachingTipView::TeachingTipView(const QString &title, const QString &content, const QIcon &icon,
                                 const QString &imagePath, bool isClosable, TeachingTipTailPosition tailPosition,
                                 QWidget *parent)
    : TeachingTipView(title, content, parent)
{
    setIcon(icon);
    setClosable(isClosable);
    setTailHint(tailPosition);
    if (!imagePath.isEmpty())
        setImagePath(imagePath);
}

TeachingTipView::TeachingTipView(const QString &title, const QString &content, const QIcon &icon,
                                 const QPixmap &image, bool isClosable, TeachingTipTailPosition tailPosition,
                                 QWidget *parent)
    : TeachingTipView(title, content, parent)
{
    setIcon(icon);
    setClosable(isClosable);
    setTailHint(tailPosition);
    if (!image.isNull())
        setImage(image);
}

TeachingTipView::~TeachingTipView()
{
    // The side layout is in no layout while the view has no image at the left or right.
    if (!m_sideLayout->parent())
        delete m_sideLayout;
}

void TeachingTipView::setTitle(const QString &title)
{
    m_title = title;
    updateImageLayout();
}

void TeachingTipView::setContent(const QString &content)
{
    m_content = content;
    updateImageLayout();
}

void TeachingTipView::setIcon(const QIcon &icon)
{
    m_iconWidget->setIcon(icon);
    m_iconWidget->setHidden(icon.isNull());
    updateImageLayout();
}

void TeachingTipView::setClosable(bool closable)
{
    m_closable = closable;
    m_closeButton->setVisible(closable);
    updateImageLayout();
}

void TeachingTipView::setImage(const QImage &image)
{
    m_imageLabel->setImage(image);
    m_imageLabel->setVisible(!m_imageLabel->isNull());
    updateImageLayout();
    adjustSize();
}

void TeachingTipView::setImage(const QPixmap &image)
{
    setImage(image.toImage());
}

bool TeachingTipView::setImagePath(const QString &path)
{
    if (!m_imageLabel->setImagePath(path))
        return false;
    setImage(m_imageLabel->image());
    return true;
}

void TeachingTipView::setTailHint(TeachingTipTailPosition position)
{
    m_tailHint = position;
    updateImageLayout();
}

void TeachingTipView::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    if (!widget)
        return;
    m_bodyLayout->addSpacing(8);
    m_bodyLayout->addWidget(widget, stretch, alignment);
    adjustSize();
}

TeachingTipImagePosition TeachingTipView::imagePositionForTail(TeachingTipTailPosition position) const
{
    using T = TeachingTipTailPosition;
    switch (position) {
    case T::Top: case T::TopLeft: case T::TopRight: case T::LeftTop: case T::RightTop:
        return TeachingTipImagePosition::Bottom;
    case T::Left:
        return TeachingTipImagePosition::Right;
    case T::Right:
        return TeachingTipImagePosition::Left;
    default:
        return TeachingTipImagePosition::Top;
    }
}

void TeachingTipView::updateImageLayout()
{
    if (!m_outerLayout || !m_rowLayout || !m_bodyLayout || !m_sideLayout || !m_imageLabel)
        return;
    m_titleLabel->setVisible(!m_title.isEmpty());
    m_contentLabel->setVisible(!m_content.isEmpty());

    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QPair<int, int> columns = Private::flyoutTextColumns(screen ? screen->geometry().width() : -1);
    m_titleLabel->setText(Private::wrapText(m_title, columns.first));
    m_contentLabel->setText(Private::wrapText(m_content, columns.second));

    m_iconWidget->setFixedHeight(!m_title.isEmpty() && !m_content.isEmpty() ? 54 : 36);
    m_rowLayout->setContentsMargins(m_iconWidget->icon().isNull() ? 20 : 5, 5, m_closable ? 6 : 20, 5);

    m_outerLayout->removeWidget(m_imageLabel);
    m_sideLayout->removeWidget(m_imageLabel);
    m_outerLayout->removeItem(m_rowLayout);
    m_sideLayout->removeItem(m_rowLayout);
    m_outerLayout->removeItem(m_sideLayout);
    // A removed layout keeps its parent, and a layout with a parent cannot be added again.
    m_rowLayout->setParent(nullptr);
    m_sideLayout->setParent(nullptr);
    m_imageLabel->setParent(this);

    if (m_imageLabel->isNull()) {
        m_imageLabel->hide();
        m_outerLayout->addLayout(m_rowLayout);
        return;
    }
    const QSize rowHint = m_rowLayout->sizeHint();
    switch (imagePositionForTail(m_tailHint)) {
    case TeachingTipImagePosition::Bottom:
        m_imageLabel->scaledToWidth(qMax(1, rowHint.width()));
        m_imageLabel->setBorderRadius(0, 0, 8, 8);
        m_outerLayout->addLayout(m_rowLayout);
        m_outerLayout->addWidget(m_imageLabel);
        break;
    case TeachingTipImagePosition::Right:
        m_imageLabel->scaledToHeight(qMax(1, rowHint.height()));
        m_imageLabel->setBorderRadius(0, 8, 0, 8);
        m_sideLayout->addLayout(m_rowLayout);
        m_sideLayout->addWidget(m_imageLabel);
        m_outerLayout->addLayout(m_sideLayout);
        break;
    case TeachingTipImagePosition::Left:
        m_imageLabel->scaledToHeight(qMax(1, rowHint.height()));
        m_imageLabel->setBorderRadius(8, 0, 8, 0);
        m_sideLayout->addWidget(m_imageLabel);
        m_sideLayout->addLayout(m_rowLayout);
        m_outerLayout->addLayout(m_sideLayout);
        break;
    case TeachingTipImagePosition::Top:
        m_imageLabel->scaledToWidth(qMax(1, rowHint.width()));
        m_imageLabel->setBorderRadius(8, 8, 0, 0);
        m_outerLayout->addWidget(m_imageLabel);
        m_outerLayout->addLayout(m_rowLayout);
        break;
    }
    m_imageLabel->show();
}

void TeachingTipView::paintEvent(QPaintEvent *)
{
    // The bubble paints the background.
}

void TeachingTipView::showEvent(QShowEvent *event)
{
    FlyoutViewBase::showEvent(event);
    updateImageLayout();
}

// --- TeachingTipBubble ---

TeachingTipBubble::TeachingTipBubble(FlyoutViewBase *view, TeachingTipTailPosition tail, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_layout(new QHBoxLayout(this))
    , m_tail(tail)
{
    setProperty("lqw", QStringLiteral("TeachingTipBubble"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(teachingBubbleMargins(tail));
    if (view)
        m_layout->addWidget(view);
}

void TeachingTipBubble::setTailPosition(TeachingTipTailPosition tail)
{
    m_tail = tail;
    if (m_layout)
        m_layout->setContentsMargins(teachingBubbleMargins(tail));
    updateGeometry();
    update();
}

void TeachingTipBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPainterPath path = Private::teachingTipBubblePath(m_tail, QSizeF(size()));
    const bool dark = teachingIsDark();
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor(40, 40, 40) : QColor(248, 248, 248));
    painter.drawPath(path);
    QPen pen(dark ? QColor(23, 23, 23) : QColor(0, 0, 0, 17), 1.0);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// --- TeachingTip ---

TeachingTip::TeachingTip(FlyoutViewBase *view, QWidget *target, int duration, TeachingTipTailPosition tailPosition,
                         QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_target(target)
    , m_duration(duration)
    , m_tail(tailPosition)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setProperty("tailPosition", Private::teachingTipTailName(tailPosition));

    m_opacityAnimation = new QPropertyAnimation(this, "windowOpacity", this);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(15, 8, 15, 20);
    m_layout->setSpacing(0);

    if (view) {
        m_bubble = new TeachingTipBubble(view, tailPosition, this);
        m_layout->addWidget(m_bubble);
        if (auto *tipView = qobject_cast<TeachingTipView *>(view))
            tipView->setTailHint(tailPosition);
        connect(view, &FlyoutViewBase::closed, this, &TeachingTip::closeAndDelete);
    }
    setShadowEffect();
    LumoraStyleSheet::setRole(this, QStringLiteral("TeachingTip"));

    if (target) {
        m_targetWindow = target->window();
        m_targetWindow->installEventFilter(this);
        connect(target, &QObject::destroyed, this, &QWidget::close);
    }
}

TeachingTip *TeachingTip::make(FlyoutViewBase *view, QWidget *target, TeachingTipTailPosition tailPosition,
                               int duration, QWidget *parent)
{
    auto *tip = new TeachingTip(view, target, duration, tailPosition, parent);
    tip->setIsDeleteOnClose(true);
    tip->reposition();
    tip->show();
    tip->raise();
    return tip;
}

TeachingTip *TeachingTip::create(const QString &title, const QString &content, QWidget *target,
                                 TeachingTipTailPosition tailPosition, int duration, QWidget *parent)
{
    return make(new TeachingTipView(title, content), target, tailPosition, duration, parent);
}

TeachingTip *TeachingTip::create(const QString &title, const QString &content, const QIcon &icon,
                                 const QString &imagePath, bool isClosable, QWidget *target,
                                 TeachingTipTailPosition tailPosition, int duration, QWidget *parent,
                                 bool isDeleteOnClose)
{
    auto *view = new TeachingTipView(title, content, icon, imagePath, isClosable, tailPosition);
    TeachingTip *tip = make(view, target, tailPosition, duration, parent);
    tip->setIsDeleteOnClose(isDeleteOnClose);
    connect(view, &FlyoutViewBase::closed, tip, &QWidget::close);
    return tip;
}

TeachingTip *TeachingTip::create(const QString &title, const QString &content, const QIcon &icon,
                                 const QPixmap &image, bool isClosable, QWidget *target,
                                 TeachingTipTailPosition tailPosition, int duration, QWidget *parent,
                                 bool isDeleteOnClose)
{
    auto *view = new TeachingTipView(title, content, icon, image, isClosable, tailPosition);
    TeachingTip *tip = make(view, target, tailPosition, duration, parent);
    tip->setIsDeleteOnClose(isDeleteOnClose);
    connect(view, &FlyoutViewBase::closed, tip, &QWidget::close);
    return tip;
}

void TeachingTip::setShadowEffect()
{
    if (!m_bubble)
        return;
    m_bubble->setGraphicsEffect(nullptr);
    auto *shadow = new QGraphicsDropShadowEffect(m_bubble);
    shadow->setBlurRadius(35);
    shadow->setOffset(0, 8);
    shadow->setColor(teachingIsDark() ? QColor(0, 0, 0, 80) : QColor(0, 0, 0, 30));
    m_bubble->setGraphicsEffect(shadow);
}

void TeachingTip::setTailPosition(TeachingTipTailPosition position)
{
    if (m_tail == position)
        return;
    m_tail = position;
    setProperty("tailPosition", Private::teachingTipTailName(position));
    if (auto *tipView = qobject_cast<TeachingTipView *>(m_view))
        tipView->setTailHint(position);
    applyTailMargins();
    LumoraStyleSheet::polish(this);
    reposition();
    update();
}

void TeachingTip::applyTailMargins()
{
    if (!m_bubble || m_bubble->tailPosition() == m_tail)
        return;
    m_bubble->setTailPosition(m_tail);
}

void TeachingTip::reposition()
{
    resizeToSizeHint();
    move(calculatePosition());
}

void TeachingTip::resizeToSizeHint()
{
    if (layout())
        layout()->activate();
    const QSize hint = sizeHint().expandedTo(minimumSizeHint());
    if (hint.width() < 0 || hint.height() < 0)
        return;
    resize(hint.boundedTo(maximumSize()).expandedTo(minimumSize()));
}

QPoint TeachingTip::calculatePosition() const
{
    QWidget *target = m_target;
    if (!target)
        return QPoint(0, 0);
    const QPoint origin = target->mapToGlobal(QPoint(0, 0));
    const QSize hint = sizeHint();
    const int viewHeight = m_view ? m_view->sizeHint().height() : hint.height();
    const QMargins margins = m_layout ? m_layout->contentsMargins() : QMargins(15, 8, 15, 20);
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return Private::teachingTipPosition(m_tail, QRect(origin, target->size()), hint, viewHeight, margins,
                                        screen ? screen->availableGeometry() : QRect());
}

void TeachingTip::closeAndDelete()
{
    close();
}

void TeachingTip::fadeOut()
{
    m_opacityAnimation->stop();
    disconnect(m_fadeOutClose);
    m_opacityAnimation->setDuration(167);
    m_opacityAnimation->setStartValue(1.0);
    m_opacityAnimation->setEndValue(0.0);
    // For this fade only: a tip kept for reuse must not close at the end of its next fade-in.
    m_fadeOutClose = connect(m_opacityAnimation, &QAbstractAnimation::finished, this, &QWidget::close,
                             Qt::SingleShotConnection);
    m_opacityAnimation->start();
}

bool TeachingTip::eventFilter(QObject *watched, QEvent *event)
{
    if (m_target && m_targetWindow && watched == m_targetWindow) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)
            reposition();
    }
    return QWidget::eventFilter(watched, event);
}

void TeachingTip::showEvent(QShowEvent *event)
{
    if (m_duration >= 0)
        QTimer::singleShot(m_duration, this, &TeachingTip::fadeOut);
    reposition();
    m_opacityAnimation->stop();
    disconnect(m_fadeOutClose);
    m_opacityAnimation->setDuration(167);
    m_opacityAnimation->setStartValue(0.0);
    m_opacityAnimation->setEndValue(1.0);
    m_opacityAnimation->start();
    QWidget::showEvent(event);
}

void TeachingTip::closeEvent(QCloseEvent *event)
{
    if (m_deleteOnClose)
        deleteLater();
    Q_EMIT closed();
    QWidget::closeEvent(event);
}

// --- PopupTeachingTip ---

PopupTeachingTip::PopupTeachingTip(FlyoutViewBase *view, QWidget *target, int duration,
                                   TeachingTipTailPosition tailPosition, QWidget *parent, bool isDeleteOnClose)
    : TeachingTip(view, target, duration, tailPosition, parent)
{
    setIsDeleteOnClose(isDeleteOnClose);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

PopupTeachingTip *PopupTeachingTip::make(FlyoutViewBase *view, QWidget *target,
                                         TeachingTipTailPosition tailPosition, int duration, QWidget *parent,
                                         bool isDeleteOnClose)
{
    auto *tip = new PopupTeachingTip(view, target, duration, tailPosition, parent, isDeleteOnClose);
    tip->reposition();
    tip->show();
    tip->raise();
    return tip;
}

} // namespace LumoraQt

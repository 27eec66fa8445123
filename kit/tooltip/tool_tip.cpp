/*
 * Builds the tip window, works out where it goes and runs its show and hide cycle. showFor and
 * showText size the tip, move it and then call show(); showEvent starts the fade and, from
 * m_duration, the countdown whose timeout hides the window. The duration therefore has to be set
 * before showing. hideEvent ends the cycle and disposes of one-shot tips. The acrylic variant
 * reuses all this with another container and grabs the screen before the fade begins.
 */
#include "kit/tooltip/tool_tip.h"

#include "kit/acrylic/acrylic_brush.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

namespace LumoraQt {

namespace Private {

// The tip size includes the shadow margins, so corner positions shift by a margin to line the
// visible box up with the widget. For a widget at (100, 100) of 80 x 30, a 60 x 40 tip and 12 px
// side margins, Top gives (110, 60), TopLeft (88, 60) and TopRight (132, 60), whose box ends at
// 180 like the widget.
QPoint toolTipPlacement(const QRect &widgetRect, const QSize &tipSize, const QMargins &tipMargins,
                        ToolTipPosition position, const QRect &available)
{
    const QPoint p = widgetRect.topLeft();
    const int W = widgetRect.width();
    const int H = widgetRect.height();
    const int w = tipSize.width();
    const int h = tipSize.height();
    int x = 0;
    int y = 0;
    switch (position) {
    case ToolTipPosition::Top:
        x = p.x() + (W - w) / 2;
        y = p.y() - h;
        break;
    case ToolTipPosition::Bottom:
        x = p.x() + (W - w) / 2;
        y = p.y() + H;
        break;
    case ToolTipPosition::Left:
        x = p.x() - w;
        y = p.y() + (H - h) / 2;
        break;
    case ToolTipPosition::Right:
        x = p.x() + W;
        y = p.y() + (H - h) / 2;
        break;
    case ToolTipPosition::TopLeft:
        x = p.x() - tipMargins.left();
        y = p.y() - h;
        break;
    case ToolTipPosition::TopRight:
        x = p.x() + W - w + tipMargins.right();
        y = p.y() - h;
        break;
    case ToolTipPosition::BottomLeft:
        x = p.x() - tipMargins.left();
        y = p.y() + H;
        break;
    case ToolTipPosition::BottomRight:
        x = p.x() + W - w + tipMargins.right();
        y = p.y() + H;
        break;
    default:
        return {0, 0};
    }
    if (available.isNull())
        return {x, y};
    // The 4 px keep the tip's shadow margin off the screen edge; the outer max wins on a screen
    // narrower than the tip, so its left edge stays visible.
    x = qMax(available.left(), qMin(x, available.right() - w - 4));
    // bottom() is top + height - 1: in an area 1040 px high from 0, a 50 px tip gets at most y =
    // 1039 - 50 - 4 = 985.
    y = qMax(available.top(), qMin(y, available.bottom() - h - 4));
    return {x, y};
}

QRect toolTipScreenArea(const QPoint &globalPoint)
{
    // No screen may lie under the corner of a widget dragged partly off the desktop, hence the
    // fallback.
    QScreen *screen = QGuiApplication::screenAt(globalPoint);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace Private

ToolTip::ToolTip(QFrame *container, QWidget *parent)
    : QFrame(parent), m_container(container ? container : new QFrame)
{
    m_container->setParent(this);
    m_container->setObjectName(QStringLiteral("container"));
    m_containerLayout = new QHBoxLayout(m_container);
    m_containerLayout->setContentsMargins(8, 6, 8, 6);
    m_containerLayout->setSpacing(0);
    m_label = new QLabel(m_container);
    m_label->setObjectName(QStringLiteral("contentLabel"));
    m_containerLayout->addWidget(m_label);

    auto *tipLayout = new QHBoxLayout(this);
    // Room around the visible box for the shadow.
    tipLayout->setContentsMargins(12, 8, 12, 12);
    tipLayout->setSpacing(0);
    tipLayout->addWidget(m_container);

    m_shadowEffect = new QGraphicsDropShadowEffect(this);
    m_shadowEffect->setBlurRadius(25);
    m_shadowEffect->setColor(QColor(0, 0, 0, 50));
    m_shadowEffect->setOffset(0, 5);
    m_container->setGraphicsEffect(m_shadowEffect);

    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);

    m_opacityAni = new QPropertyAnimation(this, "windowOpacity", this);
    m_opacityAni->setDuration(150);

    // Qt::Tool keeps the tip a top-level window although it has a parent, so move() takes global
    // coordinates and windowOpacity has an effect.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    LumoraStyleSheet::setRole(this, QStringLiteral("ToolTip"));
}

ToolTip::ToolTip(QWidget *parent)
    : ToolTip(new QFrame, parent)
{
}

ToolTip::ToolTip(const QString &text, QWidget *parent)
    : ToolTip(new QFrame, parent)
{
    setText(text);
}

QString ToolTip::text() const
{
    return m_label->text();
}

// The top-left corner stays put, so a tip already placed has to go through adjustPos again after
// its size changes.
void ToolTip::setText(const QString &text)
{
    m_label->setText(text);
    m_container->adjustSize();
    adjustSize();
}

QPoint ToolTip::calculatePosition(QWidget *widget, ToolTipPosition position) const
{
    if (!widget)
        return {};
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    return Private::toolTipPlacement(QRect(origin, widget->size()), sizeHint(), margins, position,
                                     Private::toolTipScreenArea(origin));
}

void ToolTip::adjustPos(QWidget *widget, ToolTipPosition position)
{
    if (!widget)
        return;
    adjustSize();
    move(calculatePosition(widget, position));
}

void ToolTip::showFor(QWidget *widget, ToolTipPosition position, int duration)
{
    if (!widget)
        return;
    setDuration(duration);
    adjustPos(widget, position);
    show();
}

ToolTip *ToolTip::showText(QWidget *widget, const QString &text, ToolTipPosition position, int duration)
{
    if (!widget)
        return nullptr;
    // The window as parent deletes the tip if it goes away first; otherwise the tip frees itself
    // after hiding, so callers must not use the returned pointer past that.
    auto *tip = new ToolTip(text, widget->window());
    tip->m_deleteOnHide = true;
    tip->showFor(widget, position, duration);
    return tip;
}

void ToolTip::showEvent(QShowEvent *event)
{
    if (m_opacityAni) {
        m_opacityAni->stop();
        // Fully transparent before the animation runs, so no frame appears at the opacity left
        // from the last showing.
        setWindowOpacity(0.0);
        m_opacityAni->setStartValue(0.0);
        m_opacityAni->setEndValue(1.0);
        m_opacityAni->start();
    }
    if (m_hideTimer) {
        m_hideTimer->stop();
        // The fade-in is added so the duration counts from full opacity: 1000 ms hides the tip
        // after 1150 ms.
        if (m_duration > 0)
            m_hideTimer->start(m_duration + (m_opacityAni ? m_opacityAni->duration() : 0));
    }
    QFrame::showEvent(event);
}

void ToolTip::hideEvent(QHideEvent *event)
{
    m_hideTimer->stop();
    QFrame::hideEvent(event);
    // Deferred, because this runs inside the tip's own hide() call, which still uses the object.
    if (m_deleteOnHide)
        deleteLater();
}

AcrylicToolTipContainer::AcrylicToolTipContainer(QWidget *parent)
    : QFrame(parent)
    , m_brush(new AcrylicBrush(this, 30, QColor(242, 242, 242, 150), QColor(255, 255, 255, 10), 0.03))
{
    setProperty("transparent", true);
}

AcrylicToolTipContainer::~AcrylicToolTipContainer()
{
    delete m_brush;
}

QPainterPath AcrylicToolTipContainer::acrylicClipPath() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(1, 1, width() - 2, height() - 2), 3, 3);
    return path;
}

// The inner block ends the painter before QFrame::paintEvent opens its own, as a widget takes one
// active painter at a time. Tint and luminosity are set on each paint, so a theme change shows
// with the next repaint.
void AcrylicToolTipContainer::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        if (ThemeManager::instance()->effectiveTheme() == Theme::Dark) {
            m_brush->setTintColor(QColor(32, 32, 32, 200));
            m_brush->setLuminosityColor(QColor(0, 0, 0, 0));
        } else {
            m_brush->setTintColor(QColor(255, 255, 255, 180));
            m_brush->setLuminosityColor(QColor(255, 255, 255, 0));
        }
        m_brush->setClipPath(acrylicClipPath());
        m_brush->paint(&painter);
    }
    QFrame::paintEvent(event);
}

AcrylicToolTip::AcrylicToolTip(QWidget *parent)
    : ToolTip(new AcrylicToolTipContainer, parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicToolTip"));
}

AcrylicToolTip::AcrylicToolTip(const QString &text, QWidget *parent)
    : AcrylicToolTip(parent)
{
    setText(text);
}

AcrylicToolTipContainer *AcrylicToolTip::acrylicContainer() const
{
    return static_cast<AcrylicToolTipContainer *>(container());
}

void AcrylicToolTip::showEvent(QShowEvent *event)
{
    // A top-level pos() is global, so a tip at (200, 100) with its container at (12, 8) grabs from
    // (212, 108). The tip must be at its final place before it is shown.
    acrylicContainer()->acrylicBrush()->grabImage(QRect(pos() + container()->pos(), container()->size()));
    ToolTip::showEvent(event);
}

} // namespace LumoraQt

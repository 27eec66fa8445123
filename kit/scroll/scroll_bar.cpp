/*
 * Draws and drives overlay scroll bars that mirror a scroll area's native bar, plus a variant that
 * can glide to a value. A bar is attached once: range, steps and value come in from the native
 * partner through signals and a deferred resync, and the bar's own value changes go back to it.
 * Groove, arrows and handle get no mouse events; the bar handles the mouse and places them from
 * its value, range and the groove's opacity. Hovering and the display mode run opacity fades. The
 * smooth variant also keeps a target value, to which relative scrolls are added.
 */
#include "kit/scroll/scroll_bar.h"

#include "kit/style_sheet.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace LumoraQt {

namespace {

// Hover must rest this long before the bar expands, and be gone this long before it collapses,
// so a pointer passing over the bar changes nothing.
constexpr int scrollBarHoverDelayMs = 200;
// Shared by the groove, handle and whole-bar fades, so those started together also end together.
constexpr int scrollBarFadeMs = 150;

// qFuzzyCompare's rule spelled out, so that zero equals only zero.
bool scrollBarSameOpacity(double a, double b)
{
    // The tolerance scales with the smaller value. 0.5 and 0.5 + 1e-13 count as equal (0.1 <=
    // 0.5), while 0 and 1e-13 do not (0.1 <= 0), so the last step of a fade down to zero is not
    // dropped.
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

double scrollBarClampedOpacity(double opacity)
{
    // std::clamp would let NaN through, since each comparison with it is false, and the equality
    // test in the setters would then never match.
    if (std::isnan(opacity))
        return 0.0;
    return std::clamp(opacity, 0.0, 1.0);
}

// The parts take the opacity of the bar they belong to, wherever in the chain it sits.
double inheritedPaintOpacity(const QWidget *widget)
{
    // The search ends at the nearest widget with the property, so opacities further up are not
    // multiplied in. A part outside such a chain paints at full strength.
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        const QVariant value = current->property("paintOpacity");
        if (!value.isValid())
            continue;
        const double opacity = value.toDouble();
        if (std::isnan(opacity) || opacity <= 0.0)
            return 0.0;
        return std::min(opacity, 1.0);
    }
    return 1.0;
}

bool scrollBarDarkTheme()
{
    // Asked at paint time, so after a theme change a repaint is enough to switch the drawn
    // colours.
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

void startOpacityFade(QPropertyAnimation *animation, double from, double to)
{
    // A fade starts from the opacity reached so far, so turning round halfway causes no jump: a
    // fade-out begun at 0.4 runs from 0.4 to 0, still over the full duration.
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

QPropertyAnimation *linearFade(QObject *target, const QByteArray &property)
{
    // The target is also the parent, so the animation is deleted together with the widget it
    // drives.
    auto *animation = new QPropertyAnimation(target, property, target);
    animation->setDuration(scrollBarFadeMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    return animation;
}

} // namespace

QString colorToRgba(const QColor &color)
{
    // The alpha is written as a fraction with three fixed decimals: an alpha of 128 gives 0.502,
    // whatever the locale.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

// ---- ArrowButton ----

ArrowButton::ArrowButton(LumoraIcon icon, QWidget *parent)
    : QToolButton(parent)
    , m_icon(icon)
{
    // The button has to stay square: paintEvent derives one centre from the width and uses it for
    // both axes.
    setFixedSize(10, 10);
    setAutoRaise(true);
    setCursor(Qt::ArrowCursor);
    setProperty("lqw", QStringLiteral("ArrowButton"));
}

void ArrowButton::setOpacity(double opacity)
{
    opacity = scrollBarClampedOpacity(opacity);
    if (scrollBarSameOpacity(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void ArrowButton::setLightColor(const QColor &color)
{
    m_lightColor = color;
    update();
}

void ArrowButton::setDarkColor(const QColor &color)
{
    m_darkColor = color;
    update();
}

void ArrowButton::paintEvent(QPaintEvent *)
{
    const QColor color = scrollBarDarkTheme() ? m_darkColor : m_lightColor;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour's alpha goes into the painter's opacity and the pen gets the opaque colour, so
    // the alpha counts once. The groove's opacity comes in through m_opacity, the bar's through
    // the parent chain.
    painter.setOpacity(color.alphaF() * m_opacity * inheritedPaintOpacity(this));
    painter.setPen(QPen(QColor(color.red(), color.green(), color.blue()), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

    // In the 10-pixel button, size 8 gives c = 5, a = 2.86 and b = 1.43, so the up arrow has its
    // tip at (5, 2.14) and its arms end at y = 6.43. A pressed button uses size 7 about the same
    // centre.
    const double size = isDown() ? 7.0 : 8.0;
    const double a = size * 5.0 / 14.0;
    const double b = size * 5.0 / 28.0;
    const double c = (width() - size) / 2.0 + size / 2.0;
    QPointF tip, arm1, arm2;
    switch (m_icon) {
    case LumoraIcon::Up:
        tip = {c, c - a}, arm1 = {c - a, c + b}, arm2 = {c + a, c + b};
        break;
    case LumoraIcon::LeftArrow:
        tip = {c - a, c}, arm1 = {c + b, c - a}, arm2 = {c + b, c + a};
        break;
    case LumoraIcon::RightArrow:
        tip = {c + a, c}, arm1 = {c - b, c - a}, arm2 = {c - b, c + a};
        break;
    // ArrowDown lands here, as does an icon that has no case above.
    default:
        tip = {c, c + a}, arm1 = {c - a, c - b}, arm2 = {c + a, c - b};
        break;
    }
    painter.drawLine(arm1, tip);
    painter.drawLine(arm2, tip);
}

// ---- ScrollBarGroove ----

ScrollBarGroove::ScrollBarGroove(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setProperty("lqw", QStringLiteral("ScrollBarGroove"));
    m_fadeAnimation = linearFade(this, "opacity");
    if (orientation == Qt::Vertical) {
        setFixedWidth(12);
        m_upButton = new ArrowButton(LumoraIcon::Up, this);
        m_downButton = new ArrowButton(LumoraIcon::ArrowDown, this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 3, 0, 3);
        layout->setSpacing(0);
        layout->addWidget(m_upButton, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        layout->addWidget(m_downButton, 0, Qt::AlignHCenter);
    } else {
        setFixedHeight(12);
        m_upButton = new ArrowButton(LumoraIcon::LeftArrow, this);
        m_downButton = new ArrowButton(LumoraIcon::RightArrow, this);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(3, 0, 3, 0);
        layout->setSpacing(0);
        layout->addWidget(m_upButton, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        layout->addWidget(m_downButton, 0, Qt::AlignVCenter);
    }
    // Comes after the buttons are made, because setOpacity passes the value on to both without a
    // null check.
    setOpacity(0);
}

void ScrollBarGroove::setOpacity(double opacity)
{
    opacity = scrollBarClampedOpacity(opacity);
    if (scrollBarSameOpacity(opacity, m_opacity))
        return;
    m_opacity = opacity;
    m_upButton->setOpacity(opacity);
    m_downButton->setOpacity(opacity);
    // Emitted on each step of a fade, not just at its end, so the bar can resize its handle along
    // the way.
    Q_EMIT opacityChanged(opacity);
    update();
}

void ScrollBarGroove::setLightBackgroundColor(const QColor &color)
{
    m_lightBackground = color;
    update();
}

void ScrollBarGroove::setDarkBackgroundColor(const QColor &color)
{
    m_darkBackground = color;
    update();
}

void ScrollBarGroove::fadeIn()
{
    startOpacityFade(m_fadeAnimation, m_opacity, 1.0);
}

void ScrollBarGroove::fadeOut()
{
    startOpacityFade(m_fadeAnimation, m_opacity, 0.0);
}

void ScrollBarGroove::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity * inheritedPaintOpacity(this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(scrollBarDarkTheme() ? m_darkBackground : m_lightBackground);
    painter.drawRoundedRect(rect(), 6, 6);
}

// ---- ScrollBarHandle ----

ScrollBarHandle::ScrollBarHandle(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setProperty("lqw", QStringLiteral("ScrollBarHandle"));
    m_fadeAnimation = linearFade(this, "opacity");
    // Three pixels is the thickness handleRect gives a collapsed bar; the length is set later,
    // when the bar places its parts.
    if (orientation == Qt::Vertical)
        resize(3, height());
    else
        resize(width(), 3);
}

void ScrollBarHandle::setOpacity(double opacity)
{
    opacity = scrollBarClampedOpacity(opacity);
    if (scrollBarSameOpacity(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void ScrollBarHandle::setLightColor(const QColor &color)
{
    m_lightColor = color;
    update();
}

void ScrollBarHandle::setDarkColor(const QColor &color)
{
    m_darkColor = color;
    update();
}

void ScrollBarHandle::fadeIn()
{
    startOpacityFade(m_fadeAnimation, m_opacity, 1.0);
}

void ScrollBarHandle::fadeOut()
{
    startOpacityFade(m_fadeAnimation, m_opacity, 0.0);
}

void ScrollBarHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity * inheritedPaintOpacity(this));
    painter.setPen(Qt::NoPen);
    painter.setBrush(scrollBarDarkTheme() ? m_darkColor : m_lightColor);
    // Half the short side gives fully round ends at each thickness: 1.5 for a collapsed handle, 3
    // for an expanded one.
    const double radius = (m_orientation == Qt::Vertical ? width() : height()) / 2.0;
    painter.drawRoundedRect(rect(), radius, radius);
}

// ---- ScrollBar ----

ScrollBar::ScrollBar(QWidget *parent)
    : ScrollBar(Qt::Vertical, parent)
{
}

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent)
    : ScrollBar(orientation, parent, QStringLiteral("ScrollBar"))
{
}

// The role is an argument so that a derived bar is set up once, under its own style name, instead
// of first as a plain ScrollBar.
ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget *parent, const QString &role)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setUp(role);
}

void ScrollBar::setUp(const QString &role)
{
    // This property is both the state that updateExpanded compares against and what the style
    // sheet's selector tests.
    setProperty("expanded", false);
    setProperty("handleDisplayMode", QStringLiteral("Always"));
    setForceHidden(false);
    setPaintOpacity(1.0);
    setProperty("lightArrowColor", colorToRgba(m_lightArrowColor));
    setProperty("darkArrowColor", colorToRgba(m_darkArrowColor));
    LumoraStyleSheet::setRole(this, role);
    // Before the parts exist: once Qt has styled a child, each change of the bar's sheet polishes
    // the bar at once, parsing the sheet again.
    updateCustomStyleSheet();

    // Everything inside is transparent for the mouse: the bar's own press handling serves the
    // arrow zones and the track.
    m_groove = new ScrollBarGroove(m_orientation, this);
    m_groove->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_groove->setLightBackgroundColor(m_lightGrooveColor);
    m_groove->setDarkBackgroundColor(m_darkGrooveColor);
    for (ArrowButton *button : {m_groove->upButton(), m_groove->downButton()}) {
        button->setLightColor(m_lightArrowColor);
        button->setDarkColor(m_darkArrowColor);
    }
    // With the mouse passing through the buttons, these connections serve click() calls from code.
    // A real press takes the same page step, not the single step, in mousePressEvent.
    connect(m_groove->upButton(), &QToolButton::clicked, this, [this] { setValue(m_value - m_pageStep); });
    connect(m_groove->downButton(), &QToolButton::clicked, this, [this] { setValue(m_value + m_pageStep); });

    m_handle = new ScrollBarHandle(m_orientation, this);
    m_handle->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_handle->setLightColor(m_lightHandleColor);
    m_handle->setDarkColor(m_darkHandleColor);

    // The handle widens while the groove fades in.
    connect(m_groove, &ScrollBarGroove::opacityChanged, this, [this] { updateHandleGeometry(); });
    // Until this exists, fadeTo sets the opacity at once instead of animating it.
    m_fadeAnimation = linearFade(this, "paintOpacity");
    updateHandleGeometry();
}

ArrowButton *ScrollBar::upButton() const
{
    return m_groove ? m_groove->upButton() : nullptr;
}

ArrowButton *ScrollBar::downButton() const
{
    return m_groove ? m_groove->downButton() : nullptr;
}

QColor ScrollBar::handleColor(Theme theme) const
{
    return resolvedTheme(theme) == Theme::Dark ? m_darkHandleColor : m_lightHandleColor;
}

QColor ScrollBar::arrowColor(Theme theme) const
{
    return resolvedTheme(theme) == Theme::Dark ? m_darkArrowColor : m_lightArrowColor;
}

QColor ScrollBar::grooveColor(Theme theme) const
{
    return resolvedTheme(theme) == Theme::Dark ? m_darkGrooveColor : m_lightGrooveColor;
}

void ScrollBar::attachToScrollArea(QAbstractScrollArea *area, Qt::Orientation orientation)
{
    // A bar attaches once. A second call would connect another set of partner signals on top of
    // the first, so it is ignored, as is a null area.
    if (!area || m_attached)
        return;
    m_attached = true;
    m_area = area;
    m_areaWidget = area;
    m_viewport = area->viewport();
    m_orientation = orientation;
    m_partner = orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    initOverlay();
}

void ScrollBar::initOverlay()
{
    if (!m_area || !m_partner)
        return;
    // setParent hides a widget, so the updateVisibility call below has to show the bar again.
    // raise keeps it above the viewport, which it overlaps.
    setParent(m_area);
    raise();
    QScrollBar *partner = m_partner;
    // QScrollBar has no signal for a changed page or single step, so a change of range also asks
    // for a deferred read of both.
    connect(partner, &QScrollBar::rangeChanged, this, [this](int minimum, int maximum) {
        setRange(minimum, maximum);
        schedulePartnerSync();
    });
    connect(partner, &QScrollBar::valueChanged, this, [this](int value) { syncFromPartner(value); });
    // The values are linked in both directions. The loop ends because neither side emits
    // valueChanged for a value it already has.
    connect(this, &ScrollBar::valueChanged, partner, &QScrollBar::setValue);
    // The range has to come before the value. With an old maximum of 100, a partner value of 400
    // would be cut to 100 by setValue and written back, which would scroll the view.
    setRange(partner->minimum(), partner->maximum());
    setPageStep(partner->pageStep());
    setSingleStep(partner->singleStep());
    syncFromPartner(partner->value());
    m_area->installEventFilter(this);
    if (m_viewport)
        m_viewport->installEventFilter(this);
    updateVisibility();
    adjustOverlayGeometry(m_area->size());
    schedulePartnerSync();
}

void ScrollBar::schedulePartnerSync()
{
    // One read serves a burst of events: while it is pending, further requests are dropped.
    if (m_syncPending || !m_areaWidget || !m_partner)
        return;
    m_syncPending = true;
    // A zero timeout runs once control is back in the event loop, after the current change has
    // been carried through. The bar is the timer's context, so nothing runs once it is deleted.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the read, so that a change caused by the read itself can ask for another
        // one. The area may have gone since the request, hence the second check.
        m_syncPending = false;
        if (!m_area || !m_partner)
            return;
        setRange(m_partner->minimum(), m_partner->maximum());
        setPageStep(m_partner->pageStep());
        setSingleStep(m_partner->singleStep());
        syncFromPartner(m_partner->value());
    });
}

void ScrollBar::syncFromPartner(int value)
{
    setValue(value);
    if (m_attached && m_areaWidget)
        adjustOverlayGeometry(m_areaWidget->size());
}

void ScrollBar::adjustOverlayGeometry(const QSize &areaSize)
{
    if (!m_attached || !m_areaWidget)
        return;
    // The bar keeps one pixel clear of the area's edges. For an area of 300 by 200, the vertical
    // bar is 12 by 198 at (287, 1). A tiny area gives length 0, not a negative size.
    if (m_orientation == Qt::Vertical) {
        setFixedSize(12, std::max(0, areaSize.height() - 2));
        move(areaSize.width() - 13, 1);
    } else {
        setFixedSize(std::max(0, areaSize.width() - 2), 12);
        move(1, areaSize.height() - 13);
    }
    updateVisibility();
    updateHandleGeometry();
}

bool ScrollBar::eventFilter(QObject *watched, QEvent *event)
{
    // The filter only watches: each event goes on to its receiver unchanged.
    if (m_attached && m_areaWidget && watched && (watched == m_areaWidget.data() || watched == m_viewport.data())) {
        switch (event->type()) {
        case QEvent::Resize:
            // The bar is sized after the area, not the viewport. A resized viewport still means a
            // new page step, so both cases ask for a resync.
            if (watched == m_areaWidget.data())
                adjustOverlayGeometry(m_areaWidget->size());
            schedulePartnerSync();
            break;
        case QEvent::Show:
        // A layout request can come from changed content, which may alter the partner's range.
        case QEvent::LayoutRequest:
            schedulePartnerSync();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ScrollBar::setValue(int value)
{
    value = std::max(std::min(value, m_maximum), m_minimum);
    if (value == m_value)
        return;
    // Stored before the signal, so that when the partner's answer comes back into setValue it
    // finds the same value and stops there.
    m_value = value;
    Q_EMIT valueChanged(value);
    updateHandleGeometry();
    update();
}

void ScrollBar::setMinimum(int minimum)
{
    // A minimum above the maximum takes the maximum along: 150 on a range of 0 to 100 gives 150 to
    // 150. setMaximum does the same downwards.
    setRange(minimum, std::max(minimum, m_maximum));
}

void ScrollBar::setMaximum(int maximum)
{
    setRange(std::min(m_minimum, maximum), maximum);
}

void ScrollBar::setRange(int minimum, int maximum)
{
    // Unlike the two single setters, a reversed range is refused here and the old one stays.
    if (maximum < minimum || (minimum == m_minimum && maximum == m_maximum))
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    // A value cut to the new range is not announced by valueChanged, so listeners have to read it
    // again on rangeChanged.
    m_value = std::max(std::min(m_value, m_maximum), m_minimum);
    Q_EMIT rangeChanged(minimum, maximum);
    updateVisibility();
    updateHandleGeometry();
    update();
}

void ScrollBar::setPageStep(int step)
{
    // A step of at least 1 keeps the arrows moving the value and the handle's share of the track
    // above zero.
    m_pageStep = step <= 0 ? 1 : step;
    updateHandleGeometry();
    update();
}

void ScrollBar::setSingleStep(int step)
{
    m_singleStep = step <= 0 ? 1 : step;
}

void ScrollBar::setSliderDown(bool down)
{
    if (down == m_sliderDown)
        return;
    m_sliderDown = down;
    if (down)
        Q_EMIT sliderPressed();
    else
        Q_EMIT sliderReleased();
}

void ScrollBar::setHandleDisplayMode(ScrollBarHandleDisplayMode mode)
{
    if (mode == m_handleDisplayMode)
        return;
    // Stored before updateExpanded, which reads it to decide whether the handle fades out with the
    // groove.
    m_handleDisplayMode = mode;
    setProperty("handleDisplayMode", mode == ScrollBarHandleDisplayMode::OnHover ? QStringLiteral("OnHover") : QStringLiteral("Always"));
    updateExpanded(false);
    // With the pointer already over the bar, switching to OnHover leaves it visible until the
    // pointer goes.
    if (mode == ScrollBarHandleDisplayMode::OnHover && !testAttribute(Qt::WA_UnderMouse))
        fadeTo(0.0);
    else
        fadeTo(1.0);
}

void ScrollBar::setForceHidden(bool hidden)
{
    if (hidden == m_forceHidden)
        return;
    m_forceHidden = hidden;
    updateVisibility();
    LumoraStyleSheet::polish(this);
}

void ScrollBar::setPaintOpacity(double opacity)
{
    opacity = scrollBarClampedOpacity(opacity);
    if (scrollBarSameOpacity(opacity, m_paintOpacity))
        return;
    m_paintOpacity = opacity;
    // The parts look up this opacity when they paint and are not told the value, so they need a
    // repaint. During set-up they do not exist yet, hence the checks.
    if (m_groove)
        m_groove->update();
    if (m_handle)
        m_handle->update();
    update();
}

void ScrollBar::setHandleColor(const QColor &light, const QColor &dark)
{
    if (light == m_lightHandleColor && dark == m_darkHandleColor)
        return;
    m_lightHandleColor = light;
    m_darkHandleColor = dark;
    m_handle->setLightColor(light);
    m_handle->setDarkColor(dark);
    // The colours are written into the sheet's text, so a new colour means building the sheet
    // again.
    updateCustomStyleSheet();
}

void ScrollBar::setArrowColor(const QColor &light, const QColor &dark)
{
    if (light == m_lightArrowColor && dark == m_darkArrowColor)
        return;
    m_lightArrowColor = light;
    m_darkArrowColor = dark;
    for (ArrowButton *button : {upButton(), downButton()}) {
        if (!button)
            continue;
        button->setLightColor(light);
        button->setDarkColor(dark);
    }
    // Arrow colours are not in the sheet; they are published as properties, so no sheet is rebuilt
    // here.
    setProperty("lightArrowColor", colorToRgba(light));
    setProperty("darkArrowColor", colorToRgba(dark));
    update();
}

void ScrollBar::setGrooveColor(const QColor &light, const QColor &dark)
{
    if (light == m_lightGrooveColor && dark == m_darkGrooveColor)
        return;
    m_lightGrooveColor = light;
    m_darkGrooveColor = dark;
    m_groove->setLightBackgroundColor(light);
    m_groove->setDarkBackgroundColor(dark);
    updateCustomStyleSheet();
}

void ScrollBar::expand()
{
    updateExpanded(true);
}

void ScrollBar::collapse()
{
    updateExpanded(false);
}

void ScrollBar::updateVisibility()
{
    // An empty range, such as 0 to 0, hides the bar even when it is not forced hidden, as there is
    // nothing to scroll.
    const bool visible = !m_forceHidden && m_minimum < m_maximum;
    // A bar without a parent would show as a window of its own; it is only ever hidden here.
    if (visible && isWindow())
        return;
    setVisible(visible);
}

void ScrollBar::updateExpanded(bool expanded)
{
    if (property("expanded").toBool() == expanded)
        return;
    setProperty("expanded", expanded);
    if (expanded) {
        m_groove->fadeIn();
        m_handle->fadeIn();
    } else {
        m_groove->fadeOut();
        // In Always mode the handle stays visible when the groove goes; otherwise the two vanish
        // together.
        if (m_handleDisplayMode == ScrollBarHandleDisplayMode::OnHover)
            m_handle->fadeOut();
        else
            m_handle->fadeIn();
    }
    // Qt matches property selectors when a widget is polished, so the sheet's expanded rule takes
    // effect only after this.
    LumoraStyleSheet::polish(this);
    updateHandleGeometry();
    update();
}

void ScrollBar::updateCustomStyleSheet()
{
    const QString sheet = QStringLiteral(
        "QWidget[lqw=\"ScrollBar\"], QWidget[lqw=\"SmoothScrollBar\"] { background: transparent;}"
        "QWidget[lqw=\"ScrollBar\"][expanded=\"true\"],QWidget[lqw=\"SmoothScrollBar\"][expanded=\"true\"] "
        "{ background: %1; border-radius: 6px;}"
        "QWidget[lqw=\"ScrollBar\"] { color: %2;}");
    // A single arg call fills both places, the groove colour in %1 and the handle colour in %2,
    // once for each theme.
    LumoraStyleSheet::setCustomStyleSheet(this,
                                          sheet.arg(colorToRgba(m_lightGrooveColor), colorToRgba(m_lightHandleColor)),
                                          sheet.arg(colorToRgba(m_darkGrooveColor), colorToRgba(m_darkHandleColor)));
}

void ScrollBar::fadeTo(double opacity)
{
    if (!m_fadeAnimation) {
        setPaintOpacity(opacity);
        return;
    }
    m_fadeAnimation->stop();
    m_fadeAnimation->setStartValue(m_paintOpacity);
    m_fadeAnimation->setEndValue(opacity);
    m_fadeAnimation->start();
}

int ScrollBar::barLength() const
{
    return m_orientation == Qt::Vertical ? height() : width();
}

int ScrollBar::along(const QPoint &point) const
{
    return m_orientation == Qt::Vertical ? point.y() : point.x();
}

int ScrollBar::grooveLength() const
{
    return std::max(0, barLength() - 2 * m_arrowZone);
}

int ScrollBar::handleLength() const
{
    // The handle takes the page's share of the whole content. With a groove of 170, a page of 100
    // and a range of 0 to 300, that is 170 * 100 / 400 = 42. A range up to 3000 would give 5, so
    // 30 is the least. 64-bit arithmetic keeps wide ranges from overflowing.
    const qint64 page = std::max(1, m_pageStep);
    const qint64 span = std::max<qint64>(1, qint64(m_maximum) - m_minimum + m_pageStep);
    return int(std::max<qint64>(30, qint64(grooveLength()) * page / span));
}

int ScrollBar::slideLength() const
{
    // This is the distance the handle can travel: 170 - 42 = 128 in the example above. On a groove
    // shorter than the handle it is 0, so code dividing by it uses at least 1.
    return std::max(0, grooveLength() - handleLength());
}

QRect ScrollBar::handleRect() const
{
    const qint64 range = std::max<qint64>(1, qint64(m_maximum) - m_minimum);
    // A value of 150 in 0 to 300 with 128 pixels of travel gives an offset of 64, counted from the
    // end of the first arrow zone.
    const int offset = int((qint64(m_value) - m_minimum) * slideLength() / range);
    const double level = m_groove ? m_groove->opacity() : (property("expanded").toBool() ? 1.0 : 0.0);
    // Half-faded, the thickness is 3 + 1.5, rounded to 5. The handle's outer side stays 3 pixels
    // from the bar's edge, so it grows inwards.
    const int thickness = std::clamp(qRound(3 + 3 * level), 3, 6);
    if (m_orientation == Qt::Vertical)
        return QRect(width() - thickness - 3, m_arrowZone + offset, thickness, handleLength());
    return QRect(m_arrowZone + offset, height() - thickness - 3, handleLength(), thickness);
}

QRect ScrollBar::subLineRect() const
{
    if (m_orientation == Qt::Vertical)
        return QRect(0, 0, width(), m_arrowZone);
    return QRect(0, 0, m_arrowZone, height());
}

QRect ScrollBar::addLineRect() const
{
    if (m_orientation == Qt::Vertical)
        return QRect(0, height() - m_arrowZone, width(), m_arrowZone);
    return QRect(width() - m_arrowZone, 0, m_arrowZone, height());
}

bool ScrollBar::isSlideRegion(const QPoint &point) const
{
    const int position = along(point);
    // Both ends count as track. The last position also belongs to the far arrow zone, which
    // mousePressEvent tests first.
    return position >= m_arrowZone && position <= barLength() - m_arrowZone;
}

int ScrollBar::valueFromHandleOffset(int offset) const
{
    const qint64 range = std::max<qint64>(1, qint64(m_maximum) - m_minimum);
    // Inverse of the offset in handleRect: 64 pixels of 128 give 150 in 0 to 300. Offsets before
    // the start or past the end are cut to the range afterwards.
    const qint64 value = qint64(offset) * range / std::max(1, slideLength()) + m_minimum;
    return int(std::clamp<qint64>(value, m_minimum, m_maximum));
}

void ScrollBar::updateHandleGeometry()
{
    // A resize may arrive while setUp is still making the parts, so both have to be there before
    // they are placed.
    if (!m_groove || !m_handle)
        return;
    m_groove->setGeometry(rect());
    m_handle->setGeometry(handleRect());
    m_handle->raise();
}

void ScrollBar::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // QWidget's handler ignores the event, so it has to be accepted after that call to keep the
    // press from going to the parent.
    event->accept();
    // Set for arrow and track presses too, so a drag can follow straight on from either.
    setSliderDown(true);
    const QPoint position = event->position().toPoint();
    m_lastMousePos = position;
    if (subLineRect().contains(position)) {
        setValue(m_value - m_pageStep);
        return;
    }
    if (addLineRect().contains(position)) {
        setValue(m_value + m_pageStep);
        return;
    }
    const QRect handle = handleRect();
    // A press on the handle changes no value; it only starts a drag.
    if (handle.contains(position) || !isSlideRegion(position))
        return;
    // A track press puts the handle's edge facing the pointer under it.
    const int pointer = along(position);
    const int farEdge = m_orientation == Qt::Vertical ? handle.bottom() : handle.right();
    // Take a 15-pixel arrow zone, a 42-pixel handle at the start and a press at 120. The target is
    // 120 - 42 - 15 = 63, which gives the value 147 in 0 to 300, and the handle then ends at 118.
    // A press before the handle aligns its near edge instead.
    const int target = pointer > farEdge ? pointer - handleLength() - m_arrowZone : pointer - m_arrowZone;
    setValue(valueFromHandleOffset(target));
}

void ScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_sliderDown) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint position = event->position().toPoint();
    const int delta = along(position) - along(m_lastMousePos);
    if (delta == 0)
        return;
    const qint64 range = std::max<qint64>(1, qint64(m_maximum) - m_minimum);
    // Moves are relative to the last pointer position, so the handle does not jump to the pointer:
    // 10 pixels of 128 change the value by 23 in 0 to 300.
    const qint64 value = m_value + qint64(delta) * range / std::max(1, slideLength());
    setValue(int(std::clamp<qint64>(value, m_minimum, m_maximum)));
    m_lastMousePos = position;
    Q_EMIT sliderMoved();
}

void ScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        setSliderDown(false);
}

void ScrollBar::wheelEvent(QWheelEvent *event)
{
    // The viewport's smooth scroll delegate handles the wheel for the whole area.
    if (m_area && m_viewport) {
        QCoreApplication::sendEvent(m_viewport, event);
        return;
    }
    // A bar without an area leaves the wheel to its parent, as QWidget ignores the event.
    QWidget::wheelEvent(event);
}

void ScrollBar::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    // The flag is tested when the delay is over, not now. If the pointer enters and leaves again
    // within 100 ms, the timer finds it gone and the bar does not expand.
    QTimer::singleShot(scrollBarHoverDelayMs, this, [this] {
        if (!m_hovered)
            return;
        updateExpanded(true);
        fadeTo(1.0);
    });
    QWidget::enterEvent(event);
}

void ScrollBar::leaveEvent(QEvent *event)
{
    m_hovered = false;
    QTimer::singleShot(scrollBarHoverDelayMs, this, [this] {
        if (m_hovered)
            return;
        updateExpanded(false);
        // In OnHover mode the whole bar fades away; otherwise the thin handle remains.
        fadeTo(m_handleDisplayMode == ScrollBarHandleDisplayMode::OnHover ? 0.0 : 1.0);
    });
    QWidget::leaveEvent(event);
}

void ScrollBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}

void ScrollBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The parts are in no layout, so a new size has to be passed on by hand.
    updateHandleGeometry();
}

// ---- SmoothScrollBar ----

SmoothScrollBar::SmoothScrollBar(QWidget *parent)
    : ScrollBar(Qt::Vertical, parent, QStringLiteral("SmoothScrollBar"))
{
    setUpSmooth();
}

SmoothScrollBar::SmoothScrollBar(Qt::Orientation orientation, QWidget *parent)
    : ScrollBar(orientation, parent, QStringLiteral("SmoothScrollBar"))
{
    setUpSmooth();
}

void SmoothScrollBar::setUpSmooth()
{
    m_valueAnimation = new QPropertyAnimation(this, "val", this);
    m_valueAnimation->setEasingCurve(m_easing);
    m_valueAnimation->setDuration(m_duration);
    // The target starts at the current value, so that a first relative scroll counts from where
    // the bar is.
    m_targetValue = value();
}

int SmoothScrollBar::clamped(int value) const
{
    return std::max(std::min(value, maximum()), minimum());
}

void SmoothScrollBar::setScrollAnimation(int durationMs, QEasingCurve::Type easing)
{
    m_easing = easing;
    // A negative duration becomes 0, and with 0 applyValue jumps instead of animating.
    m_duration = std::max(0, durationMs);
    m_valueAnimation->setEasingCurve(easing);
    m_valueAnimation->setDuration(m_duration);
}

void SmoothScrollBar::applyValue(int value, bool useAnimation)
{
    value = clamped(value);
    if (value == this->value()) {
        m_targetValue = value;
        return;
    }
    if (useAnimation && m_valueAnimation && m_duration > 0) {
        // A run that is cut short is followed by one from the value reached so far, so a new goal
        // causes no jump back.
        m_valueAnimation->stop();
        const int distance = std::abs(value - this->value());
        // Short jumps take proportionally less time, so small wheel steps stay crisp.
        const int runMs = distance < 50 ? std::max(1, int(qint64(distance) * m_duration / 70)) : m_duration;
        // With m_duration at 700, a distance of 30 runs for 300 ms, and from 50 upwards the full
        // 700 is used. The floor of 1 ms covers a division that comes out at 0.
        m_valueAnimation->setDuration(runMs);
        m_valueAnimation->setStartValue(this->value());
        m_valueAnimation->setEndValue(value);
        m_valueAnimation->start();
        return;
    }
    setAnimatedValue(value);
}

void SmoothScrollBar::setAnimatedValue(int value)
{
    value = clamped(value);
    if (value == this->value())
        return;
    setValue(value);
    // The target follows a directly set value, so the next relative scroll counts from here.
    m_targetValue = value;
}

void SmoothScrollBar::setValueWithAnimation(int value, bool useAnimation)
{
    applyValue(value, useAnimation);
}

void SmoothScrollBar::scrollValue(int delta, bool useAnimation)
{
    // The step is added to the target rather than to the shown value. The sum is made in 64 bits,
    // so a huge delta ends at the edge of the range instead of wrapping round.
    m_targetValue = clamped(int(std::clamp<qint64>(qint64(m_targetValue) + delta, INT_MIN, INT_MAX)));
    applyValue(m_targetValue, useAnimation);
}

void SmoothScrollBar::scrollTo(int value, bool useAnimation)
{
    m_targetValue = clamped(value);
    applyValue(m_targetValue, useAnimation);
}

void SmoothScrollBar::resetValue(int value)
{
    m_targetValue = clamped(value);
    // Stopped before the value is set; a run still going would move the bar away from it again.
    m_valueAnimation->stop();
    setValue(m_targetValue);
}

void SmoothScrollBar::mousePressEvent(QMouseEvent *event)
{
    // The handle must stand still under the pointer, so a run ends where it is and that value
    // becomes the target.
    m_valueAnimation->stop();
    m_targetValue = value();
    ScrollBar::mousePressEvent(event);
}

void SmoothScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    // A drag sets the value itself, and a run started since the press would pull against the
    // pointer.
    m_valueAnimation->stop();
    m_targetValue = value();
    ScrollBar::mouseMoveEvent(event);
}

} // namespace LumoraQt

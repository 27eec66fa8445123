/*
 * Shows one image of a list and moves through it by arrow clicks, wheel turns or direct index
 * changes, which all end in setCurrentIndex. The current index, the hover flag and the last mouse
 * position are the shared state: they decide the target opacity of each arrow, the cursor and how
 * the arrows are drawn. Handlers therefore update that state first and then refresh opacity,
 * cursor and painting from it. The arrow rectangles are computed from the widget size on demand,
 * so hit testing and drawing agree.
 */
#include "kit/flip/flip_view.h"

#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QCursor>
#include <QEnterEvent>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace LumoraQt {

namespace {

bool flipIsDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// Not above 0 (NaN included) gives 0.
double flipClampOpacity(double value)
{
    if (!(value > 0))
        return 0;
    return value > 1 ? 1 : value;
}

} // namespace

FlipView::FlipView(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_MouseTracking);
    setMinimumSize(m_itemSize);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The animations find the opacities by property name, so these strings must match the
    // Q_PROPERTY names; each animation step then goes through the setter, which clamps and
    // repaints.
    m_previousAnimation = new QPropertyAnimation(this, "previousButtonOpacity", this);
    m_previousAnimation->setDuration(150);
    m_nextAnimation = new QPropertyAnimation(this, "nextButtonOpacity", this);
    m_nextAnimation->setDuration(150);
    LumoraStyleSheet::setRole(this, QStringLiteral("FlipView"));
}

FlipView::FlipView(QWidget *parent)
    : FlipView(Qt::Horizontal, parent)
{
}

HorizontalFlipView::HorizontalFlipView(QWidget *parent)
    : FlipView(Qt::Horizontal, parent)
{
}

VerticalFlipView::VerticalFlipView(QWidget *parent)
    : FlipView(Qt::Vertical, parent)
{
}

QImage FlipView::image(int index) const
{
    if (index < 0 || index >= m_images.size())
        return {};
    return m_images.at(index);
}

QSize FlipView::sizeHint() const
{
    return m_itemSize;
}

// Centres the frame and never lets it exceed the widget: a 480x270 item in a 500x300 widget starts
// at (10, 15).
QRectF FlipView::imageRect() const
{
    const qreal w = qMin(m_itemSize.width(), width());
    const qreal h = qMin(m_itemSize.height(), height());
    return {(width() - w) / 2.0, (height() - h) / 2.0, w, h};
}

QRect FlipView::previousButtonRect() const
{
    if (isHorizontal())
        return {2, height() / 2 - 19, 16, 38};
    return {width() / 2 - 19, 2, 38, 16};
}

QRect FlipView::nextButtonRect() const
{
    // 18 is the 16 px button plus a 2 px gap to the edge. At 480x270 the button starts at (462,
    // 116).
    if (isHorizontal())
        return {width() - 18, height() / 2 - 19, 16, 38};
    return {width() / 2 - 19, height() - 18, 38, 16};
}

void FlipView::setItemSize(const QSize &size)
{
    const QSize bounded(qMax(1, size.width()), qMax(1, size.height()));
    if (bounded == m_itemSize)
        return;
    m_itemSize = bounded;
    setMinimumSize(bounded);
    // The size policy is Fixed, so a layout takes the new size from sizeHint once it is told to
    // ask again.
    updateGeometry();
    update();
}

void FlipView::setBorderRadius(int radius)
{
    radius = qMax(0, radius);
    if (radius == m_borderRadius)
        return;
    m_borderRadius = radius;
    update();
}

void FlipView::setSpacing(int spacing)
{
    spacing = qMax(0, spacing);
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    update();
}

void FlipView::setAspectRatioMode(Qt::AspectRatioMode mode)
{
    if (mode == m_aspectRatioMode)
        return;
    m_aspectRatioMode = mode;
    update();
}

void FlipView::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_currentIndex)
        return;
    // The index is stored before the refreshes that read it, and the signal goes out last, so
    // slots see a view that is already up to date.
    m_currentIndex = index;
    updateButtonOpacityForCurrentIndex(true);
    // The mouse may be resting on an arrow that has just become usable or unusable without having
    // moved, so the cursor is worked out again here.
    updateCursorForPosition(mapFromGlobal(QCursor::pos()));
    update();
    Q_EMIT currentIndexChanged(index);
}

void FlipView::scrollPrevious()
{
    // No bounds check is needed: at index 0 this asks for -1, which setCurrentIndex rejects.
    // scrollNext relies on the same check at the far end and on an empty list.
    setCurrentIndex(m_currentIndex - 1);
}

void FlipView::scrollNext()
{
    setCurrentIndex(m_currentIndex + 1);
}

void FlipView::addImage(const QImage &image)
{
    if (image.isNull())
        return;
    // Converting once here stores the images in a format QPainter draws efficiently, whatever
    // format they came in.
    m_images.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (m_currentIndex < 0)
        m_currentIndex = 0;
    // A new image at the end can give the current one a successor, so the next arrow may have to
    // appear.
    updateButtonOpacityForCurrentIndex(false);
    update();
}

void FlipView::addImage(const QPixmap &pixmap)
{
    addImage(pixmap.toImage());
}

bool FlipView::addImage(const QString &path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    addImage(image);
    return true;
}

void FlipView::addImages(const QList<QImage> &images)
{
    for (const QImage &image : images)
        addImage(image);
}

void FlipView::addImages(const QList<QPixmap> &pixmaps)
{
    for (const QPixmap &pixmap : pixmaps)
        addImage(pixmap);
}

void FlipView::addImages(const QList<QString> &paths)
{
    // The result is dropped: an unreadable path adds nothing and the loop carries on with the next
    // one.
    for (const QString &path : paths)
        addImage(path);
}

void FlipView::clear()
{
    m_images.clear();
    m_currentIndex = -1;
    updateButtonOpacityForCurrentIndex(false);
    updateCursorForPosition(mapFromGlobal(QCursor::pos()));
    update();
}

void FlipView::setPreviousButtonOpacity(double opacity)
{
    m_previousButtonOpacity = flipClampOpacity(opacity);
    update(previousButtonRect());
}

void FlipView::setNextButtonOpacity(double opacity)
{
    m_nextButtonOpacity = flipClampOpacity(opacity);
    update(nextButtonRect());
}

// Derives both targets from the hover flag and the index. With three images, hovered at index 0,
// previous gets 0 and next gets 1; at index 1 both get 1. Without hover or images both are 0.
void FlipView::updateButtonOpacityForCurrentIndex(bool animated)
{
    double previousTarget = 0;
    double nextTarget = 0;
    if (m_hovered && m_currentIndex >= 0) {
        previousTarget = m_currentIndex > 0 ? 1 : 0;
        nextTarget = m_currentIndex < count() - 1 ? 1 : 0;
    }
    if (animated) {
        fadeButton(m_previousAnimation, m_previousButtonOpacity, previousTarget);
        fadeButton(m_nextAnimation, m_nextButtonOpacity, nextTarget);
        return;
    }
    // A fade still running would overwrite the values set below on its next step, so both are
    // stopped first.
    m_previousAnimation->stop();
    m_nextAnimation->stop();
    setPreviousButtonOpacity(previousTarget);
    setNextButtonOpacity(nextTarget);
}

void FlipView::fadeButton(QPropertyAnimation *animation, double current, double target)
{
    target = flipClampOpacity(target);
    // qFuzzyCompare cannot compare with 0, so both sides are shifted by one.
    if (qFuzzyCompare(1.0 + current, 1.0 + target))
        return;
    animation->stop();
    // Starting from the present opacity avoids a jump when a fade is reversed: one interrupted at
    // 0.6 goes from 0.6 to 0.
    animation->setStartValue(current);
    animation->setEndValue(target);
    animation->start();
}

void FlipView::updateCursorForPosition(const QPoint &pos)
{
    // Kept for paintButton, which uses it to tell whether the mouse is over the arrow being drawn.
    m_lastMousePosition = pos;
    const bool onPrevious = previousButtonRect().contains(pos) && m_currentIndex >= 1;
    // The next arrow counts only if an image follows: with three images, index 1 passes and index
    // 2 does not. The previous arrow needs an index of at least 1.
    const bool onNext = nextButtonRect().contains(pos) && m_currentIndex >= 0 && m_currentIndex <= count() - 2;
    if (m_hovered && (onPrevious || onNext))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void FlipView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF rect = imageRect();
    if (m_currentIndex >= 0 && m_currentIndex < count() && !rect.isEmpty()) {
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(rect, m_borderRadius, m_borderRadius);
        painter.setClipPath(clip, Qt::ReplaceClip);
        painter.setPen(Qt::NoPen);
        const qreal ratio = devicePixelRatioF();
        // Scaling to device pixels keeps the image sharp on high-density screens: a 480x270 frame
        // at ratio 1.5 gives 720x405.
        const QSize target(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
        QImage scaled = m_images.at(m_currentIndex).scaled(target, m_aspectRatioMode, Qt::SmoothTransformation);
        // Expanding covers the target and overshoots in one direction, so the middle is cut out. A
        // square image scaled for 720x405 becomes 720x720; of the 315 extra rows, 157 are skipped
        // at the top.
        if (m_aspectRatioMode == Qt::KeepAspectRatioByExpanding && scaled.size() != target) {
            const int extraWidth = scaled.width() - target.width();
            const int extraHeight = scaled.height() - target.height();
            const int x = extraWidth >= 2 ? extraWidth / 2 : 0;
            const int y = extraHeight >= 2 ? extraHeight / 2 : 0;
            scaled = scaled.copy(x, y, target.width(), target.height());
        }
        painter.drawImage(rect, scaled);
        // Lifts the rounded clip again so that it does not cut into the arrows.
        painter.restore();
    }
    if (count() < 2)
        return;
    if (m_currentIndex > 0 && m_previousButtonOpacity > 0)
        paintButton(painter, previousButtonRect(), true, m_previousButtonOpacity);
    if (m_currentIndex < count() - 1 && m_nextButtonOpacity > 0)
        paintButton(painter, nextButtonRect(), false, m_nextButtonOpacity);
}

void FlipView::paintButton(QPainter &painter, const QRect &rect, bool previous, double opacity)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(opacity);
    const bool dark = flipIsDark();
    painter.setBrush(dark ? QColor(44, 44, 44, 245) : QColor(252, 252, 252, 217));
    painter.drawRoundedRect(rect, 4, 4);

    const bool pressed = previous ? m_previousPressed : m_nextPressed;
    const bool hot = pressed || (m_hovered && rect.contains(m_lastMousePosition));
    const double arrowOpacity = hot ? (dark ? 0.773 : 0.616) : (dark ? 0.541 : 0.45);
    // setOpacity replaces the earlier value instead of multiplying it, so the fade has to be
    // included here. A hot arrow in the dark theme at half fade gets 0.773 * 0.5, about 0.39.
    painter.setOpacity(arrowOpacity * opacity);
    LumoraIcon arrow;
    if (isHorizontal())
        arrow = previous ? LumoraIcon::CareLeftSolid : LumoraIcon::CareRightSolid;
    else
        arrow = previous ? LumoraIcon::CareUpSolid : LumoraIcon::CareDownSolid;
    const Theme theme = dark ? Theme::Dark : Theme::Light;
    // The arrow shrinks while pressed and is centred in the button at either size.
    const qreal side = pressed ? 6 : 8;
    const QRect square = QRectF(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side).toRect();
    icon(arrow, theme, dark ? QColor(Qt::white) : QColor(Qt::black))
        .paint(&painter, square, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    painter.restore();
}

void FlipView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // Must be set before the two calls below, because both read it.
    m_hovered = true;
    updateButtonOpacityForCurrentIndex(true);
    updateCursorForPosition(event->position().toPoint());
    update();
}

void FlipView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    // Dropping the press here means a release that arrives later no longer turns the page.
    m_previousPressed = false;
    m_nextPressed = false;
    updateButtonOpacityForCurrentIndex(true);
    unsetCursor();
    update();
}

void FlipView::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    updateCursorForPosition(event->position().toPoint());
    update(previousButtonRect());
    update(nextButtonRect());
}

void FlipView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_hovered) {
        const QPoint pos = event->position().toPoint();
        // A press only marks the arrow; the page turns on release. An arrow with nowhere to go is
        // not marked, and on an empty list -1 < -1 fails as well, so such a press goes to the base
        // class.
        m_previousPressed = previousButtonRect().contains(pos) && m_currentIndex > 0;
        m_nextPressed = nextButtonRect().contains(pos) && m_currentIndex < count() - 1;
        if (m_previousPressed || m_nextPressed) {
            event->accept();
            update();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void FlipView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_previousPressed && !m_nextPressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Remembered because the flags are cleared before scrolling, so slots and repaints no longer
    // see a pressed button.
    const bool wasPrevious = m_previousPressed;
    m_previousPressed = false;
    m_nextPressed = false;
    update();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        const QRect pressedRect = wasPrevious ? previousButtonRect() : nextButtonRect();
        // Releasing outside the pressed arrow cancels the click.
        if (pressedRect.contains(pos)) {
            if (wasPrevious)
                scrollPrevious();
            else
                scrollNext();
            event->accept();
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

void FlipView::wheelEvent(QWheelEvent *event)
{
    int delta = event->angleDelta().y();
    if (delta == 0)
        delta = event->angleDelta().x();
    if (delta == 0) {
        event->ignore();
        return;
    }
    const bool forward = delta < 0;
    // With nothing further in that direction the event is left to the parent, so a surrounding
    // scroll area can move. An empty list, with index -1 and count 0, lands here both ways.
    if ((forward && m_currentIndex >= count() - 1) || (!forward && m_currentIndex < 1)) {
        event->ignore();
        return;
    }
    event->accept();
    // Events during the lock are swallowed, so one long wheel gesture turns a single page per half
    // second and does not leak to the parent.
    if (m_wheelLock)
        return;
    m_wheelLock = true;
    if (forward)
        scrollNext();
    else
        scrollPrevious();
    // Passing this as context drops the callback if the view is destroyed before the time is up.
    QTimer::singleShot(500, this, [this] { m_wheelLock = false; });
}

} // namespace LumoraQt

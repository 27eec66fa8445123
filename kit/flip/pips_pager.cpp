/*
 * Shows one small dot per page and an arrow at each end, and turns clicks on them into a page
 * index. The dots sit in 12 px cells inside a container that works as a window; a scroll offset,
 * counted in dots, decides where they lie and which are shown. Changing the index slides that
 * offset by animation, while changing the number of pages or visible dots sets it at once. The dot
 * list, page count, index and offset depend on each other, so the dots have to be rebuilt before
 * the window start is computed.
 */
#include "kit/flip/pips_pager.h"

#include "kit/icon.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

namespace LumoraQt {

namespace {

bool pipsIsDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// An arrow that paints itself entirely, so the QToolButton frame and icon are not drawn.
class PipsScrollButton : public QToolButton {
public:
    PipsScrollButton(LumoraIcon arrow, QWidget *parent)
        : QToolButton(parent)
        , m_arrow(arrow)
    {
    }

    LumoraIcon arrow() const { return m_arrow; }
    void setArrow(LumoraIcon arrow)
    {
        if (arrow == m_arrow)
            return;
        m_arrow = arrow;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const bool dark = pipsIsDark();
        const bool hot = underMouse() || isDown();
        painter.setOpacity(hot ? (dark ? 0.773 : 0.616) : (dark ? 0.541 : 0.45));
        // Both rectangles are centred on (6, 6) of the 12 px button, so the arrow shrinks in place
        // when pressed.
        const QRect target = isDown() ? QRect(3, 3, 6, 6) : QRect(2, 2, 8, 8);
        LumoraQt::icon(m_arrow, dark ? Theme::Dark : Theme::Light, dark ? QColor(Qt::white) : QColor(Qt::black))
            .paint(&painter, target, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }

private:
    LumoraIcon m_arrow;
};

// A self-painted page dot. As its look depends on hover and press, each of the four event
// overrides asks for a repaint after the base class has updated the button state.
class PipsDotButton : public QToolButton {
public:
    explicit PipsDotButton(QWidget *parent)
        : QToolButton(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const bool dark = pipsIsDark();
        const bool hot = underMouse() || isDown();
        const int alpha = hot ? (dark ? 197 : 157) : (dark ? 138 : 114);
        painter.setBrush(dark ? QColor(255, 255, 255, alpha) : QColor(0, 0, 0, alpha));
        // A dot is 6 px wide when it is the checked one or the mouse is over it. Pressing an
        // unchecked dot brings it back to 4 px.
        const bool large = isChecked() || (underMouse() && !isDown());
        painter.drawEllipse(large ? QRectF(3, 3, 6, 6) : QRectF(4, 4, 4, 4));
    }
    void enterEvent(QEnterEvent *event) override
    {
        QToolButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QToolButton::leaveEvent(event);
        update();
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        QToolButton::mousePressEvent(event);
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QToolButton::mouseReleaseEvent(event);
        update();
    }
};

QToolButton *pipsMakeScrollButton(LumoraIcon arrow, const QString &toolTip, QWidget *parent)
{
    auto *button = new PipsScrollButton(arrow, parent);
    button->setFixedSize(12, 12);
    button->setIconSize(QSize(8, 8));
    button->setCursor(Qt::PointingHandCursor);
    LumoraStyleSheet::setRole(button, QStringLiteral("PipsPagerScrollButton"));
    button->setToolTip(toolTip);
    QSizePolicy policy = button->sizePolicy();
    // A hidden arrow keeps its place in the layout, so the dots do not shift when it comes and
    // goes.
    policy.setRetainSizeWhenHidden(true);
    button->setSizePolicy(policy);
    return button;
}

} // namespace

PipsPager::PipsPager(QWidget *parent)
    : PipsPager(Qt::Horizontal, parent)
{
}

PipsPager::PipsPager(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    build();
}

HorizontalPipsPager::HorizontalPipsPager(QWidget *parent)
    : PipsPager(Qt::Horizontal, parent)
{
}

VerticalPipsPager::VerticalPipsPager(QWidget *parent)
    : PipsPager(Qt::Vertical, parent)
{
}

// Creates the children first and calls updateLayoutDirection last, since that method returns early
// until the layout, both arrows and the container exist.
void PipsPager::build()
{
    setAttribute(Qt::WA_MouseTracking);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(3);

    // The left and right arrows are only a start; updateLayoutDirection swaps in up and down for a
    // vertical pager.
    m_previousButton = pipsMakeScrollButton(LumoraIcon::CareLeftSolid, tr("Previous Page"), this);
    m_previousButton->setProperty("displayMode", displayModeName(m_previousMode));
    connect(m_previousButton, &QToolButton::clicked, this, &PipsPager::scrollPrevious);
    m_nextButton = pipsMakeScrollButton(LumoraIcon::CareRightSolid, tr("Next Page"), this);
    m_nextButton->setProperty("displayMode", displayModeName(m_nextMode));
    connect(m_nextButton, &QToolButton::clicked, this, &PipsPager::scrollNext);

    m_pipContainer = new QWidget(this);
    m_pipContainer->setFixedSize(m_visibleNumber * 12, 12);

    // The animation reaches the offset by property name, so the string must match the property.
    m_scrollAnimation = new QPropertyAnimation(this, "pipScrollOffset", this);
    m_scrollAnimation->setDuration(500);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    m_layout->addWidget(m_previousButton, 0, Qt::AlignCenter);
    m_layout->addWidget(m_pipContainer, 1, Qt::AlignLeft | Qt::AlignTop);
    m_layout->addWidget(m_nextButton, 0, Qt::AlignCenter);

    LumoraStyleSheet::setRole(this, QStringLiteral("PipsPager"));
    updateLayoutDirection();
    updateButtonVisibility();
}

QString PipsPager::displayModeName(PipsScrollButtonDisplayMode mode)
{
    switch (mode) {
    case PipsScrollButtonDisplayMode::Always:
        return QStringLiteral("Always");
    case PipsScrollButtonDisplayMode::OnHover:
        return QStringLiteral("OnHover");
    default:
        return QStringLiteral("Never");
    }
}

// Gives the first dot of the window that puts index in the middle, held within the list. With 10
// dots and 5 visible, index 4 starts at 2, index 1 would give -1 and becomes 0, and index 9 would
// give 7 and becomes 5. If all dots fit, the result is 0.
int PipsPager::visibleStartIndex(int index) const
{
    const int dots = int(m_pips.size());
    if (dots == 0)
        return 0;
    const int visible = qMin(m_visibleNumber, dots);
    int start = index < 0 ? 0 : index - visible / 2;
    start = qMin(start, dots - visible);
    return qMax(start, 0);
}

bool PipsPager::isPreviousButtonVisible() const
{
    // On the first page, or with no pages, the arrow is hidden even in Always mode, as there is
    // nothing to go back to.
    if (m_currentIndex <= 0 || m_previousMode == PipsScrollButtonDisplayMode::Never)
        return false;
    return m_previousMode == PipsScrollButtonDisplayMode::Always || m_hover;
}

bool PipsPager::isNextButtonVisible() const
{
    if (m_currentIndex < 0 || m_currentIndex >= m_pageNumber - 1 || m_nextMode == PipsScrollButtonDisplayMode::Never)
        return false;
    return m_nextMode == PipsScrollButtonDisplayMode::Always || m_hover;
}

QSize PipsPager::sizeHint() const
{
    // The 30 px are two 12 px arrows and two 3 px gaps; 5 visible dots give 60 + 30 = 90.
    const int length = m_visibleNumber * 12 + 30;
    return isHorizontal() ? QSize(length, 12) : QSize(12, length);
}

void PipsPager::setPageNumber(int number)
{
    // From the first call on the pager has a fixed length, even if the number turns out to be
    // unchanged.
    m_sizeFixed = true;
    updateFixedSize();
    // Compared at the end, so that an index moved by the new page count is reported as well.
    const int before = m_currentIndex;
    if (number <= 0) {
        if (m_pageNumber == 0)
            return;
        m_pageNumber = 0;
        m_currentIndex = -1;
    } else {
        if (number == m_pageNumber)
            return;
        m_pageNumber = number;
        // Keeps the index valid: the first pages select index 0, and going from 10 pages to 5 with
        // index 8 selects index 4. Without pages it is -1.
        if (m_currentIndex == -1)
            m_currentIndex = 0;
        else if (m_currentIndex >= number)
            m_currentIndex = number - 1;
    }
    // The rebuild comes before the signals so that slots find dots, arrows and index in step.
    rebuildPips();
    Q_EMIT pageNumberChanged(m_pageNumber);
    if (m_currentIndex != before)
        Q_EMIT currentIndexChanged(m_currentIndex);
}

void PipsPager::setVisibleNumber(int number)
{
    m_sizeFixed = true;
    number = qMax(1, number);
    if (number == m_visibleNumber) {
        updateFixedSize();
        return;
    }
    m_visibleNumber = number;
    updateFixedSize();
    // The container and the offset follow at once, as a rebuild would place them, without
    // recreating the dots.
    updateContainerSize();
    m_scrollAnimation->stop();
    // Written directly, past the setter, so the positions and visibility have to be refreshed by
    // hand below.
    m_pipScrollOffset = visibleStartIndex();
    updatePipPositions();
    updateVisiblePips();
    updateGeometry();
    Q_EMIT visibleNumberChanged(number);
}

void PipsPager::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_pageNumber || index == m_currentIndex)
        return;
    const int target = visibleStartIndex(index);
    m_scrollAnimation->stop();
    // Starts from where the dots are now, so a change in the middle of a slide continues without a
    // jump.
    m_scrollAnimation->setStartValue(m_pipScrollOffset);
    m_scrollAnimation->setEndValue(double(target));
    m_scrollAnimation->start();
    // The index must be stored before the dots and arrows are refreshed, as both read it.
    m_currentIndex = index;
    updateCurrentPip();
    updateButtonVisibility();
    Q_EMIT currentIndexChanged(index);
}

void PipsPager::scrollNext()
{
    setCurrentIndex(m_currentIndex + 1);
}

void PipsPager::scrollPrevious()
{
    setCurrentIndex(m_currentIndex - 1);
}

void PipsPager::setPipScrollOffset(double offset)
{
    // qFuzzyCompare cannot compare with 0, so both sides are shifted by one.
    if (qFuzzyCompare(1.0 + offset, 1.0 + m_pipScrollOffset))
        return;
    m_pipScrollOffset = offset;
    updatePipPositions();
    updateVisiblePips();
}

void PipsPager::setOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    // Turns the arrows, layout, size limits and dot positions over to the new axis; the offset is
    // counted in dots and stays valid.
    updateLayoutDirection();
    updateGeometry();
    Q_EMIT orientationChanged(orientation);
}

void PipsPager::setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode mode)
{
    if (mode == m_previousMode)
        return;
    m_previousMode = mode;
    m_previousButton->setProperty("displayMode", displayModeName(mode));
    updateButtonVisibility();
}

void PipsPager::setNextButtonDisplayMode(PipsScrollButtonDisplayMode mode)
{
    if (mode == m_nextMode)
        return;
    m_nextMode = mode;
    m_nextButton->setProperty("displayMode", displayModeName(mode));
    updateButtonVisibility();
}

void PipsPager::rebuildPips()
{
    // Deletion is deferred because a rebuild can be triggered from a dot's own click, through a
    // slot on currentIndexChanged, and that dot must outlive its signal.
    for (QToolButton *pip : std::as_const(m_pips))
        pip->deleteLater();
    m_pips.clear();
    for (int i = 0; i < m_pageNumber; ++i) {
        auto *pip = new PipsDotButton(m_pipContainer);
        pip->setCheckable(true);
        pip->setAutoRaise(true);
        pip->setFixedSize(12, 12);
        pip->setCursor(Qt::PointingHandCursor);
        LumoraStyleSheet::setRole(pip, QStringLiteral("PipsPagerDot"));
        // Pages are counted from 1 in the tooltip and from 0 in the index.
        pip->setToolTip(tr("Page %1").arg(i + 1));
        pip->setProperty("pageIndex", i);
        connect(pip, &QToolButton::clicked, this, [this, i] {
            setCurrentIndex(i);
            // Clicking the current dot unchecks it, and setCurrentIndex returns early for an
            // unchanged index, so the checked state is restored here.
            updateCurrentPip();
        });
        m_pips.append(pip);
    }
    updateContainerSize();
    m_scrollAnimation->stop();
    // Needs the filled dot list, because visibleStartIndex counts its entries. The calls below
    // then place and show the dots for this offset.
    m_pipScrollOffset = visibleStartIndex();
    updateLayoutDirection();
    updateVisiblePips();
    updateCurrentPip();
    updateButtonVisibility();
    updateGeometry();
}

void PipsPager::updateLayoutDirection()
{
    if (!m_layout || !m_previousButton || !m_nextButton || !m_pipContainer)
        return;
    // The casts hold because both arrows come from pipsMakeScrollButton, which creates this type.
    static_cast<PipsScrollButton *>(m_previousButton)
        ->setArrow(isHorizontal() ? LumoraIcon::CareLeftSolid : LumoraIcon::CareUpSolid);
    static_cast<PipsScrollButton *>(m_nextButton)
        ->setArrow(isHorizontal() ? LumoraIcon::CareRightSolid : LumoraIcon::CareDownSolid);
    m_layout->setDirection(isHorizontal() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    updateFixedSize();
    updateContainerSize();
    updatePipPositions();
}

// Each branch sets the minimum and maximum of both dimensions, so no limit from the other
// orientation is left behind. Until the size is fixed, the length is free and only the thickness
// is held at 12.
void PipsPager::updateFixedSize()
{
    const int length = m_visibleNumber * 12 + 30;
    if (isHorizontal()) {
        setMinimumWidth(m_sizeFixed ? length : 0);
        setMaximumWidth(m_sizeFixed ? length : QWIDGETSIZE_MAX);
        setFixedHeight(12);
    } else {
        setMinimumHeight(m_sizeFixed ? length : 0);
        setMaximumHeight(m_sizeFixed ? length : QWIDGETSIZE_MAX);
        setFixedWidth(12);
    }
}

void PipsPager::updateContainerSize()
{
    // With fewer pages than visible dots the window shrinks to fit: 3 pages and 5 visible give 36
    // px, 20 pages give 60. No pages still leave one 12 px cell.
    const int length = qMin(m_visibleNumber * 12, qMax(m_pageNumber * 12, 12));
    if (isHorizontal())
        m_pipContainer->setFixedSize(length, 12);
    else
        m_pipContainer->setFixedSize(12, length);
}

void PipsPager::updatePipPositions()
{
    // Moves the dots against the offset: at 2.5 the origin is -30, so dot 3 lies at 6. The
    // container clips what falls outside.
    const int origin = -int(std::lround(12 * m_pipScrollOffset));
    for (int i = 0; i < m_pips.size(); ++i) {
        const int along = origin + 12 * i;
        m_pips.at(i)->move(isHorizontal() ? QPoint(along, 0) : QPoint(0, along));
    }
}

void PipsPager::updateVisiblePips()
{
    // The window switches at the half step: with 5 visible, offset 2.4 shows dots 2 to 6 and
    // offset 2.5 shows 3 to 7. Hidden dots cannot take keyboard focus.
    const long first = std::lround(m_pipScrollOffset);
    const int shown = qMin(int(m_pips.size()), m_visibleNumber);
    for (int i = 0; i < m_pips.size(); ++i)
        m_pips.at(i)->setVisible(i >= first && i < first + shown);
}

void PipsPager::updateCurrentPip()
{
    for (int i = 0; i < m_pips.size(); ++i) {
        QToolButton *pip = m_pips.at(i);
        pip->setChecked(i == m_currentIndex);
        pip->setProperty("current", i == m_currentIndex);
        // Qt does not apply style sheet rules on a dynamic property again when it changes, so the
        // dot is polished after the property is set.
        LumoraStyleSheet::polish(pip);
    }
}

void PipsPager::updateButtonVisibility()
{
    m_previousButton->setVisible(isPreviousButtonVisible());
    m_nextButton->setVisible(isNextButtonVisible());
}

void PipsPager::wheelEvent(QWheelEvent *event)
{
    // The wheel does not turn pages here; ignoring the event passes it on to the parent.
    event->ignore();
}

void PipsPager::enterEvent(QEnterEvent *event)
{
    // Set before the refresh, which reads it for arrows in OnHover mode.
    m_hover = true;
    updateButtonVisibility();
    QWidget::enterEvent(event);
}

void PipsPager::leaveEvent(QEvent *event)
{
    m_hover = false;
    updateButtonVisibility();
    QWidget::leaveEvent(event);
}

} // namespace LumoraQt

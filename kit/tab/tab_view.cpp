/*
 * Draws and runs a browser-like tab strip and, on top of it, pairs the strip with a stack of
 * pages. A tab paints itself and only reports clicks, double clicks and close requests; the bar
 * turns these into indices, owns the current index and pushes the selected state back into its
 * tabs. Reordering runs as a real drag and drop whose source is the tab itself. The page widget
 * holds no index of its own: it relies on tab i and page i belonging together, so its inserts,
 * removals and moves have to be made on the bar and the stack alike.
 */
#include "kit/tab/tab_view.h"

#include "kit/config.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/tooltip/tool_tip_filter.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

namespace LumoraQt {

namespace {

// Marks a drag as a reorder of tabs. The drop tests only that the format is present; the number
// stored under it is not read back, since the tab's position is looked up again from the drag's
// source.
const QString tabIndexMimeType = QStringLiteral("application/x-lumora-tab-index");

bool tabDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// Text of the "closeButtonDisplayMode" property. Always, like any value outside the enumeration,
// leaves the switch and takes the last return.
QString tabModeText(TabCloseButtonDisplayMode mode)
{
    switch (mode) {
    case TabCloseButtonDisplayMode::OnHover:
        return QStringLiteral("OnHover");
    case TabCloseButtonDisplayMode::Never:
        return QStringLiteral("Never");
    case TabCloseButtonDisplayMode::Always:
        break;
    }
    return QStringLiteral("Always");
}

} // namespace

// ---- TabToolButton ----

TabToolButton::TabToolButton(LumoraIcon icon, QWidget *parent)
    : TransparentToolButton(parent)
    , m_lumoraIcon(icon)
{
    setFixedSize(32, 24);
    setIconSize(QSize(12, 12));
    applyTint();
    connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, [this] { applyTint(); });
}

TabToolButton::~TabToolButton() = default;

// The colour is baked into the icon, so a theme change needs a new icon; the constructor connects
// this to effectiveThemeChanged for that reason.
void TabToolButton::applyTint()
{
    if (tabDark())
        setIcon(LumoraQt::icon(m_lumoraIcon, Theme::Dark, QColor(QStringLiteral("#eaeaea"))));
    else
        setIcon(LumoraQt::icon(m_lumoraIcon, Theme::Light, QColor(QStringLiteral("#484848"))));
}

// ---- TabItem ----

TabTextLayout tabTextLayout(int tabWidth, int tabHeight, int textWidth, bool hasIcon, bool closeButtonVisible)
{
    TabTextLayout layout;
    const int left = hasIcon ? 33 : 10;
    const int width = hasIcon ? tabWidth - (closeButtonVisible ? 70 : 45) : tabWidth - (closeButtonVisible ? 47 : 20);
    layout.rect = QRect(left, 0, width, tabHeight);
    // The width can be negative: a 48 px tab with icon and close button gives 48 - 70 = -22. An
    // empty text would then count as too long, so the second test keeps the division from being by
    // zero, and the clamps below keep both fractions at 0 or more.
    if (textWidth > width && textWidth > 0) {
        layout.fadeStart = std::max(0.0, (width - 10) / double(textWidth));
        layout.fadeEnd = std::max(0.0, width / double(textWidth));
    }
    return layout;
}

TabItem::TabItem(QWidget *parent)
    : QPushButton(parent)
{
    initTabItem();
}

TabItem::TabItem(const QString &routeKey, const QString &text, const QIcon &icon, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    initTabItem();
    setRouteKey(routeKey);
}

// Shared by both constructors. The shadow effect and the close button have to exist before the two
// update calls at the end, which use them without a null check.
void TabItem::initTabItem()
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(36);
    // Starting limits only: TabBar::insertTab replaces both widths with its own right after
    // creating a tab.
    setMinimumWidth(64);
    setMaximumWidth(240);
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setProperty("selected", false);
    setProperty("closeButtonDisplayMode", tabModeText(m_closeButtonDisplayMode));
    m_shadowEffect = new QGraphicsDropShadowEffect(this);
    m_shadowEffect->setBlurRadius(5);
    m_shadowEffect->setOffset(0, 1);
    setGraphicsEffect(m_shadowEffect);
    m_slideAnimation = new QPropertyAnimation(this, "pos", this);
    m_closeButton = new TabToolButton(LumoraIcon::Close, this);
    m_closeButton->setIconSize(QSize(10, 10));
    m_closeButton->setToolTip(QCoreApplication::translate("LumoraQt::TabItem", "Close"));
    // The close button is a child with clicks of its own, so closing a tab does not also count as
    // clicking it. The tab merely passes the request on and stays in place.
    connect(m_closeButton, &QAbstractButton::clicked, this, &TabItem::closed);
    installEventFilter(new ToolTipFilter(this, 1000, ToolTipPosition::Top));
    LumoraStyleSheet::setRole(this, QStringLiteral("TabItem"));
    updateCloseButtonVisibility();
    updateShadow();
}

// Asks for the maximum width, so tabs are as wide as allowed while there is room and the layout
// squeezes them towards their minimum width when there is not.
QSize TabItem::sizeHint() const
{
    return {maximumWidth(), 36};
}

void TabItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // Set first, because the close button's visibility and the shadow are both worked out from it.
    m_selected = selected;
    setChecked(selected);
    setProperty("selected", selected);
    updateCloseButtonVisibility();
    updateShadow();
    if (selected)
        raise();
    // The tab repaints itself here, and its parent below, because the separators next to the tab
    // are painted on the parent and depend on whether this tab is selected.
    update();
    if (parentWidget() != nullptr)
        parentWidget()->update();
}

// An invalid colour brings back the theme's black or white, since paintEvent uses this one only
// while it is valid.
void TabItem::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void TabItem::setSelectedBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightSelectedBackground = light;
    m_darkSelectedBackground = dark;
    update();
}

void TabItem::setCloseButtonDisplayMode(TabCloseButtonDisplayMode mode)
{
    if (mode == m_closeButtonDisplayMode)
        return;
    m_closeButtonDisplayMode = mode;
    setProperty("closeButtonDisplayMode", tabModeText(mode));
    updateCloseButtonVisibility();
}

void TabItem::setShadowEnabled(bool enabled)
{
    if (enabled == m_shadowEnabled)
        return;
    m_shadowEnabled = enabled;
    updateShadow();
}

void TabItem::slideTo(int x, int durationMs)
{
    // Stopping first and starting from the present position lets a slide be redirected halfway
    // without a jump. Only x changes; y stays as it is.
    m_slideAnimation->stop();
    m_slideAnimation->setStartValue(pos());
    m_slideAnimation->setEndValue(QPoint(x, y()));
    // A Qt animation does not accept a negative duration; 0 takes the tab to its end position at
    // once.
    m_slideAnimation->setDuration(std::max(durationMs, 0));
    m_slideAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_slideAnimation->start();
}

// Has to run after each change of the mode, the hover or the selection. In OnHover mode the
// selected tab keeps its button even without the mouse over it. The result also decides how much
// room paintEvent gives the text.
void TabItem::updateCloseButtonVisibility()
{
    bool visible = true;
    if (m_closeButtonDisplayMode == TabCloseButtonDisplayMode::Never)
        visible = false;
    else if (m_closeButtonDisplayMode == TabCloseButtonDisplayMode::OnHover)
        visible = m_hovered || m_selected;
    m_closeButton->setVisible(visible);
}

void TabItem::updateShadow()
{
    // The effect stays installed and is only made fully transparent, so switching the selection
    // costs no new effect object.
    m_shadowEffect->setColor(m_shadowEnabled && m_selected ? QColor(0, 0, 0, 50) : QColor(0, 0, 0, 0));
}

void TabItem::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // Keeps the button 6 px from the right edge and centred vertically: in a 240 x 36 tab a 32 x
    // 24 button goes to x = 240 - 32 - 6 = 202 and y = 6. The widths subtracted in tabTextLayout
    // allow for this place, so change them together.
    m_closeButton->move(width() - m_closeButton->width() - 6, (height() - m_closeButton->height()) / 2);
}

void TabItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    updateCloseButtonVisibility();
    QPushButton::enterEvent(event);
    // Repaints the strip as well, because TabBar::paintSeparators leaves out the lines beside a
    // hovered tab.
    if (parentWidget() != nullptr)
        parentWidget()->update();
}

void TabItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    updateCloseButtonVisibility();
    QPushButton::leaveEvent(event);
    if (parentWidget() != nullptr)
        parentWidget()->update();
}

void TabItem::mousePressEvent(QMouseEvent *event)
{
    // The start point that mouseMoveEvent measures the drag distance from; other buttons leave it
    // alone.
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->position().toPoint();
    QPushButton::mousePressEvent(event);
}

void TabItem::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
}

void TabItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
    // QWidget's handler treats the event as another press, so the release after it is a click
    // again. A double click thus reaches the bar as clicked, doubleClicked, clicked.
    QWidget::mouseDoubleClickEvent(event);
}

// Starts a reorder once the left button has moved the mouse at least the platform's drag distance
// from the press point; until then the move is the button's own.
void TabItem::mouseMoveEvent(QMouseEvent *event)
{
    // The bar is searched for among all ancestors because it is not the direct parent: the item
    // layout puts the tab into the strip widget inside the scroll area.
    TabBar *bar = nullptr;
    for (QWidget *ancestor = parentWidget(); ancestor != nullptr && bar == nullptr; ancestor = ancestor->parentWidget())
        bar = qobject_cast<TabBar *>(ancestor);
    const bool dragging = bar != nullptr && bar->isMovable() && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance();
    if (!dragging) {
        QPushButton::mouseMoveEvent(event);
        return;
    }
    const int index = bar->indexOf(m_routeKey);
    // A tab whose key the bar does not know cannot be dragged.
    if (index < 0)
        return;
    auto *data = new QMimeData;
    data->setData(tabIndexMimeType, QByteArray::number(index));
    // The tab is the drag's source, which is what isOwnTabDrag checks and dropEvent uses to find
    // the tab.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    // The bar may remove this tab during the nested loop and the deferred deletion may run there.
    QPointer<TabItem> self(this);
    // Blocks in a nested event loop until the drop or the cancel, so the signal below goes out
    // after the drag is over, whatever its outcome.
    drag->exec(Qt::MoveAction);
    if (self)
        Q_EMIT dragStarted();
}

// Paints the whole tab without the push button's own drawing: the frame or hover background first,
// then icon and text. The selected look follows m_selected, not the button's checked state.
void TabItem::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const bool dark = tabDark();
    const qreal w = width();
    const qreal h = height();
    if (m_selected) {
        // The frame without its bottom edge, drawn clockwise: it starts halfway round the lower
        // left corner (225 degrees), goes up, across the top and down, and ends halfway round the
        // lower right corner.
        QPainterPath outline;
        outline.arcMoveTo(QRectF(1, h - 11, 10, 10), 225);
        outline.arcTo(QRectF(1, h - 11, 10, 10), 225, -45);
        outline.lineTo(1, 5);
        outline.arcTo(QRectF(1, 1, 10, 10), -180, -90);
        outline.lineTo(w - 5, 1);
        outline.arcTo(QRectF(w - 11, 1, 10, 10), 90, -90);
        outline.lineTo(w - 1, h - 5);
        outline.arcTo(QRectF(w - 11, h - 11, 10, 10), 0, -45);
        QColor outlineColor(0, 0, 0, 16);
        if (dark)
            outlineColor = isDown() ? QColor(255, 255, 255, 18)
                : m_hovered         ? QColor(255, 255, 255, 13)
                                    : QColor(0, 0, 0, 20);
        painter.setPen(QPen(outlineColor, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);

        // The bottom edge starts and ends where the frame above stopped, at 225 and 315 degrees.
        // It is a path of its own so that the light theme can draw it darker (alpha 63 against
        // 16); the dark theme uses one colour for both.
        QPainterPath bottom;
        bottom.arcMoveTo(QRectF(1, h - 11, 10, 10), 225);
        bottom.arcTo(QRectF(1, h - 11, 10, 10), 225, 45);
        bottom.lineTo(w - 6, h - 1);
        bottom.arcTo(QRectF(w - 11, h - 11, 10, 10), 270, 45);
        painter.setPen(QPen(dark ? outlineColor : QColor(0, 0, 0, 63), 1));
        painter.drawPath(bottom);

        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? m_darkSelectedBackground : m_lightSelectedBackground);
        painter.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 5, 5);
    } else if (isDown() || m_hovered) {
        const int c = dark ? 255 : 0;
        const int alpha = dark ? (isDown() ? 12 : 15) : (isDown() ? 7 : 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(c, c, c, alpha));
        painter.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 5, 5);
    }
    // Set after the background is painted, so an unselected tab dims only its icon and text.
    if (!m_selected)
        painter.setOpacity(dark ? 0.79 : 0.61);

    const QIcon tabIcon = icon();
    if (!tabIcon.isNull())
        tabIcon.paint(&painter, QRect(10, 10, 16, 16), Qt::AlignCenter, QIcon::Normal, QIcon::Off);

    const int textWidth = fontMetrics().horizontalAdvance(text());
    // isVisibleTo asks whether the button would show with the tab, so the layout is also right
    // when the tab is painted without being on screen.
    const bool closeVisible = m_closeButton != nullptr && m_closeButton->isVisibleTo(this);
    const TabTextLayout layout = tabTextLayout(width(), height(), textWidth, !tabIcon.isNull(), closeVisible);
    const QColor color = m_textColor.isValid() ? m_textColor : (dark ? QColor(Qt::white) : QColor(Qt::black));
    if (layout.fadeStart >= 0) {
        // The last 10 px of the visible text fade out instead of an ellipsis.
        QLinearGradient gradient(layout.rect.left(), 0, layout.rect.left() + textWidth, 0);
        gradient.setColorAt(0, color);
        gradient.setColorAt(layout.fadeStart, color);
        gradient.setColorAt(layout.fadeEnd, Qt::transparent);
        gradient.setColorAt(1, Qt::transparent);
        painter.setPen(QPen(QBrush(gradient), 1));
    } else {
        painter.setPen(color);
    }
    painter.setFont(font());
    painter.drawText(layout.rect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- TabBar ----

int tabDropTarget(const QList<int> &tabWidths, int x)
{
    if (tabWidths.isEmpty())
        return -1;
    int target = int(tabWidths.size());
    int before = 0;
    for (int i = 0; i < tabWidths.size(); ++i) {
        if (before + tabWidths.at(i) / 2 > x) {
            target = i;
            break;
        }
        before += tabWidths.at(i);
    }
    return std::clamp(target, 0, int(tabWidths.size()) - 1);
}

TabBar::TabBar(QWidget *parent)
    : QWidget(parent)
    , m_outerLayout(new QHBoxLayout(this))
    , m_itemLayout(new QHBoxLayout)
    , m_scrollArea(new QScrollArea(this))
    , m_addButton(nullptr)
    , m_view(new QWidget(m_scrollArea))
{
    // The height of a tab (36) plus the item layout's margins of 5 above and below; change them
    // together.
    setFixedHeight(46);
    setAcceptDrops(true);
    m_outerLayout->setContentsMargins(0, 0, 0, 0);
    m_outerLayout->setSpacing(0);
    m_outerLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateOverflowButtons(); });

    m_view->setObjectName(QStringLiteral("view"));
    // Lets eventFilter paint the separators onto the strip.
    m_view->installEventFilter(this);
    auto *stripLayout = new QHBoxLayout(m_view);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);
    stripLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_itemLayout->setContentsMargins(5, 5, 5, 5);
    m_itemLayout->setSpacing(0);
    m_itemLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stripLayout->addLayout(m_itemLayout, 0);
    // updateOverflowButtons adds this gap as a literal 3, so the two have to stay equal.
    stripLayout->addSpacing(3);
    m_scrollArea->setWidget(m_view);

    m_addButton = new TabToolButton(LumoraIcon::Add, m_view);
    m_addButton->setToolTip(QCoreApplication::translate("LumoraQt::TabBar", "New tab"));
    connect(m_addButton, &QAbstractButton::clicked, this, &TabBar::tabAddRequested);
    stripLayout->addWidget(m_addButton, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Takes up the remaining width, so the tabs and the add button stay together at the left.
    stripLayout->addStretch(1);

    m_outerLayout->addWidget(m_scrollArea, 1);
    LumoraStyleSheet::setRole(this, QStringLiteral("TabBar"));
    updateOverflowButtons();
}

QString TabBar::normalizeRouteKey(const QString &routeKey) const
{
    // An empty key gets a random one, so tabs added without a key never collide, while an explicit
    // duplicate is refused by insertTab.
    return routeKey.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : routeKey;
}

int TabBar::insertTab(int index, const QString &routeKey, const QString &text, const QIcon &icon)
{
    const QString key = normalizeRouteKey(routeKey);
    // Refused before anything is created, so a failed insert leaves the bar unchanged and emits
    // nothing.
    if (m_routeMap.contains(key))
        return -1;
    auto *item = new TabItem(key, text, icon, this);
    // A scrollable bar sets the minimum to the maximum, so its tabs keep their full width and
    // overflow; otherwise they may shrink to the minimum.
    item->setMinimumWidth(m_scrollable ? m_tabMaximumWidth : m_tabMinimumWidth);
    item->setMaximumWidth(m_tabMaximumWidth);
    item->setSelectedBackgroundColor(m_lightSelectedBackground, m_darkSelectedBackground);
    item->setCloseButtonDisplayMode(m_closeButtonDisplayMode);
    item->setShadowEnabled(m_tabShadowEnabled);
    item->setProperty("data", QVariant());
    connectItem(item);
    // An index out of range is moved to the nearest end: -5 becomes 0, 99 becomes the count. The
    // list and the layout are given the same position and have to keep the same order.
    const int position = std::clamp(index, 0, count());
    m_items.insert(position, item);
    m_routeMap.insert(key, item);
    m_itemLayout->insertWidget(position, item, 1, Qt::AlignVCenter);
    // Inserting at or before the current tab shifts it right: with current 1, an insert at 0 makes
    // it 2. The same tab stays selected, so no currentChanged goes out. Only the first tab of an
    // empty bar is selected here and announced.
    if (m_currentIndex >= position) {
        ++m_currentIndex;
        updateSelectedItems();
    } else if (m_currentIndex < 0) {
        setCurrentIndex(0);
    } else {
        updateSelectedItems();
    }
    return position;
}

int TabBar::addTab(const QString &routeKey, const QString &text, const QIcon &icon)
{
    return insertTab(count(), routeKey, text, icon);
}

// The slots capture the tab, not its index, and look the index up when the signal arrives, because
// inserts, removals and moves shift it. A tab already removed from the list gives -1 and is
// ignored.
void TabBar::connectItem(TabItem *item)
{
    connect(item, &QAbstractButton::clicked, this, [this, item] {
        const int i = int(m_items.indexOf(item));
        if (i < 0)
            return;
        // Sent before the selection changes, so a receiver still sees the previous current index.
        // It is also sent for a click on the tab that is already current, for which no
        // currentChanged follows.
        Q_EMIT tabBarClicked(i);
        setCurrentIndex(i);
    });
    connect(item, &TabItem::doubleClicked, this, [this, item] {
        const int i = int(m_items.indexOf(item));
        if (i >= 0)
            Q_EMIT tabBarDoubleClicked(i);
    });
    // Only asks: the tab stays until the receiver calls removeTab.
    connect(item, &TabItem::closed, this, [this, item] {
        const int i = int(m_items.indexOf(item));
        if (i >= 0)
            Q_EMIT tabCloseRequested(i);
    });
}

void TabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    const int old = m_currentIndex;
    TabItem *item = m_items.takeAt(index);
    m_routeMap.remove(item->routeKey());
    m_itemLayout->removeWidget(item);
    item->hide();
    // Deleted later and hidden at once, because the removal may run inside a signal of this very
    // tab, such as its close button's click.
    item->deleteLater();
    if (m_items.isEmpty()) {
        m_currentIndex = -1;
        if (old != -1)
            Q_EMIT currentChanged(-1);
        return;
    }
    if (index < m_currentIndex)
        --m_currentIndex;
    else if (index == m_currentIndex)
        m_currentIndex = std::min(index, count() - 1);
    updateSelectedItems();
    // Sent last, when list and selection agree again, and whenever the removed tab was the current
    // one or stood before it. With current 2, removing 0 reports 1 although the same tab stays
    // selected; removing a tab behind the current one reports nothing.
    if (old >= index)
        Q_EMIT currentChanged(m_currentIndex);
}

void TabBar::clear()
{
    while (count() > 0)
        removeTab(0);
}

// The tab ends up at index to, and an index out of range or equal ones change nothing. It emits no
// tabMoved; dropEvent does that afterwards, and a TabWidget reorders its pages only on that
// signal. The route map maps keys to tabs, not to positions, so it stays valid.
void TabBar::moveTab(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    m_items.move(from, to);
    // Only the layout's items are deleted, not the tabs; the loop below adds the tabs again in
    // their new order.
    while (QLayoutItem *layoutItem = m_itemLayout->takeAt(0))
        delete layoutItem;
    for (TabItem *item : std::as_const(m_items))
        m_itemLayout->addWidget(item, 1, Qt::AlignVCenter);
    // Keeps the same tab current. With tabs A B C D and current 2 (C), moving 0 to 3 gives B C D
    // A, so the current index drops to 1.
    if (from == m_currentIndex)
        m_currentIndex = to;
    else if (from < m_currentIndex && to >= m_currentIndex)
        --m_currentIndex;
    else if (from > m_currentIndex && to <= m_currentIndex)
        ++m_currentIndex;
    updateSelectedItems();
    updateOverflowButtons();
}

void TabBar::rebuildRouteMap()
{
    m_routeMap.clear();
    for (TabItem *item : std::as_const(m_items))
        m_routeMap.insert(item->routeKey(), item);
}

// Null for an index out of range. The getters and setters per tab below rely on this: with a bad
// index they return an empty value or do nothing.
TabItem *TabBar::tabItem(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index) : nullptr;
}

int TabBar::indexOf(const QString &routeKey) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i)->routeKey() == routeKey)
            return i;
    }
    return -1;
}

QStringList TabBar::routeKeys() const
{
    QStringList keys;
    for (const TabItem *item : m_items)
        keys.append(item->routeKey());
    return keys;
}

QString TabBar::tabText(int index) const
{
    const TabItem *item = tabItem(index);
    return item != nullptr ? item->text() : QString();
}

void TabBar::setTabText(int index, const QString &text)
{
    if (TabItem *item = tabItem(index))
        item->setText(text);
}

QIcon TabBar::tabIcon(int index) const
{
    const TabItem *item = tabItem(index);
    return item != nullptr ? item->icon() : QIcon();
}

void TabBar::setTabIcon(int index, const QIcon &icon)
{
    if (TabItem *item = tabItem(index))
        item->setIcon(icon);
}

QVariant TabBar::tabData(int index) const
{
    const TabItem *item = tabItem(index);
    return item != nullptr ? item->property("data") : QVariant();
}

// Kept as a dynamic property on the tab itself, so the data moves and disappears with it. Setting
// an invalid QVariant removes the property again.
void TabBar::setTabData(int index, const QVariant &data)
{
    if (TabItem *item = tabItem(index))
        item->setProperty("data", data);
}

bool TabBar::isTabEnabled(int index) const
{
    const TabItem *item = tabItem(index);
    return item != nullptr && item->isEnabled();
}

void TabBar::setTabEnabled(int index, bool enabled)
{
    if (TabItem *item = tabItem(index))
        item->setEnabled(enabled);
}

void TabBar::setTabTextColor(int index, const QColor &color)
{
    if (TabItem *item = tabItem(index))
        item->setTextColor(color);
}

void TabBar::setTabSelectedBackgroundColor(const QColor &light, const QColor &dark)
{
    // Kept besides being passed on, so that insertTab can give tabs added later the same colours.
    m_lightSelectedBackground = light;
    m_darkSelectedBackground = dark;
    for (TabItem *item : std::as_const(m_items))
        item->setSelectedBackgroundColor(light, dark);
}

QString TabBar::currentRouteKey() const
{
    const TabItem *item = currentTab();
    return item != nullptr ? item->routeKey() : QString();
}

void TabBar::setCurrentIndex(int index)
{
    // -1 is out of range too, so a bar with tabs cannot be left without a selection through this
    // method.
    if (index < 0 || index >= count() || index == m_currentIndex)
        return;
    m_currentIndex = index;
    updateSelectedItems();
    Q_EMIT currentChanged(index);
}

// Derives the state of each tab from the one index, so no two are selected at once. Tabs whose
// state stays the same return early in setSelected.
void TabBar::updateSelectedItems()
{
    for (int i = 0; i < count(); ++i)
        m_items.at(i)->setSelected(i == m_currentIndex);
}

// Passing true also replaces OnHover with Always.
void TabBar::setTabsClosable(bool closable)
{
    m_tabsClosable = closable;
    setCloseButtonDisplayMode(closable ? TabCloseButtonDisplayMode::Always : TabCloseButtonDisplayMode::Never);
}

void TabBar::setCloseButtonDisplayMode(TabCloseButtonDisplayMode mode)
{
    if (mode == m_closeButtonDisplayMode)
        return;
    m_closeButtonDisplayMode = mode;
    // OnHover counts as closable as well, so only Never clears the flag.
    m_tabsClosable = mode != TabCloseButtonDisplayMode::Never;
    for (TabItem *item : std::as_const(m_items))
        item->setCloseButtonDisplayMode(mode);
}

void TabBar::setScrollable(bool scrollable)
{
    if (scrollable == m_scrollable)
        return;
    m_scrollable = scrollable;
    for (TabItem *item : std::as_const(m_items))
        item->setMinimumWidth(scrollable ? m_tabMaximumWidth : m_tabMinimumWidth);
    updateOverflowButtons();
}

void TabBar::setTabShadowEnabled(bool enabled)
{
    if (enabled == m_tabShadowEnabled)
        return;
    m_tabShadowEnabled = enabled;
    for (TabItem *item : std::as_const(m_items))
        item->setShadowEnabled(enabled);
}

// Never below 48 px. In a scrollable bar the minimum follows, as both widths have to stay equal
// there.
void TabBar::setTabMaximumWidth(int width)
{
    width = std::max(width, 48);
    if (width == m_tabMaximumWidth)
        return;
    m_tabMaximumWidth = width;
    for (TabItem *item : std::as_const(m_items)) {
        item->setMaximumWidth(width);
        if (m_scrollable)
            item->setMinimumWidth(width);
    }
    updateOverflowButtons();
}

void TabBar::setTabMinimumWidth(int width)
{
    if (width == m_tabMinimumWidth)
        return;
    m_tabMinimumWidth = width;
    // A scrollable bar only remembers the value; setScrollable(false) applies it to the tabs.
    if (m_scrollable)
        return;
    for (TabItem *item : std::as_const(m_items))
        item->setMinimumWidth(width);
    updateOverflowButtons();
}

void TabBar::setAddButtonVisible(bool visible)
{
    m_addButton->setVisible(visible);
}

bool TabBar::isAddButtonVisible() const
{
    return m_addButton->isVisible();
}

// Gives the strip the least width its content needs, so the scroll area scrolls instead of
// squeezing it further. Three tabs of at least 64 px with the add button need 3 * 64 + 5 + 5 + 3 +
// 32 = 237 px; in a wider viewport the strip grows to fill it.
void TabBar::updateOverflowButtons()
{
    if (m_scrollArea == nullptr || m_view == nullptr)
        return;
    m_view->adjustSize();
    const int spacing = m_itemLayout->spacing();
    int minimum = 0;
    for (const TabItem *item : std::as_const(m_items))
        minimum += item->minimumWidth() + spacing;
    // n tabs have only n - 1 gaps.
    if (!m_items.isEmpty())
        minimum -= spacing;
    const QMargins margins = m_itemLayout->contentsMargins();
    minimum += margins.left() + margins.right() + 3;
    // isHidden is true only for a button hidden itself. isVisible would also be false as long as
    // the bar is not shown, and the button's width would then be missing.
    if (!m_addButton->isHidden())
        minimum += m_addButton->width();
    m_view->setMinimumWidth(minimum);
    updateGeometry();
}

void TabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateOverflowButtons();
}

// Scrolls the strip sideways with either wheel direction, the horizontal one first. A common notch
// of 120 moves it by 120 px, towards the start when turned up. A bar that is not scrollable leaves
// the event to its parent.
void TabBar::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = m_scrollable ? m_scrollArea->horizontalScrollBar() : nullptr;
    if (bar == nullptr) {
        QWidget::wheelEvent(event);
        return;
    }
    int delta = event->angleDelta().x();
    if (delta == 0)
        delta = event->angleDelta().y();
    if (delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    bar->setValue(bar->value() - delta);
    // Accepted even at the end of the range, so the surroundings do not start scrolling there.
    event->accept();
}

// True only for a tab of this very bar while it is movable. The source is null for a drag from
// another application, and a tab of another bar is not in the list.
bool TabBar::isOwnTabDrag(const QDropEvent *event) const
{
    if (!m_movable || event->mimeData() == nullptr || !event->mimeData()->hasFormat(tabIndexMimeType))
        return false;
    auto *source = qobject_cast<TabItem *>(event->source());
    return source != nullptr && m_items.contains(source);
}

// Without this acceptance Qt sends the bar neither the move events nor the drop.
void TabBar::dragEnterEvent(QDragEnterEvent *event)
{
    if (isOwnTabDrag(event))
        event->acceptProposedAction();
}

void TabBar::dragMoveEvent(QDragMoveEvent *event)
{
    if (isOwnTabDrag(event))
        event->acceptProposedAction();
}

void TabBar::dropEvent(QDropEvent *event)
{
    if (!isOwnTabDrag(event))
        return;
    const int from = int(m_items.indexOf(qobject_cast<TabItem *>(event->source())));
    // Into the strip's coordinates, so the distance already scrolled is counted.
    const int x = m_view->mapFrom(this, event->position().toPoint()).x();
    QList<int> widths;
    for (const TabItem *item : std::as_const(m_items))
        widths.append(item->width());
    const int target = tabDropTarget(widths, x);
    if (from >= 0 && from < count() && from != target) {
        moveTab(from, target);
        // After the move, so receivers find the bar already in its new order.
        Q_EMIT tabMoved(from, target);
    }
    event->acceptProposedAction();
}

bool TabBar::eventFilter(QObject *watched, QEvent *event)
{
    // The lines are drawn before the strip handles its own paint event, which still runs because
    // the filter does not consume it. The tabs, being children, are painted over them later.
    if (watched == m_view && event->type() == QEvent::Paint)
        paintSeparators();
    return QWidget::eventFilter(watched, event);
}

void TabBar::paintSeparators()
{
    QPainter painter(m_view);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(tabDark() ? QColor(255, 255, 255, 21) : QColor(0, 0, 0, 15), 1));
    const int middle = m_view->height() / 2;
    auto marked = [this](int i) {
        const TabItem *item = tabItem(i);
        return item != nullptr && (item->underMouse() || item->isSelected());
    };
    for (int i = 0; i < count(); ++i) {
        // A line stands at a tab's right edge and is left out when the tab on either side is
        // hovered or selected. With four tabs and tab 1 selected, the lines after 0 and 1 are
        // missing and those after 2 and 3 are drawn. Behind the last tab there is no neighbour;
        // tabItem gives null, which counts as unmarked.
        if (marked(i) || marked(i + 1))
            continue;
        const TabItem *item = m_items.at(i);
        const int x = item->x() + item->width() - 1;
        painter.drawLine(x, middle - 8, x, middle + 8);
    }
}

// ---- TabWidget ----

TabWidget::TabWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    m_tabBar = new TabBar(this);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_tabBar, 0);
    layout->addWidget(m_stack, 1);
    // Keeps the page in step with a selection made in the bar. The range check matters while the
    // bar empties after the stack, as in clear; the signal is passed on in any case.
    connect(m_tabBar, &TabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < m_stack->count())
            m_stack->setCurrentIndex(index);
        Q_EMIT currentChanged(index);
    });
    connect(m_tabBar, &TabBar::tabBarClicked, this, &TabWidget::tabBarClicked);
    connect(m_tabBar, &TabBar::tabBarDoubleClicked, this, &TabWidget::tabBarDoubleClicked);
    connect(m_tabBar, &TabBar::tabCloseRequested, this, &TabWidget::tabCloseRequested);
    connect(m_tabBar, &TabBar::tabAddRequested, this, &TabWidget::tabAddRequested);
    connect(m_tabBar, &TabBar::tabMoved, this, [this](int from, int to) {
        if (from < 0 || from >= count() || to < 0 || to >= count())
            return;
        // Taking out the shown page makes the stack show another one, so the page is remembered
        // and shown again after the move.
        QWidget *shown = m_stack->currentWidget();
        QWidget *page = m_stack->widget(from);
        m_stack->removeWidget(page);
        m_stack->insertWidget(to, page);
        m_stack->setCurrentWidget(shown);
    });
    LumoraStyleSheet::setRole(this, QStringLiteral("TabWidget"));
}

// The key is made up here rather than in the bar, so that the page's "routeKey" property and the
// tab carry the same one.
QString TabWidget::ensureRouteKey(QWidget *page, const QString &routeKey) const
{
    const QString key = routeKey.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : routeKey;
    if (page != nullptr)
        page->setProperty("routeKey", key);
    return key;
}

int TabWidget::insertTab(int index, QWidget *page, const QString &text, const QIcon &icon, const QString &routeKey)
{
    // A page can be in the stack only once; a null page is refused as well.
    if (page == nullptr || m_stack->indexOf(page) >= 0)
        return -1;
    const QString key = ensureRouteKey(page, routeKey);
    if (m_tabBar->contains(key))
        return -1;
    const int position = std::clamp(index, 0, count());
    // The page goes in before the tab: the first tab makes the bar emit currentChanged at once,
    // and the page has to be there to be shown.
    m_stack->insertWidget(position, page);
    const int inserted = m_tabBar->insertTab(position, key, text, icon);
    if (inserted < 0) {
        // Takes the page out again when the bar refuses the tab, so both sides keep the same
        // count.
        m_stack->removeWidget(page);
        return -1;
    }
    if (inserted == m_tabBar->currentIndex() || m_stack->currentWidget() == nullptr)
        setCurrentIndex(inserted);
    return inserted;
}

int TabWidget::addTab(QWidget *page, const QString &text, const QIcon &icon, const QString &routeKey)
{
    return insertTab(count(), page, text, icon, routeKey);
}

void TabWidget::removeTab(int index)
{
    QWidget *page = m_stack->widget(index);
    if (page == nullptr)
        return;
    // The page goes first, so the stack already matches the bar's new indices when removeTab emits
    // currentChanged. The page is not deleted and remains a child of the stack.
    m_stack->removeWidget(page);
    m_tabBar->removeTab(index);
    const int current = m_tabBar->currentIndex();
    // The stack picks a page of its own when the shown one is removed; this makes it follow the
    // bar's choice. After the last tab the index is -1 and nothing is set.
    if (current >= 0 && current < m_stack->count())
        m_stack->setCurrentIndex(current);
}

void TabWidget::clear()
{
    // The pages are only taken out, not deleted.
    while (m_stack->count() > 0)
        m_stack->removeWidget(m_stack->widget(0));
    m_tabBar->clear();
}

void TabWidget::setCurrentIndex(int index)
{
    if (index < 0 || index >= count())
        return;
    m_tabBar->setCurrentIndex(index);
    // Needed even though the bar's signal already switches the page: the bar stays silent when the
    // index is its current one.
    m_stack->setCurrentIndex(index);
}

int TabWidget::count() const
{
    return m_stack->count();
}

int TabWidget::currentIndex() const
{
    return m_stack->currentIndex();
}

QWidget *TabWidget::currentWidget() const
{
    return m_stack->currentWidget();
}

QWidget *TabWidget::widget(int index) const
{
    return m_stack->widget(index);
}

int TabWidget::indexOf(QWidget *page) const
{
    return m_stack->indexOf(page);
}

QString TabWidget::routeKey(int index) const
{
    const TabItem *item = m_tabBar->tabItem(index);
    return item != nullptr ? item->routeKey() : QString();
}

} // namespace LumoraQt

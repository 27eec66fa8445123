/*
 * Shows a menu whose rows live in a MenuActionListWidget instead of being drawn by QMenu. An added
 * action or sub-menu goes into m_actions or m_subMenus and gets a list row, and the two must stay
 * in step; separators exist as rows alone. Sizes flow outwards: a row's hint sizes the list, and
 * adjustSize wraps the menu around it. Hovering a sub-menu row starts a timer that opens the child
 * through its own exec. A click hides the menu, triggers the action and then closes the chain of
 * parents.
 */
#include "kit/menu/round_menu.h"

#include <optional>

#include "kit/acrylic/acrylic_brush.h"
#include "kit/config.h"
#include "kit/menu/acrylic_menu.h"
#include "kit/style_sheet.h"

#include <QActionEvent>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace LumoraQt {

namespace {

const char roundMenuItemProperty[] = "item";
const char roundMenuSelectableProperty[] = "selectable";
// MenuItemDelegate::isSeparator compares with the same text, so the two spellings must stay equal.
const QLatin1String roundMenuSeparatorMarker("seperator");

// The kinds of rows setMenuView carries over to the new list.
enum class RowKind { Action, Separator, SubMenu };

// Row text widths by font and text, kept across menus: a combo box builds a new drop-down at
// each opening, and shaping every row's text again took a tenth of the opening. A width depends
// only on the font, the screen resolution it is measured at and the font database, so a new
// resolution or database starts over.
class RowTextWidths {
public:
    int width(const QFont &font, const QString &text)
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0;
        // The limit is checked before a lookup, so the cache can reach 8193 entries; the next call
        // then empties it.
        if (dpi != m_dpi || m_entries > kMaxEntries) {
            m_widths.clear();
            m_entries = 0;
            m_dpi = dpi;
        }
        // Has to run before the reference below is taken: it may clear the outer hash, which would
        // leave that reference dangling.
        watchFontDatabase();
        QHash<QString, int> &widths = m_widths[font];
        auto found = widths.constFind(text);
        if (found == widths.constEnd()) {
            found = widths.insert(text, QFontMetrics(font).horizontalAdvance(text));
            ++m_entries;
        }
        return *found;
    }

private:
    // A menu of a thousand rows and a few fonts fit; more texts than that start over rather
    // than grow without end.
    static constexpr qsizetype kMaxEntries = 8192;

    // Connects once per application object. The application is also the connection's context, so
    // the connection ends with it, and the guarded pointer turns null, which lets a later
    // application be noticed.
    void watchFontDatabase()
    {
        if (!qGuiApp || m_watched == qGuiApp)
            return;
        // A new application comes with fonts of its own.
        m_widths.clear();
        m_entries = 0;
        m_watched = qGuiApp;
        QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [this] {
            m_widths.clear();
            m_entries = 0;
        });
    }

    QHash<QFont, QHash<QString, int>> m_widths;
    qsizetype m_entries = 0;
    qreal m_dpi = -1;
    QPointer<QGuiApplication> m_watched;
};

// One cache for all menus, built at the first use.
RowTextWidths &rowTextWidths()
{
    static RowTextWidths widths;
    return widths;
}

} // namespace

void Private::dropStaleFocusConnections(QWindow *window)
{
    // Qt follows the focus object of the focus window through one connection it makes each time
    // the window is activated and drops only when another window takes over. Closing a popup
    // destroys its native window, which clears the focus window without dropping it, so a menu
    // that lives on gained one more connection per opening and each focus change inside it
    // called Qt back once per opening so far. Exactly one is due while the window has focus.
    static const bool known = QGuiApplication::instance()
        && QGuiApplication::instance()->metaObject()->indexOfSlot("_q_updateFocusObject(QObject*)") >= 0;
    if (!window || !known)
        return;
    // Disconnecting removes all matching connections at once, so after five openings five go and,
    // with focus in this window, one comes back. The slot is private to Qt; if it is not found by
    // name, nothing is touched.
    QObject::disconnect(window, SIGNAL(focusObjectChanged(QObject*)), qApp, SLOT(_q_updateFocusObject(QObject*)));
    if (QGuiApplication::focusWindow() == window)
        QObject::connect(window, SIGNAL(focusObjectChanged(QObject*)), qApp, SLOT(_q_updateFocusObject(QObject*)));
}

// A quarter of the radius, between 4 and 12: a radius of 8 gives 4 layers, 30 gives 7, and 51
// already gives 12, so the cap causes no jump.
int Private::menuShadowLayers(int blurRadius)
{
    if (blurRadius <= 0)
        return 0;
    return blurRadius > 51 ? 12 : std::max(4, blurRadius / 4);
}

RoundMenu::RoundMenu(QWidget *parent)
    : QMenu(parent)
{
    init(QStringLiteral("RoundMenu"));
}

RoundMenu::RoundMenu(const QString &title, QWidget *parent)
    : RoundMenu(title, parent, QStringLiteral("RoundMenu"))
{
}

RoundMenu::RoundMenu(const QString &title, QWidget *parent, const QString &role)
    : QMenu(parent)
{
    init(role);
    setTitle(title);
}

// Cuts the links in both directions. Sub-menus and actions may outlive this menu, so their
// back-pointers are cleared. The parent only drops its list entry here; its row goes when the
// destroyed signal reaches onSubMenuDestroyed. The row map is cleared last because untrackAction
// still reads it.
RoundMenu::~RoundMenu()
{
    m_subMenuTimer->stop();
    for (RoundMenu *menu : std::as_const(m_subMenus))
        detachSubMenu(menu);
    m_subMenus.clear();
    if (m_parentMenu)
        m_parentMenu->m_subMenus.removeAll(this);
    for (QAction *action : std::as_const(m_actions))
        untrackAction(action);
    m_actionRows.clear();
}

void RoundMenu::init(const QString &role)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
    setMouseTracking(true);
    // Styled before it has children: once Qt has styled a child, a new sheet polishes the menu at
    // once and parses the sheet twice before the menu is ever shown.
    LumoraStyleSheet::setRole(this, role);

    m_subMenuTimer = new QTimer(this);
    m_subMenuTimer->setSingleShot(true);
    m_subMenuTimer->setInterval(400);
    connect(m_subMenuTimer, &QTimer::timeout, this, &RoundMenu::onShowMenuTimeout);

    m_layout = new QHBoxLayout(this);
    // The margins are the room the shadow is painted in. The bottom one is the largest because the
    // shadow is shifted down.
    m_layout->setContentsMargins(12, 8, 12, 20);
    // The list looks for its rules in the menu's sheet, so the menu's role has to be set before
    // this line.
    m_view = new MenuActionListWidget(this, MenuActionListWidget::RuleSource::ParentSheet);
    m_layout->addWidget(m_view, 1, Qt::AlignCenter);

    setShadowEffect(30, 0, 8);
    connectView();
}

// Runs again for each new list; setMenuView cuts the old list's connections first.
void RoundMenu::connectView()
{
    connect(m_view, &QListWidget::itemClicked, this, &RoundMenu::onItemClicked);
    connect(m_view, &QListWidget::itemEntered, this, &RoundMenu::onItemEntered);
}

void RoundMenu::setMaxVisibleItems(int count)
{
    m_view->setMaxVisibleItems(count);
}

int RoundMenu::maxVisibleItems() const
{
    return m_view->maxVisibleItems();
}

// The list takes the height first and fixes its own size; only then can the menu wrap around it.
void RoundMenu::setItemHeight(int height)
{
    if (height == m_itemHeight)
        return;
    m_itemHeight = height;
    m_view->setItemHeight(height);
    adjustSize();
}

void RoundMenu::setIcon(const QIcon &icon)
{
    m_menuIcon = icon;
    QMenu::setIcon(icon);
}

// Stores the values that paintEvent draws from and takes any graphics effect off the list. A
// radius of 0 or less means no shadow.
void RoundMenu::setShadowEffect(int blurRadius, int offsetX, int offsetY)
{
    m_shadowBlurRadius = std::max(0, blurRadius);
    m_shadowOffsetX = offsetX;
    m_shadowOffsetY = offsetY;
    if (m_view)
        m_view->setGraphicsEffect(nullptr);
    update();
}

// Null and an action already in the menu are ignored, so an action gets one row here.
void RoundMenu::addAction(QAction *action)
{
    if (!action || m_actions.contains(action))
        return;
    createActionItem(action);
}

QAction *RoundMenu::addAction(const QString &text)
{
    auto *action = new QAction(text, this);
    addAction(action);
    return action;
}

QAction *RoundMenu::addAction(const QIcon &icon, const QString &text)
{
    auto *action = new QAction(icon, text, this);
    addAction(action);
    return action;
}

QAction *RoundMenu::addAction(LumoraIcon value, const QString &text)
{
    return addAction(LumoraQt::icon(value, Theme::Auto), text);
}

QAction *RoundMenu::addCheckableAction(const QString &text, bool checked)
{
    QAction *action = addAction(text);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

void RoundMenu::addActions(const QList<QAction *> &actions)
{
    for (QAction *action : actions)
        addAction(action);
}

// Does nothing when before is not in this menu; the action is not appended instead.
void RoundMenu::insertAction(QAction *before, QAction *action)
{
    if (!action || !m_actions.contains(before))
        return;
    createActionItem(action, before);
}

void RoundMenu::insertActions(QAction *before, const QList<QAction *> &actions)
{
    if (!m_actions.contains(before))
        return;
    // Each action goes directly in front of the same anchor, which keeps their order: A and B
    // inserted before X give A, B, X.
    for (QAction *action : actions) {
        if (action)
            createActionItem(action, before);
    }
}

void RoundMenu::removeAction(QAction *action)
{
    if (!action || !m_actions.contains(action))
        return;
    // Must come before the row leaves the map, since untrackAction looks the row up there to clear
    // the action's property.
    untrackAction(action);
    QListWidgetItem *row = m_actionRows.take(action);
    m_actions.removeAll(action);
    removeItem(row);
    // Comes last on purpose: it sends an ActionRemoved event, and actionEvent returns early
    // because the action is no longer in m_actions. Called first, it would run the whole removal a
    // second time, inside this one.
    QWidget::removeAction(action);
}

void RoundMenu::addMenu(RoundMenu *menu)
{
    if (!menu)
        return;
    createSubMenuItem(menu);
}

void RoundMenu::insertMenu(QAction *before, RoundMenu *menu)
{
    if (!menu || !m_actions.contains(before))
        return;
    createSubMenuItem(menu, before);
}

// The row is read first because detachSubMenu clears the menu's pointer to it. The sub-menu itself
// is not deleted.
void RoundMenu::removeMenu(RoundMenu *menu)
{
    if (!menu || !m_subMenus.contains(menu))
        return;
    QListWidgetItem *row = menu->m_menuItem;
    removeItem(row);
    m_subMenus.removeAll(menu);
    detachSubMenu(menu);
}

// A separator is not in m_actions, so clear and setMenuView find it by walking the rows. Without
// item flags it can be neither selected nor clicked.
void RoundMenu::addSeparator()
{
    const QMargins margins = m_view->contentsMargins();
    auto *row = new QListWidgetItem;
    row->setFlags(Qt::NoItemFlags);
    row->setSizeHint(QSize(m_view->width() - margins.left() - margins.right(), 9));
    row->setData(Qt::DecorationRole, QString(roundMenuSeparatorMarker));
    m_view->addItem(row);
    adjustSize();
}

QWidgetAction *RoundMenu::addWidget(QWidget *widget, bool selectable)
{
    auto *action = new QWidgetAction(this);
    action->setDefaultWidget(widget);
    action->setProperty(roundMenuSelectableProperty, selectable);
    QListWidgetItem *row = createActionItem(action);
    if (widget) {
        // A widget that already has a real size keeps it; one with a zero width or height falls
        // back to its size hint.
        const QSize size = widget->width() > 0 && widget->height() > 0 ? widget->size() : widget->sizeHint();
        row->setSizeHint(size);
        m_view->setItemWidget(row, widget);
    }
    if (!selectable)
        row->setFlags(Qt::NoItemFlags);
    return action;
}

// The loops run from the end because each removal shortens the list being walked. The last one
// takes what the first two do not know, such as separators. The actions and sub-menus are taken
// out, not deleted.
void RoundMenu::clear()
{
    for (int i = m_actions.size() - 1; i >= 0; --i)
        removeAction(m_actions.at(i));
    for (int i = m_subMenus.size() - 1; i >= 0; --i)
        removeMenu(m_subMenus.at(i));
    for (int row = m_view->count() - 1; row >= 0; --row)
        removeItem(m_view->item(row));
    adjustSize();
}

void RoundMenu::setDefaultAction(QAction *action)
{
    // An unknown action has no row in the map, so the current row stays as it is.
    if (QListWidgetItem *row = m_actionRows.value(action))
        m_view->setCurrentItem(row);
}

QRect RoundMenu::visualItemRect(QListWidgetItem *item) const
{
    return m_view->visualItemRect(item);
}

// The action enters m_actions before its icon, text and width are worked out, because hasItemIcon
// and longestShortcutWidth walk that list and must count the new action too.
QListWidgetItem *RoundMenu::createActionItem(QAction *action, QAction *before)
{
    const bool hasBefore = before && m_actions.contains(before);
    if (hasBefore) {
        // An insertion shifts the counted run of leading actions without an icon, so the count
        // starts over. Appending leaves that run as it was.
        m_iconlessActions = 0;
        m_actions.insert(m_actions.indexOf(before), action);
        QWidget::insertAction(before, action);
    } else {
        m_actions.append(action);
        QWidget::addAction(action);
    }

    auto *row = new QListWidgetItem(createItemIcon(action), action->text());
    adjustItemText(row, action);
    if (!action->isEnabled())
        row->setFlags(Qt::NoItemFlags);
    if (action->toolTip() != action->text())
        row->setToolTip(action->toolTip());
    row->setData(Qt::UserRole, QVariant::fromValue(action));
    action->setProperty(roundMenuItemProperty, QVariant::fromValue(row));
    m_actionRows.insert(action, row);
    trackAction(action);

    QListWidgetItem *beforeRow = hasBefore ? m_actionRows.value(before) : nullptr;
    if (beforeRow)
        m_view->insertItem(m_view->row(beforeRow), row);
    else
        m_view->addItem(row);
    adjustSize();
    return row;
}

// The menu joins m_subMenus first so that its own icon counts in hasItemIcon. A title 80 px wide
// gives a row of 80 + 60 = 140 px in a menu without icons; with icons, the leading space is
// measured too and 72 px are added.
void RoundMenu::createSubMenuItem(RoundMenu *menu, QAction *before)
{
    m_subMenus.append(menu);
    menu->m_parentMenu = this;

    auto *row = new QListWidgetItem(createItemIcon(menu->menuAction()), menu->title());
    const QFontMetrics metrics(rowFont());
    if (hasItemIcon()) {
        row->setText(QLatin1Char(' ') + menu->title());
        row->setSizeHint(QSize(metrics.horizontalAdvance(row->text()) + 72, m_itemHeight));
    } else {
        row->setSizeHint(QSize(metrics.horizontalAdvance(menu->title()) + 60, m_itemHeight));
    }
    menu->m_isSubMenu = true;
    menu->m_menuItem = row;
    connect(menu, &QObject::destroyed, this, &RoundMenu::onSubMenuDestroyed);
    row->setData(Qt::UserRole, QVariant::fromValue(menu));

    auto *widget = new SubMenuItemWidget(menu, row, m_view);
    connect(widget, &SubMenuItemWidget::showMenuSignal, this, &RoundMenu::showSubMenu);
    widget->resize(row->sizeHint());

    QListWidgetItem *beforeRow = before ? m_actionRows.value(before) : nullptr;
    if (beforeRow)
        m_view->insertItem(m_view->row(beforeRow), row);
    else
        m_view->addItem(row);
    // The row has to be in the list by now: an item widget is attached through the item's place in
    // the model.
    m_view->setItemWidget(row, widget);
    adjustSize();
}

void RoundMenu::onSubMenuDestroyed(QObject *menu)
{
    // Only the address is compared: the menu is half destroyed by now.
    m_subMenus.removeIf([menu](RoundMenu *subMenu) { return static_cast<QObject *>(subMenu) == menu; });
    // Runs backwards since removeItem shortens the list. The row is found through the pointer its
    // widget keeps, again by address alone.
    for (int row = m_view->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = m_view->item(row);
        auto *widget = qobject_cast<SubMenuItemWidget *>(m_view->itemWidget(item));
        if (widget && static_cast<QObject *>(widget->menu()) == menu)
            removeItem(item);
    }
}

// Clears the links but leaves m_subMenus alone, because callers loop over that list; they take the
// entry out themselves.
void RoundMenu::detachSubMenu(RoundMenu *menu)
{
    disconnect(menu, &QObject::destroyed, this, nullptr);
    menu->m_isSubMenu = false;
    menu->m_parentMenu = nullptr;
    menu->m_menuItem = nullptr;
}

// m_iconlessActions counts the leading actions known to have no icon, so each call goes on where
// the last one stopped. After three such actions the next call starts at index 3, and adding many
// rows does not rescan them. Changing, removing or inserting an action must set the count back to
// 0.
bool RoundMenu::hasItemIcon() const
{
    for (qsizetype i = m_iconlessActions; i < m_actions.size(); ++i) {
        if (!m_actions.at(i)->icon().isNull())
            return true;
        m_iconlessActions = i + 1;
    }
    for (RoundMenu *menu : m_subMenus) {
        if (!menu->menuIcon().isNull())
            return true;
    }
    return false;
}

QIcon RoundMenu::createItemIcon(QAction *action) const
{
    if (!hasItemIcon())
        return QIcon();
    if (!action->icon().isNull())
        return action->icon();
    // A blank of the icon size keeps the texts of icon-less rows aligned with the others.
    QPixmap blank(m_view->iconSize());
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

QFont RoundMenu::rowFont() const
{
    // A list that takes its rules from the menu's sheet has its font from them only once it is
    // polished, which is otherwise due when the menu first shows, after the rows are measured.
    if (!m_view->testAttribute(Qt::WA_WState_Polished) && m_view->styleSheet().isEmpty()
        && LumoraStyleSheet::carriesRole(this, m_view->property("lqw").toString()))
        m_view->ensurePolished();
    return m_view->font();
}

// Builds the row's width from its parts. An 80 px text without icons gives 80 + 40 = 120. A
// longest shortcut of 50 px in the menu adds 72, whichever row has it, and a checkable list adds
// 26, which makes 218.
void RoundMenu::adjustItemText(QListWidgetItem *item, QAction *action)
{
    const QFont font = rowFont();
    RowTextWidths &widths = rowTextWidths();
    int width = 0;
    if (qobject_cast<ShortcutMenuItemDelegate *>(m_view->itemDelegate())) {
        const int longest = longestShortcutWidth();
        if (longest > 0)
            width = longest + 22;
    }
    if (hasItemIcon()) {
        item->setText(QLatin1Char(' ') + action->text());
        // Counts the leading space as 4 px whatever the font: with a space of 3 px and a text of
        // 80, this is 83 + 1 + 60 = 144.
        width += widths.width(font, item->text()) + (4 - QFontMetrics(font).horizontalAdvance(QLatin1Char(' '))) + 60;
    } else {
        item->setText(action->text());
        width += widths.width(font, action->text()) + 40;
    }
    if (m_view->objectName() == QLatin1String("checkableListWidget"))
        width += 26;
    item->setSizeHint(QSize(width, m_itemHeight));
}

// Keeps one measured width per action, with 0 for no shortcut, so a new row costs one measurement.
// An entry goes when its action changes or leaves, and the whole cache goes when the font families
// change. The font must match the one the shortcut delegate draws with.
int RoundMenu::longestShortcutWidth() const
{
    const QStringList families = Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies());
    if (families != m_shortcutWidthFamilies) {
        m_shortcutWidths.clear();
        m_shortcutWidthFamilies = families;
    }
    std::optional<QFontMetricsF> metrics;
    int longest = 0;
    for (QAction *action : m_actions) {
        auto width = m_shortcutWidths.constFind(action);
        if (width == m_shortcutWidths.constEnd()) {
            const QString text = action->shortcut().toString(QKeySequence::PortableText);
            int measured = 0;
            if (!text.isEmpty()) {
                if (!metrics) {
                    QFont font;
                    font.setFamilies(families);
                    font.setPixelSize(12);
                    font.setWeight(QFont::Normal);
                    metrics.emplace(font);
                }
                // Rounded up, so a text of 41.2 px gets 42 px and is not cut.
                measured = int(std::ceil(metrics->horizontalAdvance(text)));
            }
            width = m_shortcutWidths.insert(action, measured);
        }
        longest = std::max(longest, *width);
    }
    return longest;
}

void RoundMenu::trackAction(QAction *action)
{
    // The unique connection keeps an action that is tracked twice from being handled twice for one
    // change.
    connect(action, &QAction::changed, this, &RoundMenu::onActionChanged, Qt::UniqueConnection);
}

void RoundMenu::untrackAction(QAction *action)
{
    m_iconlessActions = 0;
    disconnect(action, nullptr, this, nullptr);
    m_shortcutWidths.remove(action);
    QListWidgetItem *row = m_actionRows.value(action);
    // An action shown in several menus holds the row of the menu that added it last. The property
    // is cleared only if it still names this menu's row.
    if (row && action->property(roundMenuItemProperty).value<QListWidgetItem *>() == row)
        action->setProperty(roundMenuItemProperty, QVariant());
}

// Forgets the hover pointers before the item is deleted; otherwise the timer could still fire with
// a dangling row. An item that is not in this list is ignored.
void RoundMenu::removeItem(QListWidgetItem *item)
{
    if (!item || m_view->row(item) < 0)
        return;
    if (item == m_lastHoveredItem)
        m_lastHoveredItem = nullptr;
    if (item == m_lastHoveredSubMenuItem) {
        m_lastHoveredSubMenuItem = nullptr;
        m_subMenuTimer->stop();
    }
    if (QPointer<QWidget> widget = m_view->itemWidget(item)) {
        m_view->removeItemWidget(item);
        // Deferred, because the removal can start inside one of the widget's own events.
        if (widget)
            widget->deleteLater();
    }
    // takeItem hands the item over to the caller, who has to delete it. It also makes the list
    // resize through rowsRemoved.
    QListWidgetItem *taken = m_view->takeItem(m_view->row(item));
    taken->setData(Qt::UserRole, QVariant());
    delete taken;
}

void RoundMenu::onItemEntered(QListWidgetItem *item)
{
    // Recorded for plain rows too: moving on to one makes the two hover pointers differ, and the
    // pending sub-menu then stays closed.
    m_lastHoveredItem = item;
    if (item && item->data(Qt::UserRole).value<RoundMenu *>())
        showSubMenu(item);
}

// Reached from the row widget's signal and from onItemEntered. Each call starts the 400 ms delay
// afresh.
void RoundMenu::showSubMenu(QListWidgetItem *item)
{
    m_lastHoveredItem = item;
    m_lastHoveredSubMenuItem = item;
    m_subMenuTimer->stop();
    m_subMenuTimer->start();
}

void RoundMenu::onShowMenuTimeout()
{
    if (!m_lastHoveredSubMenuItem || m_lastHoveredSubMenuItem != m_lastHoveredItem)
        return;
    auto *widget = qobject_cast<SubMenuItemWidget *>(m_view->itemWidget(m_lastHoveredSubMenuItem));
    if (!widget || !widget->menu())
        return;
    RoundMenu *menu = widget->menu();
    if (menu->parentMenu() && menu->parentMenu()->isHidden())
        return;
    const QPoint rowTopLeft = widget->mapToGlobal(QPoint(0, 0));
    // Picks the screen by the point where the sub-menu would open, not by the row, which may lie
    // on the neighbouring screen.
    const QPoint probe(rowTopLeft.x() + widget->width() + 5, rowTopLeft.y() - 5);
    // The menu's fixed size is its real size; QMenu's own hint knows nothing of the list.
    const QPoint pos = Private::subMenuPosition(Private::menuAvailableGeometry(probe), rowTopLeft, widget->width(),
                                                menu->size());
    // exec places the menu by its own rules from here. For a row at x 100 and 150 px wide, pos is
    // 255; the window goes to 243 and its list starts at 255, 5 px right of the row, if that fits.
    menu->exec(pos, true, MenuAnimationType::DropDown);
}

// Hides the menu before triggering, so that the action's handler runs without the popup on screen.
// The handler may delete the menu, hence the guard and the copied m_isSubMenu.
void RoundMenu::onItemClicked(QListWidgetItem *item)
{
    const QPointer<RoundMenu> guard(this);
    QAction *action = item ? item->data(Qt::UserRole).value<QAction *>() : nullptr;
    if (!action || !m_actions.contains(action) || !action->isEnabled())
        return;
    // Rows that hold a widget trigger only if they were added as selectable.
    if (m_view->itemWidget(item) && !action->property(roundMenuSelectableProperty).toBool())
        return;
    const bool wasSubMenu = m_isSubMenu;
    // Keeps hideEvent from closing the parents now; closeParentMenu does that once the action has
    // run.
    m_hideBySystem = false;
    m_view->clearSelection();
    hide();
    action->activate(QAction::Trigger);
    if (!guard)
        return;
    if (wasSubMenu)
        closeParentMenu();
    else
        close();
}

void RoundMenu::onActionChanged()
{
    // The action may have gained or lost its icon, so the count of leading icon-less actions no
    // longer holds.
    m_iconlessActions = 0;
    auto *action = qobject_cast<QAction *>(sender());
    QListWidgetItem *row = action ? m_actionRows.value(action) : nullptr;
    if (!row)
        return;
    m_shortcutWidths.remove(action);
    row->setIcon(createItemIcon(action));
    if (action->toolTip() != action->text())
        row->setToolTip(action->toolTip());
    adjustItemText(row, action);
    row->setFlags(action->isEnabled() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags);
    // The new hint has only marked the list's measures as stale. The list has to resize first,
    // then the menu around it.
    m_view->adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
    adjustSize();
}

// Wraps the window around the list's current size: a 200 x 98 list with the margins set in init
// gives 224 x 126. Call it after the list has been sized.
void RoundMenu::adjustSize()
{
    const QMargins margins = m_layout->contentsMargins();
    setFixedSize(m_view->width() + margins.left() + margins.right(), m_view->height() + margins.top() + margins.bottom());
}

void RoundMenu::adjustContentSize(const QPoint &pos, MenuAnimationType aniType)
{
    m_view->adjustItemsSize(pos, aniType);
    adjustSize();
}

void RoundMenu::adjustPosition()
{
    const QPoint cursor = QCursor::pos();
    // The screen is the one under the pointer, not the one under the menu's own position.
    QScreen *screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    move(Private::fittedMenuPosition(available, pos(), m_layout->sizeHint(), m_layout->contentsMargins()));
}

// Opens the menu and returns at once. The manager sets the starting state before show, so the
// first visible frame already belongs to the animation. The size is taken as it stands; callers
// who want it limited to the room at pos use adjustContentSize first.
void RoundMenu::exec(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    setAnimationType(aniType);
    m_animated = ani && aniType != MenuAnimationType::None;
    m_lastExecPosition = pos;
    create();
    Private::MenuAnimationManager *manager =
        m_animated ? Private::createMenuAnimationManager(this, aniType) : nullptr;
    // The backdrop is grabbed before the menu covers it.
    if (auto *acrylic = qobject_cast<AcrylicMenuActionListWidget *>(m_view)) {
        const QPoint at = manager ? manager->endPosition(pos) : pos;
        acrylic->acrylicBrush()->grabImage(QRect(at, m_layout->sizeHint()));
    }
    if (manager)
        manager->exec(pos);
    else
        move(pos);
    show();
    // Keeps the parent's row highlighted while its sub-menu is open.
    if (m_isSubMenu && m_menuItem && m_parentMenu)
        m_parentMenu->view()->setCurrentItem(m_menuItem);
}

QAction *RoundMenu::execAndWait(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    QEventLoop loop;
    QPointer<QAction> chosen;
    QList<QMetaObject::Connection> connections;
    QList<QPointer<RoundMenu>> menus;
    const auto collect = [&menus](RoundMenu *menu, const auto &self) -> void {
        menus.append(menu);
        for (RoundMenu *subMenu : std::as_const(menu->m_subMenus))
            self(subMenu, self);
    };
    // Sub-menus are included because a choice made in one is reported by that menu. The set is
    // fixed here, so a sub-menu added while waiting is not listened to.
    collect(this, collect);
    for (RoundMenu *menu : std::as_const(menus)) {
        connections.append(connect(menu, &QMenu::triggered, &loop, [&chosen](QAction *action) {
            // The first report wins, so a later one cannot replace the choice.
            if (!chosen)
                chosen = action;
        }));
    }
    // On a click the menu hides before the action triggers. The loop still returns only after the
    // click handler has ended, so the choice is already recorded.
    connections.append(connect(this, &QMenu::aboutToHide, &loop, &QEventLoop::quit));
    connections.append(connect(this, &QObject::destroyed, &loop, &QEventLoop::quit));

    const QPointer<RoundMenu> guard(this);
    exec(pos, ani, aniType);
    // If the menu is hidden again during exec, the quit has come before the loop runs and is lost.
    // Waiting then would never end.
    if (guard && isVisible())
        loop.exec();
    if (guard) {
        for (const QMetaObject::Connection &connection : std::as_const(connections))
            disconnect(connection);
    }
    return chosen.data();
}

// With false, a sub-menu goes alone; with true, hideEvent goes on to close its parents as well.
void RoundMenu::hideMenu(bool hideBySystem)
{
    m_hideBySystem = hideBySystem;
    m_view->clearSelection();
    if (m_isSubMenu)
        hide();
    else
        close();
}

void RoundMenu::closeParentMenu()
{
    // Each menu's close may delete it (delete on close), so the chain is walked with guards.
    QPointer<RoundMenu> menu(this);
    while (menu) {
        // Read before close, after which the menu may be gone.
        QPointer<RoundMenu> parent(menu->m_parentMenu);
        menu->close();
        menu = parent;
    }
}

void RoundMenu::mousePressEvent(QMouseEvent *event)
{
    QWidget *child = childAt(event->position().toPoint());
    if (child && (child == m_view || m_view->isAncestorOf(child))) {
        QMenu::mousePressEvent(event);
        return;
    }
    // A press on the shadow margin counts as one outside the menu and closes the whole chain.
    hideMenu(true);
}

void RoundMenu::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_isSubMenu)
        return;
    if (m_parentMenu && m_menuItem) {
        const QPoint global = event->globalPosition().toPoint();
        MenuActionListWidget *parentView = m_parentMenu->view();
        const QMargins margins = parentView->contentsMargins();
        const QRect row = parentView->visualItemRect(m_menuItem)
                              .translated(parentView->mapToGlobal(QPoint(0, 0)))
                              .translated(margins.left(), margins.top() + 2);
        // The pointer is over the parent menu but neither on this sub-menu's row nor on the
        // sub-menu, so the sub-menu closes alone and the parent stays open.
        if (m_parentMenu->geometry().contains(global) && !row.contains(global) && !geometry().contains(global)) {
            parentView->clearSelection();
            hideMenu(false);
        }
    }
    QMenu::mouseMoveEvent(event);
}

void RoundMenu::paintEvent(QPaintEvent *)
{
    if (!m_view || m_shadowBlurRadius <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Taken from the list's current position, so the shadow travels with the list while it slides
    // in.
    const QRectF base(m_view->x() + m_shadowOffsetX, m_view->y() + m_shadowOffsetY, m_view->width(), m_view->height());
    const qreal half = m_shadowBlurRadius * 0.5;
    // Layers of faint rounded rectangles stand in for a blur effect, which would cost a full
    // off-screen pass per frame of the opening animation.
    const int layers = Private::menuShadowLayers(m_shadowBlurRadius);
    // Draws from the widest layer to the narrowest, and the overlaps add up to a shadow that
    // darkens towards the list. With radius 30 there are 7 layers: the outermost spreads 15 px at
    // alpha 2, the innermost about 2 px at alpha 24. The corner radius grows with the spread,
    // which keeps the corners concentric.
    for (int i = layers; i >= 1; --i) {
        const qreal t = qreal(i) / layers;
        const qreal spread = half * t;
        const int alpha = std::clamp(int(std::lround(30 * (1 - t) * (1 - t) + 2)), 0, 30);
        painter.setBrush(QColor(0, 0, 0, alpha));
        painter.drawRoundedRect(base.adjusted(-spread, -spread, spread, spread), 9 + spread, 9 + spread);
    }
}

void RoundMenu::closeEvent(QCloseEvent *event)
{
    event->accept();
    // Sent on a close but not on a plain hide, so a sub-menu that only hides does not emit it.
    Q_EMIT closedSignal();
    m_view->clearSelection();
}

// Catches removals that do not come through removeAction, such as an action being deleted, and
// drops the row and its bookkeeping to match.
void RoundMenu::actionEvent(QActionEvent *event)
{
    QMenu::actionEvent(event);
    QAction *action = event->action();
    if (event->type() != QEvent::ActionRemoved || !m_actions.contains(action))
        return;
    untrackAction(action);
    QListWidgetItem *row = m_actionRows.take(action);
    m_actions.removeAll(action);
    removeItem(row);
}

void RoundMenu::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Private::dropStaleFocusConnections(windowHandle());
}

void RoundMenu::hideEvent(QHideEvent *event)
{
    if (m_hideBySystem && m_isSubMenu)
        closeParentMenu();
    // Set back after each hide: unless hideMenu(false) or a click says otherwise beforehand, the
    // next hide counts as one by the system and takes the parents along.
    m_hideBySystem = true;
    QMenu::hideEvent(event);
}

void RoundMenu::setMenuView(MenuActionListWidget *view)
{
    if (!view || view == m_view)
        return;
    struct Row {
        RowKind kind;
        QObject *object;
    };
    // The old rows are noted in order before anything is torn down, because the teardown deletes
    // items and clears the lists. They alone hold the places of separators and sub-menus among the
    // actions.
    QList<Row> rows;
    if (m_view) {
        for (int index = 0; index < m_view->count(); ++index) {
            QListWidgetItem *item = m_view->item(index);
            if (auto *widget = qobject_cast<SubMenuItemWidget *>(m_view->itemWidget(item)))
                rows.append({RowKind::SubMenu, widget->menu()});
            else if (item->data(Qt::DecorationRole).toString() == roundMenuSeparatorMarker)
                rows.append({RowKind::Separator, nullptr});
            else if (auto *action = item->data(Qt::UserRole).value<QAction *>(); action && m_actions.contains(action))
                rows.append({RowKind::Action, action});
        }
    }

    // A copy is needed: QWidget::removeAction leads to actionEvent, which takes the action out of
    // m_actions during the loop.
    const QList<QAction *> actions = m_actions;
    for (QAction *action : actions) {
        untrackAction(action);
        QWidget::removeAction(action);
    }
    m_actions.clear();
    m_actionRows.clear();
    for (RoundMenu *menu : std::as_const(m_subMenus))
        detachSubMenu(menu);
    m_subMenus.clear();
    m_lastHoveredItem = nullptr;
    m_lastHoveredSubMenuItem = nullptr;
    m_subMenuTimer->stop();
    if (m_view) {
        // The old list lives on until the event loop deletes it, so its signals must not reach the
        // menu any more.
        disconnect(m_view, nullptr, this, nullptr);
        m_layout->removeWidget(m_view);
        m_view->deleteLater();
    }

    m_view = view;
    if (!view->parent())
        view->setParent(this);
    m_layout->addWidget(view, 1, Qt::AlignCenter);
    setShadowEffect(30, 0, 8);
    // The new list limits its visible rows by its own row height: it takes the menu's.
    view->setItemHeight(m_itemHeight);
    connectView();

    // Builds the rows anew instead of moving them, since widths depend on the new list's font,
    // delegate and object name.
    for (const Row &row : std::as_const(rows)) {
        switch (row.kind) {
        case RowKind::Action:
            createActionItem(static_cast<QAction *>(row.object));
            break;
        case RowKind::Separator:
            addSeparator();
            break;
        case RowKind::SubMenu:
            createSubMenuItem(static_cast<RoundMenu *>(row.object));
            break;
        }
    }
    adjustSize();
}

} // namespace LumoraQt

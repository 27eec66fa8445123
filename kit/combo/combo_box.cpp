#include "kit/combo/combo_box.h"

#include "kit/combo/acrylic_combo_box.h"
#include "kit/combo/combo_box_p.h"
#include "kit/config.h"
#include "kit/edit/edit_style_p.h"
#include "kit/icon.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/scroll/scroll_bar.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

#include <typeinfo>
#include <utility>

namespace LumoraQt {

namespace Private {

void animateArrow(ArrowAnimation *ani, double endY, int durationMs, QEasingCurve::Type curve)
{
    if (!ani)
        return;
    ani->stop();
    ani->setStartValue(ani->y());
    ani->setEndValue(endY);
    ani->setDuration(durationMs);
    ani->setEasingCurve(curve);
    ani->start();
}

void paintComboBoxArrow(QPainter *painter, const QRectF &rect)
{
    const QIcon glyph = ThemeManager::instance()->effectiveTheme() == Theme::Dark
                            ? icon(LumoraIcon::ArrowDown, Theme::Dark)
                            : icon(LumoraIcon::ArrowDown, Theme::Light, QColor(100, 100, 100));
    glyph.paint(painter, rect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

void paintComboBoxButtonArrow(QWidget *box, const ArrowAnimation *ani, bool isHover, bool isPressed)
{
    QPainter painter(box);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHover)
        painter.setOpacity(0.8);
    else if (isPressed)
        painter.setOpacity(0.7);
    const double offset = ani ? ani->y() : 0.0;
    paintComboBoxArrow(&painter, QRectF(box->width() - 22, box->height() / 2.0 - 5 + offset, 10, 10));
}

void paintComboBoxButtonFace(QPushButton *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.features = box->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    if (box->isDown())
        option.state |= QStyle::State_Sunken;
    option.icon = box->icon();
    option.iconSize = box->iconSize();
    option.text = box->text();
    const QWidget *styled = LumoraStyleSheet::styledAs(box);
    QStyle *style = styled->style();
    int room = style->subElementRect(QStyle::SE_PushButtonContents, &option, styled).width();
    if (!option.icon.isNull())
        room -= option.iconSize.width() + 4;
    if (box->fontMetrics().horizontalAdvance(option.text) > room)
        option.text = box->fontMetrics().elidedText(option.text, Qt::ElideRight, qMax(0, room));
    QPainter painter(box);
    style->drawControl(QStyle::CE_PushButton, &option, &painter, styled);
}

QSize comboBoxButtonMinimumSize(const QPushButton *box)
{
    const QSize hint = box->sizeHint();
    // The sheet's side paddings and the arrow, plus about eight characters: a box squeezed further
    // reads as nothing, so a form puts it under its label instead.
    return {qMin(hint.width(), 42 + box->fontMetrics().horizontalAdvance(QStringLiteral("00000000"))), hint.height()};
}

void handleComboBoxArrowEvent(QWidget *box, ArrowAnimation *ani, bool &isHover, bool &isPressed, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        isPressed = true;
        animateArrow(ani, 2.0, 150, QEasingCurve::OutQuad);
        break;
    case QEvent::MouseButtonRelease:
        isPressed = false;
        animateArrow(ani, 0.0, 500, QEasingCurve::OutElastic);
        break;
    case QEvent::Enter:
        isHover = true;
        break;
    case QEvent::Leave:
        isHover = false;
        break;
    default:
        return;
    }
    box->update();
}

void showVerticalOverlayScrollBar(QWidget *view)
{
    if (!view)
        return;
    for (SmoothScrollBar *bar : view->findChildren<SmoothScrollBar *>(Qt::FindDirectChildrenOnly)) {
        if (bar->orientation() == Qt::Vertical)
            bar->setForceHidden(false);
    }
}

void prepareModelComboMenu(QWidget *box, ComboBoxMenu *menu, int currentIndex, int maxVisibleItems)
{
    if (!menu)
        return;
    if (menu->view()->width() < box->width()) {
        menu->view()->setMinimumWidth(box->width());
        menu->view()->adjustItemsSize(QPoint(0, 0), MenuAnimationType::None);
    }
    if (maxVisibleItems > 0)
        menu->setMaxVisibleItems(maxVisibleItems);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QAction *> actions = menu->menuActions();
    if (currentIndex >= 0 && currentIndex < actions.size())
        menu->setDefaultAction(actions.at(currentIndex));
}

void execModelComboMenu(QWidget *box, ComboBoxMenu *menu)
{
    if (!menu)
        return;
    menu->adjustContentSize(QPoint(0, 0), MenuAnimationType::None);
    const int left = menu->layout() ? menu->layout()->contentsMargins().left() : 0;
    const int x = box->width() / 2 - menu->width() / 2 + left;
    const QPoint below = box->mapToGlobal(QPoint(x, box->height()));
    const QPoint above = box->mapToGlobal(QPoint(x, 0));
    const int roomBelow = menu->view()->heightForAnimation(below, MenuAnimationType::DropDown);
    const int roomAbove = menu->view()->heightForAnimation(above, MenuAnimationType::PullUp);
    // Ties open downward: upward only when strictly more rows fit above.
    if (roomBelow < roomAbove)
        menu->exec(above, true, MenuAnimationType::PullUp);
    else
        menu->exec(below, true, MenuAnimationType::DropDown);
}

namespace {

// Drop-downs built ahead for the boxes whose drop-down closed last, oldest first. Building a menu
// (its list, bars, sheet and first polish) was most of an opening, and a box opened once is
// likely opened again. Eight boxes bound what idle boxes keep: a hidden menu of a few widgets
// and one action per row each.
class PreparedComboMenus {
public:
    static PreparedComboMenus &instance()
    {
        static PreparedComboMenus menus;
        menus.followKitChanges();
        return menus;
    }

    ComboBoxMenu *menuFor(const QWidget *box) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.box == box)
                return entry.menu;
        }
        return nullptr;
    }

    // Hands the box's prepared menu over, leaving none behind; null when there is none.
    ComboBoxMenu *take(const QWidget *box)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).box == box)
                return m_entries.takeAt(i).menu;
        }
        return nullptr;
    }

    void put(QWidget *box, ComboBoxMenu *menu)
    {
        drop(box);
        m_entries.removeIf([](const Entry &entry) { return !entry.box || !entry.menu; });
        while (m_entries.size() >= kMaxBoxes)
            delete m_entries.takeFirst().menu.data();
        m_entries.append(Entry{box, menu});
    }

    void drop(const QWidget *box) { delete take(box); }

    void dropAll()
    {
        const QList<Entry> entries = std::exchange(m_entries, {});
        for (const Entry &entry : entries)
            delete entry.menu.data();
    }

    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    struct Entry {
        QPointer<QWidget> box;
        QPointer<ComboBoxMenu> menu;
    };
    static constexpr qsizetype kMaxBoxes = 8;

    // A hidden menu would be restyled with every theme, accent or font change only to be thrown
    // away if its rows change; it is dropped instead and built again after the next opening.
    void followKitChanges()
    {
        if (!qApp || m_followed == qApp)
            return;
        m_followed = qApp;
        m_entries.clear();
        const auto dropAllMenus = [this] { dropAll(); };
        QObject::connect(ThemeManager::instance(), &ThemeManager::themeChangedFinished, qApp, dropAllMenus);
        QObject::connect(ThemeManager::instance(), &ThemeManager::accentColorChanged, qApp, dropAllMenus);
        QObject::connect(LumoraConfig::instance(), &LumoraConfig::fontFamiliesChanged, qApp, dropAllMenus);
    }

    QList<Entry> m_entries;
    QPointer<QCoreApplication> m_followed;
};

// QMenu lays out its actions again at each resize, measuring every text, for geometry this menu
// only keeps for QMenu's own bookkeeping: its rows are the list's. A prepared menu has them laid
// out while idle; at its opening the one resize that showing delivers then leaves them as they
// are, while nothing they depend on differs: the menu's minimum width, the screen and a style
// that masks menus (QMenu sets the mask on that resize).
class PreparedActionLayout : public QObject {
public:
    // Lays the actions out for a menu as wide as the last one opened (its minimum width), which
    // is what the opening will most likely size this one to; the menu keeps its own size.
    PreparedActionLayout(ComboBoxMenu *menu, int openedWidth)
        : QObject(menu)
        , m_menu(menu)
        , m_minimumWidth(openedWidth)
        , m_screen(screenGeometry(menu))
    {
        setObjectName(QLatin1String(kName));
        const QSize size = menu->size();
        const QSize minimum = menu->minimumSize();
        const QSize maximum = menu->maximumSize();
        menu->setFixedWidth(openedWidth);
        // QMenu::sizeHint lays the actions out.
        menu->sizeHint();
        menu->setMinimumSize(minimum);
        menu->setMaximumSize(maximum);
        menu->resize(size);
    }

    static PreparedActionLayout *of(const ComboBoxMenu *menu)
    {
        return static_cast<PreparedActionLayout *>(
            menu->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }

    // Keeps the layout through the first resize while the menu shows.
    void watchResize() { m_menu->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_menu || event->type() != QEvent::Resize)
            return false;
        m_menu->removeEventFilter(this);
        if (m_menu->minimumWidth() != m_minimumWidth || screenGeometry(m_menu) != m_screen)
            return false;
        QStyleOption option;
        option.initFrom(m_menu);
        QStyleHintReturnMask mask;
        return !m_menu->style()->styleHint(QStyle::SH_Menu_Mask, &option, m_menu, &mask);
    }

private:
    static constexpr char kName[] = "lqwPreparedActionLayout";

    static QRect screenGeometry(const QWidget *menu)
    {
        const QScreen *screen = menu->screen();
        return screen ? screen->geometry() : QRect();
    }

    ComboBoxMenu *m_menu;
    int m_minimumWidth;
    QRect m_screen;
};

// True when the menu's rows are those the items make: the same texts, icons and enabled states
// in the same order. items() may have been changed without any signal, so this is the only
// trustworthy check.
bool menuShowsItems(const ComboBoxMenu *menu, const QList<ComboItem> &items)
{
    const QList<QAction *> actions = menu->menuActions();
    if (actions.size() != items.size())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QAction *action = actions.at(i);
        const ComboItem &item = items.at(i);
        if (action->text() != item.text || action->isEnabled() != item.isEnabled
            || action->icon().cacheKey() != item.icon.cacheKey())
            return false;
    }
    return true;
}

// The part of an opening that depends on the rows alone: an action per item (icon, text,
// enabled) that reports its row.
void fillComboMenu(QWidget *box, ComboBoxMenu *menu, const QList<ComboItem> &items,
                   const std::function<void(int)> &onClicked)
{
    for (int i = 0; i < items.size(); ++i) {
        const ComboItem &item = items.at(i);
        QAction *action = menu->addAction(item.icon, item.text);
        action->setEnabled(item.isEnabled);
        QObject::connect(action, &QAction::triggered, box, [onClicked, i] { onClicked(i); });
    }
}

void prepareNextComboMenu(QWidget *box, const ComboMenuSource &source, int openedWidth)
{
    PreparedComboMenus &prepared = PreparedComboMenus::instance();
    if (prepared.menuFor(box))
        return;
    const QList<ComboItem> items = source.items();
    if (items.isEmpty())
        return;
    ComboBoxMenu *menu = source.create();
    if (!menu)
        return;
    fillComboMenu(box, menu, items, source.onClicked);
    // What the first show would do anyway, done while nobody waits: the sheet and the first
    // polish of the menu and every widget in it.
    menu->ensurePolished();
    new PreparedActionLayout(menu, openedWidth);
    prepared.put(box, menu);
}

} // namespace

void execComboItemsMenu(QWidget *box, const ComboMenuSource &source, QPointer<ComboBoxMenu> &dropMenu,
                        int currentIndex, int maxVisibleItems, const std::function<void()> &onClosed)
{
    if (!source.create)
        return;
    const QList<ComboItem> items = source.items();
    ComboBoxMenu *menu = nullptr;
    QPointer<PreparedActionLayout> actionLayout;
    if (source.prepareAhead) {
        menu = PreparedComboMenus::instance().take(box);
        if (menu && !menuShowsItems(menu, items)) {
            delete menu;
            menu = nullptr;
        }
        if (menu)
            actionLayout = PreparedActionLayout::of(menu);
    }
    if (!menu) {
        menu = source.create();
        if (!menu)
            return;
        fillComboMenu(box, menu, items, source.onClicked);
    }
    dropMenu = menu;
    prepareModelComboMenu(box, menu, currentIndex, maxVisibleItems);
    QObject::connect(menu, &RoundMenu::closedSignal, box, onClosed);
    if (source.prepareAhead) {
        QObject::connect(menu, &RoundMenu::closedSignal, box, [box, source, menu] {
            const int openedWidth = menu->minimumWidth();
            QTimer::singleShot(0, box, [box, source, openedWidth] { prepareNextComboMenu(box, source, openedWidth); });
        });
    }
    if (actionLayout)
        actionLayout->watchResize();
    execModelComboMenu(box, menu);
    delete actionLayout.data();
}

void dropPreparedComboMenuOn(QWidget *box, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
    case QEvent::EnabledChange:
    case QEvent::ParentChange:
        dropPreparedComboMenu(box);
        break;
    default:
        break;
    }
}

void dropPreparedComboMenu(QWidget *box)
{
    PreparedComboMenus &prepared = PreparedComboMenus::instance();
    if (!prepared.isEmpty())
        prepared.drop(box);
}

ComboBoxMenu *preparedComboMenu(const QWidget *box)
{
    return PreparedComboMenus::instance().menuFor(box);
}

int findComboItemText(const QList<ComboItem> &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).text == text)
            return i;
    }
    return -1;
}

int findComboItemData(const QList<ComboItem> &items, const QVariant &value)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).userData == value)
            return i;
    }
    return -1;
}

QList<ComboItem> comboItemsFromTexts(const QStringList &texts)
{
    QList<ComboItem> items;
    items.reserve(texts.size());
    for (const QString &text : texts)
        items.append(ComboItem{text, QIcon(), QVariant(), true});
    return items;
}

} // namespace Private

ArrowAnimation::ArrowAnimation(QObject *parent)
    : QVariantAnimation(parent)
{
    setStartValue(0.0);
    connect(this, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_y = value.toDouble();
        Q_EMIT yChanged(m_y);
    });
}

ComboBoxMenu::ComboBoxMenu(QWidget *parent)
    : RoundMenu(QString(), parent, QStringLiteral("ComboBoxMenu"))
{
    view()->setViewportPadding(0, 2, 0, 6);
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Private::showVerticalOverlayScrollBar(view());
    view()->setItemDelegate(new IndicatorMenuItemDelegate(view()));
    view()->setObjectName(QStringLiteral("comboListWidget"));
    setItemHeight(33);
}

void ComboBoxMenu::exec(const QPoint &pos, bool ani, MenuAnimationType aniType)
{
    adjustContentSize(pos, aniType);
    RoundMenu::exec(pos, ani, aniType);
}

ComboBox::ComboBox(QWidget *parent)
    : QPushButton(parent)
{
    m_arrowAni = new ArrowAnimation(this);
    setCursor(Qt::PointingHandCursor);
    setFont(Private::editFont());
    // Painted and measured through the stand-in of its role's sheet wherever that can stand for it.
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("ComboBox"));
    // QPushButton's own policy never shrinks below the text; see minimumSizeHint.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    connect(m_arrowAni, &ArrowAnimation::yChanged, this, [this] { update(); });
    connect(this, &QPushButton::clicked, this, &ComboBox::toggleComboMenu);
}

void ComboBox::addItem(const QString &text, const QIcon &icon, const QVariant &userData)
{
    m_items.append(ComboItem{text, icon, userData, true});
    if (m_items.size() == 1)
        setCurrentIndex(0);
}

void ComboBox::addItems(const QStringList &texts)
{
    for (const QString &text : texts)
        addItem(text);
}

void ComboBox::insertItem(int index, const QString &text, const QIcon &icon, const QVariant &userData)
{
    insertComboItems(index, {ComboItem{text, icon, userData, true}});
}

void ComboBox::insertItems(int index, const QStringList &texts)
{
    insertComboItems(index, Private::comboItemsFromTexts(texts));
}

void ComboBox::insertComboItems(int index, const QList<ComboItem> &items)
{
    if (items.isEmpty())
        return;
    const int oldCount = count();
    index = std::clamp(index, 0, oldCount);
    for (int i = 0; i < items.size(); ++i)
        m_items.insert(index + i, items.at(i));
    if (oldCount == 0) {
        setCurrentIndex(0);
        return;
    }
    if (m_currentIndex >= index) {
        m_currentIndex += int(items.size());
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
}

void ComboBox::removeItem(int index)
{
    if (!isValidIndex(index))
        return;
    const QString oldText = currentText();
    m_items.removeAt(index);
    if (m_items.isEmpty()) {
        if (m_currentIndex >= 0) {
            m_currentIndex = -1;
            showPlaceholder(oldText);
        }
        return;
    }
    if (index < m_currentIndex) {
        --m_currentIndex;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (index == m_currentIndex) {
        m_currentIndex = index == 0 ? 0 : index - 1;
        setPlaceholderTextProperty(false);
        setText(currentText());
        fitToText();
        if (currentText() != oldText)
            Q_EMIT currentTextChanged(currentText());
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
}

void ComboBox::clear()
{
    const QString oldText = currentText();
    const bool hadCurrent = m_currentIndex >= 0;
    m_items.clear();
    m_currentIndex = -1;
    if (hadCurrent)
        showPlaceholder(oldText);
}

void ComboBox::setItemText(int index, const QString &text)
{
    if (!isValidIndex(index))
        return;
    m_items[index].text = text;
    if (index == m_currentIndex)
        setText(text);
}

void ComboBox::setItemIcon(int index, const QIcon &icon)
{
    if (isValidIndex(index))
        m_items[index].icon = icon;
}

void ComboBox::setItemData(int index, const QVariant &value)
{
    if (isValidIndex(index))
        m_items[index].userData = value;
}

void ComboBox::setItemEnabled(int index, bool enabled)
{
    if (isValidIndex(index))
        m_items[index].isEnabled = enabled;
}

QString ComboBox::itemText(int index) const
{
    return isValidIndex(index) ? m_items.at(index).text : QString();
}

QIcon ComboBox::itemIcon(int index) const
{
    return isValidIndex(index) ? m_items.at(index).icon : QIcon();
}

QVariant ComboBox::itemData(int index) const
{
    return isValidIndex(index) ? m_items.at(index).userData : QVariant();
}

QString ComboBox::currentText() const
{
    return itemText(m_currentIndex);
}

QVariant ComboBox::currentData() const
{
    return itemData(m_currentIndex);
}

int ComboBox::findText(const QString &text) const
{
    return Private::findComboItemText(m_items, text);
}

int ComboBox::findData(const QVariant &value) const
{
    return Private::findComboItemData(m_items, value);
}

void ComboBox::setCurrentIndex(int index)
{
    if (index < 0) {
        if (m_currentIndex == -1)
            return;
        const QString oldText = currentText();
        m_currentIndex = -1;
        showPlaceholder(oldText);
        return;
    }
    if (index >= count() || index == m_currentIndex)
        return;
    const QString oldText = currentText();
    m_currentIndex = index;
    setPlaceholderTextProperty(false);
    setText(currentText());
    fitToText();
    if (currentText() != oldText)
        Q_EMIT currentTextChanged(currentText());
    Q_EMIT currentIndexChanged(index);
}

void ComboBox::setCurrentText(const QString &text)
{
    if (text == currentText())
        return;
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
}

void ComboBox::fitToText()
{
    // A box its parent's layout places takes its size from that layout once it runs; adjusting
    // one not polished yet polished it, parsing its sheet, before anything needs its look.
    const QWidget *parent = parentWidget();
    if (!testAttribute(Qt::WA_WState_Polished) && !isWindow() && parent && parent->layout()
        && parent->layout()->indexOf(this) >= 0)
        return;
    adjustSize();
}

void ComboBox::showPlaceholder(const QString &oldText)
{
    setPlaceholderText(m_placeholderText);
    fitToText();
    if (!oldText.isEmpty())
        Q_EMIT currentTextChanged(QString());
    Q_EMIT currentIndexChanged(-1);
}

void ComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    setPlaceholderTextProperty(true);
    setText(text);
}

void ComboBox::setPlaceholderTextProperty(bool on)
{
    if (on == m_isPlaceholderText)
        return;
    m_isPlaceholderText = on;
    setProperty("isPlaceholderText", on);
    LumoraStyleSheet::polish(this);
    update();
    Q_EMIT placeholderTextChanged(on);
}

ComboBoxMenu *ComboBox::createComboMenu()
{
    return new ComboBoxMenu(this);
}

void ComboBox::showComboMenu()
{
    if (m_items.isEmpty())
        return;
    // A subclass's own createComboMenu may build from more than the rows, so only the kit's
    // boxes have their next menu prepared.
    const bool kitMenu = typeid(*this) == typeid(ComboBox) || typeid(*this) == typeid(AcrylicComboBox);
    Private::execComboItemsMenu(this,
                                {[this] { return createComboMenu(); }, [this] { return m_items; },
                                 [this](int row) { onItemClicked(row); }, kitMenu},
                                m_dropMenu, m_currentIndex, m_maxVisibleItems, [this] { onDropMenuClosed(); });
}

void ComboBox::closeComboMenu()
{
    if (!m_dropMenu)
        return;
    m_dropMenu->close();
    m_dropMenu = nullptr;
}

void ComboBox::toggleComboMenu()
{
    if (m_dropMenu)
        closeComboMenu();
    else
        showComboMenu();
}

void ComboBox::onItemClicked(int index)
{
    if (index != m_currentIndex)
        setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(currentText());
}

void ComboBox::onDropMenuClosed()
{
    m_dropMenu = nullptr;
}

bool ComboBox::event(QEvent *event)
{
    Private::dropPreparedComboMenuOn(this, event);
    Private::handleComboBoxArrowEvent(this, m_arrowAni, m_isHover, m_isPressed, event);
    return Private::handleDeferringStyleChange(
        this, m_layoutMarginsDue, event, [this](QEvent *each) { return QPushButton::event(each); },
        [this](QEvent *each) { return QAbstractButton::event(each); });
}

QSize ComboBox::sizeHint() const
{
    const QWidget *styled = LumoraStyleSheet::styledAs(this);
    if (styled == this)
        return QPushButton::sizeHint();
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    return m_sharedHint.measure(this, option, styled);
}

QSize ComboBox::minimumSizeHint() const
{
    return Private::comboBoxButtonMinimumSize(this);
}

void ComboBox::paintEvent(QPaintEvent *)
{
    Private::paintComboBoxButtonFace(this);
    Private::paintComboBoxButtonArrow(this, m_arrowAni, m_isHover, m_isPressed);
}

void ComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
}

} // namespace LumoraQt

#include "kit/combo/combo_box.h"

#include "kit/combo/combo_box_p.h"
#include "kit/config.h"
#include "kit/edit/edit_style_p.h"
#include "kit/icon.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/scroll/scroll_bar.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QPainter>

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

bool deferButtonLayoutMargins(const QWidget *box, bool &marginsDue, const QEvent *event)
{
    if (event->type() != QEvent::StyleChange || box->testAttribute(Qt::WA_WState_Polished))
        return false;
    marginsDue = true;
    return true;
}

bool buttonLayoutMarginsDue(bool &marginsDue, const QEvent *event)
{
    if (event->type() != QEvent::Polish || !marginsDue)
        return false;
    marginsDue = false;
    return true;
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

void execComboItemsMenu(QWidget *box, ComboBoxMenu *menu, const QList<ComboItem> &items, int currentIndex,
                        int maxVisibleItems, const std::function<void(int)> &onClicked,
                        const std::function<void()> &onClosed)
{
    for (int i = 0; i < items.size(); ++i) {
        const ComboItem &item = items.at(i);
        QAction *action = menu->addAction(item.icon, item.text);
        action->setEnabled(item.isEnabled);
        QObject::connect(action, &QAction::triggered, box, [onClicked, i] { onClicked(i); });
    }
    prepareModelComboMenu(box, menu, currentIndex, maxVisibleItems);
    QObject::connect(menu, &RoundMenu::closedSignal, box, onClosed);
    execModelComboMenu(box, menu);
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
    LumoraStyleSheet::setRole(this, QStringLiteral("ComboBox"));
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
        adjustSize();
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
    adjustSize();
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

void ComboBox::showPlaceholder(const QString &oldText)
{
    setPlaceholderText(m_placeholderText);
    adjustSize();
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
    m_dropMenu = createComboMenu();
    Private::execComboItemsMenu(this, m_dropMenu, m_items, m_currentIndex, m_maxVisibleItems,
                                [this](int row) { onItemClicked(row); }, [this] { onDropMenuClosed(); });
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
    Private::handleComboBoxArrowEvent(this, m_arrowAni, m_isHover, m_isPressed, event);
    if (Private::deferButtonLayoutMargins(this, m_layoutMarginsDue, event))
        return QAbstractButton::event(event);
    const bool handled = QPushButton::event(event);
    if (Private::buttonLayoutMarginsDue(m_layoutMarginsDue, event)) {
        QEvent styleChange(QEvent::StyleChange);
        QPushButton::event(&styleChange);
    }
    return handled;
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    Private::paintComboBoxButtonArrow(this, m_arrowAni, m_isHover, m_isPressed);
}

void ComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
}

} // namespace LumoraQt

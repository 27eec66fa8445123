#include "kit/combo/editable_combo_box.h"

#include "kit/combo/acrylic_combo_box.h"
#include "kit/combo/combo_box_p.h"
#include "kit/edit/completer_menu.h"
#include "kit/edit/edit_menu.h"
#include "kit/style_sheet.h"

#include <QEvent>
#include <QSignalBlocker>

#include <typeinfo>

namespace LumoraQt {

namespace Private {

void trackEditableComboPointer(QWidget *box, bool &isHover, bool &isPressed, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        isPressed = true;
        break;
    case QEvent::MouseButtonRelease:
        isPressed = false;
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

} // namespace Private

EditableComboBox::EditableComboBox(QWidget *parent)
    : LineEdit(parent)
{
    m_dropButton = new LineEditButton(LumoraIcon::ArrowDown, this);
    LumoraStyleSheet::setRole(this, QStringLiteral("EditableComboBox"));
    setTextMargins(0, 0, 29, 0);
    m_dropButton->setFixedSize(30, 25);
    hBoxLayout()->addWidget(m_dropButton, 0, Qt::AlignRight);
    connect(m_dropButton, &QToolButton::clicked, this, &EditableComboBox::toggleComboMenu);
    connect(this, &QLineEdit::textChanged, this, &EditableComboBox::onComboTextChanged);
    connect(this, &QLineEdit::returnPressed, this, &EditableComboBox::onReturnPressed);
    // The clear button clears the choice too, not only the text.
    disconnect(clearButton(), &QToolButton::clicked, this, &QLineEdit::clear);
    connect(clearButton(), &QToolButton::clicked, this, &EditableComboBox::onClearButtonClicked);
}

void EditableComboBox::addItem(const QString &text, const QIcon &icon, const QVariant &userData)
{
    m_items.append(ComboItem{text, icon, userData, true});
    if (m_items.size() == 1 && this->text().isEmpty())
        setCurrentIndex(0);
}

void EditableComboBox::addItems(const QStringList &texts)
{
    for (const QString &text : texts)
        addItem(text);
}

void EditableComboBox::insertItem(int index, const QString &text, const QIcon &icon, const QVariant &userData)
{
    insertComboItems(index, {ComboItem{text, icon, userData, true}});
}

void EditableComboBox::insertItems(int index, const QStringList &texts)
{
    insertComboItems(index, Private::comboItemsFromTexts(texts));
}

void EditableComboBox::insertComboItems(int index, const QList<ComboItem> &items)
{
    if (items.isEmpty())
        return;
    const int oldCount = count();
    index = std::clamp(index, 0, oldCount);
    for (int i = 0; i < items.size(); ++i)
        m_items.insert(index + i, items.at(i));
    if (oldCount == 0 && text().isEmpty()) {
        setCurrentIndex(0);
        return;
    }
    if (m_currentIndex >= index) {
        m_currentIndex += int(items.size());
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
}

void EditableComboBox::removeItem(int index)
{
    if (!isValidIndex(index))
        return;
    m_items.removeAt(index);
    if (m_items.isEmpty()) {
        clear();
        return;
    }
    if (index < m_currentIndex) {
        // The text is unchanged, so the shift is not reported.
        --m_currentIndex;
    } else if (index == m_currentIndex) {
        m_currentIndex = -1;
        setCurrentIndex(std::min(index, count() - 1));
    }
}

void EditableComboBox::clear()
{
    m_items.clear();
    QLineEdit::clear();
    if (m_currentIndex != -1) {
        m_currentIndex = -1;
        Q_EMIT currentIndexChanged(-1);
    }
}

void EditableComboBox::setItemText(int index, const QString &text)
{
    if (!isValidIndex(index))
        return;
    m_items[index].text = text;
    if (index == m_currentIndex)
        setText(text);
}

void EditableComboBox::setItemIcon(int index, const QIcon &icon)
{
    if (isValidIndex(index))
        m_items[index].icon = icon;
}

void EditableComboBox::setItemData(int index, const QVariant &value)
{
    if (isValidIndex(index))
        m_items[index].userData = value;
}

void EditableComboBox::setItemEnabled(int index, bool enabled)
{
    if (isValidIndex(index))
        m_items[index].isEnabled = enabled;
}

QString EditableComboBox::itemText(int index) const
{
    return isValidIndex(index) ? m_items.at(index).text : QString();
}

QIcon EditableComboBox::itemIcon(int index) const
{
    return isValidIndex(index) ? m_items.at(index).icon : QIcon();
}

QVariant EditableComboBox::itemData(int index) const
{
    return isValidIndex(index) ? m_items.at(index).userData : QVariant();
}

int EditableComboBox::findText(const QString &text) const
{
    return Private::findComboItemText(m_items, text);
}

int EditableComboBox::findData(const QVariant &value) const
{
    return Private::findComboItemData(m_items, value);
}

void EditableComboBox::setCurrentIndex(int index)
{
    if (index >= count() || index == m_currentIndex)
        return;
    if (index < 0) {
        const int old = m_currentIndex;
        m_currentIndex = -1;
        {
            const QSignalBlocker blocker(this);
            QLineEdit::clear();
        }
        updatePlaceholderState(true);
        if (old != -1)
            Q_EMIT currentIndexChanged(-1);
        return;
    }
    const QString oldText = text();
    m_currentIndex = index;
    updatePlaceholderState(false);
    {
        const QSignalBlocker blocker(this);
        setText(m_items.at(index).text);
    }
    if (text() != oldText)
        Q_EMIT currentTextChanged(text());
    Q_EMIT currentIndexChanged(index);
}

void EditableComboBox::setCurrentText(const QString &text)
{
    if (text == this->text())
        return;
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
    else
        setText(text);
}

void EditableComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    QLineEdit::setPlaceholderText(text);
    updatePlaceholderState(this->text().isEmpty());
}

void EditableComboBox::updatePlaceholderState(bool on)
{
    if (on == m_isPlaceholderText)
        return;
    m_isPlaceholderText = on;
    setProperty("isPlaceholderText", on);
    LumoraStyleSheet::polish(this);
    Q_EMIT placeholderTextChanged(on);
}

void EditableComboBox::onComboTextChanged(const QString &text)
{
    updatePlaceholderState(text.isEmpty());
    const int old = m_currentIndex;
    m_currentIndex = findText(text);
    Q_EMIT currentTextChanged(text);
    if (m_currentIndex != old)
        Q_EMIT currentIndexChanged(m_currentIndex);
}

void EditableComboBox::onReturnPressed()
{
    const QString typed = text();
    if (typed.isEmpty())
        return;
    const int index = findText(typed);
    if (index >= 0) {
        setCurrentIndex(index);
        return;
    }
    addItem(typed);
    setCurrentIndex(count() - 1);
}

void EditableComboBox::onClearButtonClicked()
{
    QLineEdit::clear();
    if (m_currentIndex != -1) {
        m_currentIndex = -1;
        Q_EMIT currentIndexChanged(-1);
    }
}

void EditableComboBox::setCompleterMenu(CompleterMenu *menu)
{
    LineEdit::setCompleterMenu(menu);
    if (menu)
        connect(menu, &CompleterMenu::activated, this, &EditableComboBox::onCompleterActivated, Qt::UniqueConnection);
}

void EditableComboBox::onCompleterActivated(const QString &text)
{
    const int index = findText(text);
    if (index >= 0)
        setCurrentIndex(index);
}

ComboBoxMenu *EditableComboBox::createComboMenu()
{
    return new ComboBoxMenu(this);
}

void EditableComboBox::showComboMenu()
{
    if (m_items.isEmpty())
        return;
    // Only the kit's own boxes have their next menu prepared (see ComboBox::showComboMenu).
    const bool kitMenu = typeid(*this) == typeid(EditableComboBox) || typeid(*this) == typeid(AcrylicEditableComboBox);
    Private::execComboItemsMenu(this,
                                {[this] { return createComboMenu(); }, [this] { return m_items; },
                                 [this](int row) { onItemClicked(row); }, kitMenu},
                                m_dropMenu, m_currentIndex, m_maxVisibleItems, [this] { onDropMenuClosed(); });
}

void EditableComboBox::closeComboMenu()
{
    if (!m_dropMenu)
        return;
    m_dropMenu->close();
    m_dropMenu = nullptr;
}

void EditableComboBox::toggleComboMenu()
{
    if (m_dropMenu)
        closeComboMenu();
    else
        showComboMenu();
}

void EditableComboBox::onItemClicked(int index)
{
    if (index != m_currentIndex)
        setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(currentText());
}

void EditableComboBox::onDropMenuClosed()
{
    m_dropMenu = nullptr;
}

bool EditableComboBox::event(QEvent *event)
{
    Private::dropPreparedComboMenuOn(this, event);
    Private::trackEditableComboPointer(this, m_isHover, m_isPressed, event);
    return LineEdit::event(event);
}

AcrylicEditableComboBox::AcrylicEditableComboBox(QWidget *parent)
    : EditableComboBox(parent)
{
    LumoraStyleSheet::setRole(this, QStringLiteral("AcrylicEditableComboBox"));
}

CompleterMenu *AcrylicEditableComboBox::createCompleterMenu()
{
    return new AcrylicCompleterMenu(this);
}

LineEditMenu *AcrylicEditableComboBox::createContextMenu()
{
    return new AcrylicLineEditMenu(this);
}

ComboBoxMenu *AcrylicEditableComboBox::createComboMenu()
{
    return new AcrylicComboBoxMenu(this);
}

} // namespace LumoraQt

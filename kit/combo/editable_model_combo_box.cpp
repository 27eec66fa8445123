#include "kit/combo/combo_box_p.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/completer_menu.h"
#include "kit/style_sheet.h"

#include <QAction>
#include <QEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace LumoraQt {

EditableModelComboBox::EditableModelComboBox(QWidget *parent)
    : LineEdit(parent)
{
    m_dropButton = new LineEditButton(LumoraIcon::ArrowDown, this);
    LumoraStyleSheet::setRole(this, QStringLiteral("EditableModelComboBox"));
    setTextMargins(0, 0, 29, 0);
    setModel(new QStandardItemModel(this));
    m_dropButton->setFixedSize(30, 25);
    hBoxLayout()->addWidget(m_dropButton, 0, Qt::AlignRight);
    connect(m_dropButton, &QToolButton::clicked, this, &EditableModelComboBox::toggleComboMenu);
    connect(this, &QLineEdit::textChanged, this, &EditableModelComboBox::onComboTextChanged);
    connect(this, &QLineEdit::returnPressed, this, &EditableModelComboBox::onReturnPressed);
    disconnect(clearButton(), &QToolButton::clicked, this, &QLineEdit::clear);
    connect(clearButton(), &QToolButton::clicked, this, &EditableModelComboBox::onClearButtonClicked);
}

EditableModelComboBox::~EditableModelComboBox()
{
    dropModelConnections();
}

void EditableModelComboBox::dropModelConnections()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
}

void EditableModelComboBox::bindModelSignals()
{
    QAbstractItemModel *model = m_model;
    m_modelConnections = {
        connect(model, &QAbstractItemModel::rowsInserted, this, &EditableModelComboBox::onModelRowsInserted),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &EditableModelComboBox::onModelRowsRemoved),
        connect(model, &QAbstractItemModel::dataChanged, this, &EditableModelComboBox::onModelDataChanged),
        connect(model, &QAbstractItemModel::modelReset, this, &EditableModelComboBox::onModelReset),
        connect(model, &QObject::destroyed, this, [this] { setCurrentIndex(-1); }),
    };
}

void EditableModelComboBox::setModel(QAbstractItemModel *model)
{
    if (!model || model == m_model)
        return;
    dropModelConnections();
    QAbstractItemModel *old = m_model;
    m_model = model;
    if (old && old->parent() == this)
        old->deleteLater();
    bindModelSignals();
    if (m_currentIndex == -1 && !text().isEmpty())
        followTypedText();
    else if (count() == 0)
        setCurrentIndex(-1);
    else
        reselectCurrentIndex(0);
}

void EditableModelComboBox::followTypedText()
{
    const int old = m_currentIndex;
    m_currentIndex = findText(text(), Qt::MatchExactly);
    if (m_currentIndex != old)
        Q_EMIT currentIndexChanged(m_currentIndex);
}

QModelIndex EditableModelComboBox::modelIndex(int row) const
{
    return m_model ? m_model->index(row, 0) : QModelIndex();
}

int EditableModelComboBox::count() const
{
    return m_model ? m_model->rowCount() : 0;
}

bool EditableModelComboBox::isValidIndex(int row) const
{
    return m_model && row >= 0 && row < count();
}

QString EditableModelComboBox::itemText(int row) const
{
    return Private::modelComboItemText(m_model, row);
}

QIcon EditableModelComboBox::itemIcon(int row) const
{
    return Private::modelIcon(m_model, modelIndex(row));
}

QVariant EditableModelComboBox::itemData(int row, int role) const
{
    return m_model ? m_model->data(modelIndex(row), role) : QVariant();
}

void EditableModelComboBox::setItemText(int row, const QString &text)
{
    if (!isValidIndex(row))
        return;
    m_model->setData(modelIndex(row), text, Qt::EditRole);
    if (isValidIndex(row))
        m_model->setData(modelIndex(row), text, Qt::DisplayRole);
}

void EditableModelComboBox::setItemData(int row, const QVariant &value, int role)
{
    if (isValidIndex(row))
        m_model->setData(modelIndex(row), value, role);
}

void EditableModelComboBox::setItemIcon(int row, const QIcon &icon)
{
    setItemData(row, icon, Qt::DecorationRole);
}

int EditableModelComboBox::findData(const QVariant &value, int role, Qt::MatchFlags flags) const
{
    return Private::modelComboFindData(m_model, value, role, flags);
}

int EditableModelComboBox::findText(const QString &text, Qt::MatchFlags flags) const
{
    return findData(text, Qt::EditRole, flags);
}

QModelIndex EditableModelComboBox::insertItem(int index, const QString &text, const QIcon &icon,
                                              const QVariant &userData)
{
    if (!m_model)
        return {};
    const int oldCount = count();
    index = std::clamp(index, 0, oldCount);
    QModelIndex inserted;
    {
        QScopedValueRollback<bool> changing(m_isChangingModel, true);
        inserted = Private::insertModelComboItem(m_model, index, text, icon, userData);
    }
    // A refused row must not move the selection onto a row that did not change.
    if (!inserted.isValid())
        return inserted;
    if (oldCount == 0 && this->text().isEmpty()) {
        setCurrentIndex(0);
    } else if (m_currentIndex >= index) {
        ++m_currentIndex;
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
    return inserted;
}

QModelIndex EditableModelComboBox::addItem(const QString &text, const QIcon &icon, const QVariant &userData)
{
    const QModelIndex inserted = insertItem(count(), text, icon, userData);
    if (count() == 1 && this->text().isEmpty())
        setCurrentIndex(0);
    return inserted;
}

void EditableModelComboBox::addItems(const QStringList &texts)
{
    for (const QString &text : texts)
        addItem(text);
}

void EditableModelComboBox::insertItems(int index, const QStringList &texts)
{
    if (!m_model)
        return;
    const int oldCount = count();
    index = std::clamp(index, 0, oldCount);
    int inserted = 0;
    {
        QScopedValueRollback<bool> changing(m_isChangingModel, true);
        for (const QString &text : texts) {
            if (Private::insertModelComboItem(m_model, index + inserted, text, QIcon(), QVariant()).isValid())
                ++inserted;
        }
    }
    if (inserted == 0)
        return;
    if (oldCount == 0 && text().isEmpty()) {
        setCurrentIndex(0);
    } else if (m_currentIndex >= index) {
        m_currentIndex += inserted;
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
}

void EditableModelComboBox::removeItem(int row)
{
    if (!isValidIndex(row))
        return;
    bool removed = false;
    {
        QScopedValueRollback<bool> changing(m_isChangingModel, true);
        removed = m_model->removeRows(row, 1);
    }
    if (!removed)
        return;
    if (count() == 0) {
        clear();
        return;
    }
    if (row < m_currentIndex) {
        --m_currentIndex;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (row == m_currentIndex) {
        m_currentIndex = row == 0 ? 0 : row - 1;
        showCurrentRow(m_currentIndex);
    }
}

void EditableModelComboBox::clear()
{
    // Without the changing flag: the removal handler clears the selection with its signal.
    if (m_model && count() > 0)
        m_model->removeRows(0, count());
    QLineEdit::clear();
    m_currentIndex = -1;
    updatePlaceholderState(true);
}

void EditableModelComboBox::showCurrentRow(int row)
{
    const QString oldText = text();
    updatePlaceholderState(false);
    {
        const QSignalBlocker blocker(this);
        setText(itemText(row));
    }
    if (text() != oldText)
        Q_EMIT currentTextChanged(text());
    Q_EMIT currentIndexChanged(row);
}

void EditableModelComboBox::setCurrentIndex(int index)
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
    m_currentIndex = index;
    showCurrentRow(index);
}

void EditableModelComboBox::setCurrentText(const QString &text)
{
    const int index = findText(text, Qt::MatchExactly);
    if (index >= 0) {
        setCurrentIndex(index);
        return;
    }
    m_currentIndex = -1;
    setText(text);
}

void EditableModelComboBox::reselectCurrentIndex(int index)
{
    if (index < 0 || index != m_currentIndex) {
        setCurrentIndex(index);
        return;
    }
    showCurrentRow(index);
}

void EditableModelComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    QLineEdit::setPlaceholderText(text);
    updatePlaceholderState(this->text().isEmpty());
}

void EditableModelComboBox::updatePlaceholderState(bool on)
{
    if (on == m_isPlaceholderText)
        return;
    m_isPlaceholderText = on;
    setProperty("isPlaceholderText", on);
    LumoraStyleSheet::polish(this);
    Q_EMIT placeholderTextChanged(on);
}

void EditableModelComboBox::onComboTextChanged(const QString &text)
{
    updatePlaceholderState(text.isEmpty());
    const int old = m_currentIndex;
    m_currentIndex = findText(text, Qt::MatchExactly);
    Q_EMIT currentTextChanged(text);
    if (m_currentIndex != old)
        Q_EMIT currentIndexChanged(m_currentIndex);
}

void EditableModelComboBox::onReturnPressed()
{
    const QString typed = text();
    if (typed.isEmpty())
        return;
    const int index = findText(typed, Qt::MatchExactly);
    if (index >= 0) {
        setCurrentIndex(index);
        return;
    }
    addItem(typed);
    setCurrentIndex(count() - 1);
}

void EditableModelComboBox::onClearButtonClicked()
{
    QLineEdit::clear();
    if (m_currentIndex != -1) {
        m_currentIndex = -1;
        Q_EMIT currentIndexChanged(-1);
    }
}

void EditableModelComboBox::setCompleterMenu(CompleterMenu *menu)
{
    LineEdit::setCompleterMenu(menu);
    if (menu)
        connect(menu, &CompleterMenu::activated, this, &EditableModelComboBox::onCompleterActivated,
                Qt::UniqueConnection);
}

void EditableModelComboBox::onCompleterActivated(const QString &text)
{
    const int index = findText(text, Qt::MatchExactly);
    if (index >= 0)
        setCurrentIndex(index);
}

void EditableModelComboBox::onModelRowsInserted(const QModelIndex &, int first, int last)
{
    if (m_isChangingModel)
        return;
    if (m_currentIndex >= first) {
        m_currentIndex += last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex < 0 && count() > 0 && text().isEmpty()) {
        setCurrentIndex(0);
    }
}

void EditableModelComboBox::onModelRowsRemoved(const QModelIndex &, int first, int last)
{
    if (m_isChangingModel)
        return;
    if (count() == 0) {
        setCurrentIndex(-1);
    } else if (last < m_currentIndex) {
        m_currentIndex -= last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex >= first) {
        reselectCurrentIndex(std::min(first, count() - 1));
    }
}

void EditableModelComboBox::onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                               const QList<int> &roles)
{
    if (m_isChangingModel || m_currentIndex < topLeft.row() || m_currentIndex > bottomRight.row())
        return;
    if (roles.isEmpty() || roles.contains(Qt::EditRole) || roles.contains(Qt::DisplayRole))
        setText(itemText(m_currentIndex));
}

void EditableModelComboBox::onModelReset()
{
    if (m_isChangingModel)
        return;
    if (count() == 0)
        setCurrentIndex(-1);
    else if (text().isEmpty())
        reselectCurrentIndex(0);
    else
        followTypedText();
}

ComboBoxMenu *EditableModelComboBox::createComboMenu()
{
    return new ComboBoxMenu(this);
}

void EditableModelComboBox::showComboMenu()
{
    if (count() == 0)
        return;
    ComboBoxMenu *menu = createComboMenu();
    m_dropMenu = menu;
    for (int row = 0; row < count(); ++row) {
        QAction *action = menu->addAction(itemIcon(row), itemText(row));
        action->setEnabled(m_model->flags(modelIndex(row)).testFlag(Qt::ItemIsEnabled));
        connect(action, &QAction::triggered, this, [this, row] { onItemClicked(row); });
    }
    Private::prepareModelComboMenu(this, menu, m_currentIndex, m_maxVisibleItems);
    connect(menu, &RoundMenu::closedSignal, this, &EditableModelComboBox::onDropMenuClosed);
    Private::execModelComboMenu(this, menu);
}

void EditableModelComboBox::closeComboMenu()
{
    if (!m_dropMenu)
        return;
    m_dropMenu->close();
    m_dropMenu = nullptr;
}

void EditableModelComboBox::toggleComboMenu()
{
    if (m_dropMenu)
        closeComboMenu();
    else
        showComboMenu();
}

void EditableModelComboBox::onItemClicked(int index)
{
    if (index != m_currentIndex)
        setCurrentIndex(index);
    Q_EMIT activated(index);
    Q_EMIT textActivated(currentText());
}

void EditableModelComboBox::onDropMenuClosed()
{
    m_dropMenu = nullptr;
}

bool EditableModelComboBox::event(QEvent *event)
{
    Private::trackEditableComboPointer(this, m_isHover, m_isPressed, event);
    return LineEdit::event(event);
}

} // namespace LumoraQt

/*
 * Lets the user type into a line edit or pick a row of an item model, and keeps the shown text and
 * m_currentIndex in step. Typing runs through onComboTextChanged, which looks the text up and
 * moves the index. Picking a row runs through setCurrentIndex and showCurrentRow, which write the
 * row's text with signals blocked so that no lookup runs. Inserts and single removals made by the
 * box raise the changing flag in m_rows and correct the index themselves, while edits made
 * directly on the model are followed by the model signal handlers. Index -1 means no row is
 * current, though typed text may still be shown.
 */
#include "kit/combo/combo_box_p.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/completer_menu.h"
#include "kit/style_sheet.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <typeinfo>

namespace LumoraQt {

EditableModelComboBox::EditableModelComboBox(QWidget *parent)
    : LineEdit(parent)
{
    m_dropButton = new LineEditButton(LumoraIcon::ArrowDown, this);
    LumoraStyleSheet::setRole(this, QStringLiteral("EditableModelComboBox"));
    // Reserves room at the right edge so that typed text does not run under the 30 pixel wide drop
    // button.
    setTextMargins(0, 0, 29, 0);
    setModel(new QStandardItemModel(this));
    m_dropButton->setFixedSize(30, 25);
    hBoxLayout()->addWidget(m_dropButton, 0, Qt::AlignRight);
    connect(m_dropButton, &QToolButton::clicked, this, &EditableModelComboBox::toggleComboMenu);
    connect(this, &QLineEdit::textChanged, this, &EditableModelComboBox::onComboTextChanged);
    connect(this, &QLineEdit::returnPressed, this, &EditableModelComboBox::onReturnPressed);
    // Emptying the text alone could leave m_currentIndex on a row, so the clear button is moved to
    // a handler that drops the selection too.
    disconnect(clearButton(), &QToolButton::clicked, this, &QLineEdit::clear);
    connect(clearButton(), &QToolButton::clicked, this, &EditableModelComboBox::onClearButtonClicked);
}

EditableModelComboBox::~EditableModelComboBox()
{
    // The default model is a child of the box and is deleted by the QWidget destructor, after the
    // members of this class are gone. Its destroyed signal would then still run the lambda from
    // bindModelSignals on them.
    m_rows.dropConnections();
}

void EditableModelComboBox::bindModelSignals()
{
    QAbstractItemModel *model = m_rows.model();
    // The handles are stored in m_rows so that dropConnections can cut exactly these links, the
    // lambda included, when the model is replaced or the box goes away.
    m_rows.setConnections({
        connect(model, &QAbstractItemModel::rowsInserted, this, &EditableModelComboBox::onModelRowsInserted),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &EditableModelComboBox::onModelRowsRemoved),
        connect(model, &QAbstractItemModel::dataChanged, this, &EditableModelComboBox::onModelDataChanged),
        connect(model, &QAbstractItemModel::modelReset, this, &EditableModelComboBox::onModelReset),
        connect(model, &QObject::destroyed, this, [this] { setCurrentIndex(-1); }),
    });
}

void EditableModelComboBox::setModel(QAbstractItemModel *model)
{
    if (!model || model == m_rows.model())
        return;
    m_rows.replaceModel(model, this);
    bindModelSignals();
    // Text typed while no row was current survives the change of model and is looked up among the
    // new rows. In the other cases row 0 becomes current, or nothing when the model is empty.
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
    // Moves only the index and leaves the text alone, so the user keeps what was typed even when
    // no row matches and the index becomes -1.
    m_currentIndex = findText(text(), Qt::MatchExactly);
    if (m_currentIndex != old)
        Q_EMIT currentIndexChanged(m_currentIndex);
}

QModelIndex EditableModelComboBox::insertItem(int index, const QString &text, const QIcon &icon,
                                              const QVariant &userData)
{
    const int oldCount = count();
    // Takes index by reference and writes back the clamped row, so the comparison below uses the
    // row really filled. With three rows, row 2 current and index -5, the item lands in row 0 and
    // the current row becomes 3.
    const QModelIndex inserted = m_rows.insert(index, text, icon, userData);
    // A refused row must not move the selection onto a row that did not change.
    if (!inserted.isValid())
        return inserted;
    // Text already typed into an empty box is kept: the first item is then added without being
    // selected.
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
    const int oldCount = count();
    const int inserted = m_rows.insertTexts(index, texts);
    if (inserted == 0)
        return;
    if (oldCount == 0 && text().isEmpty()) {
        setCurrentIndex(0);
    } else if (m_currentIndex >= index) {
        // Shifts by the rows really added, not by texts.size(), because a model may refuse some.
        // With row 2 current, three rows added at 1 make it row 5.
        m_currentIndex += inserted;
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
}

void EditableModelComboBox::removeItem(int row)
{
    if (!isValidIndex(row))
        return;
    if (!m_rows.remove(row))
        return;
    if (count() == 0) {
        clear();
        return;
    }
    if (row < m_currentIndex) {
        --m_currentIndex;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (row == m_currentIndex) {
        // The previous row takes over, and row 0 stays 0 but now shows what used to be row 1. The
        // index is assigned directly because setCurrentIndex(0) would ignore a row that is already
        // current.
        m_currentIndex = row == 0 ? 0 : row - 1;
        showCurrentRow(m_currentIndex);
    }
}

void EditableModelComboBox::clear()
{
    // Without the changing flag: the removal handler clears the selection with its signal.
    if (m_rows.model() && count() > 0)
        m_rows.model()->removeRows(0, count());
    // Needed for typed text without a current row: the removal handler calls setCurrentIndex(-1),
    // which returns early in that case and leaves the text standing.
    QLineEdit::clear();
    m_currentIndex = -1;
    updatePlaceholderState(true);
}

void EditableModelComboBox::showCurrentRow(int row)
{
    const QString oldText = text();
    updatePlaceholderState(false);
    {
        // Without the blocker, setText would run onComboTextChanged, whose lookup can land on
        // another row with the same text. If rows 1 and 4 both read "A", picking row 4 would end
        // on row 1. Listeners to textChanged are muted as well, so the change is reported through
        // currentTextChanged once the blocker is gone.
        const QSignalBlocker blocker(this);
        setText(itemText(row));
    }
    if (text() != oldText)
        Q_EMIT currentTextChanged(text());
    Q_EMIT currentIndexChanged(row);
}

void EditableModelComboBox::setCurrentIndex(int index)
{
    // Passing -1 while no row is current stops here, so typed text is not wiped.
    if (index >= count() || index == m_currentIndex)
        return;
    if (index < 0) {
        const int old = m_currentIndex;
        m_currentIndex = -1;
        {
            // The text is emptied silently, so dropping the selection is reported by
            // currentIndexChanged(-1) and not by currentTextChanged.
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
    // Text that matches no row is still shown, as free text without a current row.
    m_currentIndex = -1;
    setText(text);
}

void EditableModelComboBox::reselectCurrentIndex(int index)
{
    // setCurrentIndex ignores the row that is already current, so that case goes straight to
    // showCurrentRow. It is needed when the number stays the same but the row behind it has
    // changed, as after a new model or a removal.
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
    // The property has to be updated before the polish, so that style rules selecting on it are
    // evaluated with the new value.
    m_isPlaceholderText = on;
    setProperty("isPlaceholderText", on);
    LumoraStyleSheet::polish(this);
    Q_EMIT placeholderTextChanged(on);
}

void EditableModelComboBox::onComboTextChanged(const QString &text)
{
    updatePlaceholderState(text.isEmpty());
    const int old = m_currentIndex;
    // Runs on each edit: with rows "red" and "green", typing "re" gives -1 and "red" gives 0. The
    // index is stored before either signal goes out, so a slot on currentTextChanged already reads
    // the new one.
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
    // addItem does not select the new row while the field holds text, so it is made current
    // explicitly. The text is already the same, which leaves currentIndexChanged as the signal to
    // go out.
    addItem(typed);
    setCurrentIndex(count() - 1);
}

void EditableModelComboBox::onClearButtonClicked()
{
    // Empties the field but keeps the rows, unlike clear(). The check below covers what
    // onComboTextChanged may leave behind: a field that was already empty sends no textChanged,
    // and a row with empty text would match the lookup.
    QLineEdit::clear();
    if (m_currentIndex != -1) {
        m_currentIndex = -1;
        Q_EMIT currentIndexChanged(-1);
    }
}

void EditableModelComboBox::setCompleterMenu(CompleterMenu *menu)
{
    LineEdit::setCompleterMenu(menu);
    // Setting the same menu twice must not deliver each activation twice. Qt::UniqueConnection
    // works for member functions but not for lambdas, so the slot has to stay a member.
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
    // insertItem and insertItems shift the index themselves after the insertion; handling the
    // signal as well would shift it twice.
    if (m_rows.isChanging())
        return;
    if (m_currentIndex >= first) {
        // With row 2 current, rows 1 to 3 inserted add 3 and make it row 5.
        m_currentIndex += last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex < 0 && count() > 0 && text().isEmpty()) {
        setCurrentIndex(0);
    }
}

void EditableModelComboBox::onModelRowsRemoved(const QModelIndex &, int first, int last)
{
    if (m_rows.isChanging())
        return;
    if (count() == 0) {
        setCurrentIndex(-1);
    } else if (last < m_currentIndex) {
        m_currentIndex -= last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex >= first) {
        // The row that moved into the gap takes over, or the last row if there is none, whereas
        // removeItem picks the previous one. With five rows and row 3 current, removing rows 2 to
        // 4 leaves two rows and selects min(2, 1) = 1.
        reselectCurrentIndex(std::min(first, count() - 1));
    }
}

void EditableModelComboBox::onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                               const QList<int> &roles)
{
    if (m_rows.isChanging() || m_currentIndex < topLeft.row() || m_currentIndex > bottomRight.row())
        return;
    // An empty role list means that any role may have changed. Signals are not blocked here, so a
    // new text passes through onComboTextChanged, which reports it and looks the index up again.
    if (roles.isEmpty() || roles.contains(Qt::EditRole) || roles.contains(Qt::DisplayRole))
        setText(itemText(m_currentIndex));
}

void EditableModelComboBox::onModelReset()
{
    // After a reset the old row number means nothing, so a non-empty text is looked up again and
    // an empty field takes row 0.
    if (m_rows.isChanging())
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
    // Only the kit's own boxes have their next menu prepared (see ComboBox::showComboMenu).
    const bool kitMenu = typeid(*this) == typeid(EditableModelComboBox);
    Private::execComboItemsMenu(this,
                                {[this] { return createComboMenu(); }, [this] { return m_rows.menuItems(); },
                                 [this](int row) { onItemClicked(row); }, kitMenu},
                                m_dropMenu, m_currentIndex, m_maxVisibleItems, [this] { onDropMenuClosed(); });
}

void EditableModelComboBox::closeComboMenu()
{
    if (!m_dropMenu)
        return;
    m_dropMenu->close();
    // toggleComboMenu reads this pointer as "menu is open", so it must be null after a close,
    // whether or not onDropMenuClosed has already run.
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
    // Picking the current row again changes nothing but still emits both activated signals. The
    // index is updated first, so currentText() below belongs to the picked row.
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
    Private::dropPreparedComboMenuOn(this, event);
    Private::trackEditableComboPointer(this, m_isHover, m_isPressed, event);
    return LineEdit::event(event);
}

} // namespace LumoraQt

/*
 * Shows one row of an item model on a push button and opens a menu to pick another. The helpers at
 * the top read and write single rows of any model, ModelComboRows wraps them with the model
 * pointer, its connections and a changing flag, and ModelComboBox adds the selection and the
 * painting. Inserts and single removals made by the box run under that flag and correct
 * m_currentIndex afterwards; edits made directly on the model arrive through the signal handlers.
 * A newly selected row is displayed by showCurrentRow, which expects m_currentIndex to be set
 * already, and a negative index brings back the placeholder.
 */
#include "kit/combo/model_combo_box.h"

#include "kit/combo/combo_box_p.h"
#include "kit/config.h"
#include "kit/edit/edit_style_p.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"

#include <QEvent>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QStandardItemModel>
#include <QStyleOptionButton>

#include <typeinfo>

namespace LumoraQt {

namespace Private {

QModelIndex insertModelComboItem(QAbstractItemModel *model, int row, const QString &text, const QIcon &icon,
                                 const QVariant &userData)
{
    if (!model)
        return {};
    // Out-of-range rows are pulled to the nearest end: in a model of three rows, -1 becomes 0 and
    // 99 becomes 3, which appends.
    row = std::clamp(row, 0, model->rowCount());
    if (auto *standard = qobject_cast<QStandardItemModel *>(model)) {
        // The item is filled before it is inserted, so slots on rowsInserted find it complete and
        // no dataChanged has to follow. The model owns the item from insertRow on.
        auto *item = new QStandardItem;
        item->setData(text, Qt::EditRole);
        item->setData(text, Qt::DisplayRole);
        if (!icon.isNull())
            item->setData(icon, Qt::DecorationRole);
        if (userData.isValid())
            item->setData(userData, Qt::UserRole);
        standard->insertRow(row, QList<QStandardItem *>{item});
        return item->index();
    }
    // Other models can only be given an empty row that is filled afterwards, so their listeners
    // see a blank row first and then a dataChanged for the values the model accepts. A refused row
    // is reported by an invalid index.
    if (!model->insertRows(row, 1))
        return {};
    const QModelIndex index = model->index(row, 0);
    model->setData(index, text, Qt::EditRole);
    model->setData(index, text, Qt::DisplayRole);
    if (!icon.isNull())
        model->setData(index, icon, Qt::DecorationRole);
    if (userData.isValid())
        model->setData(index, userData, Qt::UserRole);
    return index;
}

// Accepts decoration data stored as an icon or as a pixmap, trying the exact types before whatever
// QVariant can convert. Anything else gives a null icon.
QIcon modelIcon(QAbstractItemModel *model, const QModelIndex &index)
{
    if (!model || !index.isValid())
        return {};
    const QVariant value = model->data(index, Qt::DecorationRole);
    if (value.typeId() == QMetaType::QIcon)
        return value.value<QIcon>();
    if (value.typeId() == QMetaType::QPixmap)
        return QIcon(value.value<QPixmap>());
    if (value.canConvert<QIcon>())
        return value.value<QIcon>();
    if (value.canConvert<QPixmap>())
        return QIcon(value.value<QPixmap>());
    return {};
}

QString modelComboItemText(const QAbstractItemModel *model, int row)
{
    if (!model || row < 0 || row >= model->rowCount())
        return {};
    const QModelIndex index = model->index(row, 0);
    QVariant value = model->data(index, Qt::EditRole);
    // Only a missing edit value falls back to the display role; an edit text that is present but
    // empty is returned as it is.
    if (!value.isValid())
        value = model->data(index, Qt::DisplayRole);
    return value.toString();
}

int modelComboFindData(const QAbstractItemModel *model, const QVariant &value, int role, Qt::MatchFlags flags)
{
    // An empty model has no valid index to start the search from, so it answers -1 at once.
    if (!model || model->rowCount() == 0)
        return -1;
    // One hit is enough, so the search stops at the first match. In a flat list with the same
    // value in rows 2 and 5, the result is 2.
    const QModelIndexList hits = model->match(model->index(0, 0), role, value, 1, flags | Qt::MatchRecursive);
    return hits.isEmpty() ? -1 : hits.first().row();
}

void ModelComboRows::replaceModel(QAbstractItemModel *model, QObject *owner)
{
    // Has to come before the old model is deleted: its destroyed signal is connected to
    // setCurrentIndex(-1) and would wipe the selection made in the new model.
    dropConnections();
    QAbstractItemModel *old = m_model;
    m_model = model;
    // Ownership is judged by the parent alone, so a model handed in by a caller is deleted too if
    // the box is its parent. deleteLater keeps the old model alive until control returns to the
    // event loop, in case one of its own signals led here.
    if (old && old->parent() == owner)
        old->deleteLater();
}

void ModelComboRows::dropConnections()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}

QModelIndex ModelComboRows::index(int row) const
{
    return m_model ? m_model->index(row, 0) : QModelIndex();
}

int ModelComboRows::count() const
{
    return m_model ? m_model->rowCount() : 0;
}

bool ModelComboRows::isValidRow(int row) const
{
    return m_model && row >= 0 && row < count();
}

QString ModelComboRows::text(int row) const
{
    return modelComboItemText(m_model, row);
}

QIcon ModelComboRows::icon(int row) const
{
    return modelIcon(m_model, index(row));
}

QVariant ModelComboRows::data(int row, int role) const
{
    return m_model ? m_model->data(index(row), role) : QVariant();
}

void ModelComboRows::setText(int row, const QString &text)
{
    if (!isValidRow(row))
        return;
    m_model->setData(index(row), text, Qt::EditRole);
    // The first setData can emit dataChanged, and a slot may remove the row or the model in
    // response, so the row is checked again before the second write.
    if (isValidRow(row))
        m_model->setData(index(row), text, Qt::DisplayRole);
}

void ModelComboRows::setData(int row, const QVariant &value, int role)
{
    if (isValidRow(row))
        m_model->setData(index(row), value, role);
}

int ModelComboRows::find(const QVariant &value, int role, Qt::MatchFlags flags) const
{
    return modelComboFindData(m_model, value, role, flags);
}

// Writes the clamped row back into index, because the callers compare it with their current row to
// decide whether to shift.
QModelIndex ModelComboRows::insert(int &index, const QString &text, const QIcon &icon, const QVariant &userData)
{
    if (!m_model)
        return {};
    index = std::clamp(index, 0, count());
    // The flag covers the insertion and the setData calls that follow it, and the rollback
    // restores it on every way out. Slots that other code connected to the model still run during
    // this time, when the box has not yet shifted its index.
    QScopedValueRollback<bool> changing(m_isChanging, true);
    return insertModelComboItem(m_model, index, text, icon, userData);
}

int ModelComboRows::insertTexts(int &index, const QStringList &texts)
{
    if (!m_model)
        return 0;
    index = std::clamp(index, 0, count());
    QScopedValueRollback<bool> changing(m_isChanging, true);
    int inserted = 0;
    for (const QString &text : texts) {
        // Counting only accepted rows keeps the texts in order and without gaps. Starting at 2,
        // three texts fill rows 2, 3 and 4; if the second is refused, the third goes to row 3.
        if (insertModelComboItem(m_model, index + inserted, text, QIcon(), QVariant()).isValid())
            ++inserted;
    }
    return inserted;
}

bool ModelComboRows::remove(int row)
{
    // The row is passed on unchecked, so callers test it first, as both removeItem methods do. The
    // result is false when the model refuses the removal.
    QScopedValueRollback<bool> changing(m_isChanging, true);
    return m_model && m_model->removeRows(row, 1);
}

QList<ComboItem> ModelComboRows::menuItems() const
{
    QList<ComboItem> items;
    // Built anew from the model on each call. Rows that the model does not flag as enabled are
    // carried over as disabled, and the user data is left empty.
    for (int row = 0; row < count(); ++row)
        items.append(ComboItem{text(row), icon(row), QVariant(), m_model->flags(index(row)).testFlag(Qt::ItemIsEnabled)});
    return items;
}

} // namespace Private

ModelComboBox::ModelComboBox(QWidget *parent)
    : QPushButton(parent)
{
    m_arrowAni = new ArrowAnimation(this);
    setCursor(Qt::PointingHandCursor);
    setFont(Private::editFont());
    // Painted and measured through the stand-in of its role's sheet wherever that can stand for it.
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("ModelComboBox"));
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    // Also puts the new box into its placeholder state, since an empty model leads to
    // setCurrentIndex(-1).
    setModel(new QStandardItemModel(this));
    connect(m_arrowAni, &ArrowAnimation::yChanged, this, [this] { update(); });
    connect(this, &QPushButton::clicked, this, &ModelComboBox::toggleComboMenu);
}

ModelComboBox::~ModelComboBox()
{
    m_rows.dropConnections();
}

void ModelComboBox::bindModelSignals()
{
    QAbstractItemModel *model = m_rows.model();
    m_rows.setConnections({
        connect(model, &QAbstractItemModel::rowsInserted, this, &ModelComboBox::onModelRowsInserted),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ModelComboBox::onModelRowsRemoved),
        connect(model, &QAbstractItemModel::dataChanged, this, &ModelComboBox::onModelDataChanged),
        connect(model, &QAbstractItemModel::modelReset, this, &ModelComboBox::onModelReset),
        connect(model, &QObject::destroyed, this, [this] { setCurrentIndex(-1); }),
    });
}

void ModelComboBox::setModel(QAbstractItemModel *model)
{
    if (!model || model == m_rows.model())
        return;
    m_rows.replaceModel(model, this);
    bindModelSignals();
    if (count() == 0)
        setCurrentIndex(-1);
    else
        reselectCurrentIndex(0);
}

QModelIndex ModelComboBox::insertItem(int index, const QString &text, const QIcon &icon, const QVariant &userData)
{
    const int oldCount = count();
    const QModelIndex inserted = m_rows.insert(index, text, icon, userData);
    // A refused row must not move the selection onto a row that did not change.
    if (!inserted.isValid())
        return inserted;
    // The first row is selected automatically. Later inserts leave a box without a current row as
    // it is, since -1 is below any clamped index.
    if (oldCount == 0) {
        setCurrentIndex(0);
    } else if (m_currentIndex >= index) {
        ++m_currentIndex;
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
    return inserted;
}

QModelIndex ModelComboBox::addItem(const QString &text, const QIcon &icon, const QVariant &userData)
{
    const QModelIndex inserted = insertItem(count(), text, icon, userData);
    if (count() == 1)
        setCurrentIndex(0);
    return inserted;
}

void ModelComboBox::addItems(const QStringList &texts)
{
    for (const QString &text : texts)
        addItem(text);
}

void ModelComboBox::insertItems(int index, const QStringList &texts)
{
    const int oldCount = count();
    const int inserted = m_rows.insertTexts(index, texts);
    if (inserted == 0)
        return;
    if (oldCount == 0) {
        setCurrentIndex(0);
    } else if (m_currentIndex >= index) {
        // With row 4 current, two rows accepted at 4 move the selection to 6, so it stays on the
        // same item.
        m_currentIndex += inserted;
        Q_EMIT currentIndexChanged(m_currentIndex);
    }
}

void ModelComboBox::removeItem(int row)
{
    if (!isValidIndex(row))
        return;
    // Read before the removal, because afterwards currentText() would already return the text of
    // whichever row moved into that place.
    const QString oldText = currentText();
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
        // Assigned directly, since setCurrentIndex would return early when row 0 is removed and
        // the index stays 0.
        m_currentIndex = row == 0 ? 0 : row - 1;
        showCurrentRow(m_currentIndex, oldText);
    }
}

void ModelComboBox::clear()
{
    if (!m_rows.model())
        return;
    // Without the changing flag: the removal handler clears the selection with its signal.
    if (count() > 0)
        m_rows.model()->removeRows(0, count());
    // The removal handler has usually dropped the selection by now, so this call only applies the
    // placeholder again and sends no second signal. It still does the whole job when the model
    // kept its rows.
    setCurrentIndex(-1);
    updateCurrentIcon();
}

// Expects m_currentIndex to equal row already, because currentText() and updateCurrentIcon() read
// the member. The caller passes the previous text, which can no longer be worked out here, and
// currentTextChanged goes out only if it differs.
void ModelComboBox::showCurrentRow(int row, const QString &oldText)
{
    setPlaceholderTextProperty(false);
    setText(itemText(row));
    adjustSize();
    updateCurrentIcon();
    if (currentText() != oldText)
        Q_EMIT currentTextChanged(currentText());
    Q_EMIT currentIndexChanged(row);
}

void ModelComboBox::setCurrentIndex(int index)
{
    if (index < 0) {
        const int old = m_currentIndex;
        // Any negative value is stored as -1, so the comparisons elsewhere need to know only that
        // one.
        m_currentIndex = -1;
        setPlaceholderText(m_placeholderText);
        updateCurrentIcon();
        if (old != -1)
            Q_EMIT currentIndexChanged(-1);
        return;
    }
    if (!isValidIndex(index) || index == m_currentIndex)
        return;
    // Taken from the model and not from the button, so a placeholder does not count as text. Going
    // from no row to a row "A" compares an empty string with "A" and emits currentTextChanged.
    const QString oldText = currentText();
    m_currentIndex = index;
    showCurrentRow(index, oldText);
}

void ModelComboBox::setCurrentText(const QString &text)
{
    // Text that matches no row is ignored and the selection stays, unlike in the editable box,
    // which shows it as free text.
    const int index = findText(text, Qt::MatchExactly);
    if (index >= 0)
        setCurrentIndex(index);
}

void ModelComboBox::reselectCurrentIndex(int index)
{
    if (index < 0 || index != m_currentIndex) {
        setCurrentIndex(index);
        return;
    }
    // The number is unchanged but the row behind it may not be, so currentText() could already
    // give the new text. The button still carries the old one.
    showCurrentRow(index, text());
}

void ModelComboBox::setPlaceholderText(const QString &text)
{
    m_placeholderText = text;
    setPlaceholderTextProperty(true);
    setText(text);
}

void ModelComboBox::setPlaceholderTextProperty(bool on)
{
    if (on == m_isPlaceholderText)
        return;
    // Must be set before setProperty: isPlaceholderText is a declared property whose setter is
    // this very method, so setProperty calls back in here. The second call ends at the check above
    // only because the flag already has the new value.
    m_isPlaceholderText = on;
    setProperty("isPlaceholderText", on);
    LumoraStyleSheet::polish(this);
    update();
    Q_EMIT placeholderTextChanged(on);
}

void ModelComboBox::setIconVisible(bool on)
{
    if (on == m_iconVisible)
        return;
    m_iconVisible = on;
    updateCurrentIcon();
}

void ModelComboBox::updateCurrentIcon()
{
    // The range check covers -1 too, so a box without a current row gets a null icon.
    setIcon(m_iconVisible && isValidIndex(m_currentIndex) ? itemIcon(m_currentIndex) : QIcon());
}

void ModelComboBox::onModelRowsInserted(const QModelIndex &, int first, int last)
{
    // Rows inserted by the box are accounted for by insertItem and insertItems, which would
    // otherwise count them twice.
    if (m_rows.isChanging())
        return;
    if (m_currentIndex >= first) {
        m_currentIndex += last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex < 0 && count() > 0) {
        // Rows added directly to the model select row 0 whenever nothing is current, even if the
        // model had rows before. insertItem does this only for a model that was empty.
        setCurrentIndex(0);
    }
}

void ModelComboBox::onModelRowsRemoved(const QModelIndex &, int first, int last)
{
    if (m_rows.isChanging())
        return;
    if (count() == 0) {
        setCurrentIndex(-1);
    } else if (last < m_currentIndex) {
        m_currentIndex -= last - first + 1;
        Q_EMIT currentIndexChanged(m_currentIndex);
    } else if (m_currentIndex >= first) {
        // The row that slides into the gap becomes current, capped at the last one. If row 3 of
        // five is current and removed, the index stays 3, so reselectCurrentIndex is needed to
        // show the new content.
        reselectCurrentIndex(std::min(first, count() - 1));
    }
}

void ModelComboBox::onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QList<int> &roles)
{
    // With nothing current, -1 lies below the first changed row, so the method returns here as
    // well.
    if (m_rows.isChanging() || m_currentIndex < topLeft.row() || m_currentIndex > bottomRight.row())
        return;
    if (roles.isEmpty() || roles.contains(Qt::EditRole) || roles.contains(Qt::DisplayRole)) {
        setText(itemText(m_currentIndex));
        // Sent for a change of either text role without comparing old and new, so listeners may
        // receive the same text again.
        Q_EMIT currentTextChanged(currentText());
    }
    if (roles.isEmpty() || roles.contains(Qt::DecorationRole))
        updateCurrentIcon();
}

void ModelComboBox::onModelReset()
{
    if (m_rows.isChanging())
        return;
    // The old row number says nothing about the rows after a reset, so the selection starts over
    // at row 0.
    if (count() == 0)
        setCurrentIndex(-1);
    else
        reselectCurrentIndex(0);
}

ComboBoxMenu *ModelComboBox::createComboMenu()
{
    return new ComboBoxMenu(this);
}

void ModelComboBox::showComboMenu()
{
    if (count() == 0)
        return;
    // Only the kit's own boxes have their next menu prepared (see ComboBox::showComboMenu).
    const bool kitMenu = typeid(*this) == typeid(ModelComboBox);
    // The rows are passed as a function, so the list is taken from the model at the time of the
    // call and the box keeps no copy that could go stale.
    Private::execComboItemsMenu(this,
                                {[this] { return createComboMenu(); }, [this] { return m_rows.menuItems(); },
                                 [this](int row) { onItemClicked(row); }, kitMenu},
                                m_dropMenu, m_currentIndex, m_maxVisibleItems, [this] { onDropMenuClosed(); });
}

void ModelComboBox::closeComboMenu()
{
    if (!m_dropMenu)
        return;
    m_dropMenu->close();
    // A null pointer is what lets the next toggleComboMenu open the menu again instead of closing
    // it.
    m_dropMenu = nullptr;
}

void ModelComboBox::toggleComboMenu()
{
    if (m_dropMenu)
        closeComboMenu();
    else
        showComboMenu();
}

void ModelComboBox::onItemClicked(int index)
{
    if (index != m_currentIndex)
        setCurrentIndex(index);
    // Sent even when the current row is picked again, so a listener can react to each choice and
    // not only to changes.
    Q_EMIT activated(index);
    Q_EMIT textActivated(currentText());
}

void ModelComboBox::onDropMenuClosed()
{
    m_dropMenu = nullptr;
}

bool ModelComboBox::event(QEvent *event)
{
    Private::dropPreparedComboMenuOn(this, event);
    Private::handleComboBoxArrowEvent(this, m_arrowAni, m_isHover, m_isPressed, event);
    // Two ways to finish the event are handed over: the full QPushButton handling, and the
    // QAbstractButton one, which leaves out what QPushButton adds.
    return Private::handleDeferringStyleChange(
        this, m_layoutMarginsDue, event, [this](QEvent *each) { return QPushButton::event(each); },
        [this](QEvent *each) { return QAbstractButton::event(each); });
}

QSize ModelComboBox::sizeHint() const
{
    // When the box is styled as itself, the ordinary hint applies. Otherwise the size is measured
    // against the widget returned here, with the text and icon of this box taken from its own
    // style option.
    const QWidget *styled = LumoraStyleSheet::styledAs(this);
    if (styled == this)
        return QPushButton::sizeHint();
    // QPushButton::sizeHint is not called on this path, so the box has to make sure it is polished
    // before its option is filled and measured.
    ensurePolished();
    QStyleOptionButton option;
    initStyleOption(&option);
    return m_sharedHint.measure(this, option, styled);
}

QSize ModelComboBox::minimumSizeHint() const
{
    return Private::comboBoxButtonMinimumSize(this);
}

void ModelComboBox::paintEvent(QPaintEvent *)
{
    // The face is drawn first so that the arrow ends up on top of it. QPushButton::paintEvent is
    // not called, so these two calls paint the whole box.
    Private::paintComboBoxButtonFace(this);
    Private::paintComboBoxButtonArrow(this, m_arrowAni, m_isHover, m_isPressed);
}

void ModelComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class emits clicked from here when the release completes a click, and that signal
    // opens or closes the menu through toggleComboMenu.
    QPushButton::mouseReleaseEvent(event);
}

} // namespace LumoraQt

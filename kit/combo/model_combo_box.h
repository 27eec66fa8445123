// The combo box over the top-level rows (column 0) of any item model: its own QStandardItemModel
// by default. The current row follows the model's insertions, removals, data changes and resets.
#pragma once

#include "kit/combo/combo_box.h"
#include "kit/combo/model_combo_rows_p.h"

#include <QAbstractItemModel>
#include <QPointer>

namespace LumoraQt {

// The item text is stored under the edit and display roles, the icon under the decoration role
// and the data under the user role. Out-of-range rows are ignored; without a model (after it was
// destroyed) every query answers empty, invalid or -1. Row moves, layout and column changes are
// not followed. The model must live on the GUI thread.
class ModelComboBox : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool isPlaceholderText READ isPlaceholderText WRITE setPlaceholderTextProperty NOTIFY placeholderTextChanged)
    Q_PROPERTY(bool iconVisible READ isIconVisible WRITE setIconVisible)
    Q_PROPERTY(LumoraQt::ArrowAnimation *arrowAni READ arrowAni)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
public:
    explicit ModelComboBox(QWidget *parent = nullptr);
    // Disconnects from the model first, so a model that outlives the box never calls into it.
    ~ModelComboBox() override;

    QAbstractItemModel *model() const { return m_rows.model(); }
    // Null or the same model: nothing. The box's own model is deleted later; someone else's is
    // left alone. Row 0 becomes current, or nothing when the model is empty.
    void setModel(QAbstractItemModel *model);
    QModelIndex modelIndex(int row) const { return m_rows.index(row); }
    int count() const { return m_rows.count(); }
    bool isValidIndex(int row) const { return m_rows.isValidRow(row); }

    // The edit-role text, else the display-role text.
    QString itemText(int row) const { return m_rows.text(row); }
    QString currentText() const { return itemText(m_currentIndex); }
    QIcon itemIcon(int row) const { return m_rows.icon(row); }
    QVariant itemData(int row, int role = Qt::UserRole) const { return m_rows.data(row, role); }
    QVariant currentData(int role = Qt::UserRole) const { return itemData(m_currentIndex, role); }
    void setItemText(int row, const QString &text) { m_rows.setText(row, text); }
    void setItemData(int row, const QVariant &value, int role = Qt::UserRole) { m_rows.setData(row, value, role); }
    void setItemIcon(int row, const QIcon &icon) { m_rows.setData(row, icon, Qt::DecorationRole); }
    int findData(const QVariant &value, int role = Qt::UserRole,
                 Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const
    {
        return m_rows.find(value, role, flags);
    }
    // Searches the edit role, so a display-only model finds nothing.
    int findText(const QString &text, Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const
    {
        return m_rows.find(text, Qt::EditRole, flags);
    }

    // Each returns the new row's index; invalid without a model or when the model refuses rows.
    QModelIndex insertItem(int index, const QString &text, const QIcon &icon = QIcon(),
                           const QVariant &userData = QVariant());
    QModelIndex addItem(const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    void addItems(const QStringList &texts);
    void insertItems(int index, const QStringList &texts);
    // Removing the current row makes the previous row current (row 0 stays 0).
    void removeItem(int row);
    void clear();

    int currentIndex() const { return m_currentIndex; }
    // A negative index always re-applies the placeholder; currentIndexChanged(-1) only when a row
    // was current.
    void setCurrentIndex(int index);
    void setCurrentText(const QString &text);
    // The same row again re-reads its text and icon and reports the row once more.
    void reselectCurrentIndex(int index);

    int maxVisibleItems() const { return m_maxVisibleItems; }
    void setMaxVisibleItems(int count) { m_maxVisibleItems = count; }
    QString placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(const QString &text);
    bool isPlaceholderText() const { return m_isPlaceholderText; }
    void setPlaceholderTextProperty(bool on);
    bool isIconVisible() const { return m_iconVisible; }
    void setIconVisible(bool on);
    void updateCurrentIcon();

    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    ArrowAnimation *arrowAni() const { return m_arrowAni; }
    ComboBoxMenu *dropMenu() const { return m_dropMenu; }

    virtual ComboBoxMenu *createComboMenu();
    void showComboMenu();
    void closeComboMenu();
    void toggleComboMenu();

Q_SIGNALS:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);
    void activated(int index);
    void textActivated(const QString &text);
    void placeholderTextChanged(bool isPlaceholderText);

public:
    // QPushButton's hint, measured by the style of the widget that paints the box.
    QSize sizeHint() const override;
    // A few characters wide: a narrow form squeezes the box and its text is elided.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    void onItemClicked(int index);
    void onDropMenuClosed();

private:
    void bindModelSignals();
    void onModelRowsInserted(const QModelIndex &parent, int first, int last);
    void onModelRowsRemoved(const QModelIndex &parent, int first, int last);
    void onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void onModelReset();
    void showCurrentRow(int row, const QString &oldText);

    Private::ModelComboRows m_rows; // the model, its connections and the changing flag
    int m_currentIndex = -1;
    int m_maxVisibleItems = -1;
    QString m_placeholderText;
    bool m_isPlaceholderText = false;
    bool m_iconVisible = true;
    bool m_isHover = false;
    bool m_isPressed = false;
    bool m_layoutMarginsDue = false;
    ArrowAnimation *m_arrowAni = nullptr;
    QPointer<ComboBoxMenu> m_dropMenu;
    mutable Private::SharedPushButtonHint m_sharedHint;
};

} // namespace LumoraQt

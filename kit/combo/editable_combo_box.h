// Combo boxes the user can type into: a kit line edit with a drop button that opens the combo
// drop-down. Typed text equal to an item's text selects that item at once; Enter on a new text
// appends it as an item.
#pragma once

#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"

#include <QAbstractItemModel>
#include <QPointer>

namespace LumoraQt {

// Out-of-range indexes are ignored without a signal. items() may be changed directly (no
// signals then); reads are checked against the list's actual length.
class EditableComboBox : public LineEdit {
    Q_OBJECT
    Q_PROPERTY(bool isPlaceholderText READ isPlaceholderText WRITE setPlaceholderTextProperty NOTIFY placeholderTextChanged)
    Q_PROPERTY(LumoraQt::LineEditButton *dropButton READ dropButton)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
public:
    explicit EditableComboBox(QWidget *parent = nullptr);

    // The first item selects itself only while nothing is typed.
    void addItem(const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    void addItems(const QStringList &texts);
    void insertItem(int index, const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    void insertItems(int index, const QStringList &texts);
    void insertComboItems(int index, const QList<ComboItem> &items);
    // Removing the current item selects the one that followed it (the new last when the last
    // went); removing one below it moves the index silently.
    void removeItem(int index);
    void clear();

    // On the current item the typed text follows, with its signals.
    void setItemText(int index, const QString &text);
    void setItemIcon(int index, const QIcon &icon);
    void setItemData(int index, const QVariant &value);
    void setItemEnabled(int index, bool enabled);
    QString itemText(int index) const;
    QIcon itemIcon(int index) const;
    QVariant itemData(int index) const;
    // The typed text, which need not be an item's.
    QString currentText() const { return text(); }
    QVariant currentData() const { return itemData(m_currentIndex); }
    int currentIndex() const { return m_currentIndex; }
    int count() const { return int(m_items.size()); }
    int findText(const QString &text) const;
    int findData(const QVariant &value) const;
    QList<ComboItem> &items() { return m_items; }
    const QList<ComboItem> &items() const { return m_items; }

    // -1 with nothing current keeps typed text; any other negative index clears it silently.
    void setCurrentIndex(int index);
    void setCurrentText(const QString &text);

    int maxVisibleItems() const { return m_maxVisibleItems; }
    void setMaxVisibleItems(int count) { m_maxVisibleItems = count; }
    QString placeholderText() const { return m_placeholderText; }
    // Also the line edit's own placeholder, drawn while it is empty.
    void setPlaceholderText(const QString &text);
    bool isPlaceholderText() const { return m_isPlaceholderText; }
    void setPlaceholderTextProperty(bool on) { updatePlaceholderState(on); }

    LineEditButton *dropButton() const { return m_dropButton; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    ComboBoxMenu *dropMenu() const { return m_dropMenu; }

    virtual ComboBoxMenu *createComboMenu();
    void showComboMenu();
    void closeComboMenu();
    void toggleComboMenu();

    // A completion picked in the popup selects the item of that text.
    void setCompleterMenu(CompleterMenu *menu) override;

Q_SIGNALS:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);
    void activated(int index);
    void textActivated(const QString &text);
    void placeholderTextChanged(bool isPlaceholderText);

protected:
    bool event(QEvent *event) override;
    void updatePlaceholderState(bool on);
    void onItemClicked(int index);
    void onDropMenuClosed();
    void onCompleterActivated(const QString &text);
    void onComboTextChanged(const QString &text);
    void onReturnPressed();
    void onClearButtonClicked();

private:
    bool isValidIndex(int index) const { return index >= 0 && index < m_items.size(); }

    QList<ComboItem> m_items;
    int m_currentIndex = -1;
    int m_maxVisibleItems = -1;
    QString m_placeholderText;
    bool m_isPlaceholderText = false;
    bool m_isHover = false;
    bool m_isPressed = false;
    LineEditButton *m_dropButton = nullptr;
    QPointer<ComboBoxMenu> m_dropMenu;
};

// The editable box over the top-level rows of an item model (its own QStandardItemModel by
// default), following the model's insertions, removals, data changes and resets. Typed text is
// matched against the edit role. Out-of-range rows are ignored; without a model (after it was
// destroyed) every query answers empty, invalid or -1. The model must live on the GUI thread.
class EditableModelComboBox : public LineEdit {
    Q_OBJECT
    Q_PROPERTY(bool isPlaceholderText READ isPlaceholderText WRITE setPlaceholderTextProperty NOTIFY placeholderTextChanged)
    Q_PROPERTY(LumoraQt::LineEditButton *dropButton READ dropButton)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
public:
    explicit EditableModelComboBox(QWidget *parent = nullptr);
    // Disconnects from the model first, so a model that outlives the box never calls into it.
    ~EditableModelComboBox() override;

    QAbstractItemModel *model() const { return m_model; }
    // Null or the same model: nothing. The box's own model is deleted later. With typed text and
    // nothing current the index is looked up by that text; otherwise row 0 becomes current.
    void setModel(QAbstractItemModel *model);
    QModelIndex modelIndex(int row) const;
    int count() const;
    bool isValidIndex(int row) const;
    QString itemText(int row) const;
    QIcon itemIcon(int row) const;
    QVariant itemData(int row, int role = Qt::UserRole) const;
    QVariant currentData(int role = Qt::UserRole) const { return itemData(m_currentIndex, role); }
    // The typed text, which need not be a row's.
    QString currentText() const { return text(); }
    void setItemText(int row, const QString &text);
    void setItemData(int row, const QVariant &value, int role = Qt::UserRole);
    void setItemIcon(int row, const QIcon &icon);
    int findData(const QVariant &value, int role = Qt::UserRole,
                 Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const;
    int findText(const QString &text, Qt::MatchFlags flags = Qt::MatchExactly | Qt::MatchCaseSensitive) const;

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
    // -1 with nothing current keeps typed text; any other negative index clears it silently.
    void setCurrentIndex(int index);
    // A text no row has becomes free text: the index drops to -1 without its own signal.
    void setCurrentText(const QString &text);
    void reselectCurrentIndex(int index);

    int maxVisibleItems() const { return m_maxVisibleItems; }
    void setMaxVisibleItems(int count) { m_maxVisibleItems = count; }
    QString placeholderText() const { return m_placeholderText; }
    void setPlaceholderText(const QString &text);
    bool isPlaceholderText() const { return m_isPlaceholderText; }
    void setPlaceholderTextProperty(bool on) { updatePlaceholderState(on); }

    LineEditButton *dropButton() const { return m_dropButton; }
    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    ComboBoxMenu *dropMenu() const { return m_dropMenu; }

    virtual ComboBoxMenu *createComboMenu();
    void showComboMenu();
    void closeComboMenu();
    void toggleComboMenu();

    void setCompleterMenu(CompleterMenu *menu) override;

Q_SIGNALS:
    void currentIndexChanged(int index);
    void currentTextChanged(const QString &text);
    void activated(int index);
    void textActivated(const QString &text);
    void placeholderTextChanged(bool isPlaceholderText);

protected:
    bool event(QEvent *event) override;
    void updatePlaceholderState(bool on);
    void onItemClicked(int index);
    void onDropMenuClosed();
    void onCompleterActivated(const QString &text);
    void onComboTextChanged(const QString &text);
    void onReturnPressed();
    void onClearButtonClicked();

private:
    void bindModelSignals();
    void dropModelConnections();
    void onModelRowsInserted(const QModelIndex &parent, int first, int last);
    void onModelRowsRemoved(const QModelIndex &parent, int first, int last);
    void onModelDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void onModelReset();
    // Shows the row's text without a textChanged and reports the text (when it changed) and row.
    void showCurrentRow(int row);
    // The row of the typed text becomes current, reported when it changed.
    void followTypedText();

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_isChangingModel = false;
    int m_currentIndex = -1;
    int m_maxVisibleItems = -1;
    QString m_placeholderText;
    bool m_isPlaceholderText = false;
    bool m_isHover = false;
    bool m_isPressed = false;
    LineEditButton *m_dropButton = nullptr;
    QPointer<ComboBoxMenu> m_dropMenu;
};

// The editable box with the acrylic drop-down, completion popup and context menu.
class AcrylicEditableComboBox : public EditableComboBox {
    Q_OBJECT
public:
    explicit AcrylicEditableComboBox(QWidget *parent = nullptr);

    CompleterMenu *createCompleterMenu() override;
    LineEditMenu *createContextMenu() override;
    ComboBoxMenu *createComboMenu() override;
};

} // namespace LumoraQt

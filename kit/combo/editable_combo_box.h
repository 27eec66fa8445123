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

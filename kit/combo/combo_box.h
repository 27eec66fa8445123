// The kit's drop-down selector and the pieces every combo box of the kit shares: the item record,
// the arrow's spring animation and the drop-down menu of 33 px rows.
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QVariant>
#include <QVariantAnimation>

#include "kit/menu/menu_animation.h"
#include "kit/menu/round_menu.h"
#include "kit/style_sheet.h"

namespace LumoraQt {

struct ComboItem {
    QString text;
    QIcon icon;        // shown in the menu row only
    QVariant userData; // invalid when none was given
    bool isEnabled = true;
};

// The drop arrow's vertical offset in pixels; every animation frame lands in y.
class ArrowAnimation : public QVariantAnimation {
    Q_OBJECT
    Q_PROPERTY(double y READ y NOTIFY yChanged)
public:
    explicit ArrowAnimation(QObject *parent = nullptr);
    double y() const { return m_y; }

Q_SIGNALS:
    void yChanged(double y);

private:
    double m_y = 0.0;
};

// The drop-down of every combo box: a round menu of 33 px rows on a list named
// "comboListWidget", with the overlay scroll bar and the accent pill on the selected row.
class ComboBoxMenu : public RoundMenu {
    Q_OBJECT
public:
    explicit ComboBoxMenu(QWidget *parent = nullptr);
    // Sizes the rows for the room at pos before showing; hides RoundMenu::exec.
    void exec(const QPoint &pos, bool ani = true, MenuAnimationType aniType = MenuAnimationType::DropDown);
};

// A push button showing the current item's text that opens a fresh ComboBoxMenu on each click.
// Out-of-range indexes are ignored without a signal. items() may be changed directly (no
// signals then); every read is checked against the list's actual length, so a shrunk list
// answers empty instead of reading past its end.
class ComboBox : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(bool isPlaceholderText READ isPlaceholderText WRITE setPlaceholderTextProperty NOTIFY placeholderTextChanged)
    Q_PROPERTY(LumoraQt::ArrowAnimation *arrowAni READ arrowAni)
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isHover READ isHover)
public:
    explicit ComboBox(QWidget *parent = nullptr);

    // The first item of an empty box becomes current.
    void addItem(const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    void addItems(const QStringList &texts);
    // index is clamped to 0 .. count(); a current item at or after it moves with it.
    void insertItem(int index, const QString &text, const QIcon &icon = QIcon(), const QVariant &userData = QVariant());
    void insertItems(int index, const QStringList &texts);
    void insertComboItems(int index, const QList<ComboItem> &items);
    // Removing the current item makes the previous one current (item 0 stays 0).
    void removeItem(int index);
    void clear();

    void setItemText(int index, const QString &text);
    void setItemIcon(int index, const QIcon &icon);
    void setItemData(int index, const QVariant &value);
    void setItemEnabled(int index, bool enabled);
    QString itemText(int index) const;
    QIcon itemIcon(int index) const;
    QVariant itemData(int index) const;
    // Never the placeholder: empty with no current item.
    QString currentText() const;
    QVariant currentData() const;
    int currentIndex() const { return m_currentIndex; }
    int count() const { return int(m_items.size()); }
    int findText(const QString &text) const;
    int findData(const QVariant &value) const;
    QList<ComboItem> &items() { return m_items; }
    const QList<ComboItem> &items() const { return m_items; }

    // A negative index clears the selection; an index past the end is ignored.
    void setCurrentIndex(int index);
    // Nothing when no item has the text.
    void setCurrentText(const QString &text);

    int maxVisibleItems() const { return m_maxVisibleItems; }
    // Read when the menu opens next; 0 or less: no limit of the box's own.
    void setMaxVisibleItems(int count) { m_maxVisibleItems = count; }
    QString placeholderText() const { return m_placeholderText; }
    // Shows the text in the placeholder colour whatever is current.
    void setPlaceholderText(const QString &text);
    bool isPlaceholderText() const { return m_isPlaceholderText; }
    void setPlaceholderTextProperty(bool on);

    bool isPressed() const { return m_isPressed; }
    bool isHover() const { return m_isHover; }
    ArrowAnimation *arrowAni() const { return m_arrowAni; }
    ComboBoxMenu *dropMenu() const { return m_dropMenu; }

    // A new menu for one opening; the acrylic box returns an acrylic one.
    virtual ComboBoxMenu *createComboMenu();
    // Nothing without items.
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
    bool isValidIndex(int index) const { return index >= 0 && index < m_items.size(); }
    void showPlaceholder(const QString &oldText);
    // adjustSize(), unless the parent's layout sizes the box.
    void fitToText();

    QList<ComboItem> m_items;
    int m_currentIndex = -1;
    int m_maxVisibleItems = -1;
    QString m_placeholderText;
    bool m_isPlaceholderText = false;
    bool m_isHover = false;
    bool m_isPressed = false;
    bool m_layoutMarginsDue = false;
    ArrowAnimation *m_arrowAni = nullptr;
    QPointer<ComboBoxMenu> m_dropMenu;
    mutable Private::SharedPushButtonHint m_sharedHint;
};

} // namespace LumoraQt

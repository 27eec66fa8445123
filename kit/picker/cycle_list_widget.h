// One column of a picker: a fixed-size list of text rows whose current row always sits in the
// middle slot. With more items than visible rows the column cycles endlessly (the items are listed
// twice and the view jumps between the copies at the wrap); otherwise empty, unclickable rows pad
// it above and below.
#pragma once

#include "kit/icon.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QListWidget>
#include <QSize>
#include <QStringList>
#include <QToolButton>

namespace LumoraQt {

class SmoothScrollBar;

// The hover-only arrow of a column: paints a tinted kit icon, 10 px, or 8 px while held down.
class ScrollButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::LumoraIcon lumoraIcon READ lumoraIcon WRITE setLumoraIcon)
    Q_PROPERTY(bool isPressed READ isPressed)
public:
    explicit ScrollButton(LumoraIcon icon, QWidget *parent = nullptr);

    LumoraIcon lumoraIcon() const { return m_icon; }
    bool isPressed() const { return m_pressed; }
    // The tint the arrow is painted with in the effective theme.
    static QColor arrowColor();

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    // Repaints only when the icon changes.
    void setLumoraIcon(LumoraQt::LumoraIcon icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LumoraIcon m_icon;
    bool m_pressed = false;
};

class CycleListWidget : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(QSize itemSize READ itemSize WRITE setItemSize)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(int visibleNumber READ visibleNumber WRITE setVisibleNumber)
    Q_PROPERTY(int scrollDuration READ scrollDuration WRITE setScrollDuration)
    Q_PROPERTY(bool scrollButtonRepeatEnabled READ isScrollButtonRepeatEnabled WRITE setScrollButtonRepeatEnabled)
    Q_PROPERTY(bool cycle READ isCycle)
public:
    explicit CycleListWidget(const QStringList &items = {}, const QSize &itemSize = QSize(80, 32),
                             Qt::Alignment alignment = Qt::AlignCenter, QWidget *parent = nullptr);

    QSize itemSize() const { return m_itemSize; }
    Qt::Alignment alignment() const { return m_alignment; }
    int visibleNumber() const { return m_visibleNumber; }
    int scrollDuration() const { return m_scrollDuration; }
    bool isCycle() const { return m_cycle; }
    bool isScrollButtonRepeatEnabled() const { return m_scrollButtonRepeatEnabled; }
    // The list row of the current item (in cycle mode a row of either copy).
    int currentCycleIndex() const { return m_currentCycleIndex; }
    // The texts last passed to setItems, without copies or padding rows.
    QStringList originItems() const { return m_originItems; }
    // The arrows are built when the mouse first enters the column or when asked for here.
    ScrollButton *upButton() const;
    ScrollButton *downButton() const;
    // The smooth bar only drives the animated steps and never shows; it is built by the first
    // step or when asked for here.
    SmoothScrollBar *verticalSmoothScrollBar() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Internal steps, public so a panel can drive and inspect them.
    void setButtonsVisible(bool visible);
    // One animated step to a list row: short and linear while an arrow auto-repeats.
    void scrollWithAnimation(int index);
    // Fixed size (item width + 8) x (visible rows x item height).
    void updateGeometryForVisibleItems();
    // Appends one row per text; disabled rows carry no flags, so they can be neither clicked nor
    // made current.
    void addColumnItems(const QStringList &texts, bool disabled = false);
    void createItems(const QStringList &items);

public Q_SLOTS:
    // Rebuilds every row; the first item becomes current again (made the list's current row only
    // in the padded mode). Emits nothing.
    void setItems(const QStringList &items);
    // Ignored when unchanged or when a side is negative; otherwise rebuilds.
    void setItemSize(const QSize &size);
    void setAlignment(Qt::Alignment alignment);
    // Values below 1 become 1; a change rebuilds.
    void setVisibleNumber(int visibleNumber);
    // Negative becomes 0.
    void setScrollDuration(int durationMs);
    void setSelectedItem(const QString &text);
    void setScrollButtonRepeatEnabled(bool enabled);
    // Makes a row current without animating; in cycle mode an index near either end first jumps
    // to the same picture in the other copy. Padded columns clamp to their real rows.
    void setCurrentIndex(int index);
    void scrollDown();
    void scrollUp();
    // Animates the item into the middle slot, then emits both signals, every time. The hint is
    // ignored: the middle slot is the only place an item goes.
    void scrollToItem(QListWidgetItem *item, QAbstractItemView::ScrollHint hint = QAbstractItemView::PositionAtCenter);

Q_SIGNALS:
    void cycleCurrentItemChanged(QListWidgetItem *item);
    // Hides QListWidget's two-argument signal of the same name.
    void currentItemChanged(QListWidgetItem *item);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The list's own instant scroll that centres a row, without signals.
    void centreRowAtOnce(int row);
    void ensureScrollButtons();
    void placeScrollButtons();
    SmoothScrollBar *smoothScrollBar();
    void setBarAnimation(int durationMs, QEasingCurve::Type easing);
    QWidget *ownFocusAnchor() const;

    QSize m_itemSize;
    Qt::Alignment m_alignment;
    int m_visibleNumber = 9;
    int m_scrollDuration = 250;
    bool m_cycle = false;
    bool m_scrollButtonRepeatEnabled = false;
    QStringList m_originItems;
    int m_currentCycleIndex = 0;
    QElapsedTimer m_stepTimer;
    ScrollButton *m_upButton = nullptr;
    ScrollButton *m_downButton = nullptr;
    SmoothScrollBar *m_scrollBar = nullptr;
    // The bar's animation as last asked for, taken by a bar built later.
    int m_barAnimationMs = 250;
    QEasingCurve::Type m_barEasing = QEasingCurve::OutCubic;
};

} // namespace LumoraQt

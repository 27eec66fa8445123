// Hover tool tips in the kit's look: an event filter for plain widgets and a delegate for the
// cells of item views. Both swallow Qt's native tool tip, wait for a show delay and reuse one
// tip per window.
#pragma once

#include "kit/tooltip/tool_tip.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

class QAbstractItemView;
class QHelpEvent;
class QStyleOptionViewItem;

namespace LumoraQt {

// Only Table moves the tip clear of headers; a tree is placed like a list.
enum class ItemViewToolTipType { List = 0, Table = 1, Tree = 2 };

// Install it on the widgets it serves. The tip it creates is a child of the hovered widget's
// window, not of the filter, and is hidden rather than deleted when the pointer leaves.
class ToolTipFilter : public QObject {
    Q_OBJECT
public:
    // The parent is the widget served; its own toolTip() gives the text. A negative delay is 0.
    ToolTipFilter(QWidget *parent, int showDelay = 300, ToolTipPosition position = ToolTipPosition::Top);
    // A fixed text, shown even when a watched widget has no toolTip() of its own.
    ToolTipFilter(const QString &text, int showDelay, ToolTipPosition position, QObject *parent = nullptr);
    ToolTipFilter(const QString &text, ToolTipPosition position, QObject *parent = nullptr);

    QString text() const { return m_text; }
    ToolTipPosition position() const { return m_position; }
    int toolTipDelay() const { return m_showDelay; }
    void setToolTipDelay(int delay);
    ToolTip *toolTip() const { return m_toolTip; }
    QTimer *showTimer() { return &m_showTimer; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The tip for the widget's window: the current one when it lives there; otherwise a new one
    // that keeps the old tip's duration. May be null when createToolTip gives none.
    ToolTip *toolTipFor(QWidget *widget, const QString &text);

public Q_SLOTS:
    void hideToolTip();
    void showToolTip();

protected:
    // A live, enabled widget with a text to show.
    virtual bool canShowToolTip(QWidget *widget) const;
    virtual ToolTip *createToolTip(const QString &text, QWidget *parent) const;

private:
    QString textFor(const QWidget *widget) const;

    QString m_text;
    ToolTipPosition m_position = ToolTipPosition::Top;
    QTimer m_showTimer;
    QPointer<ToolTip> m_toolTip;
    QPointer<QWidget> m_watched;
    int m_showDelay = 300;
    bool m_entered = false;
};

class AcrylicToolTipFilter : public ToolTipFilter {
    Q_OBJECT
public:
    using ToolTipFilter::ToolTipFilter;

protected:
    ToolTip *createToolTip(const QString &text, QWidget *parent) const override;
};

// Tool tips for the cells of a view; the view's item delegate forwards its help events here.
// A child of the view. Scrolling, leaving or pressing hides the tip.
class ItemViewToolTipDelegate : public QObject {
    Q_OBJECT
public:
    // The delay is stored as given; callers pass a non-negative one.
    ItemViewToolTipDelegate(QAbstractItemView *view, int showDelay = 300,
                            ItemViewToolTipType type = ItemViewToolTipType::Table);

    int toolTipDelay() const { return m_showDelay; }
    void setToolTipDelay(int delay);
    ItemViewToolTipType toolTipType() const { return m_type; }
    int toolTipDuration() const { return m_duration; }
    // Also given to the current tip.
    void setToolTipDuration(int duration);
    ToolTip *toolTip() const { return m_toolTip; }
    QTimer *showTimer() { return &m_showTimer; }

    // True when a tool-tip event found a text and the tip is on its way; an empty text hides a
    // visible tip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index);
    QPoint calculatePosition(QAbstractItemView *view, const QRect &cellRect) const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void hideToolTip();
    void showToolTip();

private:
    QAbstractItemView *m_view = nullptr;
    // Kept from the start: while the view is being destroyed its viewport() may not be asked.
    QPointer<QWidget> m_viewport;
    ItemViewToolTipType m_type = ItemViewToolTipType::Table;
    QPointer<ToolTip> m_toolTip;
    QTimer m_showTimer;
    QString m_text;
    QPersistentModelIndex m_index;
    int m_showDelay = 300;
    int m_duration = -1;
    bool m_entered = false;
};

} // namespace LumoraQt

// The standard entry of the navigation panel: icon and text in a 36 px row, with nested entries
// below the row while expanded. Children are placed by hand, not by a layout.
#pragma once

#include "kit/navigation/navigation_widget.h"

#include <QList>

class QPropertyAnimation;

namespace LumoraQt {

class NavigationTreeWidget : public NavigationWidget {
    Q_OBJECT
    Q_PROPERTY(double arrowAngle READ arrowAngle WRITE setArrowAngle)
public:
    NavigationTreeWidget(const QIcon &icon, const QString &text, bool isSelectable, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QIcon icon() const { return m_icon; }
    bool isExpanded() const { return m_expanded; }
    double arrowAngle() const { return m_arrowAngle; }
    QList<NavigationTreeWidget *> childItems() const { return m_children; }
    NavigationTreeWidget *treeParent() const { return m_treeParent; }
    QPropertyAnimation *arrowAnimation() const { return m_arrowAnimation; }
    QPropertyAnimation *expandAnimation() const { return m_expandAnimation; }

    // Nothing for a null child or one already nested here; an index out of 0..count appends.
    void insertChild(int index, NavigationTreeWidget *child);
    void addChild(NavigationTreeWidget *child) { insertChild(-1, child); }
    // Nothing for a child that is not nested here; the removed child is left unparented and
    // alive, deleting it is the caller's business.
    void removeChild(NavigationTreeWidget *child);

    // Left indentation (28 per ancestor) and right reserve (20 with children).
    QPair<int, int> itemMargins() const;
    QRectF indicatorRect() const override;
    QSize sizeHint() const override;
    // True when selected, or when a hidden descendant is, so a collapsed branch shows its mark.
    bool canDrawIndicator() const;

public Q_SLOTS:
    void setText(const QString &text);
    void setIcon(const QIcon &icon);
    void setCompacted(bool compacted) override;
    void setExpanded(bool expanded, bool animated = false);
    void setArrowAngle(double angle);

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    // Fixes the size to the compact or expand width by the sizeHint() height.
    void updateFixedSize();
    // Places the children below the row, 4 px apart, then fixes the size.
    void relayoutChildren();

private:
    void relayoutAncestors();
    bool isItemRowHovered() const;
    void refreshRowHover();

    QIcon m_icon;
    QString m_text;
    bool m_expanded = false;
    double m_arrowAngle = 0.0;
    bool m_rowHovered = false;
    NavigationTreeWidget *m_treeParent = nullptr;
    QList<NavigationTreeWidget *> m_children;
    QPropertyAnimation *m_expandAnimation;
    QPropertyAnimation *m_arrowAnimation;
};

} // namespace LumoraQt

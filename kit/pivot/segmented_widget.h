// Segmented controls: text and icon segments on the pivot's registry with a sliding pill, and an
// icon selector of toggle buttons over a sliding accent rectangle.
#pragma once

#include "kit/pivot/pivot.h"

#include <QHash>
#include <QList>

class QButtonGroup;
class QHBoxLayout;
class QPropertyAnimation;

namespace LumoraQt {

class TransparentToggleToolButton;

class SegmentedItem : public PivotItem {
    Q_OBJECT
public:
    explicit SegmentedItem(QWidget *parent = nullptr);
    SegmentedItem(const QString &routeKey, const QString &text, QWidget *parent = nullptr);
};

class SegmentedToolItem : public PivotItem {
    Q_OBJECT
public:
    explicit SegmentedToolItem(const QIcon &icon = QIcon(), QWidget *parent = nullptr);
    SegmentedToolItem(const QString &routeKey, const QIcon &icon, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Text segments; the pill and the accent bar follow the pivot's indicator point to point.
class SegmentedWidget : public Pivot {
    Q_OBJECT
public:
    explicit SegmentedWidget(QWidget *parent = nullptr);

protected:
    PivotItem *createItem(const QString &routeKey, const QString &text) override;
    void paintEvent(QPaintEvent *event) override;
};

class SegmentedToolWidget : public SegmentedWidget {
    Q_OBJECT
public:
    explicit SegmentedToolWidget(QWidget *parent = nullptr);

    // Same refusals as the pivot's; the icon goes onto the new segment.
    PivotItem *insertItem(int index, const QString &routeKey, const QIcon &icon);
    // Appends at the number of keys, also after removals.
    PivotItem *addItem(const QString &routeKey, const QIcon &icon);

protected:
    PivotItem *createItem(const QString &routeKey, const QString &text) override;
};

// Not a pivot: 50 x 32 toggle buttons and an accent rectangle that slides between them.
class SegmentedToggleToolWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString currentItem READ currentItem WRITE setCurrentItem NOTIFY currentItemChanged)
    Q_PROPERTY(QRect selectionGeometry READ selectionGeometry WRITE setSelectionGeometry)
public:
    explicit SegmentedToggleToolWidget(QWidget *parent = nullptr);

    // Null for an empty or taken key; the index is clamped to 0..count. Never selects.
    TransparentToggleToolButton *insertItem(int index, const QString &routeKey, const QIcon &icon);
    TransparentToggleToolButton *addItem(const QString &routeKey, const QIcon &icon);
    // Removing the current segment selects the first remaining one; removing the last emits "".
    void removeItem(const QString &routeKey);

    QString currentItem() const { return m_currentRouteKey; }
    TransparentToggleToolButton *item(const QString &routeKey) const { return m_itemMap.value(routeKey); }
    bool contains(const QString &routeKey) const { return m_itemMap.contains(routeKey); }
    QStringList routeKeys() const;
    QPropertyAnimation *animation() const { return m_animation; }

    QRect selectionGeometry() const { return m_selectionGeometry; }
    // Stores a different rectangle; the animation's steps repaint.
    void setSelectionGeometry(const QRect &geometry);
    QRect computeSelectionGeometry() const;
    void updateCheckedButton();

public Q_SLOTS:
    void setCurrentItem(const QString &routeKey);

Q_SIGNALS:
    void currentItemChanged(const QString &routeKey);
    void itemClicked(const QString &routeKey);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *m_buttonGroup;
    QHBoxLayout *m_layout;
    QPropertyAnimation *m_animation;
    QList<TransparentToggleToolButton *> m_items;
    QHash<QString, TransparentToggleToolButton *> m_itemMap;
    QString m_currentRouteKey;
    QRect m_selectionGeometry;
};

} // namespace LumoraQt

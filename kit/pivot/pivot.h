// A row of mutually exclusive text items keyed by route key, with an accent underline that
// slides to the current item.
#pragma once

#include "kit/button/button.h"

#include <QHash>
#include <QRect>
#include <QRectF>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QVariantAnimation;

namespace LumoraQt {

class PivotItem : public PushButton {
    Q_OBJECT
    Q_PROPERTY(QString routeKey READ routeKey WRITE setRouteKey)
public:
    explicit PivotItem(QWidget *parent = nullptr);
    PivotItem(const QString &routeKey, const QString &text, QWidget *parent = nullptr);

    QString routeKey() const { return m_routeKey; }
    void setRouteKey(const QString &routeKey) { m_routeKey = routeKey; }

private:
    QString m_routeKey;
};

class Pivot : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString currentItem READ currentItem WRITE setCurrentItem NOTIFY currentItemChanged)
    Q_PROPERTY(QRect indicatorGeometry READ indicatorGeometry WRITE setIndicatorGeometry)
public:
    explicit Pivot(QWidget *parent = nullptr);

    // Null, creating nothing, for an empty or taken key. A negative index inserts first, one past
    // the end appends. Adding never selects.
    PivotItem *insertItem(int index, const QString &routeKey, const QString &text);
    PivotItem *addItem(const QString &routeKey, const QString &text);
    // An unknown key does nothing. Removing the current item selects the one now at its index
    // (or the last), or emits currentItemChanged("") when none is left.
    void removeItem(const QString &routeKey);

    QString currentItem() const { return m_currentRouteKey; }
    PivotItem *item(const QString &routeKey) const { return m_items.value(routeKey); }
    bool contains(const QString &routeKey) const { return m_items.contains(routeKey); }
    QList<PivotItem *> orderedItems() const;
    QStringList routeKeys() const;
    QHBoxLayout *layoutHandle() const { return m_layout; }
    QVariantAnimation *animation() const { return m_animation; }

    QRect indicatorGeometry() const { return m_indicatorGeometry; }
    // Stores without repainting; callers repaint.
    void setIndicatorGeometry(const QRect &geometry) { m_indicatorGeometry = geometry; }
    // A 16 x 3 bar centred under the current item at the bottom; null without a current item.
    QRect computeIndicatorGeometry() const;
    // While an animation runs the new place is stored only; the next step overwrites it.
    void adjustIndicatorPosition();
    // 187 ms, size kept, the point-to-point curve.
    void usePointToPointAnimation();
    bool isPointToPoint() const { return m_pointToPoint; }

public Q_SLOTS:
    // Nothing for an unknown or the current key. Placed at once the first time or while hidden,
    // else animated.
    void setCurrentItem(const QString &routeKey);

Q_SIGNALS:
    void currentItemChanged(const QString &routeKey);
    void itemClicked(const QString &routeKey);

protected:
    virtual PivotItem *createItem(const QString &routeKey, const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onAnimationValueChanged(const QVariant &value);

    QButtonGroup *m_buttonGroup;
    QHBoxLayout *m_layout;
    QHash<QString, PivotItem *> m_items;
    QString m_currentRouteKey;
    QVariantAnimation *m_animation;
    QRect m_indicatorGeometry;
    QRectF m_startRect;
    QRectF m_endRect;
    bool m_pointToPoint = false;
};

} // namespace LumoraQt

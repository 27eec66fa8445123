// Flow layouts: items left to right in rows like words in a paragraph, or in equal columns.
// Both report a height for a width, can slide their widgets to new places and can leave hidden
// widgets out entirely ("tight" packing).
#pragma once

#include <QEasingCurve>
#include <QHash>
#include <QLayout>
#include <QList>

class QParallelAnimationGroup;
class QPropertyAnimation;
class QTimer;

namespace LumoraQt {

class FlowLayout : public QLayout {
    Q_OBJECT
    Q_PROPERTY(int horizontalSpacing READ horizontalSpacing WRITE setHorizontalSpacing)
    Q_PROPERTY(int verticalSpacing READ verticalSpacing WRITE setVerticalSpacing)
    Q_PROPERTY(Qt::Alignment verticalAlignment READ verticalAlignment WRITE setVerticalAlignment)
    Q_PROPERTY(bool animationEnabled READ isAnimationEnabled WRITE setAnimationEnabled)
    Q_PROPERTY(bool tight READ isTight WRITE setTight)
public:
    // The parent, when given, is the widget whose show event lays the items out again.
    explicit FlowLayout(QWidget *parent = nullptr, bool animated = false, bool tight = false);
    explicit FlowLayout(bool animated, QWidget *parent = nullptr);
    FlowLayout(int margin, int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr,
               bool animated = false, bool tight = false);
    // Deletes the items; the widgets stay alive.
    ~FlowLayout() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Null is ignored.
    void addItem(QLayoutItem *item) override;
    Qt::Orientations expandingDirections() const override;
    // The largest item minimum plus the margins; (l + r - 1, t + b - 1) when empty.
    QSize minimumSize() const override;
    // With animation on, arms the 80 ms relayout timer, so a burst of changes makes one pass.
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    // Null outside 0 … count - 1; the caller owns the item.
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Places the items inside rect when apply is true and answers the height they need,
    // margins included. With apply false no item is touched.
    virtual int doLayout(const QRect &rect, bool apply);

    // The index is clamped to 0 … count; null is ignored.
    void insertWidget(int index, QWidget *widget);
    // The item is deleted; its widget (null when none) is handed back alive.
    QWidget *takeWidgetAt(int index);
    // Null when the layout does not hold the widget.
    QWidget *removeWidget(QWidget *widget);
    // The widgets stay alive and parented.
    void removeAllWidgets();
    // The widgets are deleted later.
    void takeAllWidgets();

    int horizontalSpacing() const { return m_horizontalSpacing; }
    int verticalSpacing() const { return m_verticalSpacing; }
    Qt::Alignment verticalAlignment() const { return m_verticalAlignment; }
    bool isAnimationEnabled() const { return m_animationEnabled; }
    bool isTight() const { return m_tight; }
    int animationDuration() const { return m_animationDuration; }
    QEasingCurve::Type animationEasing() const { return m_animationEasing; }

public Q_SLOTS:
    void setHorizontalSpacing(int spacing);
    void setVerticalSpacing(int spacing);
    // Stores AlignBottom, else AlignVCenter, else AlignTop, by what the flags contain.
    void setVerticalAlignment(Qt::Alignment alignment);
    // Turning off stops the moves but keeps the animations for the next time.
    void setAnimationEnabled(bool enabled);
    void setTight(bool tight);
    // A negative duration becomes 0; applies to the existing animations, without a relayout.
    void setAnimation(int durationMs, QEasingCurve::Type easing = QEasingCurve::Linear);

protected:
    struct Placement {
        QLayoutItem *item;
        int width;
        int height;
        int x;
    };

    // Tight packing leaves out items whose widget is not visible.
    bool shouldSkipItem(QLayoutItem *item) const;
    // The size hint grown to the minimum size.
    static QSize itemLayoutSize(QLayoutItem *item);
    int alignedItemY(QLayoutItem *item, int rowTop, int rowHeight, int itemHeight) const;
    // Moves (or, with animation, retargets) the row's items; sets changed when a target moved.
    void placeRow(const QList<Placement> &row, int rowTop, int rowHeight, bool &changed);
    // Restarts the move animations after a pass that changed a target.
    void restartAnimations(bool changed);

private:
    void setupAnimationForItem(QLayoutItem *item);
    void removeAnimationForWidget(QWidget *widget);

    QList<QLayoutItem *> m_items;
    QHash<QWidget *, QPropertyAnimation *> m_animations;
    QParallelAnimationGroup *m_animationGroup;
    QTimer *m_relayoutTimer;
    QWidget *m_watchedWidget = nullptr;
    int m_horizontalSpacing = 10;
    int m_verticalSpacing = 10;
    Qt::Alignment m_verticalAlignment = Qt::AlignTop;
    int m_animationDuration = 300;
    QEasingCurve::Type m_animationEasing = QEasingCurve::Linear;
    bool m_animationEnabled;
    bool m_tight;
};

// Equal columns: as many columns of at least the minimum width as fit, every item stretched to
// the common width (limited by the maximum, when set); only the heights come from the items.
class AdaptiveFlowLayout : public FlowLayout {
    Q_OBJECT
    Q_PROPERTY(int widgetMinimumWidth READ widgetMinimumWidth WRITE setWidgetMinimumWidth)
    Q_PROPERTY(int widgetMaximumWidth READ widgetMaximumWidth WRITE setWidgetMaximumWidth)
public:
    explicit AdaptiveFlowLayout(QWidget *parent = nullptr, bool animated = false, bool tight = false);
    explicit AdaptiveFlowLayout(bool animated, QWidget *parent = nullptr);
    AdaptiveFlowLayout(int margin, int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr,
                       bool animated = false, bool tight = false);

    int doLayout(const QRect &rect, bool apply) override;

    int widgetMinimumWidth() const { return m_widgetMinimumWidth; }
    // -1 when there is no limit.
    int widgetMaximumWidth() const { return m_widgetMaximumWidth; }

public Q_SLOTS:
    // Below 1 becomes 1.
    void setWidgetMinimumWidth(int width);
    // Below 1 becomes -1, no limit.
    void setWidgetMaximumWidth(int width);
    void clearWidgetMaximumWidth();

private:
    int m_widgetMinimumWidth = 200;
    int m_widgetMaximumWidth = -1;
};

} // namespace LumoraQt

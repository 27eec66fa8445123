// The kit's narrow, always-compact navigation column: 64 x 58 icon buttons with a caption, in a
// top, a scrolling and a bottom area, one current item and click reports.
#pragma once

#include "kit/navigation/navigation_widget.h"

#include <QHash>

class QPropertyAnimation;
class QVBoxLayout;

namespace LumoraQt {

class ScrollArea;

class NavigationBarPushButton : public NavigationWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool selectedTextVisible READ isSelectedTextVisible WRITE setSelectedTextVisible)
    Q_PROPERTY(double iconOffset READ iconOffset WRITE setIconOffset)
public:
    NavigationBarPushButton(const QIcon &icon, const QString &text, bool isSelectable,
                            const QIcon &selectedIcon = QIcon(), QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QIcon icon() const { return m_icon; }
    QIcon selectedIcon() const { return m_selectedIcon; }
    bool isSelectedTextVisible() const { return m_selectedTextVisible; }
    Q_INVOKABLE double iconOffset() const { return m_iconOffset; }
    QPropertyAnimation *iconAnimation() const { return m_iconAnimation; }
    // The colour of the theme in force; an invalid one gives the accent colour.
    QColor selectedColor() const;
    QSize sizeHint() const override { return {64, 58}; }

    Q_INVOKABLE void setText(const QString &text);
    Q_INVOKABLE void setIcon(const QIcon &icon);
    Q_INVOKABLE void setSelectedIcon(const QIcon &icon);
    Q_INVOKABLE void setSelectedTextVisible(bool visible);
    Q_INVOKABLE void setSelectedColor(const QColor &light, const QColor &dark);
    Q_INVOKABLE void setIconOffset(double offset);
    // Moves the icon 6 px down (selected) or back over 100 ms.
    Q_INVOKABLE void setSelected(bool selected) override;
    void setCompacted(bool compacted) override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QIcon m_selectedIcon;
    QString m_text;
    QColor m_lightSelectedColor;
    QColor m_darkSelectedColor;
    bool m_selectedTextVisible = true;
    double m_iconOffset = 0.0;
    QPropertyAnimation *m_iconAnimation;
};

class NavigationBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString currentRouteKey READ currentRouteKey WRITE setCurrentItem)
    Q_PROPERTY(bool selectedTextVisible READ isSelectedTextVisible WRITE setSelectedTextVisible)
public:
    explicit NavigationBar(QWidget *parent = nullptr);
    ~NavigationBar() override;

    // Null (creating nothing) for an empty or taken route key.
    NavigationBarPushButton *insertItem(int index, const QString &routeKey, const QIcon &icon, const QString &text,
                                        bool selectable = true, const QIcon &selectedIcon = QIcon(),
                                        NavigationItemPosition position = NavigationItemPosition::Top);
    NavigationBarPushButton *addItem(const QString &routeKey, const QIcon &icon, const QString &text,
                                     bool selectable = true, const QIcon &selectedIcon = QIcon(),
                                     NavigationItemPosition position = NavigationItemPosition::Top);
    // Null for a null widget, an empty or a taken route key.
    NavigationWidget *insertWidget(int index, const QString &routeKey, NavigationWidget *widget,
                                   NavigationItemPosition position = NavigationItemPosition::Top);
    NavigationWidget *addWidget(const QString &routeKey, NavigationWidget *widget,
                                NavigationItemPosition position = NavigationItemPosition::Top);
    // Removing the current item leaves none current, without a signal.
    void removeWidget(const QString &routeKey);

    NavigationWidget *widget(const QString &routeKey) const { return m_items.value(routeKey); }
    bool contains(const QString &routeKey) const { return m_items.contains(routeKey); }
    QString currentRouteKey() const { return m_currentRouteKey; }
    bool isSelectedTextVisible() const { return m_selectedTextVisible; }
    bool isIndicatorAnimationEnabled() const { return m_indicatorAnimationEnabled; }
    ScrollArea *scrollArea() const { return m_scrollArea; }

public Q_SLOTS:
    // Nothing for an empty, unknown or current key.
    void setCurrentItem(const QString &routeKey);
    void setSelectedTextVisible(bool visible);
    // Kept for callers; the bar has no travelling marker.
    void setIndicatorAnimationEnabled(bool enabled) { m_indicatorAnimationEnabled = enabled; }
    void setSelectedColor(const QColor &light, const QColor &dark);

Q_SIGNALS:
    void itemClicked(const QString &routeKey);
    void currentItemChanged(const QString &routeKey);

private:
    void initLayout();
    void insertWidgetToLayout(int index, NavigationWidget *widget, NavigationItemPosition position);
    void onWidgetClicked(NavigationWidget *widget, bool triggeredByUser);

    QVBoxLayout *m_vBoxLayout = nullptr;
    QVBoxLayout *m_topLayout = nullptr;
    QVBoxLayout *m_bottomLayout = nullptr;
    QVBoxLayout *m_scrollLayout = nullptr;
    QWidget *m_scrollWidget = nullptr;
    ScrollArea *m_scrollArea = nullptr;
    QHash<QString, NavigationWidget *> m_items;
    QString m_currentRouteKey;
    QColor m_lightSelectedColor;
    QColor m_darkSelectedColor;
    bool m_selectedTextVisible = true;
    bool m_indicatorAnimationEnabled = true;
};

} // namespace LumoraQt

// The kit's breadcrumb trail: one row of text items addressed by route key, the last one always
// current. Clicking an earlier item cuts the trail back to it; leading items that do not fit fold
// behind an ellipsis button whose menu lists them.
#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

class QIcon;
class QPainter;

namespace LumoraQt {

// Draws the icon's pixmap at the painter's device pixel ratio over rect.
void renderBreadcrumbIcon(QPainter *painter, const QIcon &icon, const QRectF &rect);

// Clickable base: hover and pressed flags; a release with any button clicks, wherever it lands.
class BreadcrumbWidget : public QWidget {
    Q_OBJECT
public:
    explicit BreadcrumbWidget(QWidget *parent = nullptr);

    bool isHover() const { return m_hover; }
    bool isPressed() const { return m_pressed; }

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    bool m_hover = false;
    bool m_pressed = false;
};

class ElideButton : public BreadcrumbWidget {
    Q_OBJECT
public:
    explicit ElideButton(QWidget *parent = nullptr);
    // Drops the hover look before a pop-up takes the mouse.
    void clearState();

protected:
    void paintEvent(QPaintEvent *event) override;
};

class BreadcrumbItem : public BreadcrumbWidget {
    Q_OBJECT
public:
    // Sized by the first font change or setSpacing call.
    BreadcrumbItem(const QString &routeKey, const QString &text, int index, QWidget *parent = nullptr);

    QString routeKey() const { return m_routeKey; }
    QString text() const { return m_text; }
    int index() const { return m_index; }
    bool isRoot() const { return m_index == 0; }
    bool isSelected() const { return m_selected; }
    int spacing() const { return m_spacing; }

    // Stores the text and measures the item: text bounds plus ceil(pixel size / 10), plus the
    // chevron area of 2 x spacing for every item but the root.
    void setText(const QString &text);
    void setSelected(bool selected);
    void setSpacing(int spacing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_routeKey;
    QString m_text;
    int m_index;
    int m_spacing = 5;
    bool m_selected = false;
};

class BreadcrumbBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
public:
    explicit BreadcrumbBar(QWidget *parent = nullptr);

    // Appends an item and makes it current; a route key already in the bar is ignored.
    void addItem(const QString &routeKey, const QString &text);
    // Does not lay the bar out again.
    void setItemText(const QString &routeKey, const QString &text);
    BreadcrumbItem *item(const QString &routeKey) const { return m_itemMap.value(routeKey); }
    BreadcrumbItem *itemAt(int index) const;
    QList<BreadcrumbItem *> items() const { return m_items; }
    QList<BreadcrumbItem *> hiddenItems() const { return m_hiddenItems; }
    ElideButton *elideButton() const { return m_elideButton; }
    int currentIndex() const { return m_currentIndex; }
    BreadcrumbItem *currentItem() const { return itemAt(m_currentIndex); }
    int count() const { return int(m_items.size()); }
    int spacing() const { return m_spacing; }
    // True when the bar is narrower than all items together.
    bool isElideVisible() const;

    // Cuts the last item off; a single item empties the bar without a signal.
    void popItem();
    // Empties the bar without a signal; the bar keeps its height.
    void clear();
    // The layout pass: folds leading items that do not fit and places the rest edge to edge.
    void updateGeometry();
    // Forgets an item already taken off the items list; it is hidden and deleted later.
    void removeItem(BreadcrumbItem *item);
    void showHiddenItemsMenu();

public Q_SLOTS:
    // Out of range or current: nothing. Otherwise every later item is removed.
    void setCurrentIndex(int index);
    void setCurrentItem(const QString &routeKey);
    void setSpacing(int spacing);

Q_SIGNALS:
    void currentItemChanged(const QString &routeKey);
    void currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QHash<QString, BreadcrumbItem *> m_itemMap;
    QList<BreadcrumbItem *> m_items;
    QList<BreadcrumbItem *> m_hiddenItems;
    ElideButton *m_elideButton = nullptr;
    int m_spacing = 10;
    int m_currentIndex = -1;
};

} // namespace LumoraQt

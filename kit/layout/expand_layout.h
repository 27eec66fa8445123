// A layout that stacks its widgets at full width, each at its own height, and makes its parent
// grow or shrink with them: a setting card that unfolds pushes the cards below it down.
#pragma once

#include <QLayout>
#include <QList>

namespace LumoraQt {

class ExpandLayout : public QLayout {
    Q_OBJECT
public:
    explicit ExpandLayout(QWidget *parent = nullptr);
    // Deletes the items; the widgets stay.
    ~ExpandLayout() override;

    // Null, and a widget an item already holds, are ignored.
    void addWidget(QWidget *widget);

    // Follows the height changes of the widgets; never consumes the event.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Null is ignored.
    void addItem(QLayoutItem *item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    // Null outside 0 … count - 1; the layout stops following the widget, the caller owns the item.
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // Places the widgets inside rect when apply is true; answers the height of widgets,
    // spacings and margins. Explicitly hidden widgets take no room.
    int doLayout(const QRect &rect, bool apply) const;

private:
    QList<QLayoutItem *> m_items;
};

} // namespace LumoraQt

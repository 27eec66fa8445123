// A vertical box layout that remembers the widgets added through it, so they can be removed or
// deleted again as a group.
#pragma once

#include <QList>
#include <QVBoxLayout>

namespace LumoraQt {

class VBoxLayout : public QVBoxLayout {
    Q_OBJECT
public:
    explicit VBoxLayout(QWidget *parent = nullptr);

    // Null is ignored; the widget is shown, and forgotten again when it is destroyed.
    void addWidget(QWidget *widget, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    void addWidgets(const QList<QWidget *> &widgets, int stretch = 0, Qt::Alignment alignment = Qt::Alignment());
    // Takes the widget out of the layout, neither hidden nor deleted.
    void removeWidget(QWidget *widget);
    // Takes the widget out, hides it at once and deletes it later.
    void deleteWidget(QWidget *widget);
    // Takes every remembered widget out; they stay alive and visible.
    void removeAllWidget();
    QList<QWidget *> widgets() const { return m_widgets; }

private:
    QList<QWidget *> m_widgets;
};

} // namespace LumoraQt

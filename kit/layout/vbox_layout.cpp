#include "kit/layout/vbox_layout.h"

#include <QWidget>

namespace LumoraQt {

VBoxLayout::VBoxLayout(QWidget *parent)
    : QVBoxLayout(parent)
{
}

void VBoxLayout::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    if (!widget)
        return;
    QBoxLayout::addWidget(widget, stretch, alignment);
    m_widgets.append(widget);
    connect(widget, &QObject::destroyed, this, [this, widget] { m_widgets.removeAll(widget); });
    widget->show();
}

void VBoxLayout::addWidgets(const QList<QWidget *> &widgets, int stretch, Qt::Alignment alignment)
{
    for (QWidget *widget : widgets)
        addWidget(widget, stretch, alignment);
}

void VBoxLayout::removeWidget(QWidget *widget)
{
    if (!widget)
        return;
    disconnect(widget, &QObject::destroyed, this, nullptr);
    QLayout::removeWidget(widget);
    m_widgets.removeAll(widget);
}

void VBoxLayout::deleteWidget(QWidget *widget)
{
    if (!widget)
        return;
    removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void VBoxLayout::removeAllWidget()
{
    for (QWidget *widget : std::as_const(m_widgets)) {
        disconnect(widget, &QObject::destroyed, this, nullptr);
        QLayout::removeWidget(widget);
    }
    m_widgets.clear();
}

} // namespace LumoraQt

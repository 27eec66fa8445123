#pragma once
// What the gallery pages of the HMI widgets share.

#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <QGridLayout>
#include <QJsonObject>
#include <QSize>
#include <QString>

namespace tmsl::gallery {

// A widget built by the real factory at a fixed size, at the top left of a grid cell.
inline HmiWidget *placed(QGridLayout *grid, int row, int column, const char *type, const QJsonObject &properties,
                         QSize size)
{
    HmiWidget *widget = buildHmiWidget(QString::fromLatin1(type), properties, grid->parentWidget(), {});
    widget->setFixedSize(size);
    grid->addWidget(widget, row, column, Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

} // namespace tmsl::gallery

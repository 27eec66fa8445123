#include "gallery_pages.h"

#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

QWidget *placeholderPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(page);
    // A type whose class this runtime does not have yet stands as a placeholder at its default
    // size; the issue that builds the class moves this page to another such type.
    if (HmiWidget *widget = buildHmiWidget(QStringLiteral("GaugeMeter"), {}, page, {}))
        row->addWidget(widget, 0, Qt::AlignTop);
    row->addStretch(1);
    page->resize(640, 240);
    return page;
}

} // namespace tmsl::gallery

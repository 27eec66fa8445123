// Stand-in until the design page's core lands its own: a point taken from the running preview is
// added through the property editor as one change that keeps the preview running.

#include "designer/properties/property_editor.h"
#include "studio/designer_page.h"

namespace tmsl {

void DesignerPage::addPointFromPreview(const QJsonObject &binding, const QString &name)
{
    keepPreviewOnce = true;
    propertyEditor->addDataPoint(binding, name, nullptr);
    keepPreviewOnce = false;
}

} // namespace tmsl

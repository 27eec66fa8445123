// The first forms and rows of the property editor that later work completes: the project and
// binding forms, the data-source and command rows and the item form's dialog actions.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_tree.h"
#include "core/text/translation.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_commit_rules.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/notice/info_bar.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVariant>

namespace tmsl {

void PropertyEditor::buildBindingForm(QFormLayout *layout)
{
    Q_UNUSED(layout);
}

void PropertyEditor::focusBindingField(const QString &key)
{
    QWidget *field = bindingFields.value(key);
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    ensureWidgetVisible(field);
}

void PropertyEditor::editModbusConnection(const QString &preferredConnection)
{
    Q_UNUSED(preferredConnection);
}

void PropertyEditor::addDataPoint(QJsonObject binding, const QString &suggestedName, CanvasItem *canvasItem)
{
    Q_UNUSED(binding);
    Q_UNUSED(suggestedName);
    Q_UNUSED(canvasItem);
}


} // namespace tmsl

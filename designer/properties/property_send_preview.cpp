// The send preview entry of the property form: the shown widget's command encoded over a copy of
// the project that reflects the current canvas, exactly as the running project would send it.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/project_logic.h"
#include "core/protocol/data_route.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/command_preview_dialog.h"
#include "designer/properties/command_preview_types.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_rows.h"
#include "designer/properties/send_preview_entry.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tmsl {

void PropertyEditor::showSendPreview()
{
    if (!item)
        return;
    const QString mode = item->propertyValue(QStringLiteral("commandMode")).toString();
    Project copy = project ? *project : Project();
    copy.widgets = currentWidgets(project, scene);
    const QJsonObject properties = item->properties;
    const QString type = item->meta ? item->meta->type : QString();

    // The running project resolves point writes choosing the Modbus parser when it connects.
    QString problem;
    const std::optional<QJsonObject> completed = resolvePointWrite(
        properties, copy.logic, copy.widgets, copy.parserType(), &problem, type, ModbusParserChoice::ChooseAtConnect);
    CommandTargetPreview target;
    if (completed) {
        target = previewCommandTarget(*completed, type, copy);
    } else {
        target.problem = problem;
        target.blocked = true;
    }

    QList<CanPreviewSource> sources;
    if (mode == u"CAN") {
        DataRoute route;
        route.linkId = target.connection;
        route.endpoint = target.endpoint;
        sources = canNames(project, copy.widgets, route).sources;
    }
    CommandInputSamples samples;
    if (type == u"PushButton" && !CommandEncoder::commandInputIds(properties).isEmpty())
        samples = inputDefaults(copy.widgets, project);

    openCommandPreview(*item, sources, target, samples, window(), completed.value_or(properties), copy.frameTemplates,
                       copy.enumTables);
}

} // namespace tmsl

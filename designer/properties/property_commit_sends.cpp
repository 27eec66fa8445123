// What a commit of a CAN send setting keeps consistent in the rest of the send: the frame-template
// fields that a send by signal does not use.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/data_route.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_rows.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tmsl {

void PropertyEditor::clearCanSignalSendFields()
{
    if (!item || !item->meta || !item->meta->prop(QStringLiteral("canId"))
        || item->properties.value(QStringLiteral("commandMode")).toString() != QLatin1String("CAN"))
        return;
    const QJsonObject properties = item->properties;
    if (!CommandEncoder::usesFrameFields(properties)
        && properties.value(QStringLiteral("sendFrameField")).toString().isEmpty())
        return;
    DataRoute route;
    route.linkId = properties.value(QStringLiteral("commandTargetId")).toString();
    route.endpoint = properties.value(QStringLiteral("commandEndpoint")).toString();
    const CanNames names = canNames(project, currentWidgets(project, scene), route);
    // Low byte set: the identifier is a raw frame somewhere on the route (or unknown).
    if (canTargetKind(names, properties.value(QStringLiteral("canId")).toString()) & 0x00FF)
        return;
    if (properties.contains(QStringLiteral("sendUseTemplateFields")))
        item->setPropertyValue(QStringLiteral("sendUseTemplateFields"), false);
    if (properties.contains(QStringLiteral("sendFrameField"))) {
        item->setPropertyValue(QStringLiteral("sendFrameField"), QString());
        if (auto *edit = qobject_cast<QLineEdit *>(rows.value(QStringLiteral("sendFrameField")).second)) {
            const QSignalBlocker blocker(edit);
            edit->clear();
        }
    }
}

} // namespace tmsl

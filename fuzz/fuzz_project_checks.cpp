// Modbus settings, logic structure, send configuration forms and rule targets of a project
// document as a file gives them.
#include "core/document/send_configuration.h"
#include "core/validation/automation_widgets.h"
#include "core/validation/logic_structure.h"
#include "core/validation/modbus_validation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>

// Passes the parts of one document straight to the separate checks. Their results are ignored, so
// the run fails only if a check crashes or trips a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The raw data is borrowed, not copied, which is fine while it is only parsed here. Broken
    // JSON ends as an empty object, and the checks then see empty arrays.
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))).object();
    const QJsonArray widgets = document.value(QLatin1String("widgets")).toArray();
    const QJsonObject logic = document.value(QLatin1String("logic")).toObject();
    QString problem;
    for (const QJsonValue &widget : widgets) {
        tmsl::validateModbus(widget.toObject(), &problem);
        tmsl::bindingFieldTypes(widget.toObject().value(QLatin1String("binding")).toObject(), QStringLiteral("w"),
                                &problem);
    }
    tmsl::editingLogicStructure(logic, &problem);
    // The output of the first conversion is fed to the opposite one, and the unconverted widgets
    // go through that direction as well.
    const QJsonArray saved = tmsl::projectSendConfiguration(widgets, true);
    tmsl::projectSendConfiguration(saved, false);
    tmsl::projectSendConfiguration(widgets, false);
    for (const QJsonValue &rule : logic.value(QLatin1String("rules")).toArray())
        tmsl::automationRuleWidgetProblem(rule.toObject(), logic, widgets, QStringLiteral("line"));
    return 0;
}

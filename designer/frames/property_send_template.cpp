// An automatic send template follows the inputs and route it was generated from; a written one
// is left alone. Lives beside the default template because the property folder may not reach it.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/default_frame_template.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/send_preview_entry.h"

#include <QJsonArray>
#include <QJsonObject>

namespace tmsl {

// Tells an automatic template from a written one by generating the default for the previous
// properties and comparing it with the current text. It must therefore be called after the
// properties have changed, with their old state passed in.
void PropertyEditor::updateDefaultFrameTemplate(const QJsonObject &previous)
{
    if (!item)
        return;
    const QJsonObject current = item->properties;
    const CommandEncoder::InputListMode mode = CommandEncoder::inputListMode(current);
    if (!CommandEncoder::usesTemplate(mode))
        return;
    const QList<CommandEncoder::CommandInput> oldInputs = CommandEncoder::commandInputs(previous);
    if (oldInputs.isEmpty() && CommandEncoder::commandInputs(current).isEmpty())
        return;
    // Widgets and samples are gathered if either the old or the new state is CAN, because both
    // defaults are generated below from the same data.
    const bool can = mode == CommandEncoder::InputListMode::Can
        || CommandEncoder::inputListMode(previous) == CommandEncoder::InputListMode::Can;
    const QJsonArray widgets = can ? currentWidgets(project, scene) : QJsonArray();
    const CommandInputSamples samples = can ? inputDefaults(widgets, project) : CommandInputSamples();
    const QString text = item->propertyValue(QStringLiteral("commandTemplate")).toString();
    const QString oldDefault =
        defaultFrameTemplate(previous, commandCanSources(project, widgets, previous), samples);
    // "{value}" counts as the placeholder only if no old input had the variable "value". With such
    // an input it may be a deliberate reference, and is then replaced only if it equals the old
    // default.
    bool valueInput = false;
    for (const CommandEncoder::CommandInput &input : oldInputs)
        valueInput = valueInput || input.variable == QLatin1String("value");
    const bool automatic = text.trimmed().isEmpty() || (text == QLatin1String("{value}") && !valueInput)
        || text == oldDefault;
    if (!automatic)
        return;
    QString newDefault = defaultFrameTemplate(current, commandCanSources(project, widgets, current), samples);
    // The template is never left empty; the placeholder written here is recognised as automatic
    // next time under the rule above.
    if (newDefault.isEmpty())
        newDefault = QStringLiteral("{value}");
    if (newDefault != text)
        item->setPropertyValue(QStringLiteral("commandTemplate"), newDefault);
}

} // namespace tmsl

// The send configuration's result: the raw or field payload choice, the properties handed back,
// the check on OK and the new input widgets asked for.

#include "core/can/can_signal.h"
#include "core/encoder/frame_template_rules.h"
#include "core/logic/project_logic.h"
#include "core/protocol/hex_frame.h"
#include "core/s7/s7_address.h"
#include "core/text/translation.h"
#include "designer/frames/frame_sequence_editor.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/properties/command_inputs_editor.h"
#include "designer/properties/frame_field_inputs_editor.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QSignalBlocker>
#include <QStackedWidget>

namespace tmsl {

namespace {

using ResultMode = CommandEncoder::InputListMode;

const QString kResultWidgetType = QStringLiteral("PushButton");

bool isSingleRegisterBitWrite(const QJsonObject &properties)
{
    return CommandEncoder::functionCode(properties.value(QStringLiteral("mbFunc")).toString()) == 6
        && CommandEncoder::modbusBit(properties) != -1;
}

} // namespace

QJsonObject FrameTemplateEditor::changes() const
{
    QJsonObject result = editedProperties;
    if (sequenceMode && sequenceEditor) {
        result.insert(FrameTemplates::SendSequence, sequenceEditor->frames());
        return result;
    }
    if (mode == ResultMode::Hex && properties.contains(FrameTemplates::SendSequence))
        result.insert(FrameTemplates::SendSequence, QJsonArray());
    if (usesMappedFields()) {
        result.insert(FrameTemplates::SendFieldsEnabled, true);
        result.insert(FrameTemplates::SendBindings, fieldInputsEditor->bindings());
        return result;
    }
    if (payloadSwitch && (payloadSwitched || properties.contains(FrameTemplates::SendFieldsEnabled)))
        result.insert(FrameTemplates::SendFieldsEnabled, false);

    const QJsonArray inputs = inputsEditor->toJson();
    const QString single = CommandEncoder::singleInputProperty(mode);
    if (single.isEmpty()) {
        const bool jsonWithoutInputs = mode == ResultMode::Json && inputs.isEmpty()
                                    && properties.value(QStringLiteral("jsonUseInputs")).toBool() != true;
        const bool nothingToClear = inputs.isEmpty() && !properties.contains(QStringLiteral("commandInputs"));
        if (!jsonWithoutInputs && !nothingToClear)
            result.insert(QStringLiteral("commandInputs"), inputs);
    } else if (!writesModbusBit() && !(inputs.isEmpty() && !properties.contains(single))) {
        const QList<CommandEncoder::CommandInput> &rows = inputsEditor->rows();
        result.insert(single, rows.isEmpty() ? QString() : rows.first().inputId);
    }
    if (mode == ResultMode::Json && (!inputs.isEmpty() || properties.contains(QStringLiteral("jsonUseInputs"))))
        result.insert(QStringLiteral("jsonUseInputs"), !inputs.isEmpty());

    if (!canSignals.isEmpty() && !hasInputs) {
        result.insert(QStringLiteral("command"), templateText());
        result.insert(QStringLiteral("commandTemplate"), QStringLiteral("{value}"));
    } else if (templateEdit) {
        result.insert(QStringLiteral("commandTemplate"), templateText());
    }
    return result;
}

QJsonObject FrameTemplateEditor::draft() const
{
    QJsonObject result = properties;
    const QJsonObject edits = changes();
    for (auto it = edits.constBegin(); it != edits.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

bool FrameTemplateEditor::usesMappedFields() const
{
    return payloadSwitch && payloadSwitch->currentItem() == FieldPayload;
}

QJsonObject FrameTemplateEditor::effectiveOverlay() const
{
    QJsonObject overlay = properties;
    for (auto it = editedProperties.constBegin(); it != editedProperties.constEnd(); ++it)
        overlay.insert(it.key(), it.value());
    const std::optional<QJsonObject> resolved
        = resolvePointWrite(overlay, project.logic, project.widgets, project.parserType(), nullptr, kResultWidgetType,
                            ModbusParserChoice::ChooseAtConnect);
    return resolved ? *resolved : overlay;
}

bool FrameTemplateEditor::writesModbusBit() const
{
    return mode == ResultMode::ModbusSingle && isSingleRegisterBitWrite(effectiveOverlay());
}

PendingCommandInputs FrameTemplateEditor::pendingInputs() const
{
    PendingCommandInputs pending;
    if (sequenceMode && sequenceEditor) {
        for (const FrameSequenceEditor::Entry &entry : sequenceEditor->entries()) {
            const PendingCommandInputs frameInputs = entry.editor->pendingInputs();
            for (auto it = frameInputs.constBegin(); it != frameInputs.constEnd(); ++it)
                pending.insert(it.key(), it.value());
        }
        return pending;
    }
    if (writesModbusBit())
        return pending;
    if (usesMappedFields())
        return fieldInputsEditor->pendingInputs();
    return inputsEditor->pendingInputs();
}

void FrameTemplateEditor::refreshFieldChoices()
{
    if (!fieldInputsEditor)
        return;
    if (sequenceEditor) {
        if (payloadRow)
            payloadRow->setVisible(!sequenceMode);
        if (sequenceMode) {
            pages->setCurrentWidget(sequenceEditor);
            return;
        }
    }
    QJsonObject props = properties;
    if (editedProperties.contains(FrameTemplates::SendId))
        props.insert(FrameTemplates::SendId, editedProperties.value(FrameTemplates::SendId));
    const std::optional<QJsonObject> settings = FrameTemplates::sendSettings(project.frameTemplates, props);
    std::optional<HexFrameConfig> config;
    if (settings)
        config = hexFrameConfig(*settings);
    fieldInputsEditor->setFormat(config, settings.value_or(QJsonObject()));
    const bool hasFields = config && !FrameTemplates::writableFields(*config).isEmpty();

    if (!payloadSwitched && !properties.contains(FrameTemplates::SendFieldsEnabled)) {
        const QString cmd = (editedProperties.contains(QStringLiteral("command"))
                                 ? editedProperties.value(QStringLiteral("command"))
                                 : properties.value(QStringLiteral("command")))
                                .toString()
                                .trimmed();
        const QString tpl = defaultTemplate.isEmpty()
                                ? properties.value(QStringLiteral("commandTemplate")).toString().trimmed()
                                : templateText().trimmed();
        QString choice = RawPayload;
        if (inputsEditor->rows().isEmpty() && cmd.isEmpty() && (tpl.isEmpty() || tpl == u"{value}") && hasFields)
            choice = FieldPayload;
        const QSignalBlocker blocker(payloadSwitch);
        payloadSwitch->setCurrentItem(choice);
    }

    const bool shown = hasFields || (usesMappedFields() && !sequenceMode);
    payloadSwitch->setVisible(shown);
    payloadLabel->setVisible(shown);
    if (QWidget *fieldsItem = payloadSwitch->item(FieldPayload))
        fieldsItem->setEnabled(hasFields);
    pages->setCurrentIndex(usesMappedFields() && !sequenceMode ? 1 : 0);
}

QLabel *FrameTemplateEditor::errorText() const
{
    return errorLabel;
}

bool FrameTemplateEditor::checkOnAccept()
{
    const QString message = firstProblem();
    errorLabel->setText(message);
    errorLabel->setVisible(!message.isEmpty());
    return message.isEmpty();
}

QString FrameTemplateEditor::firstProblem()
{
    const QJsonObject current = draft();
    QString resolveError;
    const std::optional<QJsonObject> resolved
        = resolvePointWrite(current, project.logic, project.widgets, project.parserType(), &resolveError,
                            kResultWidgetType, ModbusParserChoice::ChooseAtConnect);
    const QJsonObject effective = resolved ? *resolved : current;
    const bool bitWrite = mode == ResultMode::ModbusSingle && isSingleRegisterBitWrite(effective);
    const QJsonObject &templates = project.frameTemplates;

    if (sequenceMode && sequenceEditor) {
        if (sequenceEditor->entries().isEmpty())
            return translated("请添加至少一个发送帧模板");
    } else if (usesMappedFields()) {
        if (const QString problem = fieldInputsEditor->validate(); !problem.isEmpty())
            return problem;
    } else if (!bitWrite) {
        if (const QString problem = inputsEditor->validate(); !problem.isEmpty())
            return problem;
    }
    if (!resolveError.isEmpty())
        return resolveError;
    if (!canSignals.isEmpty() && !hasInputs && !templateText().trimmed().isEmpty()) {
        QString error;
        if (!parseAssignments(templateText(), &error) && !error.isEmpty())
            return error;
    }
    if (sequenceMode || usesMappedFields()) {
        if (const QString problem = CommandEncoder::frameFieldConfigurationProblem(effective, templates);
            !problem.isEmpty())
            return problem;
    }
    if (const CommandTargetPreview target = previewCommandTarget(effective, kResultWidgetType, project);
        !target.problem.isEmpty())
        return target.problem;
    if (mode == ResultMode::S7Single) {
        QString message;
        const std::optional<S7::Point> point = S7::point(effective.value(QStringLiteral("s7Command")).toObject(), &message);
        if (!point && !message.isEmpty())
            return message;
        if (point && point->address.area == S7::Inputs)
            return translated("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
        if (point) {
            if (const QString problem = S7::writeValueProblem(effective, point->dataType, kResultWidgetType);
                !problem.isEmpty())
                return problem;
        }
    }
    if (!sequenceMode && !usesMappedFields() && templateEdit && !hasInputs
        && !effective.value(QStringLiteral("command")).toString().trimmed().isEmpty()) {
        for (const CommandEncoder::TemplatePart &part : CommandEncoder::templateParts(templateText())) {
            if (part.isVariable && part.text != u"value" && knownVariables.contains(part.text))
                return translated("发送模板仍引用已移除的变量 %1").arg(CommandEncoder::inputToken(part.text));
        }
    }
    return {};
}

} // namespace tmsl

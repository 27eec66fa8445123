// A widget's send settings as a project file holds them: a JSON object {"widget": {...},
// "templates": {...}, "value": "..."} run through every entry of the command encoder and the send
// card's own encoder (a CAN frame never carries more than 4096 payload bytes).
#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/encoder/manual_command.h"
#include "fuzz/fuzz_check.h"

#include <QJsonDocument>

#include <cstdint>

using namespace tmsl;

// Parses the input as JSON and passes its parts to the command encoder, the frame templates and
// the manual send card. Input that is not a JSON object still runs, with empty objects and an
// empty value. Most calls are made for their own sake and their results dropped; the single
// explicit check is the CAN payload limit at the end. Each command that comes out of the encoder
// goes on into the description, route and Modbus framing calls.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // fromRawData wraps the input without copying it, so the buffer has to stay valid until the
    // parse is over.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonObject root = document.object();
    const QJsonObject widget = root.value("widget").toObject();
    const QJsonObject templates = root.value("templates").toObject();
    const QString value = root.value("value").toString();
    // Only an id missing from "inputs" counts as unknown. With {"inputs": {"a": null}}, "a" gives
    // an InputValue holding a null and "b" gives nullopt. The lambda holds root by reference, so
    // root must outlive it.
    const CommandEncoder::InputLookup lookup = [&root](const QString &id) -> std::optional<CommandEncoder::InputValue> {
        const QJsonValue input = root.value("inputs").toObject().value(id);
        if (input.isUndefined())
            return std::nullopt;
        return CommandEncoder::InputValue{input.toVariant(), id};
    };
    CommandEncoder::BinaryFrameLayout layout;
    // Braces evaluate left to right, so the first three calls get the same layout one after the
    // other, each with whatever the call before left in it.
    const QList<CommandResult> results{
        CommandEncoder::encode(widget, value, &layout, templates),
        CommandEncoder::buttonFromProperties(widget, lookup, &layout, templates),
        CommandEncoder::buttonReleaseFromProperties(widget, &layout, templates),
        CommandEncoder::switchFromProperties(widget, true, templates),
        CommandEncoder::switchFromProperties(widget, false, templates),
        CommandEncoder::selectionFromProperties(widget, {value, value}, templates),
    };
    for (const CommandResult &result : results) {
        // A refused setting has no command, and the calls below dereference it.
        if (!result.command)
            continue;
        CommandEncoder::describe(*result.command, widget.value("commandMode").toString());
        CommandEncoder::inputValuesText(*result.command, true);
        CommandEncoder::sendRouteFilter(*result.command);
        if (result.command->kind == EncodedCommand::Modbus) {
            CommandEncoder::rtuFrame(result.command->modbus);
            CommandEncoder::asciiFrame(result.command->modbus);
        }
    }
    // The text sent as the value also plays the reply, so one input reaches both sides.
    if (const auto expectation = CommandEncoder::replyExpectation(widget)) {
        expectation->match(value.toUtf8(), widget.value("encoding").toString());
        expectation->matchCanPayload(value.toUtf8());
    }
    CommandEncoder::sendRouteFilter(widget, widget.value("type").toString());
    CommandEncoder::commandInputReferences(widget);
    CommandEncoder::hasConfiguredSendRoute(widget, widget.value("type").toString());
    CommandEncoder::frameFieldConfigurationProblem(widget, templates);
    CommandEncoder::selectionOptions(widget.value("options").toArray(), widget.value("enumTable").toString(),
                                     root.value("enumTables").toObject());
    // mapInputIds edits the object it is given, so it gets a copy; the calls below still need the
    // ids as they were.
    QJsonObject renamed = widget;
    CommandEncoder::mapInputIds(renamed, [](const QString &id) -> QString { return id + QLatin1Char('x'); });
    FrameTemplates::problem(templates);
    FrameTemplates::sendFields(templates, widget);
    // Both payload modes run for every widget, but the size is checked only in CAN mode: 4096
    // bytes pass, 4097 do not.
    for (const bool exactPayload : {false, true}) {
        const CommandResult manual = ManualCommand::encode(widget, value, templates, exactPayload);
        if (manual.command && widget.value("commandMode").toString() == QLatin1String("CAN"))
            check(manual.command->canFrame.data.size() <= 4096);
    }
    return 0;
}

// A command template and its input values as an operator types them: byte 0 picks the mode and
// data types, then the template and the values separated by unit separators (0x1F).
#include "core/encoder/command_encoder.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const modes[] = {"文本", "JSON", "HEX", "CAN"};
    // Includes a name that is no data type, so the encoder also meets an unknown one. The moduli 4
    // and 8 below repeat the lengths of these tables.
    static const char *const types[] = {"uint8", "int16", "float32", "HEX字符串", "uint32", "float64", "bogus", "int8"};
    const uint8_t selector = data[0];
    const QStringList pieces
        = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split(QChar(0x1F));
    const QString templateText = pieces.value(0);
    QJsonArray rows;
    QHash<QString, CommandEncoder::InputValue> values;
    // Piece 0 is the template, so inputs are numbered from in1; pieces after the eighth value are
    // ignored.
    for (qsizetype i = 1; i < pieces.size() && i <= 8; ++i) {
        const QString id = QStringLiteral("in%1").arg(i);
        // Neighbouring inputs get different types: with selector 6, in1 takes entry 7 (int8) and
        // in2 wraps round to entry 0 (uint8).
        QJsonObject row{{"inputId", id}, {"dataType", QString::fromUtf8(types[(selector + i) % 8])}};
        if (selector & 0x40)
            row.insert("valueExpression", "value * 2");
        rows.append(row);
        values.insert(id, {pieces.at(i), QString()});
    }
    // Selector bits 0 and 1 choose the mode, 2 to 4 the widget's data type and 5 the byte order.
    // 0x2E gives HEX mode, type entry 3 and little endian.
    const QJsonObject widget{{"commandMode", QString::fromUtf8(modes[selector % 4])},
                             {"commandTemplate", templateText},
                             {"canId", "123"},
                             {"jsonUseInputs", true},
                             {"byteOrder", (selector & 0x20) ? "小端(LE)" : "大端(BE)"},
                             {"dataType", QString::fromUtf8(types[(selector >> 2) % 8])},
                             {"sendValueExpression", (selector & 0x80) ? "value + 1" : ""},
                             {"commandInputs", rows}};
    // Holds the values by reference, so they must outlive the lookup. An unknown identifier gives
    // no value rather than an empty one, which keeps a missing input apart from a blank one.
    const CommandEncoder::InputLookup lookup = [&values](const QString &id) -> std::optional<CommandEncoder::InputValue> {
        const auto it = values.constFind(id);
        return it == values.constEnd() ? std::nullopt : std::optional<CommandEncoder::InputValue>(*it);
    };
    CommandEncoder::BinaryFrameLayout layout;
    const CommandResult pressed = CommandEncoder::buttonFromProperties(widget, lookup, &layout, QJsonObject());
    // The command is optional and is described only when encoding produced one.
    if (pressed.command) {
        CommandEncoder::describe(*pressed.command, u"HEX");
        CommandEncoder::inputValuesText(*pressed.command, true);
    }
    // Encodes a single value with the same widget. Without a second piece the template text itself
    // serves as the value, so this path runs on short inputs too.
    const CommandResult single = CommandEncoder::encode(widget, pieces.value(1, templateText), &layout, QJsonObject());
    if (single.command)
        CommandEncoder::describe(*single.command, u"");
    return 0;
}

/*
 * Connects stored frame templates with the commands a widget sends. The widget's command mode
 * selects the parser kind, and a template is used only if its parser is of that kind. Hex
 * templates then limit which fields may be written, and required fields are checked against the
 * payload before the frame is built. The same field rules serve to validate stored templates,
 * where an empty string means that no problem was found.
 */
#include "core/encoder/frame_template_rules.h"

#include "core/encoder/command_encoder.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame_parser.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QHash>
#include <QSet>

namespace tmsl::FrameTemplates {

namespace {

QString widgetMode(const QJsonObject &widget)
{
    return CommandEncoder::prop(widget, QStringLiteral("commandMode"));
}

} // namespace

// Modes outside the four listed give an empty name, which matches neither parser kind, so they use
// no hex or line template.
QString sendParser(QStringView mode)
{
    switch (CommandEncoder::commandMode(mode)) {
    case CommandEncoder::CommandMode::Hex:
    case CommandEncoder::CommandMode::Can:
        return QStringLiteral("hex");
    case CommandEncoder::CommandMode::Text:
    case CommandEncoder::CommandMode::Json:
        return QStringLiteral("line");
    default:
        return {};
    }
}

bool isBinarySend(QStringView mode)
{
    return sendParser(mode) == u"hex";
}

// A template that is not found and one of the wrong kind look the same to the caller: a hex
// template chosen on a text widget is ignored without an error.
std::optional<QJsonObject> sendSettings(const QJsonObject &templates, const QJsonObject &widget)
{
    const std::optional<Entry> entry = find(templates, widget.value(SendId).toString());
    if (!entry || sendParser(widgetMode(widget)) != entry->parser)
        return std::nullopt;
    return entry->parserConfig;
}

// An empty list also stands for a mode that is not binary, an unusable template and a
// configuration that does not parse.
QList<HexField> sendFields(const QJsonObject &templates, const QJsonObject &widget)
{
    if (!isBinarySend(widgetMode(widget)))
        return {};
    const std::optional<QJsonObject> settings = sendSettings(templates, widget);
    if (!settings)
        return {};
    const std::optional<HexFrameConfig> config = hexFrameConfig(*settings);
    return config ? writableFields(*config) : QList<HexField>();
}

// Field offsets count from the end of the header, while lengthOffset counts from the start of the
// frame. With a 2-byte header, a field at offset 3 of size 2 covers frame bytes 5 and 6; a 2-byte
// checksum and a 1-byte footer bring the frame to 10 bytes, so a limit of 9 refuses the field.
bool writableField(const HexFrameConfig &config, const HexField &field)
{
    const qint64 header = config.header.size();
    const qint64 start = header + field.offset;
    const qint64 end = start + field.size;
    const qint64 limit = config.fixedLength > 0 ? config.fixedLength : config.maxFrameLength;
    if (field.name.isEmpty())
        return false;
    if (end + hexChecksumSize(config.checksum) + config.footer.size() > limit)
        return false;
    // A negative offset means that the frame has no length field.
    if (config.lengthOffset < 0)
        return true;
    // The length field must lie behind the header and may not overlap the field. A 2-byte length
    // at 4 covers bytes 4 and 5, so the field has to end by 4 or start at 6 or later. A length
    // inside the header makes every field unwritable.
    return config.lengthOffset >= header
        && (config.lengthOffset >= end || qint64(config.lengthOffset) + config.lengthSize <= start);
}

QList<HexField> writableFields(const HexFrameConfig &config)
{
    // Names are counted first, because a value given by name could not tell two equal fields
    // apart. A name used twice drops both fields, not just the second.
    QHash<QString, int> uses;
    for (const HexField &field : config.fields)
        ++uses[field.name];
    QList<HexField> fields;
    for (const HexField &field : config.fields) {
        if (uses.value(field.name) == 1 && writableField(config, field))
            fields.append(field);
    }
    return fields;
}

// A missing list gives no names. An entry that is not a string becomes an empty name, which
// sendFieldRulesProblem refuses because unnamed fields are not writable.
QStringList requiredFields(const QJsonObject &config)
{
    QStringList names;
    const QJsonArray required = config.value(SendRequired).toArray();
    for (const QJsonValue &name : required)
        names.append(name.toString());
    return names;
}

// Both error and layout are passed on to the frame builder. A missing required field stops the
// call before anything is built.
std::optional<QByteArray> buildSendFrame(const QByteArray &payload, const QJsonObject &config, QString *error,
                                         HexFrameLayout *layout)
{
    const std::optional<HexFrameConfig> parsed = hexFrameConfig(config, error);
    if (!parsed)
        return std::nullopt;
    const QStringList required = requiredFields(config);
    const qint64 header = parsed->header.size();
    for (const HexField &field : parsed->fields) {
        if (!required.contains(field.name))
            continue;
        const qint64 fieldEnd = qint64(field.offset) + field.size;
        // Only the payload's length is tested, not its content. With a 2-byte header, a 1-byte
        // length at 2 and a field at offset 1 of size 2, the field ends at 3, but 2 payload bytes
        // are enough.
        qint64 needed = fieldEnd;
        // The payload carries no length field bytes; the frame builder inserts them.
        if (parsed->lengthOffset >= 0 && parsed->lengthOffset < header + fieldEnd)
            needed -= parsed->lengthSize;
        if (payload.size() < needed) {
            if (error)
                *error = translated("必填字段 %1 缺少发送值").arg(quotedInput(field.name));
            return std::nullopt;
        }
    }
    return buildHexFrame(payload, parsed->header, parsed->footer, config, error, layout);
}

// Writes the receive pattern into payload bytes that no field has claimed. A nonzero entry in
// assigned marks a claimed byte, and positions past its end count as free.
void fillUnassignedMatchBytes(QByteArray &payload, QByteArrayView assigned, const HexFrameConfig &config)
{
    const qint64 header = config.header.size();
    for (qsizetype i = 0; i < config.matchBytes.size(); ++i) {
        const qint64 framePosition = qint64(config.matchOffset) + i;
        // Bytes of the length field are not taken from the pattern.
        if (config.lengthOffset >= 0 && framePosition >= config.lengthOffset
            && framePosition < qint64(config.lengthOffset) + config.lengthSize)
            continue;
        // With a 2-byte header, frame byte 4 is payload index 2. The length field's bytes are not
        // subtracted, so they count as part of the payload here.
        const qint64 position = framePosition - header;
        // Match bytes in the header or past the payload's end are skipped; the payload is not
        // extended for them.
        if (position < 0 || position >= payload.size() || (position < assigned.size() && assigned.at(position) != 0))
            continue;
        payload[position] = config.matchBytes.at(i);
    }
}

// Returns a text only when the configuration parses and the frame does not fully match its
// pattern. Without match bytes there is nothing to compare.
QString sendMatchNotice(const QByteArray &frame, const QJsonObject &config)
{
    if (config.value(QLatin1String("matchBytes")).toString().isEmpty())
        return {};
    const std::optional<HexFrameConfig> parsed = hexFrameConfig(config);
    if (!parsed || matchHexFrame(frame, *parsed) == HexFrameMatch::Complete)
        return {};
    return translated("发送内容与接收模板的命令字不同（从字节 %1 开始，接收匹配 %2）。")
        .arg(QString::number(parsed->matchOffset), toHexString(parsed->matchBytes, true));
}

// Reports the first problem found and stops there.
QString problem(const QJsonObject &templates)
{
    QSet<QString> names;
    for (auto it = templates.constBegin(); it != templates.constEnd(); ++it) {
        const std::optional<Entry> entry = find(templates, it.key());
        // Trimming applies only to the test for emptiness. Duplicates are compared exactly, so two
        // names that differ in a trailing blank both pass.
        if (!entry || it.key().trimmed().isEmpty() || entry->name.trimmed().isEmpty() || names.contains(entry->name))
            return translated("帧格式模板的名称不能为空或重复");
        names.insert(entry->name);
        // Read from the raw JSON, because the entry holds an object and can no longer show that
        // the stored value had another type.
        const QJsonValue config = it->toObject().value(QLatin1String("parserConfig"));
        if ((entry->parser != u"hex" && entry->parser != u"line") || !config.isObject())
            return translated("帧格式模板 %1 的解析模式或配置无效").arg(quotedInput(entry->name));
        QString error;
        // The parser is created only to learn whether it accepts the configuration, and is dropped
        // at once.
        if (!createParser(entry->parser, entry->parserConfig, &error))
            return translated("帧格式模板 %1 · %2").arg(quotedInput(entry->name), error);
        const QString rules = sendFieldRulesProblem(LinkParser::Format{entry->parser, entry->parserConfig});
        if (!rules.isEmpty())
            return translated("帧格式模板 %1 · %2").arg(quotedInput(entry->name), rules);
    }
    return {};
}

// Absent or empty defaults are fine. Others are tested by building a frame from them, so the
// result is whatever error that build reports.
QString defaultValuesProblem(const LinkParser::Format &format)
{
    if (!format.config.contains(SendDefaults))
        return {};
    const QJsonValue defaults = format.config.value(SendDefaults);
    if (format.parser != u"hex" || !defaults.isObject())
        return translated("HEX 模板的发送默认值必须是按字段名设置的对象");
    if (defaults.toObject().isEmpty())
        return {};
    return CommandEncoder::frameFromTemplateDefaults(format.config).error;
}

// Checks the required fields first and then the defaults, so a bad required list hides any problem
// with the defaults.
QString sendFieldRulesProblem(const LinkParser::Format &format)
{
    if (!format.config.contains(SendRequired))
        return defaultValuesProblem(format);
    const QJsonValue required = format.config.value(SendRequired);
    if (format.parser != u"hex" || !required.isArray())
        return translated("发送必填项必须是 HEX 模板的字段列表");
    QString error;
    const std::optional<HexFrameConfig> config = hexFrameConfig(format.config, &error);
    if (!config)
        return error;
    QSet<QString> writable;
    for (const HexField &field : writableFields(*config))
        writable.insert(field.name);
    for (const QString &name : requiredFields(format.config)) {
        // Each accepted name is taken out of the set, so one test covers unknown, unwritable and
        // repeated names: for id, id the second removal finds nothing.
        if (!writable.remove(name))
            return translated("必填字段 %1 不存在、不可写或重复").arg(quotedInput(name));
    }
    return defaultValuesProblem(format);
}

} // namespace tmsl::FrameTemplates

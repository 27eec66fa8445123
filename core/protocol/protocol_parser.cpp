/*
 * Turns a mode name and its JSON configuration into a parser. The line and HEX modes read and
 * check the configuration first and give null when that fails, with error passed on to the reader;
 * the Modbus modes take only field names and the request log and so refuse no configuration. The
 * last valid line configuration is remembered per thread, failures are not.
 */
#include "core/protocol/protocol_parser.h"

#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QJsonArray>
#include <QJsonValue>

#include <optional>
#include <utility>

namespace tmsl {

namespace {

QStringList fieldNames(const QJsonObject &config)
{
    QStringList names;
    // An entry that is not text gives an empty name instead of being skipped, so later names keep
    // their positions; a missing list gives no names.
    for (const QJsonValue &value : config.value(QLatin1String("fields")).toArray())
        names.append(value.toString());
    return names;
}

std::optional<LineFrameConfig> lineConfig(const QJsonObject &config, QString *error)
{
    // A card configures each link it makes with the very same object, which compares equal at
    // once: the last valid reading is kept (per thread, as parsers may be made on any).
    thread_local std::optional<std::pair<QJsonObject, LineFrameConfig>> lastValid;
    if (lastValid && lastValid->first == config)
        return lastValid->second;
    // error may be null; the caller then learns of the failure only from the empty result.
    const auto fail = [error](const char *text) -> std::optional<LineFrameConfig> {
        if (error)
            *error = translated(text);
        return std::nullopt;
    };
    LineFrameConfig line;
    const QJsonValue separator = config.value(QLatin1String("separator"));
    if (separator.isString()) {
        if (separator.toString().isEmpty())
            return fail("行分隔符不能为空");
        line.separator = separator.toString();
    }
    const QJsonValue terminator = config.value(QLatin1String("terminator"));
    if (!terminator.isUndefined()) {
        if (!terminator.isString() || terminator.toString().isEmpty())
            return fail("行结束符不能为空");
        line.terminator = terminator.toString();
    }
    const QJsonValue kvSeparator = config.value(QLatin1String("kvSeparator"));
    // Only an absent key keeps the default. A value that is not text reads as an empty string and
    // goes through the same list test.
    if (!kvSeparator.isUndefined()) {
        line.kvSeparator = kvSeparator.toString();
        if (!LineOptions::kvSeparators().contains(line.kvSeparator))
            return fail("键值分隔符只能是 = 或 :");
    }
    const QJsonValue encoding = config.value(QLatin1String("encoding"));
    if (!encoding.isUndefined()) {
        // Lower case first, so that "ASCII" is stored as "ascii", the form the terminator test
        // below compares.
        line.encoding = encoding.toString().toLower();
        if (!LineOptions::encodings().contains(line.encoding))
            return fail("编码只能是 utf-8、gbk 或 ascii");
    }
    // Comes after both keys are read, as it needs their final values, defaults included.
    if (line.encoding == u"ascii" && !isAscii(line.terminator))
        return fail("ASCII 行结束符只能包含 ASCII 字符");
    // Reached only when the checks above have passed, so a bad configuration is read again and
    // reports its error each time.
    lastValid.emplace(config, line);
    return line;
}

} // namespace

std::unique_ptr<Parser> createParser(const QString &mode, const QJsonObject &config, QString *error,
                                     std::shared_ptr<ModbusRequests> requests)
{
    if (mode == u"line") {
        auto line = lineConfig(config, error);
        if (!line)
            return nullptr;
        return std::make_unique<LineParser>(std::move(*line), 65536);
    }
    if (mode == u"hex") {
        auto format = hexFrameConfig(config, error);
        if (!format)
            return nullptr;
        return std::make_unique<HexFrameParser>(std::move(*format));
    }
    if (mode == LinkParser::HexGroup) {
        auto variants = hexFrameVariants(config, error);
        if (!variants)
            return nullptr;
        return std::make_unique<HexFrameGroupParser>(std::move(*variants));
    }
    if (mode == u"modbus")
        return std::make_unique<ModbusRtuParser>(fieldNames(config), std::move(requests));
    if (mode == u"modbus_tcp")
        return std::make_unique<ModbusTcpParser>(fieldNames(config), std::move(requests));
    if (mode == u"modbus_ascii")
        return std::make_unique<ModbusAsciiParser>(fieldNames(config), std::move(requests));
    if (error)
        *error = translated("未知解析模式: %1").arg(quotedInput(mode));
    return nullptr;
}

} // namespace tmsl

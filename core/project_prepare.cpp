/*
 * Decides whether a project document is acceptable and brings its widget tree into projected form.
 * The checks run in a fixed order and stop at the first failure: head fields, canvas, serial
 * settings, frame templates, the features each format version permits, then logic. The version
 * checks look at the projected widgets, so the projection has to come before them. This code
 * writes to the document only in its last step, after every check has passed.
 */
#include "core/project_prepare.h"

#include "core/data_points.h"
#include "core/format_version.h"
#include "core/logic_structure.h"
#include "core/s7_address.h"
#include "core/translation.h"
#include "core/widget_tree.h"

#include <QSet>

namespace tmsl {

namespace {

const QStringList &knownVersions()
{
    static const QStringList versions{QStringLiteral("1.0"), QStringLiteral("1.1"), QStringLiteral("1.2"),
                                      QStringLiteral("1.3"), QStringLiteral("1.4"), QStringLiteral("1.5")};
    return versions;
}

// Returns false so that a caller can report and leave in one statement. A null error drops the
// message.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool checkCanvas(const QJsonObject &document, QString *error)
{
    const auto canvasIt = document.constFind(QLatin1String("canvas"));
    if (canvasIt == document.constEnd())
        return true;
    if (!canvasIt->isObject())
        return fail(error, translated("画布配置必须是对象"));
    const QJsonObject canvas = canvasIt->toObject();
    struct Limit {
        const char *key;
        double maximum;
    };
    // Each key is optional, but a present one must be a whole number from 1 to its maximum: a
    // gridSize of 1000 passes, while 0 or 1001 is refused.
    for (const Limit &limit : {Limit{"width", 9999}, Limit{"height", 9999}, Limit{"gridSize", 1000}}) {
        const QString key = QString::fromLatin1(limit.key);
        const auto it = canvas.constFind(key);
        if (it == canvas.constEnd())
            continue;
        if (!isStrictInt(*it) || it->toDouble() < 1 || it->toDouble() > limit.maximum)
            return fail(error, translated("无效画布参数: %1").arg(key));
    }
    return true;
}

bool checkGroups(const QJsonObject &logic, QString *error)
{
    const auto it = logic.constFind(QLatin1String("dataPointGroups"));
    if (it == logic.constEnd())
        return true;
    if (!it->isArray())
        return fail(error, translated("工程分类名单必须是字符串列表"));
    QSet<QString> seen;
    for (const QJsonValue &group : it->toArray()) {
        // An element that is not text reads as an empty string and is refused as blank. Names are
        // trimmed before the comparison, so "A" and " A" count as duplicates.
        const QString name = group.toString().trimmed();
        if (name.isEmpty() || seen.contains(name))
            return fail(error, translated("分类名称不能为空或重复"));
        seen.insert(name);
    }
    return true;
}

} // namespace

bool prepareProject(QJsonObject &document, QString *error, bool, ValidationMode mode)
{
    // Editing mode adds type checks on head fields, serial settings and logic structure; the
    // remaining checks apply in every mode.
    const bool editing = mode == ValidationMode::Editing;

    // Document head.
    if (editing && !fieldsHaveType(document, QJsonValue::String, {u"version", u"icon"}, QStringLiteral("QDSN"), error))
        return false;
    // The fallback applies to a missing version and also to one that is not text, so both read as
    // 1.0.
    const QString version = document.value(QLatin1String("version")).toString(QStringLiteral("1.0"));
    if (!knownVersions().contains(version))
        return fail(error, translated("不支持的项目版本"));
    // A key that holds null counts as present and is refused, while an absent key passes. The same
    // pattern guards the other optional sections.
    if (document.contains(QLatin1String("appName")) && !document.value(QLatin1String("appName")).isString())
        return fail(error, translated("应用名称必须是文本"));
    if (document.contains(QLatin1String("bitProfiles")) && !document.value(QLatin1String("bitProfiles")).isObject())
        return fail(error, translated("bitProfiles 必须是对象"));
    if (!checkCanvas(document, error))
        return false;
    if (document.contains(QLatin1String("serial"))) {
        if (!document.value(QLatin1String("serial")).isObject())
            return fail(error, translated("串口配置必须是对象"));
        if (editing) {
            // The fields are checked by JSON type only: text for the parity and parser, numbers
            // for the rates and bit counts, an object for the parser's configuration.
            const QJsonObject serial = document.value(QLatin1String("serial")).toObject();
            const QString label = QStringLiteral("serial");
            if (!fieldsHaveType(serial, QJsonValue::String, {u"parity", u"parser"}, label, error)
                || !fieldsHaveType(serial, QJsonValue::Double, {u"baudRate", u"dataBits", u"stopBits"}, label, error)
                || !fieldsHaveType(serial, QJsonValue::Object, {u"parserConfig"}, label, error))
                return false;
        }
    }
    if (document.contains(QLatin1String("frameTemplates")) && !document.value(QLatin1String("frameTemplates")).isObject())
        return fail(error, translated("帧格式模板列表必须是对象"));
    const QJsonObject frameTemplates = document.value(QLatin1String("frameTemplates")).toObject();

    // Widget tree.
    QJsonArray prepared = document.value(QLatin1String("widgets")).toArray();
    // Anything but an array stays the empty array from above. It then equals what the final
    // comparison reads, so nothing is written back for it.
    if (document.value(QLatin1String("widgets")).isArray())
        prepared = projectSendConfiguration(prepared, false);

    // Version levels that the document's features need.
    const bool oldFormat = version == u"1.0" || version == u"1.1";
    // Version 1.0 may not use S7, whereas 1.1 may; routing is refused for both.
    if (version == u"1.0" && S7::usesS7(prepared))
        return fail(error, translated("S7 工程需要使用 1.1 格式"));
    if (oldFormat && usesRouting(prepared))
        return fail(error, translated("多通道配置需要使用 1.2 格式"));
    if (document.contains(QLatin1String("enumTables")) && !document.value(QLatin1String("enumTables")).isObject())
        return fail(error, translated("工程枚举表必须是对象"));
    const QJsonObject enumTables = document.value(QLatin1String("enumTables")).toObject();
    // Taken before the type of "logic" is checked: a value that is not an object counts as empty
    // in the feature checks and is refused further down.
    const QJsonObject logicObject = document.value(QLatin1String("logic")).toObject();
    // The 1.5 check precedes the 1.4 one, so a 1.3 document that uses features of both is told the
    // higher version it needs.
    if (version != u"1.5" && usesV15Features(prepared, logicObject))
        return fail(error, translated("此工程需要使用 QDSN 1.5 格式"));
    // A table that is present but empty does not require 1.4; a single entry does.
    if (version != u"1.5" && version != u"1.4" && (!enumTables.isEmpty() || usesV14Features(prepared, logicObject)))
        return fail(error, translated("此工程需要使用 QDSN 1.4 格式"));

    // Logic.
    if (document.contains(QLatin1String("logic")) && !document.value(QLatin1String("logic")).isObject())
        return fail(error, translated("工程数据与报警配置必须是对象"));
    const QJsonObject logic = document.value(QLatin1String("logic")).toObject();
    // Versions 1.0 to 1.2 may carry "logic" and "frameTemplates" keys as long as both objects are
    // empty.
    if (oldFormat || version == u"1.2") {
        if (!logic.isEmpty() || !frameTemplates.isEmpty() || usesV13Features(prepared))
            return fail(error, translated("此工程需要使用 QDSN 1.3 格式"));
        if (hasNewCanConfiguration(prepared))
            return fail(error, translated("CAN 发送初值或 ZLG 自定义时序需要使用 1.3 格式"));
    }
    // Runs in both modes, so blank or repeated group names are refused even where the structure
    // check that follows is skipped.
    if (!checkGroups(logic, error))
        return false;
    if (editing && !editingLogicStructure(logic, error))
        return false;

    // Write back only what changed, so an absent "widgets" stays absent.
    if (document.value(QLatin1String("widgets")).toArray() != prepared)
        document.insert(QStringLiteral("widgets"), prepared);
    return true;
}

} // namespace tmsl

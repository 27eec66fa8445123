/*
 * Takes a project document held as JSON through one ordered run of checks and rewrites, and either
 * accepts it or gives back a single message. Data flows from the document head through the frame
 * templates and receive defaults to the widget tree, then to the logic, and last to the references
 * between widgets, data points and cards. A Run value carries what the earlier steps found to the
 * helpers that check bindings. Rewrites are made on a local copy of the widget tree that is stored
 * back at the very end, so an early return needs no undo. The order matters: the feature tests
 * judge the tree after the S7 migration, and the reference checks judge it after the input ids are
 * migrated.
 */
#include "core/validation/project_prepare.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_records.h"
#include "core/catalog/widget_tree.h"
#include "core/document/format_version.h"
#include "core/document/route_resolution.h"
#include "core/document/safe_path_name.h"
#include "core/document/s7_migration.h"
#include "core/document/s7_widgets.h"
#include "core/encoder/frame_template_rules.h"
#include "core/logic/bit_profiles.h"
#include "core/logic/can_binding.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/protocol/protocol_parser.h"
#include "core/s7/s7_address.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"
#include "core/text/vocabulary.h"
#include "core/validation/automation_widgets.h"
#include "core/validation/logic_structure.h"
#include "core/validation/modbus_validation.h"
#include "core/validation/route_validation.h"
#include "core/validation/widget_configuration_issues.h"
#include "core/validation/widget_validation.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace tmsl {

namespace {

// The list is built on the first call and then shared by reference. Versions are matched as exact
// text, so "1.50" or "1.5 " is unknown.
const QStringList &knownVersions()
{
    static const QStringList versions{QStringLiteral("1.0"), QStringLiteral("1.1"), QStringLiteral("1.2"),
                                      QStringLiteral("1.3"), QStringLiteral("1.4"), QStringLiteral("1.5")};
    return versions;
}


// Only members that are present are judged: a missing canvas or a missing size passes, and no
// default is filled in.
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
    // The limits themselves are allowed: a gridSize of 1 or 1000 passes, while 0 and 1001 are
    // refused.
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

// Names are compared after trimming and with case, so "Pump" and " Pump " are duplicates while
// "Pump" and "pump" are two names. The stored text itself is not trimmed.
bool checkGroups(const QJsonObject &logic, QString *error)
{
    const auto it = logic.constFind(QLatin1String("dataPointGroups"));
    if (it == logic.constEnd())
        return true;
    if (!it->isArray())
        return fail(error, translated("工程分类名单必须是字符串列表"));
    QSet<QString> seen;
    for (const QJsonValue &group : it->toArray()) {
        // toString() gives empty text for an entry that is not a string, so a number in the list
        // is refused by the same test as a blank name.
        const QString name = group.toString().trimmed();
        if (name.isEmpty() || seen.contains(name))
            return fail(error, translated("分类名称不能为空或重复"));
        seen.insert(name);
    }
    return true;
}

// A table name must already be trimmed, unlike a group name, which is trimmed only for the
// comparison.
bool checkEnumTables(const QJsonObject &enumTables, QString *error)
{
    for (auto it = enumTables.constBegin(); it != enumTables.constEnd(); ++it) {
        const QString name = it.key();
        if (name.isEmpty() || name != name.trimmed() || !it->isString())
            return fail(error, translated("枚举表需要有效的名称和映射文本"));
        QString problem;
        // The parsed pairs are dropped; the call is made only for the problem text it may leave.
        parseValueText(it->toString(), &problem);
        if (!problem.isEmpty())
            return failOwned(error, name, problem);
    }
    return true;
}

// parseMode: the binding's "parseMode" as text.
bool canCheck(const QJsonObject &binding, const QString &parseMode, const QString &label, QString *error)
{
    if (parseMode != ParseMode::CanSignal)
        return true;
    QString problem;
    // Only success counts here, the prefix itself is not kept. On failure the label, a widget id
    // or a point name, tells the user whose binding is meant.
    if (canBindingPrefix(binding, &problem))
        return true;
    return failOwned(error, label, problem);
}

// Reads the flat records, so it costs no walk of the tree, but it is right only while the records
// match the tree. Types are compared as exact text.
QSet<QString> recordIdsOfType(const QList<WidgetRecord> &records, QStringView type)
{
    QSet<QString> ids;
    for (const WidgetRecord &record : records) {
        if (record.type == type)
            ids.insert(record.id);
    }
    return ids;
}

// Walks the widget JSON itself, for the callers that have no current records: the S7 migration and
// the editing form. A widget without an id would add the empty string to the set.
QSet<QString> idsOfTypes(const QJsonArray &widgets, std::initializer_list<QStringView> types)
{
    QSet<QString> ids;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        const QString type = widget.value(QLatin1String("type")).toString();
        for (const QStringView wanted : types) {
            if (type == wanted) {
                ids.insert(widget.value(QLatin1String("id")).toString());
                break;
            }
        }
        return true;
    });
    return ids;
}

// The working values of one run that the late steps share.
struct Run {
    // A pasted fragment may name points or cards that it does not bring along, so unknown names
    // are let through when this is set.
    bool paste = false;
    ValidationMode mode = ValidationMode::Load;
    // The parser name of the resolved receive format, not the raw "serial" member.
    QString defaultParser;
    QJsonObject logic;
    QJsonObject enumTables;
    // Filled only once the logic has passed its check. A bindingCheck made earlier would find it
    // empty and report each bound point as missing.
    QSet<QString> pointNames;
};

// parseMode: the binding's "parseMode" as text.
bool bindingCheck(const Run &run, const QJsonObject &binding, const QString &parseMode, const QString &id, int curve,
                  QString *error)
{
    // The CAN fields lie in the binding itself, so they are checked in a paste as well.
    if (!canCheck(binding, parseMode, id, error))
        return false;
    if (parseMode != ParseMode::DataPoint)
        return true;
    const QString key = binding.value(QLatin1String("key")).toString();
    // An empty key means that no point has been chosen yet, which is allowed.
    if (key.isEmpty() || run.pointNames.contains(key) || run.paste)
        return true;
    // curve counts from 0 and a negative value stands for the widget's own binding. The message
    // counts from 1: curve 0 is reported as curve 1.
    const QString owner = curve < 0 ? id : translated("%1 的曲线 %2").arg(quotedInput(id), QString::number(curve + 1));
    return fail(error, translated("%1 绑定的数据点不存在：%2").arg(owner, quotedInput(key)));
}

// Device data points are checked as if a display were bound to each of them; probeRecords gets the
// records widgetRecords would read from the probes. The resolver and the point index built here
// serve the route check after it.
bool appendPointProbes(const Run &run, const QJsonArray &prepared, QJsonArray &probes, QList<WidgetRecord> &probeRecords,
                       std::optional<RouteResolver> &resolver, std::optional<DataPointIndex> &points, QString *error)
{
    const bool strict = run.mode == ValidationMode::Strict;
    const QJsonArray pointList = run.logic.value(QLatin1String("points")).toArray();
    for (qsizetype row = 0; row < pointList.size(); ++row) {
        const QJsonObject point = pointList.at(row).toObject();
        // Project parameters and points with an expression are passed over, so no probe is made
        // for them. An expression of blanks only counts as none.
        if (isProjectParameter(point) || !point.value(QLatin1String("expression")).toString().trimmed().isEmpty())
            continue;
        const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        const QString name = point.value(QLatin1String("name")).toString();
        if (!canCheck(binding, binding.value(QLatin1String("parseMode")).toString(), name, error))
            return false;
        if (strict && !run.paste) {
            // Both helpers are built at most once, and only when a first device point needs them.
            // The index is usually there already, from the strict logic check.
            if (!resolver)
                resolver.emplace(prepared, run.defaultParser);
            if (!points)
                points.emplace(run.logic);
            // readingBinding takes the row in the stored "points" array. The loop therefore counts
            // over the full array, and skipped points still use up their number.
            const QString problem =
                dataPointSourceProblem(points->readingBinding(row), *resolver, ModbusParserChoice::ChooseAtConnect);
            if (!problem.isEmpty())
                return fail(error, translated("数据点 %1 · %2").arg(quotedInput(name), problem));
        }
        // The id is derived from the point's name, so a later message that quotes the probe's id
        // leads back to the point.
        const QString probeId = pointInputId(name);
        const QString probeType = WidgetType::NumericDisplay.toString();
        WidgetRecord record = widgetRecord(QJsonObject(), probeType, probeId, QJsonObject(), binding);
        if (!validateModbusFields(record, error))
            return false;
        // The record is first made with an empty widget, enough for the Modbus check. The widget
        // JSON is added once that has passed, because the route check reads connection cards and
        // transports from complete records.
        record.widget = QJsonObject{{QStringLiteral("id"), probeId}, {QStringLiteral("type"), probeType},
                                    {QStringLiteral("binding"), binding}};
        // The two lists grow together, so the record at an index belongs to the probe at the same
        // index.
        probes.append(record.widget);
        probeRecords.append(std::move(record));
    }
    return true;
}

// records: the widgetRecords of the prepared tree.
bool checkWidgetReferences(const Run &run, const QList<WidgetRecord> &records, QString *error)
{
    const bool strict = run.mode == ValidationMode::Strict;
    // all_of stops at the first false, so the message left in error is that of the first failing
    // widget in tree order.
    return std::all_of(records.begin(), records.end(), [&](const WidgetRecord &record) {
        const QString &type = record.type;
        const QString &id = record.id;
        const QJsonObject &properties = record.properties;
        const QList<ProjectIssue> issues = widgetConfigurationIssues(record, run.enumTables);
        // A widget may have several issues, but error takes one message, so the first is reported.
        if (!issues.isEmpty())
            return fail(error, issues.constFirst().message);
        // A timing chart fed by channels takes its data from the curve bindings, so its own
        // binding is not checked.
        const bool channelChart = type == WidgetType::DigitalTimingChart
            && properties.value(TimingSource::Property).toString() == TimingSource::Channels;
        // A switch that sends no commands is a local control. Whatever binding it still stores is
        // left unread.
        const bool localSwitch = type == WidgetType::ToggleSwitch && !widgetSendsCommands(type, properties);
        if (!localSwitch && !channelChart
            && !bindingCheck(run, record.binding, record.parseMode, id, -1, error))
            return false;
        // A realtime chart has its curves checked in both modes that get here, in addition to its
        // own binding. The curves of a channel chart are checked in strict mode only, so a Load
        // still accepts one with a missing point.
        if (type == WidgetType::RealtimeChart || (channelChart && strict)) {
            const int curves = chartCurveCount(type, properties);
            for (int curve = 0; curve < curves; ++curve) {
                const QJsonObject curveBinding = chartCurveBinding(properties, curve);
                if (!bindingCheck(run, curveBinding, curveBinding.value(QLatin1String("parseMode")).toString(), id,
                                  curve, error))
                    return false;
            }
        }
        return true;
    });
}

} // namespace

// The three modes share one sequence. Editing skips the application name, rule, reference and
// route checks, so an unfinished design still opens. Load adds them, though a paste omits the
// rules. Strict also resolves the sources of device points and the routes. A new step must be
// placed with care: it sees only the migrations done before it.
bool prepareProject(QJsonObject &document, ValidationMode mode, DocumentScope scope, QString *error)
{
    const bool paste = scope == DocumentScope::Pasted;
    const bool editing = mode == ValidationMode::Editing;

    // Document head.
    if (editing && !fieldsHaveType(document, QJsonValue::String, {u"version", u"icon"}, QStringLiteral("QDSN"), error))
        return false;
    // A missing version counts as 1.0, so such a document must also keep within the limits of 1.0,
    // for instance by not using S7.
    const QString version = document.value(QLatin1String("version")).toString(QStringLiteral("1.0"));
    if (!knownVersions().contains(version))
        return fail(error, translated("不支持的项目版本"));
    if (document.contains(QLatin1String("appName")) && !document.value(QLatin1String("appName")).isString())
        return fail(error, translated("应用名称必须是文本"));
    // A document that is to run or be exported needs a name that makes valid file names; an
    // unfinished design still opens, so the name can be mended.
    if (!editing) {
        const QString nameProblem = appNameProblem(document.value(QLatin1String("appName")).toString());
        if (!nameProblem.isEmpty())
            return fail(error, nameProblem);
    }
    if (document.contains(QLatin1String("bitProfiles")) && !document.value(QLatin1String("bitProfiles")).isObject())
        return fail(error, translated("bitProfiles 必须是对象"));
    // A missing member arrives here as an empty object, so the call needs no test for presence.
    const QString bitProblem = bitProfilesProblem(document.value(QLatin1String("bitProfiles")).toObject());
    if (!bitProblem.isEmpty())
        return fail(error, bitProblem);
    if (!checkCanvas(document, error))
        return false;
    if (document.contains(QLatin1String("serial"))) {
        if (!document.value(QLatin1String("serial")).isObject())
            return fail(error, translated("串口配置必须是对象"));
        // Only the editing form has the types of the single serial fields checked here. The other
        // modes go on with the object as it is.
        if (editing) {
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

    // Receive defaults, on a scratch project that holds the document's own serial settings.
    Project scratch;
    // The scratch project gives access to receiveFormat() without a complete Project, which this
    // document has not yet become.
    scratch.frameTemplates = document.value(QLatin1String("frameTemplates")).toObject();
    scratch.serial = document.value(QLatin1String("serial")).toObject();
    // The templates are checked before the reference to one of them, because the reference is
    // judged against this list.
    const QString templateProblem = FrameTemplates::problem(scratch.frameTemplates);
    if (!templateProblem.isEmpty())
        return fail(error, templateProblem);
    if (!validateTemplateReference(scratch.serial.value(FrameTemplates::ReceiveId), scratch.frameTemplates,
                                   translated("工程默认"), error))
        return false;
    const LinkParser::Format receiveFormat = scratch.receiveFormat();
    {
        QString parserError;
        // The parser is created only to learn whether its configuration is accepted; the result is
        // used as a yes or no.
        if (!createParser(receiveFormat.parser, receiveFormat.config, &parserError))
            return fail(error, parserError);
    }
    // Declared this far out because the index made in the logic step is used again by the point
    // probes and the route check.
    std::optional<DataPointIndex> points;
    Run run;
    run.paste = paste;
    run.mode = mode;
    run.defaultParser = receiveFormat.parser;

    // Widget tree: the editing form sees the widgets as stored, the load form normalised.
    const auto widgetsIt = document.constFind(QLatin1String("widgets"));
    // True for a stored value of any type, so that validateWidgets also gets to judge a "widgets"
    // member that is not an array. Only an absent member skips the check.
    const bool hasWidgets = widgetsIt != document.constEnd();
    const QJsonValue storedWidgets = hasWidgets ? *widgetsIt : QJsonValue();
    QSet<QString> widgetIds;
    // Most widgets stand at the top level: the set seldom grows past this, and each growth hashes
    // every id again.
    if (widgetsIt != document.constEnd() && widgetsIt->isArray())
        widgetIds.reserve(widgetsIt->toArray().size());
    // The editing check runs before the send settings are normalised, so its messages describe
    // what is really stored.
    if (editing && hasWidgets && !validateWidgets(storedWidgets, 0, widgetIds, scratch, error, ValidationMode::Editing))
        return false;
    QJsonArray prepared;
    if (storedWidgets.isArray()) {
        // The send settings are normalised by a recursive walk, so a tree built in memory is
        // refused for its depth before that walk.
        if (!editing && !widgetTreeWithinDepth(storedWidgets.toArray()))
            return fail(error, translated("无效控件树"));
        prepared = projectSendConfiguration(storedWidgets.toArray(), false);
    }
    // The load form's check reads each widget's fields for the records of the later passes too.
    QList<WidgetRecord> records;
    // A value that is not an array is handed over unchanged. Passing the empty prepared array in
    // its place would hide the wrong type.
    if (!editing && hasWidgets
        && !validateWidgets(storedWidgets.isArray() ? QJsonValue(prepared) : storedWidgets, 0, widgetIds, scratch, error,
                            ValidationMode::Load, &records))
        return false;
    const bool oldFormat = version == u"1.0" || version == u"1.1";
    if (oldFormat) {
        // This runs before the version tests, so usesS7 and usesRouting judge the migrated fields
        // and not the stored ones.
        const QSet<QString> cardIds = idsOfTypes(prepared, {WidgetType::SerialConfigCard, WidgetType::TcpConfigCard, WidgetType::UdpConfigCard,
                                                            WidgetType::MqttConfigCard, WidgetType::CanConfigCard});
        prepared = migrateOldS7Fields(prepared, cardIds);
    }

    // Version levels that the document's features need.
    if (version == u"1.0" && S7::usesS7(prepared))
        return fail(error, translated("S7 工程需要使用 1.1 格式"));
    // A document whose content is newer than its stated version is refused, not raised: a 1.1
    // document with several channels must first be marked 1.2.
    if (oldFormat && usesRouting(prepared))
        return fail(error, translated("多通道配置需要使用 1.2 格式"));
    if (document.contains(QLatin1String("enumTables")) && !document.value(QLatin1String("enumTables")).isObject())
        return fail(error, translated("工程枚举表必须是对象"));
    run.enumTables = document.value(QLatin1String("enumTables")).toObject();
    // Read before the type of "logic" is checked. A wrong type gives an empty object here, which
    // shows no features, and is refused further down.
    const QJsonObject logicObject = document.value(QLatin1String("logic")).toObject();
    // The highest level is asked first, so a 1.2 document with both 1.4 and 1.5 features is told
    // to use 1.5 at once. The conditions name versions and know no order: a later version added to
    // knownVersions() must be added here too, or its documents would be refused.
    if (version != u"1.5" && usesV15Features(prepared, logicObject))
        return fail(error, translated("此工程需要使用 QDSN 1.5 格式"));
    // An enum table object with at least one entry is itself a 1.4 feature. An empty object passes
    // in each version.
    if (version != u"1.5" && version != u"1.4" && (!run.enumTables.isEmpty() || usesV14Features(prepared, logicObject)))
        return fail(error, translated("此工程需要使用 QDSN 1.4 格式"));

    if (!checkEnumTables(run.enumTables, error))
        return false;

    // Logic.
    if (document.contains(QLatin1String("logic")) && !document.value(QLatin1String("logic")).isObject())
        return fail(error, translated("工程数据与报警配置必须是对象"));
    run.logic = logicObject;
    if (oldFormat || version == u"1.2") {
        // Up to 1.2 any content at all in "logic" is too new, even an empty list: {"points": []}
        // is an object with one member, so it is refused.
        if (!run.logic.isEmpty() || !scratch.frameTemplates.isEmpty() || usesV13Features(prepared))
            return fail(error, translated("此工程需要使用 QDSN 1.3 格式"));
        if (hasNewCanConfiguration(prepared))
            return fail(error, translated("CAN 发送初值或 ZLG 自定义时序需要使用 1.3 格式"));
    }
    if (!checkGroups(run.logic, error))
        return false;
    // The editing form tests only the structure of the logic, so incomplete rules or points do not
    // keep a design from opening.
    if (editing) {
        if (!editingLogicStructure(run.logic, error))
            return false;
    } else {
        // A strict whole check parses every device point's binding again later: one index serves both.
        if (mode == ValidationMode::Strict && !paste)
            points.emplace(run.logic);
        // The overload with the index is chosen exactly when one was made above, which is in a
        // strict whole check.
        const QString logicProblem = points ? projectLogicProblem(run.logic, *points) : projectLogicProblem(run.logic);
        if (!logicProblem.isEmpty())
            return fail(error, logicProblem);
    }
    const QStringList names = dataPointNames(run.logic);
    run.pointNames = QSet<QString>(names.cbegin(), names.cend());

    // Mode-specific tail.
    if (!editing && !paste) {
        const QJsonArray rules = run.logic.value(QLatin1String("rules")).toArray();
        // The index exists whenever there are rules, so the dereference in the loop below, which
        // runs only for a non-empty list, has a value. It is built from the tree before the input
        // ids are migrated.
        const std::optional<AutomationWidgetIndex> index =
            rules.isEmpty() ? std::nullopt : std::make_optional<AutomationWidgetIndex>(prepared);
        for (const QJsonValue &value : rules) {
            const QJsonObject rule = value.toObject();
            const QString problem = automationRuleWidgetProblem(rule, run.logic, prepared, run.defaultParser, *index);
            if (!problem.isEmpty())
                return fail(error, translated("联动规则 %1 · %2").arg(quotedInput(rule.value(QLatin1String("name")).toString()), problem));
        }
    }
    // The records of the widget check serve the migration's id look-up and the checks below; the
    // tree is walked again only when a migration changed it.
    if (!editing && oldFormat)
        records = widgetRecords(prepared);
    // Editing has collected no records, so the line edits are found by a walk of the tree. A paste
    // is left out of both branches and keeps its ids as they are.
    if (editing && !paste) {
        prepared = migrateLegacyInputIds(prepared, idsOfTypes(prepared, {WidgetType::LineEdit}), run.pointNames);
    } else if (!paste) {
        // The records tell first whether any button has an id to migrate; most documents have none.
        const QSet<QString> lineEditIds = recordIdsOfType(records, WidgetType::LineEdit);
        if (hasLegacyInputIdsToMigrate(records, lineEditIds, run.pointNames)) {
            // The old array is kept so that a comparison can tell whether anything moved. Records
            // taken before a change would still carry the old ids into the checks below.
            const QJsonArray unmigrated = prepared;
            prepared = migrateLegacyInputIds(prepared, lineEditIds, run.pointNames);
            if (prepared != unmigrated)
                records = widgetRecords(prepared);
        }
    }
    if (!editing) {
        QJsonArray pointProbes;
        // Resolver and index stay in this scope because lookups holds plain pointers to them until
        // validateRoutes has returned.
        std::optional<RouteResolver> resolver;
        QList<WidgetRecord> probeRecords;
        // Points come first, so a fault in a device point is reported before one in a widget that
        // shows it.
        if (!appendPointProbes(run, prepared, pointProbes, probeRecords, resolver, points, error)
            || !checkWidgetReferences(run, records, error))
            return false;
        // The probes stand after the tree at its top level, in the checks of the routes and S7.
        QJsonArray probes = prepared;
        // as_const keeps the loop from detaching the shared array, which would copy it for
        // nothing.
        for (const QJsonValue &probe : std::as_const(pointProbes))
            probes.append(probe);
        // The same order as in the array, tree first and probes after, so records and probes
        // describe the same list.
        records.append(probeRecords);
        RouteLookups lookups;
        // The probes add no cards, but an empty tree resolves differently from one of probes only.
        if (resolver && prepared.isEmpty() == probes.isEmpty())
            lookups.resolver = &*resolver;
        if (points)
            lookups.points = &*points;
        lookups.pointNames = &run.pointNames;
        // Both checks take the extended records, so the route and S7 settings of device points are
        // tested by the same code as those of widgets.
        if (!validateRoutes(probes, records, run.defaultParser, run.logic, lookups, error, scope, mode)
            || !S7::validateWidgets(records, error, scope))
            return false;
    }

    // Write back only what changed, so an absent "widgets" stays absent.
    if (document.value(QLatin1String("widgets")).toArray() != prepared)
        document.insert(QStringLiteral("widgets"), prepared);
    return true;
}

} // namespace tmsl

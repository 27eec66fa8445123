/*
 * Validates the points, alarms and automation rules of a project's logic object, orders calculated
 * points by their references, and turns a write to a named point into a complete Modbus or S7
 * command. Validation returns the first problem as display text and an empty string when there is
 * none; its steps build on each other, since formulas, alarms and rules are checked against the
 * names gathered from the points. OrderWalk does the dependency walk for both the order and the
 * cycle check. The public overloads of a check or write share one template or helper and differ in
 * how they find a point's reading binding.
 */
#include "core/logic/project_logic.h"

#include "core/can/can_frame.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/expression/expression.h"
#include "core/logic/automation.h"
#include "core/logic/binding.h"
#include "core/logic/data_points.h"
#include "core/protocol/modbus_area.h"
#include "core/text/json_number.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QHash>

#include <algorithm>

namespace tmsl {

namespace {


// A missing or non-array value gives an empty array, so loops over it do nothing. Whoever must
// tell a wrong type from an empty list has to test it beforehand.
QJsonArray arrayOf(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toArray();
}

// Post-order walk over the references of the points' formulas, by name.
class OrderWalk {
public:
    // Only a reference to the map is kept, so the map has to outlive the walk and stay unchanged
    // during it.
    explicit OrderWalk(const QHash<QString, QString> &expressions) : m_expressions(expressions)
    {
        m_done.reserve(expressions.size());
    }

    // Orders name and all it reaches. With a reading b and c, and b reading c, visit("a") appends
    // c, b, a. It gives false for an unknown name or a cycle; the names still in progress then
    // stay marked, so callers drop the walk after the first false.
    bool visit(const QString &name)
    {
        // An explicit stack: a chain of ten thousand formulas must not exhaust the call stack.
        struct Frame {
            QString name;
            QStringList references;
            qsizetype next = 0;
        };
        if (m_done.contains(name))
            return true;
        QList<Frame> stack;
        // A name still in progress lies on the path from the start to here, so meeting it again
        // closes a cycle. A finished name must be tested before the call, as enter does not look
        // at m_done.
        auto enter = [&](const QString &point) {
            const auto found = m_expressions.constFind(point);
            if (found == m_expressions.constEnd() || m_inProgress.contains(point))
                return false;
            m_inProgress.insert(point);
            stack.append(Frame{point, found->isEmpty() ? QStringList() : Expression::references(*found), 0});
            return true;
        };
        if (!enter(name))
            return false;
        while (!stack.isEmpty()) {
            Frame &top = stack.last();
            if (top.next < top.references.size()) {
                // The name is copied and next advanced before enter runs: its append may move the
                // frames in memory, after which top must not be used.
                const QString reference = top.references.at(top.next++);
                if (!m_done.contains(reference) && !enter(reference))
                    return false;
                continue;
            }
            // Reached once all references are finished, so a point is appended after everything it
            // reads. top refers into the stack, hence removeLast comes last.
            m_inProgress.remove(top.name);
            m_done.insert(top.name);
            m_order.append(top.name);
            stack.removeLast();
        }
        return true;
    }

    QStringList order() const { return m_order; }

private:
    const QHash<QString, QString> &m_expressions;
    QSet<QString> m_inProgress;
    QSet<QString> m_done;
    QStringList m_order;
};

bool isRegisterArea(QStringView code)
{
    return code == u"hr" || code == u"ir";
}

// Bits 0 to 15 address one bit of a 16-bit register. Any other value, such as -1, means the
// register as a whole, and coils never count as register bits.
bool isRegisterBit(const BindingEntry &entry)
{
    return isRegisterArea(ModbusArea::prefix(entry.mbArea)) && entry.mbBit >= 0 && entry.mbBit <= 15;
}

// Returns the first problem found. Formulas are checked against names, action targets against
// table. The name is only tested for being blank; repeated rule names are caught by
// projectLogicProblemWith, which sees the whole list.
QString ruleProblem(const QJsonObject &rule, const QJsonObject &table, const QSet<QString> &names)
{
    if (rule.value(QLatin1String("name")).toString().trimmed().isEmpty())
        return translated("联动规则名称不能为空或重复");
    if (rule.contains(QLatin1String("enabled")) && !rule.value(QLatin1String("enabled")).isBool())
        return translated("启用状态必须为布尔值");
    const QJsonValue triggerValue = rule.value(QLatin1String("trigger"));
    const QString trigger = triggerValue.toString();
    if (!triggerValue.isString() || !hasOption(AutomationTrigger::options(), trigger))
        return translated("请选择有效的触发时机");
    if (rule.contains(QLatin1String("condition")) && !rule.value(QLatin1String("condition")).isString())
        return translated("触发条件必须是表达式文本");
    const QString condition = rule.value(QLatin1String("condition")).toString();
    // A blank condition is accepted except for edge triggers, which need an expression whose
    // change they can watch.
    if (!condition.trimmed().isEmpty()) {
        const QString problem = expressionProblem(condition, names);
        if (!problem.isEmpty())
            return problem;
    } else if (AutomationTrigger::isEdge(trigger)) {
        return translated("请填写触发条件");
    }
    const bool page = AutomationTrigger::isPage(trigger);
    if (page || trigger == AutomationTrigger::Periodic) {
        // A page trigger must name its tab widget. For a periodic one it is optional, but once
        // given it needs a valid tab index as well.
        const QJsonValue tabWidget = rule.value(QLatin1String("tabWidgetId"));
        if (rule.contains(QLatin1String("tabWidgetId")) && !tabWidget.isString())
            return translated("请选择页签范围");
        if (page && tabWidget.toString().trimmed().isEmpty())
            return translated("请选择页签范围");
        // The fallback of -1 makes a missing or non-integer index fail the same test as a negative
        // one.
        if (!tabWidget.toString().isEmpty() && wholeNumberOr<qint64>(rule.value(QLatin1String("tabIndex")), -1) < 0)
            return translated("页签序号必须为非负整数");
        if (trigger == AutomationTrigger::Periodic && rule.contains(QLatin1String("intervalMs"))) {
            // A periodic rule without "intervalMs" passes. One that is present but no whole number
            // becomes -1 and falls below the lower limit.
            const qint64 interval = wholeNumberOr<qint64>(rule.value(QLatin1String("intervalMs")), -1);
            if (interval < kMinRuleIntervalMs || interval > kMaxRuleIntervalMs)
                return translated("执行周期必须为 50 到 86400000 毫秒的整数");
        }
    }
    const QJsonArray actions = rule.value(QLatin1String("actions")).toArray();
    if (actions.isEmpty())
        return translated("请至少添加一个执行动作");
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QJsonObject action = actions.at(i).toObject();
        const QString kind = action.value(QLatin1String("kind")).toString();
        // An unknown target gives an empty object, which is neither a parameter nor writable, so
        // the tests below refuse it without a separate check.
        const QJsonObject target = table.value(action.value(QLatin1String("target")).toString()).toObject();
        QString problem;
        if (!action.value(QLatin1String("kind")).isString() || !hasOption(AutomationActionKind::options(), kind)) {
            problem = translated("请选择有效的动作类型");
        } else if (kind == AutomationActionKind::SetParameter && !isProjectParameter(target)) {
            problem = translated("请选择已有的工程参数");
        } else if (kind == AutomationActionKind::WritePoint && automationWriteProperties(target).isEmpty()) {
            problem = translated("请选择可写的 Modbus 或 S7 设备数据点");
        } else if (kind == AutomationActionKind::TriggerButton) {
            // This branch ends the chain, so a button action needs no expression. Whether the
            // button exists is not decided here, since only points are known.
            if (action.value(QLatin1String("target")).toString().trimmed().isEmpty())
                problem = translated("请选择要触发的按钮");
        } else {
            // Reached by the kinds whose target passed the tests above; they need a value to
            // write, so a blank expression is refused.
            const QString expression = action.value(QLatin1String("expression")).toString().trimmed();
            problem = expression.isEmpty() ? translated("请填写动作表达式") : expressionProblem(expression, names);
        }
        // Counted from 1 for the reader: a fault in actions.at(1) is reported as action 2.
        if (!problem.isEmpty())
            return translated("动作 %1 · %2").arg(QString::number(i + 1), problem);
    }
    return {};
}

// Whether dataPointOrder orders every point of a list whose names are unique: no formula reaches,
// through others, an unknown name or itself. A point without a formula reaches nothing, so only
// the points with one start a walk; which start finds a fault does not matter, as a finished point
// had none within its reach.
bool pointFormulasOrderable(const QJsonArray &points)
{
    QHash<QString, QString> expressions;
    expressions.reserve(points.size());
    QStringList starts;
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        const QString name = point.value(QLatin1String("name")).toString();
        const QString expression = point.value(QLatin1String("expression")).toString();
        // Points without a formula are entered too, because the walk takes a reference missing
        // from the map for an unknown point.
        expressions.insert(name, expression);
        if (!expression.isEmpty())
            starts.append(name);
    }
    OrderWalk walk(expressions);
    // One walk serves all starts, so a point finished under an earlier start is not expanded
    // again. all_of stops at the first failure, as the walk requires.
    return std::all_of(starts.cbegin(), starts.cend(), [&](const QString &name) { return walk.visit(name); });
}

QSet<QString> pointNameSet(const QJsonObject &logic)
{
    const QJsonArray points = arrayOf(logic, QLatin1String("points"));
    QSet<QString> names;
    names.reserve(points.size());
    for (const QJsonValue &point : points)
        names.insert(point.toObject().value(QLatin1String("name")).toString());
    return names;
}

} // namespace

// An empty result means either that there are no points or that some formula reaches an unknown
// name or itself.
QStringList dataPointOrder(const QJsonObject &logic)
{
    // Each name once, a later point replacing an earlier one of the same name.
    const QJsonArray points = arrayOf(logic, QLatin1String("points"));
    QHash<QString, QString> expressions;
    expressions.reserve(points.size());
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        expressions.insert(point.value(QLatin1String("name")).toString(), point.value(QLatin1String("expression")).toString());
    }
    QStringList names = expressions.keys();
    // The key order of a QHash is arbitrary. Sorting the starts gives the same order for the same
    // points on every run.
    std::sort(names.begin(), names.end());
    OrderWalk walk(expressions);
    for (const QString &name : std::as_const(names)) {
        // A partial order is dropped as a whole, so a caller never calculates just some of the
        // points.
        if (!walk.visit(name))
            return {};
    }
    return walk.order();
}

QStringList dataPointNames(const QJsonObject &logic, bool parametersOnly)
{
    QStringList names;
    for (const QJsonValue &value : arrayOf(logic, QLatin1String("points"))) {
        const QJsonObject point = value.toObject();
        if (!parametersOnly || isProjectParameter(point))
            names.append(point.value(QLatin1String("name")).toString());
    }
    return names;
}

// Declared groups come first in their own order, then groups found only on points. With B declared
// and points in A and B, the result is B, A.
QStringList dataPointGroups(const QJsonObject &logic)
{
    QStringList groups;
    QSet<QString> seen;
    auto add = [&](const QString &group) {
        if (!group.isEmpty() && !seen.contains(group)) {
            seen.insert(group);
            groups.append(group);
        }
    };
    for (const QJsonValue &group : arrayOf(logic, QLatin1String("dataPointGroups")))
        add(group.toString().trimmed());
    for (const QJsonValue &point : arrayOf(logic, QLatin1String("points")))
        add(dataPointGroup(point.toObject()));
    return groups;
}

// Updates the declared list and the points separately, because a group may exist in just one of
// them. A blank newName dissolves the group, and a list that is missing is not created.
void renameDataPointGroup(Project *project, const QString &oldName, const QString &newName)
{
    if (!project)
        return;
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    QJsonObject &logic = project->logic;
    const QLatin1String declaredKey("dataPointGroups");
    if (logic.contains(declaredKey)) {
        QJsonArray declared = logic.value(declaredKey).toArray();
        for (qsizetype i = 0; i < declared.size(); ++i) {
            if (declared.at(i).toString() != from || !declared.at(i).isString())
                continue;
            declared.removeAt(i);
            // The new name takes the old position unless it is declared already, in which case the
            // groups merge. From A, B, C, renaming B to D gives A, D, C, while renaming A to C
            // gives B, C.
            if (!to.isEmpty() && !declared.contains(QJsonValue(to)))
                declared.insert(i, to);
            if (declared.isEmpty())
                logic.remove(declaredKey);
            else
                logic.insert(declaredKey, declared);
            break;
        }
    }
    const QLatin1String pointsKey("points");
    if (logic.contains(pointsKey)) {
        QJsonArray points = logic.value(pointsKey).toArray();
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (!points.at(i).isObject())
                continue;
            QJsonObject point = points.at(i).toObject();
            const QJsonValue group = point.value(QLatin1String("group"));
            // A missing group reads as blank, so a blank oldName collects the points without a
            // group. A group that is neither missing nor text is left alone.
            if (!(group.isUndefined() || group.isString()) || group.toString().trimmed() != from)
                continue;
            // The key is removed rather than stored as blank, so the point looks like one that
            // never had a group.
            if (to.isEmpty())
                point.remove(QLatin1String("group"));
            else
                point.insert(QLatin1String("group"), to);
            points.replace(i, point);
        }
        logic.insert(pointsKey, points);
    }
}

QString dataPointSourceText(const QJsonObject &binding)
{
    return dataPointSourceText(pointReadingBinding(binding));
}

// Joins connection, endpoint and the address in the protocol's own form. The first part is always
// present: without a card id it says that the only matching connection is used.
QString dataPointSourceText(const std::optional<BindingEntry> &entry)
{
    if (!entry)
        return translated("未配置");
    QStringList parts;
    parts.append(entry->sourceCardId.isEmpty() ? translated("自动匹配唯一连接") : entry->sourceCardId);
    if (!entry->sourceEndpoint.isEmpty())
        parts.append(entry->sourceEndpoint);
    if (entry->parseMode == ParseMode::Modbus) {
        parts.append(QStringLiteral("Modbus"));
        const QString area = translated(entry->mbArea);
        const bool registers = isRegisterArea(ModbusArea::prefix(entry->mbArea));
        // A register bit is written as index and bit, so bit 3 of register 12 ends in 12.3. A
        // whole register shows its data type as a further part, and other areas show the index
        // alone.
        if (isRegisterBit(*entry)) {
            parts.append(QStringLiteral("%1 %2.%3").arg(area, QString::number(entry->mbRegIndex), QString::number(entry->mbBit)));
        } else {
            parts.append(QStringLiteral("%1 %2").arg(area, QString::number(entry->mbRegIndex)));
            if (registers)
                parts.append(entry->mbDataType);
        }
        // A negative filter selects no particular slave and is left out of the text.
        if (entry->mbSlaveFilter >= 0)
            parts.append(translated("从站 %1").arg(entry->mbSlaveFilter));
    } else if (entry->s7Point) {
        parts.append(QStringLiteral("S7"));
        parts.append(entry->s7Point->address.text);
        parts.append(entry->s7Point->dataType.name);
    } else if (entry->parseMode == ParseMode::HexBytes) {
        parts.append(translated("字节 %1").arg(entry->byteOffset));
        parts.append(entry->dataType);
    } else if (entry->parseMode == ParseMode::CanSignal) {
        parts.append(Can::idText(entry->canId.value, entry->canId.extended));
        parts.append(translated("起始位 %1 · %2 位").arg(QString::number(entry->canSignal.startBit), QString::number(entry->canSignal.length)));
    } else if (entry->parseMode == ParseMode::JsonPath) {
        parts.append(entry->jsonPath);
    } else {
        parts.append(entry->key);
    }
    return parts.join(QStringLiteral(" · "));
}

// The use of value is reported first, with its own hint, because value has a meaning only inside a
// single point's binding. Then come syntax and, last, the first reference that is not in
// pointNames.
QString expressionProblem(const QString &expression, const QSet<QString> &pointNames)
{
    bool ok = false;
    bool usesValue = false;
    const QStringList references = Expression::references(expression, &ok, &usesValue);
    if (usesValue)
        return translated("工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换");
    if (!ok)
        return translated("表达式语法无效：%1").arg(quotedInput(expression));
    for (const QString &reference : references) {
        if (!pointNames.contains(reference))
            return translated("表达式引用的数据点不存在：%1").arg(quotedInput(reference));
    }
    return {};
}

namespace {

// hasReading(row, binding): whether the point at row of "points", of that binding, has a reading binding.
template <typename HasReading>
QString projectLogicProblemWith(const QJsonObject &logic, const HasReading &hasReading)
{
    // Tested before anything is read, since arrayOf would turn a wrong type into an empty list and
    // let it pass as a project without definitions.
    for (const QLatin1String key : {QLatin1String("points"), QLatin1String("alarms")}) {
        if (logic.contains(key) && !logic.value(key).isArray())
            return translated("数据点和报警定义必须是列表");
    }
    if (logic.contains(QLatin1String("rules")) && !logic.value(QLatin1String("rules")).isArray())
        return translated("联动规则必须是列表");

    const QJsonArray points = arrayOf(logic, QLatin1String("points"));
    QSet<QString> names;
    // Sized once: each growth of a set hashes every name again.
    names.reserve(points.size());
    for (qsizetype row = 0; row < points.size(); ++row) {
        const QJsonObject point = points.at(row).toObject();
        // Names are compared trimmed, so two points that differ only in outer blanks count as
        // duplicates.
        const QString name = point.value(QLatin1String("name")).toString().trimmed();
        if (name.isEmpty())
            return translated("数据点名称不能为空或重复");
        // An insert that does not grow the set found the name there already.
        const qsizetype known = names.size();
        names.insert(name);
        if (names.size() == known)
            return translated("数据点名称不能为空或重复");
        if (point.contains(QLatin1String("group")) && !point.value(QLatin1String("group")).isString())
            return translated("数据点 %1 的分类 group 必须是字符串").arg(quotedInput(name));
        if (point.contains(QLatin1String("staleAfterMs"))) {
            // The limit is optional and 0 is accepted; a negative number, a fraction or text is
            // refused.
            const std::optional<qint64> stale = wholeNumber<qint64>(point.value(QLatin1String("staleAfterMs")));
            if (!stale || *stale < 0 || *stale > kMaxStaleAfterMs)
                return translated("数据点 %1 的有效时间无效").arg(quotedInput(name));
        }
        if (isProjectParameter(point)) {
            const QJsonValue initial = point.value(QLatin1String("initialValue"));
            // A parameter gets its value from text, a boolean or a number, not from a device or
            // formula, so either of those keys is refused even when its value is blank.
            if (!(initial.isString() || initial.isBool() || initial.isDouble()) || point.contains(QLatin1String("binding"))
                || point.contains(QLatin1String("expression")))
                return translated("工程参数 %1 的初始值无效").arg(quotedInput(name));
            continue;
        }
        // A calculated point needs no binding. Its formula waits for the loop below, when every
        // name is known.
        if (!point.value(QLatin1String("expression")).toString().trimmed().isEmpty())
            continue;
        const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        // A device point has to read from a device, so a binding in the mode that reads another
        // data point is refused before its completeness is asked.
        if (binding.value(QLatin1String("parseMode")).toString() == ParseMode::DataPoint || !hasReading(row, binding))
            return translated("数据点 %1 的来源绑定不完整").arg(quotedInput(name));
        const QString conversion = binding.value(QLatin1String("expression")).toString().trimmed();
        if (!conversion.isEmpty()) {
            bool ok = false;
            // The conversion sees one point only, so any reference to a point is refused as well
            // as bad syntax. The use of value is not asked for here and therefore not refused.
            if (!Expression::references(conversion, &ok).isEmpty() || !ok)
                return translated("数据点 %1 的换算表达式无效").arg(quotedInput(name));
        }
    }
    // Formulas may read points listed after them, so they are checked once every name is known.
    for (const QJsonValue &value : points) {
        const QString expression = value.toObject().value(QLatin1String("expression")).toString().trimmed();
        if (expression.isEmpty())
            continue;
        const QString problem = expressionProblem(expression, names);
        if (!problem.isEmpty())
            return problem;
    }
    // The names are unique here, so the full order would hold every point exactly when this holds.
    if (!pointFormulasOrderable(points))
        return translated("数据点表达式存在循环引用");

    QSet<QString> alarms;
    for (const QJsonValue &value : arrayOf(logic, QLatin1String("alarms"))) {
        const QJsonObject alarm = value.toObject();
        const QString id = alarm.value(QLatin1String("id")).toString().trimmed();
        if (id.isEmpty() || alarms.contains(id))
            return translated("报警名称不能为空或重复");
        alarms.insert(id);
        // A missing level takes kDefaultAlarmLevel, so alarms without one pass the range test as
        // long as the default lies within 1 to 3.
        const qint64 level = wholeNumberOr<qint64>(alarm.value(QLatin1String("level")), kDefaultAlarmLevel);
        if (level < 1 || level > 3)
            return translated("报警级别必须为 1、2 或 3，3 级最高");
        const QString problem = expressionProblem(alarm.value(QLatin1String("condition")).toString(), names);
        // Both texts go into a single arg call, which fills the places in one pass. Chained calls
        // would also replace a "%2" that happens to stand in an id.
        if (!problem.isEmpty())
            return translated("报警 %1：%2").arg(quotedInput(id), problem);
    }

    const QJsonArray rules = arrayOf(logic, QLatin1String("rules"));
    // Leaves before the table of points is built, which only the rules need.
    if (rules.isEmpty())
        return {};
    const QJsonObject table = pointsByName(logic);
    QSet<QString> ruleNames;
    for (const QJsonValue &value : rules) {
        const QJsonObject rule = value.toObject();
        const QString name = rule.value(QLatin1String("name")).toString().trimmed();
        if (name.isEmpty() || ruleNames.contains(name))
            return translated("联动规则名称不能为空或重复");
        ruleNames.insert(name);
        const QString problem = ruleProblem(rule, table, names);
        if (!problem.isEmpty())
            return translated("联动规则 %1 · %2").arg(quotedInput(name), problem);
    }
    return {};
}

} // namespace

// Tests each binding without building its entry, for callers that hold no index.
QString projectLogicProblem(const QJsonObject &logic)
{
    return projectLogicProblemWith(logic, [](qsizetype, const QJsonObject &binding) { return pointHasReadingBinding(binding); });
}

// The index must come from this same logic object, because rows of its "points" list select the
// slots of the index. In return the bindings parsed here stay cached for later steps.
QString projectLogicProblem(const QJsonObject &logic, const DataPointIndex &points)
{
    // The index parses the full binding, whose presence is exactly what pointHasReadingBinding answers.
    return projectLogicProblemWith(logic, [&](qsizetype row, const QJsonObject &) { return points.readingBinding(row).has_value(); });
}

// Builds the table and the name set at each call. A pass over many rules should build them once
// and use the next overload. A name shared with another rule goes unnoticed here.
QString automationRuleProblem(const QJsonObject &rule, const QJsonObject &logic)
{
    return ruleProblem(rule, pointsByName(logic), pointNameSet(logic));
}

QString automationRuleProblem(const QJsonObject &rule, const QJsonObject &pointTable, const QSet<QString> &pointNames)
{
    return ruleProblem(rule, pointTable, pointNames);
}

// Coils give function 5 and a holding register with a bit gives 6. A whole holding register gives
// 16 when the binding asks for it or its type fills two or more registers, otherwise 6. An empty
// result means that the area cannot be written, which automationWriteProperties uses as its test.
QString modbusPointWriteFunction(const QJsonObject &binding)
{
    const std::optional<BindingEntry> entry = pointReadingBinding(binding);
    if (!entry)
        return {};
    const QString area = ModbusArea::prefix(entry->mbArea);
    if (area == u"co")
        return CommandEncoder::functionOptions({5}).value(0);
    if (area != u"hr")
        return {};
    if (entry->mbBit >= 0)
        return CommandEncoder::functionOptions({6}).value(0);
    const bool multiple = entry->mbWriteFunc == 16 || CommandEncoder::registerCount(entry->mbDataType) >= 2;
    return CommandEncoder::functionOptions({multiple ? 16 : 6}).value(0);
}

// Gives the command settings for writing the point, or an empty object when it is not writable;
// ruleProblem relies on the latter. The settings carry the point's name, not its address.
QJsonObject automationWriteProperties(const QJsonObject &point)
{
    if (!isDeviceDataPoint(point))
        return {};
    const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
    const std::optional<BindingEntry> entry = pointReadingBinding(binding);
    if (!entry)
        return {};
    const QJsonValue name = point.value(QLatin1String("name"));
    // S7 inputs are excluded because they can only be read.
    if (entry->s7Point && entry->s7Point->address.area != S7::Inputs)
        return {{QStringLiteral("commandMode"), QStringLiteral("S7")}, {QStringLiteral("s7WritePoint"), name}};
    // Access "R" marks a read-only point. The area is judged through the function, which is empty
    // for areas that have none for writing.
    if (entry->parseMode == ParseMode::Modbus && entry->mbAccess != u"R") {
        const QString function = modbusPointWriteFunction(binding);
        if (!function.isEmpty())
            return {{QStringLiteral("commandMode"), QStringLiteral("Modbus")}, {QStringLiteral("mbWritePoint"), name},
                    {QStringLiteral("mbFunc"), function}};
    }
    return {};
}

namespace {

// findPoint(name, binding) gives the reading binding of the device point findDataPoint finds (nothing
// for another point) and its "binding" object: a single write searches the list, a pass its index.
template <typename FindPoint>
std::optional<QJsonObject> completePointWrite(const QJsonObject &properties, const FindPoint &findPoint,
                                              const RouteResolver &resolver, QString *error, const QString &widgetType,
                                              ModbusParserChoice choice)
{
    const QString mode = properties.value(QLatin1String("commandMode")).toString();
    const QString key = writePointKey(mode);
    // Without a point name the settings come back unchanged. That counts as success, so a command
    // with a hand-entered address passes through.
    const QString pointName = key.isEmpty() ? QString() : properties.value(key).toString();
    if (pointName.isEmpty())
        return properties;
    auto refuse = [&](const QString &reason) -> std::optional<QJsonObject> {
        if (error)
            *error = translated("数据点 %1 · %2").arg(quotedInput(pointName), reason);
        return std::nullopt;
    };

    // Filled by findPoint along with the entry; the choice of a write function further down needs
    // the raw object.
    QJsonObject binding;
    const std::optional<BindingEntry> entry = findPoint(pointName, binding);
    // Covers an unknown name, a point that is no device point, an incomplete binding and a point
    // of the other protocol, since mode and parse mode must be the same.
    if (!entry || entry->parseMode != mode)
        return refuse(translated("请选择同一协议的可写设备数据点"));
    const bool modbus = mode == ParseMode::Modbus;
    if (modbus && entry->mbAccess == u"R")
        return refuse(translated("该数据点为只读"));

    RouteFilter filter;
    filter.transport = bindingRouteTransport(entry->parseMode);
    QString routeProblem;
    const std::optional<DataRoute> route =
        resolver.resolve(filter, DataRoute{entry->sourceCardId, entry->sourceEndpoint}, RoutePurpose::DataPoint, &routeProblem, choice);
    // A route without a link id is refused too, because the command needs a definite target. The
    // resolver's own reason is preferred when it gives one.
    if (!route || route->linkId.isEmpty())
        return refuse(routeProblem.isEmpty() ? translated("请选择来源连接") : routeProblem);

    // Changes go into a copy, so a later refusal leaves the caller's settings untouched. Target
    // and endpoint are overwritten: the write goes through the connection from which the point is
    // read.
    QJsonObject out = properties;
    out.insert(QStringLiteral("commandTargetId"), route->linkId);
    out.insert(QStringLiteral("commandEndpoint"), route->endpoint);

    if (!modbus) {
        if (!entry->s7Point || entry->s7Point->address.area == S7::Inputs)
            return refuse(translated("S7 输入区 I 只读，请选择 DB、M 或 Q 写入"));
        // Starts from the stored command, so its other fields survive and only address and type
        // follow the point.
        QJsonObject command = out.value(QLatin1String("s7Command")).toObject();
        command.insert(QStringLiteral("address"), entry->s7Point->address.text);
        command.insert(QStringLiteral("dataType"), entry->s7Point->dataType.name);
        out.insert(QStringLiteral("s7Command"), command);
        return out;
    }

    const QString area = ModbusArea::prefix(entry->mbArea);
    const bool registerBit = isRegisterBit(*entry);
    const bool toggle = widgetType == WidgetType::ToggleSwitch;
    // A toggle carries its bit in the area setting. For a whole register or a coil, a bit left
    // from an earlier choice is removed so that it cannot remain in the command.
    if (toggle) {
        if (registerBit && area == u"hr") {
            out.insert(QStringLiteral("mbArea"), ModbusArea::HoldingRegisterBit.toString());
            out.insert(QStringLiteral("mbBit"), entry->mbBit);
        } else {
            out.insert(QStringLiteral("mbArea"), entry->mbArea);
            out.remove(QLatin1String("mbBit"));
        }
    }
    // True when the settings name no function, so it is picked here from the point. The flag is
    // needed again below, where the input list is filled only for a function picked here.
    const bool functionChosen = properties.value(QLatin1String("mbFunc")).toString().isEmpty();
    if (functionChosen)
        out.insert(QStringLiteral("mbFunc"), modbusPointWriteFunction(binding));
    // Read back from out, so a function picked above has to be inserted first. Function 5 fits
    // coils only, 6 and 16 fit holding registers only; a coil point with a stored function 6 is
    // refused.
    const int function = CommandEncoder::sendRouteFilter(out, widgetType).modbusFunction;
    const bool fits = (function == 5 && area == u"co") || ((function == 6 || function == 16) && area == u"hr");
    if (!fits)
        return refuse(translated("请选择与写入功能匹配的线圈或保持寄存器"));
    // A single bit of a register goes with function 6 only, so a stored function 16 that passed
    // the area test is refused here.
    if (registerBit && function != 6)
        return refuse(translated("寄存器位数据点请使用 06 写单寄存器"));

    // A command through an MQTT card carries no endpoint, so the one inserted from the route is
    // taken out again.
    const QJsonObject card = resolver.widgetById(route->linkId);
    if (card.value(QLatin1String("type")).toString() == WidgetType::MqttConfigCard)
        out.remove(QLatin1String("commandEndpoint"));

    qint64 slave = entry->mbSlaveFilter;
    // -1 follows the card's own "modbusSlave", which is 1 when missing and is held within 1 to
    // 247: a stored 300 becomes 247. An explicit filter is not adjusted but refused when out of
    // range, so that no other slave is written by accident.
    if (slave == -1) {
        const std::optional<qint64> stored = CommandEncoder::integerProp(card.value(QLatin1String("properties")).toObject(),
                                                                        QStringLiteral("modbusSlave"), 1);
        slave = std::clamp<qint64>(stored.value_or(1), 1, 247);
    } else if (slave < 1 || slave > 247) {
        return refuse(translated("写入对象的从站地址须为 1–247，或跟随连接的默认从站"));
    }
    out.insert(QStringLiteral("mbSlave"), slave);
    out.insert(QStringLiteral("mbAddress"), entry->mbRegIndex);
    out.insert(QStringLiteral("mbDataType"), entry->mbDataType);
    out.insert(QStringLiteral("mbRegOrder"), entry->mbRegOrder);
    // Toggles had their bit settled above. For other widgets -1 replaces any older bit when the
    // whole register or a coil is written.
    if (!toggle)
        out.insert(QStringLiteral("mbBit"), registerBit ? entry->mbBit : -1);
    // Type, scale and offset matter for whole register values only. A type that needs two
    // registers does not fit function 6, so a stored 6 is refused with the hint to write several
    // registers.
    if (function != 5 && !registerBit) {
        if (!CommandEncoder::modbusFunctionSpec(function).dataTypes.contains(entry->mbDataType))
            return refuse(translated("数据点的类型需要使用写多个寄存器"));
        out.insert(QStringLiteral("mbScale"), entry->mbScale);
        out.insert(QStringLiteral("mbOffset"), entry->mbOffset);
    }
    const QString inputId = properties.value(QLatin1String("mbInputId")).toString();
    // "commandInputs" wins as soon as the key exists, even when its list is empty; "mbWriteInputs"
    // is consulted only without it.
    const QJsonValue inputs = properties.contains(QLatin1String("commandInputs")) ? properties.value(QLatin1String("commandInputs"))
                                                                                  : properties.value(QLatin1String("mbWriteInputs"));
    // Turns the single input into a list of one row when function 16 was picked here. With input x
    // and a two-register type, the list holds x with that type. A list that already has rows is
    // kept.
    if (functionChosen && function == 16 && !inputId.isEmpty() && (inputs.isUndefined() || inputs.toArray().isEmpty())) {
        out.insert(QStringLiteral("commandInputs"),
                   QJsonArray{QJsonObject{{QStringLiteral("inputId"), inputId}, {QStringLiteral("dataType"), entry->mbDataType}}});
    }
    if (function == 16) {
        // Reads from out, so the row just added is included. The first row must have the point's
        // type; an empty list passes.
        const QList<CommandEncoder::CommandInput> rows = CommandEncoder::commandInputs(out);
        if (!rows.isEmpty() && rows.first().dataType != entry->mbDataType)
            return refuse(translated("写入列表首项的数据类型应为 %1").arg(quotedInput(entry->mbDataType)));
    }
    return out;
}

} // namespace

std::optional<QJsonObject> resolvePointWrite(const QJsonObject &properties, const QJsonObject &logic,
                                             const QJsonArray &widgets, const QString &parserType, QString *error,
                                             const QString &widgetType, ModbusParserChoice choice)
{
    const auto findPoint = [&](const QString &name, QJsonObject &binding) -> std::optional<BindingEntry> {
        const QJsonObject point = findDataPoint(logic, name);
        binding = point.value(QLatin1String("binding")).toObject();
        // The test comes before parsing, so a parameter, a calculated point or an unknown name
        // gives no entry and is refused as not writable.
        return isDeviceDataPoint(point) ? pointReadingBinding(binding) : std::nullopt;
    };
    // Builds a resolver for this one write, which lives until the call returns. A pass with many
    // writes should use the overload below with a shared resolver and index.
    return completePointWrite(properties, findPoint, RouteResolver(widgets, parserType), error, widgetType, choice);
}

std::optional<QJsonObject> resolvePointWrite(const QJsonObject &properties, const DataPointIndex &points,
                                             const RouteResolver &resolver, QString *error, const QString &widgetType,
                                             ModbusParserChoice choice)
{
    // The index parses each point's binding once for the whole pass.
    const auto findPoint = [&](const QString &name, QJsonObject &binding) -> std::optional<BindingEntry> {
        const QJsonObject point = points.find(name);
        binding = point.value(QLatin1String("binding")).toObject();
        // find and firstRow both answer for the first point of that name, so binding and entry
        // belong to the same point even when names repeat.
        return isDeviceDataPoint(point) ? points.readingBinding(points.firstRow(name)) : std::nullopt;
    };
    return completePointWrite(properties, findPoint, resolver, error, widgetType, choice);
}

} // namespace tmsl

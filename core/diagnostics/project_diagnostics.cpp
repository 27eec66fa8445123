/*
 * Walks a whole project once and yields either a list of problems or a list of the places that
 * name a data point. The work is done by the Inspector constructor, which indexes points and
 * widgets and then inspects points, alarms, rules and widgets in that order; the free functions at
 * the end pick the mode and take out the result. Both modes share the walk, with some branches
 * taken in only one of them. The inspect methods do not hand the owner along: they set ownerKind
 * and ownerId, and issue() and reference() stamp these on what they record, so the two must be set
 * before anything is reported.
 */
#include "core/diagnostics/project_diagnostics.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/expression/expression.h"
#include "core/logic/automation.h"
#include "core/logic/binding.h"
#include "core/logic/can_binding.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/s7/s7_address.h"
#include "core/text/json_number.h"
#include "core/text/line_input.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "core/validation/modbus_validation.h"
#include "core/validation/widget_configuration_issues.h"
#include "core/validation/widget_protocol_issues.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <cmath>
#include <optional>

namespace tmsl {

namespace {

// Identity of an issue within one walk. The message is not part of it, so when two checks report
// the same code for the same owner, place and target, the text that came first is kept.
struct IssueKey {
    ProjectOwnerKind ownerKind;
    QString ownerId;
    QString location;
    QString target;
    QString code;

    friend bool operator==(const IssueKey &, const IssueKey &) = default;
};

// Must hash nothing that equality ignores, or equal keys could land in different buckets and
// duplicates would slip through the set.
size_t qHash(const IssueKey &key, size_t seed = 0)
{
    return qHashMulti(seed, qint32(key.ownerKind), key.ownerId, key.location, key.target, key.code);
}

class Inspector {
public:
    // The walk runs inside the constructor, so references and issues are complete as soon as the
    // object exists.
    Inspector(const Project &project, bool issueMode, const QString &queryName);

    QList<ProjectReference> references;
    QList<ProjectIssue> issues;

private:
    // raw tells that the message already stands on its own; otherwise the quoted owner id is put
    // in front of it.
    void issue(const QString &code, const QString &location, const QString &target, const QString &message, bool raw);
    // An empty message selects the standard text for a missing point, built from label and
    // pointName.
    void reference(const QString &location, const QString &pointName, const QString &label, const QString &message);

    void inspectPoint(const QJsonObject &point);
    // Returns the names the expression depends on, for the cycle search; a faulty expression
    // returns an empty list.
    QStringList expression(const QString &location, const QString &text, const QString &label);
    void inspectPollParameters(const QJsonObject &binding, const QString &prefix, const QString &label);
    void inspectControlParameter(const QString &location, const QString &name, const QString &label, bool isPeriod);
    QString pointSourceProblem(const QJsonObject &binding);
    void reportCycles(const QJsonArray &points);
    void inspectAlarm(const QJsonObject &alarm);
    void inspectRule(const QJsonObject &rule);
    void inspectAction(const QJsonObject &action, qsizetype index, const QString &label);

    void inspectWidget(const QJsonObject &widget);
    void inspectSendInputs(const QJsonObject &properties);
    // A curveIndex of -1 means the widget's own binding; 0 and up mean a curve or channel.
    void inspectBinding(const QJsonObject &binding, int curveIndex);
    void checkRoute(const QString &code, const QString &location, const RouteFilter &filter, const DataRoute &route,
                    RoutePurpose purpose);
    void checkConversion(const QJsonObject &object, const QString &location);

    // Held by reference, so the project must outlive the inspector.
    const Project &project;
    const bool issueMode;
    const QString queryName;
    const QString parserType;
    // Owner of whatever is being inspected right now, shared by all the inspect methods.
    ProjectOwnerKind ownerKind = ProjectOwnerKind::Point;
    QString ownerId;
    // Filled before the first inspection. When two points share a name, the later one replaces the
    // earlier.
    QHash<QString, QJsonObject> pointsByName;
    QHash<QString, QJsonObject> widgetsById;
    // One entry for each calculated point, filled in issue mode only. The cycle search keeps
    // pointers to these lists, so the hash must not change while it runs.
    QHash<QString, QStringList> calculatedDependencies;
    QSet<IssueKey> issueKeys;
    std::optional<RouteResolver> routes;
    // One walk of the tree serves every route of the pass; made on first use.
    const RouteResolver &resolver()
    {
        if (!routes)
            routes.emplace(project.widgets, parserType);
        return *routes;
    }
    // Only the checks of written points ask for this index, so it is not built for a project
    // without them.
    std::optional<DataPointIndex> pointIndex;
    const DataPointIndex &points()
    {
        if (!pointIndex)
            pointIndex.emplace(project.logic);
        return *pointIndex;
    }
};

Inspector::Inspector(const Project &project, bool issueMode, const QString &queryName)
    : project(project), issueMode(issueMode), queryName(queryName), parserType(project.parserType())
{
    // Both indexes have to be complete before anything is inspected, because an expression may
    // name a point further down the list and a rule may name a widget anywhere in the tree.
    const QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        pointsByName.insert(point.value(QLatin1String("name")).toString(), point);
    }
    visitWidgets(project.widgets, [this](const QJsonObject &widget) {
        widgetsById.insert(widget.value(QLatin1String("id")).toString(), widget);
        return true;
    });

    for (const QJsonValue &value : points)
        inspectPoint(value.toObject());
    // Needs the dependencies of every calculated point, so it can only run after the loop above.
    if (issueMode)
        reportCycles(points);
    for (const QJsonValue &value : project.logic.value(QLatin1String("alarms")).toArray())
        inspectAlarm(value.toObject());
    for (const QJsonValue &value : project.logic.value(QLatin1String("rules")).toArray())
        inspectRule(value.toObject());
    visitWidgets(project.widgets, [this](const QJsonObject &widget) {
        inspectWidget(widget);
        return true;
    });
}

void Inspector::issue(const QString &code, const QString &location, const QString &target, const QString &message,
                      bool raw)
{
    // An empty message means that no problem was found. Callers rely on this and pass the error
    // text of a check straight in without testing it first.
    if (!issueMode || message.isEmpty())
        return;
    IssueKey key{ownerKind, ownerId, location, target, code};
    if (issueKeys.contains(key))
        return;
    issueKeys.insert(std::move(key));
    // With raw false, a message M for owner P1 is stored as the quoted P1, a middle dot and M.
    issues.append(ProjectIssue{code, ownerKind, ownerId, location, target,
                               raw ? message : translated("%1 · %2").arg(quotedInput(ownerId), message)});
}

// Single entry for every use of a point by name. In issue mode a use is recorded only when the
// point does not exist; in reference mode it is recorded whether or not the point exists, as long
// as it matches the name asked for.
void Inspector::reference(const QString &location, const QString &pointName, const QString &label,
                          const QString &message)
{
    if (pointName.isEmpty())
        return;
    if (issueMode) {
        if (pointsByName.contains(pointName))
            return;
        issue(QStringLiteral("point.missing"), location, pointName,
              message.isEmpty() ? translated("%1 引用的数据点不存在：%2").arg(label, quotedInput(pointName)) : message, true);
        return;
    }
    // An empty query name lets every reference through.
    if (!queryName.isEmpty() && queryName != pointName)
        return;
    references.append(ProjectReference{ownerKind, ownerId, location, pointName, label});
}

// ---- data points

void Inspector::inspectPoint(const QJsonObject &point)
{
    ownerKind = ProjectOwnerKind::Point;
    ownerId = point.value(QLatin1String("name")).toString();

    // The field is optional and its absence is no issue. Once present, it must be a whole number
    // from 0 to kMaxStaleAfterMs, both ends included.
    const auto stale = point.constFind(QLatin1String("staleAfterMs"));
    if (stale != point.constEnd()) {
        const std::optional<qint32> ms = wholeNumber<qint32>(stale.value());
        if (!ms || *ms < 0 || *ms > kMaxStaleAfterMs)
            issue(QStringLiteral("point.staleAfterMs"), QStringLiteral("staleAfterMs"), {},
                  translated("数据点 %1 的有效时间无效").arg(quotedInput(ownerId)), true);
    }

    const bool hasBinding = point.contains(QLatin1String("binding"));
    const bool hasExpression = point.contains(QLatin1String("expression"));
    // A project parameter has its value from initialValue alone, so the mere presence of a binding
    // or expression key is reported, even if the content is empty. The early return keeps the
    // source and conversion checks away from it.
    if (isProjectParameter(point)) {
        const QJsonValue initial = point.value(QLatin1String("initialValue"));
        // A missing or null value, an array and an object all fail here, as does a number that is
        // not finite.
        const bool usable = initial.isString() || initial.isBool() || (initial.isDouble() && std::isfinite(initial.toDouble()));
        if (!usable || hasBinding || hasExpression)
            issue(QStringLiteral("parameter.initialValue"), QStringLiteral("initialValue"), {},
                  translated("工程参数 %1 的初始值无效").arg(quotedInput(ownerId)), true);
        return;
    }

    const QString expressionText = point.value(QLatin1String("expression")).toString();
    // With both keys present, a blank expression does not count and the point is treated as bound.
    // Without a binding the point is taken as calculated even if the text is blank, so a blank
    // expression still goes through the syntax check. For example, binding plus two spaces is
    // bound, while no binding plus an empty text is calculated.
    if (hasExpression && (!hasBinding || !expressionText.trimmed().isEmpty())) {
        const QStringList dependencies =
            expression(QStringLiteral("expression"), expressionText, translated("计算点 %1").arg(quotedInput(ownerId)));
        // A point whose expression is faulty is stored too, with an empty list: it stays known as
        // calculated but leads nowhere in the cycle search.
        if (issueMode)
            calculatedDependencies.insert(ownerId, dependencies);
        return;
    }

    const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
    const QString parseMode = binding.value(QLatin1String("parseMode")).toString();
    // Poll parameters are uses of other points, so they have to be visited before the return that
    // ends reference mode.
    if (parseMode == ParseMode::Modbus)
        inspectPollParameters(binding, QStringLiteral("binding"), translated("数据点 %1").arg(quotedInput(ownerId)));
    if (!issueMode)
        return;

    const QString card = binding.value(QLatin1String("sourceCardId")).toString();
    const QString endpoint = binding.value(QLatin1String("sourceEndpoint")).toString();
    // The target shown is the endpoint if there is one, else the card. A usable source gives an
    // empty problem, which issue() drops.
    issue(QStringLiteral("point.source"), QStringLiteral("binding"), endpoint.isEmpty() ? card : endpoint,
          pointSourceProblem(binding), false);

    if (parseMode == ParseMode::CanSignal) {
        QString error;
        canBindingPrefix(binding, &error);
        issue(QStringLiteral("binding.canPrefix"), QStringLiteral("binding.canPrefix"), {}, error, false);
    } else if (parseMode == ParseMode::Modbus) {
        // The Modbus check takes a widget, so the binding is dressed up as a numeric display that
        // carries the point's name as its id.
        const QJsonObject probe{{QStringLiteral("type"), WidgetType::NumericDisplay.toString()},
                                {QStringLiteral("id"), ownerId},
                                {QStringLiteral("binding"), binding}};
        issue(QStringLiteral("binding.modbus"), QStringLiteral("binding"), {}, modbusConfigurationProblem(probe), true);
    }
    checkConversion(binding, QStringLiteral("binding.expression"));
}

// The point's source over the one resolver of this walk.
QString Inspector::pointSourceProblem(const QJsonObject &binding)
{
    const QString card = binding.value(QLatin1String("sourceCardId")).toString();
    // Checked ahead of the resolver so that a card id which no longer exists gets its own message.
    // Broadcast is no widget id and would otherwise be reported as missing.
    if (!card.isEmpty() && card != DataRoute::Broadcast && !widgetsById.contains(card))
        return translated("连接引用不存在：%1").arg(quotedInput(card));
    DataRoute resolved;
    const QString problem = dataPointSourceProblem(binding, resolver(), ModbusParserChoice::ChooseAtConnect, &resolved);
    if (!problem.isEmpty())
        return problem;
    // The resolver can raise no problem and still leave the link empty; for a data point that
    // counts as having no source.
    if (resolved.linkId.isEmpty())
        return translated("请选择来源连接");
    return {};
}

// Checks one project expression and reports each point it names. The names are passed to
// reference() even when the expression is faulty, so whatever uses could be extracted are still
// listed or checked.
QStringList Inspector::expression(const QString &location, const QString &text, const QString &label)
{
    bool parses = false;
    bool usesValue = false;
    const QStringList names = Expression::references(text, &parses, &usesValue);
    // Use of value is only looked at once the syntax is sound, so an expression gets one of these
    // two issues at most.
    if (!parses)
        issue(QStringLiteral("expression.syntax"), location, {}, translated("表达式语法无效：%1").arg(quotedInput(text)), false);
    else if (usesValue)
        issue(QStringLiteral("expression.value"), location, {},
              translated("工程表达式请用 T[\"名称\"] 引用数据点；value 仅用于单点绑定转换"), false);
    for (const QString &name : names)
        reference(location, name, label, {});
    // Names from a faulty expression are held back, so a point with a syntax error is not reported
    // as part of a cycle as well.
    return parses && !usesValue ? names : QStringList();
}

// Both parameters are located under the prefix, so a data point's period is reported at binding.
// followed by the period key, and a curve's at _curve_0. followed by the same key.
void Inspector::inspectPollParameters(const QJsonObject &binding, const QString &prefix, const QString &label)
{
    const QString enable = ModbusPoll::EnableParameter;
    const QString period = ModbusPoll::PeriodParameter;
    inspectControlParameter(prefix + u'.' + enable, binding.value(enable).toString(), label, false);
    inspectControlParameter(prefix + u'.' + period, binding.value(period).toString(), label, true);
}

// A named point that does not exist is handled by reference(), and one that does exist by the
// suitability check below, so one name never gets both issues.
void Inspector::inspectControlParameter(const QString &location, const QString &name, const QString &label,
                                        bool isPeriod)
{
    reference(location, name, label, {});
    const auto point = pointsByName.constFind(name);
    if (point != pointsByName.constEnd())
        issue(QStringLiteral("point.controlParameter"), location, name,
              localControlParameterProblem(*point, name, isPeriod), false);
}

// Tarjan's components with a stack of frames instead of recursion: a long chain of calculated
// points in a file must not overflow the call stack.
void Inspector::reportCycles(const QJsonArray &points)
{
    // Stands in for one level of recursion: the point, its list of dependencies and the position
    // of the one to look at next.
    struct Frame {
        QString name;
        const QStringList *dependencies;
        qsizetype next;
    };
    qint32 counter = 0;
    // visitNumber is the order of discovery. lowNumber is the smallest visit number found so far
    // that the point can get back to among points still on the stack; the two are equal when the
    // point is the first visited of its component.
    QHash<QString, qint32> visitNumber;
    QHash<QString, qint32> lowNumber;
    QStringList stack;
    QSet<QString> onStack;
    QSet<QString> cycleMembers;
    QList<Frame> frames;

    // What a recursive call would do on entry. The point goes on the component stack and on the
    // frame stack, which are separate because a finished point leaves the frames at once but stays
    // on the component stack until its whole component is closed.
    const auto enter = [&](const QString &name, const QStringList *dependencies) {
        visitNumber.insert(name, counter);
        lowNumber.insert(name, counter);
        ++counter;
        stack.append(name);
        onStack.insert(name);
        frames.append(Frame{name, dependencies, 0});
    };

    for (const QJsonValue &value : points) {
        const QString root = value.toObject().value(QLatin1String("name")).toString();
        const auto rootDependencies = calculatedDependencies.constFind(root);
        // Points that are not calculated have no outgoing edges and cannot lie on a cycle, so they
        // are skipped here and again below. The visit test also skips points already reached from
        // an earlier root, and repeated names.
        if (rootDependencies == calculatedDependencies.constEnd() || visitNumber.contains(root))
            continue;
        enter(root, &*rootDependencies);
        while (!frames.isEmpty()) {
            // Appending a frame in enter() may move the list and leave this reference dangling, so
            // frame must not be used after enter() in the same round.
            Frame &frame = frames.last();
            if (frame.next < frame.dependencies->size()) {
                // The position moves on before the dependency is followed, so the loop resumes
                // with the next one when it comes back to this frame.
                const QString &next = frame.dependencies->at(frame.next++);
                const auto nextDependencies = calculatedDependencies.constFind(next);
                if (nextDependencies == calculatedDependencies.constEnd())
                    continue;
                // Three cases: a new point is descended into, a point still on the stack closes a
                // loop and lowers the number, and a point visited but off the stack belongs to a
                // finished component and is ignored.
                if (!visitNumber.contains(next))
                    enter(next, &*nextDependencies);
                else if (onStack.contains(next))
                    lowNumber[frame.name] = qMin(lowNumber.value(frame.name), visitNumber.value(next));
                continue;
            }
            // A copy, because removeLast() below destroys the frame that holds the name.
            const QString name = frame.name;
            const bool selfReference = frame.dependencies->contains(name);
            frames.removeLast();
            const qint32 low = lowNumber.value(name);
            // Equality marks the root of a component, and everything above it on the stack belongs
            // to it. Take A using B and B using A: A gets 0 and B gets 1, B sees A on the stack
            // and drops to 0, so B closes nothing; back at A, 0 equals 0 and both are popped.
            if (low == visitNumber.value(name)) {
                // A component of one point is a cycle only if the point names itself. If another
                // point is on top of the stack, the component has at least two members and is
                // always a cycle.
                const bool cycle = stack.last() != name || selfReference;
                QString popped;
                do {
                    popped = stack.takeLast();
                    onStack.remove(popped);
                    if (cycle)
                        cycleMembers.insert(popped);
                } while (popped != name);
            }
            if (!frames.isEmpty()) {
                const QString &parent = frames.last().name;
                // The step a recursive version would do after the call returns. If the child
                // closed its own component, its number is higher than the parent's and the minimum
                // changes nothing.
                lowNumber[parent] = qMin(lowNumber.value(parent), low);
            }
        }
    }

    // The owner has to be set again for each point, since inspectPoint() left it at the last one.
    // Going through the points in list order keeps the issues in project order, not in the order
    // the components were closed.
    ownerKind = ProjectOwnerKind::Point;
    for (const QJsonValue &value : points) {
        ownerId = value.toObject().value(QLatin1String("name")).toString();
        if (cycleMembers.contains(ownerId))
            issue(QStringLiteral("point.cycle"), QStringLiteral("expression"), ownerId,
                  translated("数据点表达式存在循环引用"), false);
    }
}

// ---- alarms and rules

void Inspector::inspectAlarm(const QJsonObject &alarm)
{
    ownerKind = ProjectOwnerKind::Alarm;
    ownerId = alarm.value(QLatin1String("id")).toString();
    expression(QStringLiteral("condition"), alarm.value(QLatin1String("condition")).toString(),
               translated("报警 %1").arg(quotedInput(ownerId)));
    // A level that is missing or not accepted as a whole number falls back to the default and is
    // not reported for that reason; a stored 0 or 4 is.
    const qint32 level = wholeNumber<qint32>(alarm.value(QLatin1String("level"))).value_or(kDefaultAlarmLevel);
    if (level < 1 || level > 3)
        issue(QStringLiteral("alarm.level"), QStringLiteral("level"), {},
              translated("报警级别必须为 1、2 或 3，3 级最高"), false);
}

void Inspector::inspectRule(const QJsonObject &rule)
{
    ownerKind = ProjectOwnerKind::Rule;
    // Rules are identified by name, so equal findings in two rules of the same name merge into one
    // issue.
    ownerId = rule.value(QLatin1String("name")).toString();
    const QString label = translated("联动规则 %1").arg(quotedInput(ownerId));

    const QString trigger = rule.value(QLatin1String("trigger")).toString();
    if (!hasOption(AutomationTrigger::options(), trigger))
        issue(QStringLiteral("rule.trigger"), QStringLiteral("trigger"), trigger, translated("请选择有效的触发时机"), false);

    // A blank condition is only a problem for edge triggers, which have nothing to watch without
    // one. The other triggers may leave it out.
    const QString condition = rule.value(QLatin1String("condition")).toString();
    if (!condition.trimmed().isEmpty())
        expression(QStringLiteral("condition"), condition, label);
    else if (AutomationTrigger::isEdge(trigger))
        issue(QStringLiteral("rule.condition"), QStringLiteral("condition"), {}, translated("请填写触发条件"), false);

    const bool periodic = trigger == AutomationTrigger::Periodic;
    const QString tabId = rule.value(QLatin1String("tabWidgetId")).toString();
    // A page trigger always needs its tab widget. A periodic rule needs none, but if it names one,
    // that widget and its page are checked as well.
    if (AutomationTrigger::isPage(trigger) || (periodic && !tabId.isEmpty())) {
        const QJsonObject tab = widgetsById.value(tabId);
        // An unknown id gives an empty object with an empty type, so this one comparison covers
        // both a missing widget and one of another type.
        if (tab.value(QLatin1String("type")).toString() != WidgetType::TabWidget) {
            issue(QStringLiteral("rule.tab"), QStringLiteral("tabWidgetId"), tabId,
                  translated("找不到页签控件 %1").arg(quotedInput(tabId)), false);
        } else {
            const qsizetype pages =
                tabNames(tab.value(QLatin1String("properties")).toObject().value(QLatin1String("tabNames")).toString()).size();
            // The index counts from 0, so three pages allow 0, 1 and 2. A missing or unusable
            // index becomes -1 and fails the range test.
            const qint32 index = wholeNumber<qint32>(rule.value(QLatin1String("tabIndex"))).value_or(-1);
            if (index < 0 || index >= pages)
                issue(QStringLiteral("rule.tabIndex"), QStringLiteral("tabIndex"), tabId,
                      translated("控件 %1 的页签序号超出范围").arg(quotedInput(tabId)), false);
        }
    }

    const auto interval = rule.constFind(QLatin1String("intervalMs"));
    // A periodic rule without intervalMs is accepted; only a stored value is tested. The message
    // spells out both limits, so a change of the constants has to be made in the text too.
    if (periodic && interval != rule.constEnd()) {
        const std::optional<qint32> ms = wholeNumber<qint32>(interval.value());
        if (!ms || *ms < kMinRuleIntervalMs || *ms > kMaxRuleIntervalMs)
            issue(QStringLiteral("rule.interval"), QStringLiteral("intervalMs"), {},
                  translated("执行周期必须为 50 到 86400000 毫秒的整数"), false);
    }

    const QJsonArray actions = rule.value(QLatin1String("actions")).toArray();
    if (actions.isEmpty())
        issue(QStringLiteral("rule.actions"), QStringLiteral("actions"), {}, translated("请至少添加一个执行动作"), false);
    for (qsizetype index = 0; index < actions.size(); ++index)
        inspectAction(actions.at(index).toObject(), index, label);
}

void Inspector::inspectAction(const QJsonObject &action, qsizetype index, const QString &label)
{
    // Gives the place inside the rule, such as actions[0].target for the first action.
    const QString prefix = QStringLiteral("actions[%1].").arg(index);
    const QString kind = action.value(QLatin1String("kind")).toString();
    const QString target = action.value(QLatin1String("target")).toString();
    const QString targetLocation = prefix + QLatin1String("target");
    const bool triggerButton = kind == AutomationActionKind::TriggerButton;
    const bool setParameter = kind == AutomationActionKind::SetParameter;
    const bool writePoint = kind == AutomationActionKind::WritePoint;

    if (triggerButton) {
        if (widgetsById.value(target).value(QLatin1String("type")).toString() != WidgetType::PushButton)
            issue(QStringLiteral("rule.button"), targetLocation, target, translated("找不到按钮控件 %1").arg(quotedInput(target)), false);
    } else if (setParameter || writePoint) {
        reference(targetLocation, target, label, {});
        // A name that is set but unknown was already reported by reference(), so it is left out
        // here to avoid a second issue. An empty target, which reference() ignores, goes on with
        // an empty point so that it can be reported below.
        if (issueMode && (target.isEmpty() || pointsByName.contains(target))) {
            const QJsonObject point = pointsByName.value(target);
            if (setParameter) {
                if (!isProjectParameter(point))
                    issue(QStringLiteral("rule.parameter"), targetLocation, target, translated("请选择已有的工程参数"), false);
            } else {
                // An empty result means the point cannot be written by a rule. Otherwise the write
                // is resolved only for its problem text; the resolved value itself is dropped.
                const QJsonObject properties = automationWriteProperties(point);
                QString problem;
                if (properties.isEmpty())
                    problem = translated("请选择可写的 Modbus 或 S7 设备数据点");
                else
                    resolvePointWrite(properties, points(), resolver(), &problem, WidgetType::PushButton,
                                      ModbusParserChoice::ChooseAtConnect);
                issue(QStringLiteral("rule.writePoint"), targetLocation, target, problem, false);
            }
        }
    } else {
        issue(QStringLiteral("rule.actionKind"), prefix + QLatin1String("kind"), kind, translated("请选择有效的动作类型"),
              false);
    }

    const QLatin1String expressionKey("expression");
    // Pressing a button takes no value, so its expression is not checked. In reference mode a
    // stored one is still visited, so the points it names are listed as used. An action of unknown
    // kind has its expression visited in both modes.
    if (!triggerButton || (!issueMode && action.contains(expressionKey)))
        expression(prefix + expressionKey, action.value(expressionKey).toString(), label);
}

// ---- widgets

void Inspector::inspectWidget(const QJsonObject &widget)
{
    ownerKind = ProjectOwnerKind::Widget;
    ownerId = widget.value(QLatin1String("id")).toString();
    const QString type = widget.value(QLatin1String("type")).toString();
    const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();

    // A parameter switch only sets its parameter: nothing else it stores is ever used.
    if (type == WidgetType::ToggleSwitch && !widgetSendsCommands(type, properties)) {
        inspectControlParameter(QStringLiteral("parameterName"), properties.value(QLatin1String("parameterName")).toString(),
                                ownerId, false);
        return;
    }

    // A per-channel timing chart reads through its channels; its own binding is a left-over.
    if (!(issueMode && type == WidgetType::DigitalTimingChart && TimingSource::usesChannels(properties)))
        inspectBinding(widget.value(QLatin1String("binding")).toObject(), -1);

    // Both keys are visited whatever the command mode is, so a point kept for the protocol not in
    // use is still listed and checked.
    for (const QString &key : {QStringLiteral("s7WritePoint"), QStringLiteral("mbWritePoint")}) {
        const QString name = properties.value(key).toString();
        if (name.isEmpty())
            continue;
        reference(key, name, translated("%1 · 写入地址").arg(quotedInput(ownerId)), {});
        if (issueMode && pointsByName.contains(name)) {
            // The copy forces the mode that belongs to the key, so an S7 point is tested as an S7
            // write even while the widget is set to another mode.
            QJsonObject command = properties;
            command.insert(QStringLiteral("commandMode"),
                           key == u"s7WritePoint" ? QStringLiteral("S7") : QStringLiteral("Modbus"));
            QString error;
            resolvePointWrite(command, points(), resolver(), &error, type, ModbusParserChoice::ChooseAtConnect);
            issue(QStringLiteral("widget.writePoint"), key, name, error, false);
        }
    }

    // A realtime chart gets here after its own binding was inspected above, so both that binding
    // and its curves are covered.
    if (type == WidgetType::RealtimeChart
        || (type == WidgetType::DigitalTimingChart && TimingSource::usesChannels(properties))) {
        const int curves = chartCurveCount(type, properties);
        for (int curve = 0; curve < curves; ++curve)
            inspectBinding(chartCurveBinding(properties, curve), curve);
    } else if (type == WidgetType::LineEdit) {
        const QString name = properties.value(QLatin1String("parameterName")).toString();
        reference(QStringLiteral("parameterName"), name, translated("%1 · 参数输入").arg(quotedInput(ownerId)), {});
        // Only a point that exists but is no parameter is reported here; a missing one was left to
        // reference().
        const auto point = pointsByName.constFind(name);
        if (point != pointsByName.constEnd() && !isProjectParameter(*point))
            issue(QStringLiteral("widget.parameter"), QStringLiteral("parameterName"), name,
                  translated("请选择已有的工程参数"), false);
    } else if (type == WidgetType::PushButton) {
        inspectSendInputs(properties);
    } else if (type == WidgetType::DataTable && properties.value(QLatin1String("recordSource")).toString() == u"points") {
        reference(QStringLiteral("recordTriggerPoint"), properties.value(QLatin1String("recordTriggerPoint")).toString(),
                  translated("%1 · 记录触发点").arg(quotedInput(ownerId)), {});
        const QJsonArray columns = properties.value(QLatin1String("recordColumns")).toArray();
        const QString label = translated("%1 · 记录列").arg(quotedInput(ownerId));
        for (qsizetype row = 0; row < columns.size(); ++row) {
            const QString field = columns.at(row).toObject().value(QLatin1String("field")).toString();
            // A column may hold @time instead of a point name, and looking that up would report a
            // missing point.
            if (field != u"@time")
                reference(QStringLiteral("recordColumns[%1].field").arg(row), field, label, {});
        }
    }

    // Everything from here on only reports issues, so reference mode is done.
    if (!issueMode)
        return;

    // Only code, place, target and text are taken over; the owner recorded is the current widget.
    // Going through issue() also removes repeats of what was found above.
    for (const ProjectIssue &found : widgetProtocolIssues(widget, project))
        issue(found.code, found.location, found.target, found.message, true);
    for (const ProjectIssue &found : widgetConfigurationIssues(widget, project.enumTables))
        issue(found.code, found.location, found.target, found.message, true);

    if (type == WidgetType::S7ConfigCard) {
        QString error;
        // Called for its error text alone; the parsed configuration is not used.
        S7::config(properties, &error);
        issue(QStringLiteral("widget.s7Config"), QStringLiteral("properties"), {}, error, false);
    }

    const DataRoute source{properties.value(QLatin1String("sourceCardId")).toString(),
                           properties.value(QLatin1String("sourceEndpoint")).toString()};
    // With neither a link nor an endpoint stored there is nothing to check. One of them is enough
    // to have the route resolved.
    if (!source.linkId.isEmpty() || !source.endpoint.isEmpty()) {
        RouteFilter filter;
        filter.transport = widgetReceiveTransport(type);
        checkRoute(QStringLiteral("widget.sourceRoute"), QStringLiteral("sourceCardId"), filter, source,
                   RoutePurpose::ReceiveSource);
    }

    if (!widgetSendsCommands(type, properties))
        return;
    const QString mode = properties.value(QLatin1String("commandMode")).toString();
    const QString writeKey = writePointKey(mode);
    // Empty for a mode that has no write point key, and when no point is chosen. A chosen point
    // was dealt with above, so the widget's own target route only matters without one.
    const QString writtenPoint = writeKey.isEmpty() ? QString() : properties.value(writeKey).toString();
    if (writtenPoint.isEmpty() && CommandEncoder::hasConfiguredSendRoute(properties, type)) {
        const DataRoute target{properties.value(QLatin1String("commandTargetId")).toString(),
                               properties.value(QLatin1String("commandEndpoint")).toString()};
        checkRoute(QStringLiteral("widget.sendRoute"), QStringLiteral("commandTargetId"),
                   CommandEncoder::sendRouteFilter(properties, type), target, RoutePurpose::Send);
    }
    // The address typed into the widget is used only when no write point is set.
    if (mode == u"S7" && properties.value(QLatin1String("s7WritePoint")).toString().isEmpty()) {
        QString error;
        const std::optional<S7::Point> point = S7::point(properties.value(QLatin1String("s7Command")).toObject(), &error);
        if (point) {
            // Replaces the text left by S7::point(), which matters only if parsing failed. The
            // input area is refused before the value is looked at; for the other areas the value
            // has to suit the data type.
            error = point->address.area == S7::Inputs ? translated("S7 输入区 I 只读，请选择 DB、M 或 Q 写入")
                                                      : S7::writeValueProblem(properties, point->dataType, type);
        }
        issue(QStringLiteral("widget.s7Command"), QStringLiteral("s7Command"), {}, error, false);
    }
}

// Decides for each input of a send command whether it names a data point, a widget or nothing that
// exists. The row worked out here is only used for the number shown in the text.
void Inspector::inspectSendInputs(const QJsonObject &properties)
{
    const bool sequenced = CommandEncoder::usesFrameSequence(properties) || CommandEncoder::usesFrameFields(properties);
    const QList<CommandEncoder::CommandInputReference> inputs = CommandEncoder::commandInputReferences(properties);
    // With frame fields one input may fill several places; they all share the input's row.
    QHash<QString, qsizetype> rowOfInput;
    for (qsizetype index = 0; index < inputs.size(); ++index) {
        const QString &input = inputs.at(index).inputId;
        const QString &location = inputs.at(index).path;
        qsizetype row = index;
        if (sequenced) {
            // A new input gets the current size of the hash as its row, read before it is
            // inserted. Inputs a, b, a thus give rows 0, 1, 0 and are shown as 1, 2, 1, while
            // without sequencing they would be 0, 1, 2.
            auto known = rowOfInput.constFind(input);
            if (known == rowOfInput.constEnd())
                known = rowOfInput.insert(input, rowOfInput.size());
            row = *known;
        }
        const QString pointName = pointNameForInput(input);
        const QString targetType = widgetsById.value(widgetIdForInput(input)).value(QLatin1String("type")).toString();
        // A legacy input can match both a line edit and a data point. If only the line edit
        // exists, it is meant and nothing needs reporting.
        const bool legacy = isLegacyPointInput(input);
        if (legacy && targetType == WidgetType::LineEdit && !pointsByName.contains(pointName))
            continue;
        // Here both the line edit and the point exist, so the input could mean either. Reference
        // mode does not stop at this and falls through to the next branch, which lists the use of
        // the point.
        if (issueMode && legacy && targetType == WidgetType::LineEdit) {
            issue(QStringLiteral("widget.inputAmbiguous"), location, input,
                  translated("%1 的发送来源 %2 有歧义，请重新选择").arg(quotedInput(ownerId), quotedInput(input)), true);
        } else if (!pointName.isEmpty()) {
            reference(location, pointName, translated("%1 · 发送输入第 %2 行").arg(quotedInput(ownerId), QString::number(row + 1)), {});
        } else if (targetType != WidgetType::LineEdit && targetType != WidgetType::ComboBox) {
            issue(QStringLiteral("widget.inputMissing"), location, input,
                  translated("%1 的发送配置第 %2 行来源不存在：%3").arg(quotedInput(ownerId), QString::number(row + 1), quotedInput(input)), true);
        }
    }
}

void Inspector::inspectBinding(const QJsonObject &binding, int curveIndex)
{
    // A binding without a parseMode is read as key/value, so even an empty binding object has a
    // mode here.
    const QString mode = binding.value(QLatin1String("parseMode")).toString(ParseMode::KeyValue);
    // Locations count curves from 0 and texts count them from 1: curve index 0 is reported at
    // _curve_0 and shown as curve 1.
    const QString path = curveIndex < 0 ? QStringLiteral("binding") : QStringLiteral("_curve_%1").arg(curveIndex);
    const QString curveNumber = QString::number(curveIndex + 1);
    const QString who = curveIndex < 0 ? ownerId : translated("%1 的曲线 %2").arg(quotedInput(ownerId), curveNumber);

    // Such a binding only names a point, and the point's own source is checked with the point, so
    // none of the later checks apply.
    if (mode == ParseMode::DataPoint) {
        QString label;
        if (curveIndex < 0)
            label = translated("%1 · 控件绑定").arg(quotedInput(ownerId));
        else if (widgetsById.value(ownerId).value(QLatin1String("type")).toString() == WidgetType::DigitalTimingChart)
            label = translated("%1 · 通道 %2").arg(quotedInput(ownerId), curveNumber);
        else
            label = translated("%1 · 曲线 %2").arg(quotedInput(ownerId), curveNumber);
        const QString name = binding.value(QLatin1String("key")).toString();
        reference(path, name, label, translated("%1 绑定的数据点不存在：%2").arg(who, quotedInput(name)));
        return;
    }
    // Has to come before the return below, since poll parameters are uses of points that reference
    // mode must list too.
    if (mode == ParseMode::Modbus)
        inspectPollParameters(binding, path, who);
    if (!issueMode || mode == ParseMode::None)
        return;

    if (mode == ParseMode::CanSignal) {
        QString error;
        canBindingPrefix(binding, &error);
        issue(QStringLiteral("binding.canPrefix"), path + QLatin1String(".canPrefix"), {}, error, false);
    }

    const DataRoute source{binding.value(QLatin1String("sourceCardId")).toString(),
                           binding.value(QLatin1String("sourceEndpoint")).toString()};
    // Wraps the binding in a minimal widget so that BindingEntry can tell whether it is usable.
    // Only that yes or no is needed.
    const QJsonObject probe{{QStringLiteral("type"), WidgetType::NumericDisplay.toString()}, {QStringLiteral("binding"), binding}};
    const bool usable = BindingEntry::fromWidget(probe).has_value();
    // An unusable binding with no source stored skips the route check, so a field not filled in
    // yet raises no complaint about a missing connection. S7 bindings are checked in any case.
    if (usable || !source.linkId.isEmpty() || !source.endpoint.isEmpty() || mode == ParseMode::S7) {
        RouteFilter filter;
        filter.transport = bindingRouteTransport(mode);
        checkRoute(QStringLiteral("widget.bindingRoute"), path, filter, source, RoutePurpose::Binding);
    }
    // Only S7 and CAN signal bindings supply a text here. For the other modes the error stays
    // empty and issue() drops it.
    if (!usable) {
        QString error;
        if (mode == ParseMode::S7)
            S7::point(binding.value(QLatin1String("s7")).toObject(), &error);
        else if (mode == ParseMode::CanSignal)
            error = canSignalProblem(binding);
        issue(QStringLiteral("binding.invalid"), path, {}, error, false);
    }
    checkConversion(binding, path + QLatin1String(".expression"));
}

// Resolves one stored route and reports why it cannot be used. The purpose decides whether a route
// that matches nothing is acceptable.
void Inspector::checkRoute(const QString &code, const QString &location, const RouteFilter &filter,
                           const DataRoute &route, RoutePurpose purpose)
{
    QString message;
    // A link id that belongs to no widget is reported directly, without asking the resolver.
    // Broadcast is exempt because it names no widget.
    if (!route.linkId.isEmpty() && route.linkId != DataRoute::Broadcast && !widgetsById.contains(route.linkId)) {
        message = translated("连接引用不存在：%1").arg(quotedInput(route.linkId));
    } else {
        const std::optional<DataRoute> resolved =
            resolver().resolve(filter, route, purpose, &message, ModbusParserChoice::ChooseAtConnect);
        if (resolved) {
            // Any text left over from a resolve that succeeded must go, because issue() reports
            // whatever is not empty.
            message.clear();
            // Nothing matched: only a receive source may stay unassigned.
            if (resolved->linkId.isEmpty() && purpose != RoutePurpose::ReceiveSource)
                message = purpose == RoutePurpose::Send ? translated("请选择目标连接") : translated("请选择来源连接");
        }
    }
    issue(code, location, route.endpoint.isEmpty() ? route.linkId : route.endpoint, message, false);
}

// A conversion works on the single value just received. An expression built on value passes, while
// one that names a point through T["name"] is rejected, the opposite of the rule for project
// expressions. Blank text means no conversion.
void Inspector::checkConversion(const QJsonObject &object, const QString &location)
{
    const QString text = object.value(QLatin1String("expression")).toString().trimmed();
    if (text.isEmpty())
        return;
    bool parses = false;
    const QStringList names = Expression::references(text, &parses);
    if (!parses || !names.isEmpty())
        issue(QStringLiteral("binding.conversion"), location, {}, translated("换算表达式无效"), false);
}

} // namespace

QList<ProjectIssue> collectProjectIssues(const Project &project)
{
    Inspector inspector(project, true, {});
    // The explicit move is needed: a member of a local object would otherwise be copied on return.
    return std::move(inspector.issues);
}

// An empty pointName returns the references to all points.
QList<ProjectReference> collectDataPointReferences(const Project &project, const QString &pointName)
{
    Inspector inspector(project, false, pointName);
    return std::move(inspector.references);
}

QStringList dataPointReferences(const Project &project, const QString &name)
{
    QStringList details;
    // Without this test an empty name would match everything and return the uses of every point.
    if (name.isEmpty())
        return details;
    QSet<QString> seen;
    for (const ProjectReference &reference : collectDataPointReferences(project, name)) {
        // One owner may use the point in several places with the same detail text, such as two
        // columns of one table. Each text is kept once, in the order of the walk.
        if (!seen.contains(reference.detail)) {
            seen.insert(reference.detail);
            details.append(reference.detail);
        }
    }
    return details;
}

namespace TimingSource {
// Any other value, a missing one included, means that the chart reads through its own binding.
bool usesChannels(const QJsonObject &properties)
{
    return properties.value(Property).toString() == Channels;
}
} // namespace TimingSource

} // namespace tmsl

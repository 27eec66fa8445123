/*
 * Checks one widget's settings against the protocol side of the project: frame templates, receive
 * parsers, CAN addressing and Modbus fields. The record form drives the work through local
 * helpers; some add to the shared issue list themselves, others return a message that the caller
 * files under a code and location. The list drops empty messages, so most results are added
 * without a test. Checking goes on after a problem, except that a switch which sends no commands
 * ends early and some helpers stop where a later step would build on a bad value.
 */
#include "core/validation/widget_protocol_issues.h"

#include "core/can/isotp.h"
#include "core/can/j1939.h"
#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_records.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/data_route.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/validation/widget_issue_list.h"
#include "core/text/vocabulary.h"
#include "core/validation/modbus_validation.h"

#include <cmath>

namespace tmsl {

namespace {

// Largest integer a double holds exactly: pulses above it would lose counts.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// The result is never empty, even for an empty problem, so callers must test the problem before
// labelling it.
QString labelled(const QString &label, const QString &problem)
{
    return translated("%1 · %2").arg(quotedInput(label), problem);
}

void checkSendExpressions(const QJsonObject &properties, WidgetIssueList &issues)
{
    const QString code = QStringLiteral("widget.sendExpression");
    const QString key = CommandEncoder::SendValueExpression;
    const auto it = properties.constFind(key);
    // Looked up first so that a widget without the single expression is not judged on an undefined
    // value.
    if (it != properties.constEnd())
        issues.add(code, key, CommandEncoder::valueExpressionProblem(*it));
    visitSendExpressions(properties, [&](const QString &location, const QJsonValue &value) {
        issues.add(code, location, CommandEncoder::valueExpressionProblem(value));
        // Returning true keeps the walk going, so each faulty expression gets an issue at its own
        // location.
        return true;
    });
}

void checkCanCard(const QString &id, const QJsonObject &properties, WidgetIssueList &issues)
{
    const QString code = QStringLiteral("widget.canAddress");
    const QString key = QStringLiteral("canLocalAddress");
    const QJsonValue address = properties.value(key);
    // Reported without returning: toString then yields empty text for such a value, and the parse
    // below goes on with that.
    if (!address.isUndefined() && !address.isString())
        issues.add(code, key, translated("本地节点地址必须是十六进制文本"));
    QString addressError;
    const std::optional<quint8> localAddress = J1939::parseNodeAddress(address.toString(), &addressError);
    if (!addressError.isEmpty()) {
        issues.add(code, key, labelled(id, addressError));
        // The ISO-TP check below takes the parsed address, so it is not run on one that failed to
        // parse.
        return;
    }
    // The address pairs are checked only in this transport mode; in others a faulty list passes
    // unreported.
    if (properties.value(QLatin1String("canTransport")).toString() != CanTransportMode::IsoTp)
        return;
    const QString pairsKey = QStringLiteral("canIsoTpPairs");
    QString problem;
    // The default pairs apply when the property is absent or not text; an empty text is parsed as
    // it stands.
    const auto rules = IsoTp::Rules::parse(properties.value(pairsKey).toString(IsoTp::DefaultPairs), &problem);
    if (rules) {
        // One variable serves both stages: it holds the parse error when there are no rules, and
        // otherwise the verdict on role, local address and listen-only.
        problem = rules->configurationProblem(properties.value(QLatin1String("canIsoTpRole")).toString(IsoTpRole::Tester),
                                              localAddress, properties.value(QLatin1String("listenOnly")).toBool(false));
    }
    // Tested here because labelling an empty problem would turn it into a message and file an
    // issue for a sound card.
    if (!problem.isEmpty())
        issues.add(QStringLiteral("widget.isoTp"), pairsKey, labelled(id, problem));
}

void checkSendSequence(const QString &id, const QString &type, const QJsonObject &properties,
                       const QJsonObject &templates, WidgetIssueList &issues)
{
    const QString key = QStringLiteral("sendFrameSequence");
    const auto it = properties.constFind(key);
    if (it == properties.constEnd())
        return;
    // The mere presence of the key counts, so even an empty array is reported on another widget
    // type. A button whose value is not an array gets the same message, and its rows then read as
    // empty.
    if (type != WidgetType::PushButton || !it->isArray())
        issues.add(QStringLiteral("widget.sendSequence"), key, translated("多模板混发只能配置在按钮上"));
    const QJsonArray rows = it->toArray();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const QJsonObject row = rows.at(index).toObject();
        // Locations name the row by its zero-based index: the second row's fields start with
        // "sendFrameSequence[1].".
        const QString rowPath = key + QStringLiteral("[%1].").arg(index);
        const QString templateId = row.value(FrameTemplates::SendId).toString();
        const auto entry = FrameTemplates::find(templates, templateId);
        // The template must exist and be of the hex parser. A row that is not an object reads as
        // one without a template id.
        if (!entry || entry->parser != u"hex") {
            issues.add(QStringLiteral("widget.template"), rowPath + FrameTemplates::SendId,
                       translated("%1 的混发序列引用了无效的 HEX 模板").arg(quotedInput(id)), templateId);
        }
        const auto bindings = row.constFind(QLatin1String("sendFrameFieldBindings"));
        // Bindings may be left out, but a null in their place is present and not an array, so it
        // is reported.
        if (bindings != row.constEnd() && !bindings->isArray()) {
            issues.add(QStringLiteral("widget.frameFields"), rowPath + QLatin1String("sendFrameFieldBindings"),
                       translated("混发模板的字段配置必须是数组"));
        }
    }
}

// groupIt: the properties' receive template group, or their end.
QString receiveFormatProblem(const QString &id, const QString &type, const QJsonObject &properties,
                             QJsonObject::const_iterator groupIt, const Project &project)
{
    // An empty array counts as no group. A value that is not an array counts as one, so it reaches
    // the group checks instead of being passed over.
    const bool hasGroup =
        groupIt != properties.constEnd() && !(groupIt->isArray() && groupIt->toArray().isEmpty());
    // Widgets without a byte transport leave here: a group on them is the only receive setting
    // this helper reports.
    if (!supportsRouteTransport(type, RouteTransport::Bytes))
        return hasGroup ? translated("只有字节连接卡可以选择接收模板组") : QString();
    const auto configIt = properties.constFind(QLatin1String("parserConfig"));
    // Tested before the format is worked out from these properties, and for cards with a template
    // group too. An explicit null is refused.
    if (configIt != properties.constEnd() && !configIt->isObject())
        return translated("卡片 %1 的 parserConfig 必须是对象").arg(quotedInput(id));
    if (!hasGroup) {
        const LinkParser::Format format = project.linkReceiveFormat(properties);
        QString parserError;
        // The parser is built only to see whether it can be; the instance is discarded at once.
        if (!createParser(format.parser, format.config, &parserError))
            return translated("卡片 %1: %2").arg(quotedInput(id), parserError);
        return {};
    }
    // A group and a single template exclude each other. The single one is ignored when its text is
    // empty.
    if (!properties.value(FrameTemplates::ReceiveId).toString().isEmpty())
        return translated("卡片 %1 同时设置了单个接收模板和接收模板组").arg(quotedInput(id));
    const QString groupProblem = FrameTemplates::receiveGroupProblem(project.frameTemplates, *groupIt);
    // The empty case is kept apart because wrapping it in the card text would make a sound group
    // look faulty.
    return groupProblem.isEmpty() ? QString() : translated("卡片 %1: %2").arg(quotedInput(id), groupProblem);
}

} // namespace

QList<ProjectIssue> widgetProtocolIssues(const QJsonObject &widget, const Project &project)
{
    return widgetProtocolIssues(widgetRecord(widget), project);
}

QList<ProjectIssue> widgetProtocolIssues(const WidgetRecord &record, const Project &project)
{
    const QString &id = record.id;
    const QString &type = record.type;
    const QJsonObject &properties = record.properties;
    WidgetIssueList issues(id);

    if (record.commandMode == u"HEX")
        checkSendExpressions(properties, issues);

    if (type == WidgetType::ToggleSwitch) {
        // Checked ahead of the early return below, so that a switch which sends no commands still
        // has its parameter name checked.
        const QJsonValue parameter = properties.value(QLatin1String("parameterName"));
        if (!parameter.isUndefined() && !parameter.isString()) {
            issues.add(QStringLiteral("widget.parameter"), QStringLiteral("parameterName"),
                       translated("%1 的字段 %2 类型错误").arg(quotedInput(id), QStringLiteral("parameterName")));
        }
        // A switch that writes a parameter has no protocol settings in use.
        if (!widgetSendsCommands(type, properties))
            return issues.take();
    }

    if (type == WidgetType::RotaryEncoder) {
        const QJsonValue pulses = properties.value(QLatin1String("pulsesPerTurn"));
        if (!pulses.isUndefined()
            && !(isStrictInt(pulses) && pulses.toDouble() >= 1 && pulses.toDouble() <= kMaxSafeInteger)) {
            issues.add(QStringLiteral("widget.pulsesPerTurn"), QStringLiteral("pulsesPerTurn"),
                       translated("每圈脉冲必须是正的安全整数"));
        }
    }

    if (type == WidgetType::PushButton) {
        QString problem;
        // Built on the first call and shared by later ones, so it must not depend on the widget at
        // hand.
        static const QStringList triggers{ButtonTrigger::Click, ButtonTrigger::Momentary, ButtonTrigger::Press};
        if (!validateChoice(properties, QStringLiteral("triggerMode"), triggers, id, &problem))
            issues.add(QStringLiteral("widget.triggerMode"), QStringLiteral("triggerMode"), problem);
        // Emptied so that the second choice starts clean and cannot carry the first one's message
        // under its own code.
        problem.clear();
        if (!validateChoice(properties, QStringLiteral("releaseMbBitAction"), CommandEncoder::bitActions(), id, &problem))
            issues.add(QStringLiteral("widget.releaseBitAction"), QStringLiteral("releaseMbBitAction"), problem);
    }

    if (type == WidgetType::CanConfigCard)
        checkCanCard(id, properties, issues);

    // Both references are checked whatever the widget type. The text of the value becomes the
    // issue's target, which is empty when the value is not text.
    for (const QString &key : {QString(FrameTemplates::ReceiveId), QString(FrameTemplates::SendId)}) {
        const QJsonValue value = properties.value(key);
        QString problem;
        if (!validateTemplateReference(value, project.frameTemplates, id, &problem))
            issues.add(QStringLiteral("widget.template"), key, problem, value.toString());
    }

    checkSendSequence(id, type, properties, project.frameTemplates, issues);

    // The iterator is used by the helper and compared again afterwards; that holds because the
    // properties are not modified in between.
    const auto groupIt = properties.constFind(FrameTemplates::ReceiveIds);
    const QString parserProblem = receiveFormatProblem(id, type, properties, groupIt, project);
    // The helper returns one message for either source, so the location is chosen here by whether
    // the group key is present, even with an empty array.
    const QString parserLocation = groupIt != properties.constEnd() ? QString(FrameTemplates::ReceiveIds)
                                                                    : QStringLiteral("parserConfig");
    issues.add(QStringLiteral("widget.parser"), parserLocation, parserProblem);

    QString modbusProblem;
    // The returned verdict is not used; the message alone decides whether an issue is added, and
    // it covers the properties as a whole.
    validateModbusFields(record, &modbusProblem);
    issues.add(QStringLiteral("widget.modbus"), QStringLiteral("properties"), modbusProblem);
    return issues.take();
}

} // namespace tmsl

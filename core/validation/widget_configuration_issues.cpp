/*
 * Runs the checks on one widget that its own properties and the enumeration tables can answer, and
 * gathers the problems as issues. The form taking a node only builds a record and passes it on, so
 * both entry points give the same answer. The checks hand their messages to a shared list that
 * drops empty ones, so a parser's error text can be passed on without testing it first.
 */
#include "core/validation/widget_configuration_issues.h"

#include "core/can/can_channels.h"
#include "core/catalog/widget_records.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/line_input.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/validation/widget_issue_list.h"
#include "core/text/value_text.h"
#include "core/text/vocabulary.h"

#include <QJsonValue>

namespace tmsl {

namespace {

// Defaults also count when only one threshold is set: a "chargeLow" of 50 alone is compared with a
// warning of 40 and reported.
constexpr double kDefaultChargeLow = 20;
constexpr double kDefaultChargeWarning = 40;

// A number stored as text, such as "30", is not a JSON number and takes the fallback.
double numberOr(const QJsonValue &value, double fallback)
{
    return value.isDouble() ? value.toDouble() : fallback;
}

} // namespace

QList<ProjectIssue> widgetConfigurationIssues(const QJsonObject &widget, const QJsonObject &enumTables)
{
    return widgetConfigurationIssues(widgetRecord(widget), enumTables);
}

QList<ProjectIssue> widgetConfigurationIssues(const WidgetRecord &record, const QJsonObject &enumTables)
{
    const QString &type = record.type;
    const QJsonObject &properties = record.properties;
    WidgetIssueList issues(record.id);

    if (record.commandMode == u"CAN" && CommandEncoder::waitsForReply(properties)) {
        QString error;
        if (!CommandEncoder::replyExpectation(properties, &error))
            issues.prefixed(QStringLiteral("widget.reply"), QStringLiteral("waitForReply"), error);
    }

    // The parsed results in these branches are dropped; only the error text matters.
    if (type == WidgetType::TcpConfigCard) {
        QString error;
        parseTcpTargets(properties.value(QLatin1String("tcpTargets")), &error);
        issues.prefixed(QStringLiteral("widget.tcpTargets"), QStringLiteral("tcpTargets"), error);
    } else if (type == WidgetType::CanConfigCard) {
        QString error;
        parseCanChannels(properties.value(QLatin1String("canChannels")), &error, properties);
        issues.prefixed(QStringLiteral("widget.canChannels"), QStringLiteral("canChannels"), error);
    } else if (type == WidgetType::ProgressBar || type == WidgetType::GaugeMeter || type == WidgetType::NumericDisplay) {
        QString error;
        parseColorRanges(properties.value(QLatin1String("colorRanges")), &error);
        issues.prefixed(QStringLiteral("widget.colorRanges"), QStringLiteral("colorRanges"), error);
    } else if (type == WidgetType::LineEdit) {
        const LineInputRules rules(properties);
        // The rules name the property at fault themselves, so the issue points at that one and not
        // at a fixed key.
        issues.prefixed(QStringLiteral("widget.lineInput"), rules.errorKey, rules.error);
    }

    const QJsonValue enumTable = properties.value(QLatin1String("enumTable"));
    // An absent or empty name means no table. Null or a number is neither undefined nor text, so
    // it is reported, with an empty name in the message.
    const bool enumSound = enumTable.isUndefined()
        || (enumTable.isString() && (enumTable.toString().isEmpty() || enumTables.contains(enumTable.toString())));
    if (!enumSound) {
        const QString name = enumTable.toString();
        issues.add(QStringLiteral("widget.enumTable"), QStringLiteral("enumTable"),
                     translated("枚举表引用无效：%1").arg(quotedInput(name)), name);
    }

    const bool led = type == WidgetType::LEDIndicator;
    // Only an LED has a state mode.
    const bool multiState = led && usesMultiStateLed(properties);
    // An absent mode is fine. A present one must either be multi-state or hold this exact text; a
    // value that is not text reads as empty and does not match it.
    if (led && properties.contains(QLatin1String("stateMode")) && !multiState
        && properties.value(QLatin1String("stateMode")).toString() != u"开关量")
        issues.add(QStringLiteral("widget.stateMode"), QStringLiteral("stateMode"), translated("小灯状态模式无效"));

    if ((led && multiState) || properties.value(QLatin1String("displayFormat")).toString() == u"枚举") {
        // A named table takes the place of the text list, which is then not checked, even if the
        // name was reported above as unknown.
        if (enumTable.toString().isEmpty()) {
            const QJsonValue textList = properties.value(QLatin1String("textList"));
            QString error;
            if (textList.isUndefined() || textList.isString())
                parseValueText(textList.toString(), &error);
            else
                error = translated("枚举映射必须是文本");
            issues.add(QStringLiteral("widget.enumMapping"), QStringLiteral("textList"), error);
        }
        // Inside the mapping block on purpose of scope: effects are checked only for a multi-state
        // LED or one with the enumeration format.
        if (led) {
            QString error;
            parseLedEffects(properties.value(QLatin1String("ledEffects")), &error);
            issues.add(QStringLiteral("widget.ledEffects"), QStringLiteral("ledEffects"), error);
        }
    }

    const QJsonValue chargeColors = properties.value(QLatin1String("chargeColors"));
    // Only a literal true turns the threshold check on; the text "true" or the number 1 does not.
    if (chargeColors.isBool() && chargeColors.toBool()) {
        const double low = numberOr(properties.value(QLatin1String("chargeLow")), kDefaultChargeLow);
        const double warning = numberOr(properties.value(QLatin1String("chargeWarning")), kDefaultChargeWarning);
        // Equal thresholds pass. The issue is placed at "chargeLow" even when the warning value
        // breaks the rule, as with 20 and 120.
        if (!(low >= 0 && warning <= 100 && low <= warning))
            issues.add(QStringLiteral("widget.chargeThreshold"), QStringLiteral("chargeLow"),
                         translated("电量阈值必须满足 0 ≤ 低电量 ≤ 预警 ≤ 100"));
    }

    return issues.take();
}

} // namespace tmsl

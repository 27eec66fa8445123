// Data-point writes and the mirroring of edited values into the project's simulated slaves.

#include "comm/link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/logic/project_logic.h"
#include "core/protocol/modbus_area.h"
#include "core/text/vocabulary.h"
#include "runtime/hmi_widget.h"
#include "runtime/runtime_context.h"

namespace tmsl {

namespace {

// The register words are the words of one number, so "hr" and "ir" are the areas with bits.
bool writeAreaHasRegisterBits(const QString &area)
{
    return area == u"hr" || area == u"ir";
}

} // namespace

std::optional<QJsonObject> RuntimeContext::pointWriteProperties(const QJsonObject &properties, QString *error) const
{
    return pointWriteProperties(properties, WidgetType::PushButton, error);
}

std::optional<QJsonObject> RuntimeContext::pointWriteProperties(const QJsonObject &properties,
                                                                QStringView widgetType, QString *error) const
{
    // 1.
    QString problem;
    std::optional<QJsonObject> resolved =
        resolvePointWrite(properties, m_logic, m_connectionCards, m_defaultParserType, &problem,
                          widgetType.toString(), ModbusParserChoice::ChooseAtConnect);
    const auto refuse = [error](const QString &text) -> std::optional<QJsonObject> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!resolved)
        return refuse(problem);

    // 2. Only a Modbus device can be another device than the one the point's values came from.
    const QString point = properties.value(ModbusWritePoint).toString();
    if (point.isEmpty() || properties.value(ProjectSendKeys::CommandMode).toString() != ParseMode::Modbus)
        return resolved;

    // 3.
    const QString cardId = resolved->value(QStringLiteral("commandTargetId")).toString();
    const QString endpoint = resolved->value(QStringLiteral("commandEndpoint")).toString();
    const DataPointSample sample = m_projectData->sample(point);

    // 4.
    Link *master = nullptr;
    for (Link *link : m_hub->connectedLinks(DataRoute{cardId, {}})) {
        if (!link->parsesModbus())
            continue;
        if (endpoint.isEmpty() || link->canSendTo(endpoint)
            || link->ownsStream(sample.source.streamId, sample.source.endpoint)) {
            master = link;
            break;
        }
    }
    if (!master)
        return resolved;

    // 5. One peer: its identity, when both sides know one, must be the point's source.
    if (!master->hasPeerStreams()) {
        const QString identity = master->deviceIdentity();
        if (!identity.isEmpty() && !sample.source.deviceIdentity.isEmpty()
            && identity != sample.source.deviceIdentity)
            return refuse(tr("数据点 %1 · 当前连接的设备不是原来源 %2").arg(point, sample.source.deviceIdentity));
        return resolved;
    }

    // 6. Several peers: the write goes to the peer the point's valid value came from.
    if (!endpoint.isEmpty() && master->canSendTo(endpoint))
        return resolved;
    if (sample.quality == DataQuality::Valid && !sample.source.endpoint.isEmpty()
        && DataRoute{cardId, endpoint}.accepts(sample.source)
        && master->ownsStream(sample.source.streamId, sample.source.endpoint)) {
        resolved->insert(QStringLiteral("commandEndpoint"), sample.source.endpoint);
        return resolved;
    }
    return refuse(tr("数据点 %1 · 请先收到所选设备的有效反馈，或为数据点指定子通道").arg(point));
}

void RuntimeContext::writeModbusSlaves(const HmiWidget *widget, double value, bool sendsCommands)
{
    // A widget's own command reaches any slave on its route through the send path.
    if (sendsCommands || !widget)
        return;
    // 1.
    const QString id = widget->property("tmslWidgetId").toString();
    if (id.isEmpty())
        return;

    // 2. By index: a slave's change is delivered at once and reaches the bindings' stream state.
    for (qsizetype i = 0; i < m_bindings.size(); ++i) {
        const BindingEntry &binding = m_bindings.at(i);
        if (binding.widgetId != id || binding.parseMode != ParseMode::Modbus || binding.mbAccess == u"R"
            || !binding.expression.trimmed().isEmpty())
            continue;
        const QString area = ModbusArea::prefix(binding.mbArea);
        if (area.isEmpty())
            continue;

        // 2.1. A value meant for one table must not land in two.
        const QList<ModbusSlave *> slaves = m_hub->modbusSlaves(DataRoute{binding.sourceCardId, binding.sourceEndpoint});
        if (slaves.size() != 1)
            continue;
        ModbusSlave *slave = slaves.constFirst();
        if (binding.mbSlaveFilter >= 0 && binding.mbSlaveFilter != slave->settings().slave)
            continue;

        // 2.2. to 2.4.
        const bool registers = writeAreaHasRegisterBits(area);
        if (registers && binding.mbBit >= 0 && binding.mbBit <= 15) {
            slave->writeBit(area, binding.mbRegIndex, binding.mbBit, value == 0.0 ? BitAction::Reset : BitAction::Set);
        } else if (registers && (binding.mbScale != 1.0 || binding.mbOffset != 0.0)) {
            QString error;
            const std::optional<QList<quint16>> words =
                CommandEncoder::modbusRegisters(QString::number(value, 'g', 17), binding.mbDataType,
                                                binding.mbRegOrder, &error, binding.mbScale, binding.mbOffset);
            if (words)
                slave->write(area, binding.mbRegIndex, *words);
            else
                notify(tr("提示"), error, NotifyType::Warning, 2000);
        } else {
            slave->writeValue(area, binding.mbRegIndex, value, binding.mbDataType, binding.mbRegOrder);
        }
    }
}

} // namespace tmsl

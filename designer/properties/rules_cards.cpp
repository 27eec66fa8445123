// Which rows of a connection card are shown: the receive parser and frame rows, the Modbus master
// and simulated slave rows, and the adapter, channel, bit-rate and transport rows of the CAN card.
#include "designer/properties/property_editor.h"

#include "comm/can/can_backend.h"
#include "core/can/can_channels.h"
#include "core/can/can_settings.h"
#include "core/document/project.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/modbus_parser.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"
#include "kit/combo/combo_box.h"
#include "runtime/hmi_widget.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QSpinBox>

namespace tmsl {

namespace {

// Compared with the stored text of the modbusRole property, so it is a data value and not a label:
// if this text and the stored one differ, the card is no longer taken for a slave and its slave
// rows stay hidden.
const QString kSlaveRole = QStringLiteral("从站");

// Whether the point map file loads. The answer is kept per file path, modification time and size:
// the rules run on every keystroke of the form and a large map takes longer to read than a frame.
bool pointMapLoads(const QString &baseDir, const QString &fileName)
{
    const QString name = fileName.trimmed();
    // A blank name has to end here, because a directory joined with an empty name gives the
    // directory itself, which exists and would pass for a file below.
    if (name.isEmpty())
        return false;
    const QFileInfo file(QDir(baseDir), name);
    // Holds one answer only. Cards that point at two different maps replace each other's entry,
    // and each switch reads the file again.
    struct Seen {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        bool loads = false;
    };
    static Seen seen;
    const QString path = file.absoluteFilePath();
    const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
    const qint64 size = file.exists() ? file.size() : -1;
    // A size of -1 stands for a missing file and never matches, so a map that is created later is
    // noticed on the next run.
    if (size >= 0 && seen.path == path && seen.modified == modified && seen.size == size)
        return seen.loads;
    // A failed load of an existing file is remembered like a good one; it is tried again once the
    // path, modification time or size differs.
    const bool loads = ModbusMap::loadAttachment(baseDir, fileName).has_value();
    if (size >= 0)
        seen = Seen{path, modified, size, loads};
    return loads;
}

} // namespace

void PropertyEditor::updateCardRows()
{
    const auto show = [this](const char16_t *key, bool visible) { setRowVisible(literalKey(key), visible); };
    const QString parser = item->propertyValue(QStringLiteral("defaultParser")).toString();
    // The Modbus rows follow the format that frameFormat derives from the project and the card,
    // while the parserConfig rows follow the raw defaultParser text. The two can differ, so they
    // are not interchangeable.
    const QString format = frameFormat(project, item->properties).parser;
    const bool modbus = isModbusParser(format);
    const bool slaveCapable = format == QLatin1String("modbus") || format == QLatin1String("modbus_tcp");
    const bool slave = item->propertyValue(QStringLiteral("modbusRole")).toString() == kSlaveRole;
    // The stored role alone is not enough: it can still say slave after the format has changed to
    // one without a slave. The card then counts as a master, and the period and timeout rows come
    // back if the format is Modbus.
    const bool slaveTable = slave && slaveCapable;

    show(u"defaultParser", FrameTemplates::receiveIds(item->properties).isEmpty());
    updateReceiveTemplateRow(QStringLiteral("connection.receiveTemplate"), ReceiveTarget::Card, true);
    setFrameRowsVisible(QStringLiteral("parserConfig."), parser);
    show(u"modbusMapFile", modbus);
    show(u"importModbusMap", modbus);
    // Looking at the point map touches the disk, so it is done only if the form has this row and
    // the card is a Modbus slave.
    if (rows.contains(QStringLiteral("applyModbusMapToSlave"))) {
        bool loads = false;
        if (slave && modbus) {
            const QString folder = project ? project->assetBaseDir()
                                           : item->hostedWidget()->assetBaseDir();
            loads = pointMapLoads(folder, item->propertyValue(QStringLiteral("modbusMapFile")).toString());
        }
        show(u"applyModbusMapToSlave", loads);
    }
    show(u"modbusRole", slaveCapable);
    show(u"modbusSlave", modbus);
    // Master and slave rows exclude each other: a Modbus format shows the period and timeout or
    // the slave table below, and any other format shows neither.
    show(u"modbusPeriod", modbus && !slaveTable);
    show(u"modbusTimeout", modbus && !slaveTable);
    for (const char16_t *key : {u"modbusDelay", u"modbusExceptions", u"slaveCoStart", u"slaveCoCount", u"slaveDiStart",
                            u"slaveDiCount", u"slaveHrStart", u"slaveHrCount", u"slaveIrStart", u"slaveIrCount", u"slaveInit"})
        show(key, modbus && slaveTable);
}

void PropertyEditor::updateCanConfigRows()
{
    const auto show = [this](const char16_t *key, bool visible) { setRowVisible(literalKey(key), visible); };
    const auto text = [this](const char16_t *key) { return item->propertyValue(literalKey(key)).toString(); };
    const QJsonObject &properties = item->properties;

    updateCanChannelsRow();
    const QList<CanChannelTarget> channels =
        parseCanChannels(properties.value(QStringLiteral("canChannels")), nullptr, properties);
    // Looks at the stored array itself, so an absent value or one that is not an array counts as
    // no list.
    const bool explicitList = !properties.value(QStringLiteral("canChannels")).toArray().isEmpty();
    const QString adapter = text(u"defaultAdapter");
    const bool zlg = adapter == CanAdapter::Zlg;
    const bool socketCan = adapter == CanAdapter::SocketCan;
    const CanAdapter::Caps caps = CanAdapter::caps(adapter, text(u"zlgModel"));
    // The timing text comes from the property that belongs to the adapter. Without custom timing
    // support it is left empty, so text kept from an earlier adapter cannot hide the bit rate
    // rows.
    const QString customTiming = caps.customTiming ? text(zlg ? u"zlgCustomTiming" : u"customTiming") : QString();
    // None: neither bit rate is replaced; false: the nominal one; true: both.
    const std::optional<bool> overrides = CanAdapter::timingOverrides(adapter, customTiming);
    // Example: an override of false gives replacesNominal true and replacesData false, so the
    // nominal rows go and the data rows may stay.
    const bool replacesNominal = overrides.has_value();
    const bool replacesData = overrides.value_or(false);

    const QString cardTransport = text(u"canTransport");
    // The card's own CAN FD setting counts only if the adapter supports it. The loop below then
    // widens all three flags: one channel that uses FD or a transport is enough to show the shared
    // rows, even if the card itself has it off.
    bool fdInUse = item->propertyValue(QStringLiteral("canFd")).toBool() && caps.fd;
    bool transport = CanTransportMode::enabled(cardTransport);
    bool isoTp = cardTransport == CanTransportMode::IsoTp;
    for (const CanChannelTarget &channel : channels) {
        fdInUse = fdInUse || effectiveCanChannelFd(properties, channel);
        transport = transport || CanTransportMode::enabled(channel.canTransport);
        isoTp = isoTp || channel.canTransport == CanTransportMode::IsoTp;
    }

    for (const char16_t *key : {u"canIsoTpPairs", u"canIsoTpRole", u"canIsoTpPadding"})
        show(key, isoTp);
    show(u"canLocalAddress", transport);
    show(u"canTpIntervalMs", transport);
    show(u"canTxInitialMaxAge", !text(u"canTxInitialState").trimmed().isEmpty());
    show(u"zlgModel", zlg);
    show(u"defaultDeviceIndex", zlg);
    show(u"defaultChannel", zlg && !explicitList);
    if (auto *channelBox = qobject_cast<QSpinBox *>(rows.value(QStringLiteral("defaultChannel")).second)) {
        const QSignalBlocker blocker(channelBox);
        // Channels count from 0: two channels give a maximum of 1, and an unknown count allows up
        // to 7. Signals are blocked because both calls can change the value, which would look like
        // an edit by the user.
        channelBox->setMaximum(caps.channelCount > 0 ? caps.channelCount - 1 : 7);
        // Set again from the property after the range, since a smaller range clamps the display. A
        // stored 5 shows as 1 on a two-channel model and as 5 again once the range allows it.
        channelBox->setValue(item->propertyValue(QStringLiteral("defaultChannel")).toInt());
    }
    // Swaps the offered rates for those of the adapter, or for the property's own options if the
    // adapter names none, and passes the current value along. A form without this row is skipped.
    const auto replaceBitrates = [this](const char16_t *key, const QStringList &choices) {
        auto *box = qobject_cast<LumoraQt::ComboBox *>(rows.value(literalKey(key)).second);
        const PropDef *def = item->meta->prop(literalKey(key));
        if (!box || !def)
            return;
        replaceChoices(box, choices.isEmpty() ? def->options : choices, itemValue(*def).toString());
    };
    replaceBitrates(u"defaultBitrate", caps.nominalBitrates);
    replaceBitrates(u"defaultDataBitrate", caps.dataBitrates);

    // An explicit channel list or SocketCAN keeps the bit rate rows available even if the adapter
    // does not set the rate itself.
    const bool bitrateShown = caps.setsBitrate || explicitList || socketCan;
    show(u"defaultBitrate", !replacesNominal && bitrateShown);
    show(u"defaultSamplePoint", !zlg && !replacesNominal && (socketCan || caps.samplePoint));
    show(u"zlgSamplePoint", zlg && caps.samplePoint && !replacesNominal);
    show(u"customTiming", caps.customTiming && !zlg);
    show(u"zlgCustomTiming", caps.customTiming && zlg);
    show(u"canFd", caps.fd);
    // Needs FD in use on the card or a channel, and a data rate that custom timing leaves alone;
    // replacing only the nominal rate does not hide it.
    show(u"defaultDataBitrate", fdInUse && !replacesData && bitrateShown);
    show(u"defaultDataSamplePoint", fdInUse && !replacesData && (socketCan || caps.dataSamplePoint));
    show(u"canBrs", fdInUse);
    show(u"listenOnly", caps.listenOnly);
    show(u"autoRecover", caps.autoRecover);
    show(u"termination", caps.termination);
}

} // namespace tmsl

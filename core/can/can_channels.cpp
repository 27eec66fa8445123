/*
 * Reads the list of CAN channels on a connection card, checks it, and works out the settings each
 * channel runs with. parseCanChannels checks the JSON types and hands the rows to
 * normalizeCanChannels, which tidies the texts and checks ranges and duplicates; toJson writes the
 * rows back. A field left out of a row stays unset and means that the card's value or the row's
 * position applies. These fallbacks are resolved later, by resolveCanChannelSettings and the
 * effective functions, which expect rows that have been normalized.
 */
#include "core/can/can_channels.h"

#include "core/can/can_timing.h"
#include "core/can/j1939.h"
#include "core/can/zlg_tables.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QSet>

#include <climits>
#include <cmath>

namespace tmsl {

namespace {

constexpr int kMaxChannels = 8;

QString channelRowMessage(qsizetype row, const QString &key)
{
    return translated("第 %1 行的 %2 无效").arg(QString::number(row), key);
}

QString tooManyMessage()
{
    return translated("每张 CAN 连接卡最多配置 8 个通道");
}

// A missing or non-text adapter or model falls back to the defaults given here, so the limits can
// be looked up for an empty card too.
CanAdapter::Caps cardCaps(const QJsonObject &card)
{
    return CanAdapter::caps(card.value(QLatin1String("defaultAdapter")).toString(CanAdapter::Pcan),
                            card.value(QLatin1String("zlgModel")).toString(QStringLiteral("USBCANFD-200U")));
}

// The accepted text equal to text ignoring letter case, as the list writes it.
std::optional<QString> acceptedSpelling(const QString &text, const QStringList &accepted)
{
    for (const QString &candidate : accepted) {
        if (candidate.compare(text, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return std::nullopt;
}

// The presets come first, then the rates of the ZLG table whose text is not among them, so no text
// appears twice.
QStringList acceptedDataBitrates()
{
    QStringList texts = CanAdapter::dataBitratePresets();
    for (const quint32 rate : zlg::kFdDataRates) {
        const QString text = CanAdapter::bitrateText(rate);
        if (!texts.contains(text))
            texts.append(text);
    }
    return texts;
}

// Compared exactly, letter case included, unlike the bit rates.
bool isTransportWord(const QString &text)
{
    return text == CanTransportMode::Off || text == CanTransportMode::J1939 || text == CanTransportMode::Gb27930
        || text == CanTransportMode::IsoTp;
}

bool isRoleWord(const QString &text)
{
    return text == IsoTpRole::Passive || text == IsoTpRole::Tester || text == IsoTpRole::Ecu;
}

} // namespace

bool isCanChannelId(QStringView text)
{
    // The length is tested first, which keeps at(3) in range. CAN0 to CAN7 pass; can0 and CAN8 do
    // not.
    return text.size() == 4 && text.startsWith(u"CAN") && text.at(3) >= u'0' && text.at(3) <= u'7';
}

// All or nothing: one bad row gives an empty list. An empty list is also the answer for a card
// without channels, so only error tells the two apart.
QList<CanChannelTarget> parseCanChannels(const QJsonValue &value, QString *error, const QJsonObject &card)
{
    if (error)
        error->clear();
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return QList<CanChannelTarget>();
    };
    // A missing member means no channels and is no error, while an explicit null is not a list and
    // fails below.
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        return fail(translated("CAN 通道必须是列表"));
    const QJsonArray array = value.toArray();
    if (array.size() > kMaxChannels)
        return fail(tooManyMessage());

    QList<CanChannelTarget> targets;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const qsizetype row = i + 1;
        if (!array.at(i).isObject())
            return fail(translated("第 %1 行必须是 CAN 通道对象").arg(QString::number(row)));
        const QJsonObject object = array.at(i).toObject();
        CanChannelTarget target;
        // Maps each text member to its field. A missing key leaves the field empty; a value that
        // is not text fails the whole list, with the row counted from 1.
        const struct {
            const char *key;
            QString *field;
        } texts[] = {{"id", &target.id},
                     {"name", &target.name},
                     {"channel", &target.channel},
                     {"bitrate", &target.bitrate},
                     {"dataBitrate", &target.dataBitrate},
                     {"dbcFile", &target.dbcFile},
                     {"canTransport", &target.canTransport},
                     {"canLocalAddress", &target.canLocalAddress},
                     {"canIsoTpRole", &target.canIsoTpRole}};
        for (const auto &text : texts) {
            const QString key = QString::fromLatin1(text.key);
            if (!object.contains(key))
                continue;
            const QJsonValue member = object.value(key);
            if (!member.isString())
                return fail(channelRowMessage(row, key));
            *text.field = member.toString();
        }
        if (object.contains(QLatin1String("zlgChannel"))) {
            const QJsonValue member = object.value(QLatin1String("zlgChannel"));
            // 2 and 2.0 are accepted, 2.5 and a quoted "2" are not. The range test has to come
            // before the cast, since converting a double outside int is undefined. Whether the
            // index fits the card is checked in normalizeCanChannels.
            const double number = member.toDouble();
            // Whole values beyond an int cannot be an index either.
            if (!member.isDouble() || !std::isfinite(number) || std::trunc(number) != number || number < INT_MIN
                || number > INT_MAX)
                return fail(channelRowMessage(row, QStringLiteral("zlgChannel")));
            target.zlgChannel = int(number);
        }
        if (object.contains(QLatin1String("canFd"))) {
            // Set only when the key is there, so false in a row can switch off what the card
            // switches on.
            const QJsonValue member = object.value(QLatin1String("canFd"));
            if (!member.isBool())
                return fail(channelRowMessage(row, QStringLiteral("canFd")));
            target.canFd = member.toBool();
        }
        targets.append(std::move(target));
    }
    const QString problem = normalizeCanChannels(targets, card);
    if (!problem.isEmpty())
        return fail(problem);
    return targets;
}

// Changes the rows in place and returns the first problem, or an empty text when all rows pass.
// After a problem the rows before it are already changed, so the list should then be discarded, as
// parseCanChannels does.
QString normalizeCanChannels(QList<CanChannelTarget> &targets, const QJsonObject &card)
{
    if (targets.size() > kMaxChannels)
        return tooManyMessage();
    const QStringList nominalTexts = CanAdapter::nominalBitratePresets();
    const QStringList dataTexts = acceptedDataBitrates();
    const int channelCount = cardCaps(card).channelCount;
    QSet<QString> ids;
    QSet<int> indexes;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        CanChannelTarget &target = targets[i];
        const qsizetype row = i + 1;
        // Trimming comes first, so a field of blanks counts as empty in the checks below.
        for (QString *text : {&target.id, &target.name, &target.channel, &target.bitrate, &target.dataBitrate,
                              &target.dbcFile, &target.canTransport, &target.canLocalAddress, &target.canIsoTpRole})
            *text = text->trimmed();
        // An empty id is taken from the position: the second row becomes CAN1. At most eight rows
        // are allowed, so this stays within CAN7.
        target.id = target.id.isEmpty() ? QStringLiteral("CAN") + QString::number(i) : target.id.toUpper();
        if (!isCanChannelId(target.id))
            return channelRowMessage(row, QStringLiteral("id"));
        // Compared after trimming and upper-casing, so can0 and CAN0 clash. A default id can clash
        // as well: CAN1 in the first row and no id in the second.
        if (ids.contains(target.id))
            return translated("重复的 CAN 子通道 %1").arg(quotedInput(target.id));
        ids.insert(target.id);

        // The position stands in for a missing index in the checks only; the field itself stays
        // unset. Rows with index 1 and then none are therefore duplicates, as both come to 1.
        const int index = target.zlgChannel.value_or(int(i));
        if (index < 0 || index > 7)
            return channelRowMessage(row, QStringLiteral("zlgChannel"));
        // With two channels index 2 is refused and the message names 0–1. A count of 0 sets no
        // limit beyond the general one of 0 to 7.
        if (channelCount > 0 && index >= channelCount)
            return translated("%1 的 ZLG 通道索引必须在 0–%2 之间").arg(quotedInput(target.id), QString::number(channelCount - 1));
        if (indexes.contains(index))
            return translated("重复的 ZLG 通道索引 %1").arg(index);
        indexes.insert(index);

        if (!target.bitrate.isEmpty()) {
            // The list's own spelling replaces the typed one, so later comparisons and lookups see
            // one form.
            const auto spelling = acceptedSpelling(target.bitrate, nominalTexts);
            if (!spelling)
                return channelRowMessage(row, QStringLiteral("bitrate"));
            target.bitrate = *spelling;
        }
        if (!target.dataBitrate.isEmpty()) {
            const auto spelling = acceptedSpelling(target.dataBitrate, dataTexts);
            if (!spelling)
                return channelRowMessage(row, QStringLiteral("dataBitrate"));
            target.dataBitrate = *spelling;
        }
        // Empty is allowed and leaves the choice to the card.
        if (!target.canTransport.isEmpty() && !isTransportWord(target.canTransport))
            return channelRowMessage(row, QStringLiteral("canTransport"));
        if (!target.canIsoTpRole.isEmpty() && !isRoleWord(target.canIsoTpRole))
            return channelRowMessage(row, QStringLiteral("canIsoTpRole"));
    }
    return {};
}

QList<CanChannelTarget> configuredCanChannels(const QJsonObject &card)
{
    // The reason for a failure is not asked for: an invalid list looks the same as no channels
    // here.
    return parseCanChannels(card.value(QLatin1String("canChannels")), nullptr, card);
}

// Leaves out what is unset, so reading the result back gives unset fields again. Index 0 and canFd
// false are real values and are written.
QJsonArray toJson(const QList<CanChannelTarget> &targets)
{
    QJsonArray array;
    for (const CanChannelTarget &target : targets) {
        QJsonObject object;
        const auto putText = [&object](const char *key, const QString &text) {
            if (!text.isEmpty())
                object.insert(QLatin1String(key), text);
        };
        putText("id", target.id);
        putText("name", target.name);
        putText("channel", target.channel);
        if (target.zlgChannel)
            object.insert(QLatin1String("zlgChannel"), *target.zlgChannel);
        putText("bitrate", target.bitrate);
        if (target.canFd)
            object.insert(QLatin1String("canFd"), *target.canFd);
        putText("dataBitrate", target.dataBitrate);
        putText("dbcFile", target.dbcFile);
        putText("canTransport", target.canTransport);
        putText("canLocalAddress", target.canLocalAddress);
        putText("canIsoTpRole", target.canIsoTpRole);
        array.append(object);
    }
    return array;
}

CanSettings resolveCanChannelSettings(const CanSettings &cardSettings, const QJsonObject &card,
                                      const CanChannelTarget &target, int position,
                                      const QList<CanChannel> &found)
{
    CanSettings settings = cardSettings;
    // Replaces the card's channel even when the row has none; a blank one is filled in below
    // according to the adapter.
    settings.channel = target.channel.trimmed();
    if (settings.adapter == CanAdapter::Zlg) {
        settings.zlgChannel = target.zlgChannel.value_or(position);
    } else if (settings.channel.isEmpty()) {
        // Position 1 gives can1 for SocketCAN, and for PCAN the name of the second channel found.
        // With fewer channels found the name stays empty.
        if (settings.adapter == CanAdapter::SocketCan)
            settings.channel = QStringLiteral("can") + QString::number(position);
        else if (settings.adapter == CanAdapter::Pcan && position >= 0 && position < found.size())
            settings.channel = found.at(position).name;
    }
    if (!target.bitrate.isEmpty())
        settings.bitrate = quint32(CanBitTiming::bitrateValue(target.bitrate));
    if (!target.dataBitrate.isEmpty())
        settings.dataBitrate = quint32(CanBitTiming::bitrateValue(target.dataBitrate));
    // The row decides before the card, but neither can switch FD on for an adapter or model
    // without it.
    settings.fd = target.canFd.value_or(cardSettings.fd) && CanAdapter::caps(settings.adapter, settings.zlgModel).fd;

    if (!target.canTransport.isEmpty()) {
        // The interval belongs to a transport, so a row that changes the transport must not
        // inherit a default meant for another one. The three cases below sort out whether the
        // card's interval was chosen or is just such a default.
        const QString cardTransport = card.value(QLatin1String("canTransport")).toString(cardSettings.transport);
        const int cardDefault = CanTransportMode::defaultIntervalMs(cardTransport);
        const int cardInterval = card.value(QLatin1String("canTpIntervalMs")).toInt(cardDefault);
        if (target.canTransport == settings.transport && target.canTransport == cardTransport) {
            // The entry repeats what the card already runs.
        } else if (cardInterval == cardDefault
                   && (!settings.tpIntervalMs || *settings.tpIntervalMs == CanTransportMode::defaultIntervalMs(settings.transport)
                       || *settings.tpIntervalMs == cardDefault)) {
            settings.transport = target.canTransport;
            settings.tpIntervalMs = CanTransportMode::defaultIntervalMs(target.canTransport);
        } else {
            // The interval was chosen, so it survives the change of transport. If the card's
            // transport has a default of 10 and the card says 25, an unset interval becomes 25.
            settings.transport = target.canTransport;
            if (!settings.tpIntervalMs)
                settings.tpIntervalMs = cardInterval;
        }
    }

    // The row's address wins. If the card itself runs no transport, the address is taken from the
    // card's JSON instead, with the one in the settings as fallback; otherwise the settings
    // already hold the right one. Without a transport the address is cleared.
    if (CanTransportMode::enablesTransport(settings.transport)) {
        if (!target.canLocalAddress.isEmpty())
            settings.localAddress = target.canLocalAddress;
        else if (!CanTransportMode::enablesTransport(cardSettings.transport))
            settings.localAddress =
                card.value(QLatin1String("canLocalAddress")).toString(settings.localAddress).trimmed();
    } else {
        settings.localAddress.clear();
    }
    if (!target.canIsoTpRole.isEmpty())
        settings.isoTpRole = target.canIsoTpRole;
    return settings;
}

// The same rule as in resolveCanChannelSettings, worked out from the JSON alone for callers that
// have no CanSettings.
bool effectiveCanChannelFd(const QJsonObject &card, const CanChannelTarget &target)
{
    return target.canFd.value_or(card.value(QLatin1String("canFd")).toBool(false)) && cardCaps(card).fd;
}

QString effectiveCanChannelDbc(const QJsonObject &card, const CanChannelTarget &target)
{
    // The row's path is returned as it stands, since normalizeCanChannels has trimmed it; the
    // card's path is trimmed here.
    if (!target.dbcFile.isEmpty())
        return target.dbcFile;
    return card.value(QLatin1String("dbcFile")).toString().trimmed();
}

QString canChannelLabel(const CanChannelTarget &target)
{
    if (target.name.isEmpty())
        return target.id;
    // CAN0 with the name Motor gives "CAN0 · Motor".
    return target.id + QStringLiteral(" · ") + target.name;
}

} // namespace tmsl

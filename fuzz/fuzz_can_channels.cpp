// A CAN card's "canChannels" as a project file gives it: read, normalised, and read again from
// what it writes.
#include "core/can/can_channels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonObject card =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))).object();
    QString error;
    const QList<CanChannelTarget> targets = parseCanChannels(card.value(QLatin1String("canChannels")), &error, card);
    check(targets.isEmpty() || error.isEmpty());
    check(configuredCanChannels(card) == targets);
    if (targets.isEmpty())
        return 0;
    // What a valid list writes reads back to the same list.
    QString again;
    check(parseCanChannels(toJson(targets), &again, card) == targets);
    check(again.isEmpty());
    for (const CanChannelTarget &target : targets) {
        canChannelLabel(target);
        effectiveCanChannelFd(card, target);
        effectiveCanChannelDbc(card, target);
    }
    return 0;
}

#pragma once

// The sub-channels "CAN0" to "CAN7" of a CAN card ("canChannels") and the effective settings of
// each.

#include "core/can/can_settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tmsl {

// One sub-channel entry with its overrides; an empty text or optional is not set.
struct CanChannelTarget {
    QString id;
    QString name;
    // Adapter channel; for the virtual adapter the virtual bus name.
    QString channel;
    std::optional<int> zlgChannel;
    QString bitrate;
    std::optional<bool> canFd;
    QString dataBitrate;
    QString dbcFile;
    QString canTransport;
    QString canLocalAddress;
    QString canIsoTpRole;

    friend bool operator==(const CanChannelTarget &a, const CanChannelTarget &b) = default;
};

// One adapter channel present on this machine: the name it is opened with and its label.
struct CanChannel {
    QString name;
    QString label;
};

// Exactly "CAN0" to "CAN7".
bool isCanChannelId(QStringView text);

// Reads and normalises a card's "canChannels" value. A missing value gives an empty list and no
// error; any problem gives an empty list and its message. error is cleared first.
QList<CanChannelTarget> parseCanChannels(const QJsonValue &value, QString *error, const QJsonObject &card);

// Checks and normalises the list in place (ids, ZLG indexes, bit-rate spellings, transport and
// role words); the first problem's message, empty when fine. Entries before a failing one may
// already be changed: callers discard the list then.
QString normalizeCanChannels(QList<CanChannelTarget> &targets, const QJsonObject &card);

// The card's valid sub-channel list; an invalid one counts as none.
QList<CanChannelTarget> configuredCanChannels(const QJsonObject &card);

// Only the fields that are set.
QJsonArray toJson(const QList<CanChannelTarget> &targets);

// The card's settings with the entry at position applied; found lists the adapter channels
// present, for PCAN's choice by position. Never fails.
CanSettings resolveCanChannelSettings(const CanSettings &cardSettings, const QJsonObject &card,
                                      const CanChannelTarget &target, int position,
                                      const QList<CanChannel> &found);

// The entry's FD switch, else the card's; false when the card's adapter cannot do CAN FD.
bool effectiveCanChannelFd(const QJsonObject &card, const CanChannelTarget &target);

// The entry's DBC file, else the card's.
QString effectiveCanChannelDbc(const QJsonObject &card, const CanChannelTarget &target);

// "CAN1 · Motor", or the id alone without a name.
QString canChannelLabel(const CanChannelTarget &target);

} // namespace tmsl

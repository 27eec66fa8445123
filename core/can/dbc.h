#pragma once

// The DBC reader: messages, signals, attributes, value descriptions and signal value types of a
// CAN database file, read into a CanDatabase that is never changed afterwards.

#include "core/can/can_frame.h"
#include "core/can/can_signal.h"
#include "core/can/j1939.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tmsl {

// One message of a DBC file.
struct CanMessageDef {
    QString name;
    // Bits 29 to 31 of the file's number cleared; extended when bit 31 was set.
    CanId id;
    bool fd = false;
    // Payload bytes as written, 0 to 1785.
    int length = 0;
    // 0 when there is none; never negative.
    int cycleMs = 0;
    // In file order; no multiplexed signal, no two of one name.
    QList<CanSignalDef> signalDefs;
    bool j1939 = false;
};

// The messages of one DBC file with the warnings met while reading and the lookups.
struct CanDatabase {
    QList<CanMessageDef> messages;
    QStringList warnings;
    // Key: identifier value, plus 2^32 when extended.
    QHash<quint64, qsizetype> idIndex;
    QHash<QString, qsizetype> nameIndex;
    J1939::IdIndex pgnIndex;

    // Rebuilds the three indexes from messages; a later duplicate id or name wins.
    void index();

    // The message under exactly this identifier, or null. Pointers live as long as the database.
    const CanMessageDef *findExact(const CanId &id) const;
    // The message for a received identifier: extended identifiers go through the J1939 index
    // first. No allocation.
    const CanMessageDef *find(const CanId &id) const;
    const CanMessageDef *findByName(const QString &name) const;
};

// How a finished database is shared between channels and dialogs.
using CanDatabasePtr = std::shared_ptr<const CanDatabase>;

namespace Dbc {

// UTF-8, or GBK when the bytes are not valid UTF-8. Fails only when a standard-identifier
// message exceeds 64 bytes or no message is left; every other problem is a warning.
std::optional<CanDatabase> parse(const QByteArray &bytes, QString *error = nullptr);

// Reads the file whole (at most 256 MiB) and parses it; "无法读取 DBC 文件: %1" when it cannot.
std::optional<CanDatabase> load(const QString &path, QString *error = nullptr);

// load, handed out for sharing; null on failure.
CanDatabasePtr loadShared(const QString &path, QString *error = nullptr);

} // namespace Dbc

} // namespace tmsl

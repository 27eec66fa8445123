#pragma once

// The signals of one CAN channel (its DBC database and the card's inline signal lines): decoding
// received frames into named values and turning CAN commands into payloads.

#include "core/can/can_frame.h"
#include "core/can/can_signal.h"
#include "core/can/dbc.h"
#include "core/can/j1939.h"
#include "core/protocol/message.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tmsl {

struct CanCommand;

namespace IsoTp {
struct Rules;
}

// Built once by build() and never changed; copies share the database and the decoding tables.
class CanSignalSet {
public:
    // The message a command names.
    struct Target {
        // As requested: the DBC message's identifier or the parsed one.
        CanId id;
        // Where definitions are looked up; equal to id for a target found by name.
        CanId definitionId;
        // DBC message name; empty when no DBC message belongs to the target.
        QString name;
        bool hasSignals = false;
        bool fd = false;
        int length = 8;
        int cycleMs = 0;
        // Copies of the DBC message's signals in message order, then the inline signals of
        // definitionId in line order, so a target outlives a rebuild of its set.
        QList<CanSignalDef> signals;
        // The message needs the J1939 multi-frame transport.
        bool j1939 = false;
    };

    // A command ready to queue.
    struct Payload {
        // id, extended, fd and data set; every other field at its default.
        CanFrame frame;
        int cycleMs = 0;
        // Signal payloads: as long as data, a set bit for every bit an assignment wrote.
        // Empty for raw payloads.
        QByteArray mask;
        // Signal payloads: every non-ASCII signal that fits at its start value, other bits 0.
        // Empty for raw payloads.
        QByteArray initial;
        // The target's name, else the identifier text; used in messages.
        QString label;
    };

    // The database (null allowed) plus the inline lines. None, with the inline parse error or
    // "CAN 信号 %1 定义了两次" for a name used twice (over all inline lines or in the DBC
    // message of the same identifier); nothing partial is returned.
    static std::optional<CanSignalSet> build(CanDatabasePtr database, const QString &inlineText,
                                             QString *error = nullptr);

    // No inline signal and no DBC message.
    bool isEmpty() const;

    // The identifier under which a received or requested one is defined (J1939-aware for
    // extended identifiers); the identifier itself when nothing maps it.
    CanId definitionId(const CanId &id) const;
    // A J1939 identifier with the priority its definition gives, when one is defined.
    quint32 resolveJ1939Id(quint8 priority, quint32 pgn, quint8 destination, quint8 source) const;

    // DBC message name of the definition identifier; empty when there is none.
    QString messageName(const CanId &id) const;
    // All DBC message names in file order; inline identifiers have none.
    QStringList messageNames() const;
    QStringList warnings() const;
    // Exact name or prefixed key of a DBC or inline signal; gathered lists are no signals.
    bool definesSignal(const CanId &id, const QString &name) const;

    // The frame's values under their keys; empty for error, remote and ISO-TP wire frames and
    // for frames without a definition. Never fails.
    Message decode(const CanFrame &frame) const;
    // The same message read with each signal's own decode and value table and built with one
    // insert per published key, in signal order and then group order: slower, kept as the plain
    // form that decode must always equal.
    Message decodeKeyByKey(const CanFrame &frame) const;
    // "Speed=12.5 km/h, Gear=Drive"; empty where decode is empty.
    QString signalsText(const CanFrame &frame) const;
    // Every value key a binding can select, each once.
    QStringList signalKeys() const;

    // A DBC message name, else a hexadecimal identifier. None with "DBC 中没有报文 %1，它也不是
    // 有效的 CAN ID" (with a database) or the identifier error.
    std::optional<Target> target(const QString &text, QString *error = nullptr) const;
    // The frame a CAN command sends, with the bits it writes. None with one message; nothing
    // may be sent then. j1939Transport: the channel runs J1939 or GB/T 27930; isoTpRules: the
    // channel's ISO-TP rules, null when it does not use ISO-TP.
    std::optional<Payload> preparePayload(const CanCommand &command, QString *error = nullptr,
                                          bool j1939Transport = false,
                                          const IsoTp::Rules *isoTpRules = nullptr) const;

    const CanDatabasePtr &database() const { return m_database; }
    const J1939::IdIndex &pgnIndex() const { return m_pgnIndex; }
    // Key: identifier value, plus 2^32 when extended.
    const QHash<quint64, QList<CanSignalDef>> &inlineSignals() const { return m_inlineSignals; }
    const QList<CanId> &inlineIds() const { return m_inlineIds; }

    struct Plans;

private:
    CanDatabasePtr m_database;
    J1939::IdIndex m_pgnIndex;
    QHash<quint64, QList<CanSignalDef>> m_inlineSignals;
    QList<CanId> m_inlineIds;
    // Keys and groups of every defined identifier, worked out once so that decoding a frame
    // builds no key text.
    std::shared_ptr<const Plans> m_plans;
};

} // namespace tmsl

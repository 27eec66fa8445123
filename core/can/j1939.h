#pragma once

// SAE J1939 (and GB/T 27930) 29-bit identifiers, PGN bytes, node addresses and the index that
// maps a received identifier to the one a database defines.

#include "core/text/vocabulary.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>

namespace tmsl {

namespace J1939 {

// The fields of one 29-bit identifier; bits 29 to 31 are ignored.
struct Identifier {
    quint8 priority = 0;
    quint8 extendedDataPage = 0;
    quint8 dataPage = 0;
    quint8 pduFormat = 0;
    quint8 pduSpecific = 0;
    quint8 sourceAddress = 0;
    // PDU format below 240: the specific byte is a destination.
    bool pdu1 = false;
    // pduSpecific for PDU1, else 0xFF (global).
    quint8 destination = 0xFF;
    // 18-bit parameter group number; for PDU1 without the destination byte.
    quint32 pgn = 0;
};

Identifier unpack(quint32 id);

// Priority keeps its low 3 bits; PDU2 ignores destination, PDU1 ignores the PGN's low byte.
quint32 makeId(quint8 priority, quint32 pgn, quint8 destination, quint8 source);

// The 3-byte PGN of transport payloads, least significant byte first. bytes holds 3 bytes.
quint32 readPgn(const quint8 *bytes);
void writePgn(quint8 *bytes, quint32 pgn);

// "00" to "FD" with optional "0x". An empty text gives no address and no error (listen only);
// any other failure gives no address and the message. error is cleared first.
std::optional<quint8> parseNodeAddress(QStringView text, QString *error = nullptr);

// Resolves received identifiers to defined ones: exactly, regardless of priority, then for
// PDU1 by PGN and source when that is unambiguous. Filled once, then only read.
class IdIndex {
public:
    void add(quint32 id);
    // No allocation; none when unknown or ambiguous.
    std::optional<quint32> find(quint32 id) const;
    bool isEmpty() const { return m_ids.isEmpty(); }

private:
    QSet<quint32> m_ids;
    QHash<quint32, quint32> m_withoutPriority;
    // kAmbiguous marks a key shared by two identifiers.
    QHash<quint32, quint32> m_pdu1ByPgnSource;
    QHash<quint32, quint32> m_pdu1GlobalByPgnSource;
};

} // namespace J1939

namespace CanTransportMode {
// Whether the word switches a multi-frame transport on ("J1939", "GB/T 27930", "ISO-TP").
bool enablesTransport(QStringView mode);
} // namespace CanTransportMode

} // namespace tmsl

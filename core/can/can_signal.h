#pragma once

// CAN signal definitions in DBC bit numbering, inline signal lines and assignment lists.

#include "core/can/can_frame.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

#include <optional>

namespace tmsl {

// One signal inside a CAN payload. Payload bit k is bit k mod 8 of byte k div 8; Intel signals
// start at their least significant bit, Motorola signals at their most significant bit.
struct CanSignalDef {
    enum class ValueType : quint8 { Integer = 0, Float = 1, Double = 2, Ascii = 3 };

    QString name;
    qint32 startBit = 0;
    qint32 length = 1;
    bool motorola = false;
    bool isSigned = false;
    ValueType valueType = ValueType::Integer;
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    QString unit;
    QMap<qint64, QString> valueTable;
    // Raw (unscaled) start value.
    std::optional<double> startValue;

    // Payload bytes up to and including the last byte the signal touches.
    int bytesNeeded() const;
    // Start bit 0 to 32767, a length the type allows and a payload long enough.
    bool fits(qint64 payloadLength) const;
    // Read and write the raw bits; both require fits() and touch no other payload bit.
    quint64 rawBits(const QByteArray &payload) const;
    void putRawBits(QByteArray &payload, quint64 raw) const;
    // Payload bit of every signal bit: least significant first (Intel) or most significant
    // first (Motorola). No bound check.
    QList<int> bitPositions() const;

    // The physical value: a qint64 when exact, else a double; Latin-1 text for ASCII. Invalid
    // when the signal does not fit the payload.
    QVariant decode(const QByteArray &payload) const;
    // The value-table text of the raw value; empty when there is none.
    QString valueText(const QByteArray &payload) const;
    // Raw bits of an integer start value, 0 when there is none or it is out of range.
    quint64 initialBits() const;

    // Length, type and position rules; the first broken rule's message.
    bool validate(QString *error = nullptr) const;

    // Physical value to raw bits; none with a message when invalid or out of range.
    std::optional<quint64> encode(double physical, QString *error = nullptr) const;
    // "0x…" raw hex, decimal integers, numbers or value-table texts to raw bits.
    std::optional<quint64> encode(const QString &text, QString *error = nullptr) const;
    // Writes the value into payload and marks the signal's bits in mask; false with a message,
    // leaving both untouched, on failure.
    bool encode(const QVariant &value, QByteArray &payload, QByteArray &mask, QString *error = nullptr) const;
};

// DBC start bit of a Motorola signal whose least significant bit lies at position; none when
// the signal would run past byte 0 or the arguments are out of range.
std::optional<int> motorolaMsbStart(int position, int length);

// A signal defined on a CAN card without a DBC file.
struct InlineSignal {
    CanId id;
    CanSignalDef signal;
    // Line index from 0, counting empty and comment lines.
    qint32 line = 0;
};

// The body of a DBC signal line ("Name : start|length@order type (factor,offset) [min|max]
// "unit" receivers"). out is replaced only on success; multiplexer and rest are set whenever
// the grammar matches. dbc turns on the DBC rules for ASCII signals.
bool parseSignalBody(QStringView body, CanSignalDef &out, QString &multiplexer, QString &rest,
                     QString *error = nullptr, bool dbc = false);

// Lines "<id> [SG_] <body>"; blank lines and "#" or "//" comments are skipped. None with
// "CAN 信号第 %1 行: %2" at the first bad line.
std::optional<QList<InlineSignal>> parseInlineSignals(const QString &text, QString *error = nullptr);

// One inline line without "SG_"; numbers in the shortest form that reads back exactly.
QString formatInlineSignal(const InlineSignal &inlineSignal);

// "0x7E0.EngineSpeed": the name of an inline signal.
QString inlineSignalKey(const CanId &id, const QString &name);

// "name=value" items separated by commas, semicolons or line feeds; none with a message at the
// first bad item or when there is no item at all.
std::optional<QList<QPair<QString, QString>>> parseAssignments(const QString &text, QString *error = nullptr);

} // namespace tmsl

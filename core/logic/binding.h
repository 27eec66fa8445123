#pragma once

// One reading binding of a widget, chart curve or device data point: where its value comes from,
// how it is found in received data, and how it is converted and shown.

#include "core/can/can_frame.h"
#include "core/can/can_signal.h"
#include "core/expression/expression_program.h"
#include "core/protocol/hex_frame_parser.h"
#include "core/protocol/message.h"
#include "core/s7/s7_address.h"
#include "core/text/vocabulary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <unordered_map>
#include <utility>

namespace tmsl {

// One addressable field of a decoded record; path resolves in mode "JSON路径".
struct TextFieldValue {
    QString path;
    QVariant value;
    // False for a top-level key of the record, true below it.
    bool nested = false;

    friend bool operator==(const TextFieldValue &, const TextFieldValue &) = default;
};

// A plain value: copying copies the per-stream frame buffers too. Not for use from two threads.
struct BindingEntry {
    QString sourceCardId;
    QString sourceEndpoint;
    std::optional<S7::Point> s7Point;
    QString widgetId;
    QString pointName;
    QString widgetType;
    QString boundProperty = QStringLiteral("text");
    QString parseMode = ParseMode::KeyValue;
    QString key;
    QString jsonPath;
    qint32 byteOffset = 0;
    QString dataType = QStringLiteral("uint16");
    QString byteOrder = QStringLiteral("大端(BE)");
    QString expression;
    QByteArray frameHeader;
    QByteArray frameTail;
    qint32 mbRegIndex = 0;
    qint32 mbBit = -1;
    qint32 mbSlaveFilter = -1;
    QString mbDataType = QStringLiteral("uint16");
    QString mbRegOrder = QStringLiteral("大端(AB CD)");
    double mbScale = 1.0;
    double mbOffset = 0.0;
    QString mbAccess;
    QString mbMapKey;
    qint32 mbWriteFunc = 0;
    qint32 mbFcFilter = -1;
    QString mbArea = ModbusArea::HoldingRegisters;
    qint32 mbPeriod = 0;
    QString mbPollEnableParameter;
    QString mbPollPeriodParameter;
    QString displayFormat = QStringLiteral("自动");
    QString decimals = QStringLiteral("自动");
    QString onValue = QStringLiteral("1");
    QString offValue = QStringLiteral("0");
    CanId canId;
    CanSignalDef canSignal;
    QByteArray canPrefix;
    // Reassembly of HEX frames per stream id; dropped only by resetStream.
    std::unordered_map<quint64, RawFrameBuffer> streamBuffers;
    // The conversion parsed once, for evaluateStrict, which parses it again when expression has
    // changed since: a binding converts every reading, and parsing costs more than evaluating.
    mutable ExpressionProgram preparedExpression;

    // The entry of a widget node (or any object with "type", "binding" and "properties"); nothing
    // when the widget has no usable reading binding. Never reports why.
    static std::optional<BindingEntry> fromWidget(const QJsonObject &widget);
    // fromWidget of a widget without an id whose "type", "properties" and "binding" the caller has
    // read already (empty objects where they are not objects).
    static std::optional<BindingEntry> fromBinding(const QString &type, const QJsonObject &properties,
                                                   const QJsonObject &binding);
    // Whether fromWidget gives an entry, without building it.
    static bool accepts(const QJsonObject &widget);
    // The same for a widget whose "type" (as text, empty when not text), "properties" and "binding"
    // (empty when not objects) the caller has read already.
    static bool accepts(const QString &type, const QJsonObject &properties, const QJsonObject &binding);
    // The same with the binding's "parseMode" read already, as QJsonValue::toString() gives it.
    static bool accepts(const QString &type, const QJsonObject &properties, const QJsonObject &binding,
                        const QString &parseMode);

    // The value after the conversion expression; invalid when the conversion fails. Without an
    // expression, and for an invalid or null value, the value itself.
    QVariant evaluateStrict(const QVariant &value) const;
    // evaluateStrict, falling back to the input when the conversion fails.
    QVariant evaluate(const QVariant &value) const;
    // The finite number a chart plots; nothing for a non-number or a failed conversion.
    std::optional<double> chartSample(const QVariant &value) const;
    // The value as the widget shows it (display format and decimals for text and value widgets
    // other than spin boxes; unchanged otherwise).
    QVariant formatValue(const QVariant &value) const;

    // The bound value of a decoded record (key, JSON path or Modbus modes); invalid when absent or
    // for modes that read raw frames, CAN frames or S7.
    QVariant extractFromParsed(const Message &record) const;
    // The bound register, bit or coil of a decoded Modbus reply; invalid when filtered out,
    // missing, not a register word 0 to 65535, or undecodable.
    QVariant extractModbus(const Message &record) const;
    // Follows a dotted path through maps and lists (list indices may count from the end with a
    // minus sign). Invalid, and found cleared, when a step fails; a null at the end is found.
    static QVariant resolvePath(const QVariant &value, QStringView path, bool *found = nullptr);
    // Offset and length of the bound bytes in a raw frame ("HEX字节提取" only); nothing when the
    // header or tail is missing or the field does not fit.
    std::optional<std::pair<qsizetype, qsizetype>> rawByteRange(QByteArrayView bytes) const;
    // The bound field of one raw frame: integers as qint64, "float32" as double, "ASCII" as text.
    QVariant extractFromRaw(QByteArrayView bytes) const;
    // Feeds received bytes to the stream's frame buffer (at most 65536 bytes held per stream) and
    // extracts every completed frame; invalid results only with keepInvalid.
    QList<QVariant> extractAllFromRaw(const QByteArray &bytes, quint64 streamId, bool keepInvalid = false);
    // Forgets the partial frames of every stream, or of one stream.
    void resetStream();
    void resetStream(quint64 streamId);

    // Whether a CAN frame carries the bound identifier; a reassembled transport message matches
    // whatever its three J1939 priority bits are.
    bool matchesCanId(const CanFrame &frame) const;
    // The inline CAN signal of a frame; invalid for other modes, remote, error and transport wire
    // frames, another identifier, another prefix or a payload too short.
    QVariant extractFromCan(const CanFrame &frame) const;
    // The same for an entry the caller knows to be of the CAN-signal mode, which is not tested again.
    QVariant extractCanSignal(const CanFrame &frame) const;
};

// Whether a widget type accepts a parse mode: the composite-record industrial types ("cells" and
// "supply") take only "未绑定", "键值匹配", "JSON路径" and "工程数据点"; every other type takes all.
bool supportsBindingMode(const QString &type, QStringView mode);

// "uint8", "int8", "uint16", "int16", "uint32", "int32", "float32", "ASCII".
const QStringList &rawBindingDataTypes();

// Every addressable field of a record in record order, each map's members in key order below it.
QList<TextFieldValue> textFieldValues(const Message &record);

} // namespace tmsl

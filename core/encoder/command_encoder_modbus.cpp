// Modbus vocabulary (functions, data types, register orders, bit actions) and Modbus writes.
#include "core/encoder/command_encoder.h"

#include "core/encoder/command_encoder_internal.h"
#include "core/protocol/modbus_frames.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <cstring>

namespace tmsl::CommandEncoder {

namespace {

struct ModbusFunction {
    const char16_t *label;
    int code;
    ModbusFunctionKind kind;
    int maxCount;
    int maxRegisters;
};

constexpr ModbusFunction kFunctions[] = {
    {u"01 读线圈", 1, ModbusFunctionKind::Read, 2000, 0},
    {u"02 读离散输入", 2, ModbusFunctionKind::Read, 2000, 0},
    {u"03 读保持寄存器", 3, ModbusFunctionKind::Read, 125, 0},
    {u"04 读输入寄存器", 4, ModbusFunctionKind::Read, 125, 0},
    {u"05 写单线圈", 5, ModbusFunctionKind::WriteCoil, 0, 0},
    {u"06 写单寄存器", 6, ModbusFunctionKind::WriteRegisters, 0, 1},
    {u"16 写多个寄存器", 16, ModbusFunctionKind::WriteRegisters, 0, 4},
};

struct RegisterType {
    const char16_t *name;
    int registers;
    double minimum;
    double maximum;
};

constexpr RegisterType kRegisterTypes[] = {
    {u"uint16", 1, 0, 65535},
    {u"int16", 1, -32768, 32767},
    {u"uint32", 2, 0, 4294967295.0},
    {u"int32", 2, -2147483648.0, 2147483647.0},
    {u"float32", 2, -3.4028235677973362e38, 3.4028235677973362e38},
    {u"uint64", 4, 0, 18446744073709549568.0},
    {u"int64", 4, -9223372036854775808.0, 9223372036854774784.0},
    {u"float64", 4, -1.7976931348623157e308, 1.7976931348623157e308},
};

struct RegisterOrder {
    const char16_t *label;
    bool swapWords;
    bool swapBytes;
};

constexpr RegisterOrder kRegisterOrders[] = {
    {u"大端(AB CD)", false, false},
    {u"小端(CD AB)", true, false},
    {u"大端字节交换(BA DC)", false, true},
    {u"小端字节交换(DC BA)", true, true},
};

constexpr const char16_t *kBitActions[] = {u"置位", u"复位", u"取反"};

const ModbusFunction *functionRow(qint64 code)
{
    for (const ModbusFunction &row : kFunctions) {
        if (row.code == code)
            return &row;
    }
    return nullptr;
}

const RegisterType *registerType(QStringView name)
{
    for (const RegisterType &row : kRegisterTypes) {
        if (QStringView(row.name) == name)
            return &row;
    }
    return nullptr;
}

const RegisterOrder *registerOrder(QStringView label)
{
    for (const RegisterOrder &row : kRegisterOrders) {
        if (QStringView(row.label) == label)
            return &row;
    }
    return nullptr;
}

void applyRegisterOrder(QList<quint16> &registers, const RegisterOrder &order)
{
    if (registers.size() < 2)
        return;
    if (order.swapWords)
        std::reverse(registers.begin(), registers.end());
    if (order.swapBytes) {
        for (quint16 &value : registers)
            value = quint16((value << 8) | (value >> 8));
    }
}

// One decimal number in the C locale: sign, digits, fraction, exponent; nothing else.
std::optional<double> decimalValue(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QString functionLabel(int code)
{
    const ModbusFunction *row = functionRow(code);
    return row ? QString::fromUtf16(row->label) : QString();
}

// The raw 64-bit pattern of a value, or nothing when it does not fit the type.
std::optional<quint64> rawValue(const QString &text, const RegisterType &type, bool identity, long double converted)
{
    const QStringView name(type.name);
    const bool isFloat = name.startsWith(u"float");
    if (isFloat) {
        double number = 0;
        if (identity) {
            bool ok = false;
            number = text.toDouble(&ok);
            if (!ok || !std::isfinite(number))
                return std::nullopt;
        } else {
            number = double(converted);
        }
        if (!std::isfinite(number) || number < type.minimum || number > type.maximum)
            return std::nullopt;
        if (type.registers == 2) {
            const float single = float(number);
            quint32 bits = 0;
            std::memcpy(&bits, &single, sizeof bits);
            return bits;
        }
        quint64 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        return bits;
    }
    if (identity) {
        if (name == u"uint64") {
            if (text.startsWith(u'-'))
                return std::nullopt;
            QStringView digits(text);
            if (digits.startsWith(u'+'))
                digits = digits.mid(1);
            if (digits.isEmpty() || std::any_of(digits.begin(), digits.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
                return std::nullopt;
            bool ok = false;
            const quint64 value = digits.toULongLong(&ok);
            if (!ok)
                return std::nullopt;
            return value;
        }
        const std::optional<qint64> value = integerText(text);
        if (!value)
            return std::nullopt;
        if (type.registers <= 2 && (double(*value) < type.minimum || double(*value) > type.maximum))
            return std::nullopt;
        return quint64(*value);
    }
    const long double rounded = std::round(converted);
    const int bits = 16 * type.registers;
    const long double span = std::ldexp(1.0L, bits);
    if (name.startsWith(u"uint")) {
        if (rounded < 0 || rounded >= span)
            return std::nullopt;
        return quint64(rounded);
    }
    const long double half = std::ldexp(1.0L, bits - 1);
    if (rounded < -half || rounded >= half)
        return std::nullopt;
    return quint64(qint64(rounded));
}

std::atomic<quint32> transactionCounter{0};

} // namespace

// ---- Vocabulary ----

int functionCode(QStringView label)
{
    for (const ModbusFunction &row : kFunctions) {
        if (QStringView(row.label) == label)
            return row.code;
    }
    return 6;
}

QStringList functionOptions(const QList<int> &codes)
{
    QStringList labels;
    for (const ModbusFunction &row : kFunctions) {
        if (codes.isEmpty() || codes.contains(row.code))
            labels.append(QString::fromUtf16(row.label));
    }
    return labels;
}

ModbusFunctionSpec modbusFunctionSpec(qint64 code)
{
    const ModbusFunction *row = functionRow(code);
    if (!row)
        return {};
    ModbusFunctionSpec spec{row->kind, row->maxCount, {}};
    for (const RegisterType &type : kRegisterTypes) {
        if (type.registers <= row->maxRegisters)
            spec.dataTypes.append(QString::fromUtf16(type.name));
    }
    return spec;
}

QStringList dataTypes()
{
    QStringList names;
    for (const RegisterType &type : kRegisterTypes)
        names.append(QString::fromUtf16(type.name));
    return names;
}

QStringList registerOrders()
{
    QStringList labels;
    for (const RegisterOrder &order : kRegisterOrders)
        labels.append(QString::fromUtf16(order.label));
    return labels;
}

QStringList bitActions()
{
    // Built once: validation asks for the list for every widget.
    static const QStringList labels = [] {
        QStringList list;
        for (const char16_t *label : kBitActions)
            list.append(QString::fromUtf16(label));
        return list;
    }();
    return labels;
}

int registerCount(QStringView dataType)
{
    const RegisterType *type = registerType(dataType);
    return type ? type->registers : 0;
}

bool usesRegisterOrder(QStringView dataType)
{
    return registerCount(dataType) > 1;
}

std::optional<std::pair<double, double>> modbusValueRange(QStringView dataType)
{
    const RegisterType *type = registerType(dataType);
    if (!type)
        return std::nullopt;
    return std::pair{type->minimum, type->maximum};
}

bool acceptsPointWriteFunction(QStringView area, int bit, QStringView dataType, int function)
{
    if (function == 5)
        return area == u"co" && bit == -1;
    if (area != u"hr")
        return false;
    if (bit != -1)
        return function == 6 && bit >= 0 && bit <= 15;
    const int registers = registerCount(dataType);
    return (function == 6 && registers == 1) || (function == 16 && registers > 0);
}

BitAction bitAction(QStringView label)
{
    if (label == QStringView(kBitActions[1]))
        return BitAction::Reset;
    if (label == QStringView(kBitActions[2]))
        return BitAction::Toggle;
    return BitAction::Set;
}

std::optional<QList<quint16>> modbusRegisters(const QString &valueText, const QString &dataType,
                                              const QString &registerOrderText, QString *error, double scale,
                                              double offset)
{
    const RegisterType *type = registerType(dataType);
    if (!type) {
        setError(error, translated("未知的 Modbus 数据类型: %1").arg(quotedInput(dataType)));
        return std::nullopt;
    }
    const RegisterOrder *order = &kRegisterOrders[0];
    if (type->registers > 1 && !registerOrderText.isEmpty()) {
        order = registerOrder(registerOrderText);
        if (!order) {
            setError(error, translated("未知的 Modbus 寄存器序: %1").arg(quotedInput(registerOrderText)));
            return std::nullopt;
        }
    }
    const auto rangeError = [&]() -> std::optional<QList<quint16>> {
        setError(error, translated("Modbus 值无效或超出 %1 的范围").arg(dataType));
        return std::nullopt;
    };
    const QString text = valueText.trimmed();
    const bool identity = scale == 1.0 && offset == 0.0;
    long double converted = 0;
    if (!identity) {
        if (!std::isfinite(scale) || scale == 0.0 || !std::isfinite(offset))
            return rangeError();
        const std::optional<double> number = decimalValue(text);
        if (!number)
            return rangeError();
        converted = ((long double)(*number) - (long double)(offset)) / (long double)(scale);
        if (!std::isfinite(converted))
            return rangeError();
    }
    const std::optional<quint64> raw = rawValue(text, *type, identity, converted);
    if (!raw)
        return rangeError();
    QList<quint16> registers;
    for (int i = 0; i < type->registers; ++i)
        registers.append(quint16(*raw >> (16 * (type->registers - 1 - i))));
    applyRegisterOrder(registers, *order);
    return registers;
}

std::optional<quint64> modbusRegisterBits(const QList<quint16> &registers, QStringView registerOrderText)
{
    const RegisterOrder *order = registerOrder(registerOrderText);
    if (!order)
        return std::nullopt;
    QList<quint16> ordered = registers;
    applyRegisterOrder(ordered, *order);
    quint64 value = 0;
    for (const quint16 word : ordered)
        value = (value << 16) + word;
    return value;
}

// ---- Requests ----

std::optional<ModbusRequest> modbusRequest(qint64 slave, qint64 function, qint64 address, qint64 value, QString *error)
{
    if (slave < 1 || slave > 247 || address < 0 || address > 65535) {
        setError(error, translated("Modbus 从站地址或寄存器地址超出范围"));
        return std::nullopt;
    }
    const ModbusFunctionSpec spec = modbusFunctionSpec(function);
    ModbusRequest request;
    request.slave = qint32(slave);
    request.function = qint32(function);
    request.address = qint32(address);
    if (spec.kind == ModbusFunctionKind::WriteCoil) {
        if (value != 0 && value != 1 && value != 0xFF00) {
            setError(error, translated("Modbus 线圈值应为 0 或 1"));
            return std::nullopt;
        }
        request.value = value != 0 ? 0xFF00 : 0;
        return request;
    }
    const bool valid = spec.kind == ModbusFunctionKind::Read
        ? value >= 1 && value <= spec.maxCount && address + value <= 65536
        : function == 6 && value >= 0 && value <= 65535;
    if (!valid) {
        setError(error, translated("Modbus 值或读取数量超出功能码允许范围"));
        return std::nullopt;
    }
    request.value = qint32(value);
    return request;
}

std::optional<ModbusRequest> modbusRequest(qint64 slave, qint64 function, qint64 address, const QString &valueText,
                                           const QString &dataType, const QString &registerOrderText, QString *error,
                                           double scale, double offset)
{
    if (modbusFunctionSpec(function).kind != ModbusFunctionKind::WriteRegisters) {
        const std::optional<qint64> value = integerText(valueText);
        if (!value) {
            setError(error, translated("Modbus 地址和值必须是整数"));
            return std::nullopt;
        }
        return modbusRequest(slave, function, address, *value, error);
    }
    if (slave < 1 || slave > 247 || address < 0 || address > 65535) {
        setError(error, translated("Modbus 从站地址或寄存器地址超出范围"));
        return std::nullopt;
    }
    if (function == 6 && !modbusFunctionSpec(6).dataTypes.contains(dataType)) {
        const int registers = registerCount(dataType);
        if (registers == 2) {
            setError(error, translated("32 位数据占两个寄存器，请用 16 写多个寄存器"));
            return std::nullopt;
        }
        if (registers == 4) {
            setError(error, translated("64 位数据占四个寄存器，请用 16 写多个寄存器"));
            return std::nullopt;
        }
    }
    const std::optional<QList<quint16>> registers = modbusRegisters(valueText, dataType, registerOrderText, error, scale, offset);
    if (!registers)
        return std::nullopt;
    if (address + registers->size() > 65536) {
        setError(error, translated("Modbus 从站地址或寄存器地址超出范围"));
        return std::nullopt;
    }
    ModbusRequest request;
    request.slave = qint32(slave);
    request.function = qint32(function);
    request.address = qint32(address);
    if (function == 6) {
        request.value = registers->value(0);
    } else {
        request.value = qint32(registers->size());
        request.registers = *registers;
    }
    return request;
}

int modbusBit(const QJsonObject &widget)
{
    const std::optional<qint64> bit = integerProp(widget, QStringLiteral("mbBit"), std::nullopt);
    return bit && *bit >= 0 && *bit <= 15 ? int(*bit) : -1;
}

CommandResult modbusFromProperties(const QJsonObject &widget, const std::optional<QString> &value)
{
    const std::optional<qint64> slave = integerProp(widget, QStringLiteral("mbSlave"), 1);
    const std::optional<qint64> address = integerProp(widget, QStringLiteral("mbAddress"), 0);
    if (!slave || !address)
        return {std::nullopt, translated("Modbus 地址和值必须是整数")};
    const int function = functionCode(prop(widget, QStringLiteral("mbFunc"), functionLabel(6)));
    const QJsonValue storedValue = widget.value(QLatin1String("mbValue"));
    QString valueText = storedValue.isBool() ? (storedValue.toBool() ? QStringLiteral("1") : QStringLiteral("0"))
                                             : prop(widget, QStringLiteral("mbValue"), QStringLiteral("1"));
    if (value)
        valueText = *value;
    const int bit = modbusBit(widget);
    if (function == 6 && bit >= 0) {
        if (*slave < 1 || *slave > 247 || *address < 0 || *address > 65535)
            return {std::nullopt, translated("Modbus 从站地址或寄存器地址超出范围")};
        BitAction action = BitAction::Set;
        if (!value && widget.contains(QLatin1String("mbBitAction"))) {
            action = bitAction(prop(widget, QStringLiteral("mbBitAction")));
        } else {
            const std::optional<qint64> written = integerText(valueText);
            if (!written || (*written != 0 && *written != 1))
                return {std::nullopt, translated("寄存器位的写入值应为 0 或 1")};
            action = *written == 1 ? BitAction::Set : BitAction::Reset;
        }
        ModbusRequest request;
        request.slave = qint32(*slave);
        request.function = 6;
        request.address = qint32(*address);
        request.value = 0;
        request.bit = bit;
        request.bitAction = action;
        return {detail::modbusCommand(widget, request), QString()};
    }
    const QJsonValue scaleValue = widget.value(QLatin1String("mbScale"));
    const QJsonValue offsetValue = widget.value(QLatin1String("mbOffset"));
    const double scale = scaleValue.isDouble() ? scaleValue.toDouble() : 1.0;
    const double offset = offsetValue.isDouble() ? offsetValue.toDouble() : 0.0;
    QString error;
    const std::optional<ModbusRequest> request
        = modbusRequest(*slave, function, *address, valueText, prop(widget, QStringLiteral("mbDataType"), QStringLiteral("uint16")),
                        prop(widget, QStringLiteral("mbRegOrder"), QString::fromUtf16(kRegisterOrders[0].label)), &error,
                        scale, offset);
    if (!request)
        return {std::nullopt, error};
    return {detail::modbusCommand(widget, *request), QString()};
}

CommandResult modbusSwitchFromProperties(const QJsonObject &widget, bool on)
{
    QJsonObject copy = widget;
    copy.insert(QStringLiteral("mbFunc"), functionLabel(detail::modbusSwitchFunction(widget)));
    if (widget.value(ModbusWritePoint).toString().isEmpty())
        copy.insert(QStringLiteral("mbDataType"), QStringLiteral("uint16"));
    if (prop(widget, QStringLiteral("mbArea")) == ModbusArea::HoldingRegisterBit) {
        if (!copy.contains(QLatin1String("mbBit")))
            copy.insert(QStringLiteral("mbBit"), 0);
    } else {
        copy.remove(QLatin1String("mbBit"));
    }
    copy.remove(QLatin1String("mbBitAction"));
    return modbusFromProperties(copy, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray rtuFrame(const ModbusRequest &request)
{
    return buildModbusRtuFrame(request.slave, request.function, request.address, request.value, request.value,
                               request.registers);
}

QByteArray asciiFrame(const ModbusRequest &request)
{
    return buildModbusAsciiFrame(request.slave, request.function, request.address, request.value, request.value,
                                 request.registers);
}

QByteArray tcpFrame(const ModbusRequest &request, int transactionId)
{
    return buildModbusTcpFrame(request.slave, request.function, request.address, request.value, request.value,
                               transactionId, request.registers);
}

int nextTransaction()
{
    return int((transactionCounter.fetch_add(1, std::memory_order_relaxed) + 1) & 0xFFFF);
}

namespace detail {

EncodedCommand modbusCommand(const QJsonObject &widget, const ModbusRequest &request)
{
    EncodedCommand command;
    command.kind = EncodedCommand::Modbus;
    command.modbus = request;
    command.target = targetOf(widget);
    return command;
}

int modbusSwitchFunction(const QJsonObject &widget)
{
    const QString area = prop(widget, QStringLiteral("mbArea"));
    if (area == ModbusArea::HoldingRegisters) {
        const bool writesPoint = !widget.value(ModbusWritePoint).toString().isEmpty();
        return writesPoint && widget.value(QLatin1String("mbFunc")).toString() == functionLabel(16) ? 16 : 6;
    }
    if (area == ModbusArea::HoldingRegisterBit)
        return 6;
    return 5;
}

} // namespace detail

} // namespace tmsl::CommandEncoder

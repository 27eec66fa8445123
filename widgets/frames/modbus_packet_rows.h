// One captured Modbus RTU, ASCII or TCP frame cut into the rows of its packet preview. Pure: no
// widgets, so the fuzz target and the tests read it directly.
#pragma once

#include "core/protocol/message.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tmsl {

enum class ModbusPacketProtocol { Rtu, Ascii, Tcp };

// "modbus_tcp" and "modbus_ascii"; any other parser name reads as RTU.
ModbusPacketProtocol modbusPacketProtocol(const QString &parser);
// "Modbus TCP", "Modbus ASCII" or "Modbus RTU".
QString modbusProtocolWord(ModbusPacketProtocol protocol);

struct ModbusPacketRow {
    enum class Role { Plain, Register, Bit };

    QString label;
    QString bytesText;
    QString valueText;
    // key = the row's index as decimal text, label = the row's label, tint 0.
    FrameByteSpan span;
    Role role = Role::Plain;
    // Register or bit address, -1 when unknown.
    qint64 address = -1;
    // An answer value the decoded message holds under its area key: it may carry a binding.
    bool decoded = false;
};

struct ModbusPacketRows {
    // RTU and TCP: the captured bytes; ASCII: the bytes its hex text stands for, LRC included.
    QByteArray frame;
    QList<ModbusPacketRow> rows;
    int slave = 0;
    int function = 0;
    // "线圈", "离散输入", "输入寄存器" or "保持寄存器", from the function code alone.
    QString area;
    // First register or bit row; -1 when there is none.
    int firstValueRow = -1;
    // Bit answers: the first bit row, the number of bit rows and where the data bytes are.
    int firstBitRow = -1;
    int bitCount = 0;
    qint64 bitDataOffset = 0;
    qint64 bitDataLength = 0;
};

// The rows of a frame that passes its check (RTU: at least 4 bytes and a right CRC; ASCII: a
// right ":...LRC\r\n" text of at least 3 bytes; TCP: at least 8 bytes, protocol id 0 and a length
// field equal to the size less 6); no value otherwise, never a partial decode. The message gives
// an answer's start address ("start") and which area keys it decoded. Every span lies inside the
// working frame; a position the frame is too short for gives no row.
std::optional<ModbusPacketRows> modbusPacketRows(const QByteArray &bytes, ModbusPacketProtocol protocol, bool request,
                                                 const Message &message);

} // namespace tmsl

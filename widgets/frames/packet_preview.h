// Field-by-field previews of one captured Modbus or CAN frame, with a packet save button for rows
// that carry a ready data-point binding.
#pragma once

#include "core/can/can_frame.h"
#include "core/protocol/data_source.h"
#include "core/protocol/message.h"
#include "widgets/frames/receive_preview_dialogs.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QWidget;

namespace tmsl {

class CanSignalSet;

// parser: "modbus_tcp", "modbus_ascii", anything else RTU. request: the frame was sent by a master
// (or received by a simulated slave). message: what the parser decoded ("start" and area keys).
// A frame that fails its length or checksum check shows only a note. Opens non-blocking.
void openModbusPacketPreview(const QByteArray &bytes, const QString &parser, bool request, const Message &message,
                             const DataSource &source, QWidget *parent, PacketSaveCallback onPacket);

// The frame decoded with the channel's signal set (null allowed) and a bit map of its payload.
// Opens non-blocking.
void openCanPacketPreview(const CanFrame &frame, std::shared_ptr<const CanSignalSet> signalSet,
                          const DataSource &source, QWidget *parent, PacketSaveCallback onPacket);

} // namespace tmsl

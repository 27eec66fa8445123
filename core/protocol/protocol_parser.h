#pragma once

// The receive parsers and the parser factory. Including this header gives the whole parsing
// subsystem: records and the Parser interface, text lines and encodings, HEX formats, receivers and
// template groups, Modbus frames, replies and the request log, and the shared frame templates.

#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/protocol/hex_frame_parser.h"
#include "core/protocol/line_parser.h"
#include "core/protocol/modbus_frames.h"
#include "core/protocol/modbus_parser.h"
#include "core/protocol/modbus_requests.h"
#include "core/protocol/parser.h"
#include "core/text/text_codec.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace tmsl {

// The parser of a parse mode ("line", "hex", "hex_group", "modbus", "modbus_tcp",
// "modbus_ascii", compared exactly) made from its configuration. On a bad configuration or an
// unknown mode returns null with one message in error and makes nothing; on success error is left
// untouched. The Modbus modes share requests with the caller's link (an empty pointer gives the
// parser a private log); the other modes ignore it.
std::unique_ptr<Parser> createParser(const QString &mode, const QJsonObject &config, QString *error = nullptr,
                                     std::shared_ptr<ModbusRequests> requests = {});

} // namespace tmsl

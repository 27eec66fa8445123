#pragma once

// CAN signal editing: the bit map shared by the CAN editors, the channel check of a bit field and
// the dialog that edits a binding's CAN bit field directly.

#include "designer/can/can_sources.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class QWidget;

namespace tmsl {

class BitMapView;
class CanSignalSet;
class Project;

// Whether the binding's bit field fits what the channel carries for its identifier: the
// multi-frame transports' sizes, else 64 bytes with CAN FD or 8 without, never past a DBC message.
// Empty when it fits, or when there is no channel, identifier or bit field to check.
QString channelBitFieldProblem(const QJsonObject &binding, const CanSignalSource &source,
                               const CanSignalSet *signals);

// The frame bit map of the CAN editors, named "canSignalBits".
BitMapView *makeCanBitMap(QWidget *parent);

// The binding's new CAN bit-field keys, or nothing when the dialog is cancelled. An empty
// source means no channel is known.
std::optional<QJsonObject> editCanBitBinding(const Project *project, const QJsonObject &binding,
                                             const CanSignalSource &source, QWidget *parent);

} // namespace tmsl

#pragma once

// CAN signal editing: the bit map shared by the CAN editors, the channel check of a bit field,
// the dialog that edits a binding's CAN bit field directly, and the signal dialog that edits a
// card's signals or picks signals and messages.

#include "designer/can/can_sources.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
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

// One pick of the CAN signal dialog.
struct CanSignalSelection {
    // The card id of the source the pick was made in.
    QString connection;
    // A message: its identifier text. A signal: "Message.Signal" for DBC signals, the inline key
    // ("0x201.speed") for inline ones.
    QString key;
    // A message: its entry as the message list shows it. A signal: the signal name.
    QString name;
    // The channel id; empty for a card without channels.
    QString subChannel;

    friend bool operator==(const CanSignalSelection &, const CanSignalSelection &) = default;
};

// A card's signals after editing.
struct CanSignalEdit {
    // The card's whole inline signal text.
    QString inlineSignals;
    // Key at opening -> key now, for each inline signal still there under another key.
    QHash<QString, QString> keyChanges;
};

// Asked before the signal editor saves, with the edit and the dialog to parent questions on;
// false keeps the dialog open.
using CanSignalReview = std::function<bool(const CanSignalEdit &, QWidget *)>;

// The card's signals edited: DBC signals read-only, inline ones added, changed, removed or
// rewritten as text. Nothing when cancelled. An empty review lets every valid edit save.
std::optional<CanSignalEdit> editCanSignals(const Project *project, const QJsonObject &card, QWidget *parent,
                                            const CanSignalReview &review);

// One signal of the route's card and channel (routeOnly) or of any CAN card; current preselects
// a signal key or a signal name.
std::optional<CanSignalSelection> chooseCanSignal(const Project *project, const QJsonArray &widgets,
                                                  const DataRoute &route, const QString &current, QWidget *parent,
                                                  bool routeOnly);

// Up to limit signals of any CAN card, in the order ticked; empty when cancelled.
QList<CanSignalSelection> chooseCanSignals(const Project *project, const QJsonArray &widgets, const DataRoute &route,
                                           int limit, QWidget *parent);

// One message; current preselects a message name or an identifier text.
std::optional<CanSignalSelection> chooseCanMessage(const Project *project, const QJsonArray &widgets,
                                                   const DataRoute &route, const QString &current, QWidget *parent,
                                                   bool routeOnly);

} // namespace tmsl

#pragma once

#include "core/protocol/data_source.h"
#include "core/text/word.h"

#include <QString>

namespace tmsl {

// Which card, and optionally which sub-channel of it, a reading comes from or a command goes to.
struct DataRoute {
    // Link id of a route that means every connection that fits.
    static constexpr Word Broadcast = u"@all";

    QString linkId;
    QString endpoint;

    // Whether a unit from source belongs to this route (exact, case-sensitive comparisons).
    bool accepts(const DataSource &source) const;

    friend bool operator==(const DataRoute &, const DataRoute &) = default;
};

enum class RouteTransport : qint32 {
    Messages = 0,
    Bytes = 1,
    Can = 2,
    S7 = 3,
    Modbus = 4,
    ModbusSlave = 5,
};

enum class RoutePurpose : qint32 {
    Send = 0,
    Binding = 1,
    DataPoint = 2,
    ReceiveSource = 3,
};

// What a candidate card must carry; the Modbus members are read only with modbusCriteria set.
struct RouteFilter {
    RouteTransport transport = RouteTransport::Messages;
    qint32 modbusSlave = 1;
    qint32 modbusFunction = 3;
    bool modbusCriteria = false;

    friend bool operator==(const RouteFilter &, const RouteFilter &) = default;
};

enum class ModbusParserChoice : qint32 {
    Configured = 0,
    ChooseAtConnect = 1,
};

// Whether a card type carries a transport; any other type or transport carries nothing.
bool supportsRouteTransport(QStringView cardType, RouteTransport transport);
// Whether a route to the card type may name an endpoint.
bool cardAcceptsEndpoint(QStringView cardType);
// Whether the type is one of the six connection cards.
bool isConnectionCard(QStringView type);
// Transport a binding's parse mode needs.
RouteTransport bindingRouteTransport(QStringView parseMode);
// Transport of a widget's raw receive source.
RouteTransport widgetReceiveTransport(QStringView widgetType);

} // namespace tmsl

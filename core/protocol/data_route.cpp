/*
 * Answers from one constant table which connection cards carry which transport, and decides
 * whether a received unit belongs to a route. The three card queries share one row lookup, so a
 * type without a row answers false to each. Two further mappings turn a parse mode or widget type
 * into the transport it needs and fall back to Messages.
 */
#include "core/protocol/data_route.h"

#include "core/text/vocabulary.h"

#include <QAtomicInteger>

namespace tmsl {

namespace {

// The positions in carries are the numeric values of RouteTransport, so the enum and the rows must
// keep the same order. The CAN row has true at 0 and 2: Messages and Can.
struct CardTransports {
    Word type;
    bool carries[6];
    bool endpoint;
};

constexpr CardTransports kCardTransports[] = {
    {WidgetType::SerialConfigCard, {true, true, false, false, true, true}, false},
    {WidgetType::TcpConfigCard, {true, true, false, false, true, true}, true},
    {WidgetType::UdpConfigCard, {true, true, false, false, true, true}, true},
    {WidgetType::MqttConfigCard, {true, true, false, false, true, false}, true},
    {WidgetType::CanConfigCard, {true, false, true, false, false, false}, true},
    {WidgetType::S7ConfigCard, {false, false, false, true, false, false}, false},
};

const CardTransports *cardRow(QStringView type)
{
    for (const CardTransports &row : kCardTransports) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

} // namespace

quint64 nextDataStream()
{
    // The call returns the value before the addition, so the first number is 0 + 1 = 1. Relaxed
    // order suffices because only distinct numbers are needed.
    static QAtomicInteger<quint64> counter(0);
    return counter.fetchAndAddRelaxed(1) + 1;
}

bool DataRoute::accepts(const DataSource &source) const
{
    if (!linkId.isEmpty() && linkId != Broadcast && linkId != source.linkId)
        return false;
    if (endpoint.isEmpty() || endpoint == source.endpoint)
        return true;
    // The device identity is a second way to match, open only to a source that has an endpoint of
    // its own.
    return !source.endpoint.isEmpty() && endpoint == source.deviceIdentity;
}

bool supportsRouteTransport(QStringView cardType, RouteTransport transport)
{
    const int index = int(transport);
    // A value cast from a stored integer may lie outside the enum, so it is checked before it
    // indexes the row.
    if (index < 0 || index > 5)
        return false;
    const CardTransports *row = cardRow(cardType);
    return row && row->carries[index];
}

bool cardAcceptsEndpoint(QStringView cardType)
{
    const CardTransports *row = cardRow(cardType);
    return row && row->endpoint;
}

bool isConnectionCard(QStringView type)
{
    return cardRow(type) != nullptr;
}

RouteTransport bindingRouteTransport(QStringView parseMode)
{
    if (parseMode == ParseMode::CanSignal || parseMode == ParseMode::CanField)
        return RouteTransport::Can;
    if (parseMode == ParseMode::S7)
        return RouteTransport::S7;
    if (parseMode == ParseMode::Modbus)
        return RouteTransport::Modbus;
    if (parseMode == ParseMode::HexBytes)
        return RouteTransport::Bytes;
    return RouteTransport::Messages;
}

RouteTransport widgetReceiveTransport(QStringView widgetType)
{
    if (widgetType == WidgetType::CanMonitor)
        return RouteTransport::Can;
    if (widgetType == WidgetType::ModbusSlaveTable)
        return RouteTransport::ModbusSlave;
    return RouteTransport::Messages;
}

} // namespace tmsl

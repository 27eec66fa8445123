#pragma once

// S7 points as a card's configuration names them, for the tests of the S7 client and its worker.

#include "core/s7/s7_address.h"

#include <QJsonObject>
#include <QString>

namespace tmsl::test {

// The point of a valid address and type; the caller must not pass a refused one.
inline S7::Point s7Point(const QString &address, const QString &type, int period = 0)
{
    return *S7::point(QJsonObject{{"address", address}, {"dataType", type}, {"period", period}});
}

} // namespace tmsl::test

#pragma once

#include <QMetaType>
#include <QString>

namespace tmsl {

// Where a received record, unit or event came from.
struct DataSource {
    QString linkId;
    quint64 streamId = 0; // 0: an event of no stream
    QString endpoint;
    QString encoding = QStringLiteral("utf-8");
    bool isCan = false;
    bool fromModbusSlave = false;
    QString deviceIdentity;
    bool parsesModbus = false;

    friend bool operator==(const DataSource &, const DataSource &) = default;
};

// Process-wide numbers for streams, sessions and slave sources: starts at 1, never reused, never 0.
quint64 nextDataStream();

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::DataSource)

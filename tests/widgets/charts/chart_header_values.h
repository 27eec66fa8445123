#pragma once

// The values the header of a real-time chart shows, for the tests of the chart and its sources.

#include "widgets/chart_header.h"
#include "widgets/charts/realtime_chart.h"

#include <QStringList>

namespace tmsl::test {

// The value of each header entry, in order.
inline QStringList headerValues(const RealtimeChartWidget *chart)
{
    QStringList values;
    for (const ChartHeader::Entry &entry : chart->header()->entries)
        values.append(entry.value);
    return values;
}

} // namespace tmsl::test

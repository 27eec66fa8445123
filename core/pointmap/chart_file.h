#pragma once

// Chart history files: writing and reading the samples of chart curves as CSV or JSON.

#include "core/pointmap/chart_dialect.h"
#include "core/pointmap/chart_history.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

class QIODevice;

namespace tmsl {

// Writes the curves (cursor i belongs to name i; a name without a cursor has no samples) as CSV
// or compact JSON, reading every cursor to its end; values that aren't finite are passed over.
// False only when the device refuses bytes, with the device's error text (the caller discards
// the partial file). A cursor's read failure is reported through its own flag.
bool writeChartFile(QIODevice *device, ChartFileFormat format, const QStringList &names,
                    const QList<SampleCursor> &cursors, QString *error = nullptr);

// Reads a whole chart history file: one list of values per name. On failure returns false with
// one message and leaves names and values as they were; more than kMaxChartFileBytes fail with
// "无法读取曲线历史".
bool readChartFile(const QByteArray &bytes, ChartFileFormat format, QStringList &names,
                   QList<QList<double>> &values, QString *error = nullptr);

// The number in a text cell: Unicode digits and spaces allowed, '_' only between digits. Fails
// with "曲线样本必须是有限数" for inf and nan, else with "不是数字: '<text>'"; value then unchanged.
bool sampleFromText(QStringView text, double &value, QString *error = nullptr);

// Saves the histories under the names to path (format from its name) through an atomic save
// file. When a history can't be read back ("无法读取曲线历史") or the file can't be written (the
// file's error text), returns false and leaves any existing file as it was.
bool saveChartFile(const QString &path, const QStringList &names, const QList<ChartHistory *> &histories,
                   QString *error = nullptr);

// The whole file at path for readChartFile or readTimingRecording. Files above
// kMaxChartFileBytes fail with "无法读取曲线历史" before anything is read; others that can't be
// read fail with the file's error text.
std::optional<QByteArray> readChartFileBytes(const QString &path, QString *error = nullptr);

} // namespace tmsl

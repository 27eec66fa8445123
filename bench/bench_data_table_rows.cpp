// The data table's row recording, offscreen: a full table of 50,000 rows and 8 columns, so every
// record also drops row 0. Records arrive at up to 5,760/s (a 921,600-baud line), so the GUI
// thread stays under half busy at 87 us a record; each record runs one event-loop pass, where the
// table's row heights follow. Beside it a bare QTableWidget doing the same remove, insert and
// eight setItem calls. The slave table's rebuild of 10,000 registers with a point map (goal:
// 200 ms) runs beside a bare fill of the same cells.
#include "core/pointmap/modbus_map.h"
#include "core/protocol/message.h"
#include "kit/view/item_views.h"
#include "widgets/tables/data_table.h"
#include "widgets/tables/modbus_slave_table.h"
#include "widgets/widget_factory.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTime>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Brings each table to its full size and then times one record or one refill per iteration, with
// an event pass inside the timing so that posted layout work is counted. The record pair shares
// fieldNames and recordOf, so both tables receive the same channel values. The slave pair refills
// 10,000 rows, one through a point map saved to a temporary folder, the other from texts made in
// place. The two benchmarks of project widgets check the row count first and skip with an error
// when it is wrong.
constexpr int kRows = 50000;
constexpr int kColumns = 8;

// The list index equals the column number, with @time at 0, so loops over the channels start at 1.
QStringList fieldNames()
{
    QStringList fields{QStringLiteral("@time")};
    for (int column = 1; column < kColumns; ++column)
        fields.append(QStringLiteral("ch%1").arg(column));
    return fields;
}

// Values repeat every 100 records: for n = 150, ch3 is 20 + 3 + 50 * 0.01 = 23.5. No @time value
// is put in; the bare table writes its own clock text.
tmsl::Message recordOf(int n)
{
    tmsl::Message message;
    for (int column = 1; column < kColumns; ++column)
        message.insert(QStringLiteral("ch%1").arg(column), 20.0 + column + (n % 100) * 0.01);
    return message;
}

void show(QWidget *widget)
{
    widget->resize(900, 600);
    // Has to be set before show(), which would otherwise put the window on the screen.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QApplication::processEvents();
}

void BM_RecordIntoFullTable(benchmark::State &state)
{
    QJsonArray columns;
    for (const QString &field : fieldNames())
        columns.append(QJsonObject{{"field", field}, {"label", field}});
    std::unique_ptr<tmsl::HmiWidget> widget(tmsl::buildHmiWidget(
        QStringLiteral("DataTable"),
        {{"recordMode", "逐行记录"}, {"recordColumns", columns}, {"maxRows", kRows}}, nullptr, {}));
    // The cast is unchecked and relies on the type string given to the factory.
    auto *table = static_cast<tmsl::DataTableWidget *>(widget.get());
    show(table);
    // maxRows is also kRows, so after these 50,000 appends the next one has to displace a row.
    for (int n = 0; n < kRows; ++n)
        table->appendRecord(recordOf(n));
    QApplication::processEvents();
    if (table->tableView()->rowCount() != kRows) {
        state.SkipWithError("the table is not full");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        table->appendRecord(recordOf(n++));
        QApplication::processEvents();
    }
    state.counters["records/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareRecordIntoFullTable(benchmark::State &state)
{
    QTableWidget table(kRows, kColumns);
    show(&table);
    const QStringList fields = fieldNames();
    int n = 0;
    for (auto _ : state) {
        // Removing first keeps the table at 50,000 rows: rowCount() is then 49,999, the index of
        // the new last row.
        table.removeRow(0);
        const int row = table.rowCount();
        table.insertRow(row);
        const tmsl::Message message = recordOf(n++);
        table.setItem(row, 0, new QTableWidgetItem(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))));
        for (int column = 1; column < kColumns; ++column)
            table.setItem(row, column,
                          new QTableWidgetItem(message.value(fields.at(column)).toString()));
        table.scrollToBottom();
        QApplication::processEvents();
    }
}

constexpr int kRegisters = 10000;

// One float32 point every four registers: 2,500 points.
QString writeBenchMap(const QTemporaryDir &dir)
{
    tmsl::ModbusMap map;
    map.device.name = QStringLiteral("bench");
    // A float32 takes two 16-bit registers, so half of them belong to no point: the point at 4
    // covers 4 and 5, while 6 and 7 stay free.
    for (int address = 0; address < kRegisters; address += 4) {
        tmsl::ModbusMapPoint point;
        point.key = QStringLiteral("p%1").arg(address);
        point.name = QStringLiteral("点 %1").arg(address);
        point.address = address;
        point.dataType = QStringLiteral("float32");
        point.unit = QStringLiteral("°C");
        map.points.append(point);
    }
    map.save(dir.filePath(QStringLiteral("bench.mbmap.json")));
    // Only the file name is returned; the widget learns the folder separately, through dir.path().
    return QStringLiteral("bench.mbmap.json");
}

void BM_SlaveTableRebuild(benchmark::State &state)
{
    // Declared first so that it is destroyed last, after the widget that was given its path.
    QTemporaryDir dir;
    const QJsonObject card{{"slaveHrStart", 0}, {"slaveHrCount", kRegisters}, {"slaveInit", "hr0=16844\nhr8=1"},
                           {"modbusMapFile", writeBenchMap(dir)}};
    std::unique_ptr<tmsl::HmiWidget> widget(tmsl::buildHmiWidget(QStringLiteral("ModbusSlaveTable"), {}, nullptr,
                                                                 dir.path()));
    auto *table = static_cast<tmsl::ModbusSlaveTableWidget *>(widget.get());
    show(table);
    table->showDesign(&card, false, false);
    // Without the map or all the rows, a rebuild would do less work than the bare fill and the two
    // times could not be compared.
    if (!table->hasPointMap() || table->tableView()->rowCount() != kRegisters) {
        state.SkipWithError("the map or the rows are missing");
        return;
    }
    for (auto _ : state) {
        table->rebuild();
        QApplication::processEvents();
    }
}

void BM_BareSlaveFill(benchmark::State &state)
{
    QTableWidget table;
    table.setColumnCount(3);
    show(&table);
    for (auto _ : state) {
        // Going down to zero rows deletes the old items, so each pass creates all 30,000 again.
        table.setRowCount(0);
        table.setRowCount(kRegisters);
        for (int row = 0; row < kRegisters; ++row) {
            table.setItem(row, 0, new QTableWidgetItem(QString::number(row)));
            table.setItem(row, 1, new QTableWidgetItem(QString::number(0)));
            // Row 4 gets "点 4 · 0 °C" and row 5 an empty text, following the map's one point per
            // four registers.
            table.setItem(row, 2,
                          new QTableWidgetItem(row % 4 == 0 ? QStringLiteral("点 %1 · 0 °C").arg(row) : QString()));
        }
        QApplication::processEvents();
    }
}

BENCHMARK(BM_RecordIntoFullTable)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_BareRecordIntoFullTable)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SlaveTableRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSlaveFill)->Unit(benchmark::kMillisecond);

} // namespace

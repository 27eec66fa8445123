#pragma once

// Vendor point tables: Modbus address notation, CSV/TSV rows and their import into a point map.
// The CSV export is ModbusMap::toCsv.

#include "core/pointmap/modbus_map.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tmsl {

// How the numbers of an address column count.
enum class ModbusAddressBase : qint32 {
    Auto = 0,      // reference numbers (40001, 400001) and 1X/3X/4X count from 1, the rest from 0
    ZeroBased = 1, // every number is the protocol address
    OneBased = 2,  // every number counts from 1
    Modicon = 3,   // a decimal number without prefix must be a reference number
};

struct ModbusMapAddress {
    QString area;       // "hr", "ir", "co" or "di"
    qint32 address = 0; // 0 to 65535
    qint32 bit = -1;    // -1 for a whole register or coil, else 0 to 15 of a register

    // "HR 100 (0x0064)" for a register or coil, "HR 100.3" for a bit.
    QString preview() const;

    friend bool operator==(const ModbusMapAddress &, const ModbusMapAddress &) = default;
};

// One address cell with the text of the row's area column (may be empty). No result when the cell
// names no valid address, the area text is not recognised or the two disagree.
std::optional<ModbusMapAddress> parseModbusMapAddress(QStringView address, QStringView area, ModbusAddressBase base);

struct ModbusTableOptions {
    ModbusAddressBase addressBase = ModbusAddressBase::Auto;
    qint32 scaleMode = 0; // 1: the scale column holds a divisor
    // Canonical column name -> 0-based column; a negative column leaves the field unread.
    QHash<QString, qint32> columns;
    // 0-based first data row; unset means the row after the header row (0 without one).
    std::optional<qint64> firstDataRow;
    // When not empty, replaces the table's default register order.
    QString defaultRegOrder;
};

// An inline enumeration cell ("0=停止;1=运行", "0:停止，1:运行") as enum mapping text, one
// "value=label" line per entry; empty when any entry lacks its ":" or "=".
QString inlineEnum(QStringView cell);

namespace ModbusTable {

// Rows of cell texts of CSV/TSV bytes: UTF-8 (a byte-order mark dropped), else GBK; split on
// tab, comma or semicolon, whichever recognises most headings, then gives the widest row. Cells
// are not trimmed. Empty or unusable input gives no rows.
QList<QStringList> readRows(QByteArrayView bytes);

// Index of the header row: the first of the first ten non-blank rows with at least two known
// headings; -1 when there is none.
qint64 headerRow(const QList<QStringList> &rows);

// Turns table rows into a map. Cell problems become findings ("点表第 <row> 行的 <column> 无效") on
// the row's point, which is still made; without issues the first one ends the import. Missing name
// or address columns, a first row outside the table and bad device cells give no map and leave
// issues untouched. With issues the map is returned unchecked, issues holding the reading
// findings followed by the rows' ones; without issues it must pass ModbusMap::validate.
std::optional<ModbusMap> fromRows(const QList<QStringList> &rows, const ModbusTableOptions &options,
                                  QString *error = nullptr, QList<ModbusMapIssue> *issues = nullptr);
// fromRows of readRows of the bytes, without findings.
std::optional<ModbusMap> parse(QByteArrayView bytes, const ModbusTableOptions &options, QString *error = nullptr);
// Reads a .csv/.tsv file, or sheet sheetIndex of a .xlsx file (extension in any case), without
// findings. An unreadable file gives the platform's or the reader's text.
std::optional<ModbusMap> load(const QString &path, const ModbusTableOptions &options, QString *error = nullptr,
                              qsizetype sheetIndex = 0);

} // namespace ModbusTable

} // namespace tmsl

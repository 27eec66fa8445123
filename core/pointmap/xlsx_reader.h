#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl {

namespace XlsxReader {

// One worksheet of an .xlsx file. rows[i] is spreadsheet row i+1 and rows[i][j] column j+1; rows
// the file does not mention are empty, skipped cells are empty texts, and each row ends with its
// right-most cell that occurs (rows are not padded to a common width).
struct XlsxSheet {
    QString name;
    QList<QStringList> rows;
};

// Reads the file at path (at most 128 MiB) and parses it. A file that cannot be opened or is
// larger gives no result and "无法读取 XLSX 文件 %1"; otherwise the result and error of parse().
std::optional<QList<XlsxSheet>> load(const QString &path, QString *error = nullptr);

// The worksheets of an .xlsx file in workbook order, at least one. Damaged or hostile input gives
// no result (never a partial workbook) and one translated sentence in error; memory stays within
// fixed limits (64 MiB extracted, 2,097,152 strings, rows and cells). error is untouched on success.
std::optional<QList<XlsxSheet>> parse(const QByteArray &bytes, QString *error = nullptr);

} // namespace XlsxReader

using XlsxReader::XlsxSheet;

} // namespace tmsl

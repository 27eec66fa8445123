/*
 * Reads a Modbus point table from delimited text or worksheet rows into a ModbusMap, and writes a
 * map back as CSV. Text passes through readRows, which settles encoding and delimiter, and then
 * fromRows, which workbook rows enter directly. fromRows locates the heading row, maps its columns
 * to canonical names, gathers the data rows into a JSON document and leaves building the map to
 * ModbusMap::fromJson. One column table serves both directions: it supplies the headings the
 * import accepts and the column order of the export.
 */
#include "core/pointmap/modbus_map_table.h"

#include "core/pointmap/chart_file.h"
#include "core/pointmap/xlsx_reader.h"
#include "core/protocol/modbus_area.h"
#include "core/text/error_text.h"
#include "core/text/text_codec.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace tmsl {

namespace {

// ---- Address notation

struct AreaWord {
    // Lower-case, because areaOfText lower-cases the cell before comparing.
    Word word;
    Word area;
};

// Entries match whole words, so each function code is listed with and without its leading zero.
// The write codes 05, 06 and 16 give the same area as the matching read codes.
constexpr AreaWord kAreaWords[] = {
    {u"01", u"co"}, {u"1", u"co"}, {u"05", u"co"}, {u"5", u"co"}, {u"coil", u"co"}, {u"co", u"co"},
    {u"02", u"di"}, {u"2", u"di"}, {u"discrete input", u"di"}, {u"di", u"di"},
    {u"03", u"hr"}, {u"3", u"hr"}, {u"06", u"hr"}, {u"6", u"hr"}, {u"16", u"hr"}, {u"holding register", u"hr"},
    {u"hr", u"hr"},
    {u"04", u"ir"}, {u"4", u"ir"}, {u"input register", u"ir"}, {u"ir", u"ir"},
};

// The area code of an area column's text: empty for an empty text, none for an unknown one.
std::optional<QString> areaOfText(QStringView text)
{
    // " FC 03 " becomes "fc 03", loses "fc" and the blank after it, and matches "03", which gives
    // "hr".
    const QString word = text.trimmed().toString().toLower();
    if (word.isEmpty())
        return QString();
    if (const QString code = ModbusArea::prefix(word); !code.isEmpty())
        return code;
    QStringView rest(word);
    if (rest.startsWith(u"fc"))
        rest = rest.mid(2).trimmed();
    for (const AreaWord &entry : kAreaWords) {
        if (rest == QStringView(entry.word))
            return QString(entry.area);
    }
    return std::nullopt;
}

// The area of a reference number's or prefix's leading digit.
QString digitArea(QChar digit)
{
    // The empty result for other digits, such as 2 or 5, tells parseModbusMapAddress that the text
    // is not a reference number.
    switch (digit.unicode()) {
    case u'0':
        return QStringLiteral("co");
    case u'1':
        return QStringLiteral("di");
    case u'3':
        return QStringLiteral("ir");
    case u'4':
        return QStringLiteral("hr");
    default:
        return QString();
    }
}

// Digits of the radix only; none when empty, another character occurs or the value passes limit.
std::optional<quint64> unsignedNumber(QStringView digits, int radix, quint64 limit)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        int digit = -1;
        // Lower-case hex digits are refused, so parseModbusMapAddress upper-cases its text before
        // calling.
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (radix == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * quint64(radix) + quint64(digit);
        // Testing after every digit keeps value within limit before the next multiplication. With
        // the largest limit passed here, 0xFFFFFFFF, that product cannot overflow 64 bits, however
        // long the text is.
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

// A decimal integer of the signed 32-bit range: optional sign, digits only.
std::optional<qint32> decimalInteger(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = text.startsWith(u'-') || text.startsWith(u'+') ? text.mid(1) : text;
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is not.
    // The sign is applied in 64 bits below, since that magnitude does not fit a qint32.
    const std::optional<quint64> magnitude = unsignedNumber(digits, 10, negative ? 2147483648ull : 2147483647ull);
    if (!magnitude)
        return std::nullopt;
    return qint32(negative ? -qint64(*magnitude) : qint64(*magnitude));
}

// ---- Columns and headings

struct Column {
    // Canonical name: the key of a ColumnMap, the heading the CSV export writes and, for most
    // point columns, the JSON key as well.
    Word name;
    Word headings; // besides the name, separated by "|"
};

// Also the column order of the CSV export, which leaves "enum" out.
constexpr Column kColumnTable[] = {
    {u"key", u"ID"},
    {u"name", u"名称|点名|信号名|变量名|参数名称|Tag|Signal"},
    {u"address", u"地址|寄存器地址|起始地址|Reg"},
    {u"area", u"区域|寄存器类型|功能码|Table|FC"},
    {u"dataType", u"数据类型|类型|Format"},
    {u"bit", u"位|位号|BitIndex"},
    {u"regOrder", u"字节序|字序|ByteOrder|WordOrder|Endian"},
    {u"scale", u"系数|倍率|分辨率|精度|Factor|Gain|Resolution"},
    {u"offset", u"偏移|偏移量|Bias"},
    {u"unit", u"单位"},
    {u"access", u"读写|权限|R/W"},
    {u"group", u"分组|分类|模块|Category"},
    {u"enum", u"枚举|状态说明|状态映射|States"},
    {u"defaultValue", u"默认值|初值|Default"},
    {u"description", u"备注|说明|Remark"},
    {u"enumTable", u""},
    {u"writeFunction", u""},
    {u"decimals", u""},
    {u"min", u""},
    {u"max", u""},
    {u"pollMs", u""},
    {u"deviceName", u""},
    {u"vendor", u""},
    {u"defaultSlave", u""},
    {u"defaultRegOrder", u""},
    {u"defaultPollMs", u""},
    {u"maxGapRegisters", u""},
    {u"enumDefinitions", u""},
};

// The 28 canonical columns with their accepted headings.
constexpr const auto &columnNames()
{
    return kColumnTable;
}

// Kept apart because this heading is ambiguous; heading() decides its meaning once the rest of the
// row is known.
constexpr Word kOffset = u"offset";

using ColumnMap = QHash<QString, qint32>;

// Lower-cased heading -> canonical column name.
const QHash<QString, QString> &aliases()
{
    // Built once on the first call. Keys are lower-cased, so a lookup must lower-case the cell
    // too.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> lookup;
        for (const Column &column : columnNames()) {
            const QString name = column.name;
            lookup.insert(name.toLower(), name);
            // Skipping empty parts matters for the columns without extra headings: an empty string
            // would otherwise become an alias, and blank heading cells would match a column.
            const QStringList headings = QString(column.headings).split(QLatin1Char('|'), Qt::SkipEmptyParts);
            for (const QString &heading : headings)
                lookup.insert(heading.toLower(), name);
        }
        return lookup;
    }();
    return table;
}

// Maps canonical column names to cell indexes for one row. Cells that match nothing are ignored,
// and when two cells mean the same column the leftmost one keeps it.
ColumnMap heading(const QStringList &row)
{
    ColumnMap columns;
    QList<qint32> offsetColumns;
    const QHash<QString, QString> &lookup = aliases();
    for (qsizetype index = 0; index < row.size(); ++index) {
        const QString cell = row.at(index).trimmed().toLower();
        // Set aside until the loop ends, because an address column may still follow further right.
        if (cell == kOffset) {
            offsetColumns.append(qint32(index));
            continue;
        }
        const auto it = lookup.constFind(cell);
        if (it != lookup.constEnd() && !columns.contains(it.value()))
            columns.insert(it.value(), qint32(index));
    }
    // A lone "Offset" heading names the register column of many vendor tables; beside an address
    // column it is the scaling offset.
    const QString address = QStringLiteral("address");
    // "Name, Offset, Type" makes cell 1 the address, while "Name, Address, Offset" makes cell 2
    // the scaling offset. With two such cells and no address column, the first becomes the address
    // and the second the scaling offset.
    for (const qint32 index : std::as_const(offsetColumns)) {
        if (!columns.contains(address))
            columns.insert(address, index);
        else if (!columns.contains(kOffset))
            columns.insert(kOffset, index);
    }
    return columns;
}

// True also for a row without cells. Whitespace counts as empty, so spacer lines are skipped by
// both the heading search and the import.
bool blank(const QStringList &row)
{
    for (const QString &cell : row) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

struct Header {
    // Index into all rows, blank ones included. It stays -1 without a heading row, which lets
    // fromRows start at row 0 when the options supply the columns.
    qint64 index = -1;
    ColumnMap columns;
};

// Counts rows with content; blank rows do not use up the search.
constexpr int kHeaderSearchRows = 10;

Header header(const QList<QStringList> &rows)
{
    int examined = 0;
    for (qsizetype index = 0; index < rows.size() && examined < kHeaderSearchRows; ++index) {
        if (blank(rows.at(index)))
            continue;
        ++examined;
        ColumnMap columns = heading(rows.at(index));
        // Two recognised columns are required, so a title line above the table is passed over even
        // if one of its cells happens to equal a heading. The first row that qualifies wins, not
        // the one with the most matches.
        if (columns.size() >= 2)
            return {index, std::move(columns)};
    }
    return {};
}

// ---- Splitting text into rows

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Rows of the text split on one delimiter; none when the quoting does not fit this delimiter.
std::optional<QList<QStringList>> splitRows(QStringView text, QChar delimiter)
{
    // Each pass of the outer loop reads one cell, then looks at what ended it: the end of the
    // text, a delimiter or a line end. A refusal lets readRows rule out this delimiter and try
    // another.
    QList<QStringList> rows;
    // Without this an empty text would yield one row holding one empty cell.
    if (text.isEmpty())
        return rows;
    QStringList row;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (true) {
        if (i < size && text[i] == u'"') {
            QString cell;
            ++i;
            // Delimiters and line ends inside quotes belong to the cell, so one row may span
            // several lines of text. A doubled quote stands for a single one, and a quote that is
            // never closed refuses the split.
            while (true) {
                if (i >= size)
                    return std::nullopt;
                if (text[i] == u'"') {
                    if (i + 1 < size && text[i + 1] == u'"') {
                        cell.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell.append(text[i]);
                ++i;
            }
            // After the closing quote the cell must end at once; even a blank before the delimiter
            // refuses the split.
            if (i < size && text[i] != delimiter && !isLineEnd(text[i]))
                return std::nullopt;
            row.append(cell);
        } else {
            const qsizetype start = i;
            while (i < size && text[i] != delimiter && !isLineEnd(text[i])) {
                // A quote may open a cell but not appear inside an unquoted one, so 5"x,1 is
                // refused.
                if (text[i] == u'"')
                    return std::nullopt;
                ++i;
            }
            row.append(text.mid(start, i - start).toString());
        }
        if (i >= size) {
            rows.append(row);
            break;
        }
        // Going round again even at the end of the text gives "a," its second, empty cell.
        if (text[i] == delimiter) {
            ++i;
            continue;
        }
        // CR LF counts as one line end; otherwise a blank row would appear after every line.
        if (text[i] == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        ++i;
        rows.append(row);
        row.clear();
        // A final line end closes the last row without opening another, so "a,b" followed by CR LF
        // is a single row.
        if (i >= size)
            break;
    }
    return rows;
}

// ---- Import

QString tableRowMessage(qsizetype rowIndex, const QString &column)
{
    // The message counts from 1 over all rows as read, including the heading and blank rows. A row
    // with line breaks inside quotes counts once.
    return translated("点表第 %1 行的 %2 无效").arg(rowIndex + 1).arg(column);
}

// The cell of a field: empty without a column or beyond the end of the row.
QString cellOf(const QStringList &row, const ColumnMap &columns, const QString &field)
{
    // A negative index, whether the fallback or one set through the options, reads as an empty
    // cell.
    const qint32 column = columns.value(field, -1);
    return column < 0 || column >= row.size() ? QString() : row.at(column);
}

QString csvCell(const QString &text)
{
    // Quotes just the cells that need it and doubles inner quotes, which is the form splitRows
    // undoes.
    const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!quote)
        return text;
    QString escaped = text;
    escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

// ---- Address notation

QString ModbusMapAddress::preview() const
{
    // Register 16 of "hr" reads "HR 16 (0x0010)", and with bit 3 it reads "HR 16.3".
    QString text = area.toUpper() + QLatin1Char(' ') + QString::number(address);
    if (bit < 0)
        return text + QStringLiteral(" (0x%1)").arg(address, 4, 16, QLatin1Char('0'));
    return text + QLatin1Char('.') + QString::number(bit);
}

// Peels the text from both ends: first the bit suffix, then the area prefix, then the hex marker.
// What remains must be a plain number, from which the base's offset is subtracted. Returns none
// for malformed, contradictory or out-of-range input and leaves reporting to the caller.
std::optional<ModbusMapAddress> parseModbusMapAddress(QStringView addressText, QStringView areaText,
                                                      ModbusAddressBase base)
{
    // Accepts ".5", ".BIT5" and ":5" at the end, so "100.0" means bit 0 of address 100 and not a
    // decimal fraction.
    static const QRegularExpression bitSuffix(QStringLiteral(R"((?:\.(?:BIT)?|:)(\d+)$)"));
    // "0X" is missing from the digit prefixes because it marks a hex number: "0x10" is address 16,
    // not a coil.
    static const QRegularExpression prefix(QStringLiteral(R"(^(HR|IR|CO|DI|[134]X)\s*)"));

    const std::optional<QString> columnArea = areaOfText(areaText);
    if (!columnArea)
        return std::nullopt;

    // Upper case is what both expressions, the hex markers and unsignedNumber expect.
    QString text = addressText.trimmed().toString().toUpper();
    qint32 bit = -1;
    if (const QRegularExpressionMatch match = bitSuffix.match(text); match.hasMatch()) {
        const std::optional<quint64> number = unsignedNumber(match.capturedView(1), 10, 0x7FFFFFFF);
        if (!number || *number > 15)
            return std::nullopt;
        bit = qint32(*number);
        // The suffix has to go before the number is read, as its characters would make
        // unsignedNumber fail.
        text.truncate(match.capturedStart());
    }

    QString textArea;
    enum class Prefix { None, Letters, Digit } kind = Prefix::None;
    if (const QRegularExpressionMatch match = prefix.match(text); match.hasMatch()) {
        const QString word = match.captured(1);
        kind = word.endsWith(QLatin1Char('X')) ? Prefix::Digit : Prefix::Letters;
        textArea = kind == Prefix::Digit ? digitArea(word.at(0)) : word.toLower();
        text.remove(0, match.capturedLength());
    }

    // What is subtracted from the written number to get the zero-based address. In Auto, "4X1"
    // becomes 0 while "HR1" stays 1; in Modicon both become 0.
    quint64 offset = 0;
    switch (base) {
    case ModbusAddressBase::Auto:
        offset = kind == Prefix::Digit ? 1 : 0;
        break;
    case ModbusAddressBase::ZeroBased:
        break;
    case ModbusAddressBase::OneBased:
        offset = 1;
        break;
    case ModbusAddressBase::Modicon:
        offset = kind == Prefix::None ? 0 : 1;
        break;
    }

    int radix = 10;
    // Tested after the prefix is removed, so "HR0x10" and "HR10H" both give address 16.
    if (text.startsWith(QLatin1String("0X"))) {
        text.remove(0, 2);
        radix = 16;
    } else if (text.endsWith(QLatin1Char('H'))) {
        text.chop(1);
        radix = 16;
    }

    // A bare decimal number of five or six characters opening with 0, 1, 3 or 4 is a reference
    // number: "40001" and "400001" both mean "hr" address 0. Zero-based and one-based tables skip
    // this and keep 40001 as a number.
    if (radix == 10 && kind == Prefix::None
        && (base == ModbusAddressBase::Auto || base == ModbusAddressBase::Modicon)) {
        const bool reference = (text.size() == 5 || text.size() == 6) && !digitArea(text.at(0)).isEmpty();
        if (reference) {
            textArea = digitArea(text.at(0));
            text.remove(0, 1);
            offset = 1;
        } else if (base == ModbusAddressBase::Modicon) {
            // Modicon notation has no meaning for a bare decimal such as "100", while Auto takes
            // it as a zero-based address.
            return std::nullopt;
        }
    }

    // The limit is only a bound for the parse; the 16-bit range is tested after the offset is
    // known, so a one-based "65536" is still accepted as 65535.
    const std::optional<quint64> number = unsignedNumber(text, radix, 0xFFFFFFFFull);
    if (!number)
        return std::nullopt;
    // An area given both in the text and in its column must agree; "40001" beside a coil area is
    // refused instead of one silently winning.
    if (!textArea.isEmpty() && !columnArea->isEmpty() && textArea != *columnArea)
        return std::nullopt;
    // The first test must precede the subtraction, which is unsigned and would wrap for a
    // one-based 0.
    if (*number < offset || *number - offset > 0xFFFF)
        return std::nullopt;
    ModbusMapAddress result;
    result.area = !textArea.isEmpty() ? textArea : !columnArea->isEmpty() ? *columnArea : QStringLiteral("hr");
    result.address = qint32(*number - offset);
    result.bit = bit;
    // Bits exist in the register areas; a coil or discrete input is already a single bit.
    if (bit >= 0 && result.area != u"hr" && result.area != u"ir")
        return std::nullopt;
    return result;
}

// ---- Inline enumerations

QString inlineEnum(QStringView cell)
{
    // The lookahead splits only where a number and ":" or "=" follow, so labels may contain
    // commas. "0:off, idle;1:on" gives "0=off, idle" and "1=on" on two lines.
    static const QRegularExpression separator(QStringLiteral(R"([;,；，\r\n]+\s*(?=[+-]?[\d.]+\s*[:=]))"));
    static const QRegularExpression equals(QStringLiteral("[:=]"));
    const QStringList parts = cell.toString().split(separator, Qt::KeepEmptyParts);
    QStringList lines;
    lines.reserve(parts.size());
    for (const QString &part : parts) {
        const qsizetype at = part.indexOf(equals);
        // One part without a value before its sign discards the whole cell; a partial table would
        // hide the mistake.
        if (at <= 0)
            return QString();
        lines.append(part.left(at).trimmed() + QLatin1Char('=') + part.mid(at + 1).trimmed());
    }
    return lines.join(QLatin1Char('\n'));
}

// ---- Rows

namespace ModbusTable {

// Returns rows without judging their content; an empty list results when no delimiter fits, and
// fromRows then fails for want of a name column unless the options supply one.
QList<QStringList> readRows(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The conversion runs in this assignment, so hasError must be asked afterwards. The decoder
    // drops a leading byte order mark, which would otherwise cling to the first heading.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = decodeText(bytes, u"gbk");

    std::optional<QList<QStringList>> best;
    qsizetype bestFields = -1;
    qsizetype bestWidth = -1;
    for (const QChar delimiter : {QChar(u'\t'), QChar(u','), QChar(u';')}) {
        std::optional<QList<QStringList>> rows = splitRows(text, delimiter);
        if (!rows)
            continue;
        const qsizetype fields = header(*rows).columns.size();
        qsizetype width = 0;
        for (const QStringList &row : std::as_const(*rows))
            width = std::max(width, row.size());
        // Recognised headings decide first, then the widest row; on a full tie the earlier
        // delimiter stays. "name;address;unit" scores 0 fields with a comma and 3 with a
        // semicolon. Starting from -1 lets a table without headings be returned too.
        if (fields > bestFields || (fields == bestFields && width > bestWidth)) {
            best = std::move(rows);
            bestFields = fields;
            bestWidth = width;
        }
    }
    return best.value_or(QList<QStringList>());
}

// Gives -1 when no heading row is found.
qint64 headerRow(const QList<QStringList> &rows)
{
    return header(rows).index;
}

} // namespace ModbusTable

// ---- Export

QByteArray ModbusMap::toCsv() const
{
    // The "enum" column is left out because the tables travel together in "enumDefinitions".
    QStringList names;
    for (const Column &column : columnNames()) {
        if (column.name != u"enum")
            names.append(column.name);
    }
    // The leading byte order mark lets spreadsheet programs recognise the text as UTF-8.
    QString text = QChar(0xFEFF) + names.join(QLatin1Char(',')) + QLatin1String("\r\n");

    const QJsonObject document = toJson();
    QJsonArray pointArray = document.value(QLatin1String("points")).toArray();
    // A map without points still gets a line for its device columns.
    if (pointArray.isEmpty())
        pointArray.append(QJsonObject());
    const QString addressKey = QStringLiteral("address");
    for (qsizetype index = 0; index < pointArray.size(); ++index) {
        QJsonObject point = pointArray.at(index).toObject();
        if (point.contains(addressKey)) {
            const qint64 address = qint64(point.value(addressKey).toDouble());
            // Hex keeps the import in Auto from reading a reference number: address 40001 is
            // written as 0x9c41 and read back unchanged, whereas "40001" would return as address
            // 0.
            point.insert(addressKey, address < 0 ? QString::number(address)
                                                 : QStringLiteral("0x%1").arg(address, 4, 16, QLatin1Char('0')));
        }
        // Device values and enum tables are written once, on the first line. The device's "name"
        // is renamed so that it does not overwrite the point's, and fromRows renames it back.
        if (index == 0) {
            const QJsonObject device = document.value(QLatin1String("device")).toObject();
            for (auto it = device.constBegin(); it != device.constEnd(); ++it)
                point.insert(it.key() == u"name" ? QStringLiteral("deviceName") : it.key(), it.value());
            if (!enums.isEmpty()) {
                const QJsonObject enumObject = document.value(QLatin1String("enums")).toObject();
                point.insert(QStringLiteral("enumDefinitions"),
                             QString::fromUtf8(QJsonDocument(enumObject).toJson(QJsonDocument::Compact)));
            }
        }
        QStringList cells;
        cells.reserve(names.size());
        for (const QString &name : std::as_const(names)) {
            const QJsonValue value = point.value(name);
            // 17 significant digits are enough to restore any double exactly. Missing values and
            // other JSON kinds leave an empty cell, so the columns stay aligned.
            if (value.isDouble())
                cells.append(QString::number(value.toDouble(), 'g', 17));
            else if (value.isString())
                cells.append(csvCell(value.toString()));
            else
                cells.append(QString());
        }
        text += cells.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return text.toUtf8();
}

// ---- Import

namespace ModbusTable {

// Without issues the first finding fails the import. With issues, points with findings are still
// added, so all rows get examined; missing columns, a bad start row and malformed device cells
// fail in either case.
std::optional<ModbusMap> fromRows(const QList<QStringList> &rows, const ModbusTableOptions &options, QString *error,
                                  QList<ModbusMapIssue> *issues)
{
    const Header found = header(rows);
    ColumnMap columns = found.columns;
    // Columns from the options replace those found in the heading row.
    for (auto it = options.columns.constBegin(); it != options.columns.constEnd(); ++it)
        columns.insert(it.key(), it.value());
    if (columns.value(QStringLiteral("name"), -1) < 0 || columns.value(QStringLiteral("address"), -1) < 0) {
        fail(error, translated("点表需要名称列和地址列"));
        return std::nullopt;
    }
    const qint64 firstRow = options.firstDataRow.value_or(found.index + 1);
    // A start equal to the row count is allowed and yields a table without points.
    if (firstRow < 0 || firstRow > rows.size()) {
        fail(error, translated("数据起始行超出表格范围"));
        return std::nullopt;
    }

    QJsonObject device;
    QJsonObject enumObject;
    QJsonArray points;
    QList<ModbusMapIssue> findings;
    for (qint64 rowIndex = firstRow; rowIndex < rows.size(); ++rowIndex) {
        const QStringList &row = rows.at(rowIndex);
        if (blank(row))
            continue;
        const auto raw = [&](const QString &field) { return cellOf(row, columns, field); };
        const auto trimmed = [&](const QString &field) { return cellOf(row, columns, field).trimmed(); };
        const qsizetype findingsBefore = findings.size();
        const auto finding = [&](const QString &field) {
            // points.size() is the index this row's point will get, as the point is appended at
            // the end of the pass.
            findings.append({points.size(), field, tableRowMessage(rowIndex, field)});
        };

        // Device cells are read from every data row, and a later non-empty cell replaces an
        // earlier one.
        for (const auto &[column, key] : {std::pair{QStringLiteral("deviceName"), QStringLiteral("name")},
                                          std::pair{QStringLiteral("vendor"), QStringLiteral("vendor")},
                                          std::pair{QStringLiteral("defaultRegOrder"), QStringLiteral("defaultRegOrder")}}) {
            if (const QString cell = raw(column); !cell.isEmpty())
                device.insert(key, cell);
        }
        for (const QString &column : {QStringLiteral("defaultSlave"), QStringLiteral("defaultPollMs"),
                                      QStringLiteral("maxGapRegisters")}) {
            const QString cell = trimmed(column);
            if (cell.isEmpty())
                continue;
            const std::optional<qint32> number = decimalInteger(cell);
            if (!number) {
                fail(error, tableRowMessage(rowIndex, column));
                return std::nullopt;
            }
            device.insert(column, *number);
        }
        if (const QString cell = trimmed(QStringLiteral("enumDefinitions")); !cell.isEmpty()) {
            const QJsonDocument definitions = QJsonDocument::fromJson(cell.toUtf8());
            if (!definitions.isObject()) {
                fail(error, tableRowMessage(rowIndex, QStringLiteral("enumDefinitions")));
                return std::nullopt;
            }
            const QJsonObject tables = definitions.object();
            // Merges table by table, so definitions may be spread over several rows; the last
            // definition of a name stays. This runs before the row's own "enum" cell, which is
            // then checked against the result.
            for (auto it = tables.constBegin(); it != tables.constEnd(); ++it)
                enumObject.insert(it.key(), it.value());
        }
        // The line the CSV export writes for a map without points.
        if (firstRow == rows.size() - 1 && !trimmed(QStringLiteral("defaultSlave")).isEmpty()
            && trimmed(QStringLiteral("key")).isEmpty() && trimmed(QStringLiteral("name")).isEmpty()
            && trimmed(QStringLiteral("address")).isEmpty())
            continue;

        const QString areaCell = trimmed(QStringLiteral("area"));
        const std::optional<ModbusMapAddress> address =
            parseModbusMapAddress(trimmed(QStringLiteral("address")), areaCell, options.addressBase);
        if (!address)
            finding(QStringLiteral("address"));
        qint32 bit = address ? address->bit : -1;
        // The bit may come from the address, the column or both, but both must agree: "100.3" with
        // 3 passes, with 4 it is a finding. An unreadable cell falls back to 0 after being
        // reported.
        if (const QString cell = trimmed(QStringLiteral("bit")); !cell.isEmpty()) {
            const std::optional<qint32> column = decimalInteger(cell);
            if (!column || (bit >= 0 && *column != bit))
                finding(QStringLiteral("bit"));
            bit = column.value_or(0);
        }
        // A failed address leaves -1 and the area cell as typed, so the point keeps its place in
        // the list and the index in its finding stays right.
        QJsonObject point{
            {QStringLiteral("area"), address ? address->area : areaCell},
            {QStringLiteral("address"), address ? address->address : -1},
            {QStringLiteral("bit"), bit},
        };
        // These texts keep their outer blanks, unlike the fields of the next loop, which are
        // trimmed.
        for (const QString &field : {QStringLiteral("key"), QStringLiteral("name"), QStringLiteral("group"),
                                     QStringLiteral("unit"), QStringLiteral("description")}) {
            if (const QString cell = raw(field); !cell.isEmpty())
                point.insert(field, cell);
        }
        for (const QString &field : {QStringLiteral("dataType"), QStringLiteral("regOrder"), QStringLiteral("access"),
                                     QStringLiteral("enumTable")}) {
            if (const QString cell = trimmed(field); !cell.isEmpty())
                point.insert(field, cell);
        }
        // Must run before the "enum" cell is handled, because the key may name the enum table
        // there.
        if (!point.contains(QLatin1String("key")) && point.contains(QLatin1String("name")))
            point.insert(QStringLiteral("key"), point.value(QLatin1String("name")));
        for (const QString &field : {QStringLiteral("scale"), QStringLiteral("offset"), QStringLiteral("defaultValue"),
                                     QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("decimals"),
                                     QStringLiteral("pollMs"), QStringLiteral("writeFunction")}) {
            const QString cell = trimmed(field);
            if (cell.isEmpty())
                continue;
            const std::optional<double> number = decimalFromText(cell);
            if (!number || !std::isfinite(*number)) {
                finding(field);
                // A field with a bad number is left out of the point and the remaining fields are
                // still read.
                continue;
            }
            double value = *number;
            // In this mode the cell holds a divisor: 10 becomes a scale of 0.1. Zero has no
            // reciprocal and is reported.
            if (field == u"scale" && options.scaleMode == 1) {
                if (value == 0.0) {
                    finding(field);
                    continue;
                }
                value = 1.0 / value;
            }
            point.insert(field, value);
        }
        if (const QString cell = trimmed(QStringLiteral("enum")); !cell.isEmpty()) {
            const QString mapping = inlineEnum(cell);
            // The table takes the name in "enumTable", or else the point's key. Several points may
            // share a table if their text is identical; a different text under the same name is a
            // finding and leaves the first one in place.
            const QString table = point.contains(QLatin1String("enumTable"))
                ? point.value(QLatin1String("enumTable")).toString()
                : point.value(QLatin1String("key")).toString();
            if (orderedEnumEntries(mapping).isEmpty())
                finding(QStringLiteral("enum"));
            else if (table.trimmed().isEmpty() || table != table.trimmed())
                finding(QStringLiteral("enumTable"));
            else if (enumObject.contains(table) && enumObject.value(table) != QJsonValue(mapping))
                finding(QStringLiteral("enumTable"));
            else
                enumObject.insert(table, mapping);
            point.insert(QStringLiteral("enumTable"), table);
        }
        // Comparing with the count before the row picks this row's first finding for the message.
        if (!issues && findings.size() != findingsBefore) {
            fail(error, findings.at(findingsBefore).message);
            return std::nullopt;
        }
        points.append(point);
    }

    // Applied after the rows, so that the option overrides a "defaultRegOrder" cell.
    if (!options.defaultRegOrder.isEmpty())
        device.insert(QStringLiteral("defaultRegOrder"), options.defaultRegOrder);
    const QJsonObject document{
        {QStringLiteral("schema"), QStringLiteral("tamsel.modbus-map/v1")},
        {QStringLiteral("device"), device},
        {QStringLiteral("enums"), enumObject},
        {QStringLiteral("points"), points},
    };
    std::optional<ModbusMap> map = ModbusMap::fromJson(document, error, issues);
    // The table findings follow those of ModbusMap::fromJson and are handed over even when no map
    // results.
    if (issues)
        issues->append(findings);
    return map;
}

// Passes no issue list, so any finding fails the whole table.
std::optional<ModbusMap> parse(QByteArrayView bytes, const ModbusTableOptions &options, QString *error)
{
    return fromRows(readRows(bytes), options, error, nullptr);
}

std::optional<ModbusMap> load(const QString &path, const ModbusTableOptions &options, QString *error,
                              qsizetype sheetIndex)
{
    // The file name's ending decides the reader; sheetIndex has no effect on text files.
    if (path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        const std::optional<QList<XlsxSheet>> sheets = XlsxReader::load(path, error);
        if (!sheets)
            return std::nullopt;
        if (sheetIndex < 0 || sheetIndex >= sheets->size()) {
            fail(error, translated("工作表序号超出范围"));
            return std::nullopt;
        }
        return fromRows(sheets->at(sheetIndex).rows, options, error, nullptr);
    }
    const std::optional<QByteArray> bytes = readModbusMapFile(path, error);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes, options, error);
}

} // namespace ModbusTable

} // namespace tmsl

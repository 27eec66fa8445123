#include "core/pointmap/xlsx_reader.h"

#include "core/pointmap/xml_reader.h"
#include "core/pointmap/zip_archive.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <vector>

namespace tmsl::XlsxReader {

namespace {

constexpr qsizetype kMaxFileSize = ZipArchive::kMaxSize;
constexpr qint64 kItemBudget = 2097152;
constexpr qint64 kMaxRow = 1048576;
constexpr qint64 kMaxColumn = 16384;

int codeOf(char c)
{
    return uchar(c);
}

int codeOf(QChar c)
{
    return c.unicode();
}

// ASCII digits only, at most max; anything else gives nothing.
template<typename Text>
std::optional<qint64> cellNumber(const Text &text, qint64 max)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const auto c : text) {
        const int code = codeOf(c);
        if (code < '0' || code > '9')
            return std::nullopt;
        value = value * 10 + (code - '0');
        if (value > max)
            return std::nullopt;
    }
    return value;
}

// Reads the entry and hands every child of its root to handler, positioned on the child's start
// tag. The handler leaves the reader there (the child is then skipped) or past the child's end,
// and returns false to fail the part.
template<typename Handler>
bool readPart(ZipArchive &archive, const QByteArray &entry, QByteArrayView root, Handler &&handler)
{
    std::optional<QByteArray> bytes = archive.read(entry);
    if (!bytes)
        return false;
    XmlReader xml(std::move(*bytes));
    bytes.reset();
    if (!xml.toRoot() || xml.name() != root)
        return false;
    while (xml.nextChild()) {
        if (!handler(xml))
            return false;
        if (xml.atStart() && !xml.skipElement())
            return false;
    }
    return !xml.hasError() && xml.finish();
}

// The text of an "si" or "is" element: its direct "t" children and the "t" of its runs, in order.
// Moves past the element's end.
bool richText(XmlReader &xml, QString &text)
{
    text.clear();
    while (xml.nextChild()) {
        if (xml.name() == "t") {
            if (!xml.readText(text))
                return false;
        } else if (xml.name() == "r") {
            while (xml.nextChild()) {
                if (!(xml.name() == "t" ? xml.readText(text) : xml.skipElement()))
                    return false;
            }
        } else if (!xml.skipElement()) {
            return false;
        }
    }
    return !xml.hasError();
}

// A cell reference such as "B7" to its column index; the row part is only checked.
std::optional<qsizetype> columnIndex(QByteArrayView reference)
{
    qsizetype i = 0;
    qint64 number = 0;
    for (; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c < 'A' || c > 'Z')
            break;
        number = number * 26 + (c - 'A' + 1);
        if (number > kMaxColumn)
            return std::nullopt;
    }
    const std::optional<qint64> row = cellNumber(reference.sliced(i), kMaxRow);
    if (i == 0 || !row || *row < 1)
        return std::nullopt;
    return qsizetype(number - 1);
}

enum class CellType { Other, SharedString, Boolean };

// Short cell texts met shortly before in the sheet: a column of repeated numbers, types or units
// then holds one string per distinct text instead of one per cell. A fixed table where each text
// has one slot (the last text of that slot is kept), so it costs one hash a cell and bounded
// memory whatever the sheet holds.
class XlsxCellTextPool {
public:
    XlsxCellTextPool() : m_slots(kSlots) {}

    void share(QString &text)
    {
        if (text.isEmpty() || text.size() > kMaxLength)
            return;
        quint32 hash = 2166136261u;
        for (const QChar c : std::as_const(text))
            hash = (hash ^ c.unicode()) * 16777619u;
        QString &slot = m_slots[hash & (kSlots - 1)];
        if (slot == text)
            text = slot;
        else
            slot = text;
    }

private:
    static constexpr qsizetype kMaxLength = 24;
    static constexpr std::size_t kSlots = 16384;
    std::vector<QString> m_slots;
};

bool readCell(XmlReader &xml, const QStringList &shared, QStringList &row, qint64 &budget, XlsxCellTextPool &pool)
{
    QByteArray storage;
    qsizetype column = row.size();
    if (const auto reference = xml.attributeBytes("r", storage)) {
        const std::optional<qsizetype> index = columnIndex(*reference);
        if (!index)
            return false;
        column = *index;
    }
    // Cells without a reference follow the last one; they too stop at the last column.
    if (column >= kMaxColumn)
        return false;
    if (column >= row.size()) {
        const qint64 added = column - row.size() + 1;
        if (added > budget)
            return false;
        budget -= added;
        if (column >= row.capacity())
            row.reserve(qMax(column + 1, row.capacity() * 2));
        row.resize(column + 1);
    }
    const QByteArrayView typeText = xml.attributeBytes("t", storage).value_or(QByteArrayView());
    const CellType type = typeText == "s" ? CellType::SharedString
                          : typeText == "b" ? CellType::Boolean
                                            : CellType::Other;

    QString value;
    while (xml.nextChild()) {
        bool ok = true;
        if (xml.name() == "v") {
            value.clear();
            ok = xml.readText(value);
        } else if (xml.name() == "is") {
            ok = richText(xml, value);
        } else {
            ok = xml.skipElement();
        }
        if (!ok)
            return false;
    }
    if (xml.hasError())
        return false;
    if (type == CellType::SharedString && !value.isEmpty()) {
        const std::optional<qint64> index = cellNumber(value, qint64(shared.size()) - 1);
        if (!index)
            return false;
        value = shared.at(*index);
    } else if (type == CellType::Boolean && !value.isEmpty()) {
        if (value == u"1" || value == u"true")
            value = QStringLiteral("TRUE");
        else if (value == u"0" || value == u"false")
            value = QStringLiteral("FALSE");
        else
            return false;
    } else {
        pool.share(value);
    }
    row[column] = std::move(value);
    return true;
}

// One "row" element into the sheet; rows come in strictly ascending order.
bool readRow(XmlReader &xml, const QStringList &shared, XlsxSheet &sheet, qint64 &budget, XlsxCellTextPool &pool)
{
    const qsizetype present = sheet.rows.size();
    qint64 number = present + 1;
    QByteArray storage;
    if (const auto text = xml.attributeBytes("r", storage))
        number = cellNumber(*text, 2147483647).value_or(0);
    if (number <= present || number > kMaxRow || number - present > budget)
        return false;
    budget -= number - present;
    sheet.rows.resize(number);
    QStringList &row = sheet.rows.last();
    if (present > 0) // rows of a table tend to be as wide as the one before
        row.reserve(sheet.rows.at(present - 1).size());
    while (xml.nextChild()) {
        if (!(xml.name() == "c" ? readCell(xml, shared, row, budget, pool) : xml.skipElement()))
            return false;
    }
    if (row.capacity() > row.size())
        row.squeeze(); // a million cells should not carry spare capacity
    return !xml.hasError();
}

// A relationship target as an entry name: "/" starts at the package root, anything else below "xl/".
QByteArray entryName(const QString &target)
{
    const QString path = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
    return QDir::cleanPath(path).toUtf8();
}

struct SheetEntry {
    QString name;
    QByteArray entry;
};

std::nullopt_t fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<QList<XlsxSheet>> load(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return fail(error, translated("无法读取 XLSX 文件 %1").arg(path));
    // One byte more than the file had, so one that grew since the size check is still refused.
    const QByteArray bytes = file.read(file.isSequential() ? kMaxFileSize + 1 : file.size() + 1);
    return parse(bytes, error);
}

std::optional<QList<XlsxSheet>> parse(const QByteArray &bytes, QString *error)
{
    ZipArchive archive;
    if (!archive.open(bytes))
        return fail(error, translated("无效或过大的 XLSX 压缩包"));

    QHash<QString, QByteArray> relations;
    const bool relationsRead = readPart(archive, QByteArrayLiteral("xl/_rels/workbook.xml.rels"), "Relationships",
                                        [&](XmlReader &xml) {
                                            if (xml.name() == "Relationship" && xml.attribute("TargetMode") != u"External")
                                                relations.insert(xml.attribute("Id"), entryName(xml.attribute("Target")));
                                            return true;
                                        });
    if (!relationsRead)
        return fail(error, translated("无法读取 XLSX 工作簿关系"));

    QList<SheetEntry> sheetEntries;
    const bool workbookRead = readPart(archive, QByteArrayLiteral("xl/workbook.xml"), "workbook", [&](XmlReader &xml) {
        if (xml.name() != "sheets")
            return true;
        while (xml.nextChild()) {
            if (xml.name() == "sheet") {
                const auto relation = relations.constFind(xml.lastAttributeByLocalName("id").value_or(QString()));
                if (relation == relations.constEnd())
                    return false;
                sheetEntries.append({xml.attribute("name"), *relation});
            }
            if (!xml.skipElement())
                return false;
        }
        return !xml.hasError();
    });
    if (!workbookRead || sheetEntries.isEmpty())
        return fail(error, translated("无法读取 XLSX 工作表目录"));

    qint64 budget = kItemBudget;
    QStringList shared;
    const QByteArray sharedEntry = QByteArrayLiteral("xl/sharedStrings.xml");
    if (archive.contains(sharedEntry)) {
        const bool sharedRead = readPart(archive, sharedEntry, "sst", [&](XmlReader &xml) {
            if (xml.name() != "si")
                return true;
            if (budget == 0)
                return false;
            --budget;
            QString text;
            if (!richText(xml, text))
                return false;
            shared.append(std::move(text));
            return true;
        });
        if (!sharedRead)
            return fail(error, translated("无法读取 XLSX 共享字符串"));
    }

    QList<XlsxSheet> sheets;
    sheets.reserve(sheetEntries.size());
    for (const SheetEntry &entry : std::as_const(sheetEntries)) {
        XlsxSheet sheet;
        sheet.name = entry.name;
        XlsxCellTextPool pool;
        const bool sheetRead = readPart(archive, entry.entry, "worksheet", [&](XmlReader &xml) {
            if (xml.name() != "sheetData")
                return true;
            while (xml.nextChild()) {
                if (!(xml.name() == "row" ? readRow(xml, shared, sheet, budget, pool) : xml.skipElement()))
                    return false;
            }
            return !xml.hasError();
        });
        if (!sheetRead)
            return fail(error, translated("无法读取 XLSX 工作表 %1").arg(quotedInput(entry.name)));
        sheets.append(std::move(sheet));
    }
    return sheets;
}

} // namespace tmsl::XlsxReader

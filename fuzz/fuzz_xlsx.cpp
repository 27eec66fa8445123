// An .xlsx file as a user hands it over; the same bytes as a raw DEFLATE stream with a declared
// size, and as the worksheet XML of an otherwise sound workbook (so the XML reader and the row
// rules are reached without the fuzzer having to forge CRCs).
#include "core/pointmap/deflate.h"
#include "core/pointmap/xlsx_reader.h"
#include "tests/core/fixtures/xlsx/zip_fixture.h"

#include <cstdint>

namespace {

void check(const QByteArray &bytes)
{
    QString error;
    const auto sheets = tmsl::XlsxReader::parse(bytes, &error);
    // A result has at least one sheet and no error text; a failure says why.
    if (sheets ? sheets->isEmpty() || !error.isEmpty() : error.isEmpty())
        __builtin_trap();
}

// A workbook of stored entries with the given worksheet.
QByteArray workbookAround(const QByteArray &sheet)
{
    tmsl::test::ZipBuilder zip;
    zip.stored("xl/_rels/workbook.xml.rels",
               "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    zip.stored("xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>");
    zip.stored("xl/sharedStrings.xml", "<sst><si><t>a</t></si><si><r><t>b</t></r></si><si/></sst>");
    zip.stored("xl/worksheets/sheet1.xml", sheet);
    return zip.build();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes);
    if (size >= 2) {
        // The first two bytes declare the output size (up to 1 MiB), the rest is the stream.
        const qsizetype declared = qsizetype(data[0] | data[1] << 8) * 16;
        const auto out = tmsl::Deflate::inflate(bytes.sliced(2), declared);
        if (out && out->size() != declared)
            __builtin_trap();
    }
    check(workbookAround(bytes));
    return 0;
}

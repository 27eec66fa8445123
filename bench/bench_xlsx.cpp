// XLSX reading: inflate throughput against zlib on the same streams, and a 100,000 x 10 sheet.
// Targets: at least 100 MB/s of inflate output and 0.3x zlib; the sheet in 1.5 s or less with a
// peak memory of about 3x its uncompressed XML at most.
#include "bench/bench_memory.h"
#include "core/pointmap/deflate.h"
#include "core/pointmap/xlsx_reader.h"
#include "tests/core/fixtures/xlsx/zip_fixture.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

using tmsl::bench::currentRssKb;
using tmsl::bench::peakRssKb;

using namespace tmsl::test;

// Sheet XML as spreadsheet programs write it: a shared-string name and nine numbers a row.
QByteArray sheetXml(int rows)
{
    QRandomGenerator random(7);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int r = 1; r <= rows; ++r) {
        const QByteArray row = QByteArray::number(r);
        xml += "<row r=\"" + row + "\" spans=\"1:10\"><c r=\"A" + row + "\" t=\"s\"><v>" + QByteArray::number(r % 1000)
               + "</v></c>";
        for (char column = 'B'; column <= 'J'; ++column) {
            xml += QByteArray("<c r=\"") + column + row + "\"><v>"
                   + QByteArray::number(random.bounded(100000) / 100.0, 'g', 10) + "</v></c>";
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

QByteArray sharedXml(int count)
{
    QByteArray xml = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    for (int i = 0; i < count; ++i)
        xml += "<si><t>点位" + QByteArray::number(i) + "</t></si>";
    return xml + "</sst>";
}

struct InflateCase {
    QByteArray data;
    QByteArray stream;
};

const InflateCase &inflateCase()
{
    static const InflateCase c = [] {
        InflateCase made;
        made.data = sheetXml(40000);
        made.stream = rawDeflate(made.data, 6);
        return made;
    }();
    return c;
}

void BM_Inflate(benchmark::State &state)
{
    const InflateCase &c = inflateCase();
    for (auto _ : state) {
        auto out = tmsl::Deflate::inflate(c.stream, c.data.size());
        if (!out || *out != c.data) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * c.data.size());
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

#ifdef TMSL_TEST_ZLIB
void BM_ZlibInflate(benchmark::State &state)
{
    const InflateCase &c = inflateCase();
    const Zlib &z = zlib();
    for (auto _ : state) {
        QByteArray out(c.data.size(), Qt::Uninitialized);
        z_stream stream{};
        z.startInflate(&stream, -15, ZLIB_VERSION, int(sizeof(z_stream)));
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(c.stream.constData()));
        stream.avail_in = uInt(c.stream.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        const int result = z.inflate(&stream, Z_FINISH);
        z.inflateEnd(&stream);
        if (result != Z_STREAM_END) {
            state.SkipWithError("zlib inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * c.data.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);
#endif

// 100,000 rows of 10 cells: 1M cells, well inside the item budget.
void BM_ParseSheet(benchmark::State &state)
{
    const QByteArray sheet = sheetXml(100000);
    ZipBuilder zip;
    zip.deflated("xl/_rels/workbook.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    zip.deflated("xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                    "<sheets><sheet name=\"点表\" r:id=\"rId1\"/></sheets></workbook>");
    zip.deflated("xl/sharedStrings.xml", sharedXml(1000));
    zip.deflated("xl/worksheets/sheet1.xml", sheet);
    const QByteArray archive = zip.build();
    // From what is resident now: the peak of an earlier benchmark of this program must not hide
    // part of this one's growth.
    const long before = currentRssKb();
    for (auto _ : state) {
        auto sheets = tmsl::XlsxReader::parse(archive);
        if (!sheets || sheets->at(0).rows.size() != 100000) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(sheets);
    }
    // The peak of a process only rises: a repetition after the first finds it reached already, so
    // every repetition reports the growth the first one measured.
    static const long firstGrowthKb = peakRssKb() - before;
    state.counters["sheet_xml_MB"] = double(sheet.size()) / 1e6;
    state.counters["peak_growth_MB"] = double(firstGrowthKb) / 1e3;
    state.counters["peak_over_sheet"] = double(firstGrowthKb) * 1e3 / double(sheet.size());
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// XLSX reading: inflate throughput against zlib on the same streams, and a 100,000 x 10 sheet.
// Targets: at least 100 MB/s of inflate output and 0.3x zlib; the sheet in 1.5 s or less with a
// peak memory of about 3x its uncompressed XML at most.
#include "core/xlsx_reader.h"

#include <QLibrary>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <zlib.h>

namespace {

// zlib is loaded at run time (Qt Core links it already); the product itself never uses it.
struct Zlib {
    decltype(&::deflateInit2_) startDeflate = nullptr;
    decltype(&::deflateBound) deflateBound = nullptr;
    decltype(&::deflate) deflate = nullptr;
    decltype(&::deflateEnd) deflateEnd = nullptr;
    decltype(&::inflateInit2_) startInflate = nullptr;
    decltype(&::inflate) inflate = nullptr;
    decltype(&::inflateEnd) inflateEnd = nullptr;
    decltype(&::crc32) crc32 = nullptr;
};

const Zlib &zlib()
{
    static const Zlib loaded = [] {
        QLibrary library(QStringLiteral("z"), 1);
        library.load();
        Zlib z;
        z.startDeflate = reinterpret_cast<decltype(z.startDeflate)>(library.resolve("deflateInit2_"));
        z.deflateBound = reinterpret_cast<decltype(z.deflateBound)>(library.resolve("deflateBound"));
        z.deflate = reinterpret_cast<decltype(z.deflate)>(library.resolve("deflate"));
        z.deflateEnd = reinterpret_cast<decltype(z.deflateEnd)>(library.resolve("deflateEnd"));
        z.startInflate = reinterpret_cast<decltype(z.startInflate)>(library.resolve("inflateInit2_"));
        z.inflate = reinterpret_cast<decltype(z.inflate)>(library.resolve("inflate"));
        z.inflateEnd = reinterpret_cast<decltype(z.inflateEnd)>(library.resolve("inflateEnd"));
        z.crc32 = reinterpret_cast<decltype(z.crc32)>(library.resolve("crc32"));
        return z;
    }();
    return loaded;
}

QByteArray rawDeflate(const QByteArray &data, int level)
{
    const Zlib &z = zlib();
    z_stream stream{};
    z.startDeflate(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION, int(sizeof(z_stream)));
    QByteArray out(qsizetype(z.deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    z.deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    z.deflateEnd(&stream);
    return out;
}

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

void put16(QByteArray &out, quint32 value)
{
    out.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
}

void put32(QByteArray &out, quint32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A ZIP archive of deflated entries.
QByteArray zipOf(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const QByteArray packed = rawDeflate(data, 6);
        const quint32 crc = quint32(
            zlib().crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        const quint32 offset = quint32(out.size());
        for (QByteArray *record : {&out, &directory}) {
            const bool central = record == &directory;
            put32(*record, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(*record, 20);
            put16(*record, 20);
            put16(*record, 0);
            put16(*record, 8);
            put32(*record, 0);
            put32(*record, crc);
            put32(*record, quint32(packed.size()));
            put32(*record, quint32(data.size()));
            put16(*record, quint32(name.size()));
            put16(*record, 0);
            if (central) {
                put16(*record, 0);
                put16(*record, 0);
                put16(*record, 0);
                put32(*record, 0);
                put32(*record, offset);
            }
            *record += name;
        }
        out += packed;
    }
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put32(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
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
        auto out = tmsl::XlsxReader::detail::inflate(c.stream, c.data.size());
        if (!out || *out != c.data) {
            state.SkipWithError("inflate failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * c.data.size());
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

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

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// 100,000 rows of 10 cells: 1M cells, well inside the item budget.
void BM_ParseSheet(benchmark::State &state)
{
    const QByteArray sheet = sheetXml(100000);
    const QByteArray archive = zipOf({
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                            "<sheets><sheet name=\"点表\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/sharedStrings.xml", sharedXml(1000)},
        {"xl/worksheets/sheet1.xml", sheet},
    });
    const long before = peakRssKb();
    for (auto _ : state) {
        auto sheets = tmsl::XlsxReader::parse(archive);
        if (!sheets || sheets->at(0).rows.size() != 100000) {
            state.SkipWithError("parse failed");
            break;
        }
        benchmark::DoNotOptimize(sheets);
    }
    state.counters["sheet_xml_MB"] = double(sheet.size()) / 1e6;
    state.counters["peak_growth_MB"] = double(peakRssKb() - before) / 1e3;
}
BENCHMARK(BM_ParseSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

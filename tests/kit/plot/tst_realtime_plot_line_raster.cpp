// The pixel writers beneath the curve writer and the fill blends, each against a plain reference:
// covered pixels set where their bits are and nowhere else, solid spans of every width blended as
// the painter blends them, and a fill's column spans blended as one column at a time. Runs of
// every length at every position within eight pixels, picture rows ending right after the run,
// pictures beneath that are translucent and uneven.
#include "kit/plot/realtime_plot_render_p.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace LumoraQt;

namespace {

// Premultiplied pixels of any colour, a third of them translucent.
QRgb anyPremultiplied(std::mt19937 *engine)
{
    std::uniform_int_distribution<int> channel(0, 255);
    const int alpha = (*engine)() % 3 == 0 ? channel(*engine) : 255;
    return qPremultiply(qRgba(channel(*engine), channel(*engine), channel(*engine), alpha));
}

QImage unevenPicture(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 engine(seed);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Runs of equal pixels now and then, as under a fill, so a reused blend is tried too.
        QRgb run = anyPremultiplied(&engine);
        for (int x = 0; x < width; ++x) {
            if (engine() % 5 == 0)
                run = anyPremultiplied(&engine);
            line[x] = run;
        }
    }
    return image;
}

// The words of covered bits for one row of `width` pixels in a named pattern.
std::vector<quint64> coverageRow(const QString &pattern, int width, unsigned seed)
{
    std::vector<quint64> words(size_t((width + 63) / 64), 0);
    const auto set = [&](int pixel) {
        if (pixel >= 0 && pixel < width)
            words[size_t(pixel / 64)] |= quint64(1) << (pixel % 64);
    };
    std::mt19937 engine(seed);
    if (pattern == QLatin1String("every run")) {
        // A run of each length 1 to 9 starting at each pixel of a group of eight, apart by gaps.
        int pixel = 0;
        for (int length = 1; length <= 9; ++length) {
            for (int start = 0; start < 8; ++start) {
                pixel = (pixel + 7) / 8 * 8 + start;
                for (int step = 0; step < length; ++step)
                    set(pixel++);
                pixel += 2;
            }
        }
    } else if (pattern == QLatin1String("broken runs")) {
        for (int pixel = 0; pixel < width; ++pixel) {
            if (engine() % 3 != 0)
                set(pixel);
        }
    } else if (pattern == QLatin1String("full words")) {
        for (int pixel = 0; pixel < width; ++pixel)
            set(pixel);
    } else {
        for (int pixel = 0; pixel < width; pixel += 1 + int(engine() % 12))
            set(pixel);
    }
    return words;
}

} // namespace

class TstRealtimePlotLineRaster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void coveredPixelsAreSetWhereTheirBitsAreAndNowhereElse_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        const QStringList patterns{QStringLiteral("every run"), QStringLiteral("broken runs"),
                                   QStringLiteral("full words"), QStringLiteral("scattered")};
        for (const QString &pattern : patterns) {
            for (const auto &[from, to] : {std::pair{0, 700}, std::pair{5, 699}, std::pair{64, 128},
                                           std::pair{13, 14}, std::pair{3, 67}, std::pair{250, 701}}) {
                QTest::addRow("%s, pixels %d to %d", qPrintable(pattern), from, to) << pattern << from << to;
            }
        }
    }
    void coveredPixelsAreSetWhereTheirBitsAreAndNowhereElse()
    {
        QFETCH(QString, pattern);
        QFETCH(int, from);
        QFETCH(int, to);
        constexpr int width = 701;
        const std::vector<quint64> bits = coverageRow(pattern, width, 5u);
        const QRgb color = qRgb(0x16, 0xa3, 0x4a);
        // The row ends right after the last pixel that may be written, so a store past it is
        // caught by the sanitizer build.
        std::vector<QRgb> written(size_t(to), 0x12345678u);
        std::vector<QRgb> wanted = written;
        for (int pixel = from; pixel < to; ++pixel) {
            if ((bits[size_t(pixel / 64)] >> (pixel % 64)) & 1u)
                wanted[size_t(pixel)] = color;
        }
        Private::writeCoveredPixels(written.data(), bits.data(), from, to, color);
        QVERIFY(written == wanted);
    }

    // blendRowColoredRect blends a rectangle as the painter fills it with a solid translucent
    // colour, for widths around every multiple of eight and rectangles ending at the picture's
    // last pixel.
    void solidSpansOfEveryWidthBlendAsThePainterBlends_data()
    {
        QTest::addColumn<int>("alpha");
        for (const int alpha : {1, 34, 128, 254, 255})
            QTest::addRow("alpha %d", alpha) << alpha;
    }
    void solidSpansOfEveryWidthBlendAsThePainterBlends()
    {
        QFETCH(int, alpha);
        constexpr int width = 40;
        const QColor color(0x8b, 0x5c, 0xf6, alpha);
        QImage painted = unevenPicture(width, 3 * width, 3u);
        QImage written = painted.copy();
        const Private::PlotRaster raster{written.bits(), written.bytesPerLine(), written.rect(), QPointF()};
        const QList<QRgb> rowColors = Private::brushRowColors(QBrush(color), QPointF(), 0, written.height());
        QPainter painter(&painted);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int span = 1; span <= width; ++span) {
            // Rows 3k to 3k+2: from the left edge, ending at the right edge, and in between.
            const int row = 3 * (span - 1);
            const QRect rects[] = {QRect(0, row, span, 1), QRect(width - span, row + 1, span, 1),
                                   QRect((width - span) / 2, row + 2, span, 1)};
            for (const QRect &rect : rects) {
                painter.drawRect(rect);
                Private::blendRowColoredRect(raster, rect, rowColors);
            }
        }
        painter.end();
        QCOMPARE(written, painted);
    }

    // blendColumnSpans gives what blending each column's span alone gives, for spans that start
    // and end anywhere, groups of eight columns wholly and partly inside the columns asked for, and
    // rows of a colour with no alpha.
    void columnSpansBlendAsEachColumnAlone_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("endRow");
        QTest::addRow("every column, every row") << 0 << 96 << 0 << 60;
        QTest::addRow("ragged columns") << 3 << 93 << 0 << 60;
        QTest::addRow("inside one group") << 10 << 14 << 0 << 60;
        QTest::addRow("a band of rows") << 0 << 96 << 17 << 25;
    }
    void columnSpansBlendAsEachColumnAlone()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, firstRow);
        QFETCH(int, endRow);
        constexpr int columns = 96;
        constexpr int rows = 60;
        std::mt19937 engine(11u);
        // Readable to the end of the last group, as the writer of the spans leaves them.
        std::vector<int> tops(columns + 8, 0);
        std::vector<int> ends(columns + 8, 0);
        for (int column = 0; column < columns; ++column) {
            const int shape = int(engine() % 4);
            const int top = int(engine() % rows);
            tops[size_t(column)] = shape == 0 ? 0 : top;
            ends[size_t(column)] = shape == 1 ? top : shape == 2 ? rows : top + int(engine() % (rows - top + 1));
        }
        const int groups = columns / 8 + 1;
        std::vector<int> groupTops(groups, 0);
        std::vector<int> groupEnds(groups, 0);
        std::vector<int> fullTops(groups, 0);
        std::vector<int> fullEnds(groups, 0);
        for (int group = 0; group < groups; ++group) {
            int anyTop = std::numeric_limits<int>::max();
            int anyEnd = std::numeric_limits<int>::min();
            int allTop = std::numeric_limits<int>::min();
            int allEnd = std::numeric_limits<int>::max();
            for (int column = 8 * group; column < 8 * group + 8; ++column) {
                if (ends[size_t(column)] > tops[size_t(column)]) {
                    anyTop = std::min(anyTop, tops[size_t(column)]);
                    anyEnd = std::max(anyEnd, ends[size_t(column)]);
                }
                allTop = std::max(allTop, tops[size_t(column)]);
                allEnd = std::min(allEnd, ends[size_t(column)]);
            }
            if (anyEnd > anyTop) {
                groupTops[size_t(group)] = anyTop;
                groupEnds[size_t(group)] = anyEnd;
            }
            if (allEnd > allTop) {
                fullTops[size_t(group)] = allTop;
                fullEnds[size_t(group)] = allEnd;
            }
        }
        // A gradient's colours, translucent, the last rows with no alpha at all.
        QList<QRgb> rowColors(rows);
        for (int row = 0; row < rows; ++row)
            rowColors[row] = row >= rows - 6 ? 0u : qPremultiply(qRgba(0x25, 0x63, 0xeb, 40 - row * 40 / rows));
        const QImage beneath = unevenPicture(columns, rows, 7u);
        QImage written = beneath.copy();
        const Private::ColumnSpans spans{tops.data(),      ends.data(),     groupTops.data(),
                                         groupEnds.data(), fullTops.data(), fullEnds.data()};
        Private::blendColumnSpans(written.bits(), written.bytesPerLine(), spans, from, to, firstRow, endRow,
                                  rowColors.constData());
        QImage wanted = beneath.copy();
        const Private::PlotRaster raster{wanted.bits(), wanted.bytesPerLine(), wanted.rect(), QPointF()};
        for (int column = from; column < to; ++column) {
            const int top = std::max(firstRow, tops[size_t(column)]);
            const int end = std::min(endRow, ends[size_t(column)]);
            if (end > top)
                Private::blendRowColoredRect(raster, QRect(column, top, 1, end - top), rowColors);
        }
        QCOMPARE(written, wanted);
    }
};

TMSL_TEST_MAIN(TstRealtimePlotLineRaster)
#include "tst_realtime_plot_line_raster.moc"

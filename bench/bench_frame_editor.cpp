// One sample keystroke in the visual receive frame editor: a 256-byte HEX sample with 32 fields
// decoded again with the preview refreshed (goal: at most 16.7 ms, one frame at 60 Hz), beside
// making the HEX parser and one decoding of the same sample alone, and beside the least plain Qt
// needs for the same keystroke: the same text set into a QPlainTextEdit of the editor's size, the
// frame decoded and a QTableWidget of one row per field filled with its texts.
#include "core/protocol/hex_frame.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/hex_text.h"
#include "designer/frames/receive_frame_editor.h"
#include "kit/view/item_views.h"
#include "widgets/frames/receive_frame_preview.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <benchmark/benchmark.h>

namespace {

// AA 55 | a 2-byte data length | 251 data bytes in 32 fields | sum: 256 bytes.
QJsonObject keystrokeFormat()
{
    QJsonArray fields;
    int offset = 0;
    for (int i = 0; i < 32; ++i) {
        const bool wide = i < 30;
        QJsonArray entry{QStringLiteral("f%1").arg(i), offset, wide ? 8 : 4, wide ? "HEX" : "uint32"};
        if (!wide)
            entry.append(QStringLiteral("大端(BE)"));
        fields.append(entry);
        offset += wide ? 8 : 4;
    }
    return QJsonObject{{"header", "AA 55"}, {"footer", ""},       {"lengthOffset", 2},
                       {"lengthSize", 2},   {"checksum", "和校验"}, {"fields", fields}};
}

QByteArray keystrokeFrame(char seed)
{
    QByteArray payload(251, '\0');
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7 + seed);
    return tmsl::buildHexFrame(payload, keystrokeFormat()).value_or(QByteArray());
}

void BM_SampleKeystroke(benchmark::State &state)
{
    tmsl::ReceiveFrameFormatDialog editor({QStringLiteral("hex"), keystrokeFormat()}, QString(), std::nullopt, {});
    editor.resize(1110, 745);
    auto *sample = editor.findChild<QPlainTextEdit *>(QStringLiteral("receiveFrameSample"));
    // Two samples a byte apart, as one typed digit changes the text.
    const QString texts[] = {tmsl::toHexString(keystrokeFrame(0)), tmsl::toHexString(keystrokeFrame(1))};
    if (!sample || keystrokeFrame(0).size() != 256) {
        state.SkipWithError("no 256-byte sample in the editor");
        return;
    }
    sample->setPlainText(texts[1]);
    // Header, length, 32 fields and checksum rows: the frame decoded.
    if (editor.hexPreview()->fieldsTable()->rowCount() < 35) {
        state.SkipWithError("the sample does not decode");
        return;
    }
    int turn = 0;
    for (auto _ : state) {
        sample->setPlainText(texts[turn]);
        turn ^= 1;
    }
}
BENCHMARK(BM_SampleKeystroke)->Unit(benchmark::kMillisecond);

void BM_ParserAlone(benchmark::State &state)
{
    const QJsonObject format = keystrokeFormat();
    const QByteArray frame = keystrokeFrame(0);
    for (auto _ : state) {
        const std::unique_ptr<tmsl::Parser> parser = tmsl::createParser(QStringLiteral("hex"), format);
        benchmark::DoNotOptimize(parser->parse(frame));
    }
}
BENCHMARK(BM_ParserAlone)->Unit(benchmark::kMillisecond);

void BM_PlainKeystrokeFloor(benchmark::State &state)
{
    QWidget window;
    window.resize(1110, 745);
    auto *layout = new QHBoxLayout(&window);
    auto *sample = new QPlainTextEdit;
    auto *table = new QTableWidget(0, 4);
    layout->addWidget(sample);
    layout->addWidget(table);
    const QJsonObject format = keystrokeFormat();
    const std::unique_ptr<tmsl::Parser> parser = tmsl::createParser(QStringLiteral("hex"), format);
    const QString texts[] = {tmsl::toHexString(keystrokeFrame(0)), tmsl::toHexString(keystrokeFrame(1))};
    QObject::connect(sample, &QPlainTextEdit::textChanged, table, [&] {
        const QList<tmsl::Message> messages = parser->parse(tmsl::parseHexOrEmpty(sample->toPlainText()));
        table->setRowCount(0);
        for (const tmsl::Message &message : messages) {
            for (const auto &[key, value] : message.pairs) {
                const int row = table->rowCount();
                table->insertRow(row);
                table->setItem(row, 0, new QTableWidgetItem(key));
                table->setItem(row, 1, new QTableWidgetItem(value.toString()));
                table->setItem(row, 2, new QTableWidgetItem(QString::number(row)));
                table->setItem(row, 3, new QTableWidgetItem(QString()));
            }
        }
    });
    int turn = 0;
    for (auto _ : state) {
        sample->setPlainText(texts[turn]);
        turn ^= 1;
    }
}
BENCHMARK(BM_PlainKeystrokeFloor)->Unit(benchmark::kMillisecond);

} // namespace

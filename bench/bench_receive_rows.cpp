// One keystroke in a 64-row receive field table: the text read line by line, the changed line
// checked by a HEX parser and the rows written (goal: at most 5 ms), beside one HEX parser made
// from the same 64 fields at once, which the keystroke may exceed by at most 3 times.
#include "core/protocol/protocol_parser.h"
#include "designer/frames/receive_frame_fields.h"
#include "kit/edit/text_edit.h"

#include <QApplication>
#include <QJsonArray>
#include <QTextCursor>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int tableRows = 64;

QJsonArray benchFields()
{
    QJsonArray fields;
    for (int row = 0; row < tableRows; ++row)
        fields.append(QJsonArray{QStringLiteral("field%1").arg(row), row * 2, 2, QStringLiteral("uint16"),
                                 QStringLiteral("小端(LE)")});
    return fields;
}

void BM_FieldTableKeystroke(benchmark::State &state)
{
    QWidget form;
    QJsonObject config{{QStringLiteral("fields"), benchFields()}};
    qint64 writes = 0;
    LumoraQt::PlainTextEdit *table = nullptr;
    tmsl::addReceiveFrameFields(
        &form, [&config] { return config; },
        [&](const QJsonObject &updated, const QString &) {
            config = updated;
            ++writes;
        },
        [&table](const QString &key, const QString &, QWidget *editor, const QString &) {
            if (key == QLatin1StringView("fields"))
                table = editor->findChild<LumoraQt::PlainTextEdit *>();
        },
        true, u"hex");
    const QString start = table->toPlainText();
    QTextCursor cursor = table->textCursor();
    qint64 typed = 0;
    for (auto _ : state) {
        // Each keystroke makes a new text: a letter more in the last field's name, which grows
        // up to 20 letters and then starts over.
        if (typed % 20 == 0) {
            state.PauseTiming();
            table->setPlainText(start);
            cursor = table->textCursor();
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::StartOfLine);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 5);
            writes = 0;
            state.ResumeTiming();
        }
        cursor.insertText(QString(QChar(char16_t(u'a' + typed % 26))));
        ++typed;
    }
    if (writes != (typed - 1) % 20 + 1)
        state.SkipWithError("a keystroke did not write the rows");
}
BENCHMARK(BM_FieldTableKeystroke)->Unit(benchmark::kMillisecond);

void BM_ParserOfAllFields(benchmark::State &state)
{
    const QJsonObject config{{QStringLiteral("fields"), benchFields()}};
    for (auto _ : state) {
        auto parser = tmsl::createParser(QStringLiteral("hex"), config);
        benchmark::DoNotOptimize(parser.get());
    }
}
BENCHMARK(BM_ParserOfAllFields)->Unit(benchmark::kMillisecond);

} // namespace


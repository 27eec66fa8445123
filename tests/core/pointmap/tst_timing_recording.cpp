/*
 * Checks that timing samples, each a time plus on, off or unknown levels per channel, turn into
 * exact CSV or JSON bytes and can be read back. Samples go into a TimingChartHistory by append(),
 * write() streams them to a device, and readTimingRecording() rebuilds channels and samples from
 * bytes. Table-driven cases pin the bytes and the error texts, so a change of format or wording
 * fails here. The rest cover failing devices, a truncated history file, times that are not finite
 * and the looser input that reading accepts.
 */
#include "chart_test_support.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::chart_test;

// Qt Test runs each private slot as a test. A slot with the _data suffix fills the table for the
// slot of the same name, which then runs once per row. The moc include at the end is needed
// because a Q_OBJECT class is defined in this .cpp.
class TstTimingRecording : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- timing recordings ----

    void timingCsvPieces()
    {
        // The header starts with a UTF-8 byte order mark and ends in CRLF, and both are part of
        // the compared bytes.
        QCOMPARE(timingCsvHeader({QStringLiteral("Start"), QStringLiteral("Ready")}),
                 QByteArray("\xEF\xBB\xBFtime_s,Start,Ready\r\n"));
        TimingSample sample;
        sample.time = 0.25;
        sample.levels.setLevel(0, true);
        // Channel 1 has not been set yet, so its cell is empty rather than 0: unknown and off must
        // stay distinct.
        QCOMPARE(timingCsvRow(sample, 2), QByteArray("0.250000,1,\r\n"));
        sample.levels.setLevel(1, false);
        QCOMPARE(timingCsvRow(sample, 2), QByteArray("0.250000,1,0\r\n"));
        // With no channels the row is the time alone, without a trailing comma.
        QCOMPARE(timingCsvRow(sample, 0), QByteArray("0.250000\r\n"));
        sample.levels.setLevel(0, true);
        // Asking for more channels than the 32 a level mask holds must give blank cells. Channel 0
        // is on, so an index that wrapped round at 32 would show up as a 1 in the 33rd cell: the
        // row is 1, 0 and then 32 empty cells.
        QCOMPARE(timingCsvRow(sample, 34), QByteArray("0.250000,1,0") + QByteArray(32, ',') + "\r\n");
        sample.time = 1234.5678906;
        // Times are rounded to six decimals, not cut: 1234.5678906 becomes 1234.567891.
        QCOMPARE(timingCsvRow(sample, 1), QByteArray("1234.567891,1\r\n"));
    }

    void timingRecordingsAreWrittenAndReadBack_data()
    {
        QTest::addColumn<ChartFileFormat>("format");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<TimingSample>>("samples");
        QTest::addColumn<double>("endTime");
        QTest::addColumn<QByteArray>("bytes");
        // Levels are given in channel order from 0. std::nullopt stands for an unknown level,
        // which is written as an empty CSV cell or a JSON null.
        auto sample = [](double time, std::initializer_list<std::optional<bool>> levels) {
            TimingSample s;
            s.time = time;
            int channel = 0;
            for (const std::optional<bool> &level : levels)
                s.levels.setLevel(channel++, level);
            return s;
        };
        const QStringList startReady = {QStringLiteral("Start"), QStringLiteral("Ready")};
        const QList<TimingSample> three = {sample(0.0, {true, false}), sample(0.25, {true, std::nullopt}),
                                           sample(1.5, {false, true})};
        // The end time equals the last sample's time, so no extra row follows. The times here have
        // an exact six-decimal form, because the samples read back are compared with the originals
        // and a rounded time would differ.
        QTest::newRow("csv") << ChartFileFormat::Csv << startReady << three << 1.5
                             << QByteArray("\xEF\xBB\xBFtime_s,Start,Ready\r\n0.000000,1,0\r\n0.250000,1,\r\n"
                                           "1.500000,0,1\r\n");
        QTest::newRow("json") << ChartFileFormat::Json << QStringList{QStringLiteral("Start")}
                              << QList<TimingSample>{sample(0.0, {true}), sample(0.25, {std::nullopt})} << 0.25
                              << QByteArray("{\"columns\":[\"time_s\",\"Start\"],\"rows\":[[0.000000,1],[0.250000,null]]}");
        const QList<TimingSample> two = {sample(0.0, {true}), sample(1.0, {false})};
        // An end time after the last sample adds a closing row that repeats the last levels: the
        // sample at 1.0 is off, so 2.5 is written as off too.
        QTest::newRow("end row") << ChartFileFormat::Csv << QStringList{QStringLiteral("A")} << two << 2.5
                                 << QByteArray("\xEF\xBB\xBFtime_s,A\r\n0.000000,1\r\n1.000000,0\r\n2.500000,0\r\n");
        QTest::newRow("no end row") << ChartFileFormat::Csv << QStringList{QStringLiteral("A")} << two << 1.0
                                    << QByteArray("\xEF\xBB\xBFtime_s,A\r\n0.000000,1\r\n1.000000,0\r\n");
        QTest::newRow("json end row") << ChartFileFormat::Json << QStringList{QStringLiteral("A")} << two << 2.5
                                      << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0.000000,1],"
                                                    "[1.000000,0],[2.500000,0]]}");
        // A name with a comma has to be quoted to remain one column, and a non-ASCII name is
        // written as UTF-8. The end time 0.0 lies before the only sample at 0.5, so it adds
        // nothing.
        QTest::newRow("quoted names") << ChartFileFormat::Csv << QStringList{QStringLiteral("a,b"), QStringLiteral("门")}
                                      << QList<TimingSample>{sample(0.5, {std::nullopt, true})} << 0.0
                                      << QByteArray("\xEF\xBB\xBFtime_s,\"a,b\",门\r\n0.500000,,1\r\n");
    }
    void timingRecordingsAreWrittenAndReadBack()
    {
        QFETCH(ChartFileFormat, format);
        QFETCH(QStringList, names);
        QFETCH(QList<TimingSample>, samples);
        QFETCH(double, endTime);
        QFETCH(QByteArray, bytes);
        TimingChartHistory history;
        for (const TimingSample &sample : samples)
            QVERIFY(history.append(sample));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        QVERIFY2(history.write(&buffer, format, names, endTime, &error), qPrintable(error));
        QCOMPARE(buffer.data(), bytes);
        // The closing row exists only in the output; writing must not append it to the history.
        QCOMPARE(history.count(), samples.size());

        const std::optional<TimingRecording> recording = readTimingRecording(bytes, format, &error);
        QVERIFY2(recording, qPrintable(error));
        QCOMPARE(recording->channels, names);
        QList<TimingSample> expected = samples;
        // Applies the same rule as the writer: only an end time strictly after the last sample
        // yields one more sample, a copy of the last with its time moved.
        if (endTime > samples.last().time) {
            expected.append(samples.last());
            expected.last().time = endTime;
        }
        QCOMPARE(QList<TimingSample>(recording->samples.begin(), recording->samples.end()), expected);
    }

    void timingWriteFailures()
    {
        TimingChartHistory history;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QString error;
        // An empty history is refused before anything reaches the device, not even the header. The
        // later newline count relies on this, as it uses the same buffer.
        QVERIFY(!history.write(&buffer, ChartFileFormat::Csv, {QStringLiteral("A")}, 1.0, &error));
        QCOMPARE(error, QStringLiteral("暂无可导出的时序数据"));
        QVERIFY(buffer.data().isEmpty());

        TimingSample sample;
        for (int i = 0; i < 20000; ++i) {
            sample.time = i * 0.001;
            // The sample is reused, so levels carry over from one step to the next: step 0 turns
            // channel 0 on, and it stays on until step 3 turns it off.
            sample.levels.setLevel(i % 3, i % 2 == 0);
            QVERIFY(history.append(sample));
        }
        for (ChartFileFormat format : {ChartFileFormat::Csv, ChartFileFormat::Json}) {
            // A fresh device per format takes 5000 bytes, far less than 20000 rows need, so the
            // failure comes partway through. The device's own error text must be passed on, and
            // the bytes already accepted stay written.
            FillingDevice device(5000);
            QVERIFY(!history.write(&device, format, {QStringLiteral("A"), QStringLiteral("B")}, 100.0, &error));
            QCOMPARE(error, QStringLiteral("No space left on device"));
            QCOMPARE(device.written.size(), 5000);
        }
        // The history itself is unchanged.
        QCOMPARE(history.count(), 20000);
        QVERIFY(history.write(&buffer, ChartFileFormat::Csv, {QStringLiteral("A")}, 0.0, &error));
        // One header line plus 20000 rows; the end time 0.0 adds no closing row.
        QCOMPARE(buffer.data().count('\n'), 20001);

        // Records missing from the file (a write that never reached the disk) fail the export.
        QVERIFY(QFile::resize(history.fileName(), 16 * 100 + 5));
        QVERIFY(!history.write(&buffer, ChartFileFormat::Csv, {QStringLiteral("A")}, 0.0, &error));
        QCOMPARE(error, QStringLiteral("无法读取曲线历史"));
    }

    void timingTimesThatAreNotFiniteAreLeftOut()
    {
        TimingChartHistory history;
        TimingSample sample;
        sample.levels.setLevel(0, true);
        // append() accepts NaN and infinity; it is write() that leaves those samples out. Of the
        // four, only 0.0 and 1.0 appear in the output.
        for (double time : {0.0, kNaN, 1.0, kInf}) {
            sample.time = time;
            QVERIFY(history.append(sample));
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // An infinite end time is later than any sample, yet it must not produce a closing row.
        QVERIFY(history.write(&buffer, ChartFileFormat::Json, {QStringLiteral("A")}, kInf));
        QCOMPARE(buffer.data(), QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0.000000,1],[1.000000,1]]}"));
    }

    void timingReadFailures_data()
    {
        QTest::addColumn<ChartFileFormat>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const ChartFileFormat csv = ChartFileFormat::Csv;
        const ChartFileFormat json = ChartFileFormat::Json;
        const QString columns = QStringLiteral("时序文件首列须为 time_s，并包含 1–32 个通道");
        // Row numbers start at 1 for the first line after the header, or the first entry of the
        // JSON rows array.
        auto row = [](int n) { return QStringLiteral("时序数据第 %1 行无效：检查时间、列数和 0/1 状态").arg(n); };
        QByteArray names33 = "time_s";
        for (int i = 0; i < 33; ++i)
            names33 += ",c" + QByteArray::number(i);
        QTest::newRow("only time_s") << csv << QByteArray("time_s\n0\n") << columns;
        QTest::newRow("33 channels") << csv << names33 + "\n" << columns;
        QTest::newRow("Time_s") << csv << QByteArray("Time_s,A\n0,1\n") << columns;
        QTest::newRow("empty") << csv << QByteArray() << columns;
        // Blank lines are skipped among the rows but not before the header, so an empty first line
        // counts as a bad header.
        QTest::newRow("blank first line") << csv << QByteArray("\ntime_s,A\n") << columns;
        QTest::newRow("extra cell") << csv << QByteArray("time_s,A\n0,1,1\n") << row(1);
        QTest::newRow("missing cell") << csv << QByteArray("time_s,A,B\n0,1\n") << row(1);
        QTest::newRow("level 2") << csv << QByteArray("time_s,A\n0,1\n1,2\n") << row(2);
        QTest::newRow("level true") << csv << QByteArray("time_s,A\n0,true\n") << row(1);
        QTest::newRow("negative time") << csv << QByteArray("time_s,A\n-1,1\n") << row(1);
        // The blank line is skipped as data but still counted, so the row with 0.5 is number 3,
        // matching its place in the file.
        QTest::newRow("decreasing time") << csv << QByteArray("time_s,A\n1,1\n\n0.5,1\n") << row(3);
        QTest::newRow("time text") << csv << QByteArray("time_s,A\nabc,1\n") << row(1);
        QTest::newRow("time nan") << csv << QByteArray("time_s,A\nnan,1\n") << row(1);
        // 1e400 is too large for a double, so it gives no finite time.
        QTest::newRow("time 1e400") << csv << QByteArray("time_s,A\n1e400,1\n") << row(1);
        // The quotes keep 0,5 in one cell, so the column count is right and the row fails on the
        // time itself: a decimal comma is not accepted.
        QTest::newRow("time with comma") << csv << QByteArray("time_s,A\n\"0,5\",1\n") << row(1);
        QTest::newRow("header only") << csv << QByteArray("\xEF\xBB\xBFtime_s,A\r\n") << QStringLiteral("文件没有时序样本");
        QTest::newRow("only blank rows") << csv << QByteArray("time_s,A\r\n\r\n\r\n") << QStringLiteral("文件没有时序样本");
        // C0 80 is an overlong encoding, which UTF-8 forbids.
        QTest::newRow("not UTF-8") << csv << QByteArray("time_s,\xC0\x80\n") << QStringLiteral("文件不是 UTF-8 文本");

        QTest::newRow("json rows missing") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"]}") << columns;
        QTest::newRow("json columns number") << json << QByteArray("{\"columns\":[\"time_s\",1],\"rows\":[]}") << columns;
        QTest::newRow("json first column") << json << QByteArray("{\"columns\":[\"t\",\"A\"],\"rows\":[]}") << columns;
        QTest::newRow("json no channel") << json << QByteArray("{\"columns\":[\"time_s\"],\"rows\":[]}") << columns;
        QTest::newRow("json array root") << json << QByteArray("[]") << columns;
        // A bare number is valid JSON, so this fails on the missing columns and not as a syntax
        // error.
        QTest::newRow("json number root") << json << QByteArray(" 5 ") << columns;
        QTest::newRow("json true level") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0.5,true]]}")
                                         << row(1);
        QTest::newRow("json string level") << json
                                           << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0,1],[1,\"1\"]]}")
                                           << row(2);
        QTest::newRow("json short row") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0]]}") << row(1);
        QTest::newRow("json row not array") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[5]}") << row(1);
        QTest::newRow("json time text") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[\"0\",1]]}")
                                        << row(1);
        QTest::newRow("json decreasing") << json
                                         << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[2,1],[1,1]]}") << row(2);
        QTest::newRow("json no rows") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[]}")
                                      << QStringLiteral("文件没有时序样本");
        // Byte positions count from 1: 35 bytes come before the N of NaN, so the error is at byte
        // 36.
        QTest::newRow("json NaN") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[NaN,1]]}")
                                  << QStringLiteral("JSON 格式错误: 无效的数字（第 36 个字节）");
        // The text is 11 bytes long, so the reported position 12 is just past its end.
        QTest::newRow("json cut") << json << QByteArray("{\"columns\":") << QStringLiteral("JSON 格式错误: 缺少 ',' 或 '}'（第 12 个字节）");
    }
    void timingReadFailures()
    {
        QFETCH(ChartFileFormat, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!readTimingRecording(bytes, format, &error));
        QCOMPARE(error, message);
    }

    void timingReadAcceptsTheirVariants()
    {
        QString error;
        std::optional<TimingRecording> recording =
            readTimingRecording("time_s,A,B\r\n\r\n 0.5 , 1 ,\r\n\n1e0,0,1", ChartFileFormat::Csv, &error);
        QVERIFY2(recording, qPrintable(error));
        QCOMPARE(recording->samples.size(), size_t(2));
        QCOMPARE(recording->samples[0].time, 0.5);
        // level() takes a channel bit, while setLevel() takes an index: 1 is channel A and 2 is
        // channel B.
        QCOMPARE(recording->samples[0].levels.level(1), std::optional<bool>(true));
        QCOMPARE(recording->samples[0].levels.level(2), std::nullopt);
        QCOMPARE(recording->samples[1].time, 1.0);
        QCOMPARE(recording->samples[1].levels.level(2), std::optional<bool>(true));

        // Levels may be spelled 1.0 and 0.0 in JSON, and two rows may share a time, since only a
        // decrease is an error.
        recording = readTimingRecording("{\"columns\":[\"time_s\",\"A\",\"B\"],\"rows\":[[0,1.0,null],[0,0.0,1]]}",
                                        ChartFileFormat::Json, &error);
        QVERIFY2(recording, qPrintable(error));
        QCOMPARE(recording->channels, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(recording->samples[0].levels.level(1), std::optional<bool>(true));
        QCOMPARE(recording->samples[0].levels.level(2), std::nullopt);
        QCOMPARE(recording->samples[1].levels.level(1), std::optional<bool>(false));

        QByteArray names32 = "time_s";
        QByteArray row32 = "0";
        for (int i = 0; i < 32; ++i) {
            names32 += ",c" + QByteArray::number(i);
            // Builds 31 empty cells and a final 1, so only the last of the 32 allowed channels is
            // known.
            row32 += i == 31 ? ",1" : ",";
        }
        recording = readTimingRecording(names32 + "\n" + row32, ChartFileFormat::Csv, &error);
        QVERIFY2(recording, qPrintable(error));
        QCOMPARE(recording->channels.size(), 32);
        // The highest channel uses bit 31, hence the unsigned literal.
        QCOMPARE(recording->samples[0].levels.level(1u << 31), std::optional<bool>(true));
    }
};

TMSL_TEST_APPLESS_MAIN(TstTimingRecording)
#include "tst_timing_recording.moc"

/*
 * Checks how chart curves are written as CSV or JSON, read back, and saved to disk. The first rows
 * run named curves to exact bytes and back, so one expected byte string pins the format for writer
 * and reader alike. Later tests give the reader looser spellings and broken input, where the exact
 * message counts and the caller's lists must survive a failure. Random documents then hold the
 * JSON reader to a reference working on a parsed tree. The last tests use real files, where a
 * failed save must leave the previous file intact. The tests share no state, so their order
 * doesn't matter.
 */
#include "chart_test_support.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::chart_test;

// Qt Test runs a slot named like a test plus _data first, then calls the test once per row; QFETCH
// picks the row's values by column name, so the names and types in both slots must match.
class TstChartFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- chart history files ----

    void chartFilesAreWrittenAndReadBack_data()
    {
        QTest::addColumn<ChartFileFormat>("format");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QList<double>>>("curves");
        QTest::addColumn<QByteArray>("bytes");
        const QStringList tempFlow = {QStringLiteral("Temp"), QStringLiteral("Flow")};
        const QList<QList<double>> tempFlowValues = {{1, 2.5, 3}, {0.5}};
        // The longest curve sets the number of rows. Flow ends after 0.5, so its later cells stay
        // empty, and the reader must not turn them into samples.
        QTest::newRow("csv") << ChartFileFormat::Csv << tempFlow << tempFlowValues
                             << QByteArray("Temp,Flow\r\n1.0,0.5\r\n2.5,\r\n3.0,\r\n");
        QTest::newRow("json object") << ChartFileFormat::Json << tempFlow << tempFlowValues
                                     << QByteArray("{\"Temp\":[1.0,2.5,3.0],\"Flow\":[0.5]}");
        // With a repeated name the writer leaves the object form and emits an array of name and
        // values pairs, where both curves stand as separate elements. CSV needs no such switch,
        // because columns are told apart by position.
        const QStringList twice = {QStringLiteral("Temp"), QStringLiteral("Temp")};
        QTest::newRow("json array") << ChartFileFormat::Json << twice << QList<QList<double>>{{1}, {2}}
                                    << QByteArray("[{\"name\":\"Temp\",\"values\":[1.0]},"
                                                  "{\"name\":\"Temp\",\"values\":[2.0]}]");
        QTest::newRow("csv twice") << ChartFileFormat::Csv << twice << QList<QList<double>>{{1}, {2}}
                                   << QByteArray("Temp,Temp\r\n1.0,2.0\r\n");
        // No curves at all gives an empty object rather than an empty array; in CSV it gives a
        // bare line end.
        QTest::newRow("json no curves") << ChartFileFormat::Json << QStringList() << QList<QList<double>>()
                                        << QByteArray("{}");
        QTest::newRow("csv no curves") << ChartFileFormat::Csv << QStringList() << QList<QList<double>>()
                                       << QByteArray("\r\n");
        // An empty first curve leaves a leading comma in each row. The sign of -0.0 is checked by
        // the bytes alone, since -0.0 == 0.0 when the values are compared after reading.
        QTest::newRow("csv later start")
            << ChartFileFormat::Csv << tempFlow << QList<QList<double>>{{}, {-0.0, 1e16, 1e-5}}
            << QByteArray("Temp,Flow\r\n,-0.0\r\n,1e+16\r\n,1e-05\r\n");
        // A comma or a quote in a name forces quoting, and an inner quote is doubled: 温度"1"
        // becomes "温度""1""" in the header.
        QTest::newRow("csv names quoted")
            << ChartFileFormat::Csv << QStringList{QStringLiteral("a,b"), QStringLiteral("温度\"1\"")}
            << QList<QList<double>>{{1}, {2}}
            << QByteArray("\"a,b\",\"温度\"\"1\"\"\"\r\n1.0,2.0\r\n");
        // The empty name is written as a quoted empty cell. Without the quotes this header would
        // be the same blank line that stands for no curves.
        QTest::newRow("csv one unnamed curve") << ChartFileFormat::Csv << QStringList{QString()}
                                               << QList<QList<double>>{{7}} << QByteArray("\"\"\r\n7.0\r\n");
        QTest::newRow("json escaped name")
            << ChartFileFormat::Json << QStringList{QStringLiteral("a\"\t温")} << QList<QList<double>>{{0.1}}
            << QByteArray("{\"a\\\"\\t温\":[0.1]}");
    }
    void chartFilesAreWrittenAndReadBack()
    {
        QFETCH(ChartFileFormat, format);
        QFETCH(QStringList, names);
        QFETCH(QList<QList<double>>, curves);
        QFETCH(QByteArray, bytes);
        // Writing is checked first; the reader then gets the row's literal bytes, not the writer's
        // output.
        QCOMPARE(writtenChart(format, names, curves), bytes);
        QStringList readNames;
        QList<QList<double>> readValues;
        QString error;
        QVERIFY2(readChartFile(bytes, format, readNames, readValues, &error), qPrintable(error));
        QCOMPARE(readNames, names);
        QCOMPARE(readValues, curves);
    }

    void nameWithoutCursorHasNoSamples()
    {
        // Two ways to have no samples: b has a default-constructed cursor, and c has no entry in
        // the cursor list at all, so the list may be shorter than the names.
        const QStringList names = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        for (ChartFileFormat format : {ChartFileFormat::Csv, ChartFileFormat::Json}) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(writeChartFile(&buffer, format, names, {listCursor({1, 2}), SampleCursor()}));
            QCOMPARE(buffer.data(), format == ChartFileFormat::Csv ? QByteArray("a,b,c\r\n1.0,,\r\n2.0,,\r\n")
                                                                   : QByteArray("{\"a\":[1.0,2.0],\"b\":[],\"c\":[]}"));
        }
    }

    void nonFiniteSamplesNeverReachTheFile()
    {
        // Non-finite values stand at the start, in the middle and at the end, to catch a stray
        // comma or blank row at each place. They are dropped and the rest closes up: 1.0 and 2.0
        // land in neighbouring rows.
        const QList<double> values = {kNaN, 1.0, kInf, -kInf, 2.0, kNaN};
        QCOMPARE(writtenChart(ChartFileFormat::Csv, {QStringLiteral("a")}, {values}), QByteArray("a\r\n1.0\r\n2.0\r\n"));
        QCOMPARE(writtenChart(ChartFileFormat::Json, {QStringLiteral("a")}, {values}), QByteArray("{\"a\":[1.0,2.0]}"));
    }

    void chartWriteReportsTheDevicesText()
    {
        // At 11 characters a sample this needs over 200,000 bytes, far beyond the 1000 the device
        // takes, so the failure comes in the middle of the output.
        const QList<double> values(20000, 0.123456789);
        for (ChartFileFormat format : {ChartFileFormat::Csv, ChartFileFormat::Json}) {
            FillingDevice device(1000);
            QString error;
            bool readFailed = false;
            ChartHistory history(1);
            for (double v : values)
                QVERIFY(history.append(v));
            // The cursor reports trouble reading the history through readFailed, apart from the
            // write error. The flag must stay false here, so that a full device isn't taken for a
            // damaged history.
            QVERIFY(!writeChartFile(&device, format, {QStringLiteral("a")}, {history.samples(&readFailed)}, &error));
            QCOMPARE(error, QStringLiteral("No space left on device"));
            // What fitted stays on the device: writeChartFile doesn't undo a partial write.
            // Keeping an earlier file whole is left to saveChartFile.
            QCOMPARE(device.written.size(), 1000);
            QVERIFY(!readFailed);
        }
    }

    void chartByteOrderMark()
    {
        QStringList names;
        QList<QList<double>> values;
        QString error;
        QVERIFY(readChartFile("\xEF\xBB\xBFTemp\r\n1\r\n", ChartFileFormat::Csv, names, values, &error));
        // The CSV reader keeps a leading byte order mark as part of the first name, so this name
        // doesn't equal plain "Temp".
        QCOMPARE(names, QStringList{QStringLiteral("\uFEFFTemp")});
        QCOMPARE(values, QList<QList<double>>{{1.0}});
        // In JSON the mark is no blank, so the document already fails at position 1, counted from
        // one.
        QVERIFY(!readChartFile("\xEF\xBB\xBF{\"Temp\":[1]}", ChartFileFormat::Json, names, values, &error));
        QCOMPARE(error, jsonError("缺少值", 1));
    }

    void chartCsvCells_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QList<double>>>("values");
        // Blanks around a number are dropped and an underscore between digits is ignored, so "
        // 1_000.5 " reads as 1000.5.
        QTest::newRow("underscore and blanks") << QByteArray("v\n 1_000.5 \n") << QList<QList<double>>{{1000.5}};
        QTest::newRow("full-width digits") << QByteArray("v\n１２.５\n") << QList<QList<double>>{{12.5}};
        QTest::newRow("Arabic-Indic digits") << QByteArray("v\n٣٤\n") << QList<QList<double>>{{34}};
        // The literal is split before the 2 because a hex escape takes in all hex digits that
        // follow; joined up, \xA02 would be one escape.
        QTest::newRow("no-break spaces") << QByteArray("v\n\xC2\xA0" "2\xE3\x80\x80\n") << QList<QList<double>>{{2}};
        // A cell of blanks counts as empty, with U+00A0, tab and U+001F taken as blanks. Row one
        // gives a its 1, row two gives b its 2, and the last two rows add nothing.
        QTest::newRow("blank cells add nothing")
            << QByteArray("a,b\r\n1, \r\n\xC2\xA0,2\r\n\t,\r\n,\x1F\r\n") << QList<QList<double>>{{1}, {2}};
        // The header fixes the number of columns. Cells beyond it aren't parsed, or x would be
        // refused as a number.
        QTest::newRow("extra cells ignored") << QByteArray("a\n1,x,y\n") << QList<QList<double>>{{1}};
        // A sample's index is its place among the filled cells of its column, not its row: 3
        // stands in the second row but becomes b's first sample.
        QTest::newRow("short rows") << QByteArray("a,b\n1\n2,3\n") << QList<QList<double>>{{1, 2}, {3}};
        QTest::newRow("blank lines") << QByteArray("a\n\n1\n\n") << QList<QList<double>>{{1}};
        QTest::newRow("numbers") << QByteArray("a\n+5.\n.5\n-1e-3\n1E+2\n")
                                 << QList<QList<double>>{{5, 0.5, -0.001, 100}};
        QTest::newRow("quoted number") << QByteArray("a\n\"7\"\n") << QList<QList<double>>{{7}};
    }
    void chartCsvCells()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QList<double>>, values);
        QStringList names;
        QList<QList<double>> read;
        QString error;
        QVERIFY2(readChartFile(bytes, ChartFileFormat::Csv, names, read, &error), qPrintable(error));
        QCOMPARE(read, values);
    }

    void chartReadFailures_data()
    {
        QTest::addColumn<ChartFileFormat>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const ChartFileFormat csv = ChartFileFormat::Csv;
        const ChartFileFormat json = ChartFileFormat::Json;
        const QString finite = QStringLiteral("曲线样本必须是有限数");
        // An underscore is accepted only with a digit on both sides; this row and the next three
        // break that in different places.
        QTest::newRow("1__0") << csv << QByteArray("v\n1__0\n") << QStringLiteral("不是数字: '1__0'");
        QTest::newRow("_1") << csv << QByteArray("v\n_1\n") << QStringLiteral("不是数字: '_1'");
        // The message quotes the whole cell with its blanks, not the trimmed text that was parsed.
        QTest::newRow("1_") << csv << QByteArray("v\n 1_ \n") << QStringLiteral("不是数字: ' 1_ '");
        QTest::newRow("1_.5") << csv << QByteArray("v\n1_.5\n") << QStringLiteral("不是数字: '1_.5'");
        // Names for infinity and NaN are recognised as numbers and then refused as not finite,
        // hence a different message from plain letters. 1e400 takes the same path because it
        // overflows a double.
        QTest::newRow("inf") << csv << QByteArray("v\ninf\n") << finite;
        QTest::newRow("-Infinity") << csv << QByteArray("v\n-Infinity\n") << finite;
        QTest::newRow("NaN") << csv << QByteArray("v\nNaN\n") << finite;
        QTest::newRow("1e400 text") << csv << QByteArray("v\n1e400\n") << finite;
        QTest::newRow("lone point") << csv << QByteArray("v\n.\n") << QStringLiteral("不是数字: '.'");
        QTest::newRow("letters") << csv << QByteArray("v\n12abc\n") << QStringLiteral("不是数字: '12abc'");
        QTest::newRow("hex") << csv << QByteArray("v\n0x10\n") << QStringLiteral("不是数字: '0x10'");
        QTest::newRow("two signs") << csv << QByteArray("v\n+-1\n") << QStringLiteral("不是数字: '+-1'");
        QTest::newRow("inner blank") << csv << QByteArray("v\n1 2\n") << QStringLiteral("不是数字: '1 2'");
        QTest::newRow("DEL") << csv << QByteArray("v\n1\x7F\n") << QStringLiteral("不是数字: '1\\x7F'");
        // Superscript two is a digit in Unicode but not a decimal digit, so it's refused where
        // full-width digits pass.
        QTest::newRow("superscript") << csv << QByteArray("v\n\xC2\xB2\n") << QStringLiteral("不是数字: '²'");
        QTest::newRow("quoted comma") << csv << QByteArray("a\n\"1,5\"\n") << QStringLiteral("不是数字: '1,5'");
        // Cells are judged row by row: x in the first row is reported although y stands in an
        // earlier column. Parsing column by column would report y.
        QTest::newRow("first failure wins") << csv << QByteArray("a,b\n1,x\ny,2\n") << QStringLiteral("不是数字: 'x'");
        QTest::newRow("not UTF-8") << csv << QByteArray("v\n\xFF\n") << QStringLiteral("文件不是 UTF-8 文本");
        // The text ends inside a three-byte character and inside a JSON string. The encoding error
        // is the one reported, not the unfinished JSON.
        QTest::newRow("cut UTF-8") << json << QByteArray("{\"\xE6\xB8") << QStringLiteral("文件不是 UTF-8 文本");
        // These bytes would decode to U+D800, a surrogate, which UTF-8 doesn't allow.
        QTest::newRow("encoded surrogate") << csv << QByteArray("\xED\xA0\x80") << QStringLiteral("文件不是 UTF-8 文本");

        QTest::newRow("json 1e400") << json << QByteArray("{\"a\":[1, true, null, \"2.5\", 1e400]}") << finite;
        QTest::newRow("json NaN") << json << QByteArray("{\"a\":[NaN]}") << finite;
        QTest::newRow("json inf text") << json << QByteArray("{\"a\":[\"-inf\"]}") << finite;
        // An integer of 1 followed by 399 zeros is beyond the range of a double, about 1.8e308.
        // Written without an exponent it gets its own message, unlike 1e400.
        QTest::newRow("json 400 digits") << json << QByteArray("{\"a\":[1") + QByteArray(399, '0') + "]}"
                                         << QStringLiteral("整数太大，无法转换为浮点数");
        QTest::newRow("json bad text") << json << QByteArray("{\"a\":[\"x\"]}") << QStringLiteral("不是数字: 'x'");
        QTest::newRow("json nested sample") << json << QByteArray("{\"a\":[[1]]}") << QStringLiteral("曲线样本必须是数字");
        QTest::newRow("json object sample") << json << QByteArray("{\"a\":[{}]}") << QStringLiteral("曲线样本必须是数字");
        QTest::newRow("json number root") << json << QByteArray("5") << QStringLiteral("曲线 JSON 必须是对象或通道数组");
        QTest::newRow("json string root") << json << QByteArray("\"a\"") << QStringLiteral("曲线 JSON 必须是对象或通道数组");
        const QString contain = QStringLiteral("曲线 JSON 通道必须包含 name 和 values");
        const QString shapes = QStringLiteral("曲线 JSON 通道名称必须是文本，样本必须是数组");
        QTest::newRow("element not object") << json << QByteArray("[1]") << contain;
        QTest::newRow("element empty") << json << QByteArray("[{}]") << contain;
        QTest::newRow("element lacks values") << json << QByteArray("[{\"name\":\"a\"}]") << contain;
        // An element must have name and values and nothing else; one extra member is refused with
        // the same message as a missing one.
        QTest::newRow("element other member") << json << QByteArray("[{\"name\":\"a\",\"values\":[],\"x\":1}]") << contain;
        // The first element has a wrong type, the second lacks values, and the second is reported.
        // The reader can't stop at a wrong type, because a later element may break the rule that
        // ranks higher.
        QTest::newRow("contain before shapes")
            << json << QByteArray("[{\"name\":1,\"values\":[]},{\"name\":\"b\"}]") << contain;
        QTest::newRow("name not text") << json << QByteArray("[{\"name\":1,\"values\":[]}]") << shapes;
        QTest::newRow("values not array") << json << QByteArray("[{\"name\":\"a\",\"values\":{}}]") << shapes;
        QTest::newRow("member not array") << json << QByteArray("{\"a\":1}") << shapes;
        QTest::newRow("member object") << json << QByteArray("{\"a\":[],\"b\":{\"c\":[1]}}") << shapes;
        // The value 1 is a wrong shape at position 6, yet the syntax error at position 8 is
        // reported. A shape error may be returned only once the rest of the document has parsed.
        QTest::newRow("syntax before shapes") << json << QByteArray("{\"a\":1,}") << jsonError("缺少用双引号括起的名称", 8);
    }
    void chartReadFailures()
    {
        QFETCH(ChartFileFormat, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Marker values show that a failed read leaves the caller's lists alone, also when some
        // samples were already parsed, as in "first failure wins". Results must be handed over
        // only on success.
        QStringList names = {QStringLiteral("kept")};
        QList<QList<double>> values = {{42}};
        QString error;
        QVERIFY(!readChartFile(bytes, format, names, values, &error));
        QCOMPARE(error, message);
        QCOMPARE(names, QStringList{QStringLiteral("kept")});
        QCOMPARE(values, QList<QList<double>>{{42}});
    }

    void chartJsonSamples()
    {
        QStringList names;
        QList<QList<double>> values;
        QString error;
        QVERIFY(readChartFile("{\"a\":[1, true, null, \"2.5\", false, -0, 1e2]}", ChartFileFormat::Json, names, values,
                              &error));
        // true gives 1, null is skipped, the text "2.5" is parsed, and false gives 0, so seven
        // elements become six samples.
        QCOMPARE(values, (QList<QList<double>>{{1, 1, 2.5, 0, 0, 100}}));
        // Index 4 is the -0, which as an integer has no sign and becomes plain zero. The
        // comparison above can't tell the two zeros apart.
        QVERIFY(!std::signbit(values[0][4]));
        // A later name or values replaces the earlier one.
        QVERIFY(readChartFile("[{\"name\":\"a\",\"values\":[\"x\"],\"name\":\"b\",\"values\":[2]}]", ChartFileFormat::Json,
                              names, values, &error));
        // The replaced values held "x", which is no number, yet the read succeeds. An error in a
        // sample list counts only if that list is still the valid one when its element ends.
        QCOMPARE(names, QStringList{QStringLiteral("b")});
        QCOMPARE(values, QList<QList<double>>{{2}});
        // In the object form each member is a curve of its own, so a repeated name gives two
        // curves instead of replacing the first.
        QVERIFY(readChartFile("{\"x\":[1],\"x\":[2]}", ChartFileFormat::Json, names, values, &error));
        QCOMPARE(names, (QStringList{QStringLiteral("x"), QStringLiteral("x")}));
        // A successful read must also clear what the lists held before. Zero bytes are tried as
        // CSV only, where they mean no curves.
        for (const QByteArray &empty : {QByteArray("{}"), QByteArray(" [ ] "), QByteArray()}) {
            names = {QStringLiteral("old")};
            const ChartFileFormat format = empty.isEmpty() ? ChartFileFormat::Csv : ChartFileFormat::Json;
            QVERIFY(readChartFile(empty, format, names, values, &error));
            QVERIFY(names.isEmpty());
            QVERIFY(values.isEmpty());
        }
    }

    // The streaming reader must say what the rules say about parsePyJson's tree.
    void chartJsonAgreesWithTheTree()
    {
        // The fixed seed gives the same documents on each run, so a mismatch can be repeated.
        QRandomGenerator random(7);
        QHash<QString, int> outcomes; // so that the documents reach every rule
        for (int i = 0; i < 3000; ++i) {
            const QString text = randomChartJson(random);
            QStringList names;
            QList<QList<double>> values;
            QString error;
            const bool ok = readChartFile(text.toUtf8(), ChartFileFormat::Json, names, values, &error);
            QStringList expectedNames;
            QList<QList<double>> expectedValues;
            QString expectedError;
            const bool expectedOk = referenceChartJson(text, expectedNames, expectedValues, expectedError);
            // Names and values are compared for refused documents too, and the failing text is
            // printed because the loop index alone says little.
            QVERIFY2(ok == expectedOk && error == expectedError && names == expectedNames
                         && values == expectedValues,
                     qPrintable(text + u' ' + error + u' ' + names.join(u'|') + u' ' + expectedNames.join(u'|')));
            // Errors are grouped by their first 12 characters, which keeps varying tails such as a
            // quoted cell or a position from counting as many outcomes.
            ++outcomes[ok ? (names.isEmpty() ? QStringLiteral("empty") : QStringLiteral("curves"))
                          : error.left(12)];
        }
        // These limits keep the comparison meaningful: if nearly all documents failed alike,
        // agreement would prove little. A change to the generator or the seed can trip them while
        // the reader is still right.
        QVERIFY(outcomes.value(QStringLiteral("curves")) > 300);
        QVERIFY(outcomes.size() >= 10);
    }

    void sampleFromTextQuotesTheCellAsGiven()
    {
        double value = 3.0;
        QString error;
        // Blank text is an error for this function, although the CSV reader passes over blank
        // cells. On failure value keeps its 3.0.
        QVERIFY(!sampleFromText(u" \t", value, &error));
        // As given, with the control character shown escaped so the message stays one line.
        QCOMPARE(error, QStringLiteral("不是数字: ' \\x09'"));
        QCOMPARE(value, 3.0);
        // The underscore joins 7 and 5, so this is -75e-1, or -7.5, with an em space and a
        // no-break space trimmed off.
        QVERIFY(sampleFromText(u"\u2003-7_5e-1\u00A0", value, &error));
        QCOMPARE(value, -7.5);
        // Underscores work in the exponent under the same rule, and the error argument may be left
        // out. Below, 1e_5 fails because no digit precedes the underscore.
        QVERIFY(sampleFromText(u"1_0e1_0", value));
        QCOMPARE(value, 10e10);
        QVERIFY(!sampleFromText(u"1e_5", value, &error));
        QVERIFY(sampleFromText(u"\U0001D7D9.5", value)); // a digit outside the Basic Multilingual Plane
        QCOMPARE(value, 1.5);
        // This character takes two UTF-16 units; the message must quote both rather than escape or
        // split them.
        QVERIFY(!sampleFromText(u"\U0001F600", value, &error));
        QCOMPARE(error, QStringLiteral("不是数字: '\U0001F600'"));
    }
    // ---- files on disk ----

    void savesAreAtomic()
    {
        QTemporaryDir dir;
        const QString csvPath = dir.filePath(QStringLiteral("chart.csv"));
        // The upper-case ending is deliberate: the format follows from the file name without
        // regard to case.
        const QString jsonPath = dir.filePath(QStringLiteral("chart.JSON"));
        ChartHistory temp(10);
        ChartHistory flow(10);
        for (double v : {1.0, 2.5, 3.0})
            QVERIFY(temp.append(v));
        QVERIFY(flow.append(0.5));
        QString error;
        QVERIFY2(saveChartFile(csvPath, {QStringLiteral("Temp"), QStringLiteral("Flow")}, {&temp, &flow}, &error),
                 qPrintable(error));
        QVERIFY(saveChartFile(jsonPath, {QStringLiteral("Temp"), QStringLiteral("Flow")}, {&temp, &flow}, &error));
        QCOMPARE(readChartFileBytes(csvPath, &error), QByteArray("Temp,Flow\r\n1.0,0.5\r\n2.5,\r\n3.0,\r\n"));
        QCOMPARE(readChartFileBytes(jsonPath, &error), QByteArray("{\"Temp\":[1.0,2.5,3.0],\"Flow\":[0.5]}"));

        // A history that can't be read back leaves the earlier file as it was.
        QVERIFY(QFile::resize(temp.fileName(), 12));
        // Only temp is damaged; flow can still be read. One bad history fails the whole save, and
        // csvPath must still hold the bytes of the first save.
        QVERIFY(!saveChartFile(csvPath, {QStringLiteral("Temp"), QStringLiteral("Flow")}, {&temp, &flow}, &error));
        QCOMPARE(error, QStringLiteral("无法读取曲线历史"));
        QCOMPARE(readChartFileBytes(csvPath, &error), QByteArray("Temp,Flow\r\n1.0,0.5\r\n2.5,\r\n3.0,\r\n"));

        const QString timingPath = dir.filePath(QStringLiteral("timing.csv"));
        TimingChartHistory timing;
        // An empty recording is refused before anything is created at the path, as the exists
        // check confirms.
        QVERIFY(!saveTimingRecording(timingPath, timing, {QStringLiteral("A")}, 1.0, &error));
        QCOMPARE(error, QStringLiteral("暂无可导出的时序数据"));
        QVERIFY(!QFile::exists(timingPath));
        TimingSample sample;
        sample.levels.setLevel(0, true);
        QVERIFY(timing.append(sample));
        QVERIFY(saveTimingRecording(timingPath, timing, {QStringLiteral("A")}, 0.5, &error));
        // One sample at an interval of 0.5 gives two rows: its start at 0 and a closing row at 0.5
        // that repeats the level, so the length of the last sample isn't lost. This export starts
        // with a byte order mark, unlike the chart CSV above.
        QCOMPARE(readChartFileBytes(timingPath, &error),
                 QByteArray("\xEF\xBB\xBFtime_s,A\r\n0.000000,1\r\n0.500000,1\r\n"));

        // The save doesn't create missing folders. The text isn't compared, only that there is
        // one.
        QVERIFY(!saveChartFile(dir.filePath(QStringLiteral("missing/chart.csv")), {}, {}, &error));
        QVERIFY(!error.isEmpty());
    }

    void hugeFilesAreRefusedBeforeReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused.
        QVERIFY(file.resize(kMaxChartFileBytes + 1)); // sparse: takes no room on disk
        file.close();
        QString error;
        QVERIFY(!readChartFileBytes(path, &error));
        QCOMPARE(error, QStringLiteral("无法读取曲线历史"));
        QVERIFY(!readChartFileBytes(dir.filePath(QStringLiteral("none.csv")), &error));
        QVERIFY(!error.isEmpty());
    }
};

TMSL_TEST_APPLESS_MAIN(TstChartFile)
#include "tst_chart_file.moc"

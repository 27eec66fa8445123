/*
 * Pins down the text forms used for charts: Python's float texts, a JSON dialect that allows NaN
 * and Infinity, CSV rows, and the buffered writer that sends text to a device. Floats and strings
 * are checked both ways, so a float's text must give back the same bits and an escaped string the
 * same characters. The large float test makes its inputs again from a seeded generator and
 * compares them with a fixture. The tests share no state, so their order doesn't matter.
 */
#include "chart_test_support.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::chart_test;

class TstChartDialect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- numbers ----

    void pythonFloatReprTable_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1.0 << QStringLiteral("1.0");
        QTest::newRow("0.5") << 0.5 << QStringLiteral("0.5");
        QTest::newRow("100") << 100.0 << QStringLiteral("100.0");
        QTest::newRow("123.456") << 123.456 << QStringLiteral("123.456");
        QTest::newRow("0.1") << 0.1 << QStringLiteral("0.1");
        // Sixteen digits are enough here: the text is the shortest one that reads back as the same
        // double.
        QTest::newRow("1/3") << 1.0 / 3.0 << QStringLiteral("0.3333333333333333");
        QTest::newRow("-2.5") << -2.5 << QStringLiteral("-2.5");
        // The sign of zero is kept. The test compares bits on the way back, since == would accept
        // 0.0.
        QTest::newRow("-0.0") << -0.0 << QStringLiteral("-0.0");
        QTest::newRow("0.0") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("1e100") << 1e100 << QStringLiteral("1e+100");
        QTest::newRow("1e-100") << 1e-100 << QStringLiteral("1e-100");
        // From 1e16 upward the exponent form is used whatever the number of digits, while 1e15 and
        // 2^53 below stay plain with ".0".
        QTest::newRow("1e16") << 1e16 << QStringLiteral("1e+16");
        QTest::newRow("1.5e16") << 1.5e16 << QStringLiteral("1.5e+16");
        QTest::newRow("1e15") << 1e15 << QStringLiteral("1000000000000000.0");
        QTest::newRow("2^53") << 9007199254740992.0 << QStringLiteral("9007199254740992.0");
        QTest::newRow("1.2345678901234568e17") << 1.2345678901234568e17 << QStringLiteral("1.2345678901234568e+17");
        QTest::newRow("0.0001") << 0.0001 << QStringLiteral("0.0001");
        // The lower switch lies between 0.0001, still plain, and 0.00001. Exponents have at least
        // two digits, hence "1e-05".
        QTest::newRow("0.00001") << 0.00001 << QStringLiteral("1e-05");
        QTest::newRow("2.5e-5") << 2.5e-5 << QStringLiteral("2.5e-05");
        // The smallest positive double, a subnormal with so few significant bits that one digit
        // identifies it.
        QTest::newRow("5e-324") << 5e-324 << QStringLiteral("5e-324");
        QTest::newRow("largest") << std::numeric_limits<double>::max() << QStringLiteral("1.7976931348623157e+308");
        QTest::newRow("-1e-7") << -1e-7 << QStringLiteral("-1e-07");
        QTest::newRow("0.000123") << 0.000123 << QStringLiteral("0.000123");
        QTest::newRow("1234.5e10") << 12345000000000.0 << QStringLiteral("12345000000000.0");
    }
    void pythonFloatReprTable()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(pythonFloatRepr(value), text);
        // The expected text is read back, not the produced one, so this checks decimalToDouble
        // independently of pythonFloatRepr.
        QCOMPARE(bitsOf(decimalToDouble(text.toLatin1())), bitsOf(value));
    }

    // The expected texts were made once by Python's repr (make_float_repr.py).
    void pythonFloatReprMatchesPython()
    {
        QFile file(test::testDataDir() + QStringLiteral("/fixtures/chart/float_repr.zz"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // qUncompress expects a four-byte big-endian length ahead of the zlib data, so a bare zlib
        // stream won't do as a fixture. Damaged data gives an empty array, which the size check
        // below catches.
        const QList<QByteArray> expected = qUncompress(file.readAll()).split('\n');
        // 100000 texts that each end with a line feed split into 100001 pieces, the last one
        // empty; the loop doesn't read that one.
        QCOMPARE(expected.size(), 100001);
        // Line i of the fixture belongs to the i-th value drawn below. The seed, the number of
        // draws and their order are therefore fixed: one additional next() would shift all later
        // values.
        SplitMix64 random(20240611);
        int mismatches = 0;
        for (int i = 0; i < 100000; ++i) {
            double value = 0.0;
            // The first half takes raw bit patterns, which covers the whole exponent range,
            // subnormals included. NaN and infinities are drawn again, and each retry uses up one
            // number.
            if (i < 50000) {
                do {
                    const quint64 bits = random.next();
                    std::memcpy(&value, &bits, 8);
                } while (!std::isfinite(value));
            } else {
                // The second half makes decimal numbers of the kind people type. With digits = 3
                // the limit is 1000 and the mantissa 0 to 999; the largest limit, 10^17, still
                // fits quint64.
                const quint64 digits = 1 + random.next() % 17;
                quint64 limit = 1;
                for (quint64 d = 0; d < digits; ++d)
                    limit *= 10;
                const quint64 mantissa = random.next() % limit;
                // 41 possible remainders less 20 give exponents from -20 to 20.
                const int exponent = int(random.next() % 41) - 20;
                const std::string text = std::to_string(mantissa) + 'e' + std::to_string(exponent);
                // from_chars rounds to the nearest double and ignores the locale, so the value is
                // the same on each machine.
                std::from_chars(text.data(), text.data() + text.size(), value);
                // The sign is drawn even when the mantissa is 0, so -0.0 can occur as well.
                if (random.next() & 1)
                    value = -value;
            }
            const QString text = pythonFloatRepr(value);
            // The && counts a mismatch just when the texts differ, and the limit of 5 applies to
            // the messages, not to the count. The read-back check below shares the counter, so one
            // value can add two.
            if (text.toLatin1() != expected.at(i) && ++mismatches <= 5)
                qWarning("%d: %s, expected %s", i, qPrintable(text), expected.at(i).constData());
            if (bitsOf(decimalToDouble(expected.at(i))) != bitsOf(value) && ++mismatches <= 5)
                qWarning("%d: %s doesn't read back", i, expected.at(i).constData());
        }
        QCOMPARE(mismatches, 0);
    }

    // ---- the JSON dialect ----

    void parsePyJsonReadsTheDialect()
    {
        using Type = PyJsonValue::Type;
        PyJsonValue value;
        QString error;
        QVERIFY(parsePyJson(u"[NaN, Infinity, -Infinity, -0, -0.0, 1e400, -1e-400, 12]", value, &error));
        QCOMPARE(int(value.type), int(Type::Array));
        QCOMPARE(value.items.size(), size_t(8));
        // "-0" is an Integer, and an integer has no negative zero, so its number is 0.0 with a
        // clear sign bit. "-0.0" and the underflowing "-1e-400" are Floats and keep the sign;
        // "1e400" becomes infinity without an error.
        const QList<Type> types = {Type::Float, Type::Float, Type::Float, Type::Integer,
                                   Type::Float, Type::Float, Type::Float, Type::Integer};
        const QList<double> numbers = {kNaN, kInf, -kInf, 0.0, -0.0, kInf, -0.0, 12.0};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(int(value.items[size_t(i)].type), int(types[i]));
            const double number = value.items[size_t(i)].number;
            // A NaN has many bit patterns, so it is tested by kind and not by bits.
            if (std::isnan(numbers[i]))
                QVERIFY(std::isnan(number));
            else
                QCOMPARE(bitsOf(number), bitsOf(numbers[i]));
        }

        // The same variable is parsed into again, so nothing of the earlier array may remain. No
        // error pointer is passed this time, which is allowed.
        QVERIFY(parsePyJson(u" {\"a\" : [true, false, null, \"t\"], \"b\":{}} ", value));
        QCOMPARE(int(value.type), int(Type::Object));
        // keys and items run in parallel and in document order: keys[0] names items[0].
        QCOMPARE(value.keys, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        const PyJsonValue &a = value.items[0];
        QCOMPARE(int(a.items[0].type), int(Type::Bool));
        QVERIFY(a.items[0].boolean);
        QVERIFY(!a.items[1].boolean);
        QCOMPARE(int(a.items[2].type), int(Type::Null));
        QCOMPARE(a.items[3].text, QStringLiteral("t"));
        QCOMPARE(int(value.items[1].type), int(Type::Object));
        QVERIFY(value.items[1].items.empty());
    }

    void parsePyJsonReportsWhereItFailed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << jsonError("缺少值", 1);
        // The blanks are skipped before the value is missed, so the position is 4, one past the
        // end.
        QTest::newRow("three blanks") << QStringLiteral("   ") << jsonError("缺少值", 4);
        // A byte-order mark isn't a blank here, so whoever reads a file has to remove it before
        // parsing.
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF[]") << jsonError("缺少值", 1);
        QTest::newRow("array trailing comma") << QStringLiteral("[1, 2,]") << jsonError("缺少值", 7);
        QTest::newRow("bare name") << QStringLiteral("{a:1}") << jsonError("缺少用双引号括起的名称", 2);
        QTest::newRow("object trailing comma") << QStringLiteral("{\"a\":1,}") << jsonError("缺少用双引号括起的名称", 8);
        QTest::newRow("nan") << QStringLiteral("nan") << jsonError("缺少值", 1);
        QTest::newRow("NAN") << QStringLiteral("NAN") << jsonError("缺少值", 1);
        QTest::newRow("infinity") << QStringLiteral("infinity") << jsonError("缺少值", 1);
        QTest::newRow("+1") << QStringLiteral("+1") << jsonError("缺少值", 1);
        // A number ends where its grammar does: "1" is complete, and the dot after it is surplus
        // at character 2. "1e" and "01" fail the same way.
        QTest::newRow("1.") << QStringLiteral("1.") << jsonError("多余的数据", 2);
        QTest::newRow(".5") << QStringLiteral(".5") << jsonError("缺少值", 1);
        QTest::newRow("1e") << QStringLiteral("1e") << jsonError("多余的数据", 2);
        QTest::newRow("leading zero") << QStringLiteral("01") << jsonError("多余的数据", 2);
        QTest::newRow("nullx") << QStringLiteral("nullx") << jsonError("多余的数据", 5);
        QTest::newRow("two values") << QStringLiteral("1 2") << jsonError("多余的数据", 3);
        QTest::newRow("lone minus") << QStringLiteral("-") << jsonError("缺少值", 1);
        QTest::newRow("-Inf") << QStringLiteral("[-Inf]") << jsonError("缺少值", 2);
        // The position is the bracket that goes one level too deep, the 514th.
        QTest::newRow("514 arrays") << nested(514) << jsonError("嵌套太深", 514);
        QTest::newRow("513 arrays around a number") << nested(513, QStringLiteral("1")) << jsonError("嵌套太深", 514);
        // The error must come at the limit. A recursive parser that went on through 100000 open
        // brackets could exhaust the stack.
        QTest::newRow("deep and open") << QString(100000, u'[') << jsonError("嵌套太深", 514);
        // Errors in an escape point at its backslash, here character 3, and not at the letter
        // after it.
        QTest::newRow("\\x") << QStringLiteral("\"a\\xb\"") << jsonError("无效的转义", 3);
        QTest::newRow("backslash last") << QStringLiteral("\"a\\") << jsonError("无效的转义", 3);
        QTest::newRow("short \\u") << QStringLiteral("\"\\u12\"") << jsonError("无效的 \\u 转义", 2);
        QTest::newRow("\\u at the end") << QStringLiteral("\"ab\\u00") << jsonError("无效的 \\u 转义", 4);
        // An unterminated string is reported one past the end: four characters, position 5.
        QTest::newRow("unterminated") << QStringLiteral("\"abc") << jsonError("字符串没有结束", 5);
        QTest::newRow("control") << QStringLiteral("\"a\u0001\"") << jsonError("字符串里有控制字符", 3);
        QTest::newRow("raw line feed") << QStringLiteral("[\"a\n\"]") << jsonError("字符串里有控制字符", 4);
        QTest::newRow("missing colon") << QStringLiteral("{\"a\" 1}") << jsonError("缺少 ':'", 6);
        QTest::newRow("missing comma in object") << QStringLiteral("{\"a\":1 \"b\":2}") << jsonError("缺少 ',' 或 '}'", 8);
        QTest::newRow("open object") << QStringLiteral("{\"a\":1") << jsonError("缺少 ',' 或 '}'", 7);
        QTest::newRow("missing comma in array") << QStringLiteral("[1 2]") << jsonError("缺少 ',' 或 ']'", 4);
        QTest::newRow("open array") << QStringLiteral("[") << jsonError("缺少值", 2);
        QTest::newRow("open brace") << QStringLiteral("{") << jsonError("缺少用双引号括起的名称", 2);
        QTest::newRow("name not a string") << QStringLiteral("{1:2}") << jsonError("缺少用双引号括起的名称", 2);
        // JSON knows four blanks: space, tab, line feed and carriage return.
        QTest::newRow("vertical tab is no blank") << QStringLiteral("\v1") << jsonError("缺少值", 1);
    }
    void parsePyJsonReportsWhereItFailed()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        PyJsonValue value;
        // The value is filled beforehand so that the checks below can show that a failed parse
        // leaves it untouched.
        value.type = PyJsonValue::Type::String;
        value.text = QStringLiteral("kept");
        QString error;
        QVERIFY(!parsePyJson(text, value, &error));
        QCOMPARE(error, message);
        QCOMPARE(int(value.type), int(PyJsonValue::Type::String));
        QCOMPARE(value.text, QStringLiteral("kept"));
    }

    void parsePyJsonNestsUpTo512()
    {
        PyJsonValue value;
        // The limit counts the arrays around a value. The innermost of 513 empty arrays has 512
        // around it, as does the 1 in the next line, while a 1 inside 513 arrays is refused in the
        // table above.
        QVERIFY(parsePyJson(nested(513), value));
        QVERIFY(parsePyJson(nested(512, QStringLiteral("1")), value));
        const PyJsonValue *inner = &value;
        // Each step goes down one array, so 512 steps lead from the outermost to the number.
        for (int i = 0; i < 512; ++i)
            inner = &inner->items.at(0);
        QCOMPARE(int(inner->type), int(PyJsonValue::Type::Integer));
    }

    void parsePyJsonReadsStrings_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("\\u00e9") << QStringLiteral("\"a\\u00e9b\"") << QStringLiteral("aéb");
        QTest::newRow("upper-case hex") << QStringLiteral("\"\\u00E9\"") << QStringLiteral("é");
        // The two escapes form one UTF-16 pair and so a single character outside the basic plane.
        QTest::newRow("surrogate pair") << QStringLiteral("\"\\ud83d\\ude00\"") << QStringLiteral("\U0001F600");
        // Half a pair is kept as it is and not replaced or refused, so the resulting QString isn't
        // valid UTF-16.
        QTest::newRow("lone surrogate") << QStringLiteral("\"\\ud83dx\"") << QString(QChar(0xD83D)) + u'x';
        QTest::newRow("escapes") << QStringLiteral("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"")
                                 << QStringLiteral("\"\\/\b\f\n\r\t");
        // DEL may stand raw in a string; the control characters refused above, U+0001 and the line
        // feed, lie below U+0020.
        QTest::newRow("raw non-ASCII and DEL") << QStringLiteral("\"温度\u007F\"") << QStringLiteral("温度\u007F");
        QTest::newRow("empty") << QStringLiteral("\"\"") << QString();
    }
    void parsePyJsonReadsStrings()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        PyJsonValue value;
        QString error;
        QVERIFY2(parsePyJson(json, value, &error), qPrintable(error));
        QCOMPARE(int(value.type), int(PyJsonValue::Type::String));
        QCOMPARE(value.text, text);
    }

    // Both members stay, in order, so the caller decides what a repeated name means.
    // referenceChartJson relies on this when it lets the last one win.
    void parsePyJsonKeepsRepeatedMembers()
    {
        PyJsonValue value;
        QVERIFY(parsePyJson(u"{\"x\":1,\"x\":2}", value));
        QCOMPARE(value.keys, (std::vector<QString>{QStringLiteral("x"), QStringLiteral("x")}));
        QCOMPARE(value.items.at(0).number, 1.0);
        QCOMPARE(value.items.at(1).number, 2.0);
    }

    void pyJsonStringEscapesOnlyWhatItMust()
    {
        QCOMPARE(pyJsonString(u"\t\"\u0001é"), QStringLiteral("\"\\t\\\"\\u0001é\""));
        // The loop starts at 0, so the text includes U+0000. A QString holds it like any other
        // character, and the writer must not stop there.
        QString ascii;
        for (char16_t c = 0; c < 128; ++c)
            ascii.append(QChar(c));
        // json.dumps(s, ensure_ascii=False) of the 128 ASCII characters.
        QCOMPARE(pyJsonString(ascii),
                 QStringLiteral("\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
                                "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
                                "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f !\\\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJ"
                                "KLMNOPQRSTUVWXYZ[\\\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\u007F\""));
        // A lone surrogate is written raw, which matches the reader keeping one.
        const QString surrogate = QString(QChar(0xD800));
        QCOMPARE(pyJsonString(surrogate), u'"' + surrogate + u'"');
        PyJsonValue back;
        QVERIFY(parsePyJson(pyJsonString(QString(ascii + QStringLiteral("温度\U0001F600"))), back));
        QCOMPARE(back.text, ascii + QStringLiteral("温度\U0001F600"));
    }

    // ---- CSV ----

    void csvRowQuotesOnlyWhatItMust_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("row");
        // One empty field is written as a pair of quotes, because a bare line end would read back
        // as a record without fields, as in the next row.
        QTest::newRow("one empty field") << QStringList{QString()} << QStringLiteral("\"\"\r\n");
        QTest::newRow("no fields") << QStringList() << QStringLiteral("\r\n");
        QTest::newRow("two empty fields") << QStringList{QString(), QString()} << QStringLiteral(",\r\n");
        // A comma or a quote forces quoting, and inner quotes are doubled. The blanks around x
        // need no quotes.
        QTest::newRow("quotes and commas")
            << QStringList{QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QStringLiteral(" x ")}
            << QStringLiteral("\"a,b\",\"say \"\"hi\"\"\", x \r\n");
        QTest::newRow("line ends") << QStringList{QStringLiteral("a\rb"), QStringLiteral("c\nd")}
                                   << QStringLiteral("\"a\rb\",\"c\nd\"\r\n");
        QTest::newRow("Chinese") << QStringList{QStringLiteral("温度"), QStringLiteral("流量")}
                                 << QStringLiteral("温度,流量\r\n");
    }
    void csvRowQuotesOnlyWhatItMust()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, row);
        QCOMPARE(csvRow(fields), row);
    }

    void csvRowsTakeEveryLineEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        // CRLF inside the quoted field becomes a single line feed, so the original line end isn't
        // kept. The blank line in the middle counts as a record with no fields.
        QTest::newRow("three records")
            << QStringLiteral("a,\"b\r\nc\",d\r\n\r\n\"e\"\"f\"")
            << QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b\nc"), QStringLiteral("d")},
                                  {},
                                  {QStringLiteral("e\"f")}};
        // After the closing quote the rest is taken literally up to the next comma or line end, so
        // the later quote is part of the field.
        QTest::newRow("text after closing quote")
            << QStringLiteral("\"ab\"c\"d") << QList<QStringList>{{QStringLiteral("abc\"d")}};
        // The end of the text closes an open quote without an error.
        QTest::newRow("unterminated quote") << QStringLiteral("\"abc") << QList<QStringList>{{QStringLiteral("abc")}};
        QTest::newRow("unterminated over lines")
            << QStringLiteral("\"a\rb") << QList<QStringList>{{QStringLiteral("a\nb")}};
        QTest::newRow("trailing comma") << QStringLiteral("a,\n") << QList<QStringList>{{QStringLiteral("a"), QString()}};
        QTest::newRow("leading comma") << QStringLiteral(",a") << QList<QStringList>{{QString(), QStringLiteral("a")}};
        QTest::newRow("lone comma") << QStringLiteral(",") << QList<QStringList>{{QString(), QString()}};
        QTest::newRow("empty") << QString() << QList<QStringList>();
        // One line end makes one empty record, whereas an empty text makes none.
        QTest::newRow("one line end") << QStringLiteral("\r\n") << QList<QStringList>{{}};
        QTest::newRow("CR, LF and CRLF") << QStringLiteral("a\rb\nc\r\nd")
                                         << QList<QStringList>{{QStringLiteral("a")},
                                                               {QStringLiteral("b")},
                                                               {QStringLiteral("c")},
                                                               {QStringLiteral("d")}};
        // CRLF is one line end but LF CR is two, which leaves an empty record between a and b.
        QTest::newRow("LF CR is two ends") << QStringLiteral("a\n\rb")
                                           << QList<QStringList>{{QStringLiteral("a")}, {}, {QStringLiteral("b")}};
        // Quotes make the difference between a record with one empty field and a blank line
        // without fields, which mirrors how csvRow writes the two.
        QTest::newRow("quoted empty") << QStringLiteral("\"\"\n") << QList<QStringList>{{QString()}};
        QTest::newRow("quote inside a field") << QStringLiteral("a\"b,c")
                                              << QList<QStringList>{{QStringLiteral("a\"b"), QStringLiteral("c")}};
        QTest::newRow("blanks kept") << QStringLiteral(" a , b ")
                                     << QList<QStringList>{{QStringLiteral(" a "), QStringLiteral(" b ")}};
    }
    void csvRowsTakeEveryLineEnd()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(csvRowsWithUniversalNewlines(text), rows);
    }

    // The writer gathers bytes and passes them on once it holds more than 65535. The device's call
    // counter shows when it writes and that it gives up after a short write.
    void chunkedWriterStopsAfterTheFirstFailure()
    {
        FillingDevice device(70000);
        ChunkedWriter writer(&device);
        writer.addUtf8(QByteArray(65535, 'a'));
        QCOMPARE(device.writeCalls, 0);
        writer.add(u"温"); // three bytes: now above 65535
        QCOMPARE(device.writeCalls, 1);
        QCOMPARE(device.written.size(), 65538);
        QVERIFY(writer.ok());
        // The device holds 65538 of 70000 bytes, so it takes 4462 of these and reports fewer than
        // asked. That counts as a failure and the rest isn't tried again.
        writer.addUtf8(QByteArray(70000, 'b'));
        QCOMPARE(device.writeCalls, 2);
        QVERIFY(!writer.ok());
        // Still two calls afterwards: once failed, the writer drops what is added, and finish()
        // reports the device's own message.
        writer.addUtf8(QByteArray(70000, 'c'));
        writer.add(u"more");
        QString error;
        QVERIFY(!writer.finish(&error));
        QCOMPARE(device.writeCalls, 2);
        QCOMPARE(device.written.size(), 70000);
        QCOMPARE(error, QStringLiteral("No space left on device"));

        // A missing device isn't an error when text is added; finish() is where it shows.
        ChunkedWriter nowhere(nullptr);
        nowhere.add(u"x");
        QVERIFY(!nowhere.finish(&error));
        QCOMPARE(error, QStringLiteral("没有可写入的设备"));
    }
};

// The generated moc code needs the complete class, so its include stays below it.
TMSL_TEST_APPLESS_MAIN(TstChartDialect)
#include "tst_chart_dialect.moc"

#include "core/pointmap/chart_file.h"

#include "support/test_support.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace tmsl;

Q_DECLARE_METATYPE(ChartFileFormat)
Q_DECLARE_METATYPE(TimingSample)

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

quint64 bitsOf(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, 8);
    return bits;
}

// The generator of the committed repr oracle (make_float_repr.py).
class SplitMix64 {
public:
    explicit SplitMix64(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        m_state += 0x9E3779B97F4A7C15ull;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    quint64 m_state;
};

SampleCursor listCursor(const QList<double> &values)
{
    auto at = std::make_shared<qsizetype>(0);
    return [values, at](double *value) {
        if (*at >= values.size())
            return false;
        *value = values.at((*at)++);
        return true;
    };
}

QList<SampleCursor> listCursors(const QList<QList<double>> &curves)
{
    QList<SampleCursor> cursors;
    for (const QList<double> &curve : curves)
        cursors.append(listCursor(curve));
    return cursors;
}

QByteArray writtenChart(ChartFileFormat format, const QStringList &names, const QList<QList<double>> &curves)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    if (!writeChartFile(&buffer, format, names, listCursors(curves), &error))
        qWarning() << error;
    return buffer.data();
}

// Takes a given number of bytes, then refuses every further byte.
class FillingDevice : public QIODevice {
public:
    explicit FillingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;
    int writeCalls = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        ++writeCalls;
        const qint64 taken = std::min(size, m_room - written.size());
        if (taken <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        written.append(data, taken);
        if (taken < size)
            setErrorString(QStringLiteral("No space left on device"));
        return taken;
    }

private:
    qint64 m_room;
};

QString jsonError(const char *reason, int character)
{
    return QStringLiteral("JSON 格式错误: %1（第 %2 个字符）").arg(QString::fromUtf8(reason)).arg(character);
}

QString nested(int arrays, const QString &inner = QString())
{
    return QString(arrays, u'[') + inner + QString(arrays, u']');
}

// readChartFile's JSON rules applied to parsePyJson's tree: the reader must agree with it.
bool referenceChartJson(const QString &text, QStringList &names, QList<QList<double>> &values, QString &error)
{
    using Type = PyJsonValue::Type;
    PyJsonValue root;
    if (!parsePyJson(text, root, &error))
        return false;
    QList<std::pair<const PyJsonValue *, const PyJsonValue *>> channels; // name, values
    std::vector<PyJsonValue> keyTexts;
    if (root.type == Type::Object) {
        keyTexts.resize(root.keys.size());
        for (size_t i = 0; i < root.keys.size(); ++i) {
            keyTexts[i].type = Type::String;
            keyTexts[i].text = root.keys[i];
            channels.append(std::make_pair(&keyTexts[i], &root.items[i]));
        }
    } else if (root.type == Type::Array) {
        for (const PyJsonValue &element : root.items) {
            const PyJsonValue *name = nullptr;
            const PyJsonValue *samples = nullptr;
            bool other = element.type != Type::Object || element.keys.empty();
            for (size_t i = 0; !other && i < element.keys.size(); ++i) {
                if (element.keys[i] == QLatin1String("name"))
                    name = &element.items[i];
                else if (element.keys[i] == QLatin1String("values"))
                    samples = &element.items[i];
                else
                    other = true;
            }
            if (other || !name || !samples) {
                error = QStringLiteral("曲线 JSON 通道必须包含 name 和 values");
                return false;
            }
            channels.append(std::make_pair(name, samples));
        }
    } else {
        error = QStringLiteral("曲线 JSON 必须是对象或通道数组");
        return false;
    }
    QStringList readNames;
    QList<QList<double>> readValues;
    for (const auto &[name, samples] : channels) {
        if (name->type != Type::String || samples->type != Type::Array) {
            error = QStringLiteral("曲线 JSON 通道名称必须是文本，样本必须是数组");
            return false;
        }
        QList<double> curve;
        for (const PyJsonValue &sample : samples->items) {
            switch (sample.type) {
            case Type::Null:
                break;
            case Type::Bool:
                curve.append(sample.boolean ? 1.0 : 0.0);
                break;
            case Type::Integer:
                if (std::isinf(sample.number)) {
                    error = QStringLiteral("整数太大，无法转换为浮点数");
                    return false;
                }
                curve.append(sample.number);
                break;
            case Type::Float:
                if (!std::isfinite(sample.number)) {
                    error = QStringLiteral("曲线样本必须是有限数");
                    return false;
                }
                curve.append(sample.number);
                break;
            case Type::String: {
                double v = 0.0;
                if (!sampleFromText(sample.text, v, &error))
                    return false;
                curve.append(v);
                break;
            }
            default:
                error = QStringLiteral("曲线样本必须是数字");
                return false;
            }
        }
        readNames.append(name->text);
        readValues.append(curve);
    }
    names = readNames;
    values = readValues;
    return true;
}

// A small random JSON value, now and then with a syntax error.
QString randomJson(QRandomGenerator &random, int depth = 0)
{
    static const QStringList scalars = {
        QStringLiteral("1"), QStringLiteral("-0"), QStringLiteral("2.5"), QStringLiteral("true"),
        QStringLiteral("null"), QStringLiteral("\"3\""), QStringLiteral("\"x\""), QStringLiteral("NaN"),
        QStringLiteral("1e400"), QStringLiteral("1") + QString(400, u'0'), QStringLiteral("\"name\""),
        QStringLiteral("\"values\""), QStringLiteral("[]"), QStringLiteral("{}"), QStringLiteral("\" 1_0 \"")};
    static const QStringList keys = {QStringLiteral("\"name\""), QStringLiteral("\"values\""),
                                     QStringLiteral("\"a\""), QStringLiteral("\"a\"")};
    const int kind = int(random.bounded(depth >= 3 ? 1 : 4));
    if (kind == 0)
        return scalars.at(random.bounded(int(scalars.size())));
    QStringList parts;
    const int count = int(random.bounded(4));
    for (int i = 0; i < count; ++i) {
        const QString item = randomJson(random, depth + 1);
        parts.append(kind == 1 ? item : keys.at(random.bounded(int(keys.size()))) + u':' + item);
    }
    QString text = kind == 1 ? u'[' + parts.join(u',') + u']' : u'{' + parts.join(u',') + u'}';
    if (random.bounded(40) == 0)
        text.chop(1);
    return text;
}

// Samples: mostly numbers, sometimes anything.
QString randomSamples(QRandomGenerator &random)
{
    if (random.bounded(10) == 0)
        return randomJson(random, 2);
    QStringList samples;
    const int count = int(random.bounded(5));
    for (int i = 0; i < count; ++i) {
        switch (random.bounded(12)) {
        case 0: samples.append(randomJson(random, 3)); break;
        case 1: samples.append(QStringLiteral("null")); break;
        case 2: samples.append(QStringLiteral("\"4.5\"")); break;
        default: samples.append(QString::number(random.bounded(2000) - 1000) + QStringLiteral(".25")); break;
        }
    }
    return u'[' + samples.join(u',') + u']';
}

// A random document shaped roughly like a chart file, often slightly wrong.
QString randomChartJson(QRandomGenerator &random)
{
    static const QStringList names = {QStringLiteral("\"T\""), QStringLiteral("\"F\""), QStringLiteral("\"温度\"")};
    QStringList parts;
    const int count = int(random.bounded(4));
    switch (random.bounded(5)) {
    case 0:
        return randomJson(random);
    case 1:
    case 2:
        for (int i = 0; i < count; ++i)
            parts.append(names.at(random.bounded(int(names.size()))) + u':' + randomSamples(random));
        return u'{' + parts.join(u',') + u'}';
    default:
        for (int i = 0; i < count; ++i) {
            QStringList members;
            if (random.bounded(10) != 0)
                members.append(QStringLiteral("\"name\":") + (random.bounded(10) == 0 ? randomJson(random, 2)
                                                                                         : names.at(random.bounded(3))));
            if (random.bounded(10) != 0)
                members.append(QStringLiteral("\"values\":") + randomSamples(random));
            if (random.bounded(15) == 0)
                members.append(QStringLiteral("\"extra\":1"));
            if (random.bounded(15) == 0)
                members.append(QStringLiteral("\"values\":") + randomSamples(random));
            std::shuffle(members.begin(), members.end(), random);
            parts.append(random.bounded(15) == 0 ? randomJson(random, 1) : u'{' + members.join(u',') + u'}');
        }
        return u'[' + parts.join(u',') + u']';
    }
}

} // namespace

class TstChartFile : public QObject {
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
        QTest::newRow("1/3") << 1.0 / 3.0 << QStringLiteral("0.3333333333333333");
        QTest::newRow("-2.5") << -2.5 << QStringLiteral("-2.5");
        QTest::newRow("-0.0") << -0.0 << QStringLiteral("-0.0");
        QTest::newRow("0.0") << 0.0 << QStringLiteral("0.0");
        QTest::newRow("1e100") << 1e100 << QStringLiteral("1e+100");
        QTest::newRow("1e-100") << 1e-100 << QStringLiteral("1e-100");
        QTest::newRow("1e16") << 1e16 << QStringLiteral("1e+16");
        QTest::newRow("1.5e16") << 1.5e16 << QStringLiteral("1.5e+16");
        QTest::newRow("1e15") << 1e15 << QStringLiteral("1000000000000000.0");
        QTest::newRow("2^53") << 9007199254740992.0 << QStringLiteral("9007199254740992.0");
        QTest::newRow("1.2345678901234568e17") << 1.2345678901234568e17 << QStringLiteral("1.2345678901234568e+17");
        QTest::newRow("0.0001") << 0.0001 << QStringLiteral("0.0001");
        QTest::newRow("0.00001") << 0.00001 << QStringLiteral("1e-05");
        QTest::newRow("2.5e-5") << 2.5e-5 << QStringLiteral("2.5e-05");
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
        QCOMPARE(bitsOf(decimalToDouble(text.toLatin1())), bitsOf(value));
    }

    // The expected texts were made once by Python's repr (make_float_repr.py).
    void pythonFloatReprMatchesPython()
    {
        QFile file(test::testDataDir() + QStringLiteral("/fixtures/chart/float_repr.zz"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QList<QByteArray> expected = qUncompress(file.readAll()).split('\n');
        QCOMPARE(expected.size(), 100001);
        SplitMix64 random(20240611);
        int mismatches = 0;
        for (int i = 0; i < 100000; ++i) {
            double value = 0.0;
            if (i < 50000) {
                do {
                    const quint64 bits = random.next();
                    std::memcpy(&value, &bits, 8);
                } while (!std::isfinite(value));
            } else {
                const quint64 digits = 1 + random.next() % 17;
                quint64 limit = 1;
                for (quint64 d = 0; d < digits; ++d)
                    limit *= 10;
                const quint64 mantissa = random.next() % limit;
                const int exponent = int(random.next() % 41) - 20;
                const std::string text = std::to_string(mantissa) + 'e' + std::to_string(exponent);
                std::from_chars(text.data(), text.data() + text.size(), value);
                if (random.next() & 1)
                    value = -value;
            }
            const QString text = pythonFloatRepr(value);
            if (text.toLatin1() != expected.at(i) && ++mismatches <= 5)
                qWarning("%d: %s, expected %s", i, qPrintable(text), expected.at(i).constData());
            if (bitsOf(decimalToDouble(expected.at(i))) != bitsOf(value) && ++mismatches <= 5)
                qWarning("%d: %s doesn't read back", i, expected.at(i).constData());
        }
        QCOMPARE(mismatches, 0);
    }

    void decimalToDoubleSaturates_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("1e400") << QByteArray("1e400") << kInf;
        QTest::newRow("-1e400") << QByteArray("-1e400") << -kInf;
        QTest::newRow("400 digits") << QByteArray("1") + QByteArray(399, '0') << kInf;
        QTest::newRow("huge exponent") << QByteArray("1e99999999999999999999") << kInf;
        QTest::newRow("1e-400") << QByteArray("1e-400") << 0.0;
        QTest::newRow("-1e-400") << QByteArray("-1e-400") << -0.0;
        QTest::newRow("long fraction") << QByteArray("0.") + QByteArray(400, '0') + "1" << 0.0;
        QTest::newRow("big mantissa, tiny exponent") << QByteArray("1") + QByteArray(300, '0') + "e-700" << 0.0;
        QTest::newRow("tiny mantissa, big exponent") << QByteArray("0.") + QByteArray(300, '0') + "1e700" << kInf;
        QTest::newRow("zero, big exponent") << QByteArray("0e99999") << 0.0;
        QTest::newRow("-0") << QByteArray("-0") << -0.0;
        QTest::newRow("plus sign") << QByteArray("+2.5") << 2.5;
        QTest::newRow("5.") << QByteArray("5.") << 5.0;
        QTest::newRow(".5") << QByteArray(".5") << 0.5;
        QTest::newRow("denormal") << QByteArray("4.9e-324") << 5e-324;
    }
    void decimalToDoubleSaturates()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        QCOMPARE(bitsOf(decimalToDouble(text)), bitsOf(value));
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
        const QList<Type> types = {Type::Float, Type::Float, Type::Float, Type::Integer,
                                   Type::Float, Type::Float, Type::Float, Type::Integer};
        const QList<double> numbers = {kNaN, kInf, -kInf, 0.0, -0.0, kInf, -0.0, 12.0};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(int(value.items[size_t(i)].type), int(types[i]));
            const double number = value.items[size_t(i)].number;
            if (std::isnan(numbers[i]))
                QVERIFY(std::isnan(number));
            else
                QCOMPARE(bitsOf(number), bitsOf(numbers[i]));
        }

        QVERIFY(parsePyJson(u" {\"a\" : [true, false, null, \"t\"], \"b\":{}} ", value));
        QCOMPARE(int(value.type), int(Type::Object));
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
        QTest::newRow("three blanks") << QStringLiteral("   ") << jsonError("缺少值", 4);
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF[]") << jsonError("缺少值", 1);
        QTest::newRow("array trailing comma") << QStringLiteral("[1, 2,]") << jsonError("缺少值", 7);
        QTest::newRow("bare name") << QStringLiteral("{a:1}") << jsonError("缺少用双引号括起的名称", 2);
        QTest::newRow("object trailing comma") << QStringLiteral("{\"a\":1,}") << jsonError("缺少用双引号括起的名称", 8);
        QTest::newRow("nan") << QStringLiteral("nan") << jsonError("缺少值", 1);
        QTest::newRow("NAN") << QStringLiteral("NAN") << jsonError("缺少值", 1);
        QTest::newRow("infinity") << QStringLiteral("infinity") << jsonError("缺少值", 1);
        QTest::newRow("+1") << QStringLiteral("+1") << jsonError("缺少值", 1);
        QTest::newRow("1.") << QStringLiteral("1.") << jsonError("多余的数据", 2);
        QTest::newRow(".5") << QStringLiteral(".5") << jsonError("缺少值", 1);
        QTest::newRow("1e") << QStringLiteral("1e") << jsonError("多余的数据", 2);
        QTest::newRow("leading zero") << QStringLiteral("01") << jsonError("多余的数据", 2);
        QTest::newRow("nullx") << QStringLiteral("nullx") << jsonError("多余的数据", 5);
        QTest::newRow("two values") << QStringLiteral("1 2") << jsonError("多余的数据", 3);
        QTest::newRow("lone minus") << QStringLiteral("-") << jsonError("缺少值", 1);
        QTest::newRow("-Inf") << QStringLiteral("[-Inf]") << jsonError("缺少值", 2);
        QTest::newRow("514 arrays") << nested(514) << jsonError("嵌套太深", 514);
        QTest::newRow("513 arrays around a number") << nested(513, QStringLiteral("1")) << jsonError("嵌套太深", 514);
        QTest::newRow("deep and open") << QString(100000, u'[') << jsonError("嵌套太深", 514);
        QTest::newRow("\\x") << QStringLiteral("\"a\\xb\"") << jsonError("无效的转义", 3);
        QTest::newRow("backslash last") << QStringLiteral("\"a\\") << jsonError("无效的转义", 3);
        QTest::newRow("short \\u") << QStringLiteral("\"\\u12\"") << jsonError("无效的 \\u 转义", 2);
        QTest::newRow("\\u at the end") << QStringLiteral("\"ab\\u00") << jsonError("无效的 \\u 转义", 4);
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
        QTest::newRow("vertical tab is no blank") << QStringLiteral("\v1") << jsonError("缺少值", 1);
    }
    void parsePyJsonReportsWhereItFailed()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        PyJsonValue value;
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
        QVERIFY(parsePyJson(nested(513), value));
        QVERIFY(parsePyJson(nested(512, QStringLiteral("1")), value));
        const PyJsonValue *inner = &value;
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
        QTest::newRow("surrogate pair") << QStringLiteral("\"\\ud83d\\ude00\"") << QStringLiteral("\U0001F600");
        QTest::newRow("lone surrogate") << QStringLiteral("\"\\ud83dx\"") << QString(QChar(0xD83D)) + u'x';
        QTest::newRow("escapes") << QStringLiteral("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"")
                                 << QStringLiteral("\"\\/\b\f\n\r\t");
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
        QString ascii;
        for (char16_t c = 0; c < 128; ++c)
            ascii.append(QChar(c));
        // json.dumps(s, ensure_ascii=False) of the 128 ASCII characters.
        QCOMPARE(pyJsonString(ascii),
                 QStringLiteral("\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
                                "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019"
                                "\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f !\\\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJ"
                                "KLMNOPQRSTUVWXYZ[\\\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\u007F\""));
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
        QTest::newRow("one empty field") << QStringList{QString()} << QStringLiteral("\"\"\r\n");
        QTest::newRow("no fields") << QStringList() << QStringLiteral("\r\n");
        QTest::newRow("two empty fields") << QStringList{QString(), QString()} << QStringLiteral(",\r\n");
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
        QTest::newRow("three records")
            << QStringLiteral("a,\"b\r\nc\",d\r\n\r\n\"e\"\"f\"")
            << QList<QStringList>{{QStringLiteral("a"), QStringLiteral("b\nc"), QStringLiteral("d")},
                                  {},
                                  {QStringLiteral("e\"f")}};
        QTest::newRow("text after closing quote")
            << QStringLiteral("\"ab\"c\"d") << QList<QStringList>{{QStringLiteral("abc\"d")}};
        QTest::newRow("unterminated quote") << QStringLiteral("\"abc") << QList<QStringList>{{QStringLiteral("abc")}};
        QTest::newRow("unterminated over lines")
            << QStringLiteral("\"a\rb") << QList<QStringList>{{QStringLiteral("a\nb")}};
        QTest::newRow("trailing comma") << QStringLiteral("a,\n") << QList<QStringList>{{QStringLiteral("a"), QString()}};
        QTest::newRow("leading comma") << QStringLiteral(",a") << QList<QStringList>{{QString(), QStringLiteral("a")}};
        QTest::newRow("lone comma") << QStringLiteral(",") << QList<QStringList>{{QString(), QString()}};
        QTest::newRow("empty") << QString() << QList<QStringList>();
        QTest::newRow("one line end") << QStringLiteral("\r\n") << QList<QStringList>{{}};
        QTest::newRow("CR, LF and CRLF") << QStringLiteral("a\rb\nc\r\nd")
                                         << QList<QStringList>{{QStringLiteral("a")},
                                                               {QStringLiteral("b")},
                                                               {QStringLiteral("c")},
                                                               {QStringLiteral("d")}};
        QTest::newRow("LF CR is two ends") << QStringLiteral("a\n\rb")
                                           << QList<QStringList>{{QStringLiteral("a")}, {}, {QStringLiteral("b")}};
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
        writer.addUtf8(QByteArray(70000, 'b'));
        QCOMPARE(device.writeCalls, 2);
        QVERIFY(!writer.ok());
        writer.addUtf8(QByteArray(70000, 'c'));
        writer.add(u"more");
        QString error;
        QVERIFY(!writer.finish(&error));
        QCOMPARE(device.writeCalls, 2);
        QCOMPARE(device.written.size(), 70000);
        QCOMPARE(error, QStringLiteral("No space left on device"));

        ChunkedWriter nowhere(nullptr);
        nowhere.add(u"x");
        QVERIFY(!nowhere.finish(&error));
        QCOMPARE(error, QStringLiteral("没有可写入的设备"));
    }

    // ---- chart history files ----

    void chartFilesAreWrittenAndReadBack_data()
    {
        QTest::addColumn<ChartFileFormat>("format");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QList<double>>>("curves");
        QTest::addColumn<QByteArray>("bytes");
        const QStringList tempFlow = {QStringLiteral("Temp"), QStringLiteral("Flow")};
        const QList<QList<double>> tempFlowValues = {{1, 2.5, 3}, {0.5}};
        QTest::newRow("csv") << ChartFileFormat::Csv << tempFlow << tempFlowValues
                             << QByteArray("Temp,Flow\r\n1.0,0.5\r\n2.5,\r\n3.0,\r\n");
        QTest::newRow("json object") << ChartFileFormat::Json << tempFlow << tempFlowValues
                                     << QByteArray("{\"Temp\":[1.0,2.5,3.0],\"Flow\":[0.5]}");
        const QStringList twice = {QStringLiteral("Temp"), QStringLiteral("Temp")};
        QTest::newRow("json array") << ChartFileFormat::Json << twice << QList<QList<double>>{{1}, {2}}
                                    << QByteArray("[{\"name\":\"Temp\",\"values\":[1.0]},"
                                                  "{\"name\":\"Temp\",\"values\":[2.0]}]");
        QTest::newRow("csv twice") << ChartFileFormat::Csv << twice << QList<QList<double>>{{1}, {2}}
                                   << QByteArray("Temp,Temp\r\n1.0,2.0\r\n");
        QTest::newRow("json no curves") << ChartFileFormat::Json << QStringList() << QList<QList<double>>()
                                        << QByteArray("{}");
        QTest::newRow("csv no curves") << ChartFileFormat::Csv << QStringList() << QList<QList<double>>()
                                       << QByteArray("\r\n");
        QTest::newRow("csv later start")
            << ChartFileFormat::Csv << tempFlow << QList<QList<double>>{{}, {-0.0, 1e16, 1e-5}}
            << QByteArray("Temp,Flow\r\n,-0.0\r\n,1e+16\r\n,1e-05\r\n");
        QTest::newRow("csv names quoted")
            << ChartFileFormat::Csv << QStringList{QStringLiteral("a,b"), QStringLiteral("温度\"1\"")}
            << QList<QList<double>>{{1}, {2}}
            << QByteArray("\"a,b\",\"温度\"\"1\"\"\"\r\n1.0,2.0\r\n");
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
        const QList<double> values = {kNaN, 1.0, kInf, -kInf, 2.0, kNaN};
        QCOMPARE(writtenChart(ChartFileFormat::Csv, {QStringLiteral("a")}, {values}), QByteArray("a\r\n1.0\r\n2.0\r\n"));
        QCOMPARE(writtenChart(ChartFileFormat::Json, {QStringLiteral("a")}, {values}), QByteArray("{\"a\":[1.0,2.0]}"));
    }

    void chartWriteReportsTheDevicesText()
    {
        const QList<double> values(20000, 0.123456789);
        for (ChartFileFormat format : {ChartFileFormat::Csv, ChartFileFormat::Json}) {
            FillingDevice device(1000);
            QString error;
            bool readFailed = false;
            ChartHistory history(1);
            for (double v : values)
                QVERIFY(history.append(v));
            QVERIFY(!writeChartFile(&device, format, {QStringLiteral("a")}, {history.samples(&readFailed)}, &error));
            QCOMPARE(error, QStringLiteral("No space left on device"));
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
        QCOMPARE(names, QStringList{QStringLiteral("\uFEFFTemp")});
        QCOMPARE(values, QList<QList<double>>{{1.0}});
        QVERIFY(!readChartFile("\xEF\xBB\xBF{\"Temp\":[1]}", ChartFileFormat::Json, names, values, &error));
        QCOMPARE(error, jsonError("缺少值", 1));
    }

    void chartCsvCells_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QList<double>>>("values");
        QTest::newRow("underscore and blanks") << QByteArray("v\n 1_000.5 \n") << QList<QList<double>>{{1000.5}};
        QTest::newRow("full-width digits") << QByteArray("v\n１２.５\n") << QList<QList<double>>{{12.5}};
        QTest::newRow("Arabic-Indic digits") << QByteArray("v\n٣٤\n") << QList<QList<double>>{{34}};
        QTest::newRow("no-break spaces") << QByteArray("v\n\xC2\xA0" "2\xE3\x80\x80\n") << QList<QList<double>>{{2}};
        QTest::newRow("blank cells add nothing")
            << QByteArray("a,b\r\n1, \r\n\xC2\xA0,2\r\n\t,\r\n,\x1F\r\n") << QList<QList<double>>{{1}, {2}};
        QTest::newRow("extra cells ignored") << QByteArray("a\n1,x,y\n") << QList<QList<double>>{{1}};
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
        QTest::newRow("1__0") << csv << QByteArray("v\n1__0\n") << QStringLiteral("不是数字: '1__0'");
        QTest::newRow("_1") << csv << QByteArray("v\n_1\n") << QStringLiteral("不是数字: '_1'");
        QTest::newRow("1_") << csv << QByteArray("v\n 1_ \n") << QStringLiteral("不是数字: ' 1_ '");
        QTest::newRow("1_.5") << csv << QByteArray("v\n1_.5\n") << QStringLiteral("不是数字: '1_.5'");
        QTest::newRow("inf") << csv << QByteArray("v\ninf\n") << finite;
        QTest::newRow("-Infinity") << csv << QByteArray("v\n-Infinity\n") << finite;
        QTest::newRow("NaN") << csv << QByteArray("v\nNaN\n") << finite;
        QTest::newRow("1e400 text") << csv << QByteArray("v\n1e400\n") << finite;
        QTest::newRow("lone point") << csv << QByteArray("v\n.\n") << QStringLiteral("不是数字: '.'");
        QTest::newRow("letters") << csv << QByteArray("v\n12abc\n") << QStringLiteral("不是数字: '12abc'");
        QTest::newRow("hex") << csv << QByteArray("v\n0x10\n") << QStringLiteral("不是数字: '0x10'");
        QTest::newRow("two signs") << csv << QByteArray("v\n+-1\n") << QStringLiteral("不是数字: '+-1'");
        QTest::newRow("inner blank") << csv << QByteArray("v\n1 2\n") << QStringLiteral("不是数字: '1 2'");
        QTest::newRow("DEL") << csv << QByteArray("v\n1\x7F\n") << QStringLiteral("不是数字: '1\u007F'");
        QTest::newRow("superscript") << csv << QByteArray("v\n\xC2\xB2\n") << QStringLiteral("不是数字: '²'");
        QTest::newRow("quoted comma") << csv << QByteArray("a\n\"1,5\"\n") << QStringLiteral("不是数字: '1,5'");
        QTest::newRow("first failure wins") << csv << QByteArray("a,b\n1,x\ny,2\n") << QStringLiteral("不是数字: 'x'");
        QTest::newRow("not UTF-8") << csv << QByteArray("v\n\xFF\n") << QStringLiteral("文件不是 UTF-8 文本");
        QTest::newRow("cut UTF-8") << json << QByteArray("{\"\xE6\xB8") << QStringLiteral("文件不是 UTF-8 文本");
        QTest::newRow("encoded surrogate") << csv << QByteArray("\xED\xA0\x80") << QStringLiteral("文件不是 UTF-8 文本");

        QTest::newRow("json 1e400") << json << QByteArray("{\"a\":[1, true, null, \"2.5\", 1e400]}") << finite;
        QTest::newRow("json NaN") << json << QByteArray("{\"a\":[NaN]}") << finite;
        QTest::newRow("json inf text") << json << QByteArray("{\"a\":[\"-inf\"]}") << finite;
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
        QTest::newRow("element other member") << json << QByteArray("[{\"name\":\"a\",\"values\":[],\"x\":1}]") << contain;
        QTest::newRow("contain before shapes")
            << json << QByteArray("[{\"name\":1,\"values\":[]},{\"name\":\"b\"}]") << contain;
        QTest::newRow("name not text") << json << QByteArray("[{\"name\":1,\"values\":[]}]") << shapes;
        QTest::newRow("values not array") << json << QByteArray("[{\"name\":\"a\",\"values\":{}}]") << shapes;
        QTest::newRow("member not array") << json << QByteArray("{\"a\":1}") << shapes;
        QTest::newRow("member object") << json << QByteArray("{\"a\":[],\"b\":{\"c\":[1]}}") << shapes;
        QTest::newRow("syntax before shapes") << json << QByteArray("{\"a\":1,}") << jsonError("缺少用双引号括起的名称", 8);
    }
    void chartReadFailures()
    {
        QFETCH(ChartFileFormat, format);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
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
        QCOMPARE(values, (QList<QList<double>>{{1, 1, 2.5, 0, 0, 100}}));
        QVERIFY(!std::signbit(values[0][4]));
        // A later name or values replaces the earlier one.
        QVERIFY(readChartFile("[{\"name\":\"a\",\"values\":[\"x\"],\"name\":\"b\",\"values\":[2]}]", ChartFileFormat::Json,
                              names, values, &error));
        QCOMPARE(names, QStringList{QStringLiteral("b")});
        QCOMPARE(values, QList<QList<double>>{{2}});
        QVERIFY(readChartFile("{\"x\":[1],\"x\":[2]}", ChartFileFormat::Json, names, values, &error));
        QCOMPARE(names, (QStringList{QStringLiteral("x"), QStringLiteral("x")}));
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
            QVERIFY2(ok == expectedOk && error == expectedError && names == expectedNames
                         && values == expectedValues,
                     qPrintable(text + u' ' + error + u' ' + names.join(u'|') + u' ' + expectedNames.join(u'|')));
            ++outcomes[ok ? (names.isEmpty() ? QStringLiteral("empty") : QStringLiteral("curves"))
                          : error.left(12)];
        }
        QVERIFY(outcomes.value(QStringLiteral("curves")) > 300);
        QVERIFY(outcomes.size() >= 10);
    }

    void sampleFromTextQuotesTheCellAsGiven()
    {
        double value = 3.0;
        QString error;
        QVERIFY(!sampleFromText(u" \t", value, &error));
        QCOMPARE(error, QStringLiteral("不是数字: ' \t'"));
        QCOMPARE(value, 3.0);
        QVERIFY(sampleFromText(u"\u2003-7_5e-1\u00A0", value, &error));
        QCOMPARE(value, -7.5);
        QVERIFY(sampleFromText(u"1_0e1_0", value));
        QCOMPARE(value, 10e10);
        QVERIFY(!sampleFromText(u"1e_5", value, &error));
        QVERIFY(sampleFromText(u"\U0001D7D9.5", value)); // a digit outside the Basic Multilingual Plane
        QCOMPARE(value, 1.5);
        QVERIFY(!sampleFromText(u"\U0001F600", value, &error));
        QCOMPARE(error, QStringLiteral("不是数字: '\U0001F600'"));
    }

    // ---- timing recordings ----

    void timingCsvPieces()
    {
        QCOMPARE(timingCsvHeader({QStringLiteral("Start"), QStringLiteral("Ready")}),
                 QByteArray("\xEF\xBB\xBFtime_s,Start,Ready\r\n"));
        TimingSample sample;
        sample.time = 0.25;
        sample.levels.setLevel(0, true);
        QCOMPARE(timingCsvRow(sample, 2), QByteArray("0.250000,1,\r\n"));
        sample.levels.setLevel(1, false);
        QCOMPARE(timingCsvRow(sample, 2), QByteArray("0.250000,1,0\r\n"));
        QCOMPARE(timingCsvRow(sample, 0), QByteArray("0.250000\r\n"));
        sample.levels.setLevel(0, true);
        QCOMPARE(timingCsvRow(sample, 34), QByteArray("0.250000,1,0") + QByteArray(32, ',') + "\r\n");
        sample.time = 1234.5678906;
        QCOMPARE(timingCsvRow(sample, 1), QByteArray("1234.567891,1\r\n"));
    }

    void timingRecordingsAreWrittenAndReadBack_data()
    {
        QTest::addColumn<ChartFileFormat>("format");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<TimingSample>>("samples");
        QTest::addColumn<double>("endTime");
        QTest::addColumn<QByteArray>("bytes");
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
        QTest::newRow("csv") << ChartFileFormat::Csv << startReady << three << 1.5
                             << QByteArray("\xEF\xBB\xBFtime_s,Start,Ready\r\n0.000000,1,0\r\n0.250000,1,\r\n"
                                           "1.500000,0,1\r\n");
        QTest::newRow("json") << ChartFileFormat::Json << QStringList{QStringLiteral("Start")}
                              << QList<TimingSample>{sample(0.0, {true}), sample(0.25, {std::nullopt})} << 0.25
                              << QByteArray("{\"columns\":[\"time_s\",\"Start\"],\"rows\":[[0.000000,1],[0.250000,null]]}");
        const QList<TimingSample> two = {sample(0.0, {true}), sample(1.0, {false})};
        QTest::newRow("end row") << ChartFileFormat::Csv << QStringList{QStringLiteral("A")} << two << 2.5
                                 << QByteArray("\xEF\xBB\xBFtime_s,A\r\n0.000000,1\r\n1.000000,0\r\n2.500000,0\r\n");
        QTest::newRow("no end row") << ChartFileFormat::Csv << QStringList{QStringLiteral("A")} << two << 1.0
                                    << QByteArray("\xEF\xBB\xBFtime_s,A\r\n0.000000,1\r\n1.000000,0\r\n");
        QTest::newRow("json end row") << ChartFileFormat::Json << QStringList{QStringLiteral("A")} << two << 2.5
                                      << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[0.000000,1],"
                                                    "[1.000000,0],[2.500000,0]]}");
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
        QCOMPARE(history.count(), samples.size());

        const std::optional<TimingRecording> recording = readTimingRecording(bytes, format, &error);
        QVERIFY2(recording, qPrintable(error));
        QCOMPARE(recording->channels, names);
        QList<TimingSample> expected = samples;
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
        QVERIFY(!history.write(&buffer, ChartFileFormat::Csv, {QStringLiteral("A")}, 1.0, &error));
        QCOMPARE(error, QStringLiteral("暂无可导出的时序数据"));
        QVERIFY(buffer.data().isEmpty());

        TimingSample sample;
        for (int i = 0; i < 20000; ++i) {
            sample.time = i * 0.001;
            sample.levels.setLevel(i % 3, i % 2 == 0);
            QVERIFY(history.append(sample));
        }
        for (ChartFileFormat format : {ChartFileFormat::Csv, ChartFileFormat::Json}) {
            FillingDevice device(5000);
            QVERIFY(!history.write(&device, format, {QStringLiteral("A"), QStringLiteral("B")}, 100.0, &error));
            QCOMPARE(error, QStringLiteral("No space left on device"));
            QCOMPARE(device.written.size(), 5000);
        }
        // The history itself is unchanged.
        QCOMPARE(history.count(), 20000);
        QVERIFY(history.write(&buffer, ChartFileFormat::Csv, {QStringLiteral("A")}, 0.0, &error));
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
        for (double time : {0.0, kNaN, 1.0, kInf}) {
            sample.time = time;
            QVERIFY(history.append(sample));
        }
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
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
        auto row = [](int n) { return QStringLiteral("时序数据第 %1 行无效：检查时间、列数和 0/1 状态").arg(n); };
        QByteArray names33 = "time_s";
        for (int i = 0; i < 33; ++i)
            names33 += ",c" + QByteArray::number(i);
        QTest::newRow("only time_s") << csv << QByteArray("time_s\n0\n") << columns;
        QTest::newRow("33 channels") << csv << names33 + "\n" << columns;
        QTest::newRow("Time_s") << csv << QByteArray("Time_s,A\n0,1\n") << columns;
        QTest::newRow("empty") << csv << QByteArray() << columns;
        QTest::newRow("blank first line") << csv << QByteArray("\ntime_s,A\n") << columns;
        QTest::newRow("extra cell") << csv << QByteArray("time_s,A\n0,1,1\n") << row(1);
        QTest::newRow("missing cell") << csv << QByteArray("time_s,A,B\n0,1\n") << row(1);
        QTest::newRow("level 2") << csv << QByteArray("time_s,A\n0,1\n1,2\n") << row(2);
        QTest::newRow("level true") << csv << QByteArray("time_s,A\n0,true\n") << row(1);
        QTest::newRow("negative time") << csv << QByteArray("time_s,A\n-1,1\n") << row(1);
        QTest::newRow("decreasing time") << csv << QByteArray("time_s,A\n1,1\n\n0.5,1\n") << row(3);
        QTest::newRow("time text") << csv << QByteArray("time_s,A\nabc,1\n") << row(1);
        QTest::newRow("time nan") << csv << QByteArray("time_s,A\nnan,1\n") << row(1);
        QTest::newRow("time 1e400") << csv << QByteArray("time_s,A\n1e400,1\n") << row(1);
        QTest::newRow("time with comma") << csv << QByteArray("time_s,A\n\"0,5\",1\n") << row(1);
        QTest::newRow("header only") << csv << QByteArray("\xEF\xBB\xBFtime_s,A\r\n") << QStringLiteral("文件没有时序样本");
        QTest::newRow("only blank rows") << csv << QByteArray("time_s,A\r\n\r\n\r\n") << QStringLiteral("文件没有时序样本");
        QTest::newRow("not UTF-8") << csv << QByteArray("time_s,\xC0\x80\n") << QStringLiteral("文件不是 UTF-8 文本");

        QTest::newRow("json rows missing") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"]}") << columns;
        QTest::newRow("json columns number") << json << QByteArray("{\"columns\":[\"time_s\",1],\"rows\":[]}") << columns;
        QTest::newRow("json first column") << json << QByteArray("{\"columns\":[\"t\",\"A\"],\"rows\":[]}") << columns;
        QTest::newRow("json no channel") << json << QByteArray("{\"columns\":[\"time_s\"],\"rows\":[]}") << columns;
        QTest::newRow("json array root") << json << QByteArray("[]") << columns;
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
        QTest::newRow("json NaN") << json << QByteArray("{\"columns\":[\"time_s\",\"A\"],\"rows\":[[NaN,1]]}")
                                  << QStringLiteral("JSON 格式错误: 无效的数字（第 36 个字节）");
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
        QCOMPARE(recording->samples[0].levels.level(1), std::optional<bool>(true));
        QCOMPARE(recording->samples[0].levels.level(2), std::nullopt);
        QCOMPARE(recording->samples[1].time, 1.0);
        QCOMPARE(recording->samples[1].levels.level(2), std::optional<bool>(true));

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
            row32 += i == 31 ? ",1" : ",";
        }
        recording = readTimingRecording(names32 + "\n" + row32, ChartFileFormat::Csv, &error);
        QVERIFY2(recording, qPrintable(error));
        QCOMPARE(recording->channels.size(), 32);
        QCOMPARE(recording->samples[0].levels.level(1u << 31), std::optional<bool>(true));
    }

    // ---- files on disk ----

    void savesAreAtomic()
    {
        QTemporaryDir dir;
        const QString csvPath = dir.filePath(QStringLiteral("chart.csv"));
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
        QVERIFY(!saveChartFile(csvPath, {QStringLiteral("Temp"), QStringLiteral("Flow")}, {&temp, &flow}, &error));
        QCOMPARE(error, QStringLiteral("无法读取曲线历史"));
        QCOMPARE(readChartFileBytes(csvPath, &error), QByteArray("Temp,Flow\r\n1.0,0.5\r\n2.5,\r\n3.0,\r\n"));

        const QString timingPath = dir.filePath(QStringLiteral("timing.csv"));
        TimingChartHistory timing;
        QVERIFY(!saveTimingRecording(timingPath, timing, {QStringLiteral("A")}, 1.0, &error));
        QCOMPARE(error, QStringLiteral("暂无可导出的时序数据"));
        QVERIFY(!QFile::exists(timingPath));
        TimingSample sample;
        sample.levels.setLevel(0, true);
        QVERIFY(timing.append(sample));
        QVERIFY(saveTimingRecording(timingPath, timing, {QStringLiteral("A")}, 0.5, &error));
        QCOMPARE(readChartFileBytes(timingPath, &error),
                 QByteArray("\xEF\xBB\xBFtime_s,A\r\n0.000000,1\r\n0.500000,1\r\n"));

        QVERIFY(!saveChartFile(dir.filePath(QStringLiteral("missing/chart.csv")), {}, {}, &error));
        QVERIFY(!error.isEmpty());
    }

    void hugeFilesAreRefusedBeforeReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kMaxChartFileBytes + 1)); // sparse: takes no room on disk
        file.close();
        QString error;
        QVERIFY(!readChartFileBytes(path, &error));
        QCOMPARE(error, QStringLiteral("无法读取曲线历史"));
        QVERIFY(!readChartFileBytes(dir.filePath(QStringLiteral("none.csv")), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TstChartFile)
#include "tst_chart_file.moc"

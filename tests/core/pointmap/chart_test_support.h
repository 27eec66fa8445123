/*
 * Supplies curves from memory, devices and expected messages, random JSON documents and a second,
 * simpler reading of chart JSON. writtenChart turns lists into cursors and returns the bytes that
 * writeChartFile produced. randomChartJson builds documents out of randomSamples and randomJson,
 * and referenceChartJson says what a chart reader should make of such a text, including its error
 * message. The random helpers draw from the generator they are given and keep no state of their
 * own.
 */
#pragma once

// Helpers shared by the tests of the chart file dialect, chart history files and timing
// recordings.

#include "core/pointmap/chart_dialect.h"
#include "core/pointmap/chart_file.h"
#include "core/pointmap/chart_history.h"
#include "core/text/decimal_number.h"

#include "tests/support/non_finite.h"
#include "tests/support/test_support.h"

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

namespace tmsl::chart_test {

using test::kInf;
using test::kNaN;

// Comparing bits tells -0.0 from 0.0, which == treats as equal. memcpy is the defined way to see a
// double's bytes; a pointer cast would break the aliasing rules.
inline quint64 bitsOf(double value)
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
        // The unsigned arithmetic is meant to wrap at 2^64. Constants, shifts and their order must
        // stay as they are, since the fixture's expected texts belong to this exact sequence of
        // numbers.
        m_state += 0x9E3779B97F4A7C15ull;
        quint64 z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    quint64 m_state;
};

inline SampleCursor listCursor(const QList<double> &values)
{
    // The position is shared, so copies of one cursor advance together instead of starting over.
    // The list is captured by value and may outlive the caller's.
    auto at = std::make_shared<qsizetype>(0);
    return [values, at](double *value) {
        // At the end *value is left untouched, and further calls keep returning false; a cursor
        // can't be rewound.
        if (*at >= values.size())
            return false;
        *value = values.at((*at)++);
        return true;
    };
}

inline QList<SampleCursor> listCursors(const QList<QList<double>> &curves)
{
    QList<SampleCursor> cursors;
    for (const QList<double> &curve : curves)
        cursors.append(listCursor(curve));
    return cursors;
}

inline QByteArray writtenChart(ChartFileFormat format, const QStringList &names, const QList<QList<double>> &curves)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // A failure is logged but doesn't fail the test by itself: the caller gets the bytes written
    // so far.
    if (!writeChartFile(&buffer, format, names, listCursors(curves), &error))
        qWarning() << error;
    return buffer.data();
}

// Takes a given number of bytes, then refuses every further byte.
class FillingDevice : public QIODevice {
public:
    // The device opens itself, so a test can hand it to a writer at once.
    explicit FillingDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }
    QByteArray written;
    int writeCalls = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Refused calls are counted too, which lets a test see whether a writer keeps trying after
        // a failure.
        ++writeCalls;
        // With room for 70000 and 65538 bytes held, a request for 70000 takes 4462. The next one
        // finds no room and gets -1.
        const qint64 taken = std::min(size, m_room - written.size());
        if (taken <= 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        written.append(data, taken);
        // The reason is set with the short write already, because a caller may stop there without
        // trying again.
        if (taken < size)
            setErrorString(QStringLiteral("No space left on device"));
        return taken;
    }

private:
    qint64 m_room;
};

// character counts from 1, and may lie one past the end of the text.
inline QString jsonError(const char *reason, int character)
{
    return QStringLiteral("JSON 格式错误: %1（第 %2 个字符）").arg(QString::fromUtf8(reason)).arg(character);
}

// nested(2) gives "[[]]" and nested(2, "1") gives "[[1]]".
inline QString nested(int arrays, const QString &inner = QString())
{
    return QString(arrays, u'[') + inner + QString(arrays, u']');
}

// readChartFile's JSON rules applied to parsePyJson's tree: the reader must agree with it.
inline bool referenceChartJson(const QString &text, QStringList &names, QList<QList<double>> &values, QString &error)
{
    using Type = PyJsonValue::Type;
    // On failure names and values keep their old contents; they are assigned at the very end.
    PyJsonValue root;
    if (!parsePyJson(text, root, &error))
        return false;
    QList<std::pair<const PyJsonValue *, const PyJsonValue *>> channels; // name, values
    std::vector<PyJsonValue> keyTexts;
    if (root.type == Type::Object) {
        // The full size is set before addresses are taken, because growing the vector later would
        // leave the pointers in channels dangling. Wrapping the keys as values lets both document
        // shapes share the loop below. A repeated key yields two channels.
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
            // A repeated name or values member replaces the earlier one, so the last counts and
            // the content of the first is not looked at. An unknown member ends the search.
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
    // By now the members of every channel have been checked, so a missing member in the last
    // channel is reported ahead of a bad sample in the first.
    for (const auto &[name, samples] : channels) {
        if (name->type != Type::String || samples->type != Type::Array) {
            error = QStringLiteral("曲线 JSON 通道名称必须是文本，样本必须是数组");
            return false;
        }
        QList<double> curve;
        for (const PyJsonValue &sample : samples->items) {
            switch (sample.type) {
            // A null is left out and not stored as a gap: [1,null,2] gives a curve of two samples.
            case Type::Null:
                break;
            case Type::Bool:
                curve.append(sample.boolean ? 1.0 : 0.0);
                break;
            case Type::Integer:
                // An integer of 401 digits overflows to infinity and has its own message; 1e400 is
                // a Float and gets the one below.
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
inline QString randomJson(QRandomGenerator &random, int depth = 0)
{
    // Besides plain values the list holds edge cases: numbers beyond the double range, NaN, and
    // texts that may or may not read as numbers.
    static const QStringList scalars = {
        QStringLiteral("1"), QStringLiteral("-0"), QStringLiteral("2.5"), QStringLiteral("true"),
        QStringLiteral("null"), QStringLiteral("\"3\""), QStringLiteral("\"x\""), QStringLiteral("NaN"),
        QStringLiteral("1e400"), QStringLiteral("1") + QString(400, u'0'), QStringLiteral("\"name\""),
        QStringLiteral("\"values\""), QStringLiteral("[]"), QStringLiteral("{}"), QStringLiteral("\" 1_0 \"")};
    // "a" is listed twice so that objects with repeated members turn up more often.
    static const QStringList keys = {QStringLiteral("\"name\""), QStringLiteral("\"values\""),
                                     QStringLiteral("\"a\""), QStringLiteral("\"a\"")};
    // From depth 3 on the bound of 1 leaves 0, a scalar, which ends the recursion. Above that 1
    // makes an array, and 2 or 3 an object.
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
    // One container in 40 loses its closing bracket. Nested ones take the same chance, so larger
    // documents break more often.
    if (random.bounded(40) == 0)
        text.chop(1);
    return text;
}

// Samples: mostly numbers, sometimes anything.
inline QString randomSamples(QRandomGenerator &random)
{
    if (random.bounded(10) == 0)
        return randomJson(random, 2);
    QStringList samples;
    const int count = int(random.bounded(5));
    for (int i = 0; i < count; ++i) {
        // Nine cases in twelve are numbers from -1000.25 to 999.25. A fraction of .25 is exact in
        // binary, so rounding can't cause a difference.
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
inline QString randomChartJson(QRandomGenerator &random)
{
    static const QStringList names = {QStringLiteral("\"T\""), QStringLiteral("\"F\""), QStringLiteral("\"温度\"")};
    QStringList parts;
    const int count = int(random.bounded(4));
    // One case in five is arbitrary JSON, two are objects of name and samples, and two are arrays
    // of channels.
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
            // Shuffling puts the members in varying order, so either of two values members may
            // come last and win.
            std::shuffle(members.begin(), members.end(), random);
            parts.append(random.bounded(15) == 0 ? randomJson(random, 1) : u'{' + members.join(u',') + u'}');
        }
        return u'[' + parts.join(u',') + u']';
    }
}

} // namespace tmsl::chart_test

// Declared once for the tests whose rows hold these types: a second declaration in their unity
// batch would specialise the same template twice.
Q_DECLARE_METATYPE(tmsl::ChartFileFormat)
Q_DECLARE_METATYPE(tmsl::TimingSample)

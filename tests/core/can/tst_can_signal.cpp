/*
 * Exercises the CAN signal model from bit layout up to text: reading and writing raw bits,
 * decoding and encoding values, validation, parsing of signal lines, formatting and command
 * assignments. Fixed tables pin exact results and error messages, while seeded random loops
 * compare the code with a slow bit-by-bit model or with a second entry point that must agree. The
 * helpers at the top build signals, read single payload bits and supply shared text corpora. Each
 * test makes its own signals and payloads, so the tests share no state and their order does not
 * matter.
 */
#include "core/can/can_signal.h"
#include "core/can/signal_body.h"
#include "core/text/plain_number.h"
#include "tests/core/can/signal_fields.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace tmsl;

namespace {

using ValueType = CanSignalDef::ValueType;

// Builds a signal without checking it, so tests can also make layouts that must be refused, such
// as length 0 or start -1. Factor, offset, unit, start value and value table keep the defaults of
// CanSignalDef, and tests set them afterwards. The fixed name S is the one that turns up in the
// expected error messages.
CanSignalDef makeSignal(int startBit, int length, bool motorola, bool isSigned = false,
                        ValueType type = ValueType::Integer)
{
    CanSignalDef signal;
    signal.name = QStringLiteral("S");
    signal.startBit = startBit;
    signal.length = length;
    signal.motorola = motorola;
    signal.isSigned = isSigned;
    signal.valueType = type;
    return signal;
}

// Reads one bit by its absolute number, counting from the least significant bit of each byte: bit
// 12 is byte 1, shifted right by 4. It has no bounds check, so the caller must keep bit / 8 below
// the payload size.
bool payloadBit(const QByteArray &payload, int bit)
{
    // The cast to quint8 matters because char may be signed, and a byte such as 0x80 would then be
    // widened to a negative int before the shift.
    return (quint8(payload.at(bit / 8)) >> (bit % 8)) & 1;
}

// Spellings of numbers, plain and not: signs, exponents, hex, blanks, NaN and inf texts,
// overlong digits, digits that are not ASCII.
QStringList numberSpellings()
{
    // Several entries sit on a boundary. There are plain numbers of 15 and 16 digits,
    // 9007199254740993 is 2^53 + 1 and has no exact double, 4.9e-324 is the smallest subnormal,
    // and 1e400 overflows. Two tests use the list: one feeds the texts straight to the number
    // reader, the other places them inside signal lines.
    return {QStringLiteral("0"), QStringLiteral("-0"), QStringLiteral("0.0"), QStringLiteral("-0.0"),
            QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("0.5"), QStringLiteral("-2.5"),
            QStringLiteral("1e3"), QStringLiteral("1E-3"), QStringLiteral("+1"), QStringLiteral("1."),
            QStringLiteral(".5"), QStringLiteral("-.5"), QStringLiteral("0x10"), QStringLiteral("nan"),
            QStringLiteral("inf"), QStringLiteral("-inf"), QStringLiteral("1e400"), QStringLiteral("1e-400"),
            QStringLiteral("4.9e-324"), QStringLiteral("123456789012345"), QStringLiteral("1234567890123456"),
            QStringLiteral("12345678901234567890"), QStringLiteral("0.1"), QStringLiteral("0.3"),
            QStringLiteral("9007199254740993"), QStringLiteral("1.7976931348623157e308"), QStringLiteral("00001.5"),
            QStringLiteral("000000000000001.5"), QStringLiteral("0.000000000000001"), QStringLiteral("0.0000000000000001"),
            QStringLiteral("99999999999999.9"), QStringLiteral("999999999999999"), QStringLiteral("-999999999999999"),
            QStringLiteral("1 5"), QStringLiteral(" 1"), QStringLiteral("1,5"), QStringLiteral("１"),
            QStringLiteral("٣"), QStringLiteral("1e"), QStringLiteral("--1"), QStringLiteral("-"), QStringLiteral("."),
            QStringLiteral("2.2250738585072014e-308"), QStringLiteral("-1234.5678"), QStringLiteral("16383.75")};
}

// Signal lines of every DBC fixture and seed, then random mutations of them.
QStringList signalBodyCorpus()
{
    // Hand-written edge cases come first: blanks and tabs in odd places, missing or doubled
    // brackets, escaped and unclosed quotes, a start bit too large for an int, a name with a
    // leading digit, and characters outside ASCII. Many are malformed on purpose, since the tests
    // that use this list compare two readers and need both accepted and refused input.
    QStringList bodies{
        "S : 0|8@1+ (1,0) [0|0] \"\" X", "S M : 0|8@1+", "Sm12M:0|8@1-", "S m : 0|8@1+", "S m1 M : 0|8@1+",
        "S : 0|8@1+ (1,0 [0|1] \"u\" X", "S : 0|8@1+ ((1),0) [0|1]", "S : 0|8@1+ (1,0,2) [0|1]",
        "S : 0|8@1+ ( 1 , 0 ) [ 0 | 1 ] \"a\\\"b\" X,Y", "S : 0|8@1+ (1,0) [0|1|2] \"u\\\" X",
        "S : 0|8@1+ (1,0) [0|1 \"u\" X", "S:1234567890|8@1+", "S : 0|8@1+ \"unclosed", "S\t:\t0|8@0d\t(\t1\t,\t2\t)",
        "S : 0|8@1+ (1,0)\n[0|1]", "S : 0|8@1+ \"\\", "1S : 0|8@1+", "S : 0|8@2+", "S : 0|8@1x", "S : 0 | 8 @ 1 a",
        "S : 0|8@1+ () []", "S : 0|8@1+ (,) [|]", "S : 0|8@1+ (1,0)[0|1]\"u\"X", "S\u00a0: 0|8@1+", "名 : 0|8@1+",
        "S : 0|8@1+ (1,0) [0|1] \"度\" 接收"};
    QStringList roots{QDir(test::testDataDir(__FILE__)).filePath(QStringLiteral("../fixtures/can"))};
    for (const char *target : {"dbc", "can_signal_set", "can_text"})
        roots.append(test::fuzzCorpusDir(__FILE__, QString::fromLatin1(target)));
    // Only files directly inside each root are read. A directory that does not exist just yields
    // no files, which is why the size is checked after the loop.
    for (const QString &root : std::as_const(roots)) {
        QDirIterator files(root, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                qFatal("unreadable corpus file");
            // Splitting on a line feed alone leaves the carriage return at the end of lines from
            // CRLF files, which gives the readers trailing white space to deal with.
            for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
                const qsizetype at = line.indexOf(QLatin1String("SG_ "));
                // Skips the four characters of the keyword and its blank, so the body starts at
                // the signal name. Lines without the keyword are kept whole and mostly serve as
                // input to be refused.
                bodies.append(at >= 0 ? line.sliced(at + 4) : line);
            }
        }
    }
    // The literal list above is far shorter than 100 entries, so passing this check proves that
    // lines came from the files. Without it a wrong path would leave the comparisons running on
    // almost nothing and still passing.
    if (bodies.size() <= 100)
        qFatal("signal body corpus not found");
    // The seed fixes the sequence of random numbers, but each number picks a body by index. The
    // mutations therefore also depend on the order in which the directory iterator returns the
    // files.
    QRandomGenerator random(20240918);
    const QString alphabet = QStringLiteral(" \t()[]|,\"\\@:+-01Mm9e.x\r\n");
    // The size is taken before the loop appends anything, so each mutation starts from an original
    // line and never from an earlier mutation. A result is thus at most three edits away from its
    // source.
    const qsizetype corpus = bodies.size();
    for (int round = 0; round < 20000; ++round) {
        QString body = bodies.at(random.bounded(corpus));
        // The upper bound of bounded is exclusive, so a body gets one, two or three edits.
        for (int edits = random.bounded(1, 4); edits > 0; --edits) {
            // An empty body is possible, from a blank line or after removals, and bounded must not
            // be asked for a number below zero entries. Position 0 is then valid for the
            // insertion, while removal and replacement check for an empty body themselves.
            const qsizetype at = body.isEmpty() ? 0 : random.bounded(body.size());
            const QChar c = alphabet.at(random.bounded(alphabet.size()));
            switch (random.bounded(3)) {
            case 0:
                body.insert(at, c);
                break;
            case 1:
                if (!body.isEmpty())
                    body.remove(at, 1);
                break;
            default:
                if (!body.isEmpty())
                    body[at] = c;
                break;
            }
        }
        bodies.append(body);
    }
    return bodies;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row and picks up the
// columns by name with QFETCH. Column names and types must therefore match on both sides.
class TstCanSignal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedBitLayout_data()
    {
        QTest::addColumn<int>("startBit");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("motorola");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<quint64>("raw");
        // Bits 12 to 15 are the high nibble of 0x34, which is 3, and bits 16 to 19 are the low
        // nibble of 0x56, which is 6. An Intel signal counts upwards from its least significant
        // bit, so the 6 ends up on top and the value is 0x63.
        QTest::newRow("intel 12/8") << 12 << 8 << false << QByteArray::fromHex("123456")
                                    << QList<int>{12, 13, 14, 15, 16, 17, 18, 19} << 3 << quint64(0x63);
        // A Motorola start bit is the most significant bit. Bits 12 down to 8 of 0x34 give 10100,
        // then the reading goes on at the top of the next byte, where bits 23 to 21 of 0x56 give
        // 010. Together that is 10100010, or 0xA2.
        QTest::newRow("motorola 12/8") << 12 << 8 << true << QByteArray::fromHex("123456")
                                       << QList<int>{12, 11, 10, 9, 8, 23, 22, 21} << 3 << quint64(0xA2);
        QTest::newRow("motorola 7/12") << 7 << 12 << true << QByteArray::fromHex("1234")
                                       << QList<int>{7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12} << 2 << quint64(0x123);
    }
    void workedBitLayout()
    {
        QFETCH(int, startBit);
        QFETCH(int, length);
        QFETCH(bool, motorola);
        QFETCH(QByteArray, payload);
        QFETCH(QList<int>, positions);
        QFETCH(int, bytes);
        QFETCH(quint64, raw);
        const CanSignalDef signal = makeSignal(startBit, length, motorola);
        QCOMPARE(signal.bitPositions(), positions);
        QCOMPARE(signal.bytesNeeded(), bytes);
        // Fitting in the reported size and failing in one byte less shows that bytesNeeded is the
        // smallest size that works, not just a sufficient one.
        QVERIFY(signal.fits(bytes));
        QVERIFY(!signal.fits(bytes - 1));
        QCOMPARE(signal.rawBits(payload), raw);
        // Decoding gives the raw number unchanged as qint64 because the signal is unsigned, keeps
        // the default factor and offset, and each row's value is below 2^63.
        QCOMPARE(signal.decode(payload), QVariant::fromValue<qint64>(qint64(raw)));
        // The write goes into a zeroed buffer instead of the original payload, so reading the
        // value back cannot succeed on bits that were there before.
        QByteArray written(payload.size(), '\0');
        signal.putRawBits(written, raw);
        QCOMPARE(signal.rawBits(written), raw);
    }

    // For random layouts that fit: put then read gives the raw value masked to the length,
    // no other payload bit changes, and the bit positions agree with the read value.
    void bitLayoutProperty()
    {
        QRandomGenerator random(20240611);
        for (int round = 0; round < 20000; ++round) {
            const bool motorola = random.bounded(2) == 1;
            const int length = 1 + int(random.bounded(64));
            // Start bits reach 559, in byte 69 of a 72-byte payload, so some long signals run past
            // the end. Those layouts are skipped below, and the rest include signals close to the
            // last byte.
            const int startBit = int(random.bounded(8 * 70));
            const CanSignalDef signal = makeSignal(startBit, length, motorola);
            const int size = 72;
            if (!signal.fits(size))
                continue;
            QByteArray before(size, Qt::Uninitialized);
            for (char &byte : before)
                byte = char(random.bounded(256));
            // The raw value keeps all 64 random bits even for short signals, so the write is also
            // tested with excess high bits, which must be dropped and must not spill into
            // neighbours.
            const quint64 raw = random.generate64();
            QByteArray after = before;
            signal.putRawBits(after, raw);
            // A shift by 64 on a 64-bit type is undefined in C++, so the full-width mask needs its
            // own case. For length 12 the other branch gives 0xFFF.
            const quint64 mask = length == 64 ? ~quint64(0) : (quint64(1) << length) - 1;
            QCOMPARE(signal.rawBits(after), raw & mask);
            const QList<int> positions = signal.bitPositions();
            QCOMPARE(positions.size(), length);
            quint64 fromPositions = 0;
            for (int i = 0; i < length; ++i) {
                // bitPositions lists an Intel signal from its least significant bit and a Motorola
                // signal from its most significant one. For a Motorola signal of 8 bits, index 0
                // therefore stands for signal bit 7 and index 7 for signal bit 0.
                const int signalBit = motorola ? length - 1 - i : i;
                if (payloadBit(after, positions.at(i)))
                    fromPositions |= quint64(1) << signalBit;
            }
            QCOMPARE(fromPositions, raw & mask);
            // The payload starts out random, so a write that wrongly clears or sets a neighbour
            // shows up here. With a zeroed payload a stray clear would go unnoticed.
            for (int bit = 0; bit < size * 8; ++bit) {
                if (!positions.contains(bit))
                    QCOMPARE(payloadBit(after, bit), payloadBit(before, bit));
            }
        }
    }

    // An Intel signal reads the bits from its start on, up to its length or the payload's end,
    // whatever the payload's size: none, a short one, a classic eight bytes, an FD one.
    void intelReadsTheBitsItCovers()
    {
        QRandomGenerator random(20261219);
        for (const int size : {0, 1, 3, 7, 8, 9, 12, 64}) {
            QByteArray payload(size, Qt::Uninitialized);
            for (char &byte : payload)
                byte = char(random.bounded(256));
            for (int startBit = 0; startBit <= 80; ++startBit) {
                // Lengths run from 0 to 66, past both ends of what a raw value can hold. Length 0
                // must read as 0, and lengths 65 and 66 must read like 64.
                for (int length = 0; length <= 66; ++length) {
                    quint64 expected = 0;
                    for (int i = 0; i < std::min(length, 64); ++i) {
                        const int bit = startBit + i;
                        // Bit numbers only grow, so the first one past the end finishes the signal
                        // and the remaining high bits stay 0. With one byte, start 4 and length 8,
                        // only four bits are read. The index stays below 64, which also keeps the
                        // shift below defined.
                        if (bit / 8 >= size)
                            break;
                        if (payloadBit(payload, bit))
                            expected |= quint64(1) << i;
                    }
                    const CanSignalDef signal = makeSignal(startBit, length, false);
                    QVERIFY2(signal.rawBits(payload) == expected,
                             qPrintable(QStringLiteral("size %1, start %2, length %3").arg(size).arg(startBit).arg(length)));
                }
            }
        }
    }

    void fitsBoundaries()
    {
        // 4096 bytes hold bits 0 to 32767, so start 32768 is refused however large the payload is,
        // while a single bit at 32767 fits exactly.
        QVERIFY(!makeSignal(32768, 8, false).fits(1 << 20));
        QVERIFY(makeSignal(32767, 1, false).fits(4096));
        QVERIFY(!makeSignal(0, 0, false).fits(8));
        QVERIFY(!makeSignal(0, 65, false).fits(16));
        // An ASCII signal may be longer than 64 bits, here 72 bits in nine bytes, whereas the
        // integer of 65 bits above is refused in a payload with room for it.
        QVERIFY(makeSignal(0, 72, false, false, ValueType::Ascii).fits(9));
        QVERIFY(!makeSignal(0, 64, false).fits(7));
        QVERIFY(makeSignal(0, 64, false).fits(8));
        QVERIFY(!makeSignal(-1, 8, false).fits(8));
        // Bit 32767 is the top bit of byte 4095, so a Motorola signal of 64 bits starting there
        // needs the seven bytes after it as well. Decoding it from a short payload has to give an
        // invalid value and not read out of bounds.
        const CanSignalDef far = makeSignal(32767, 64, true);
        QVERIFY(!far.fits(4096));
        QCOMPARE(far.decode(QByteArray(8, '\0')), QVariant());
    }

    void decodeShortPayloadIsInvalid()
    {
        // Decoding is stricter than rawBits: a partly covered signal gives an invalid QVariant and
        // an empty text, while rawBits returns the bits that are there.
        const CanSignalDef signal = makeSignal(0, 16, false);
        QVERIFY(!signal.decode(QByteArray(1, '\x01')).isValid());
        QCOMPARE(signal.valueText(QByteArray(1, '\x01')), QString());
    }

    void decodeKinds()
    {
        // The bytes 0A 00 are 10 in Intel order, and 10 times 0.1 is 1. The type is checked
        // separately because the result must stay a double when the factor is fractional, even if
        // the value happens to be whole.
        CanSignalDef scaled = makeSignal(0, 16, false);
        scaled.factor = 0.1;
        const QVariant value = scaled.decode(QByteArray::fromHex("0A00"));
        QCOMPARE(value.typeId(), QMetaType::Double);
        QCOMPARE(value.toDouble(), 1.0);

        // 0xFF is -1 once the sign is extended, and -1 times 2 minus 3 is -5. A whole factor and
        // offset keep the result a qint64.
        CanSignalDef whole = makeSignal(0, 8, false, true);
        whole.factor = 2;
        whole.offset = -3;
        QCOMPARE(whole.decode(QByteArray::fromHex("FF")), QVariant::fromValue<qint64>(-5));

        CanSignalDef single = makeSignal(0, 32, false, false, ValueType::Float);
        QCOMPARE(single.decode(QByteArray::fromHex("0000C03F")).toDouble(), 1.5);
        // The payload holds the double 1.5, and the offset of 1 makes it 2.5, so scaling applies
        // to floating-point signals too.
        CanSignalDef dbl = makeSignal(0, 64, false, false, ValueType::Double);
        dbl.offset = 1;
        QCOMPARE(dbl.decode(QByteArray::fromHex("000000000000F83F")).toDouble(), 2.5);

        CanSignalDef motorola64 = makeSignal(7, 64, true, true);
        QCOMPARE(motorola64.decode(QByteArray::fromHex("FFFFFFFFFFFFFFFE")), QVariant::fromValue<qint64>(-2));
    }

    void decodeAroundTwoToTheSixtyThree()
    {
        // A decoded whole number is a qint64 as long as it fits. The largest such value is 2^63 -
        // 1, and one more turns the result into a double, since the unsigned signal can hold 2^63
        // but qint64 cannot.
        const CanSignalDef signal = makeSignal(0, 64, false);
        const QVariant below = signal.decode(QByteArray::fromHex("FFFFFFFFFFFFFF7F"));
        QCOMPARE(below.typeId(), QMetaType::LongLong);
        QCOMPARE(below.toLongLong(), std::numeric_limits<qint64>::max());
        const QVariant above = signal.decode(QByteArray::fromHex("0000000000000080"));
        QCOMPARE(above.typeId(), QMetaType::Double);
        QCOMPARE(above.toDouble(), std::ldexp(1.0, 63));

        // The raw value still fits in qint64 here, but twice that does not. The limit therefore
        // applies to the scaled result, and the product must not wrap around.
        CanSignalDef overflowing = makeSignal(0, 64, false);
        overflowing.factor = 2;
        const QVariant doubled = overflowing.decode(QByteArray::fromHex("FFFFFFFFFFFFFF7F"));
        QCOMPARE(doubled.typeId(), QMetaType::Double);
    }

    void valueTableText()
    {
        // Table keys are compared with the value after sign extension. The byte 0xFF finds the
        // entry for -1 while the signal is signed, but reads as 255 and finds nothing once it is
        // unsigned. A value without an entry gives an empty text.
        CanSignalDef signal = makeSignal(0, 8, false, true);
        signal.valueTable = {{-1, QStringLiteral("Error")}, {1, QStringLiteral("On")}};
        QCOMPARE(signal.valueText(QByteArray::fromHex("FF")), QStringLiteral("Error"));
        QCOMPARE(signal.valueText(QByteArray::fromHex("01")), QStringLiteral("On"));
        QCOMPARE(signal.valueText(QByteArray::fromHex("02")), QString());
        signal.isSigned = false;
        QCOMPARE(signal.valueText(QByteArray::fromHex("FF")), QString());
    }

    void encodeTable_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("isSigned");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<quint64>("raw");
        // An empty error column means that encoding must succeed, and only then is the raw column
        // compared. In the failing rows its 0 is just a filler.
        const QString range = QStringLiteral("信号 S 的值 %1 超出范围");
        const QString invalid = QStringLiteral("信号 S 的值无效: %1");
        QTest::newRow("signed 127") << 8 << true << 1.0 << 0.0 << "127" << "" << quint64(0x7F);
        QTest::newRow("signed -128") << 8 << true << 1.0 << 0.0 << "-128" << "" << quint64(0x80);
        // Range is checked after rounding: 127.5 rounds to 128, one above the signed maximum. In
        // the same way -0.4 rounds to 0 and is accepted for an unsigned signal, while -0.5 rounds
        // to -1 and is refused.
        QTest::newRow("signed 127.5") << 8 << true << 1.0 << 0.0 << "127.5" << range.arg("127.5") << quint64(0);
        QTest::newRow("unsigned -0.4") << 8 << false << 1.0 << 0.0 << "-0.4" << "" << quint64(0);
        QTest::newRow("unsigned -0.5") << 8 << false << 1.0 << 0.0 << "-0.5" << range.arg("-0.5") << quint64(0);
        QTest::newRow("unsigned -1") << 8 << false << 1.0 << 0.0 << "-1" << range.arg("-1") << quint64(0);
        QTest::newRow("hex 0x1FF unsigned") << 8 << false << 1.0 << 0.0 << "0x1FF" << range.arg("0x1FF") << quint64(0);
        QTest::newRow("hex 0x1FF signed") << 8 << true << 1.0 << 0.0 << "0x1FF" << range.arg("0x1FF") << quint64(0);
        // Hex text is a bit pattern, not a number, so 0xFF is allowed in a signed signal of 8 bits
        // although 255 is not. Only the width limits it: 0x1FF needs nine bits and is refused for
        // both kinds.
        QTest::newRow("hex 0xFF signed") << 8 << true << 1.0 << 0.0 << "0xFF" << "" << quint64(0xFF);
        // Hex skips the scaling: with factor 0.5 and offset 10 the text 0X0a still gives raw 0x0A.
        // The prefix and the digits may be in either case.
        QTest::newRow("hex unscaled") << 8 << false << 0.5 << 10.0 << "0X0a" << "" << quint64(0x0A);
        QTest::newRow("hex alone") << 8 << false << 1.0 << 0.0 << "0x" << invalid.arg("0x") << quint64(0);
        // After the prefix only hex digits count. A blank or a sign there makes the text invalid,
        // and so do 17 digits that need more than 64 bits.
        QTest::newRow("hex blank minus") << 8 << false << 1.0 << 0.0 << "0x -1" << invalid.arg("0x -1") << quint64(0);
        QTest::newRow("hex plus") << 8 << false << 1.0 << 0.0 << "0x+1" << invalid.arg("0x+1") << quint64(0);
        QTest::newRow("hex 17 digits") << 64 << false << 1.0 << 0.0 << "0x1FFFFFFFFFFFFFFFF"
                                       << invalid.arg("0x1FFFFFFFFFFFFFFFF") << quint64(0);
        // A double cannot hold 2^64 - 1 and would round it to 2^64, so this result is only
        // possible if whole numbers are read without going through a double.
        QTest::newRow("2^64-1 exact") << 64 << false << 1.0 << 0.0 << "18446744073709551615" << ""
                                      << ~quint64(0);
        // With an offset of 1 the same text is refused, and the message shows the value in 15
        // significant digits instead of the text as typed.
        QTest::newRow("2^64-1 offset 1") << 64 << false << 1.0 << 1.0 << "18446744073709551615"
                                         << range.arg("1.84467440737096e+19") << quint64(0);
        QTest::newRow("2^63 unsigned") << 64 << false << 1.0 << 0.0 << "9223372036854775808" << ""
                                       << (quint64(1) << 63);
        QTest::newRow("2^63 signed") << 64 << true << 1.0 << 0.0 << "9223372036854775808"
                                     << range.arg("9223372036854775808") << quint64(0);
        QTest::newRow("signed 64 min") << 64 << true << 1.0 << 0.0 << "-9223372036854775808" << ""
                                       << (quint64(1) << 63);
        // Encoding reverses the scaling: -40 minus the offset of -40 gives raw 0.
        QTest::newRow("offset subtracts") << 8 << false << 1.0 << -40.0 << "-40" << "" << quint64(0);
        // Taking away the offset of -1 adds one to 2^63 - 1, which leaves the signed range. The
        // subtraction has to notice this and not wrap around to the smallest value.
        QTest::newRow("offset overflow") << 64 << true << 1.0 << -1.0 << "9223372036854775807"
                                         << range.arg("9223372036854775807") << quint64(0);
        QTest::newRow("scaled") << 16 << false << 0.25 << 0.0 << "100" << "" << quint64(400);
        // The offset of 0.5 rules out whole-number arithmetic. Doubles near 1e19 are 2048 apart,
        // so subtracting 0.5 changes nothing and the raw value is exactly 10^19, which is above
        // 2^63 and needs the unsigned range.
        QTest::newRow("double path above 2^63") << 64 << false << 1.0 << 0.5 << "1e19" << ""
                                                << quint64(10000000000000000000ull);
        // A factor of 0 cannot be divided out, so a decimal text is refused even when it equals
        // the offset. Hex still works in the next row because it does not use the factor.
        QTest::newRow("factor 0") << 8 << false << 0.0 << 5.0 << "5" << invalid.arg("5") << quint64(0);
        QTest::newRow("factor 0 hex") << 8 << false << 0.0 << 5.0 << "0x05" << "" << quint64(5);
        QTest::newRow("not a number") << 8 << false << 1.0 << 0.0 << "abc" << invalid.arg("abc") << quint64(0);
        QTest::newRow("infinite") << 8 << false << 1.0 << 0.0 << "inf" << invalid.arg("inf") << quint64(0);
        QTest::newRow("trimmed") << 8 << false << 1.0 << 0.0 << "  12  " << "" << quint64(12);
    }
    void encodeTable()
    {
        QFETCH(int, length);
        QFETCH(bool, isSigned);
        QFETCH(double, factor);
        QFETCH(double, offset);
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(quint64, raw);
        CanSignalDef signal = makeSignal(0, length, false, isSigned);
        signal.factor = factor;
        signal.offset = offset;
        // The preset text shows that a successful call leaves the message alone. Callers can thus
        // pass the same string to several calls without losing an earlier error.
        QString message = QStringLiteral("untouched");
        const auto result = signal.encode(text, &message);
        QCOMPARE(result.has_value(), error.isEmpty());
        if (result) {
            QCOMPARE(*result, raw);
            QCOMPARE(message, QStringLiteral("untouched"));
        } else {
            QCOMPARE(message, error);
        }
    }

    void encodeHexDecodesSigned()
    {
        // 0xFF is accepted as a bit pattern and comes back as -1, so a value typed in hex may be
        // shown differently after it is decoded.
        const CanSignalDef signal = makeSignal(0, 8, false, true);
        QByteArray payload(1, '\0');
        QByteArray mask(1, '\0');
        QVERIFY(signal.encode(QVariant(QStringLiteral("0xFF")), payload, mask));
        QCOMPARE(signal.decode(payload), QVariant::fromValue<qint64>(-1));
    }

    void encodeValueTable()
    {
        CanSignalDef signal = makeSignal(0, 4, false);
        // The entries cover a label used twice, a key that does not fit in four bits, and a label
        // that looks like a number.
        signal.valueTable = {{1, QStringLiteral("On")}, {2, QStringLiteral("On")}, {20, QStringLiteral("Big")},
                             {3, QStringLiteral("7")}};
        // When two entries share a label, the first one in the table wins. Labels are matched with
        // their case, so the lower-case spelling below is not found and is reported as an invalid
        // value.
        QCOMPARE(signal.encode(QStringLiteral("On")), std::optional<quint64>(1));
        QString error;
        QVERIFY(!signal.encode(QStringLiteral("on"), &error));
        QCOMPARE(error, QStringLiteral("信号 S 的值无效: on"));
        // The label exists, but its key 20 is above 15, the largest value of an unsigned signal of
        // four bits. A label does not bypass the range check.
        QVERIFY(!signal.encode(QStringLiteral("Big"), &error));
        QCOMPARE(error, QStringLiteral("信号 S 的值 Big 超出范围"));
        // A text that reads as a number is the number.
        QCOMPARE(signal.encode(QStringLiteral("7")), std::optional<quint64>(7));
        // A label maps straight to a raw value, so it can be encoded even with factor 0. Decoding
        // needs no division either: 15 times 0 plus 0 gives 0.
        signal.factor = 0;
        QCOMPARE(signal.encode(QStringLiteral("On")), std::optional<quint64>(1));
        QCOMPARE(signal.decode(QByteArray::fromHex("0F")), QVariant::fromValue<qint64>(0));
    }

    void encodeFloatAndDouble()
    {
        const CanSignalDef single = makeSignal(0, 32, false, false, ValueType::Float);
        QCOMPARE(single.encode(1.5), std::optional<quint64>(0x3FC00000));
        QString error;
        // 1e39 is a finite double but lies above the largest float, about 3.4e38. It must be
        // refused as out of range and not stored as infinity.
        QVERIFY(!single.encode(1e39, &error));
        QCOMPARE(error, QStringLiteral("信号 S 的值 1e+39 超出范围"));
        const CanSignalDef dbl = makeSignal(0, 64, false, false, ValueType::Double);
        QCOMPARE(dbl.encode(QStringLiteral("2.5")), std::optional<quint64>(0x4004000000000000ull));
        QVERIFY(!dbl.encode(std::nan(""), &error));
        QCOMPARE(error, QStringLiteral("信号 S 的值无效: nan"));
    }

    void asciiSignals()
    {
        CanSignalDef signal = makeSignal(0, 32, false, false, ValueType::Ascii);
        QByteArray payload(4, '\0');
        QByteArray mask(4, '\0');
        // Two characters go into four bytes and the rest is filled with 0xFF. The mask covers all
        // four bytes, so the padding counts as written and replaces whatever a longer text left
        // there.
        QVERIFY(signal.encode(QVariant(QStringLiteral("AB")), payload, mask));
        QCOMPARE(payload, QByteArray::fromHex("4142FFFF"));
        QCOMPARE(mask, QByteArray::fromHex("FFFFFFFF"));
        QCOMPARE(signal.decode(payload), QVariant(QStringLiteral("AB")));
        // Reading ends at the first zero byte, so the 0x43 after it is ignored. In the next case
        // the trailing blank and the 0xFF padding are dropped, which means that blanks at the end
        // of a text do not survive a round trip.
        QCOMPARE(signal.decode(QByteArray::fromHex("41420043")), QVariant(QStringLiteral("AB")));
        QCOMPARE(signal.decode(QByteArray::fromHex("414220FF")), QVariant(QStringLiteral("AB")));

        QString error;
        QByteArray untouched = payload;
        // Five characters do not fit in four bytes. The text is refused as a whole, not cut off,
        // and the payload keeps its earlier content.
        QVERIFY(!signal.encode(QVariant(QStringLiteral("ABCDE")), payload, mask, &error));
        QCOMPARE(error, QStringLiteral("ASCII 信号 S 最多可写入 4 字节"));
        QCOMPARE(payload, untouched);
        // Characters are stored as Latin-1, one byte each, so é becomes 0xE9. Characters outside
        // that range have no byte and are refused below, again without changing the payload.
        QVERIFY(signal.encode(QVariant(QStringLiteral("é")), payload, mask));
        QCOMPARE(payload, QByteArray::fromHex("E9FFFFFF"));
        QVERIFY(!signal.encode(QVariant(QStringLiteral("温度")), payload, mask, &error));
        QCOMPARE(error, QStringLiteral("信号 S 的值无效: 温度"));
        QCOMPARE(payload, QByteArray::fromHex("E9FFFFFF"));

        // The overloads that return a raw value cannot serve ASCII signals, whose text may be
        // longer than 64 bits. They refuse even a text or number that would fit, and the payload
        // overload is the one to use.
        QVERIFY(!signal.encode(QStringLiteral("1"), &error));
        QCOMPARE(error, QStringLiteral("信号 S 需要按 ASCII 字节写入"));
        QVERIFY(!signal.encode(1.0, &error));
        QCOMPARE(error, QStringLiteral("信号 S 需要按 ASCII 字节写入"));
    }

    void encodeIntoPayloadAndMask()
    {
        const CanSignalDef signal = makeSignal(12, 8, true);
        QByteArray payload = QByteArray::fromHex("000000");
        QByteArray mask = QByteArray::fromHex("000000");
        QVERIFY(signal.encode(QVariant(0xA2), payload, mask));
        QCOMPARE(signal.rawBits(payload), quint64(0xA2));
        // The mask marks exactly the bits the signal owns: bits 12 to 8 are 0x1F in byte 1, and
        // bits 23 to 21 are 0xE0 in byte 2.
        QCOMPARE(mask, QByteArray::fromHex("001FE0"));

        QString error;
        // The payload has the three bytes the signal needs, but the mask has only two. Both
        // buffers must be large enough, or the write is refused.
        QByteArray shortMask(2, '\0');
        QVERIFY(!signal.encode(QVariant(1), payload, shortMask, &error));
        QCOMPARE(error, QStringLiteral("信号 S 超出载荷长度"));

        CanSignalDef full = makeSignal(0, 64, false);
        QByteArray eight(8, '\0');
        QByteArray eightMask(8, '\0');
        QVERIFY(full.encode(QVariant(QStringLiteral("1")), eight, eightMask));
        QCOMPARE(eightMask, QByteArray(8, char(0xFF)));
    }

    void validateMessages_data()
    {
        QTest::addColumn<int>("startBit");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("motorola");
        // The value type travels through the table as an int and is cast back in the test, so the
        // column needs no metatype of its own.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("error");
        QTest::newRow("ok") << 0 << 8 << false << int(ValueType::Integer) << "";
        QTest::newRow("ascii unaligned") << 1 << 8 << false << int(ValueType::Ascii)
                                         << QStringLiteral("ASCII 信号 S 需要字节对齐，长度为 1–255 字节");
        // Alignment depends on the byte order. A Motorola signal starts at the top bit of a byte,
        // so 7 is aligned and 0 is not, while for Intel 0 is aligned.
        QTest::newRow("ascii motorola aligned") << 7 << 16 << true << int(ValueType::Ascii) << "";
        QTest::newRow("ascii motorola at 0") << 0 << 8 << true << int(ValueType::Ascii)
                                             << QStringLiteral("ASCII 信号 S 需要字节对齐，长度为 1–255 字节");
        // 2048 bits are 256 bytes, one more than the largest ASCII length.
        QTest::newRow("ascii 2048 bits") << 0 << 2048 << false << int(ValueType::Ascii)
                                         << QStringLiteral("ASCII 信号 S 需要字节对齐，长度为 1–255 字节");
        QTest::newRow("length 65") << 0 << 65 << false << int(ValueType::Integer)
                                   << QStringLiteral("信号 S 的长度必须在 1–64 位之间");
        QTest::newRow("length 0") << 0 << 0 << false << int(ValueType::Integer)
                                  << QStringLiteral("信号 S 的长度必须在 1–64 位之间");
        QTest::newRow("float 16") << 0 << 16 << false << int(ValueType::Float)
                                  << QStringLiteral("信号 S 是 float，长度必须是 32 位");
        QTest::newRow("double 32") << 0 << 32 << false << int(ValueType::Double)
                                   << QStringLiteral("信号 S 是 double，长度必须是 64 位");
        // The signal would end after bit 32775, but 4096 bytes end at bit 32767. In the next row
        // the Motorola signal starts on that last byte and runs into the bytes after it.
        QTest::newRow("beyond 4096") << 32760 << 16 << false << int(ValueType::Integer)
                                     << QStringLiteral("信号 S 的位置超出 4096 字节");
        QTest::newRow("start 32767 length 64") << 32767 << 64 << true << int(ValueType::Integer)
                                               << QStringLiteral("信号 S 的位置超出 4096 字节");
    }
    void validateMessages()
    {
        QFETCH(int, startBit);
        QFETCH(int, length);
        QFETCH(bool, motorola);
        QFETCH(int, type);
        QFETCH(QString, error);
        const CanSignalDef signal = makeSignal(startBit, length, motorola, false, ValueType(type));
        QString message;
        QCOMPARE(signal.validate(&message), error.isEmpty());
        QCOMPARE(message, error);
    }

    void initialBitsFromStartValue()
    {
        CanSignalDef signal = makeSignal(7, 8, true, true);
        // Without a start value set by the test, the initial bits are 0.
        QCOMPARE(signal.initialBits(), quint64(0));
        // -2.5 rounds away from zero to -3, which is 0xFD in eight bits. For the same reason 3.5
        // gives 4 further down.
        signal.startValue = -2.5;
        QCOMPARE(signal.initialBits(), quint64(0xFD));
        // A start value that does not fit gives 0 and is neither clamped nor wrapped. 200 is above
        // the signed maximum of 127, and 1e19 does not even fit in a qint64. There is no error to
        // check, so a caller cannot tell this from a real 0.
        signal.startValue = 200;
        QCOMPARE(signal.initialBits(), quint64(0));
        signal.startValue = 1e19;
        QCOMPARE(signal.initialBits(), quint64(0));
        signal.isSigned = false;
        signal.startValue = 3.5;
        QCOMPARE(signal.initialBits(), quint64(4));
        // The start value is still 3.5 here, but it is a number and has no meaning for text, so
        // ASCII signals start at 0.
        signal.valueType = ValueType::Ascii;
        QCOMPARE(signal.initialBits(), quint64(0));
    }

    void motorolaMsbStartTable()
    {
        // Converts the position of the least significant bit of a Motorola signal to that of its
        // most significant bit. From bit 12 the twelve bits are 12 to 15 in byte 1 and then 0 to 7
        // in byte 0, so the answer is 7.
        QCOMPARE(motorolaMsbStart(12, 12), std::optional<int>(7));
        QCOMPARE(motorolaMsbStart(21, 8), std::optional<int>(12));
        // Only bits 4 to 7 are left in byte 0 and there is no byte before it to hold the other
        // four, so the signal has no valid start.
        QCOMPARE(motorolaMsbStart(4, 8), std::optional<int>());
        QCOMPARE(motorolaMsbStart(0, 1), std::optional<int>(0));
        QCOMPARE(motorolaMsbStart(-1, 1), std::optional<int>());
        QCOMPARE(motorolaMsbStart(0, 0), std::optional<int>());
        // Walking back 2041 bits from bit 32767 would still end inside the payload, so it is the
        // length that is refused here: 255 bytes hold 2040 bits.
        QCOMPARE(motorolaMsbStart(32767, 2041), std::optional<int>());
    }

    void signalBodyParse_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("dbc");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("multiplexer");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<int>("type");
        QTest::newRow("plain") << "Speed : 0|16@1+ (0.25,0) [0|16383.75] \"km/h\" ECU1, ECU2" << true << "" << ""
                               << "ECU1, ECU2" << int(ValueType::Integer);
        QTest::newRow("ascii letter 64") << "Vin : 0|64@1a" << false << "" << "" << "" << int(ValueType::Ascii);
        // In a DBC line a length above 64 with an ordinary sign makes the signal ASCII. The same
        // body in an inline line is a length error, because text has to be marked there with the
        // letter a.
        QTest::newRow("72 plus dbc") << "Vin : 0|72@1+" << true << "" << "" << "" << int(ValueType::Ascii);
        QTest::newRow("72 plus inline") << "Vin : 0|72@1+" << false << QStringLiteral("信号 Vin 的长度必须在 1–64 位之间")
                                        << "" << "" << 0;
        // The unit string turns a signal into ASCII only in a DBC line. This body also carries a
        // minus sign, which must not leave the signal marked as signed.
        QTest::newRow("string unit dbc") << "Txt : 0|16@1- (1,0) [0|0] \"string\"" << true << "" << "" << ""
                                         << int(ValueType::Ascii);
        QTest::newRow("string unit inline") << "Txt : 0|16@1- (1,0) [0|0] \"string\"" << false << "" << "" << ""
                                            << int(ValueType::Integer);
        QTest::newRow("float") << "F : 0|32@1f" << false << "" << "" << "" << int(ValueType::Float);
        QTest::newRow("double motorola") << "D : 0|64@0d" << false << "" << "" << "" << int(ValueType::Double);
        QTest::newRow("float of 16 bits") << "F : 0|16@1f" << false << QStringLiteral("信号 F 是 float，长度必须是 32 位")
                                          << "" << "" << 0;
        QTest::newRow("multiplexed") << "Mx m1 : 8|8@1+ (1,0) [0|0] \"\" X" << true << "" << "m1" << "X"
                                     << int(ValueType::Integer);
        QTest::newRow("switch") << "Sw M : 0|8@1+" << true << "" << "M" << "" << int(ValueType::Integer);
        QTest::newRow("factor 0") << "Z : 0|8@1+ (0,1)" << false << QStringLiteral("信号 Z 的因子、偏移或范围不是数字") << ""
                                  << "" << 0;
        QTest::newRow("factor abc") << "Z : 0|8@1+ (abc,1)" << false
                                    << QStringLiteral("信号 Z 的因子、偏移或范围不是数字") << "" << "" << 0;
        QTest::newRow("min inf") << "Z : 0|8@1+ (1,0) [inf|1]" << false
                                 << QStringLiteral("信号 Z 的因子、偏移或范围不是数字") << "" << "" << 0;
        // Empty fields between the brackets are not an error and leave the defaults in place,
        // unlike a factor that is written as 0 or as a word.
        QTest::newRow("empty factor keeps default") << "Z : 0|8@1+ ( , )" << false << "" << "" << ""
                                                    << int(ValueType::Integer);
        QTest::newRow("no parentheses") << "Z : 0|8@1+" << false << "" << "" << "" << int(ValueType::Integer);
        QTest::newRow("start overflow") << "Z : 99999999999|8@1+" << false << QStringLiteral("信号格式错误") << "" << ""
                                        << 0;
        QTest::newRow("bad order") << "Z : 0|8@2+" << false << QStringLiteral("信号格式错误") << "" << "" << 0;
        QTest::newRow("no name") << ": 0|8@1+" << false << QStringLiteral("信号格式错误") << "" << "" << 0;
    }
    void signalBodyParse()
    {
        QFETCH(QString, body);
        QFETCH(bool, dbc);
        QFETCH(QString, error);
        QFETCH(QString, multiplexer);
        QFETCH(QString, rest);
        QFETCH(int, type);
        CanSignalDef out;
        // The outputs start with recognisable values. After a failure the name must still be the
        // old one, so a refused line cannot leave a half-filled signal, and after a success both x
        // strings must have been replaced, even by an empty text.
        out.name = QStringLiteral("previous");
        QString mux = QStringLiteral("x");
        QString tail = QStringLiteral("x");
        QString message;
        const bool ok = parseSignalBody(body, out, mux, tail, &message, dbc);
        QCOMPARE(message, error);
        QCOMPARE(ok, error.isEmpty());
        if (!ok) {
            QCOMPARE(out.name, QStringLiteral("previous"));
            return;
        }
        QCOMPARE(mux, multiplexer);
        QCOMPARE(tail, rest);
        QCOMPARE(int(out.valueType), type);
        if (out.valueType == ValueType::Ascii)
            QVERIFY(!out.isSigned);
    }

    void signalBodyScannerAgreesWithTheGrammar()
    {
        const QStringList bodies = signalBodyCorpus();
        int scanned = 0;
        int matching = 0;
        for (const QString &body : std::as_const(bodies)) {
            const QStringView trimmed = QStringView(body).trimmed();
            SignalBody::Groups expected;
            const bool matches = SignalBody::match(trimmed, expected);
            matching += matches ? 1 : 0;
            SignalBody::Groups groups;
            // The scanner may decline any body, which leaves the decision to the full match.
            // Declining is therefore no failure here, while accepting something the match refuses,
            // or splitting it differently, is one.
            if (!SignalBody::scan(trimmed, groups))
                continue;
            ++scanned;
            QVERIFY2(matches, qPrintable(body));
            // Counting starts at 1, so the comparison covers the captured parts and leaves out
            // entry 0.
            for (int group = 1; group < int(groups.size()); ++group)
                QVERIFY2(groups[group] == expected[group], qPrintable(body + QStringLiteral(" group ") + QString::number(group)));
        }
        // The scanner must answer the common case itself, or it saves nothing.
        QVERIFY(scanned > matching / 2);
    }

    // Spellings of numbers in signal lines: the short decimals read from the characters must give
    // the very double the general conversion gives, and every other spelling is left to it.
    void shortDecimalsReadAsTheGeneralConversion()
    {
        QStringList texts = numberSpellings();
        QRandomGenerator random(20261217);
        for (int round = 0; round < 20000; ++round) {
            QString text = random.bounded(2) ? QStringLiteral("-") : QString();
            // Gives 1 to 17 digits, on both sides of the 15 that a double can hold without loss.
            const int digits = random.bounded(1, 18);
            const int point = random.bounded(digits + 1);
            for (int d = 0; d < digits; ++d) {
                // When the chosen place is 0 or equals the number of digits, no point is written.
                // Random texts thus never start or end with one, and those forms come from the
                // fixed list instead.
                if (d == point && d > 0)
                    text += u'.';
                text += QChar(u'0' + random.bounded(10));
            }
            texts.append(text);
        }
        // Comparing the bytes is stricter than comparing doubles: it tells -0.0 from 0.0 and shows
        // a difference in the last bit, which the tolerant QCOMPARE for doubles would let through.
        const auto bits = [](double value) {
            quint64 raw = 0;
            std::memcpy(&raw, &value, sizeof raw);
            return raw;
        };
        for (const QString &text : std::as_const(texts)) {
            const std::optional<double> fast = SignalBody::shortDecimal(text);
            if (!fast)
                continue;
            bool ok = true;
            const std::optional<double> plain = PlainNumber::real(text);
            // PlainNumber answers first and Qt converts what it leaves open. The flag stays true
            // when PlainNumber answers, so the check below only catches a text that the short
            // reader accepts and Qt refuses.
            const double general = plain ? *plain : QStringView(text).toDouble(&ok);
            QVERIFY2(ok, qPrintable(text));
            QVERIFY2(bits(*fast) == bits(general), qPrintable(text));
        }
        // The spellings of ordinary files are the ones read from the characters.
        for (const QString &text : {QStringLiteral("0.25"), QStringLiteral("-10"), QStringLiteral("16383.75"),
                                    QStringLiteral("-0.0"), QStringLiteral("123456789012345")})
            QVERIFY2(SignalBody::shortDecimal(text), qPrintable(text));
    }

    // The DBC reader's own entry gives the signal, message and multiplexer flag of the general one.
    void dbcSignalReaderAgreesWithTheGeneralOne()
    {
        QStringList bodies = signalBodyCorpus();
        for (const QString &number : numberSpellings()) {
            // Each spelling is put in all four number fields at once, since arg replaces every %1.
            // The second form adds blanks around the number and a multiplexer mark.
            bodies.append(QStringLiteral("S : 0|8@1+ (%1,%1) [%1|%1] \"V\" X").arg(number));
            bodies.append(QStringLiteral("S m1 : 0|32@1- ( %1 ,1) [0| %1 ] \"ASCII\"").arg(number));
        }
        // One unit table serves all bodies, so its entries carry over from line to line. A unit
        // mixed up with that of an earlier line would show in the field comparison.
        SignalBody::UnitTable units;
        for (const QString &body : std::as_const(bodies)) {
            CanSignalDef expected;
            // Both signals start with the same old name, and their fields are compared even when
            // the line is refused, so the two readers must also agree on what they leave
            // unchanged.
            expected.name = QStringLiteral("previous");
            QString multiplexer;
            QString rest;
            QString expectedError;
            const bool expectedOk = parseSignalBody(body, expected, multiplexer, rest, &expectedError, true);
            CanSignalDef signal;
            signal.name = QStringLiteral("previous");
            bool multiplexed = false;
            QString error;
            const bool ok = SignalBody::readDbcSignal(body, signal, multiplexed, &error, units);
            QVERIFY2(ok == expectedOk, qPrintable(body));
            QVERIFY2(error == expectedError, qPrintable(body));
            // The flag is set for a multiplexed signal, marked with a small m as in m1. The switch
            // itself, marked with a capital M, must give false.
            QVERIFY2(multiplexed == multiplexer.startsWith(u'm'), qPrintable(body));
            QVERIFY2(test::signalFields(signal) == test::signalFields(expected), qPrintable(body));
        }
    }

    void engineSpeedLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("without SG_") << "7E0 EngineSpeed : 0|16@1+ (0.25,0) [0|16383.75]";
        QTest::newRow("with SG_") << "7E0 SG_ EngineSpeed : 0|16@1+ (0.25,0) [0|16383.75]";
    }
    void engineSpeedLine()
    {
        QFETCH(QString, text);
        const auto parsed = parseInlineSignals(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->size(), 1);
        const InlineSignal &entry = parsed->constFirst();
        QCOMPARE(entry.id, (CanId{0x7E0, false}));
        // Line numbers in the result count from 0, whereas the error messages count from 1.
        QCOMPARE(entry.line, 0);
        const CanSignalDef &signal = entry.signal;
        QCOMPARE(signal.name, QStringLiteral("EngineSpeed"));
        QCOMPARE(signal.startBit, 0);
        QCOMPARE(signal.length, 16);
        QVERIFY(!signal.motorola);
        QVERIFY(!signal.isSigned);
        QCOMPARE(signal.valueType, ValueType::Integer);
        QCOMPARE(signal.factor, 0.25);
        QCOMPARE(signal.offset, 0.0);
        QCOMPARE(signal.minimum, 0.0);
        QCOMPARE(signal.maximum, 16383.75);
        QVERIFY(signal.unit.isEmpty());
        QCOMPARE(inlineSignalKey(entry.id, signal.name), QStringLiteral("0x7E0.EngineSpeed"));
    }

    void inlineRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // Inline lines refuse a multiplexer mark and trailing receivers, although the body parser
        // accepts both and hands them back. The message is the same as for a malformed line.
        QTest::newRow("multiplexed") << "7E0 A m1 : 0|8@1+" << QStringLiteral("CAN 信号第 1 行: 信号格式错误");
        QTest::newRow("receivers") << "7E0 A : 0|8@1+ (1,0) [0|0] \"\" ECU" << QStringLiteral("CAN 信号第 1 行: 信号格式错误");
        QTest::newRow("no body") << "7E0" << QStringLiteral("CAN 信号第 1 行: 信号格式错误");
        QTest::newRow("bad id") << "7G0 A : 0|8@1+"
                                << QStringLiteral("CAN 信号第 1 行: CAN ID 无效: 7G0（十六进制，如 102 或 18FF50E5）");
        // The comment and the blank line are skipped but still counted, so the reported number
        // matches what the user sees in an editor.
        QTest::newRow("third line") << "# comment\n\n7E0 A : 0|8@1+ (0,0)"
                                    << QStringLiteral("CAN 信号第 3 行: 信号 A 的因子、偏移或范围不是数字");
        QTest::newRow("length 72") << "100 B : 0|72@1+" << QStringLiteral("CAN 信号第 1 行: 信号 B 的长度必须在 1–64 位之间");
    }
    void inlineRefusals()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!parseInlineSignals(text, &message));
        QCOMPARE(message, error);
    }

    void inlineLineNumbersCountEveryLine()
    {
        // Mixes both line endings, both comment marks and an indented line. The signals are on the
        // third and fifth lines, so their indexes are 2 and 4.
        const auto parsed = parseInlineSignals(QStringLiteral("// head\r\n\n  7E0 A : 0|8@1+\r\n# x\n18FF50E5 B : 8|8@1-"));
        QVERIFY(parsed);
        QCOMPARE(parsed->size(), 2);
        QCOMPARE(parsed->at(0).line, 2);
        QCOMPARE(parsed->at(1).line, 4);
        // An ID written with eight digits is read as extended, while the three digits of 7E0 give
        // a standard one.
        QCOMPARE(parsed->at(1).id, (CanId{0x18FF50E5, true}));
        // Text without any signal is valid and gives an empty list, not a missing one. Callers
        // must therefore tell an empty result from a failed parse.
        QVERIFY(parseInlineSignals(QStringLiteral("# only\n\n"))->isEmpty());
        QVERIFY(parseInlineSignals(QString())->isEmpty());
    }

    void formatRoundTrip_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("isSigned");
        // The type column holds the number of the ValueType: 0 ends the layout with a sign, and 1,
        // 2 and 3 write the letters f, d and a.
        QTest::addColumn<double>("factor");
        // 0x100 would also fit a standard ID, so the extended flag is carried by the eight digits.
        // Written as 0x100 the line would come back as a standard ID.
        QTest::newRow("extended 0x100") << 0x100u << true << "0x00000100 S : 0|8@1+ (1,0) [0|0] \"\"" << "" << 0 << false
                                        << 1.0;
        QTest::newRow("standard") << 0x7E0u << false << "0x7E0 S : 0|8@1- (0.25,-40) [0|0] \"°C\"" << "°C" << 0 << true
                                  << 0.25;
        QTest::newRow("big factor") << 0x7E0u << false << "0x7E0 S : 0|8@1+ (1e+20,-40) [0|0] \"\"" << "" << 0 << false
                                    << 1e20;
        // The quote in this unit is already escaped, and the formatter must write it as it is.
        // Escaping it again would change the unit on each round trip.
        QTest::newRow("escaped quote") << 0x7E0u << false << "0x7E0 S : 0|8@1+ (2,-40) [0|0] \"in\\\"\"" << "in\\\"" << 0
                                       << false << 2.0;
        QTest::newRow("float") << 0x123u << false << "0x123 S : 0|32@1f (0.1,-40) [0|0] \"\"" << "" << 1 << false << 0.1;
        QTest::newRow("double") << 0x123u << false << "0x123 S : 0|64@1d (1,-40) [0|0] \"\"" << "" << 2 << false << 1.0;
        QTest::newRow("ascii") << 0x123u << false << "0x123 S : 0|64@1a (1,-40) [0|0] \"\"" << "" << 3 << false << 1.0;
    }
    void formatRoundTrip()
    {
        QFETCH(uint, id);
        QFETCH(bool, extended);
        QFETCH(QString, line);
        QFETCH(QString, unit);
        QFETCH(int, type);
        QFETCH(bool, isSigned);
        QFETCH(double, factor);
        InlineSignal entry;
        entry.id = {id, extended};
        // Float and double signals only validate at 32 and 64 bits, so the length follows the
        // type. The ASCII row shares the 64.
        entry.signal = makeSignal(0, type == 0 ? 8 : type == 1 ? 32 : 64, false, isSigned, ValueType(type));
        entry.signal.factor = factor;
        // Wrapping the tag in a QByteArray compares the characters, where two char pointers would
        // only compare addresses. A changed row name would therefore also change the offset used
        // here.
        entry.signal.offset = QTest::currentDataTag() == QByteArray("extended 0x100") ? 0 : -40;
        entry.signal.unit = unit;
        const QString text = formatInlineSignal(entry);
        QCOMPARE(text, line);
        QString error;
        const auto back = parseInlineSignals(text, &error);
        QVERIFY2(back, qPrintable(error));
        const CanSignalDef &signal = back->constFirst().signal;
        QCOMPARE(back->constFirst().id, entry.id);
        QCOMPARE(signal.name, entry.signal.name);
        QCOMPARE(signal.startBit, entry.signal.startBit);
        QCOMPARE(signal.length, entry.signal.length);
        QCOMPARE(signal.motorola, entry.signal.motorola);
        QCOMPARE(signal.valueType, entry.signal.valueType);
        QCOMPARE(signal.isSigned, entry.signal.isSigned);
        QCOMPARE(signal.factor, entry.signal.factor);
        QCOMPARE(signal.offset, entry.signal.offset);
        QCOMPARE(signal.unit, entry.signal.unit);
    }

    // A unit with a bare quote or a trailing backslash is escaped so the line still loads.
    void formatEscapesUnsafeUnits()
    {
        InlineSignal entry;
        entry.id = {0x7E0, false};
        entry.signal = makeSignal(7, 8, true);
        entry.signal.unit = QStringLiteral("a\"b\\");
        const QString text = formatInlineSignal(entry);
        QCOMPARE(text, QStringLiteral("0x7E0 S : 7|8@0+ (1,0) [0|0] \"a\\\"b\\\\\""));
        const auto back = parseInlineSignals(text);
        QVERIFY(back);
        // The parser keeps the escapes in the unit, so what comes back is the escaped spelling and
        // not the original text. Formatting it once more must give the same line, which shows that
        // saving repeatedly does not add more backslashes.
        QCOMPARE(back->constFirst().signal.unit, QStringLiteral("a\\\"b\\\\"));
        InlineSignal again = back->constFirst();
        QCOMPARE(formatInlineSignal(again), text);
    }

    void assignments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pairs");
        QTest::addColumn<QString>("error");
        // Commas, semicolons and line breaks all separate pairs, and blanks around names and
        // values are dropped. Values stay text, so 0x10 is passed on as written.
        QTest::newRow("three separators") << "a=1, b=2;\nc = 0x10" << QStringList{"a", "1", "b", "2", "c", "0x10"} << "";
        // Only the first equals sign splits a pair, and the rest belongs to the value.
        QTest::newRow("value with equals") << "a=b=c" << QStringList{"a", "b=c"} << "";
        QTest::newRow("trailing comma") << "a=1," << QStringList{"a", "1"} << "";
        // Repeated names are both kept in the order they were written, so it is up to the caller
        // to decide what a second value means.
        QTest::newRow("repeated names") << "a=1,a=2" << QStringList{"a", "1", "a", "2"} << "";
        QTest::newRow("no name") << "=5" << QStringList() << QStringLiteral("CAN 命令应写成 信号=值，用逗号分隔: =5");
        // One bad pair refuses the whole command, including the valid x=1 before it. The message
        // quotes the trimmed pair that failed.
        QTest::newRow("no value") << "x=1, a= " << QStringList() << QStringLiteral("CAN 命令应写成 信号=值，用逗号分隔: a=");
        QTest::newRow("no equals") << "abc" << QStringList() << QStringLiteral("CAN 命令应写成 信号=值，用逗号分隔: abc");
        // Empty pieces are skipped after a trailing comma, but a command made only of separators
        // is an error. There is no single pair to quote then, so the message holds the whole text
        // with its blanks.
        QTest::newRow("blank") << " , ;" << QStringList() << QStringLiteral("CAN 命令应写成 信号=值，用逗号分隔:  , ;");
        QTest::newRow("empty") << "" << QStringList() << QStringLiteral("CAN 命令应写成 信号=值，用逗号分隔: ");
    }
    void assignments()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, pairs);
        QFETCH(QString, error);
        QString message;
        const auto result = parseAssignments(text, &message);
        QCOMPARE(message, error);
        QCOMPARE(result.has_value(), error.isEmpty());
        if (!result)
            return;
        QStringList flat;
        // The pairs are laid out as name, value, name, value, so one comparison checks order,
        // count and content.
        for (const auto &pair : *result)
            flat << pair.first << pair.second;
        QCOMPARE(flat, pairs);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the code that moc generates for it has to be
// included below, after the class definition. Without it the meta-object of the class would be
// undefined at link time.
TMSL_TEST_APPLESS_MAIN(TstCanSignal)
#include "tst_can_signal.moc"

/*
 * Checks the conversion between hex text and bytes in both directions, and the checksums taken
 * over such bytes. The CRCs are tested twice: against fixed values for known input, and against a
 * bit-by-bit calculation written out here. The Modbus helpers return bytes in sending order, so
 * one test ties that order to the integer hexChecksum gives.
 */
#include "core/text/hex_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

class TstHexText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parseHexReadsOperatorText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("blanks and tabs") << QStringLiteral("aa 55\t0d\n") << true << QByteArray::fromHex("AA550D");
        QTest::newRow("odd count") << QStringLiteral("F") << true << QByteArray::fromHex("0F");
        // An odd count is filled up with a zero at the very front, not in the last byte: "ABC"
        // reads as 0A BC, not AB 0C.
        QTest::newRow("three digits") << QStringLiteral("ABC") << true << QByteArray::fromHex("0ABC");
        // The "x" is no hex digit and refuses the whole text; the leading 0 is not kept as a
        // partial result.
        QTest::newRow("0x prefix") << QStringLiteral("0x12") << false << QByteArray();
        // Empty and all-blank texts are valid and give no bytes, which has_value() tells apart
        // from a refusal.
        QTest::newRow("empty") << QString() << true << QByteArray();
        QTest::newRow("all blank") << QStringLiteral("  \t") << true << QByteArray();
        // The no-break space is skipped like other blanks, even between the two digits of one
        // byte.
        QTest::newRow("no-break space") << QStringLiteral("A\u00A0B") << true << QByteArray::fromHex("AB");
    }
    void parseHexReadsOperatorText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const auto result = parseHex(text);
        QCOMPARE(result.has_value(), valid);
        if (valid)
            QCOMPARE(*result, bytes);
        // Runs for refused rows too: their expected bytes are empty, which is what parseHexOrEmpty
        // gives in place of an error.
        QCOMPARE(parseHexOrEmpty(text), bytes);
    }

    void toHexStringSpacing()
    {
        // The blank goes between bytes only, so there is none at the end and a single byte has
        // none at all.
        QCOMPARE(toHexString(QByteArray::fromHex("00FF"), true), QStringLiteral("00 FF"));
        QCOMPARE(toHexString(QByteArray::fromHex("00FF"), false), QStringLiteral("00FF"));
        QCOMPARE(toHexString(QByteArray(), true), QString());
        QCOMPARE(toHexString(QByteArray::fromHex("5A"), true), QStringLiteral("5A"));
        QCOMPARE(toHexString(QByteArray::fromHex("0A1B2C"), true), QStringLiteral("0A 1B 2C"));
    }

    void toHexStringWritesEveryByte()
    {
        QByteArray bytes;
        for (int byte = 0; byte < 256; ++byte)
            bytes.append(char(byte));
        QCOMPARE(toHexString(bytes, false), QString::fromLatin1(bytes.toHex().toUpper()));
        QCOMPARE(toHexString(bytes, true), QString::fromLatin1(bytes.toHex(' ').toUpper()));
    }

    void checksumsMatchCheckValues_data()
    {
        QTest::addColumn<int>("kind");
        // The kind travels as a plain int, which lets a row pass 9, a number that is expected to
        // give 0 like None.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("value");
        const QByteArray digits("123456789");
        // The digits' codes 0x31 to 0x39 add up to 477, or 0x1DD, and only the low byte 0xDD is
        // kept.
        QTest::newRow("sum") << int(HexChecksum::Sum) << digits << 0xDD;
        QTest::newRow("xor") << int(HexChecksum::Xor) << digits << 0x31;
        QTest::newRow("crc8") << int(HexChecksum::Crc8) << digits << 0xF4;
        QTest::newRow("crc16 modbus") << int(HexChecksum::Crc16Modbus) << digits << 0x4B37;
        QTest::newRow("crc16 ccitt") << int(HexChecksum::Crc16Ccitt) << digits << 0x29B1;
        QTest::newRow("modbus request") << int(HexChecksum::Crc16Modbus) << QByteArray::fromHex("010300000001") << 0x0A84;
        QTest::newRow("sum wraps") << int(HexChecksum::Sum) << QByteArray::fromHex("FF01") << 0x00;
        QTest::newRow("xor nibbles") << int(HexChecksum::Xor) << QByteArray::fromHex("FF0F") << 0xF0;
        QTest::newRow("sum of nothing") << int(HexChecksum::Sum) << QByteArray() << 0;
        QTest::newRow("xor of nothing") << int(HexChecksum::Xor) << QByteArray() << 0;
        QTest::newRow("crc8 of nothing") << int(HexChecksum::Crc8) << QByteArray() << 0;
        // With no bytes to process, both 16-bit CRCs return their starting register 0xFFFF, while
        // CRC-8 starts from 0.
        QTest::newRow("crc16 of nothing") << int(HexChecksum::Crc16Modbus) << QByteArray() << 0xFFFF;
        QTest::newRow("ccitt of nothing") << int(HexChecksum::Crc16Ccitt) << QByteArray() << 0xFFFF;
        QTest::newRow("none") << int(HexChecksum::None) << digits << 0;
        QTest::newRow("unknown kind") << 9 << digits << 0;
    }
    void checksumsMatchCheckValues()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(int, value);
        QCOMPARE(int(hexChecksum(HexChecksum(kind), bytes)), value);
    }

    // Every byte value after every register state: the byte-at-a-time tables against the bit loop.
    void crcsAgreeWithTheBitwiseDefinition_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("crc8") << int(HexChecksum::Crc8);
        QTest::newRow("crc16 modbus") << int(HexChecksum::Crc16Modbus);
        QTest::newRow("crc16 ccitt") << int(HexChecksum::Crc16Ccitt);
    }
    void crcsAgreeWithTheBitwiseDefinition()
    {
        QFETCH(int, kind);
        // The reference handles one input bit at a time: the bit about to leave the register is
        // compared with the incoming one, and the polynomial is applied when they differ. For
        // CRC-8 of the single byte 01, seven zero bits leave the register at 0 and the last bit
        // turns it into 0x07.
        const auto bitwise = [kind](QByteArrayView bytes) {
            quint16 crc = kind == int(HexChecksum::Crc8) ? 0 : 0xFFFF;
            for (const char byte : bytes) {
                for (int bit = 0; bit < 8; ++bit) {
                    // Modbus takes the lowest bit of a byte first and shifts right, hence the
                    // mirrored polynomial 0xA001; the other two take the highest bit first and
                    // shift left.
                    const bool in = (quint8(byte) >> (kind == int(HexChecksum::Crc16Modbus) ? bit : 7 - bit)) & 1;
                    // The register variable is 16 bits wide, so CRC-8 has to mask off what the
                    // shift pushes above bit 7.
                    if (kind == int(HexChecksum::Crc8))
                        crc = quint16((((crc >> 7) & 1) != in) ? ((crc << 1) ^ 0x07) & 0xFF : (crc << 1) & 0xFF);
                    else if (kind == int(HexChecksum::Crc16Modbus))
                        crc = ((crc & 1) != in) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
                    else
                        crc = (((crc >> 15) & 1) != in) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
                }
            }
            return int(crc);
        };
        QByteArray bytes;
        // Steps of 17 give sixteen first bytes, from 0 to 255 inclusive.
        for (int prefix = 0; prefix < 256; prefix += 17) {
            for (int value = 0; value < 256; ++value) {
                // One prefix byte, then 0 to 4 filler bytes, then the value under test, so the
                // last byte meets many different register contents.
                bytes = QByteArray(1, char(prefix)) + QByteArray(prefix % 5, char(value ^ 0x5A)) + char(value);
                QCOMPARE(int(hexChecksum(HexChecksum(kind), bytes)), bitwise(bytes));
            }
        }
    }

    void modbusCrcAndLrcBytes()
    {
        // The low byte comes first, as Modbus RTU sends it: the CRC 0x0A84 becomes 84 0A.
        QCOMPARE(modbusCrc(QByteArray::fromHex("010300000001")), QByteArray::fromHex("840A"));
        QCOMPARE(modbusCrc(QByteArray()), QByteArray::fromHex("FFFF"));
        // The LRC is the negated byte sum: 01 + 03 + 0A is 0x0E, and 0x100 - 0x0E is 0xF2.
        QCOMPARE(int(modbusLrc(QByteArray::fromHex("01030000000A"))), 0xF2);
        QCOMPARE(int(modbusLrc(QByteArray())), 0);
        const QByteArray crc = modbusCrc("123456789");
        // The casts to quint8 matter where char is signed: a byte from 0x80 up would otherwise
        // count as negative.
        QCOMPARE(int(hexChecksum(HexChecksum::Crc16Modbus, "123456789")), quint8(crc[1]) * 256 + quint8(crc[0]));
        QCOMPARE(hexChecksumSize(HexChecksum::Crc16Ccitt), 2);
        QCOMPARE(hexChecksumSize(HexChecksum::Xor), 1);
        QCOMPARE(hexChecksumSize(HexChecksum(6)), 0);
    }
};

TMSL_TEST_APPLESS_MAIN(TstHexText)
#include "tst_hex_text.moc"

/*
 * Checks how the JSON binding of a widget is validated, turned into a CAN bit field and used to
 * read a value out of a received frame. The table-driven tests hand JSON text or ids straight to
 * the prefix, signal-problem and id-matching functions and compare exact results, including the
 * full error text. The later tests take the whole path: a widget object becomes a BindingEntry,
 * and extractFromCan returns either a value or an invalid QVariant. Cases share no mutable state,
 * so they can run in any order.
 */
#include "core/logic/binding.h"
#include "core/logic/can_binding.h"

#include "tests/support/can_test_frames.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Two tests compare against this text, because a bad prefix must read the same from
// canBindingPrefix and from canSignalProblem. A change of wording there has to be matched here.
const QString kPrefixError = QStringLiteral("报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90");

// Wraps the binding in a minimal widget, since fromWidget takes the widget and not the bare
// binding. If the widget yields no entry, a default BindingEntry comes back, so the failure shows
// up in the caller's comparisons instead of as a bad dereference.
BindingEntry canEntry(const char *binding)
{
    QJsonObject widget{{QStringLiteral("type"), QStringLiteral("NumericDisplay")}};
    widget.insert(QStringLiteral("binding"), objectFromJson(binding));
    const auto entry = BindingEntry::fromWidget(widget);
    return entry.value_or(BindingEntry());
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data to fill its rows. Column names and types there must agree with the QFETCH lines, or the
// fetch fails at run time.
class TstCanBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prefixIsAtMostSixteenHexBytes_data()
    {
        QTest::addColumn<QString>("binding");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("prefix");
        // No prefix is a valid choice and gives an engaged optional holding empty bytes. A
        // disengaged optional is kept for input that is wrong.
        QTest::newRow("absent") << "{}" << true << QByteArray();
        QTest::newRow("three bytes") << R"J({"canPrefix": "62 F1 90"})J" << true << QByteArray::fromHex("62F190");
        QTest::newRow("blank") << R"J({"canPrefix": "  "})J" << true << QByteArray();
        // 32 digits make exactly 16 bytes, the longest prefix accepted; the row with 34 digits
        // makes 17 and fails.
        QTest::newRow("sixteen bytes") << R"J({"canPrefix": "00112233445566778899AABBCCDDEEFF"})J" << true
                                       << QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
        // An odd digit count is refused. QByteArray::fromHex alone would not do that, as it pads a
        // lone digit and skips characters that are not hex.
        QTest::newRow("three digits") << R"J({"canPrefix": "F1 9"})J" << false << QByteArray();
        QTest::newRow("seventeen bytes") << R"J({"canPrefix": "00112233445566778899AABBCCDDEEFF00"})J" << false
                                         << QByteArray();
        QTest::newRow("not hex") << R"J({"canPrefix": "GG"})J" << false << QByteArray();
        QTest::newRow("number") << R"J({"canPrefix": 62})J" << false << QByteArray();
        // An explicit null is an error, unlike a missing key, so the check has to look at whether
        // the key is present and not just at its text.
        QTest::newRow("null") << R"J({"canPrefix": null})J" << false << QByteArray();
    }
    void prefixIsAtMostSixteenHexBytes()
    {
        QFETCH(QString, binding);
        QFETCH(bool, valid);
        QFETCH(QByteArray, prefix);
        QString error;
        const auto result = canBindingPrefix(QJsonDocument::fromJson(binding.toUtf8()).object(), &error);
        QCOMPARE(result.has_value(), valid);
        // The optional may be read only when it holds a value. For the failing rows the prefix
        // column is a filler and is not compared.
        if (valid) {
            QCOMPARE(*result, prefix);
            QVERIFY(error.isEmpty());
        } else {
            QCOMPARE(error, kPrefixError);
        }
    }

    void signalProblemNamesFirstFault_data()
    {
        QTest::addColumn<QString>("binding");
        QTest::addColumn<QString>("problem");
        QTest::newRow("valid intel") << R"J({"canId": "102", "canBitLength": 8})J" << QString();
        QTest::newRow("valid ascii") << R"J({"canId": "7E8", "canStartBit": 8, "canBitLength": 32, "canValueType": "ASCII"})J"
                                     << QString();
        // Bit 7 is the top bit of byte 0. Motorola order continues from there towards the more
        // significant bits in the byte before, so the second bit would lie in byte -1.
        QTest::newRow("motorola lsb before byte 0")
            << R"J({"canId": "102", "canStartBit": 7, "canBitLength": 2, "canByteOrder": "Motorola LSB"})J"
            << QStringLiteral("按 Motorola LSB，起始位 7、长度 2 的信号会超出报文开头（第 0 字节之前）");
        QTest::newRow("byte order in lower case")
            << R"J({"canId": "102", "canBitLength": 8, "canByteOrder": "motorola msb"})J"
            << QStringLiteral("未知的字节序: motorola msb");
        // Start bit and length both read as 0 when absent, which is why the message says 0|0.
        QTest::newRow("missing length") << R"J({"canId": "102"})J" << QStringLiteral("信号 102 0|0 的长度必须在 1–64 位之间");
        // 8.5 is not cut down to 8: a length that is not whole reads as 0 and fails the 1–64
        // check.
        QTest::newRow("fractional length") << R"J({"canId": "102", "canBitLength": 8.5})J"
                                           << QStringLiteral("信号 102 0|0 的长度必须在 1–64 位之间");
        QTest::newRow("float with 16 bits") << R"J({"canId": "102", "canBitLength": 16, "canValueType": "float"})J"
                                            << QStringLiteral("信号 102 0|16 是 float，长度必须是 32 位");
        // The limit is 4096 * 8 = 32768 bits, and 32760 + 16 = 32776 runs past it although the
        // start bit itself is inside.
        QTest::newRow("beyond 4096 bytes") << R"J({"canId": "102", "canStartBit": 32760, "canBitLength": 16})J"
                                           << QStringLiteral("信号 102 32760|16 的位置超出 4096 字节");
        // The prefix is wrong here too, but the identifier is checked first and only one problem
        // is returned.
        QTest::newRow("bad identifier first") << R"J({"canId": "XYZ", "canPrefix": 1})J"
                                              << QStringLiteral("CAN ID 无效: XYZ（十六进制，如 102 或 18FF50E5）");
        // 258 equals 0x102, yet a JSON number is not accepted as an id. It reads as empty text, so
        // nothing follows the colon in the message.
        QTest::newRow("identifier not text") << R"J({"canId": 258, "canBitLength": 8})J"
                                             << QStringLiteral("CAN ID 无效: （十六进制，如 102 或 18FF50E5）");
        // "ABC" has an odd digit count and "x" is no byte order; the prefix fault wins.
        QTest::newRow("prefix before byte order")
            << R"J({"canId": "102", "canPrefix": "ABC", "canByteOrder": "x"})J" << kPrefixError;
    }
    void signalProblemNamesFirstFault()
    {
        QFETCH(QString, binding);
        QFETCH(QString, problem);
        QCOMPARE(canSignalProblem(QJsonDocument::fromJson(binding.toUtf8()).object()), problem);
    }

    void bitFieldReadsOrderTypeAndScaling()
    {
        // The field stores the most significant bit as its start for Motorola signals. The least
        // significant bit is 8 and the length 2, so the top bit is 9, while the name keeps the 8|2
        // that was entered.
        const auto lsb = canBitField(objectFromJson(R"J({"canId": "102", "canStartBit": 8, "canBitLength": 2,
                                               "canByteOrder": "Motorola LSB"})J"));
        QVERIFY(lsb);
        QCOMPARE(lsb->startBit, 9);
        QVERIFY(lsb->motorola);
        QCOMPARE(lsb->name, QStringLiteral("102 8|2"));

        // An MSB start bit is stored unchanged, and without a canId the name is only start and
        // length.
        const auto msb = canBitField(objectFromJson(R"J({"canStartBit": 7, "canBitLength": 16, "canByteOrder": "Motorola MSB"})J"));
        QVERIFY(msb);
        QCOMPARE(msb->startBit, 7);
        QVERIFY(msb->motorola);
        QCOMPARE(msb->name, QStringLiteral("7|16"));

        // canSigned has no effect on a float, so the flag must come out false even though the JSON
        // sets it.
        const auto floatSignal = canBitField(objectFromJson(R"J({"canId": "1", "canBitLength": 32, "canValueType": "float",
                                                      "canSigned": true, "canFactor": 0.5, "canOffset": -40})J"));
        QVERIFY(floatSignal);
        QCOMPARE(floatSignal->valueType, CanSignalDef::ValueType::Float);
        QVERIFY(!floatSignal->isSigned);
        QCOMPARE(floatSignal->factor, 0.5);
        QCOMPARE(floatSignal->offset, -40.0);

        const auto signedSignal = canBitField(objectFromJson(R"J({"canBitLength": 12, "canSigned": true, "canValueType": "int"})J"));
        QVERIFY(signedSignal);
        QCOMPARE(signedSignal->valueType, CanSignalDef::ValueType::Integer);
        QVERIFY(signedSignal->isSigned);
        QVERIFY(!signedSignal->motorola);
        QCOMPARE(signedSignal->factor, 1.0);

        // 0x18FF50E5 is above 0x7FF, the largest 11-bit id, so the signal must carry an extended
        // CanId.
        const auto signal = canSignalOf(objectFromJson(R"J({"canId": "18FF50E5", "canBitLength": 8})J"));
        QVERIFY(signal);
        QCOMPARE(signal->first, (CanId{0x18FF50E5, true}));
    }

    void identifierMatching_data()
    {
        QTest::addColumn<QString>("bound");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<int>("transportFrames");
        QTest::addColumn<bool>("isoTp");
        QTest::addColumn<bool>("matches");
        // 0x0CFE6C00 is priority 3; 0x18FE6C00 the same PGN and source at priority 6.
        QTest::newRow("same identifier") << "0CFE6C00" << 0x0CFE6C00u << true << 0 << false << true;
        // Priority sits in bits 26 to 28: 0x0C000000 is 3 << 26 and 0x18000000 is 6 << 26. It is
        // ignored once a message was reassembled from several frames, here 5.
        QTest::newRow("reassembled J1939 other priority") << "0CFE6C00" << 0x18FE6C00u << true << 5 << false << true;
        // With transportFrames at 0 the id has to be equal in full, priority included.
        QTest::newRow("single frame other priority") << "0CFE6C00" << 0x18FE6C00u << true << 0 << false << false;
        // Reassembly relaxes the priority only; the low byte, the source address, still has to
        // agree.
        QTest::newRow("reassembled other source") << "0CFE6C00" << 0x18FE6C01u << true << 5 << false << false;
        QTest::newRow("iso-tp wire frame") << "0CFE6C00" << 0x18FE6C00u << true << 0 << true << false;
        QTest::newRow("iso-tp message") << "0CFE6C00" << 0x18FE6C00u << true << 2 << true << true;
        // The number is the same, but an 11-bit id and a 29-bit id are different identifiers.
        QTest::newRow("standard against extended") << "102" << 0x102u << true << 0 << false << false;
        QTest::newRow("standard other id") << "102" << 0x103u << false << 3 << false << false;
        QTest::newRow("standard same id") << "102" << 0x102u << false << 0 << false << true;
    }
    void identifierMatching()
    {
        QFETCH(QString, bound);
        QFETCH(quint32, id);
        QFETCH(bool, extended);
        QFETCH(int, transportFrames);
        QFETCH(bool, isoTp);
        QFETCH(bool, matches);
        BindingEntry entry;
        // The optional is dereferenced directly, so the bound column must hold ids that parse.
        entry.canId = *Can::parseId(bound);
        CanFrame received;
        received.id = id;
        received.extended = extended;
        received.transportFrames = quint16(transportFrames);
        received.isoTp = isoTp;
        QCOMPARE(entry.matchesCanId(received), matches);
    }

    void extractionReadsBoundSignal()
    {
        // The start bit counts from the beginning of the frame, not from the end of the prefix.
        // Bit 24 is byte 3, so in 62 F1 90 34 12 the Intel signal is 0x1234 = 4660, and 4660 * 0.5
        // = 2330. Byte 2 belongs to neither part and may hold anything.
        const BindingEntry entry = canEntry(R"J({"parseMode": "CAN信号", "canId": "7E8", "canPrefix": "62 F1",
                                                "canStartBit": 24, "canBitLength": 16, "canFactor": 0.5})J");
        QCOMPARE(entry.parseMode, QStringLiteral("CAN信号"));
        QCOMPARE(entry.canPrefix, QByteArray::fromHex("62F1"));

        QCOMPARE(entry.extractFromCan(canFrame(0x7E8, false, "62F1903412")), QVariant(2330.0));

        // These three frames fail one condition each: the second prefix byte, the id, and the
        // length. The last has 4 bytes, or 32 bits, while the signal needs bits 24 to 39.
        QVERIFY(!entry.extractFromCan(canFrame(0x7E8, false, "62F2903412")).isValid());
        QVERIFY(!entry.extractFromCan(canFrame(0x7E9, false, "62F1903412")).isValid());
        QVERIFY(!entry.extractFromCan(canFrame(0x7E8, false, "62F19034")).isValid());

        // Id and payload would fit in the next frames; the remote or error flag alone must prevent
        // a value.
        CanFrame remote = canFrame(0x7E8, false, "62F1903412");
        remote.remote = true;
        QVERIFY(!entry.extractFromCan(remote).isValid());
        CanFrame errorFrame = canFrame(0x7E8, false, "62F1903412");
        errorFrame.error = true;
        QVERIFY(!entry.extractFromCan(errorFrame).isValid());
        // An ISO-TP frame as seen on the bus yields nothing even with a fitting payload. The same
        // bytes count once transportFrames says they are a reassembled message.
        CanFrame wire = canFrame(0x7E8, false, "62F1903412");
        wire.isoTp = true;
        QVERIFY(!entry.extractFromCan(wire).isValid());
        wire.transportFrames = 2;
        QCOMPARE(entry.extractFromCan(wire), QVariant(2330.0));

        // The CAN fields stay filled in, but another parse mode turns CAN extraction off.
        BindingEntry keyEntry = entry;
        keyEntry.parseMode = QStringLiteral("键值匹配");
        QVERIFY(!keyEntry.extractFromCan(canFrame(0x7E8, false, "62F1903412")).isValid());
    }

    void extractionKeepsIntegersAndText()
    {
        // 0xFF read as signed 8 bits is -1, and -1 * 1 + 1 = 0; read as unsigned it would give
        // 256. The expected result is an integer because factor and offset are whole.
        const BindingEntry integer = canEntry(R"J({"parseMode": "CAN信号", "canId": "100", "canStartBit": 0,
                                                  "canBitLength": 8, "canSigned": true, "canOffset": 1})J");
        QCOMPARE(integer.extractFromCan(canFrame(0x100, false, "FF")), QVariant(qint64(0)));

        // Bit 8 skips the leading 00. The three bytes 41 42 00 then give "AB", so the padding NUL
        // must not end up in the text.
        const BindingEntry text = canEntry(R"J({"parseMode": "CAN信号", "canId": "100", "canStartBit": 8,
                                               "canBitLength": 24, "canValueType": "ASCII"})J");
        QCOMPARE(text.extractFromCan(canFrame(0x100, false, "00414200")), QVariant(QStringLiteral("AB")));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included after it;
// without that the meta-object is not defined.
TMSL_TEST_APPLESS_MAIN(TstCanBinding)
#include "tst_can_binding.moc"

/*
 * Pins the text and number handling of CAN frames: parsing IDs, send texts and samples, printing
 * frames, FD length codes, bus time estimates and ID filters. Most tests are data driven: a slot
 * ending in _data fills columns, and the slot of the same name runs once per row, fetching the
 * columns by name and type. Parser results are often turned back into text through Can::idText or
 * Can::frameLine, so a change in those printers also fails the parser tests. Expected messages are
 * compared letter by letter, so rewording one means changing it here too.
 */
#include "core/can/can_frame.h"
#include "tests/support/test_main.h"

#include <QTest>

#include <thread>

using namespace tmsl;

namespace {

// %1 takes the rejected ID text after trimming, so rows build their expected message with arg().
const QString kIdMessage = QStringLiteral("CAN ID 无效: %1（十六进制，如 102 或 18FF50E5）");
const QString kFormatMessage = QStringLiteral("CAN 链路请按 ID#数据 格式输入");
const QString kClassicMessage = QStringLiteral("CAN 数据最多 8 字节，CAN FD 请用 ID##标志数据");

// Builds count two-digit bytes that count up from 00 and wrap after FF, each followed by a blank.
// hexBytes(3, "123#") gives "123#00 01 02 ", so parsers fed with it must also cope with the blank
// at the end.
QString hexBytes(int count, const QString &prefix = QString())
{
    QString text = prefix;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1 ").arg(i & 0xFF, 2, 16, QLatin1Char('0'));
    return text;
}

} // namespace

class TstCanFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultFrame()
    {
        const CanFrame frame;
        QCOMPARE(frame.id, 0u);
        // -1 marks a frame without a clock reading. It cannot collide with a real one, because
        // monotonicClockDoesNotGoBack requires readings of 0 or more.
        QCOMPARE(frame.monotonicMs, qint64(-1));
        QCOMPARE(frame.timestampMs, qint64(0));
        QCOMPARE(frame.transportFrames, quint16(0));
        QVERIFY(!frame.fd && !frame.extended && !frame.remote && !frame.error && !frame.isoTp);
        QVERIFY(frame.data.isEmpty());
    }

    void parseIdTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("value");
        QTest::addColumn<bool>("extended");
        QTest::newRow("0x7FF") << "0x7FF" << true << 0x7FFu << false;
        // One above the 11-bit maximum 0x7FF, so the value alone makes the ID extended.
        QTest::newRow("800") << "800" << true << 0x800u << true;
        // 0x123 would fit 11 bits, but eight written digits make it extended. The leading zeros
        // therefore carry meaning and must not be stripped before the kind is decided.
        QTest::newRow("00000123") << "00000123" << true << 0x123u << true;
        QTest::newRow("upper 0X and blanks") << " 0X18ff50e5 " << true << 0x18FF50E5u << true;
        QTest::newRow("0x") << "0x" << false << 0u << false;
        QTest::newRow("nine digits") << "123456789" << false << 0u << false;
        // 0x20000000 is 2 to the power of 29, the first value that no longer fits a 29-bit ID
        // whose maximum is 0x1FFFFFFF.
        QTest::newRow("above 29 bits") << "20000000" << false << 0u << false;
        QTest::newRow("not hex") << "12G" << false << 0u << false;
        QTest::newRow("empty") << "" << false << 0u << false;
        QTest::newRow("sign") << "+12" << false << 0u << false;
    }
    void parseIdTable()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(uint, value);
        QFETCH(bool, extended);
        // Primed with a marker so the success branch can show that parseId leaves the caller's
        // error text alone, rather than clearing it.
        QString error = QStringLiteral("untouched");
        const auto id = Can::parseId(text, &error);
        QCOMPARE(id.has_value(), valid);
        if (valid) {
            QCOMPARE(id->value, value);
            QCOMPARE(id->extended, extended);
            QCOMPARE(error, QStringLiteral("untouched"));
        } else {
            // The message quotes the trimmed input, not the raw text.
            QCOMPARE(error, kIdMessage.arg(text.trimmed()));
        }
        // The error pointer is optional, and leaving it out must not change the verdict.
        QVERIFY(Can::parseId(text).has_value() == valid);
    }

    // idText pads standard IDs to three digits and extended ones to eight. That width is what lets
    // parseId recover the kind: 1 as extended becomes "0x00000001" and reads back as extended,
    // while "0x001" reads back as standard.
    void idTextRoundTrips_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("text");
        QTest::newRow("standard") << 0x123u << false << "0x123";
        QTest::newRow("small standard") << 0x1u << false << "0x001";
        QTest::newRow("small extended") << 0x1u << true << "0x00000001";
        QTest::newRow("extended 0x123") << 0x123u << true << "0x00000123";
        QTest::newRow("j1939") << 0x18FF50E5u << true << "0x18FF50E5";
    }
    void idTextRoundTrips()
    {
        QFETCH(uint, value);
        QFETCH(bool, extended);
        QFETCH(QString, text);
        QCOMPARE(Can::idText(value, extended), text);
        const auto back = Can::parseId(text);
        QVERIFY(back);
        QCOMPARE(back->value, value);
        QCOMPARE(back->extended, extended);
    }

    // One # introduces classic data or a remote request, two introduce FD data that starts with a
    // flag digit. Each row fills either error or line, never both, and line is the accepted frame
    // as printed by Can::frameLine.
    void sendTextTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("padFd");
        QTest::addColumn<bool>("multiFrame");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("classic") << "123#11 22 33" << false << false << "" << "0x123 [3] 11 22 33";
        QTest::newRow("empty payload") << "18FF50E5#" << false << false << "" << "0x18FF50E5 [EXT] [0]";
        QTest::newRow("123#") << "123#" << false << false << "" << "0x123 [0]";
        QTest::newRow("fd brs") << "7E0##1 02 10 03" << false << false << "" << "0x7E0 [FD] [BRS] [3] 02 10 03";
        QTest::newRow("remote 0") << "123#R" << false << false << "" << "0x123 [RTR] [0]";
        QTest::newRow("remote 8") << "123#r 8" << false << false << "" << "0x123 [RTR] [8]";
        QTest::newRow("dots") << "123#11.22.33" << false << false << "" << "0x123 [3] 11 22 33";
        QTest::newRow("packed") << "123#112233" << false << false << "" << "0x123 [3] 11 22 33";
        // Separators are dropped before the digits are paired: "1 23 4" becomes 1234 and then the
        // bytes 12 34. Only the total number of digits has to be even.
        QTest::newRow("pairs ignore separators") << "123#1 23 4" << false << false << "" << "0x123 [2] 12 34";
        // The first digit after ## is the flag and the rest is data, so "311" is flag 3 with the
        // byte 11. Flags 1 and 3 switch the bit rate and flag 2 does not, which makes the lowest
        // bit the deciding one.
        QTest::newRow("fd flag 3") << "123##311" << false << false << "" << "0x123 [FD] [BRS] [1] 11";
        QTest::newRow("fd flag 2") << "123##2 11" << false << false << "" << "0x123 [FD] [1] 11";
        // Nine bytes is not a length an FD frame can have, so with padFd set the payload grows
        // with zero bytes to the next one, 12.
        QTest::newRow("fd padded") << "123##0 01 02 03 04 05 06 07 08 09" << true << false << ""
                                   << "0x123 [FD] [12] 01 02 03 04 05 06 07 08 09 00 00 00";
        // padFd has no effect on a classic frame, which keeps its three bytes.
        QTest::newRow("classic never padded") << "123#01 02 03" << true << false << "" << "0x123 [3] 01 02 03";
        QTest::newRow("empty") << "  " << false << false << kFormatMessage << "";
        QTest::newRow("no hash") << "123" << false << false << kFormatMessage << "";
        QTest::newRow("no id") << "#11" << false << false << kFormatMessage << "";
        QTest::newRow("bad id") << "G#11" << false << false << kIdMessage.arg("G") << "";
        QTest::newRow("odd digits") << "123#1" << false << false << kFormatMessage << "";
        // Blanks and dots separate bytes, a dash does not.
        QTest::newRow("dash") << "123#11-22" << false << false << kFormatMessage << "";
        QTest::newRow("fd without flag") << "123##" << false << false << kFormatMessage << "";
        QTest::newRow("fd bad flag") << "123##G11" << false << false << kFormatMessage << "";
        QTest::newRow("remote 9") << "123#R9" << false << false << kFormatMessage << "";
        QTest::newRow("remote sign") << "123#R+1" << false << false << kFormatMessage << "";
        // The remote length is judged by its value, not by its number of digits: 008 is 8 and
        // passes.
        QTest::newRow("remote leading zeros") << "123#R008" << false << false << "" << "0x123 [RTR] [8]";
        // A number far beyond 32 bits must be refused like 9 is, not wrap around into the range 0
        // to 8.
        QTest::newRow("remote long digits") << "123#R0999999999999999999" << false << false << kFormatMessage << "";
        QTest::newRow("nine classic bytes") << hexBytes(9, "123#") << false << false << kClassicMessage << "";
        // The 1 that ends the prefix is the flag digit, so exactly 65 data bytes follow, one over
        // the FD limit.
        QTest::newRow("65 fd bytes") << hexBytes(65, "123##1") << false << false
                                     << QStringLiteral("CAN FD 数据最多 64 字节") << "";
        // With multiFrame set, the limits of 8 and 64 bytes give way to 4096, for classic and FD
        // text alike. This is the first size refused; multiFrameFlagAllowsLongClassicText covers
        // 4096 itself.
        QTest::newRow("4097 multi-frame") << hexBytes(4097, "123#") << false << true
                                          << QStringLiteral("CAN 多帧输入最多 4096 字节") << "";
        QTest::newRow("4097 fd multi-frame") << hexBytes(4097, "123##0") << false << true
                                             << QStringLiteral("CAN 多帧输入最多 4096 字节") << "";
    }
    void sendTextTable()
    {
        QFETCH(QString, text);
        QFETCH(bool, padFd);
        QFETCH(bool, multiFrame);
        QFETCH(QString, error);
        QFETCH(QString, line);
        // Starts empty and must still be empty after a success, since accepted rows carry an empty
        // error column.
        QString message;
        const auto frame = Can::parseSendText(text, &message, padFd, multiFrame);
        QCOMPARE(message, error);
        // A frame comes back exactly when no message is set, so a failure without a message fails
        // here as well.
        QCOMPARE(frame.has_value(), error.isEmpty());
        // Comparing the printed line checks ID, flags, length and bytes in one step.
        if (frame)
            QCOMPARE(Can::frameLine(*frame), line);
    }

    // The same 100-byte text is accepted or refused by the multiFrame argument alone. The frame
    // stays classic: a long payload does not turn it into an FD frame. Passing nullptr for the
    // message also covers callers that do not want the reason.
    void multiFrameFlagAllowsLongClassicText()
    {
        const QString text = hexBytes(100, "123#");
        const auto frame = Can::parseSendText(text, nullptr, false, true);
        QVERIFY(frame);
        QCOMPARE(frame->data.size(), 100);
        QVERIFY(!frame->fd);
        QVERIFY(!Can::parseSendText(text, nullptr, false, false));
        QVERIFY(Can::parseSendText(hexBytes(4096, "123#"), nullptr, false, true));
    }

    // Fixes the exact layout of a printed frame: ID, then the tags ERR, FD, BRS, EXT, RTR and TP
    // in that order, then the length and the bytes in upper case. parseFrameSample reads such
    // lines back, so a changed layout affects it too.
    void frameLineGolden()
    {
        CanFrame fd;
        fd.id = 0x18FF50E5;
        fd.extended = true;
        fd.fd = true;
        fd.bitrateSwitch = true;
        fd.data = QByteArray::fromHex("0102");
        QCOMPARE(Can::frameLine(fd), QStringLiteral("0x18FF50E5 [FD] [BRS] [EXT] [2] 01 02"));

        CanFrame remote;
        remote.id = 0x123;
        remote.remote = true;
        // A remote frame keeps its requested length as the size of data. The line shows that size,
        // 8, but prints none of the bytes.
        remote.data = QByteArray(8, '\0');
        QCOMPARE(Can::frameLine(remote), QStringLiteral("0x123 [RTR] [8]"));

        CanFrame all;
        all.id = 0x1;
        all.error = true;
        all.fd = true;
        all.bitrateSwitch = true;
        all.extended = true;
        all.remote = true;
        // Any count of transport frames checked here, 3 or 2, prints the bare tag TP; the number
        // itself does not appear in the line.
        all.transportFrames = 3;
        QCOMPARE(Can::frameLine(all), QStringLiteral("0x00000001 [ERR] [FD] [BRS] [EXT] [RTR] [TP] [0]"));

        CanFrame transport;
        transport.id = 0x7E8;
        transport.transportFrames = 2;
        transport.data = QByteArray::fromHex("abcdef");
        QCOMPARE(Can::frameLine(transport), QStringLiteral("0x7E8 [TP] [3] AB CD EF"));
    }

    // A sample can be written in three shapes: bare hex bytes, send text with #, or a line as
    // printed by Can::frameLine. Rows with an error leave id, data and fd at fillers that are not
    // compared.
    void frameSampleTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("fd");
        const QString twelve = QStringLiteral("01 02 03 04 05 06 07 08 09 0A 0B 0C");
        // The length tag says 8 but three bytes follow, and the sample is refused instead of being
        // cut or filled up.
        QTest::newRow("declared length differs") << "0x123 [8] 11 22 33"
                                                 << QStringLiteral("样例报文的字节数与标记不符") << "" << QByteArray() << false;
        QTest::newRow("remote line") << "0x123 [RTR] [0]" << QStringLiteral("远程帧或错误帧没有可解析的数据") << ""
                                     << QByteArray() << false;
        QTest::newRow("error line") << "0x123 [ERR] [1] 00" << QStringLiteral("远程帧或错误帧没有可解析的数据") << ""
                                    << QByteArray() << false;
        // Unlike sending with padFd, a sample is not padded: 10 bytes with the FD tag is an error.
        QTest::newRow("fd length 10")
            << "0x123 [FD] [10] 01 02 03 04 05 06 07 08 09 0A"
            << QStringLiteral("CAN FD 样例长度应为 0–8、12、16、20、24、32、48 或 64 字节") << "" << QByteArray() << false;
        QTest::newRow("bare") << "11 22 33" << "" << "" << QByteArray::fromHex("112233") << false;
        // Bare bytes name no frame kind, so neither the classic limit of 8 nor the FD length steps
        // apply; only the 4096-byte limit does.
        QTest::newRow("bare twelve bytes") << twelve << "" << "" << QByteArray::fromHex(twelve.toLatin1()) << false;
        QTest::newRow("bare bad") << "11 2" << QStringLiteral("请输入完整的 HEX 字节，最多 4096 字节") << ""
                                  << QByteArray() << false;
        QTest::newRow("send text") << "18FF50E5#0102" << "" << "0x18FF50E5" << QByteArray::fromHex("0102") << false;
        QTest::newRow("send text remote") << "123#R2" << QStringLiteral("远程帧或错误帧没有可解析的数据") << ""
                                          << QByteArray() << false;
        QTest::newRow("send text bad") << "123#1" << kFormatMessage << "" << QByteArray() << false;
        QTest::newRow("send text classic 12") << QString("123#" + twelve) << kClassicMessage << "" << QByteArray() << false;
        // Joined without a blank, the text reads "123##101 02 ...": the first 1 is the flag and 01
        // is the first byte.
        QTest::newRow("send text fd 12") << QString("123##1" + twelve) << "" << "0x123" << QByteArray::fromHex(twelve.toLatin1())
                                         << true;
        QTest::newRow("send text fd 10") << "123##1 01 02 03 04 05 06 07 08 09 0A"
                                         << QStringLiteral("CAN FD 样例长度应为 0–8、12、16、20、24、32、48 或 64 字节")
                                         << "" << QByteArray() << false;
        // 70 bytes exceed what one FD frame holds, yet this send text is accepted as a sample,
        // while 10 bytes in the row above are refused.
        QTest::newRow("send text fd 70") << hexBytes(70, "123##1") << "" << "0x123"
                                         << QByteArray::fromHex(hexBytes(70).toLatin1()) << true;
        QTest::newRow("line") << "0x18FF50E5 [FD] [BRS] [EXT] [2] 01 02" << "" << "0x18FF50E5"
                              << QByteArray::fromHex("0102") << true;
        // The EXT tag decides over the written width: the three-digit 0x123 is reported as the
        // extended ID 0x00000123.
        QTest::newRow("line ext tag on small id") << "0x123 [EXT] [1] AA" << "" << "0x00000123"
                                                  << QByteArray::fromHex("AA") << false;
        QTest::newRow("line classic 12") << QString("0x123 [12] " + twelve) << kClassicMessage << "" << QByteArray() << false;
        // The TP tag lifts the single-frame limit. The same twelve bytes without it are refused in
        // the row above.
        QTest::newRow("line classic 12 transport") << QString("0x123 [TP] [12] " + twelve) << "" << "0x123"
                                                   << QByteArray::fromHex(twelve.toLatin1()) << false;
        QTest::newRow("line fd 70") << hexBytes(70, "0x123 [FD] [70] ") << QStringLiteral("CAN FD 数据最多 64 字节")
                                    << "" << QByteArray() << false;
        // TP lifts the 64-byte limit for FD lines in the same way.
        QTest::newRow("line fd 70 transport") << hexBytes(70, "0x123 [FD] [TP] [70] ") << "" << "0x123"
                                              << QByteArray::fromHex(hexBytes(70).toLatin1()) << true;
        QTest::newRow("line classic 70") << hexBytes(70, "0x123 [70] ") << "" << "0x123"
                                         << QByteArray::fromHex(hexBytes(70).toLatin1()) << false;
        QTest::newRow("line bad id") << "0xZZ [1] 00" << kIdMessage.arg("0xZZ") << "" << QByteArray() << false;
        QTest::newRow("bare too long") << hexBytes(4097) << QStringLiteral("请输入完整的 HEX 字节，最多 4096 字节") << ""
                                       << QByteArray() << false;
    }
    void frameSampleTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, id);
        QFETCH(QByteArray, data);
        QFETCH(bool, fd);
        const Can::FrameSample sample = Can::parseFrameSample(text);
        QCOMPARE(sample.error, error);
        // After an expected refusal only the message matters; the other fields of the sample are
        // left unchecked.
        if (!error.isEmpty())
            return;
        // Bare bytes have no ID, which the table writes as an empty text. Going through idText
        // compares value and kind at once.
        QCOMPARE(sample.id ? Can::idText(sample.id->value, sample.id->extended) : QString(), id);
        QCOMPARE(sample.data, data);
        QCOMPARE(sample.fd, fd);
    }

    void fdLengthsFollowTheDlcTable()
    {
        // The position in this list is the DLC and the entry is the byte count: DLC 9 stands for
        // 12 bytes, DLC 15 for 64. The loops below rely on that order.
        const QList<int> valid = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
        // Runs past both ends so that negative lengths and lengths above 64 are covered too.
        for (int n = -2; n <= 70; ++n)
            QCOMPARE(Can::isValidFdLength(n), valid.contains(n));
        for (int dlc = 0; dlc < 16; ++dlc) {
            QCOMPARE(Can::dlcToLength(dlc), valid.at(dlc));
            QCOMPARE(Can::lengthToDlc(valid.at(dlc)), dlc);
        }
        // Codes outside 0 to 15 are clamped to the nearest end instead of being reported.
        QCOMPARE(Can::dlcToLength(-1), 0);
        QCOMPARE(Can::dlcToLength(16), 64);
        // fdPaddedLength rounds up to the next valid length, 33 to 48 for example, and answers -1
        // where none exists: below 0 and above 64.
        QCOMPARE(Can::fdPaddedLength(-1), -1);
        QCOMPARE(Can::fdPaddedLength(7), 7);
        QCOMPARE(Can::fdPaddedLength(9), 12);
        QCOMPARE(Can::fdPaddedLength(33), 48);
        QCOMPARE(Can::fdPaddedLength(64), 64);
        QCOMPARE(Can::fdPaddedLength(65), -1);
        // lengthToDlc picks the smallest code that holds the length: 9 bytes need DLC 9, which is
        // 12 bytes, and 49 need DLC 15. It clamps -3 to 0 and 65 to 15, so unlike fdPaddedLength
        // it does not tell the caller that a length is out of range.
        QCOMPARE(Can::lengthToDlc(9), 9);
        QCOMPARE(Can::lengthToDlc(0), 0);
        QCOMPARE(Can::lengthToDlc(-3), 0);
        QCOMPARE(Can::lengthToDlc(49), 15);
        QCOMPARE(Can::lengthToDlc(65), 15);

        // Padding works in place: nine bytes become twelve, the new ones zero.
        QByteArray payload = QByteArray::fromHex("0102030405060708AA");
        QVERIFY(Can::padFdPayload(payload));
        QCOMPARE(payload, QByteArray::fromHex("0102030405060708AA000000"));
        QByteArray tooLong(65, 'x');
        QVERIFY(!Can::padFdPayload(tooLong));
        // A refused payload keeps its size.
        QCOMPARE(tooLong.size(), 65);
    }

    // Expected times are bit counts divided by bit rates. In the classic rows the middle term
    // equals (B - 1) / 4 rounded down: 97 / 4 gives 24 and 53 / 4 gives 13. In the FD rows A bits
    // run at the nominal rate, 34 for a standard and 57 for an extended ID, and P bits form the
    // data phase.
    void busTime_data()
    {
        QTest::addColumn<bool>("fd");
        QTest::addColumn<bool>("brs");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("data");
        QTest::addColumn<double>("seconds");
        // B = 98, bits = 98 + 24 + 13 = 135.
        QTest::newRow("classic 8 bytes") << false << false << false << false << 8 << 500000.0 << 0.0 << 0.00027;
        // B = 54, bits = 54 + 13 + 13 = 80.
        QTest::newRow("extended remote") << false << false << true << true << 8 << 250000.0 << 0.0 << 80 / 250000.0;
        // D = 160: P = 160 + 42 + 32 + 5 = 239, A = 34.
        QTest::newRow("fd brs 20 bytes") << true << true << false << false << 20 << 500000.0 << 2000000.0
                                         << 34 / 500000.0 + 239 / 2000000.0;
        // D = 128: P = 128 + 34 + 32 = 194, A = 57; without BRS the data phase runs at nominal rate.
        QTest::newRow("fd no brs 16 bytes") << true << false << true << false << 16 << 1000000.0 << 5000000.0
                                            << (57 + 194) / 1000000.0;
        // BRS is set but there is no data rate, so the data phase falls back to the nominal one
        // instead of dividing by zero: 34 + 114 = 148 bits at 500000 give 0.000296 s.
        QTest::newRow("fd brs, no data rate") << true << true << false << false << 8 << 500000.0 << 0.0
                                              << (34 + (64 + 18 + 32)) / 500000.0;
        QTest::newRow("no nominal rate") << false << false << false << false << 8 << 0.0 << 0.0 << 0.0;
    }
    void busTime()
    {
        QFETCH(bool, fd);
        QFETCH(bool, brs);
        QFETCH(bool, extended);
        QFETCH(bool, remote);
        QFETCH(int, length);
        QFETCH(double, nominal);
        QFETCH(double, data);
        QFETCH(double, seconds);
        CanFrame frame;
        frame.fd = fd;
        frame.bitrateSwitch = brs;
        frame.extended = extended;
        frame.remote = remote;
        // A remote frame gets its 8 bytes here as well, yet its row expects 80 bits in total, so
        // the payload must not be counted for it.
        frame.data = QByteArray(length, '\x55');
        // An absolute tolerance absorbs rounding in the sums of quotients; the non-zero expected
        // times are many orders of magnitude larger than 1e-12.
        QVERIFY(qAbs(Can::estimatedFrameSeconds(frame, nominal, data) - seconds) < 1e-12);
    }

    // Each condition has to give 0 by itself, so the previous one is reset before the next is set.
    // An error frame, a frame with a transport count and a negative nominal rate all cost no bus
    // time.
    void busTimeZeroCases()
    {
        CanFrame frame;
        frame.data = QByteArray(8, 0);
        frame.error = true;
        QCOMPARE(Can::estimatedFrameSeconds(frame, 500000, 0), 0.0);
        frame.error = false;
        frame.transportFrames = 1;
        QCOMPARE(Can::estimatedFrameSeconds(frame, 500000, 0), 0.0);
        frame.transportFrames = 0;
        QCOMPARE(Can::estimatedFrameSeconds(frame, -1, 0), 0.0);
    }

    void monotonicClockDoesNotGoBack()
    {
        const qint64 first = Can::monotonicMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Compared with >= since the promise is only that the clock never runs backwards, not that
        // it advances by a given amount.
        QVERIFY(Can::monotonicMs() >= first);
        QVERIFY(first >= 0);
    }

    void filterParse()
    {
        QString error;
        // Mixes a full-width comma, a semicolon and a blank to show that all of them separate
        // entries.
        const auto filter = CanFilter::parse(QStringLiteral("100-1FF，18FF50E5; 7E8"), &error);
        QVERIFY(filter);
        QVERIFY(error.isEmpty());
        // Each range holds first, last and whether it is extended. A single ID becomes a range
        // whose ends are equal.
        const QList<CanFilter::Range> expected = {{0x100, 0x1FF, false}, {0x18FF50E5, 0x18FF50E5, true}, {0x7E8, 0x7E8, false}};
        QCOMPARE(filter->ranges, expected);
        QVERIFY(filter->accepts(0x150, false));
        // The number lies within 100-1FF, but that range is standard, so an extended frame with
        // the same number is refused.
        QVERIFY(!filter->accepts(0x150, true));
        QVERIFY(filter->accepts(0x18FF50E5, true));
        QVERIFY(!filter->accepts(0x7E9, false));

        // The ends differ in kind: 7FF is standard and the eight digits of 00000900 are extended.
        // One extended end makes the whole range extended.
        const auto mixed = CanFilter::parse(QStringLiteral("7FF-00000900"));
        QVERIFY(mixed);
        QVERIFY(mixed->ranges.constFirst().extended);
    }

    void filterRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        // Reversed ends are an error and are not swapped. The message quotes the whole entry,
        // while a bad ID is quoted alone.
        QTest::newRow("reversed") << "200-100" << QStringLiteral("CAN 过滤范围无效: 200-100");
        QTest::newRow("bad last") << "100-XYZ" << kIdMessage.arg("XYZ");
        QTest::newRow("bad first") << "XYZ-100" << kIdMessage.arg("XYZ");
        // With both ends bad, the message names the second one.
        QTest::newRow("both bad name the second") << "AAG-BBG" << kIdMessage.arg("BBG");
        QTest::newRow("open end") << "100-" << kIdMessage.arg("");
    }
    void filterRefusals()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString message;
        QVERIFY(!CanFilter::parse(text, &message));
        QCOMPARE(message, error);
    }

    void emptyFilterAcceptsAll()
    {
        // Only separators, so no range results. That is a valid filter rather than an error, and
        // it lets every ID through, standard and extended.
        const auto empty = CanFilter::parse(QStringLiteral("  ,; "));
        QVERIFY(empty);
        QVERIFY(empty->ranges.isEmpty());
        QVERIFY(empty->accepts(0x123, false));
        QVERIFY(empty->accepts(0x123, true));
        const auto single = CanFilter::parse(QStringLiteral("123"));
        QVERIFY(single);
        QVERIFY(single->accepts(0x123, false));
        // As soon as one range exists, the kind counts again: 123 was written with three digits
        // and covers only the standard ID.
        QVERIFY(!single->accepts(0x123, true));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included after it.
TMSL_TEST_APPLESS_MAIN(TstCanFrame)
#include "tst_can_frame.moc"

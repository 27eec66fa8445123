/*
 * Checks the Modbus frame builders, the log of sent requests and the three reply parsers against
 * fixed bytes, random data and live libmodbus peers. A typical test notes a request in a shared
 * ModbusRequests, feeds reply bytes to a parser that holds the same log, and compares the records'
 * messages, frames and end offsets. The request has to be noted before its reply is decoded, since
 * the start address and the address keys come from it. The broad tests compare with plainReply, a
 * slow reference decoder written here. Its key order and in-place replacement therefore define
 * what the parsers must give.
 */
#include "core/protocol/modbus_frames.h"
#include "core/protocol/modbus_parser.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/hex_text.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/socat_pair.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace tmsl;

namespace {

// Turns a hex body into an RTU frame by appending its checksum, so a row that is to be refused for
// its address or length is not refused for its CRC instead. QByteArray::fromHex skips blanks,
// which lets the rows group their digits freely.
QByteArray withCrc(const char *hex)
{
    const QByteArray body = QByteArray::fromHex(hex);
    return body + modbusCrc(body);
}

// "key=value" in message order.
QStringList pairs(const Message &message)
{
    QStringList list;
    for (const auto &[key, value] : message.pairs)
        list.append(key + u'=' + value.toString());
    return list;
}

// Drops the frame and end offset of each record and keeps the messages in the order they were
// decoded.
QList<Message> messages(const QList<DecodedRecord> &records)
{
    QList<Message> list;
    for (const DecodedRecord &record : records)
        list.append(record.message);
    return list;
}


// The record of a reply written out key by key, as the header tells it: the plain form that every
// quicker way of decoding must give, key, value, type and order.
Message plainReply(int slave, int function, QByteArrayView data, const QStringList &names,
                   std::optional<ModbusRequests::Range> request)
{
    // The order of the inserts below is the expected order of the keys: slave, fc, the values by
    // index, start, then the values by address. Moving one insert changes what the parsers are
    // held to.
    Message message;
    message.insert(QStringLiteral("slave"), qint64(slave));
    message.insert(QStringLiteral("fc"), qint64(function));
    // Registers arrive high byte first: 0x12 0x34 gives 0x1234 = 4660. The casts to quint8 keep a
    // byte from 0x80 up from being widened as a negative number.
    const auto word = [&](qsizetype at) { return qint64(quint8(data[at]) << 8 | quint8(data[at + 1])); };
    // The caller's names cover the first values and the rest fall back to prefix and index: with
    // one name "t", value 0 is "t" and value 1 is "reg1". A name equal to an earlier key does not
    // add a pair, it replaces that key's value where it stands.
    const auto indexed = [&](const char *prefix, qsizetype j, qint64 value) {
        message.insert(j < names.size() ? names.at(j) : QLatin1String(prefix) + QString::number(j), value);
    };
    // The prefix follows the function that read the block, so function 23, which returns registers
    // like function 3, falls through to "hr".
    const QString area = function == 1 ? "co" : function == 2 ? "di" : function == 4 ? "ir" : "hr";
    // The values are kept for a second pass, because the address keys come behind all index keys
    // and behind start.
    QList<qint64> values;
    if (function == 3 || function == 4 || function == 23) {
        // Byte 0 is the byte count, so register j starts at 1 + 2j. The division drops an odd last
        // byte: 6 bytes of data give (6 - 1) / 2 = 2 registers.
        for (qsizetype j = 0; data.size() > 0 && j < (data.size() - 1) / 2; ++j) {
            values.append(word(1 + 2 * j));
            indexed("reg", j, values.last());
        }
        // Address keys need a request for exactly this many registers. Otherwise the index keys
        // stand alone, since the reply itself does not tell its start address.
        if (!request || request->second != values.size())
            return message;
    } else if (function == 1 || function == 2) {
        const qsizetype bytes = data.isEmpty() ? 0 : data.size() - 1;
        for (qsizetype k = 0; k < bytes * 8; ++k) {
            // Bits are packed from the lowest up: bit k sits in data byte k / 8 at position k % 8.
            // The byte 0x05 gives 1, 0, 1 and then five zeros.
            values.append((quint8(data[1 + k / 8]) >> (k % 8)) & 1);
            indexed("coil", k, values.last());
        }
        // A bit reply tells its size in whole bytes, so the request fits when its count rounds up
        // to that many: 10 bits give (10 + 7) / 8 = 2 bytes. The padding bits have already got
        // their coil keys above.
        if (!request || (qint64(request->second) + 7) / 8 != bytes)
            return message;
        // Cuts the padding off before the address keys: 10 requested of 16 received leaves 10. The
        // lower bound matters for a count of -3 with no data bytes, where (-3 + 7) / 8 = 0 passes
        // the check above and resize would otherwise get a negative size.
        values.resize(std::clamp<qsizetype>(request->second, 0, values.size()));
    } else if (function >= 128) {
        // An exception carries one code byte; with no data the code is taken as 0. The start is
        // added for any known request without looking at its count, as there are no values to
        // compare it with.
        message.insert(QStringLiteral("error"), qint64(data.isEmpty() ? 0 : quint8(data[0])));
        if (request)
            message.insert(QStringLiteral("start"), qint64(request->first));
        return message;
    } else if (function == 6 && data.size() >= 4) {
        // A write echo tells its own address, so it never takes anything from the request.
        message.insert(QStringLiteral("address"), word(0));
        message.insert(QStringLiteral("value"), word(2));
        return message;
    } else {
        return message;
    }
    // The register and bit branches return above when there is no request, so it holds a value
    // here.
    message.insert(QStringLiteral("start"), qint64(request->first));
    // The address is added up in 64 bits. If a name given by the caller equals one of these keys,
    // the earlier pair keeps its place and takes this value.
    for (qsizetype j = 0; j < values.size(); ++j)
        message.insert(area + QString::number(qint64(request->first) + j), values.at(j));
    return message;
}

// "key=type:value" in message order, so that a number of another type is told apart.
QStringList typedPairs(const Message &message)
{
    QStringList list;
    for (const auto &[key, value] : message.pairs)
        list.append(key + u'=' + QString::fromLatin1(value.metaType().name()) + u':' + value.toString());
    return list;
}

// The record equals the plain one, and its index finds every key of it at its value, and a key one
// digit longer only where the plain record has it.
void compareWithPlain(const Message &message, const Message &plain)
{
    // Size, key, type and value are compared pair by pair, and the two string lists are built only
    // after a mismatch. That keeps the equal case cheap for blocks of thousands of values while a
    // failure still shows the differing pair.
    bool same = message.size() == plain.size();
    for (qsizetype i = 0; same && i < plain.size(); ++i) {
        const auto &[key, value] = plain.pairs.at(i);
        const QVariant &got = message.pairs.at(i).second;
        same = message.keyAt(i) == key && got.metaType() == value.metaType() && got == value;
    }
    if (!same)
        QCOMPARE(typedPairs(message), typedPairs(plain));
    // A lookup goes through the message's index and not through the list compared above, so both
    // have to be checked. The longer probe catches an index that matches too loosely: "hr1" probes
    // "hr10", which may be found only if the block really reaches it.
    for (const auto &[key, value] : plain.pairs) {
        QVERIFY2(message.value(key) == value, qPrintable(key));
        QVERIFY2(message.contains(key + u'0') == plain.contains(key + u'0'), qPrintable(key));
    }
    // An empty key must not be found either. The name lists given to this comparison contain no
    // empty name, so a hit could only come from the index.
    QVERIFY(!message.contains(QString()));
}

enum class Framing { Tcp, Rtu, Ascii };

// A reply with slave 1, the function and data, as it comes over the wire in that framing.
QByteArray replyFrame(Framing framing, int function, QByteArrayView data, int transactionId)
{
    // The first argument is a length and the second the fill byte: one byte of value 1, the slave.
    // Every framing below wraps this same slave, function and data sequence.
    const QByteArray pdu = QByteArray(1, char(1)) + char(function) + data.toByteArray();
    switch (framing) {
    case Framing::Tcp: {
        // The TCP head is two bytes transaction id, two zero bytes protocol id and two bytes
        // length, high byte first. The length counts from the slave on: an exception with one code
        // byte has length 3 and a frame of 9 bytes.
        QByteArray frame(6, '\0');
        frame[0] = char(transactionId >> 8);
        frame[1] = char(transactionId);
        frame[4] = char(pdu.size() >> 8);
        frame[5] = char(pdu.size());
        return frame + pdu;
    }
    case Framing::Rtu:
        return pdu + modbusCrc(pdu);
    case Framing::Ascii:
        return modbusAsciiFrame(pdu);
    }
    return {};
}

} // namespace

// Each test builds its own parser and log, so no request or buffered byte passes from one test to
// the next. Tests with a _data function run once per row.
class TstModbusParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestFrameGoldens_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("rtu read") << buildModbusRtuFrame(1, 3, 0, 10, 10) << QByteArray::fromHex("01030000000AC5CD");
        QTest::newRow("tcp read") << buildModbusTcpFrame(1, 3, 0, 10, 10, 1)
                                  << QByteArray::fromHex("00010000000601030000000A");
        QTest::newRow("ascii read") << buildModbusAsciiFrame(1, 3, 0, 10, 10) << QByteArray(":01030000000AF2\r\n");
        // The builders take slave, function, address, value and count, and the function decides
        // which of the last two goes into the frame. A write of one register takes the value 3 and
        // ignores the count 99; the reads above take the count.
        QTest::newRow("rtu write register") << buildModbusRtuFrame(1, 6, 1, 3, 99) << QByteArray::fromHex("010600010003980B");
        QTest::newRow("ascii write register") << buildModbusAsciiFrame(1, 6, 1, 3, 99) << QByteArray(":010600010003F5\r\n");
        // With a list of values the count in the frame comes from the list: two registers give
        // count 2 and 4 data bytes, and the 77 passed in does not appear.
        QTest::newRow("rtu write registers") << buildModbusRtuFrame(0x11, 16, 1, 0, 77, {0x000A, 0x0102})
                                             << QByteArray::fromHex("1110000100020400 0A0102C6F0");
        // left(6) leaves the checksum out, so this row and the next are about the field chosen.
        // With 0xFF00 as value, function 5 sends FF00, while function 1 sends its count 8.
        QTest::newRow("coil on takes value") << buildModbusRtuFrame(1, 5, 2, 0xFF00, 0).left(6)
                                             << QByteArray::fromHex("01050002FF00");
        QTest::newRow("coil read takes count") << buildModbusRtuFrame(1, 1, 2, 0xFF00, 8).left(6)
                                               << QByteArray::fromHex("010100020008");
        // Arguments too wide for their field lose the upper bits: slave 0x101 becomes 01, function
        // 0x103 becomes 03, address 0x10000 becomes 0000, count 0x10005 becomes 0005 and
        // transaction 0x10002 becomes 0002.
        QTest::newRow("fields cut to their bits") << buildModbusTcpFrame(0x101, 0x103, 0x10000, 0, 0x10005, 0x10002).left(12)
                                                  << QByteArray::fromHex("000200000006010300000005");
    }
    void requestFrameGoldens()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(toHexString(frame), toHexString(expected));
    }

    void asciiBodyChecks_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("body"); // empty: refused
        // The check byte is the negated sum of the body: 01 + 03 + 0A = 0E, and 0x100 - 0x0E = F2.
        QTest::newRow("upper case") << QByteArray(":01030000000AF2\r\n") << QByteArray::fromHex("01030000000A");
        QTest::newRow("lower case") << QByteArray(":01030000000af2\r\n") << QByteArray::fromHex("01030000000A");
        QTest::newRow("six bytes") << QByteArray(":00\r\n\r\n").left(6) << QByteArray();
        // The shortest accepted frame: colon, one body byte, its check byte and CR LF. The body 00
        // sums to 0, so its check byte is 00 too.
        QTest::newRow("seven bytes") << QByteArray(":0000\r\n") << QByteArray::fromHex("00");
        // Colon, pairs of digits and CR LF always add up to an odd length, so one stray blank
        // makes 18 characters and is refused.
        QTest::newRow("even length") << QByteArray(":01030000000AF2 \r\n") << QByteArray();
        QTest::newRow("no CR LF") << QByteArray(":01030000000AF2\n\n") << QByteArray();
        QTest::newRow("no colon") << QByteArray(";01030000000AF2\r\n") << QByteArray();
        QTest::newRow("wrong LRC") << QByteArray(":01030000000AF3\r\n") << QByteArray();
        QTest::newRow("not hex") << QByteArray(":0103000G000AF2\r\n") << QByteArray();
    }
    void asciiBodyChecks()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, body);
        const auto result = modbusAsciiBody(frame);
        QCOMPARE(result.has_value(), !body.isEmpty());
        if (result)
            QCOMPARE(*result, body);
    }

    void asciiRoundTrip()
    {
        // The fixed seed gives the same 500 bodies on each run, so a failure can be repeated.
        // Lengths run from 1 to 59, as the upper bound of bounded is not included.
        QRandomGenerator random(31);
        for (int round = 0; round < 500; ++round) {
            QByteArray bytes(random.bounded(1, 60), Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(random.bounded(256));
            QCOMPARE(modbusAsciiBody(modbusAsciiFrame(bytes)), std::optional<QByteArray>(bytes));
        }
    }

    void rtuReplyPairsWithItsRequest()
    {
        auto log = std::make_shared<ModbusRequests>();
        // The request reads 2 registers from address 0x0064 = 100, which is where start=100 and
        // the keys hr100 and hr101 below come from.
        log->noteFrame(QByteArray::fromHex("0103006400 0285D4"), u"modbus");
        ModbusRtuParser parser({}, log);
        const QByteArray reply = QByteArray::fromHex("010304000A000B9BF6");
        const auto records = parser.decodeRecords(reply);
        QCOMPARE(records.size(), 1);
        QCOMPARE(pairs(records.first().message),
                 (QStringList{"slave=1", "fc=3", "reg0=10", "reg1=11", "start=100", "hr100=10", "hr101=11"}));
        QCOMPARE(records.first().frame, reply);
        QCOMPARE(records.first().end, reply.size());
        // The values have to be stored as 64-bit integers; comparing them as text would not notice
        // another number type.
        QCOMPARE(records.first().message.value("hr100").metaType(), QMetaType::fromType<qlonglong>());
        // RTU replies carry no transaction id, so a parser pairs a request with one reply. The
        // same bytes decoded again have no start and no address keys.
        QCOMPARE(pairs(messages(parser.decodeRecords(reply)).first()), (QStringList{"slave=1", "fc=3", "reg0=10", "reg1=11"}));

        ModbusRtuParser named({"temp", "hum"}, log);
        QCOMPARE(pairs(messages(named.decodeRecords(reply)).first()),
                 (QStringList{"slave=1", "fc=3", "temp=10", "hum=11", "start=100", "hr100=10", "hr101=11"}));
    }

    void replyDecoding_data()
    {
        QTest::addColumn<QByteArray>("request"); // noted as RTU first, when not empty
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("keys");
        // The request is for 10 coils from 20. The byte 05 sets coils 0 and 2, the byte 03 sets
        // coils 8 and 9. All 16 bits get a coil key, but the address keys stop at co29.
        QTest::newRow("10 coils in 2 bytes")
            << withCrc("01010014000A") << withCrc("0101020503")
            << QStringList{"slave=1", "fc=1", "coil0=1", "coil1=0", "coil2=1", "coil3=0", "coil4=0", "coil5=0", "coil6=0",
                           "coil7=0", "coil8=1", "coil9=1", "coil10=0", "coil11=0", "coil12=0", "coil13=0", "coil14=0",
                           "coil15=0", "start=20", "co20=1", "co21=0", "co22=1", "co23=0", "co24=0", "co25=0", "co26=0",
                           "co27=0", "co28=1", "co29=1"};
        // The exception's function is 0x83 = 131, the requested function 3 with the top bit set.
        // It still pairs with that request and takes its start.
        QTest::newRow("exception") << QByteArray::fromHex("010300640002 85D4") << QByteArray::fromHex("018302C0F1")
                                   << QStringList{"slave=1", "fc=131", "error=2", "start=100"};
        // Three registers were requested and two came, so the reply is decoded without start or ir
        // keys: addresses from a request that does not fit would be wrong.
        QTest::newRow("count does not fit") << withCrc("010400000003") << withCrc("010404000100 02")
                                            << QStringList{"slave=1", "fc=4", "reg0=1", "reg1=2"};
        QTest::newRow("input registers") << withCrc("010400070001") << withCrc("0104020102")
                                         << QStringList{"slave=1", "fc=4", "reg0=258", "start=7", "ir7=258"};
        QTest::newRow("discrete inputs") << withCrc("010200000003") << withCrc("01020106")
                                         << QStringList{"slave=1", "fc=2", "coil0=0", "coil1=1", "coil2=1", "coil3=0",
                                                        "coil4=0", "coil5=0", "coil6=0", "coil7=0", "start=0", "di0=0",
                                                        "di1=1", "di2=1"};
        QTest::newRow("write echo") << QByteArray() << withCrc("01060001 0003") << QStringList{"slave=1", "fc=6", "address=1", "value=3"};
        QTest::newRow("status") << QByteArray() << withCrc("010755") << QStringList{"slave=1", "fc=7", "status=85"};
        QTest::newRow("diagnostics") << QByteArray() << withCrc("010800001234")
                                     << QStringList{"slave=1", "fc=8", "subfunction=0", "data=4660"};
        // The byte count 4 covers the id 0A, the run byte FF, told as 1, and two more bytes that
        // are kept as hex text.
        QTest::newRow("report id") << QByteArray() << withCrc("011104 0AFF0102")
                                   << QStringList{"slave=1", "fc=17", "id=10", "run=1", "extra=0102"};
        QTest::newRow("mask write") << QByteArray() << withCrc("01160004 00F20025")
                                    << QStringList{"slave=1", "fc=22", "address=4", "andMask=242", "orMask=37"};
        // A request of function 23 holds a read block and a write block. The address keys follow
        // the read block, start 10 and count 1, and not the write block at 0.
        QTest::newRow("read-write registers") << withCrc("0117000A0001 0000000102FFFF") << withCrc("0117020009")
                                              << QStringList{"slave=1", "fc=23", "reg0=9", "start=10", "hr10=9"};
    }
    void replyDecoding()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, keys);
        auto log = std::make_shared<ModbusRequests>();
        if (!request.isEmpty())
            log->noteFrame(request, u"modbus");
        ModbusRtuParser parser({}, log);
        const auto records = parser.decodeRecords(reply);
        QCOMPARE(records.size(), 1);
        QCOMPARE(pairs(records.first().message), keys);
    }

    // Replies of one block share their keys; each keeps its own values, and a name that equals
    // another key still has its value replaced in place.
    void repliesOfOneBlockKeepTheirValues_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QStringList>("keys"); // of the second reply
        QTest::newRow("ten registers")
            << QStringList{"t"} << withCrc("01030064000A") << withCrc("010314 0001000200030004000500060007000800090010")
            << withCrc("010314 0011001200130014001500160017001800190020")
            << QStringList{"slave=1", "fc=3",    "t=17",    "reg1=18", "reg2=19", "reg3=20",  "reg4=21",  "reg5=22",
                           "reg6=23", "reg7=24", "reg8=25", "reg9=32", "start=100", "hr100=17", "hr101=18", "hr102=19",
                           "hr103=20", "hr104=21", "hr105=22", "hr106=23", "hr107=24", "hr108=25", "hr109=32"};
        // Register 0 is named "hr101" and gets 5. The address key of register 1 is hr101 as well,
        // so its value 6 replaces the 5 in the third place and no second hr101 follows hr100.
        QTest::newRow("name equal to an address key")
            << QStringList{"hr101"} << withCrc("010300640002") << withCrc("010304 00010002") << withCrc("010304 00050006")
            << QStringList{"slave=1", "fc=3", "hr101=6", "reg1=6", "start=100", "hr100=5"};
        // The coil name "slave" overwrites the slave number at the front. The second reply's byte
        // 02 has bit 0 clear, hence slave=0 although the slave is 1.
        QTest::newRow("name equal to slave")
            << QStringList{"slave"} << withCrc("010100000003") << withCrc("01010105") << withCrc("01010102")
            << QStringList{"slave=0", "fc=1", "coil1=1", "coil2=0", "coil3=0", "coil4=0", "coil5=0", "coil6=0",
                           "coil7=0", "start=0", "co0=0", "co1=1", "co2=0"};
    }
    void repliesOfOneBlockKeepTheirValues()
    {
        QFETCH(QStringList, names);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(QStringList, keys);
        auto log = std::make_shared<ModbusRequests>();
        ModbusRtuParser parser(names, log);
        // The request is noted once before each reply, because one note serves one RTU reply.
        log->noteFrame(request, u"modbus");
        const QList<DecodedRecord> firstRecords = parser.decodeRecords(first);
        log->noteFrame(request, u"modbus");
        const QList<DecodedRecord> secondRecords = parser.decodeRecords(second);
        QCOMPARE(firstRecords.size(), 1);
        QCOMPARE(secondRecords.size(), 1);
        const Message &message = secondRecords.first().message;
        QCOMPARE(pairs(message), keys);
        // Looks each key up through the index too, which must give this reply's values although
        // the first reply of the block had the same keys.
        for (const auto &[key, value] : message.pairs)
            QCOMPARE(message.value(key), value);
        QVERIFY(!message.contains(QStringLiteral("reg0")) || names.isEmpty());
        // The first reply is untouched by the second and by an insert into a copy of it.
        Message copy = firstRecords.first().message;
        // The insert replaces an existing key in a copy. The checks below read the original again,
        // where start must still be the address in bytes 2 and 3 of the request, for example
        // 0x0064 = 100.
        copy.insert(QStringLiteral("start"), qint64(-1));
        QCOMPARE(copy.value(QStringLiteral("start")), QVariant(qint64(-1)));
        QCOMPARE_NE(pairs(firstRecords.first().message), keys);
        QCOMPARE(firstRecords.first().message.value(QStringLiteral("start")), QVariant(qint64(request.mid(2, 2).toHex().toInt(nullptr, 16))));
    }

    // Callers other than the parsers may hand over more values than one framed reply carries.
    void modbusResponseNamesValuesBeyondOneReply()
    {
        // One count byte and 130 registers, five more than the 125 of a full read. Only the low
        // byte of the last one is set, so reg129 is 7 only if the names and offsets hold up to the
        // end. The count byte stays 0, so the number of values has to come from the data's size.
        QByteArray registers(1 + 2 * 130, '\0');
        registers[1 + 2 * 129 + 1] = 7;
        Message message = modbusResponse(1, 3, registers, {QStringLiteral("first")}, std::nullopt);
        QCOMPARE(message.size(), 2 + 130);
        QCOMPARE(message.keyAt(2), QStringLiteral("first"));
        QCOMPARE(message.keyAt(3), QStringLiteral("reg1"));
        QCOMPARE(message.value(QStringLiteral("reg129")), QVariant(qint64(7)));

        // 251 data bytes are 2008 coils. Bit 7 of the last byte is coil 251 * 8 - 1 = 2007, and
        // the requested count of 2008 fits, so it must appear under both its index and its
        // address.
        QByteArray coils(1 + 251, '\0');
        coils[251] = char(0x80);
        message = modbusResponse(1, 1, coils, {}, ModbusRequests::Range{0, 2008});
        QCOMPARE(message.value(QStringLiteral("coil2007")), QVariant(qint64(1)));
        QCOMPARE(message.value(QStringLiteral("co2007")), QVariant(qint64(1)));
        QVERIFY(!message.contains(QStringLiteral("coil2008")));
    }

    void rtuStreamHandling()
    {
        // A parser without a log still decodes; it just has no request to pair with.
        ModbusRtuParser parser({}, nullptr);
        const QByteArray reply = QByteArray::fromHex("010304000A000B9BF6");
        auto records = parser.decodeRecords(QByteArray::fromHex("FF") + reply);
        QCOMPARE(records.size(), 1);
        // The end counts bytes of the read that completed the frame: one noise byte and 9 frame
        // bytes give 10.
        QCOMPARE(records.first().end, 10);
        QVERIFY(parser.decodeRecords(reply.left(4)).isEmpty());
        // The first 4 bytes came with the earlier read, so the frame ends 5 bytes into this one,
        // yet the record holds all 9 bytes. The extra 01 may begin another frame and stays
        // buffered.
        records = parser.decodeRecords(reply.mid(4) + QByteArray::fromHex("01"));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().end, 5);
        QCOMPARE(records.first().frame, reply);
        QCOMPARE(parser.bufferedSize(), 1);
        parser.reset();
        QCOMPARE(parser.bufferedSize(), 0);

        // An incomplete head is noise once a whole reply lies behind it.
        records = parser.decodeRecords(QByteArray::fromHex("0103FA") + reply);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().frame, reply);
        QCOMPARE(parser.bufferedSize(), 0);

        // Broadcast and reserved addresses never decode.
        for (const char *body : {"000304000A000B", "F80304000A000B", "FF0304000A000B"})
            QVERIFY(parser.decodeRecords(withCrc(body)).isEmpty());
        // The last checksum byte is off by one, so the frame must give no record.
        QVERIFY(parser.decodeRecords(QByteArray::fromHex("010304000A000B9BF7")).isEmpty());
        parser.reset();
        // 01037A announces a frame of 3 + 122 + 2 = 127 bytes that never checks out. The loop
        // feeds 300 bytes in all, more than the bound of 258, so a buffer that only grew would
        // fail before the end.
        for (int i = 0; i < 100; ++i) {
            parser.decodeRecords(QByteArray::fromHex("01037A"));
            QVERIFY(parser.bufferedSize() < 255 + 3);
        }
    }

    void rtuFrameLengths_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("length");
        // The lengths include the checksum. -1 means that too few bytes are there to tell, 0 that
        // no reply can begin here. The parser has to keep the two apart: one waits for more, the
        // other moves on.
        QTest::newRow("too short") << QByteArray::fromHex("0103") << -1;
        QTest::newRow("slave 0") << QByteArray::fromHex("000304") << 0;
        QTest::newRow("slave 248") << QByteArray::fromHex("F80304") << 0;
        QTest::newRow("odd register bytes") << QByteArray::fromHex("010303") << 0;
        QTest::newRow("no register bytes") << QByteArray::fromHex("010300") << 0;
        // 0xFA = 250 bytes are 125 registers, and 3 + 250 + 2 = 255. The next row announces 252
        // bytes and is refused.
        QTest::newRow("registers") << QByteArray::fromHex("0103FA") << 255;
        QTest::newRow("too many registers") << QByteArray::fromHex("0103FC") << 0;
        // Coils may fill an odd number of bytes, unlike registers: 3 + 3 + 2 = 8.
        QTest::newRow("coils odd count") << QByteArray::fromHex("010103") << 8;
        QTest::newRow("write") << QByteArray::fromHex("011000") << 8;
        QTest::newRow("status") << QByteArray::fromHex("010700") << 5;
        QTest::newRow("mask write") << QByteArray::fromHex("011600") << 10;
        QTest::newRow("exception 8F") << QByteArray::fromHex("018F02") << 5;
        // An exception counts only for a known function: 0x89 is function 9, which the row below
        // refuses as well, while 0x8F is function 15.
        QTest::newRow("exception 89 unknown") << QByteArray::fromHex("018902") << 0;
        QTest::newRow("function 9") << QByteArray::fromHex("010900") << 0;
    }
    void rtuFrameLengths()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, length);
        QCOMPARE(ModbusRtuParser::frameLength(bytes, 0), length);
    }

    void tcpReplies()
    {
        auto log = std::make_shared<ModbusRequests>();
        log->noteFrame(buildModbusTcpFrame(1, 3, 100, 2, 2, 1), u"modbus_tcp");
        log->noteFrame(buildModbusTcpFrame(1, 3, 200, 1, 1, 2), u"modbus_tcp");
        ModbusTcpParser parser({}, log);
        const QByteArray first = QByteArray::fromHex("00010000000701030400050006");
        const QByteArray second = QByteArray::fromHex("000200000005010302002A");
        // This read ends 5 bytes into the second frame. The first frame ends at 14, one noise byte
        // and 13 frame bytes.
        auto records = parser.decodeRecords(QByteArray::fromHex("FF") + first + second.left(5));
        QCOMPARE(records.size(), 1);
        QCOMPARE(pairs(records.first().message),
                 (QStringList{"slave=1", "fc=3", "reg0=5", "reg1=6", "start=100", "hr100=5", "hr101=6"}));
        QCOMPARE(records.first().frame, first);
        QCOMPARE(records.first().end, 14);
        // The request expires while half its reply is buffered. The completed frame then gives no
        // record, but its bytes must still leave the buffer.
        log->expireRequest(buildModbusTcpFrame(1, 3, 200, 1, 1, 2), u"modbus_tcp");
        QVERIFY(parser.decodeRecords(second.mid(5)).isEmpty());
        QCOMPARE(parser.bufferedSize(), 0);
        // Pairing over TCP is not one-shot.
        QCOMPARE(parser.decodeRecords(first).first().message.value("start"), QVariant(qint64(100)));
        // The protocol id must be 0. The rows below show the length as 6 bytes of head plus the
        // length field, 6 + 3 = 9, and refuse a field of 8 where a byte count of 4 allows 3 + 4 =
        // 7.
        QCOMPARE(ModbusTcpParser::frameLength(QByteArray::fromHex("000100010007010304")), 0);
        QCOMPARE(ModbusTcpParser::frameLength(QByteArray::fromHex("000100000003018302")), 9);
        QCOMPARE(ModbusTcpParser::frameLength(QByteArray::fromHex("00010000000601060001")), 12);
        QCOMPARE(ModbusTcpParser::frameLength(QByteArray::fromHex("00010000000801030400")), 0);
    }

    void tcpRepliesOfOneReadComeInOrderWithTheirBytes_data()
    {
        QTest::addColumn<int>("splitAt");
        // Where the second read begins, counted from the start of the three replies; 0: one read.
        QTest::newRow("all in one read") << 0;
        // The replies are 13, 11 and 11 bytes long and end at 13, 24 and 35. Offset 28 is thus 4
        // bytes into the third one, 32 is 8 bytes into it, and 16 is 3 bytes into the second.
        QTest::newRow("the last split in its head") << 28;
        QTest::newRow("the last split in its body") << 32;
        QTest::newRow("the second split") << 16;
    }
    void tcpRepliesOfOneReadComeInOrderWithTheirBytes()
    {
        QFETCH(int, splitAt);
        auto log = std::make_shared<ModbusRequests>();
        log->noteFrame(buildModbusTcpFrame(1, 3, 100, 2, 2, 1), u"modbus_tcp");
        log->noteFrame(buildModbusTcpFrame(1, 3, 200, 1, 1, 2), u"modbus_tcp");
        log->noteFrame(buildModbusTcpFrame(1, 3, 300, 1, 1, 3), u"modbus_tcp");
        ModbusTcpParser parser({}, log);
        const QList<QByteArray> replies{QByteArray::fromHex("00010000000701030400050006"),
                                        QByteArray::fromHex("000200000005010302002A"),
                                        QByteArray::fromHex("000300000005010302002B")};
        const QByteArray all = replies.at(0) + replies.at(1) + replies.at(2);
        QList<DecodedRecord> records = parser.decodeRecords(splitAt ? all.left(splitAt) : all);
        const qsizetype firstRead = records.size();
        for (const DecodedRecord &record : std::as_const(records))
            QVERIFY(record.end <= (splitAt ? splitAt : all.size()));
        if (splitAt)
            records += parser.decodeRecords(all.mid(splitAt));
        QCOMPARE(records.size(), 3);
        // The first read completes three replies when unsplit, one when the split lies before 24,
        // the end of the second reply, and two otherwise.
        QCOMPARE(firstRead, splitAt == 0 ? 3 : splitAt < 24 ? 1 : 2);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(records.at(i).frame, replies.at(i));
        QCOMPARE(pairs(records.at(0).message),
                 (QStringList{"slave=1", "fc=3", "reg0=5", "reg1=6", "start=100", "hr100=5", "hr101=6"}));
        QCOMPARE(records.at(1).message.value("hr200"), QVariant(qint64(42)));
        QCOMPARE(records.at(2).message.value("hr300"), QVariant(qint64(43)));
        // Each record ends where its frame ends within the read that completed it.
        if (splitAt == 0)
            QCOMPARE((QList<qint64>{records.at(0).end, records.at(1).end, records.at(2).end}), (QList<qint64>{13, 24, 35}));
        // For a split at 28 the last record ends at 35 - 28 = 7 in the second read.
        QCOMPARE(records.constLast().end, splitAt ? all.size() - splitAt : all.size());
        QCOMPARE(parser.bufferedSize(), 0);
    }

    void tcpRecordsOfOneReadFindEveryKey_data()
    {
        QTest::addColumn<int>("splitAt");
        QTest::newRow("one read") << 0;
        // The first two replies take 15 + 9 = 24 bytes, so offset 30 cuts the coil reply right
        // behind its 6-byte head.
        QTest::newRow("the coil reply split") << 30;
    }
    void tcpRecordsOfOneReadFindEveryKey()
    {
        // Replies of several shapes in one read: each record is the message modbusResponse makes
        // of it, and finds every one of its keys, and no other, through its index.
        QFETCH(int, splitAt);
        auto log = std::make_shared<ModbusRequests>();
        log->noteFrame(buildModbusTcpFrame(1, 3, 100, 3, 3, 1), u"modbus_tcp");
        log->noteFrame(buildModbusTcpFrame(1, 3, 7, 1, 1, 2), u"modbus_tcp");
        log->noteFrame(buildModbusTcpFrame(1, 1, 20, 10, 10, 3), u"modbus_tcp");
        log->noteFrame(buildModbusTcpFrame(1, 6, 5, 0x1234, 1, 4), u"modbus_tcp");
        ModbusTcpParser parser({}, log);
        const QList<QByteArray> replies{QByteArray::fromHex("000100000009010306000100020003"),
                                        QByteArray::fromHex("000200000003018302"),
                                        QByteArray::fromHex("0003000000050101024D01"),
                                        QByteArray::fromHex("000400000006010600051234")};
        const QByteArray all = replies.join();
        QList<DecodedRecord> records = parser.decodeRecords(splitAt ? all.left(splitAt) : all);
        if (splitAt)
            records += parser.decodeRecords(all.mid(splitAt));
        QCOMPARE(records.size(), replies.size());
        // The ranges repeat the noted requests by position. The write echo gets none although its
        // request was noted, as its address comes from the reply itself.
        const QList<std::optional<ModbusRequests::Range>> ranges{ModbusRequests::Range{100, 3},
                                                                 ModbusRequests::Range{7, 1},
                                                                 ModbusRequests::Range{20, 10}, std::nullopt};
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QByteArray &reply = replies.at(i);
            // Byte 7 of a TCP frame is the function, behind the 6-byte head and the slave, and the
            // data starts at byte 8.
            const Message expected =
                modbusResponse(1, quint8(reply.at(7)), QByteArrayView(reply).sliced(8), {}, ranges.at(i));
            const Message &message = records.at(i).message;
            QCOMPARE(pairs(message), pairs(expected));
            QCOMPARE(records.at(i).frame, reply);
            for (const auto &[key, value] : expected.pairs) {
                QVERIFY2(message.contains(key), qPrintable(key));
                QCOMPARE(message.value(key), value);
            }
            // hr99 lies just before the first block and co30 just behind the coils 20 to 29, so an
            // address off by one would show up here.
            QVERIFY(!message.contains(QStringLiteral("hr99")));
            QVERIFY(!message.contains(QStringLiteral("co30")));
        }
        // Coil 20 is bit 0 of 4D, which is set. Coil 29 is bit 1 of the second byte 01, which is
        // clear.
        QCOMPARE(records.at(2).message.value("co20"), QVariant(qint64(1)));
        QCOMPARE(records.at(2).message.value("co29"), QVariant(qint64(0)));
        QCOMPARE(parser.bufferedSize(), 0);
    }

    // Every reply a parser decodes is the plain record of it: first and repeated replies of a
    // block, in every framing, with names that clash with other keys, with and without a request
    // that fits, behind noise and split over reads, followed by an exception and a write echo.
    void decodingEqualsThePlainForm_data()
    {
        QTest::addColumn<int>("framing");
        QTest::addColumn<int>("function");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("requested"); // 0: no request, 1: the reply's count, 2: another count
        const QList<std::pair<const char *, Framing>> framings{
            {"tcp", Framing::Tcp}, {"rtu", Framing::Rtu}, {"ascii", Framing::Ascii}};
        const QList<std::pair<const char *, QStringList>> nameLists{
            {"unnamed", {}},
            {"named", {"a", "b", "c"}},
            {"slave named", {"slave"}},
            {"address named", {"x", "hr10000", "co9996", "di9999", "ir10001"}},
            {"index named", {"reg1", "coil1", "start"}}};
        for (const auto &[framingName, framing] : framings) {
            for (const int function : {1, 2, 3, 4, 23}) {
                for (const auto &[namesName, names] : nameLists) {
                    for (const int requested : {0, 1, 2}) {
                        // The framing goes through the table as an int and is cast back in the
                        // test.
                        QTest::addRow("%s fc%d %s request%d", framingName, function, namesName, requested)
                            << int(framing) << function << names << requested;
                    }
                }
            }
        }
    }
    void decodingEqualsThePlainForm()
    {
        QFETCH(int, framing);
        QFETCH(int, function);
        QFETCH(QStringList, names);
        QFETCH(int, requested);
        const bool bits = function == 1 || function == 2;
        // Bit counts of 1, 8 and 9 lie around a byte's edge; 2000 bits and 125 registers both fill
        // 250 data bytes.
        const QList<int> quantities = bits ? QList<int>{1, 8, 9, 2000} : QList<int>{1, 9, 125};
        // The seed leaves out framing and names, so rows that differ only in these decode the same
        // random values.
        QRandomGenerator random(quint32(function * 100 + requested));
        auto log = std::make_shared<ModbusRequests>();
        // One parser serves all quantities and rounds, so that whatever it keeps from one block is
        // still there when the next differs in size or address.
        std::unique_ptr<Parser> parser;
        if (Framing(framing) == Framing::Tcp)
            parser = std::make_unique<ModbusTcpParser>(names, log);
        else if (Framing(framing) == Framing::Rtu)
            parser = std::make_unique<ModbusRtuParser>(names, log);
        else
            parser = std::make_unique<ModbusAsciiParser>(names, log);
        int transactionId = 0;
        // Notes the request of the next reply and tells what the parser is to pair it with.
        const auto request = [&](int replyFunction, qint32 start, qint32 count) -> std::optional<ModbusRequests::Range> {
            // The id advances even when nothing is noted, because replyFrame uses it. This lambda
            // therefore has to run before the reply's frame is built.
            ++transactionId;
            if (requested == 0)
                return std::nullopt;
            // An exception answers the function without its top bit: 0x83 & 0x7F = 3. RTU and
            // ASCII have no transaction id and note -1.
            log->note(1, replyFunction & 0x7F, start, count, Framing(framing) == Framing::Tcp ? transactionId : -1);
            return ModbusRequests::Range{start, count};
        };
        for (const int quantity : quantities) {
            // Starts fall between 9995 and 9997, so longer blocks pass from four to five digits: 9
            // values from 9995 reach 10003. Keys whose length changes within a block are thus
            // covered.
            const qint32 start = 9995 + quantity % 3;
            const qsizetype bytes = bits ? (quantity + 7) / 8 : 2 * quantity;
            for (int round = 0; round < 3; ++round) {
                QByteArray data(1 + bytes, '\0');
                data[0] = char(bytes);
                for (qsizetype i = 1; i < data.size(); ++i)
                    data[i] = char(random.bounded(256));
                // Eight more makes the count misfit for bits as well, as it always needs one more
                // byte. One more would not do: 1 and 2 coils both fit in one byte. The range is
                // still passed on, and plainReply turns it down by the same rule.
                const auto range = request(function, start, requested == 2 ? quantity + 8 : quantity);
                const QByteArray frame = replyFrame(Framing(framing), function, data, transactionId);
                // The first round is one read, the second has noise before it, the third is split.
                QList<DecodedRecord> records;
                if (round == 0) {
                    records = parser->decodeRecords(frame);
                } else if (round == 1) {
                    records = parser->decodeRecords(QByteArray::fromHex("FF") + frame);
                } else {
                    QVERIFY(parser->decodeRecords(frame.left(5)).isEmpty());
                    records = parser->decodeRecords(frame.mid(5));
                }
                QCOMPARE(records.size(), 1);
                const Message plain = plainReply(1, function, data, names, range);
                compareWithPlain(records.first().message, plain);
                // The free function is held to the same reference as the parser, so the two cannot
                // drift apart unnoticed.
                compareWithPlain(modbusResponse(1, function, data, names, range), plain);
                // A failed QCOMPARE inside the helper returns from the helper only. Without this
                // check the loops would run on, and the message would not tell which quantity and
                // round failed.
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable(QStringLiteral("quantity %1, round %2").arg(quantity).arg(round)));
                QCOMPARE(records.first().frame, frame);
                // Round 0 ends at the frame's size, round 1 one byte later for the noise, and
                // round 2 is 5 less, as those bytes came with the read before.
                QCOMPARE(records.first().end, round == 2 ? frame.size() - 5 : frame.size() + round);
            }
        }
        // An exception and a write echo, in one read, after the block's replies.
        const auto exceptionRange = request(function | 0x80, 7, 1);
        const QByteArray exception = replyFrame(Framing(framing), function | 0x80, QByteArray::fromHex("02"), transactionId);
        // The echo gets a transaction id of its own that is not noted, so it is decoded without a
        // request.
        ++transactionId;
        const QByteArray echo = replyFrame(Framing(framing), 6, QByteArray::fromHex("00070102"), transactionId);
        const QList<DecodedRecord> records = parser->decodeRecords(exception + echo);
        QCOMPARE(records.size(), 2);
        compareWithPlain(records.at(0).message, plainReply(1, function | 0x80, QByteArray::fromHex("02"), names, exceptionRange));
        compareWithPlain(records.at(1).message, plainReply(1, 6, QByteArray::fromHex("00070102"), names, std::nullopt));
        QCOMPARE(records.at(1).frame, echo);
    }

    // Data of any length, framed or not, decodes to the plain record: odd tails, empty data,
    // counts that no frame carries.
    void modbusResponseEqualsThePlainForm_data()
    {
        QTest::addColumn<int>("function");
        QTest::addColumn<QStringList>("names");
        for (const int function : {1, 2, 3, 4, 23, 0x83, 6}) {
            QTest::addRow("fc%d unnamed", function) << function << QStringList{};
            // With start 3, register 3 is named "hr3", which is also the address key of register
            // 0. From four registers on, a fitting request makes that key replace the named value.
            QTest::addRow("fc%d named", function) << function << QStringList{"a", "reg2", "coil2", "hr3"};
        }
    }
    void modbusResponseEqualsThePlainForm()
    {
        QFETCH(int, function);
        QFETCH(QStringList, names);
        QRandomGenerator random{quint32(function)};
        // The longest data carries more than 4,095 values, more than any frame.
        const qsizetype longest = function == 1 || function == 2 ? 514 : 8195;
        for (const qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(4), qsizetype(5),
                                     qsizetype(8), qsizetype(9), qsizetype(252), qsizetype(253), longest}) {
            QByteArray data(size, '\0');
            for (qsizetype i = 0; i < size; ++i)
                data[i] = char(random.bounded(256));
            const qsizetype values = size == 0 ? 0 : function <= 2 ? (size - 1) * 8 : (size - 1) / 2;
            // Covers a count that fits, one too many, three too few and none. Three too few still
            // fits for bits, since 5 of 8 bits fill one byte, but not for registers. With no
            // values it becomes -3, the negative count a decoder has to withstand.
            for (const qint32 count : {qint32(values), qint32(values) + 1, qint32(values) - 3, 0}) {
                // The second pass repeats the same call, so a result that depends on having seen
                // the block before would differ from the reference.
                for (int repeat = 0; repeat < 2; ++repeat) {
                    compareWithPlain(modbusResponse(3, function, data, names, ModbusRequests::Range{3, count}),
                                     plainReply(3, function, data, names, ModbusRequests::Range{3, count}));
                    if (QTest::currentTestFailed())
                        QFAIL(qPrintable(QStringLiteral("size %1, count %2").arg(size).arg(count)));
                }
            }
            compareWithPlain(modbusResponse(3, function, data, names, std::nullopt),
                             plainReply(3, function, data, names, std::nullopt));
        }
    }

    void asciiReplies()
    {
        auto log = std::make_shared<ModbusRequests>();
        log->noteFrame(buildModbusAsciiFrame(1, 3, 100, 2, 2), u"modbus_ascii");
        ModbusAsciiParser parser({}, log);
        const QByteArray reply = modbusAsciiFrame(QByteArray::fromHex("010304000A000B"));
        // Noise before the colon is skipped, and the start of the frame waits in the buffer for
        // the next read.
        auto records = parser.decodeRecords("xx" + reply.left(5));
        QVERIFY(records.isEmpty());
        records = parser.decodeRecords(reply.mid(5));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().frame, reply);
        QCOMPARE(pairs(records.first().message),
                 (QStringList{"slave=1", "fc=3", "reg0=10", "reg1=11", "start=100", "hr100=10", "hr101=11"}));
        // The request was used by the first reply, which leaves slave, fc, reg0 and reg1.
        QVERIFY(parser.decodeRecords(reply).first().message.size() == 4);

        parser.decodeRecords("no colon here");
        QCOMPARE(parser.bufferedSize(), 0);
        // A colon with 511 digits and no line end is given up, and the buffer starts again at the
        // next colon: ":0" is the 2 bytes left.
        parser.decodeRecords(":" + QByteArray(511, '0') + ":0");
        QCOMPARE(parser.bufferedSize(), 2);
        // A wrong length for the function skips that ":" and finds the next frame.
        const QByteArray wrongLength = modbusAsciiFrame(QByteArray::fromHex("0103040A"));
        records = parser.decodeRecords(wrongLength + reply);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().frame, reply);
        QCOMPARE(parser.bufferedSize(), 0);
    }

    void factorySharesTheLog()
    {
        auto log = std::make_shared<ModbusRequests>();
        const std::shared_ptr<ModbusRequests> mine = log;
        QString error;
        QJsonArray names;
        names.append(QStringLiteral("t"));
        // A number is no valid name. It still takes its place as an empty name, so the second
        // register appears as "=11" below and does not fall back to reg1.
        names.append(5);
        const auto parser = createParser("modbus", QJsonObject{{"fields", names}}, &error, std::move(log));
        QVERIFY(parser);
        // The log was moved into the parser, which leaves this pointer null. The count of 2 is the
        // parser's share and mine, so a request noted through mine after the parser was made still
        // reaches it.
        QVERIFY(!log);
        QCOMPARE(mine.use_count(), 2);
        mine->noteFrame(QByteArray::fromHex("010300640002 85D4"), u"modbus");
        QCOMPARE(pairs(parser->feed(QByteArray::fromHex("010304000A000B9BF6")).first()),
                 (QStringList{"slave=1", "fc=3", "t=10", "=11", "start=100", "hr100=10", "hr101=11"}));
        QVERIFY(isModbusParser(u"modbus_ascii"));
        // The parser names are told apart by case.
        QVERIFY(!isModbusParser(u"Modbus"));
        QVERIFY(!isModbusParser(u"line"));
    }

    void libmodbusTcpPeer()
    {
        test::ModbusPeer peer;
        const quint16 port = test::freeTcpPort();
        QString error;
        QVERIFY2(peer.startTcp(port, &error), qPrintable(error));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(3000));
        auto log = std::make_shared<ModbusRequests>();
        ModbusTcpParser parser({}, log);
        const auto exchange = [&](const QByteArray &request) -> Message {
            // The request is noted before it is sent, so that the log knows it by the time the
            // reply arrives.
            log->noteFrame(request, u"modbus_tcp");
            socket.write(request);
            socket.waitForBytesWritten(1000);
            QList<DecodedRecord> records;
            QDeadlineTimer deadline(3000);
            // A reply may come in several pieces; the parser keeps the incomplete part, so each
            // turn passes on just the new bytes. The turns share one deadline of 3 seconds, and if
            // it runs out the empty message fails the comparisons that follow.
            while (records.isEmpty() && !deadline.hasExpired() && socket.waitForReadyRead(int(deadline.remainingTime())))
                records = parser.decodeRecords(socket.readAll());
            return records.isEmpty() ? Message() : records.first().message;
        };
        Message reply = exchange(buildModbusTcpFrame(1, 3, 100, 10, 10, 11));
        for (int i = 0; i < 10; ++i)
            QCOMPARE(reply.value(QStringLiteral("hr%1").arg(100 + i)), QVariant(qint64(test::ModbusPeer::holdingRegister(100 + i))));
        reply = exchange(buildModbusTcpFrame(1, 1, 0, 20, 20, 12));
        QCOMPARE(reply.value("start"), QVariant(qint64(0)));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(reply.value(QStringLiteral("co%1").arg(i)), QVariant(qint64(test::ModbusPeer::coil(i) ? 1 : 0)));
        // 20 coils arrive in 3 bytes, which hold 24 bits; the 4 padding bits must not get address
        // keys.
        QVERIFY(!reply.contains("co20"));
        reply = exchange(buildModbusTcpFrame(1, 4, 1, 3, 3, 13));
        QCOMPARE(pairs(reply), (QStringList{"slave=1", "fc=4", "reg0=7", "reg1=14", "reg2=21", "start=1", "ir1=7", "ir2=14", "ir3=21"}));
        // The peer refuses this block with error 2. The function comes back as 3 + 128 = 131, and
        // the start is that of the request.
        reply = exchange(buildModbusTcpFrame(1, 3, 108, 5, 5, 14));
        QCOMPARE(pairs(reply), (QStringList{"slave=1", "fc=131", "error=2", "start=108"}));
    }

    void libmodbusRtuPeer()
    {
        test::SocatPair socat;
        QString socatError;
        QVERIFY2(socat.start(&socatError), qPrintable(socatError));
        // socat links two pseudo terminals: the peer serves one end and the test reads and writes
        // the other as a plain file descriptor.
        const QStringList devices{socat.deviceA(), socat.deviceB()};

        test::ModbusPeer peer;
        QString error;
        QVERIFY2(peer.startRtu(devices.at(0), 1, &error), qPrintable(error));
        const int fd = ::open(devices.at(1).toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        auto requests = std::make_shared<ModbusRequests>();
        ModbusRtuParser parser({}, requests);
        const auto exchange = [&](const QByteArray &request) -> Message {
            requests->noteFrame(request, u"modbus");
            // A short write would leave the peer with half a request, so it counts as a failed
            // exchange at once.
            if (::write(fd, request.constData(), size_t(request.size())) != request.size())
                return {};
            QList<DecodedRecord> records;
            QDeadlineTimer wait(3000);
            while (records.isEmpty() && !wait.hasExpired()) {
                // Polling in steps of 100 ms brings the loop back to its deadline even when
                // nothing arrives. A read may return any part of the frame, and the parser joins
                // the parts.
                pollfd readable{fd, POLLIN, 0};
                if (::poll(&readable, 1, 100) <= 0)
                    continue;
                char buffer[300];
                const ssize_t size = ::read(fd, buffer, sizeof buffer);
                if (size > 0)
                    records = parser.decodeRecords(QByteArray(buffer, qsizetype(size)));
            }
            return records.isEmpty() ? Message() : records.first().message;
        };
        Message reply = exchange(buildModbusRtuFrame(1, 3, 102, 4, 4));
        QCOMPARE(pairs(reply), (QStringList{"slave=1", "fc=3", "reg0=1002", "reg1=1003", "reg2=1004", "reg3=1005", "start=102",
                                             "hr102=1002", "hr103=1003", "hr104=1004", "hr105=1005"}));
        // The block starts at 3, within a byte of the coil table. The first received bit must
        // still be co3, as the bits count from the requested address.
        reply = exchange(buildModbusRtuFrame(1, 1, 3, 7, 7));
        for (int i = 3; i < 10; ++i)
            QCOMPARE(reply.value(QStringLiteral("co%1").arg(i)), QVariant(qint64(test::ModbusPeer::coil(i) ? 1 : 0)));
        reply = exchange(buildModbusRtuFrame(1, 3, 50, 1, 1));
        QCOMPARE(pairs(reply), (QStringList{"slave=1", "fc=131", "error=2", "start=50"}));
        ::close(fd);
        // The peer has one end of the pair open, so it is stopped before the pair is taken down.
        peer.stop();
        socat.stop();
    }
};

TMSL_TEST_GUILESS_MAIN(TstModbusParser)
#include "tst_modbus_parser.moc"

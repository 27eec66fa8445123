// The simulated slave's answers on the wire (RTU and TCP goldens, exception codes, broadcasts and
// the log lines), its writes from the rest of the project and its status text.

#include "comm/modbus/modbus_slave.h"

#include "core/text/hex_text.h"
#include "tests/support/test_main.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tmsl;

namespace {

using LogLines = QList<QPair<QString, QString>>;

// Slave 1 with every area 0..99 and hr0 = 10, hr1 = 20.
ModbusSlaveStore goldenStore()
{
    return ModbusSlaveStore::fromProperties(QJsonObject{{"slaveInit", "hr0=10\nhr1=20"}});
}

QByteArray hexBytes(const QByteArray &text)
{
    return QByteArray::fromHex(text);
}

QByteArray rtu(const QByteArray &text)
{
    const QByteArray body = hexBytes(text);
    return body + modbusCrc(body);
}

ModbusSlave::Settings slaveSettings(int slave = 1, bool exceptions = true)
{
    ModbusSlave::Settings settings;
    settings.slave = slave;
    settings.exceptions = exceptions;
    return settings;
}

// The signals of a slave as one readable list, in emission order.
struct SlaveEvents {
    explicit SlaveEvents(ModbusSlave *slave)
    {
        QObject::connect(slave, &ModbusSlave::changed, slave, [this](const Message &message) {
            QStringList pairs;
            for (const auto &[key, value] : message.pairs)
                pairs.append(key + QLatin1Char('=') + value.toString());
            events.append(QStringLiteral("changed:") + pairs.join(QLatin1Char(',')));
        });
        QObject::connect(slave, &ModbusSlave::logged, slave,
                         [this](const QString &text, const QString &level, const QString &endpoint) {
                             events.append(QStringLiteral("log:%1|%2|%3").arg(level, text, endpoint));
                         });
        QObject::connect(slave, &ModbusSlave::statusChanged, slave, [this] { events.append(QStringLiteral("status")); });
    }
    QStringList events;
};

} // namespace

class TstModbusSlave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsAreBroughtIntoRange_data()
    {
        QTest::addColumn<QJsonObject>("props");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("exceptions");
        QTest::addColumn<QString>("mapFile");
        QTest::newRow("defaults") << QJsonObject{} << 1 << 0 << true << QString();
        QTest::newRow("zero slave") << QJsonObject{{"modbusSlave", 0}} << 1 << 0 << true << QString();
        QTest::newRow("negative slave") << QJsonObject{{"modbusSlave", -5}} << 1 << 0 << true << QString();
        QTest::newRow("slave 247") << QJsonObject{{"modbusSlave", 247}} << 247 << 0 << true << QString();
        QTest::newRow("slave 248") << QJsonObject{{"modbusSlave", 248}} << 247 << 0 << true << QString();
        QTest::newRow("huge slave") << QJsonObject{{"modbusSlave", 1e300}} << 247 << 0 << true << QString();
        QTest::newRow("delay clamped") << QJsonObject{{"modbusDelay", 9000}} << 1 << 5000 << true << QString();
        QTest::newRow("negative delay") << QJsonObject{{"modbusDelay", -1}} << 1 << 0 << true << QString();
        QTest::newRow("exceptions off") << QJsonObject{{"modbusExceptions", false}} << 1 << 0 << false << QString();
        QTest::newRow("map trimmed") << QJsonObject{{"modbusMapFile", "  map.xlsx \n"}} << 1 << 0 << true
                                     << QStringLiteral("map.xlsx");
    }
    void settingsAreBroughtIntoRange()
    {
        QFETCH(QJsonObject, props);
        const ModbusSlave::Settings settings = ModbusSlave::settingsFromProperties(props);
        QTEST(settings.slave, "slave");
        QTEST(settings.delayMs, "delay");
        QTEST(settings.exceptions, "exceptions");
        QTEST(settings.mapFile, "mapFile");
    }

    void rtuGoldenRead()
    {
        ModbusSlaveStore store = goldenStore();
        const ModbusSlaveAnswer answer =
            answerModbusRequest(store, ModbusFraming::Rtu, 1, true, hexBytes("010300000002C40B"));
        QVERIFY(answer.handled);
        QVERIFY(!answer.exception);
        QCOMPARE(toHexString(answer.reply), QStringLiteral("01 03 04 00 0A 00 14 DA 3E"));
        QCOMPARE(answer.log, (LogLines{{"收 01 03 00 00 00 02 C4 0B · 读保持寄存器 地址 0 数量 2", "info"}}));
        QCOMPARE(answer.sentText, QStringLiteral("发 01 03 04 00 0A 00 14 DA 3E · 正常"));
        QCOMPARE(answer.sentLevel, QStringLiteral("ok"));
        QVERIFY(answer.changes.isEmpty());
    }

    void rtuAnswers_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("exceptions");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<LogLines>("log");
        QTest::addColumn<QString>("sentLevel");
        QTest::addColumn<bool>("exception");
        QTest::newRow("quantity 0") << rtu("010300000000") << true << "01 83 03 01 31"
                                    << LogLines{{"收 01 03 00 00 00 00 45 CA · 读保持寄存器 地址 0 数量 0", "info"}}
                                    << "warn" << true;
        QTest::newRow("past the end") << rtu("010300630002") << true << "01 83 02 C0 F1"
                                      << LogLines{{"收 01 03 00 63 00 02 34 15 · 读保持寄存器 地址 99 数量 2", "info"}}
                                      << "warn" << true;
        QTest::newRow("past the end, exceptions off")
            << rtu("010300630002") << false << ""
            << LogLines{{"收 01 03 00 63 00 02 34 15 · 读保持寄存器 地址 99 数量 2 · 异常 02 非法数据地址 · 不应答", "warn"}}
            << "" << true;
        QTest::newRow("coil write") << rtu("01050003FF00") << true << "01 05 00 03 FF 00 7C 3A"
                                    << LogLines{{"收 01 05 00 03 FF 00 7C 3A · 写单线圈 地址 3 值 FF00", "info"}} << "ok"
                                    << false;
        QTest::newRow("register write") << rtu("010600050457") << true << "01 06 00 05 04 57 DA F5"
                                        << LogLines{{"收 01 06 00 05 04 57 DA F5 · 写单寄存器 地址 5 值 1111", "info"}}
                                        << "ok" << false;
        QTest::newRow("broadcast read")
            << rtu("000300000002") << true << ""
            << LogLines{{"收 00 03 00 00 00 02 C5 DA · 读保持寄存器 地址 0 数量 2 · 广播 · 不应答", "info"}} << "" << false;
        QTest::newRow("broadcast refused")
            << rtu("00050001ABCD") << true << ""
            << LogLines{{"收 00 05 00 01 AB CD 23 7E · 写单线圈 地址 1 值 ABCD · 异常 03 非法数据值 · 广播 · 不应答", "warn"}}
            << "" << true;
    }
    void rtuAnswers()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, exceptions);
        ModbusSlaveStore store = goldenStore();
        const ModbusSlaveAnswer answer = answerModbusRequest(store, ModbusFraming::Rtu, 1, exceptions, request);
        QVERIFY(answer.handled);
        QTEST(toHexString(answer.reply), "reply");
        QTEST(answer.log, "log");
        QTEST(answer.sentLevel, "sentLevel");
        QTEST(answer.exception, "exception");
        QCOMPARE(answer.sentText.isEmpty(), answer.reply.isEmpty());
    }

    void broadcastWriteChangesTheStoreWithoutReply()
    {
        ModbusSlave slave(slaveSettings(), goldenStore());
        SlaveEvents events(&slave);
        const ModbusSlaveAnswer answer = slave.request(ModbusFraming::Rtu, hexBytes("0006000100079819"), "peer");
        QVERIFY(answer.reply.isEmpty());
        QCOMPARE(slave.store().value(u"hr", 1), quint16(7));
        QCOMPARE(events.events,
                 (QStringList{"log:info|收 00 06 00 01 00 07 98 19 · 写单寄存器 地址 1 值 7 · 广播 · 不应答|peer",
                              "changed:slave=1,fc=3,hr0=10,hr1=7,hr2=0"}));
    }

    void broadcastReadChangesNothing()
    {
        ModbusSlave slave(slaveSettings(), goldenStore());
        SlaveEvents events(&slave);
        const ModbusSlaveStore before = slave.store();
        const ModbusSlaveAnswer answer = slave.request(ModbusFraming::Rtu, rtu("000300000002"), {});
        QVERIFY(answer.changes.isEmpty());
        QCOMPARE(slave.store(), before);
        QCOMPARE(events.events.size(), 1);
        QVERIFY(events.events.constFirst().startsWith("log:info|"));
        QVERIFY(events.events.constFirst().endsWith(" · 广播 · 不应答|"));
    }

    void framesNotForThisSlaveAreNotHandled_data()
    {
        QTest::addColumn<int>("framing");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("rtu slave 2") << int(ModbusFraming::Rtu) << rtu("020300000002");
        QTest::newRow("rtu 3 bytes") << int(ModbusFraming::Rtu) << hexBytes("010300");
        QTest::newRow("rtu empty") << int(ModbusFraming::Rtu) << QByteArray();
        QTest::newRow("tcp unit 2") << int(ModbusFraming::Tcp) << hexBytes("000100000006020300000002");
        QTest::newRow("tcp 7 bytes") << int(ModbusFraming::Tcp) << hexBytes("00010000000601");
    }
    void framesNotForThisSlaveAreNotHandled()
    {
        QFETCH(int, framing);
        QFETCH(QByteArray, frame);
        ModbusSlave slave(slaveSettings(), goldenStore());
        SlaveEvents events(&slave);
        const ModbusSlaveAnswer answer = slave.request(ModbusFraming(framing), frame, {});
        QVERIFY(!answer.handled);
        QVERIFY(!answer.exception);
        QVERIFY(answer.log.isEmpty() && answer.reply.isEmpty() && answer.changes.isEmpty());
        QVERIFY(events.events.isEmpty());
        QCOMPARE(slave.status(), QStringLiteral("从站 1 · 应答 0"));
    }

    void tcpRepliesEchoTheHeader_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("reply");
        QTest::newRow("unit 255") << hexBytes("000100000006FF0300000002") << "00 01 00 00 00 07 FF 03 04 00 0A 00 14";
        QTest::newRow("unit 0") << hexBytes("000100000006000300000002") << "00 01 00 00 00 07 00 03 04 00 0A 00 14";
        QTest::newRow("own unit") << hexBytes("BEEF00000006010300000002") << "BE EF 00 00 00 07 01 03 04 00 0A 00 14";
        QTest::newRow("exception") << hexBytes("12340000000601030000007E") << "12 34 00 00 00 03 01 83 03";
        QTest::newRow("coils") << hexBytes("00070000000601010000000A") << "00 07 00 00 00 05 01 01 02 00 00";
        QTest::newRow("register write") << hexBytes("0005000000060106000304D2") << "00 05 00 00 00 06 01 06 00 03 04 D2";
        QTest::newRow("registers write")
            << hexBytes("00060000000B0110000000020400010002") << "00 06 00 00 00 06 01 10 00 00 00 02";
    }
    void tcpRepliesEchoTheHeader()
    {
        QFETCH(QByteArray, request);
        ModbusSlaveStore store = goldenStore();
        const ModbusSlaveAnswer answer = answerModbusRequest(store, ModbusFraming::Tcp, 1, true, request);
        QVERIFY(answer.handled);
        QTEST(toHexString(answer.reply), "reply");
    }

    void exceptionCodes_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("received");
        QTest::newRow("coil value 0x1234") << rtu("010500001234") << "01 85 03" << "写单线圈 地址 0 值 1234";
        QTest::newRow("function 2B") << rtu("012B0E010000") << "01 AB 01" << "功能码 2B";
        QTest::newRow("16 byte count 5") << rtu("0110000000020500010002FF") << "01 90 03" << "写多个寄存器 地址 0 数量 2";
        QTest::newRow("16 data short of byte count") << rtu("01100000000204000100") << "01 90 03"
                                                << "写多个寄存器 地址 0 数量 2";
        QTest::newRow("15 quantity 1969") << rtu(QByteArray("010F000007B1F7") + QByteArray(247 * 2, '0')) << "01 8F 03"
                                          << "写多个线圈 地址 0 数量 1969";
        QTest::newRow("3 quantity 126") << rtu("01030000007E") << "01 83 03" << "读保持寄存器 地址 0 数量 126";
        QTest::newRow("1 quantity 2001") << rtu("0101000007D1") << "01 81 03" << "读线圈 地址 0 数量 2001";
        QTest::newRow("read too long") << rtu("01030000000200") << "01 83 03" << "读保持寄存器 地址 0 数量 2";
        QTest::newRow("read too short") << rtu("01030000") << "01 83 03" << "读保持寄存器";
        QTest::newRow("coil out of area") << rtu("01050064FF00") << "01 85 02" << "写单线圈 地址 100 值 FF00";
    }
    void exceptionCodes()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, reply);
        QFETCH(QString, received);
        ModbusSlave slave(slaveSettings(), goldenStore());
        const ModbusSlaveStore before = slave.store();
        const ModbusSlaveAnswer answer = slave.request(ModbusFraming::Rtu, request, {});
        QVERIFY(answer.exception);
        QCOMPARE(toHexString(answer.reply.chopped(2)), reply);
        QCOMPARE(answer.reply.right(2), modbusCrc(answer.reply.chopped(2)));
        QCOMPARE(answer.log.size(), 1);
        QVERIFY2(answer.log.constFirst().first.endsWith(QStringLiteral(" · ") + received),
                 qPrintable(answer.log.constFirst().first));
        QVERIFY(answer.sentText.endsWith(reply.endsWith("01")   ? "异常 01 非法功能码"
                                         : reply.endsWith("02") ? "异常 02 非法数据地址"
                                                                : "异常 03 非法数据值"));
        QCOMPARE(slave.store(), before);
        QCOMPARE(slave.status(), QStringLiteral("从站 1 · 应答 0 · 异常 1"));
    }

    void writeRequestsReachTheStore_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<quint16>>("values");
        QTest::newRow("16") << rtu("01100000000306000100020003") << "01 10 00 00 00 03" << "hr" << 0
                            << QList<quint16>{1, 2, 3};
        QTest::newRow("15") << rtu("010F0002000A02CD01") << "01 0F 00 02 00 0A" << "co" << 2
                            << QList<quint16>{1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
        QTest::newRow("5 off") << rtu("010500030000") << "01 05 00 03 00 00" << "co" << 3 << QList<quint16>{0};
    }
    void writeRequestsReachTheStore()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, area);
        QFETCH(int, start);
        QFETCH(QList<quint16>, values);
        ModbusSlave slave(slaveSettings(), goldenStore());
        QSignalSpy changed(&slave, &ModbusSlave::changed);
        const ModbusSlaveAnswer answer = slave.request(ModbusFraming::Rtu, request, {});
        QTEST(toHexString(answer.reply.chopped(2)), "reply");
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(slave.store().value(area, start + i), values.at(i));
        QCOMPARE(changed.size(), 1);
        const Message message = changed.at(0).at(0).value<Message>();
        QCOMPARE(message.value("slave").toLongLong(), 1);
        QVERIFY(message.contains(area + QString::number(start + values.size() - 1)));
    }

    void readsReturnTheStoredBits()
    {
        ModbusSlaveStore store = ModbusSlaveStore::fromProperties(QJsonObject{{"slaveInit", "co0=1\nco2=1\nco8=1\ndi1=1"}});
        const ModbusSlaveAnswer coils = answerModbusRequest(store, ModbusFraming::Rtu, 1, true, rtu("010100000009"));
        QCOMPARE(toHexString(coils.reply.chopped(2)), QStringLiteral("01 01 02 05 01"));
        const ModbusSlaveAnswer inputs = answerModbusRequest(store, ModbusFraming::Rtu, 1, true, rtu("010200000003"));
        QCOMPARE(toHexString(inputs.reply.chopped(2)), QStringLiteral("01 02 01 02"));
    }

    void writeValueFollowsTheDataType_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<quint16>>("words");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("uint16 clamped") << "hr" << 70000.0 << "uint16" << true << QList<quint16>{65535};
        QTest::newRow("int16 negative") << "hr" << -2.5 << "int16" << true << QList<quint16>{0xFFFD};
        QTest::newRow("uint16 half up") << "hr" << 2.5 << "uint16" << true << QList<quint16>{3};
        QTest::newRow("nan") << "hr" << nan << "uint16" << false << QList<quint16>{};
        QTest::newRow("infinite") << "hr" << inf << "float32" << false << QList<quint16>{};
        QTest::newRow("coil half") << "co" << 0.5 << "uint16" << true << QList<quint16>{1};
        QTest::newRow("coil zero") << "co" << 0.0 << "uint16" << true << QList<quint16>{0};
        QTest::newRow("float32 clamped") << "hr" << 1e300 << "float32" << true << QList<quint16>{0x7F7F, 0xFFFF};
        QTest::newRow("float32 value") << "hr" << 1.5 << "float32" << true << QList<quint16>{0x3FC0, 0x0000};
        QTest::newRow("unknown type") << "hr" << 1.0 << "text" << false << QList<quint16>{};
        QTest::newRow("uint64 above") << "hr" << 1e30 << "uint64" << true
                                      << QList<quint16>{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        QTest::newRow("int64 below") << "hr" << -1e30 << "int64" << true << QList<quint16>{0x8000, 0, 0, 0};
    }
    void writeValueFollowsTheDataType()
    {
        QFETCH(QString, area);
        QFETCH(double, value);
        QFETCH(QString, dataType);
        QFETCH(QList<quint16>, words);
        ModbusSlave slave(slaveSettings(), goldenStore());
        QSignalSpy changed(&slave, &ModbusSlave::changed);
        const bool ok = slave.writeValue(area, 10, value, dataType, QStringLiteral("大端(AB CD)"));
        QTEST(ok, "ok");
        QCOMPARE(changed.size(), ok ? 1 : 0);
        for (int i = 0; i < words.size(); ++i)
            QCOMPARE(slave.store().value(area, 10 + i), words.at(i));
    }

    void writesOutsideTheAreaAreRefused()
    {
        ModbusSlave slave(slaveSettings(), goldenStore());
        QSignalSpy changed(&slave, &ModbusSlave::changed);
        const ModbusSlaveStore before = slave.store();
        QVERIFY(!slave.write("hr", 99, {1, 2}));
        QVERIFY(!slave.write("xx", 0, {1}));
        QVERIFY(!slave.write("hr", 0, {}));
        QVERIFY(!slave.writeValue("hr", 99, 1.0, "float32", "大端(AB CD)"));
        QVERIFY(!slave.writeBit("hr", 0, 16, BitAction::Set));
        QVERIFY(!slave.writeBit("hr", 0, -1, BitAction::Set));
        QVERIFY(!slave.writeBit("co", 0, 0, BitAction::Set));
        QVERIFY(!slave.writeBit("hr", 100, 0, BitAction::Set));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(slave.store(), before);
    }

    void bitWritesAreAnnouncedEvenWhenUnchanged()
    {
        ModbusSlave slave(slaveSettings(), goldenStore());
        QSignalSpy changed(&slave, &ModbusSlave::changed);
        QVERIFY(slave.writeBit("hr", 0, 1, BitAction::Set)); // 10 already has bit 1
        QCOMPARE(slave.store().value(u"hr", 0), quint16(10));
        QVERIFY(slave.writeBit("ir", 0, 15, BitAction::Toggle));
        QCOMPARE(slave.store().value(u"ir", 0), quint16(0x8000));
        QVERIFY(slave.writeBit("hr", 0, 3, BitAction::Reset));
        QCOMPARE(slave.store().value(u"hr", 0), quint16(2));
        QCOMPARE(changed.size(), 3);
    }

    void commandsRunOnTheStore()
    {
        ModbusSlave slave(slaveSettings(3), goldenStore());
        QSignalSpy changed(&slave, &ModbusSlave::changed);
        ModbusRequest toggle;
        toggle.slave = 3;
        toggle.function = 6;
        toggle.address = 1;
        toggle.bit = 2;
        toggle.bitAction = BitAction::Toggle;
        QVERIFY(slave.acceptsCommand(toggle));
        QVERIFY(slave.execute(toggle));
        QCOMPARE(slave.store().value(u"hr", 1), quint16(20 ^ 4));
        QCOMPARE(changed.size(), 1);

        ModbusRequest coil{3, 5, 7, 0xFF00, {}};
        QVERIFY(slave.execute(coil));
        QCOMPARE(slave.store().value(u"co", 7), quint16(1));
        ModbusRequest registers{3, 16, 4, 2, {11, 12}};
        QVERIFY(slave.execute(registers));
        QCOMPARE(slave.store().value(u"hr", 5), quint16(12));
        ModbusRequest single{3, 6, 9, 1234, {}};
        QVERIFY(slave.execute(single));
        QCOMPARE(slave.store().value(u"hr", 9), quint16(1234));
        QCOMPARE(changed.size(), 4);

        ModbusRequest otherSlave = single;
        otherSlave.slave = 1;
        ModbusRequest read{3, 3, 0, 2, {}};
        QVERIFY(!slave.acceptsCommand(otherSlave));
        QVERIFY(!slave.acceptsCommand(read));
        QVERIFY(!slave.execute(otherSlave));
        QVERIFY(!slave.execute(read));
        QCOMPARE(changed.size(), 4);
    }

    void unheardAnswersGetTheirSentLineWhenHeardLater_data()
    {
        QTest::addColumn<int>("framing");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("exceptions");
        QTest::newRow("rtu read") << int(ModbusFraming::Rtu) << hexBytes("010300000002C40B") << true;
        QTest::newRow("rtu refused") << int(ModbusFraming::Rtu) << rtu("010300000000") << true;
        QTest::newRow("rtu refused, exceptions off") << int(ModbusFraming::Rtu) << rtu("010300630002") << false;
        QTest::newRow("rtu unknown function") << int(ModbusFraming::Rtu) << rtu("010700000001") << true;
        QTest::newRow("rtu coil write") << int(ModbusFraming::Rtu) << rtu("01050003FF00") << true;
        QTest::newRow("rtu broadcast write") << int(ModbusFraming::Rtu) << rtu("000600010007") << true;
        QTest::newRow("tcp read") << int(ModbusFraming::Tcp) << hexBytes("000100000006010300000002") << true;
        QTest::newRow("tcp too many registers") << int(ModbusFraming::Tcp) << hexBytes("0002000000060104006300FF") << true;
        QTest::newRow("tcp unknown function") << int(ModbusFraming::Tcp) << hexBytes("000300000006FF0700000001") << true;
        QTest::newRow("tcp registers write")
            << int(ModbusFraming::Tcp) << hexBytes("0004000000090110000000010200FF") << true;
    }
    void unheardAnswersGetTheirSentLineWhenHeardLater()
    {
        QFETCH(int, framing);
        QFETCH(QByteArray, request);
        QFETCH(bool, exceptions);
        ModbusSlave heard(slaveSettings(1, exceptions), goldenStore());
        SlaveEvents heardEvents(&heard);
        const ModbusSlaveAnswer full =
            heard.request(ModbusFraming(framing), request, "a", ModbusSlave::Lines::WhenHeard);
        ModbusSlaveStore store = goldenStore();
        const ModbusSlaveAnswer expected = answerModbusRequest(store, ModbusFraming(framing), 1, exceptions, request);
        QVERIFY(!full.log.isEmpty());
        QCOMPARE(full.log, expected.log);
        QCOMPARE(full.sentText, expected.sentText);
        QCOMPARE(full.sentText.isEmpty(), full.reply.isEmpty());

        ModbusSlave unheard(slaveSettings(1, exceptions), goldenStore());
        const ModbusSlaveAnswer bare =
            unheard.request(ModbusFraming(framing), request, "a", ModbusSlave::Lines::WhenHeard);
        QVERIFY(bare.log.isEmpty() && bare.sentText.isEmpty());
        QCOMPARE(toHexString(bare.reply), toHexString(full.reply));
        QCOMPARE(bare.exception, full.exception);
        QCOMPARE(bare.sentLevel, full.sentLevel);
        QCOMPARE(unheard.store().values(u"co", 0, 10), heard.store().values(u"co", 0, 10));
        QCOMPARE(unheard.store().values(u"hr", 0, 10), heard.store().values(u"hr", 0, 10));
        if (full.reply.isEmpty())
            return;
        // Someone starts listening while the reply waits: the line is the one the full answer holds.
        SlaveEvents lateEvents(&unheard);
        unheard.replied(bare, "a");
        QCOMPARE(lateEvents.events,
                 (QStringList{QStringLiteral("log:%1|%2|a").arg(full.sentLevel, full.sentText), "status"}));
        heardEvents.events.clear();
        heard.replied(full, "a");
        QCOMPARE(heardEvents.events, lateEvents.events);
    }

    void statusCountsWrittenRepliesAndRefusals()
    {
        ModbusSlave slave(slaveSettings(), goldenStore());
        SlaveEvents events(&slave);
        const ModbusSlaveAnswer answer = slave.request(ModbusFraming::Rtu, hexBytes("010300000002C40B"), {});
        slave.replied(answer, "a");
        slave.replied(answer, "a");
        QCOMPARE(slave.status(), QStringLiteral("从站 1 · 应答 2"));
        QCOMPARE(events.events.mid(1, 2),
                 (QStringList{"log:ok|发 01 03 04 00 0A 00 14 DA 3E · 正常|a", "status"}));
        events.events.clear();
        slave.request(ModbusFraming::Rtu, rtu("010300000000"), {});
        QCOMPARE(events.events.size(), 2);
        QCOMPARE(events.events.at(1), QStringLiteral("status"));
        QCOMPARE(slave.status(), QStringLiteral("从站 1 · 应答 2 · 异常 1"));
        slave.resetCounts();
        QCOMPARE(slave.status(), QStringLiteral("从站 1 · 应答 0"));
        QCOMPARE(events.events.constLast(), QStringLiteral("status"));
    }
};

TMSL_TEST_GUILESS_MAIN(TstModbusSlave)
#include "tst_modbus_slave.moc"

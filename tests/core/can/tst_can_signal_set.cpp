#include "core/can/can_signal_set.h"

#include "core/can/isotp.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/value_format.h"
#include "core/text/hex_text.h"

#include "tests/support/can_test_frames.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace tmsl;

namespace {

CanDatabasePtr database(const char *text)
{
    if (!*text)
        return nullptr;
    QString error;
    auto parsed = Dbc::parse(QByteArray(text), &error);
    if (!parsed)
        qFatal("test database refused: %s", qPrintable(error));
    return std::make_shared<const CanDatabase>(std::move(*parsed));
}

CanSignalSet buildSet(const char *dbcText, const QString &inlineText)
{
    QString error;
    auto set = CanSignalSet::build(database(dbcText), inlineText, &error);
    if (!set)
        qFatal("test set refused: %s", qPrintable(error));
    return std::move(*set);
}

// "key=value" pairs in message order, values as the summary shows them.
QString pairsText(const Message &message)
{
    QStringList parts;
    for (const auto &[key, value] : message.pairs)
        parts << key + u'=' + displayString(value);
    return parts.join(QStringLiteral(" | "));
}

// Message Engine (0x100) with the signals given, one byte each from byte 0.
const char kEngineIndexed[] = "BO_ 256 Engine: 8 ECU\n"
                              " SG_ T_1 : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
                              " SG_ T_2 : 8|8@1+ (1,0) [0|0] \"\" ECU\n";

const char kEngineWithT[] = "BO_ 256 Engine: 8 ECU\n"
                            " SG_ T_1 : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
                            " SG_ T_2 : 8|8@1+ (1,0) [0|0] \"\" ECU\n"
                            " SG_ T : 16|8@1+ (1,0) [0|0] \"\" ECU\n";

const char kEngineSingle[] = "BO_ 256 Engine: 8 ECU\n"
                             " SG_ T_1 : 0|8@1+ (1,0) [0|0] \"\" ECU\n";

const char kEngineNumeric[] = "BO_ 256 Engine: 8 ECU\n"
                              " SG_ T_10 : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
                              " SG_ T_2 : 8|8@1+ (1,0) [0|0] \"\" ECU\n";

const char kEngineSameIndex[] = "BO_ 256 Engine: 8 ECU\n"
                                " SG_ T_1 : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
                                " SG_ T_01 : 8|8@1+ (1,0) [0|0] \"\" ECU\n"
                                " SG_ T_2 : 16|8@1+ (1,0) [0|0] \"\" ECU\n";

const char kGearbox[] = "BO_ 512 Gearbox: 8 ECU\n"
                        " SG_ Speed : 0|8@1+ (0.5,0) [0|0] \"km/h\" ECU\n"
                        " SG_ Gear : 8|8@1+ (1,0) [0|0] \"\" ECU\n"
                        "VAL_ 512 Gear 3 \"Drive\" 0 \"Park\" ;\n";

// 0x18FEF100 with bit 31 set: an extended J1939 message.
const char kJ1939[] = "BO_ 2566844672 Cruise: 8 ECU\n"
                      " SG_ Wheel : 0|16@1+ (0.5,0) [0|0] \"km/h\" ECU\n";

const char kCafe[] = "BO_ 512 CAFE: 8 ECU\n"
                     " SG_ A : 0|8@1+ (1,0) [0|0] \"\" ECU\n";

// A message with start values and a cycle time.
const char kStartValues[] = "BO_ 256 Lamp: 4 ECU\n"
                            " SG_ On : 0|1@1+ (1,0) [0|1] \"\" ECU\n"
                            " SG_ Level : 8|8@1+ (1,0) [0|255] \"\" ECU\n"
                            " SG_ Far : 40|8@1+ (1,0) [0|255] \"\" ECU\n"
                            "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 65535;\n"
                            "BA_DEF_ SG_ \"GenSigStartValue\" FLOAT 0 1000;\n"
                            "BA_ \"GenMsgCycleTime\" BO_ 256 50;\n"
                            "BA_ \"GenSigStartValue\" SG_ 256 Level 7;\n";

} // namespace

class TstCanSignalSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodeGivesKeysInOrder_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("expected");

        QTest::newRow("indexed signals gather") << QByteArray(kEngineIndexed) << "" << 0x100u << false
                                                << QByteArray("0a14")
                                                << "Engine.T_1=10 | T_1=10 | Engine.T_2=20 | T_2=20 | T=[10,20] | Engine.T=[10,20]";
        QTest::newRow("own signal T suppresses both lists")
            << QByteArray(kEngineWithT) << "" << 0x100u << false << QByteArray("0a1405")
            << "Engine.T_1=10 | T_1=10 | Engine.T_2=20 | T_2=20 | Engine.T=5 | T=5";
        QTest::newRow("own signal T without value still suppresses")
            << QByteArray(kEngineWithT) << "" << 0x100u << false << QByteArray("0a14")
            << "Engine.T_1=10 | T_1=10 | Engine.T_2=20 | T_2=20";
        QTest::newRow("single indexed signal") << QByteArray(kEngineSingle) << "" << 0x100u << false
                                               << QByteArray("0a") << "Engine.T_1=10 | T_1=10";
        QTest::newRow("numeric index order") << QByteArray(kEngineNumeric) << "" << 0x100u << false
                                             << QByteArray("6402")
                                             << "Engine.T_10=100 | T_10=100 | Engine.T_2=2 | T_2=2 | T=[2,100] | Engine.T=[2,100]";
        QTest::newRow("same index: later signal wins")
            << QByteArray(kEngineSameIndex) << "" << 0x100u << false << QByteArray("050709")
            << "Engine.T_1=5 | T_1=5 | Engine.T_01=7 | T_01=7 | Engine.T_2=9 | T_2=9 | T=[7,9] | Engine.T=[7,9]";
        QTest::newRow("short payload leaves signals out")
            << QByteArray(kEngineIndexed) << "" << 0x100u << false << QByteArray("0a") << "Engine.T_1=10 | T_1=10";
        QTest::newRow("inline signal") << QByteArray() << "7E0 Speed : 0|8@1+ (0.5,0) [0|0] \"km/h\"" << 0x7E0u
                                       << false << QByteArray("19") << "0x7E0.Speed=12.5 | Speed=12.5";
        QTest::newRow("inline gathered list uses the identifier prefix")
            << QByteArray() << "7E0 A_1 : 0|8@1+\n7E0 A_2 : 8|8@1+" << 0x7E0u << false << QByteArray("0102")
            << "0x7E0.A_1=1 | A_1=1 | 0x7E0.A_2=2 | A_2=2 | A=[1,2] | 0x7E0.A=[1,2]";
        QTest::newRow("value table text") << QByteArray(kGearbox) << "" << 0x200u << false << QByteArray("1903")
                                          << "Gearbox.Speed=12.5 | Speed=12.5 | Gearbox.Gear=3 | Gear=3 | "
                                             "Gearbox.Gear.text=Drive | Gear.text=Drive";
        QTest::newRow("raw value without text") << QByteArray(kGearbox) << "" << 0x200u << false
                                                << QByteArray("1904")
                                                << "Gearbox.Speed=12.5 | Speed=12.5 | Gearbox.Gear=4 | Gear=4";
        QTest::newRow("J1939 priority ignored")
            << QByteArray(kJ1939) << "18FEF100 Extra : 16|8@1+" << 0x0CFEF100u << true << QByteArray("c8000b")
            << "Cruise.Wheel=100.0 | Wheel=100.0 | 0x18FEF100.Extra=11 | Extra=11";
        QTest::newRow("standard id never maps") << QByteArray(kJ1939) << "" << 0x100u << false << QByteArray("c800")
                                                << "";
        QTest::newRow("no definition") << QByteArray(kEngineIndexed) << "" << 0x101u << false << QByteArray("0a14")
                                       << "";
        QTest::newRow("extended twin of a standard id") << QByteArray(kEngineIndexed) << "" << 0x100u << true
                                                        << QByteArray("0a14") << "";
    }

    void decodeGivesKeysInOrder()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, inlineText);
        QFETCH(quint32, id);
        QFETCH(bool, extended);
        QFETCH(QByteArray, payload);
        QFETCH(QString, expected);

        const CanSignalSet set = buildSet(dbc.constData(), inlineText);
        QCOMPARE(pairsText(set.decode(canFrame(id, extended, payload.constData()))), expected);
    }

    void decodeSkipsWireFrames()
    {
        const CanSignalSet set = buildSet("", QStringLiteral("7E8 Speed : 8|8@1+"));
        CanFrame wire = canFrame(0x7E8, false, "2101");
        wire.isoTp = true;
        QVERIFY(set.decode(wire).isEmpty());
        QVERIFY(set.signalsText(wire).isEmpty());

        CanFrame reassembled = canFrame(0x7E8, false, "6205aa");
        reassembled.isoTp = true;
        reassembled.transportFrames = 2;
        QCOMPARE(pairsText(set.decode(reassembled)), QStringLiteral("0x7E8.Speed=5 | Speed=5"));

        CanFrame remote = canFrame(0x7E8, false, "0005");
        remote.remote = true;
        QVERIFY(set.decode(remote).isEmpty());
        CanFrame errorFrame = canFrame(0x7E8, false, "0005");
        errorFrame.error = true;
        QVERIFY(set.decode(errorFrame).isEmpty());
        QVERIFY(set.signalsText(errorFrame).isEmpty());
    }

    void buildRefusesTwiceDefinedNames_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<QString>("expectedError");

        QTest::newRow("inline twice on two ids") << QByteArray() << "7E0 Speed : 0|8@1+\n18FF0001 Speed : 0|8@1+"
                                                 << "CAN 信号 Speed 定义了两次";
        QTest::newRow("inline clashes with the DBC message")
            << QByteArray(kGearbox) << "200 Gear : 16|8@1+" << "CAN 信号 Gear 定义了两次";
        QTest::newRow("DBC name on another id") << QByteArray(kGearbox) << "201 Gear : 16|8@1+" << "";
        QTest::newRow("case differs") << QByteArray() << "7E0 Speed : 0|8@1+\n7E0 speed : 8|8@1+" << "";
        QTest::newRow("inline parse error") << QByteArray() << "// note\n\n7E0 Speed m1 : 0|8@1+"
                                            << "CAN 信号第 3 行: 信号格式错误";
    }

    void buildRefusesTwiceDefinedNames()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, inlineText);
        QFETCH(QString, expectedError);

        QString error = QStringLiteral("untouched");
        const auto set = CanSignalSet::build(database(dbc.constData()), inlineText, &error);
        if (expectedError.isEmpty()) {
            QVERIFY(set.has_value());
            QCOMPARE(error, QStringLiteral("untouched"));
        } else {
            QVERIFY(!set.has_value());
            QCOMPARE(error, expectedError);
        }
    }

    void emptySets()
    {
        QVERIFY(buildSet("", QString()).isEmpty());
        const auto withoutMessages = CanSignalSet::build(std::make_shared<const CanDatabase>(), QString());
        QVERIFY(withoutMessages && withoutMessages->isEmpty());
        QVERIFY(!buildSet(kGearbox, QString()).isEmpty());
        QVERIFY(!buildSet("", QStringLiteral("7E0 Speed : 0|8@1+")).isEmpty());
        QVERIFY(buildSet("", QString()).decode(canFrame(0x100, false, "00")).isEmpty());
    }

    void summaryLine_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<quint32>("id");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("expected");

        QTest::newRow("unit and value text") << QByteArray(kGearbox) << "" << 0x200u << QByteArray("1903")
                                             << "Speed=12.5 km/h, Gear=Drive";
        QTest::newRow("whole double keeps .0") << QByteArray(kGearbox) << "" << 0x200u << QByteArray("1804")
                                               << "Speed=12.0 km/h, Gear=4";
        QTest::newRow("inline after DBC, short payload skips")
            << QByteArray(kGearbox) << "200 Mode : 16|8@1+ (1,0) [0|0] \"%\"" << 0x200u << QByteArray("1904")
            << "Speed=12.5 km/h, Gear=4";
        QTest::newRow("inline unit") << QByteArray(kGearbox) << "200 Mode : 16|8@1+ (1,0) [0|0] \"%\"" << 0x200u
                                     << QByteArray("190463") << "Speed=12.5 km/h, Gear=4, Mode=99 %";
        QTest::newRow("no definition") << QByteArray(kGearbox) << "" << 0x201u << QByteArray("1903") << "";
    }

    void summaryLine()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, inlineText);
        QFETCH(quint32, id);
        QFETCH(QByteArray, payload);
        QFETCH(QString, expected);

        const CanSignalSet set = buildSet(dbc.constData(), inlineText);
        QCOMPARE(set.signalsText(canFrame(id, false, payload.constData())), expected);
    }

    void keysNamesAndLookups()
    {
        const QByteArray dbc = QByteArray(kGearbox) + "BO_ 513 Brake: 8 ECU\n SG_ Speed : 0|8@1+ (1,0) [0|0] \"\" ECU\n"
            + QByteArray(kJ1939);
        const CanSignalSet set = buildSet(dbc.constData(), QStringLiteral("7E0 Rpm : 0|16@1+\n18FEF100 Extra : 16|8@1+"));

        QCOMPARE(set.signalKeys(), QStringList({"Gearbox.Speed", "Speed", "Gearbox.Gear", "Gear", "Gearbox.Gear.text",
                                                "Gear.text", "Brake.Speed", "Cruise.Wheel", "Wheel", "0x7E0.Rpm", "Rpm",
                                                "0x18FEF100.Extra", "Extra"}));
        QCOMPARE(set.messageNames(), QStringList({"Gearbox", "Brake", "Cruise"}));
        QCOMPARE(set.messageName(CanId{0x0CFEF100, true}), QStringLiteral("Cruise"));
        QCOMPARE(set.messageName(CanId{0x7E0, false}), QString());
        QCOMPARE(set.messageName(CanId{0x200, true}), QString());
        QCOMPARE(set.inlineIds(), QList<CanId>({CanId{0x7E0, false}, CanId{0x18FEF100, true}}));

        QVERIFY(set.definesSignal(CanId{0x200, false}, QStringLiteral("Gear")));
        QVERIFY(set.definesSignal(CanId{0x200, false}, QStringLiteral("Gearbox.Gear")));
        QVERIFY(!set.definesSignal(CanId{0x200, false}, QStringLiteral("Gearbox.gear")));
        QVERIFY(!set.definesSignal(CanId{0x201, false}, QStringLiteral("Gear")));
        QVERIFY(set.definesSignal(CanId{0x7E0, false}, QStringLiteral("0x7E0.Rpm")));
        QVERIFY(set.definesSignal(CanId{0x0CFEF100, true}, QStringLiteral("Cruise.Wheel")));
        QVERIFY(set.definesSignal(CanId{0x0CFEF100, true}, QStringLiteral("0x18FEF100.Extra")));
        QVERIFY(!set.definesSignal(CanId{0x0CFEF100, true}, QStringLiteral("0x0CFEF100.Extra")));

        const CanSignalSet indexed = buildSet(kEngineIndexed, QString());
        QVERIFY(indexed.definesSignal(CanId{0x100, false}, QStringLiteral("T_1")));
        QVERIFY(!indexed.definesSignal(CanId{0x100, false}, QStringLiteral("T")));
        QVERIFY(!indexed.definesSignal(CanId{0x100, false}, QStringLiteral("Engine.T")));
    }

    void definitionIdsFollowJ1939()
    {
        const CanSignalSet set = buildSet(kJ1939, QString());
        QCOMPARE(set.definitionId(CanId{0x0CFEF100, true}), (CanId{0x18FEF100, true}));
        QCOMPARE(set.definitionId(CanId{0x0CF00400, true}), (CanId{0x0CF00400, true}));
        QCOMPARE(set.definitionId(CanId{0x100, false}), (CanId{0x100, false}));
        // The definition's priority 6 wins over the requested 3.
        QCOMPARE(set.resolveJ1939Id(3, 0xFEF1, 0xFF, 0x00), 0x18FEF100u);
        QCOMPARE(set.resolveJ1939Id(3, 0xFEF2, 0xFF, 0x00), 0x0CFEF200u);
        QVERIFY(set.warnings().isEmpty());
        QVERIFY(buildSet("", QString()).warnings().isEmpty());
    }

    void targetFrameFormat_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("message name beats hex") << QByteArray(kCafe) << "" << " CAFE "
                                                << "0x200/0x200 CAFE signals=1 classic 8";
        QTest::newRow("hex finds the DBC message") << QByteArray(kCafe) << "" << "200"
                                                   << "0x200/0x200 CAFE signals=1 classic 8";
        QTest::newRow("hex without signals") << QByteArray() << "" << "7FF" << "0x7FF/0x7FF signals=0 classic 8";
        QTest::newRow("J1939 definition") << QByteArray(kJ1939) << "" << "0CFEF100"
                                          << "0x0CFEF100/0x18FEF100 Cruise signals=1 classic 8";
        QTest::newRow("inline standard within 8") << QByteArray() << "123 S : 56|8@1+" << "123"
                                                  << "0x123/0x123 signals=1 classic 8";
        QTest::newRow("inline standard to byte 10") << QByteArray() << "123 S : 72|8@1+" << "123"
                                                    << "0x123/0x123 signals=1 fd 12";
        QTest::newRow("inline extended to byte 10") << QByteArray() << "18FF0001 S : 72|8@1+" << "18FF0001"
                                                    << "0x18FF0001/0x18FF0001 signals=1 fd 12";
        QTest::newRow("inline extended ASCII 12 bytes") << QByteArray() << "18FF0001 Vin : 0|96@1a" << "18FF0001"
                                                        << "0x18FF0001/0x18FF0001 signals=1 classic 12 j1939";
        QTest::newRow("inline standard ASCII 12 bytes") << QByteArray() << "123 Vin : 0|96@1a" << "123"
                                                        << "0x123/0x123 signals=1 fd 12";
        QTest::newRow("inline standard to byte 100") << QByteArray() << "123 S : 792|8@1+" << "123"
                                                     << "0x123/0x123 signals=1 fd 100";
        QTest::newRow("inline extended to byte 100") << QByteArray() << "18FF0001 S : 792|8@1+" << "18FF0001"
                                                     << "0x18FF0001/0x18FF0001 signals=1 classic 100 j1939";
    }

    void targetFrameFormat()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, inlineText);
        QFETCH(QString, text);
        QFETCH(QString, expected);

        const CanSignalSet set = buildSet(dbc.constData(), inlineText);
        const auto target = set.target(text);
        QVERIFY(target.has_value());
        QStringList parts{Can::idText(target->id.value, target->id.extended) + u'/'
                          + Can::idText(target->definitionId.value, target->definitionId.extended)};
        if (!target->name.isEmpty())
            parts << target->name;
        parts << QStringLiteral("signals=%1").arg(target->signals.size());
        parts << (target->fd ? QStringLiteral("fd") : QStringLiteral("classic")) << QString::number(target->length);
        if (target->j1939)
            parts << QStringLiteral("j1939");
        QCOMPARE(parts.join(u' '), expected);
        QCOMPARE(target->hasSignals, !target->signals.isEmpty());
    }

    void targetErrors()
    {
        QString error;
        QVERIFY(!buildSet(kCafe, QString()).target(QStringLiteral(" Nope "), &error));
        QCOMPARE(error, QStringLiteral("DBC 中没有报文 Nope，它也不是有效的 CAN ID"));
        QVERIFY(!buildSet("", QString()).target(QStringLiteral("Nope"), &error));
        QCOMPARE(error, QStringLiteral("CAN ID 无效: Nope（十六进制，如 102 或 18FF50E5）"));
        QVERIFY(buildSet("", QString()).target(QStringLiteral("cafe"), nullptr).has_value());
    }

    void targetOutlivesItsSet()
    {
        std::optional<CanSignalSet::Target> target;
        {
            const CanSignalSet set = buildSet(kGearbox, QStringLiteral("200 Mode : 16|8@1+"));
            target = set.target(QStringLiteral("Gearbox"));
        }
        QVERIFY(target.has_value());
        QCOMPARE(target->signals.size(), 3);
        QCOMPARE(target->signals.at(1).valueTable.value(3), QStringLiteral("Drive"));
        QCOMPARE(target->signals.at(2).name, QStringLiteral("Mode"));
    }

    void preparePayloadTable_data()
    {
        QTest::addColumn<QByteArray>("dbc");
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<QString>("canId");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("signalText");
        // "-" for no payload bytes.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("j1939Transport");
        QTest::addColumn<QString>("isoTpRules");
        // "ID fd|classic data/mask/initial" or the error.
        QTest::addColumn<QString>("expected");

        const QByteArray none;
        const QByteArray noRaw("-");
        QTest::newRow("message CAFE beats hex")
            << QByteArray(kCafe) << "" << "CAFE" << false << "A=0x11" << noRaw << false << ""
            << "0x200 classic 1100000000000000/FF00000000000000/0000000000000000";
        QTest::newRow("unknown name with a database")
            << QByteArray(kCafe) << "" << "Nope" << false << "A=1" << noRaw << false << ""
            << "DBC 中没有报文 Nope，它也不是有效的 CAN ID";
        QTest::newRow("unknown name without a database")
            << none << "" << "Nope" << false << "A=1" << noRaw << false << ""
            << "CAN ID 无效: Nope（十六进制，如 102 或 18FF50E5）";
        QTest::newRow("hex id without signals needs bytes")
            << none << "" << "123" << false << "" << noRaw << false << "" << "payload problem";
        QTest::newRow("raw classic") << none << "" << "123" << false << "" << QByteArray("0102") << false << ""
                                     << "0x123 classic 0102//";
        QTest::newRow("raw FD 10 bytes padded to 12")
            << none << "" << "123" << true << "" << QByteArray("01020304050607080910") << false << ""
            << "0x123 fd 010203040506070809100000//";
        QTest::newRow("raw FD on an ISO-TP id stays 10")
            << none << "" << "7E0" << true << "" << QByteArray("01020304050607080910") << false << "7E0:7E8"
            << "0x7E0 fd 01020304050607080910//";
        QTest::newRow("raw classic 9 bytes on a standard id")
            << none << "" << "123" << false << "" << QByteArray("010203040506070809") << false << ""
            << "J1939 / GB/T 27930 多帧报文必须使用 29 位扩展帧 ID";
        QTest::newRow("raw classic 9 bytes on an extended id")
            << none << "" << "18FF0001" << false << "" << QByteArray("010203040506070809") << false << ""
            << "0x18FF0001 classic 010203040506070809//";
        QTest::newRow("raw FD 65 bytes") << none << "" << "123" << true << "" << QByteArray(65, '0').toHex() << false
                                         << "" << "CAN FD 数据最多 64 字节";
        QTest::newRow("raw 1786 bytes") << none << "" << "18FF0001" << false << "" << QByteArray(1786, '0').toHex()
                                        << false << "" << "J1939 / GB/T 27930 多帧报文最大支持 1785 字节";
        QTest::newRow("raw ISO-TP 16385 bytes")
            << none << "" << "7E0" << false << "" << QByteArray(16385, '0').toHex() << false << "7E0:7E8"
            << "ISO-TP 报文最大支持 16384 字节";
        QTest::newRow("inline 0x123 to byte 10 gives FD 12")
            << none << "123 S : 72|8@1+" << "123" << false << "S=5" << noRaw << false << ""
            << "0x123 fd 000000000000000000050000/000000000000000000FF0000/000000000000000000000000";
        QTest::newRow("inline to byte 10 on ISO-TP keeps 10")
            << none << "7E0 S : 72|8@1+" << "7E0" << false << "S=5" << noRaw << false << "7E0:7E8"
            << "0x7E0 classic 00000000000000000005/000000000000000000FF/00000000000000000000";
        QTest::newRow("extended ASCII 12 bytes is classic J1939")
            << none << "18FF0001 Vin : 0|96@1a" << "18FF0001" << false << "Vin=AB" << noRaw << false << ""
            << "0x18FF0001 classic 4142FFFFFFFFFFFFFFFFFFFF/FFFFFFFFFFFFFFFFFFFFFFFF/000000000000000000000000";
        QTest::newRow("J1939 channel byte 20 without FD flag")
            << none << "18FF0002 Far : 152|8@1+" << "18FF0002" << false << "Far=1" << noRaw << true << ""
            << "0x18FF0002 classic 0000000000000000000000000000000000000001/"
               "00000000000000000000000000000000000000FF/0000000000000000000000000000000000000000";
        QTest::newRow("J1939 channel byte 20 with FD flag")
            << none << "18FF0002 Far : 152|8@1+" << "18FF0002" << true << "Far=1" << noRaw << true << ""
            << "0x18FF0002 fd 0000000000000000000000000000000000000001/"
               "00000000000000000000000000000000000000FF/0000000000000000000000000000000000000000";
        QTest::newRow("byte 20 without J1939 is FD")
            << none << "18FF0002 Far : 152|8@1+" << "18FF0002" << false << "Far=1" << noRaw << false << ""
            << "0x18FF0002 fd 0000000000000000000000000000000000000001/"
               "00000000000000000000000000000000000000FF/0000000000000000000000000000000000000000";
        QTest::newRow("FD flag on a short inline message")
            << none << "123 S : 0|8@1+" << "123" << true << "S=1" << noRaw << false << ""
            << "0x123 fd 0100000000000000/FF00000000000000/0000000000000000";
        QTest::newRow("same value twice") << none << "123 S : 0|8@1+" << "123" << false << "S=3, S=3" << noRaw
                                          << false << "" << "0x123 classic 0300000000000000/FF00000000000000/0000000000000000";
        QTest::newRow("different value conflicts") << none << "123 S : 0|8@1+" << "123" << false << "S=3, S=4"
                                                   << noRaw << false << ""
                                                   << "报文 0x123 的信号 S 与同帧其他赋值在重叠位上冲突";
        QTest::newRow("disjoint bits share a byte")
            << none << "123 A : 0|4@1+\n123 B : 4|4@1+" << "123" << false << "A=1;B=2" << noRaw << false << ""
            << "0x123 classic 2100000000000000/FF00000000000000/0000000000000000";
        QTest::newRow("overlap with equal bits")
            << none << "123 A : 0|8@1+\n123 B : 4|8@1+" << "123" << false << "A=0x21;B=0x02" << noRaw << false << ""
            << "0x123 classic 2100000000000000/FF0F000000000000/0000000000000000";
        QTest::newRow("overlap with differing bits")
            << none << "123 A : 0|8@1+\n123 B : 4|8@1+" << "123" << false << "A=0x21;B=0x03" << noRaw << false << ""
            << "报文 0x123 的信号 B 与同帧其他赋值在重叠位上冲突";
        QTest::newRow("empty assignment text") << none << "123 S : 0|8@1+" << "123" << false << " " << noRaw << false
                                               << "" << "CAN 命令应写成 信号=值，用逗号分隔:  ";
        QTest::newRow("unknown signal") << none << "123 S : 0|8@1+" << "123" << false << "T=1" << noRaw << false << ""
                                        << "报文 0x123 没有信号 T";
        QTest::newRow("bad value") << none << "123 S : 0|8@1+" << "123" << false << "S=300" << noRaw << false << ""
                                   << "信号 S 的值 300 超出范围";
        QTest::newRow("unassigned keeps its start value in initial")
            << QByteArray(kStartValues) << "" << "Lamp" << false << "On=1" << noRaw << false << ""
            << "0x100 classic 01000000/01000000/00070000";
        QTest::newRow("signal beyond the DBC length")
            << QByteArray(kStartValues) << "" << "Lamp" << false << "Far=1" << noRaw << false << ""
            << "信号 Far 超出报文 Lamp 的 4 字节";
        QTest::newRow("DBC message ignores the FD flag")
            << QByteArray(kStartValues) << "" << "100" << true << "Level=9" << noRaw << false << ""
            << "0x100 classic 00090000/00FF0000/00070000";
        QTest::newRow("signals refuse raw-only command")
            << QByteArray(kCafe) << "" << "CAFE" << false << "" << QByteArray("01") << false << ""
            << "CAN 命令应写成 信号=值，用逗号分隔: ";
    }

    void preparePayloadTable()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QString, inlineText);
        QFETCH(QString, canId);
        QFETCH(bool, fd);
        QFETCH(QString, signalText);
        QFETCH(QByteArray, raw);
        QFETCH(bool, j1939Transport);
        QFETCH(QString, isoTpRules);
        QFETCH(QString, expected);

        const CanSignalSet set = buildSet(dbc.constData(), inlineText);
        CanCommand command;
        command.canId = canId;
        command.fd = fd;
        command.signalText = signalText;
        if (raw != "-")
            command.payload = QByteArray::fromHex(raw);
        command.payloadError = QStringLiteral("payload problem");
        std::optional<IsoTp::Rules> rules;
        if (!isoTpRules.isEmpty())
            rules = IsoTp::Rules::parse(isoTpRules);

        QString error;
        const auto payload = set.preparePayload(command, &error, j1939Transport, rules ? &*rules : nullptr);
        if (!payload) {
            QCOMPARE(error, expected);
            return;
        }
        const QString actual = Can::idText(payload->frame.id, payload->frame.extended)
            + (payload->frame.fd ? QStringLiteral(" fd ") : QStringLiteral(" classic "))
            + toHexString(payload->frame.data, false) + u'/' + toHexString(payload->mask, false) + u'/'
            + toHexString(payload->initial, false);
        QCOMPARE(actual, expected);
        QVERIFY(!payload->frame.bitrateSwitch && !payload->frame.remote && !payload->frame.error);
    }

    void payloadCycleAndLabel()
    {
        const CanSignalSet set = buildSet(kStartValues, QStringLiteral("7E0 S : 0|8@1+"));
        CanCommand command;
        command.canId = QStringLiteral("Lamp");
        command.signalText = QStringLiteral("On=1");
        auto payload = set.preparePayload(command);
        QVERIFY(payload);
        QCOMPARE(payload->cycleMs, 50);
        QCOMPARE(payload->label, QStringLiteral("Lamp"));
        command.cycleMs = 0;
        QCOMPARE(set.preparePayload(command)->cycleMs, 0);
        command.cycleMs = 200;
        QCOMPARE(set.preparePayload(command)->cycleMs, 200);

        command = CanCommand();
        command.canId = QStringLiteral("7e0");
        command.signalText = QStringLiteral("S=1");
        payload = set.preparePayload(command);
        QVERIFY(payload);
        QCOMPARE(payload->cycleMs, 0);
        QCOMPARE(payload->label, QStringLiteral("0x7E0"));
        command.templateFields = true;
        command.payload = QByteArray::fromHex("01");
        QString error;
        QVERIFY(!set.preparePayload(command, &error));
        QCOMPARE(error, QStringLiteral("报文 0x7E0 使用 CAN 信号定义，无法按 HEX 模板字段发送"));
    }

    // Random payloads of files written by another DBC writer, decoded by that tool once.
    void decodeAgreesWithAnotherDecoder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("powertrain") << "canmatrix_powertrain.dbc";
        QTest::newRow("fd") << "canmatrix_fd.dbc";
    }

    void decodeAgreesWithAnotherDecoder()
    {
        QFETCH(QString, file);
        const QString folder = test::testDataDir() + QStringLiteral("/fixtures/can/");
        QFile expectedFile(folder + QStringLiteral("canmatrix_decoded.json"));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        const QJsonArray rows = QJsonDocument::fromJson(expectedFile.readAll()).object().value(file).toArray();
        QVERIFY(!rows.isEmpty());

        QString error;
        const CanDatabasePtr database = Dbc::loadShared(folder + file, &error);
        QVERIFY2(database, qPrintable(error));
        const auto set = CanSignalSet::build(database, QString());
        QVERIFY(set);
        for (const QJsonValue &row : rows) {
            const QJsonObject object = row.toObject();
            CanFrame received;
            received.id = quint32(object.value(QStringLiteral("id")).toDouble());
            received.extended = object.value(QStringLiteral("extended")).toBool();
            received.data = QByteArray::fromHex(object.value(QStringLiteral("data")).toString().toLatin1());
            const Message message = set->decode(received);
            const QJsonObject values = object.value(QStringLiteral("values")).toObject();
            for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
                const QString where = it.key() + QStringLiteral(" in ") + object.value(QStringLiteral("data")).toString();
                QVERIFY2(message.contains(it.key()), qPrintable(where));
                const double actual = message.value(it.key()).toDouble();
                if (it.value().isString()) {
                    QCOMPARE(displayString(actual), it.value().toString());
                    continue;
                }
                const double expected = it.value().toDouble();
                QVERIFY2(std::fabs(actual - expected) <= 1e-9 * std::max(1.0, std::fabs(expected)), qPrintable(where));
            }
        }
    }

    // Every message of the fixture files decoded from several payloads, held to the record built
    // key by key with Message::insert (the order and overwrites the decoder promises). Messages
    // with indexed signals are left to the gathered-list rows above.
    void decodeMatchesInsertOrder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("powertrain") << "canmatrix_powertrain.dbc";
        QTest::newRow("fd") << "canmatrix_fd.dbc";
    }

    void decodeMatchesInsertOrder()
    {
        QFETCH(QString, file);
        QString error;
        const CanDatabasePtr database = Dbc::loadShared(test::testDataDir() + QStringLiteral("/fixtures/can/") + file, &error);
        QVERIFY2(database, qPrintable(error));
        const auto set = CanSignalSet::build(database, QString());
        QVERIFY(set);
        static const QRegularExpression indexed(QStringLiteral("^(.+)_(\\d+)$"));
        int compared = 0;
        for (const CanMessageDef &definition : database->messages) {
            const bool gathers = std::any_of(definition.signalDefs.cbegin(), definition.signalDefs.cend(),
                                             [](const CanSignalDef &def) { return indexed.match(def.name).hasMatch(); });
            if (gathers)
                continue;
            const int length = std::max(definition.length, 1);
            QList<QByteArray> payloads{QByteArray(length, '\0'), QByteArray(length, '\xff')};
            QByteArray counting(length, '\0');
            for (int i = 0; i < length; ++i)
                counting[i] = char(i * 37 + 1);
            payloads << counting << counting.left(length / 2);
            for (const QByteArray &payload : std::as_const(payloads)) {
                CanFrame frame;
                frame.id = definition.id.value;
                frame.extended = definition.id.extended;
                frame.fd = definition.fd;
                frame.data = payload;
                Message expected;
                for (const CanSignalDef &def : definition.signalDefs) {
                    const QVariant value = def.decode(payload);
                    if (!value.isValid())
                        continue;
                    expected.insert(definition.name + u'.' + def.name, value);
                    expected.insert(def.name, value);
                    const QString text = def.valueTable.isEmpty() ? QString() : def.valueText(payload);
                    if (!text.isEmpty()) {
                        expected.insert(definition.name + u'.' + def.name + u".text", text);
                        expected.insert(def.name + u".text", text);
                    }
                }
                const Message decoded = set->decode(frame);
                QCOMPARE(pairsText(decoded), pairsText(expected));
                QCOMPARE(decoded.size(), expected.size());
                for (qsizetype i = 0; i < decoded.size(); ++i) {
                    const QVariant &value = decoded.pairs.at(i).second;
                    const QVariant &reference = expected.pairs.at(i).second;
                    QCOMPARE(decoded.keyAt(i), expected.keyAt(i));
                    QCOMPARE(value.typeId(), reference.typeId());
                    // NaN of a float signal equals nothing, itself included.
                    const bool bothNan = value.typeId() == QMetaType::Double && std::isnan(value.toDouble())
                        && std::isnan(reference.toDouble());
                    QVERIFY(bothNan || value == reference);
                    QCOMPARE(decoded.index.value(decoded.keyAt(i)), i);
                }
                ++compared;
            }
        }
        QVERIFY(compared > 0);
    }
};

TMSL_TEST_APPLESS_MAIN(TstCanSignalSet)
#include "tst_can_signal_set.moc"

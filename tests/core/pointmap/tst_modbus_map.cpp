#include "core/pointmap/modbus_map.h"

#include "tests/core/pointmap/modbus_map_issues.h"
#include "tests/support/file_bytes.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cmath>
#include <limits>

using namespace tmsl;
using namespace tmsl::test;

Q_DECLARE_METATYPE(tmsl::ModbusMap)

namespace {

const QString kBe = QStringLiteral("大端(AB CD)");
const QString kLe = QStringLiteral("小端(CD AB)");
const QString kBeSwap = QStringLiteral("大端字节交换(BA DC)");
const QString kLeSwap = QStringLiteral("小端字节交换(DC BA)");

const QString kSlaveMessage = QStringLiteral("从站地址必须在 1 到 247 之间");
const QString kPollMessage = QStringLiteral("默认采集周期必须为 0 或至少 20 毫秒");
const QString kGapMessage = QStringLiteral("最大寄存器间隔必须在 0 到 120 之间");
const QString kKeyMessage = QStringLiteral("点表标识不能为空或重复");
const QString kNameMessage = QStringLiteral("数据点名称不能为空或重复");
const QString kBitMessage = QStringLiteral("只有寄存器可指定位号 0 到 15");
const QString kTypeMessage = QStringLiteral("数据类型与 Modbus 区域或位号不匹配");
const QString kAreaMessage = QStringLiteral("无效的 Modbus 区域");
const QString kRangeMessage = QStringLiteral("寄存器地址或占用范围超出 0 到 65535");
const QString kReadOnlyMessage = QStringLiteral("输入寄存器和离散输入只允许读取");
const QString kWriteMessage = QStringLiteral("写入功能码与区域或寄存器宽度不匹配");
const QString kScaleMessage = QStringLiteral("缩放系数必须为有限非零数值");
const QString kDecimalsMessage = QStringLiteral("小数位数必须在 -1 到 6 之间");
const QString kOverlapMessage = QStringLiteral("点表地址与其他数据点重叠");
const QString kMapFormatMessage = QStringLiteral("无效的 Modbus 点表格式");

ModbusMapPoint point(const QString &key, const QString &area, int address, const QString &dataType = QStringLiteral("uint16"),
                     int bit = -1)
{
    ModbusMapPoint p;
    p.key = key;
    p.name = key;
    p.area = area;
    p.address = address;
    p.dataType = dataType;
    p.bit = bit;
    return p;
}

ModbusMap mapOf(const QList<ModbusMapPoint> &points)
{
    ModbusMap map;
    map.points = points;
    return map;
}

QString line(qint64 index, const QString &field, const QString &message)
{
    return QStringLiteral("%1|%2|%3").arg(index).arg(field, message);
}

QString samplePath()
{
    return test::testDataDir(__FILE__) + QStringLiteral("/fixtures/modbus_map/sample.mbmap.json");
}

} // namespace

class TstModbusMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- vocabulary

    void registerOrderTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("code");
        QTest::newRow("code lower case") << QStringLiteral("dc ba") << kLeSwap << QStringLiteral("DC BA");
        QTest::newRow("LE") << QStringLiteral("LE") << kLe << QStringLiteral("CD AB");
        QTest::newRow("BE with blanks") << QStringLiteral("  be ") << kBe << QStringLiteral("AB CD");
        QTest::newRow("head") << QStringLiteral("大端") << kBe << QStringLiteral("AB CD");
        QTest::newRow("swap head") << QStringLiteral("大端字节交换") << kBeSwap << QStringLiteral("BA DC");
        QTest::newRow("label code lower") << QStringLiteral("小端字节交换(dc ba)") << kLeSwap << QStringLiteral("DC BA");
        QTest::newRow("full label") << kLeSwap << kLeSwap << QStringLiteral("DC BA");
        QTest::newRow("code without blank") << QStringLiteral("ABCD") << QString() << QString();
        QTest::newRow("code with two blanks") << QStringLiteral("AB  CD") << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("garbage") << QStringLiteral("middle") << QString() << QString();
    }
    void registerOrderTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, code);
        QCOMPARE(modbusMapRegOrder(text), label);
        QCOMPARE(modbusMapOrderCode(text), code);
    }

    void accessTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("access"); // -1 for none
        QTest::newRow("r") << QStringLiteral("r") << int(ModbusAccess::R);
        QTest::newRow("RO") << QStringLiteral("RO") << int(ModbusAccess::R);
        QTest::newRow("只读") << QStringLiteral(" 只读 ") << int(ModbusAccess::R);
        QTest::newRow("r/w") << QStringLiteral("r/w") << int(ModbusAccess::RW);
        QTest::newRow("rw") << QStringLiteral("rw") << int(ModbusAccess::RW);
        QTest::newRow("读写") << QStringLiteral("读写") << int(ModbusAccess::RW);
        QTest::newRow("wo") << QStringLiteral("wo") << int(ModbusAccess::W);
        QTest::newRow("只写") << QStringLiteral("只写") << int(ModbusAccess::W);
        QTest::newRow("read") << QStringLiteral("read") << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void accessTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, access);
        const std::optional<ModbusAccess> parsed = parseModbusAccess(text);
        QCOMPARE(parsed.has_value(), access >= 0);
        if (parsed)
            QCOMPARE(int(*parsed), access);
    }

    void accessCodes()
    {
        QCOMPARE(modbusAccessCode(ModbusAccess::R), QStringLiteral("R"));
        QCOMPARE(modbusAccessCode(ModbusAccess::RW), QStringLiteral("RW"));
        QCOMPARE(modbusAccessCode(ModbusAccess::W), QStringLiteral("W"));
        QCOMPARE(modbusAccessCode(ModbusAccess(3)), QString());
    }

    void registerCountOfTypes_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<int>("count");
        QTest::newRow("bool") << QStringLiteral("bool") << 1;
        QTest::newRow("int16") << QStringLiteral("int16") << 1;
        QTest::newRow("float32") << QStringLiteral("float32") << 2;
        QTest::newRow("int64") << QStringLiteral("int64") << 4;
        QTest::newRow("upper case") << QStringLiteral("Float32") << 0;
        QTest::newRow("x") << QStringLiteral("x") << 0;
    }
    void registerCountOfTypes()
    {
        QFETCH(QString, dataType);
        QFETCH(int, count);
        QCOMPARE(point(QStringLiteral("a"), QStringLiteral("hr"), 0, dataType).registerCount(), count);
    }

    void effectiveOrderFallsBackOnlyWhenEmpty()
    {
        ModbusMapDevice device;
        device.defaultRegOrder = kLe;
        ModbusMapPoint p;
        QCOMPARE(p.effectiveRegOrder(device), kLe);
        p.regOrder = QStringLiteral("dc ba");
        QCOMPARE(p.effectiveRegOrder(device), kLeSwap);
        p.regOrder = QStringLiteral("sideways");
        QCOMPARE(p.effectiveRegOrder(device), QString());
    }

    void newRecordsHoldTheirDefaults()
    {
        const ModbusMapDevice device;
        QCOMPARE(device.defaultSlave, 1);
        QCOMPARE(device.defaultRegOrder, kBe);
        QCOMPARE(device.defaultPollMs, 0);
        QCOMPARE(device.maxGapRegisters, 8);
        const ModbusMapPoint p;
        QCOMPARE(p.area, QStringLiteral("hr"));
        QCOMPARE(p.bit, -1);
        QCOMPARE(p.dataType, QStringLiteral("uint16"));
        QCOMPARE(p.access, ModbusAccess::R);
        QCOMPARE(p.scale, 1.0);
        QCOMPARE(p.decimals, -1);
        QVERIFY(!p.defaultValue && !p.min && !p.max);
    }

    // ---- checks

    void diagnoseFindings_data()
    {
        QTest::addColumn<ModbusMap>("map");
        QTest::addColumn<QStringList>("expected");
        const auto withDevice = [](auto change) {
            ModbusMap map;
            change(map.device);
            return map;
        };
        QTest::newRow("empty map") << ModbusMap() << QStringList();
        QTest::newRow("slave 0") << withDevice([](ModbusMapDevice &d) { d.defaultSlave = 0; })
                                 << QStringList{line(-1, QStringLiteral("defaultSlave"), kSlaveMessage)};
        QTest::newRow("slave 248") << withDevice([](ModbusMapDevice &d) { d.defaultSlave = 248; })
                                   << QStringList{line(-1, QStringLiteral("defaultSlave"), kSlaveMessage)};
        QTest::newRow("slave 1") << withDevice([](ModbusMapDevice &d) { d.defaultSlave = 1; }) << QStringList();
        QTest::newRow("slave 247") << withDevice([](ModbusMapDevice &d) { d.defaultSlave = 247; }) << QStringList();
        QTest::newRow("poll 19") << withDevice([](ModbusMapDevice &d) { d.defaultPollMs = 19; })
                                 << QStringList{line(-1, QStringLiteral("defaultPollMs"), kPollMessage)};
        QTest::newRow("poll -5") << withDevice([](ModbusMapDevice &d) { d.defaultPollMs = -5; })
                                 << QStringList{line(-1, QStringLiteral("defaultPollMs"), kPollMessage)};
        QTest::newRow("poll 0") << withDevice([](ModbusMapDevice &d) { d.defaultPollMs = 0; }) << QStringList();
        QTest::newRow("poll 20") << withDevice([](ModbusMapDevice &d) { d.defaultPollMs = 20; }) << QStringList();
        QTest::newRow("gap 121") << withDevice([](ModbusMapDevice &d) { d.maxGapRegisters = 121; })
                                 << QStringList{line(-1, QStringLiteral("maxGapRegisters"), kGapMessage)};
        QTest::newRow("gap -1") << withDevice([](ModbusMapDevice &d) { d.maxGapRegisters = -1; })
                                << QStringList{line(-1, QStringLiteral("maxGapRegisters"), kGapMessage)};
        QTest::newRow("gap 0") << withDevice([](ModbusMapDevice &d) { d.maxGapRegisters = 0; }) << QStringList();
        QTest::newRow("gap 120") << withDevice([](ModbusMapDevice &d) { d.maxGapRegisters = 120; }) << QStringList();
        QTest::newRow("empty default order")
            << withDevice([](ModbusMapDevice &d) { d.defaultRegOrder.clear(); })
            << QStringList{line(-1, QStringLiteral("defaultRegOrder"), QStringLiteral("未知的 Modbus 寄存器序: "))};
        QTest::newRow("device findings in order")
            << withDevice([](ModbusMapDevice &d) {
                   d.maxGapRegisters = INT_MIN;
                   d.defaultRegOrder = QStringLiteral("xx");
                   d.defaultSlave = INT_MIN;
               })
            << QStringList{line(-1, QStringLiteral("defaultSlave"), kSlaveMessage),
                           line(-1, QStringLiteral("defaultRegOrder"), QStringLiteral("未知的 Modbus 寄存器序: xx")),
                           line(-1, QStringLiteral("maxGapRegisters"), kGapMessage)};

        QTest::newRow("uint32 at 65535")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 65535, QStringLiteral("uint32"))})
            << QStringList{line(0, QStringLiteral("address"), kRangeMessage)};
        QTest::newRow("uint32 at 65534")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 65534, QStringLiteral("uint32"))}) << QStringList();
        QTest::newRow("float64 at 65532")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 65532, QStringLiteral("float64"))}) << QStringList();
        QTest::newRow("float64 at 65533")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 65533, QStringLiteral("float64"))})
            << QStringList{line(0, QStringLiteral("address"), kRangeMessage)};
        QTest::newRow("negative address") << mapOf({point(QStringLiteral("a"), QStringLiteral("co"), -1, QStringLiteral("bool"))})
                                          << QStringList{line(0, QStringLiteral("address"), kRangeMessage)};

        QTest::newRow("bits 0 and 1 share a register")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 10, QStringLiteral("bool"), 0),
                      point(QStringLiteral("b"), QStringLiteral("hr"), 10, QStringLiteral("bool"), 1)})
            << QStringList();
        QTest::newRow("bit 0 twice")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 10, QStringLiteral("bool"), 0),
                      point(QStringLiteral("b"), QStringLiteral("hr"), 10, QStringLiteral("bool"), 0)})
            << QStringList{line(1, QStringLiteral("address"), kOverlapMessage)};
        QTest::newRow("register over a bit")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 10, QStringLiteral("bool"), 4),
                      point(QStringLiteral("b"), QStringLiteral("hr"), 10)})
            << QStringList{line(1, QStringLiteral("address"), kOverlapMessage)};
        QTest::newRow("hr and ir apart")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 10), point(QStringLiteral("b"), QStringLiteral("ir"), 10)})
            << QStringList();
        QTest::newRow("float32 then uint16 at 11")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 10, QStringLiteral("float32")),
                      point(QStringLiteral("b"), QStringLiteral("hr"), 11)})
            << QStringList{line(1, QStringLiteral("address"), kOverlapMessage)};

        ModbusMapPoint blankKey = point(QStringLiteral(" a "), QStringLiteral("hr"), 2);
        blankKey.name = QStringLiteral("b");
        QTest::newRow("keys differ by blanks")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 1), blankKey})
            << QStringList{line(1, QStringLiteral("key"), kKeyMessage)};
        ModbusMapPoint sameName = point(QStringLiteral("b"), QStringLiteral("hr"), 2);
        sameName.name = QStringLiteral("a ");
        QTest::newRow("names differ by blanks")
            << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 1), sameName})
            << QStringList{line(1, QStringLiteral("name"), kNameMessage)};
        ModbusMapPoint emptyKey = point(QString(), QStringLiteral("hr"), 1);
        emptyKey.name = QStringLiteral("n");
        QTest::newRow("empty key") << mapOf({emptyKey}) << QStringList{line(0, QStringLiteral("key"), kKeyMessage)};
        ModbusMapPoint rejected = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
        rejected.scale = 0;
        ModbusMapPoint repeat = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
        QTest::newRow("repeat of a rejected key") << mapOf({rejected, repeat})
                                                  << QStringList{line(0, QStringLiteral("scale"), kScaleMessage)};

        QTest::newRow("hr bit with uint16") << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 1, QStringLiteral("uint16"), 3)})
                                            << QStringList{line(0, QStringLiteral("dataType"), kTypeMessage)};
        QTest::newRow("hr bool without bit") << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 1, QStringLiteral("bool"))})
                                             << QStringList{line(0, QStringLiteral("dataType"), kTypeMessage)};
        QTest::newRow("hr bit 16") << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 1, QStringLiteral("bool"), 16)})
                                   << QStringList{line(0, QStringLiteral("bit"), kBitMessage)};
        QTest::newRow("hr bit INT_MIN") << mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 1, QStringLiteral("uint16"), INT_MIN)})
                                        << QStringList{line(0, QStringLiteral("bit"), kBitMessage)};
        QTest::newRow("coil bit 0") << mapOf({point(QStringLiteral("a"), QStringLiteral("co"), 1, QStringLiteral("bool"), 0)})
                                    << QStringList{line(0, QStringLiteral("bit"), kBitMessage)};
        QTest::newRow("coil bit 0 uint16") << mapOf({point(QStringLiteral("a"), QStringLiteral("co"), 1, QStringLiteral("uint16"), 0)})
                                           << QStringList{line(0, QStringLiteral("bit"), kBitMessage),
                                                          line(0, QStringLiteral("dataType"), kTypeMessage)};
        QTest::newRow("unknown area") << mapOf({point(QStringLiteral("a"), QStringLiteral("xx"), 1)})
                                      << QStringList{line(0, QStringLiteral("area"), kAreaMessage)};
        QTest::newRow("unknown area with bit") << mapOf({point(QStringLiteral("a"), QStringLiteral("xx"), 1, QStringLiteral("uint16"), 2)})
                                               << QStringList{line(0, QStringLiteral("area"), kAreaMessage),
                                                              line(0, QStringLiteral("bit"), kBitMessage),
                                                              line(0, QStringLiteral("dataType"), kTypeMessage)};
        ModbusMapPoint ownOrder = point(QStringLiteral("a"), QStringLiteral("hr"), 1, QStringLiteral("float32"));
        ownOrder.regOrder = QStringLiteral("ABCD");
        QTest::newRow("unknown own order") << mapOf({ownOrder})
                                           << QStringList{line(0, QStringLiteral("regOrder"),
                                                               QStringLiteral("未知的 Modbus 寄存器序: ABCD"))};

        ModbusMapPoint inputRw = point(QStringLiteral("a"), QStringLiteral("ir"), 1);
        inputRw.access = ModbusAccess::RW;
        QTest::newRow("ir with RW") << mapOf({inputRw}) << QStringList{line(0, QStringLiteral("access"), kReadOnlyMessage)};
        ModbusMapPoint badAccess = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
        badAccess.access = ModbusAccess(7);
        QTest::newRow("access 7") << mapOf({badAccess})
                                  << QStringList{line(0, QStringLiteral("access"), QStringLiteral("无效的 Modbus 访问权限"))};

        const auto writing = [](const QString &area, const QString &type, int bit, int function) {
            ModbusMapPoint p = point(QStringLiteral("a"), area, 1, type, bit);
            p.writeFunction = function;
            return mapOf({p});
        };
        const QStringList writeFinding{line(0, QStringLiteral("writeFunction"), kWriteMessage)};
        QTest::newRow("fc5 coil") << writing(QStringLiteral("co"), QStringLiteral("bool"), -1, 5) << QStringList();
        QTest::newRow("fc15 coil") << writing(QStringLiteral("co"), QStringLiteral("bool"), -1, 15) << writeFinding;
        QTest::newRow("fc6 uint32") << writing(QStringLiteral("hr"), QStringLiteral("uint32"), -1, 6) << writeFinding;
        QTest::newRow("fc16 uint32") << writing(QStringLiteral("hr"), QStringLiteral("uint32"), -1, 16) << QStringList();
        QTest::newRow("fc6 bit") << writing(QStringLiteral("hr"), QStringLiteral("bool"), 3, 6) << QStringList();
        QTest::newRow("fc4 ir") << writing(QStringLiteral("ir"), QStringLiteral("uint16"), -1, 4) << writeFinding;
        QTest::newRow("fc5 di") << writing(QStringLiteral("di"), QStringLiteral("bool"), -1, 5) << writeFinding;

        const auto scaled = [](double scale, double offset) {
            ModbusMapPoint p = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
            p.scale = scale;
            p.offset = offset;
            return mapOf({p});
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("scale 0") << scaled(0, 0) << QStringList{line(0, QStringLiteral("scale"), kScaleMessage)};
        QTest::newRow("scale NaN") << scaled(nan, 0) << QStringList{line(0, QStringLiteral("scale"), kScaleMessage)};
        QTest::newRow("offset inf") << scaled(1, -inf)
                                    << QStringList{line(0, QStringLiteral("offset"), QStringLiteral("偏移量必须为有限数值"))};

        const auto withDecimals = [](int decimals) {
            ModbusMapPoint p = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
            p.decimals = decimals;
            return mapOf({p});
        };
        QTest::newRow("decimals -2") << withDecimals(-2) << QStringList{line(0, QStringLiteral("decimals"), kDecimalsMessage)};
        QTest::newRow("decimals 7") << withDecimals(7) << QStringList{line(0, QStringLiteral("decimals"), kDecimalsMessage)};
        QTest::newRow("decimals -1") << withDecimals(-1) << QStringList();
        QTest::newRow("decimals 6") << withDecimals(6) << QStringList();

        ModbusMapPoint negativePoll = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
        negativePoll.pollMs = -1;
        QTest::newRow("poll -1") << mapOf({negativePoll})
                                 << QStringList{line(0, QStringLiteral("pollMs"), QStringLiteral("采集周期不能为负数"))};

        ModbusMapPoint limits = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
        limits.min = 5;
        limits.max = 3;
        QTest::newRow("min above max") << mapOf({limits})
                                       << QStringList{line(0, QStringLiteral("min"), QStringLiteral("最小值不能大于最大值"))};
        ModbusMapPoint infinite = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
        infinite.defaultValue = inf;
        infinite.max = nan;
        QTest::newRow("infinite values")
            << mapOf({infinite})
            << QStringList{line(0, QStringLiteral("defaultValue"), QStringLiteral("点表字段 defaultValue 必须为有限数值")),
                           line(0, QStringLiteral("max"), QStringLiteral("点表字段 max 必须为有限数值"))};

        ModbusMapPoint tableUser = point(QStringLiteral("a"), QStringLiteral("hr"), 1);
        tableUser.enumTable = QStringLiteral("Pump");
        ModbusMap unknownTable = mapOf({tableUser});
        unknownTable.enums.insert(QStringLiteral("pump"), QStringLiteral("0=停"));
        QTest::newRow("unknown enum table")
            << unknownTable << QStringList{line(0, QStringLiteral("enumTable"), QStringLiteral("枚举表不存在：Pump"))};

        ModbusMap enumNames;
        enumNames.enums.insert(QStringLiteral(" pump"), QStringLiteral("0=停"));
        enumNames.enums.insert(QStringLiteral("fan"), QStringLiteral("0=停\n开"));
        enumNames.enums.insert(QStringLiteral("ok"), QString());
        QTest::newRow("bad enum tables by name")
            << enumNames
            << QStringList{line(-1, QStringLiteral("enums"), QStringLiteral("无效的枚举表  pump ")),
                           line(-1, QStringLiteral("enums"),
                                QStringLiteral("无效的枚举表 fan 枚举映射第 2 行无效：使用 数值=文字|#RRGGBB，数值不能重复"))};

        ModbusMap ordered = mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 70000)});
        ordered.device.defaultSlave = 0;
        ordered.enums.insert(QString(), QStringLiteral("0=a"));
        QTest::newRow("map, enums, then points")
            << ordered
            << QStringList{line(-1, QStringLiteral("defaultSlave"), kSlaveMessage),
                           line(-1, QStringLiteral("enums"), QStringLiteral("无效的枚举表  ")),
                           line(0, QStringLiteral("address"), kRangeMessage)};
    }
    void diagnoseFindings()
    {
        QFETCH(ModbusMap, map);
        QFETCH(QStringList, expected);
        QCOMPARE(issueLines(map.diagnose()), expected);
        QCOMPARE(map.validate(), expected.isEmpty());
    }

    void diagnoseKeepsEarlierFindingsAndSkipsTheirPoints()
    {
        ModbusMap map = mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 1), point(QStringLiteral("b"), QStringLiteral("hr"), 2),
                               point(QString(), QStringLiteral("zz"), -7), point(QStringLiteral("b"), QStringLiteral("hr"), 3)});
        const QList<ModbusMapIssue> earlier{{2, QStringLiteral("address"), QStringLiteral("点表第 4 行的 address 无效")}};
        QCOMPARE(issueLines(map.diagnose(earlier)),
                 (QStringList{line(2, QStringLiteral("address"), QStringLiteral("点表第 4 行的 address 无效")),
                              line(3, QStringLiteral("key"), kKeyMessage), line(3, QStringLiteral("name"), kNameMessage)}));
    }

    // Random maps whose points are sound but for their keys, names and registers, checked against a
    // reference built on Qt's containers: trimmed duplicates, empty texts and overlaps of whole
    // registers and single bits come out the same, point by point.
    void duplicatesAndOverlapsAsAReferenceFindsThem()
    {
        const QStringList texts{QStringLiteral("K1"), QStringLiteral(" K1"), QStringLiteral("K1\t"), QStringLiteral("k1"),
                                QStringLiteral("K2"), QStringLiteral("键"), QStringLiteral(" 键 "), QString(),
                                QStringLiteral("  "), QStringLiteral("K10"), QStringLiteral("K01")};
        const struct {
            const char *area;
            const char *dataType;
            int bit;
        } shapes[] = {{"hr", "uint16", -1}, {"hr", "float32", -1}, {"hr", "float64", -1}, {"ir", "int32", -1},
                      {"hr", "bool", 3},    {"hr", "bool", 15},    {"ir", "bool", 0},     {"co", "bool", -1},
                      {"di", "bool", -1}};
        QRandomGenerator random(35);
        for (int round = 0; round < 40; ++round) {
            ModbusMap map;
            const int count = 50 + int(random.bounded(2000));
            for (int index = 0; index < count; ++index) {
                ModbusMapPoint point;
                const bool unique = random.bounded(3) != 0;
                point.key = unique ? QStringLiteral("P%1").arg(index) : texts.at(int(random.bounded(texts.size())));
                point.name = random.bounded(3) != 0 ? QStringLiteral("点%1").arg(index) : texts.at(int(random.bounded(texts.size())));
                const auto &shape = shapes[random.bounded(int(std::size(shapes)))];
                point.area = QLatin1String(shape.area);
                point.dataType = QLatin1String(shape.dataType);
                point.bit = shape.bit;
                point.address = random.bounded(4) == 0 ? 65532 + int(random.bounded(4 - point.registerCount() + 1))
                                                       : int(random.bounded(count * 2));
                map.points.append(point);
            }

            QList<ModbusMapIssue> expected;
            QSet<QString> keys;
            QSet<QString> names;
            QHash<QString, QHash<qint32, quint16>> registers;
            for (qsizetype index = 0; index < map.points.size(); ++index) {
                const ModbusMapPoint &point = map.points.at(index);
                const qsizetype before = expected.size();
                const QString key = point.key.trimmed();
                const QString name = point.name.trimmed();
                if (key.isEmpty() || keys.contains(key))
                    expected.append({index, QStringLiteral("key"), QStringLiteral("点表标识不能为空或重复")});
                if (name.isEmpty() || names.contains(name))
                    expected.append({index, QStringLiteral("name"), QStringLiteral("数据点名称不能为空或重复")});
                const int width = point.bit == -1 ? point.registerCount() : 1;
                const quint16 mask = point.bit == -1 ? 0xFFFF : quint16(1u << point.bit);
                QHash<qint32, quint16> &used = registers[point.area];
                for (int offset = 0; offset < width; ++offset) {
                    if (used.value(point.address + offset) & mask) {
                        expected.append({index, QStringLiteral("address"), QStringLiteral("点表地址与其他数据点重叠")});
                        break;
                    }
                }
                if (expected.size() != before)
                    continue;
                keys.insert(key);
                names.insert(name);
                for (int offset = 0; offset < width; ++offset)
                    used[point.address + offset] |= mask;
            }
            QCOMPARE(map.diagnose(), expected);
        }
    }

    void validateNamesThePoint()
    {
        ModbusMapPoint pump = point(QStringLiteral("p"), QStringLiteral("hr"), 1);
        pump.name = QStringLiteral("Pump");
        pump.decimals = 9;
        QString error;
        QVERIFY(!mapOf({pump}).validate(&error));
        QCOMPARE(error, QStringLiteral("数据点 Pump · 小数位数必须在 -1 到 6 之间"));

        ModbusMap mapLevel = mapOf({pump});
        mapLevel.device.maxGapRegisters = 500;
        QVERIFY(!mapLevel.validate(&error));
        QCOMPARE(error, kGapMessage);

        error = QStringLiteral("untouched");
        QVERIFY(ModbusMap().validate(&error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(!mapLevel.validate(nullptr));
    }

    // ---- reading documents

    void readRefusesDocument_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<QString>("error");
        QTest::newRow("schema v2") << QByteArray(R"({"schema":"tamsel.modbus-map/v2","points":[]})") << true << kMapFormatMessage;
        QTest::newRow("schema case") << QByteArray(R"({"schema":"Tamsel.modbus-map/v1","points":[]})") << false
                                     << kMapFormatMessage;
        QTest::newRow("no points") << QByteArray(R"({"schema":"tamsel.modbus-map/v1"})") << true << kMapFormatMessage;
        QTest::newRow("points object") << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":{}})") << false
                                       << kMapFormatMessage;
        QTest::newRow("slave as text with list")
            << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[],"device":{"defaultSlave":"1"}})") << true
            << QStringLiteral("点表字段 defaultSlave 的类型无效");
        QTest::newRow("slave as text")
            << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[],"device":{"defaultSlave":"1"}})") << false
            << QStringLiteral("点表字段 defaultSlave 的类型无效");
        QTest::newRow("device null") << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[],"device":null})") << true
                                     << QStringLiteral("点表字段 device 的类型无效");
        QTest::newRow("enums list") << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[],"enums":[]})") << true
                                    << QStringLiteral("点表字段 enums 的类型无效");
        QTest::newRow("enum number") << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[],"enums":{"t":1}})") << true
                                     << QStringLiteral("无效的枚举表 t");
        QTest::newRow("enum label number")
            << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[],"enums":{"t":{"0":"a","1":2}}})") << true
            << QStringLiteral("无效的枚举表 t");
        QTest::newRow("point not object") << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[3]})") << false
                                          << kMapFormatMessage;
        QTest::newRow("point key type")
            << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[{"key":"a","name":"a","scale":"2","area":7}]})") << false
            << QStringLiteral("点表字段 area 的类型无效");
        QTest::newRow("access word") << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[{"key":"a","name":"a","address":0,"access":"rx"}]})")
                                     << false << QStringLiteral("无效的 Modbus 访问权限");
        QTest::newRow("min text") << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[{"key":"a","name":"a","address":0,"min":"x"}]})")
                                  << false << QStringLiteral("点表字段 min 的类型无效");
        QTest::newRow("fails checks") << QByteArray(R"({"schema":"tamsel.modbus-map/v1","points":[{"key":"a","name":"Pump"}]})")
                                      << false << QStringLiteral("数据点 Pump · 寄存器地址或占用范围超出 0 到 65535");
    }
    void readRefusesDocument()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, withList);
        QFETCH(QString, error);
        QString text;
        QList<ModbusMapIssue> issues{{5, QStringLiteral("old"), QStringLiteral("old")}};
        QVERIFY(!ModbusMap::fromJson(QJsonDocument::fromJson(json).object(), &text, withList ? &issues : nullptr));
        QCOMPARE(text, error);
    }

    void readPointsWithTheirDefaults()
    {
        QList<ModbusMapIssue> issues;
        const auto map = ModbusMap::fromJson(objectFromJson(R"({"schema":"tamsel.modbus-map/v1","points":[
            {"key":"t1","name":"T","area":"CO","address":5},
            {"key":"t2","name":"U","area":"hr","bit":3},
            {"key":"t3","name":"V"},
            {"key":"t4","name":"W","address":12.5,"dataType":"Float32","regOrder":"dc ba","access":"r/w"},
            {"key":"t5","name":"X","regOrder":"LE","access":"只写","min":null,"max":7,"defaultValue":-1.5},
            {"key":"t6","name":"Y","regOrder":"sideways","decimals":1e10}]})"),
                                             nullptr, &issues);
        QVERIFY(map);
        QVERIFY(issues.isEmpty());
        QCOMPARE(map->points.size(), 6);
        const ModbusMapPoint &coil = map->points.at(0);
        QCOMPARE(coil.area, QStringLiteral("co"));
        QCOMPARE(coil.dataType, QStringLiteral("bool"));
        QCOMPARE(coil.access, ModbusAccess::R);
        QCOMPARE(coil.bit, -1);
        QCOMPARE(coil.address, 5);
        QCOMPARE(map->points.at(1).dataType, QStringLiteral("bool"));
        QCOMPARE(map->points.at(1).address, -1);
        QCOMPARE(map->points.at(2).dataType, QStringLiteral("uint16"));
        QCOMPARE(map->points.at(2).area, QStringLiteral("hr"));
        const ModbusMapPoint &fraction = map->points.at(3);
        QCOMPARE(fraction.address, INT_MIN);
        QCOMPARE(fraction.dataType, QStringLiteral("float32"));
        QCOMPARE(fraction.regOrder, kLeSwap);
        QCOMPARE(fraction.access, ModbusAccess::RW);
        const ModbusMapPoint &limits = map->points.at(4);
        QCOMPARE(limits.regOrder, kLe);
        QCOMPARE(limits.access, ModbusAccess::W);
        QVERIFY(!limits.min);
        QCOMPARE(limits.max, std::optional<double>(7));
        QCOMPARE(limits.defaultValue, std::optional<double>(-1.5));
        QCOMPARE(map->points.at(5).regOrder, QStringLiteral("sideways"));
        QCOMPARE(map->points.at(5).decimals, INT_MIN);

        const QJsonArray written = map->toJson().value(QLatin1String("points")).toArray();
        QCOMPARE(written.at(3).toObject().value(QLatin1String("regOrder")).toString(), QStringLiteral("DC BA"));
        QCOMPARE(written.at(4).toObject().value(QLatin1String("regOrder")).toString(), QStringLiteral("CD AB"));
        QVERIFY(!written.at(4).toObject().contains(QLatin1String("min")));
        QCOMPARE(written.at(4).toObject().value(QLatin1String("max")).toDouble(), 7.0);
        QCOMPARE(written.at(5).toObject().value(QLatin1String("regOrder")).toString(), QString());
    }

    void readRecordsPointFindingsWithAList()
    {
        QList<ModbusMapIssue> issues{{9, QStringLiteral("old"), QStringLiteral("old")}};
        const auto map = ModbusMap::fromJson(objectFromJson(R"({"schema":"tamsel.modbus-map/v1","points":[
            3,
            {"key":"a","name":"a","address":0,"access":"maybe","min":"x","unit":4}]})"),
                                             nullptr, &issues);
        QVERIFY(map);
        QCOMPARE(map->points.size(), 2);
        ModbusMapPoint fromNothing;
        fromNothing.address = -1;
        QCOMPARE(map->points.at(0), fromNothing);
        QCOMPARE(map->points.at(1).access, ModbusAccess::R);
        QVERIFY(!map->points.at(1).min);
        QCOMPARE(map->points.at(1).unit, QString());
        QCOMPARE(issueLines(issues),
                 (QStringList{line(0, QStringLiteral("points"), kMapFormatMessage),
                              line(1, QStringLiteral("points"), QStringLiteral("点表字段 unit 的类型无效")),
                              line(1, QStringLiteral("access"), QStringLiteral("无效的 Modbus 访问权限")),
                              line(1, QStringLiteral("min"), QStringLiteral("点表字段 min 的类型无效"))}));
        // The caller's diagnosis passes over the points that reading already reported.
        QCOMPARE(map->diagnose(issues).size(), issues.size());
    }

    void readDeviceAndEnumTables()
    {
        const auto map = ModbusMap::fromJson(objectFromJson(R"({"schema":"tamsel.modbus-map/v1","points":[],"extra":1,
            "device":{"name":"D","vendor":"V","defaultSlave":7,"defaultRegOrder":"ba dc","defaultPollMs":100,"maxGapRegisters":0},
            "enums":{"onoff":{"1":"On","0":"Off"},"text":"0=停止"}})"));
        QVERIFY(map);
        QCOMPARE(map->device.name, QStringLiteral("D"));
        QCOMPARE(map->device.vendor, QStringLiteral("V"));
        QCOMPARE(map->device.defaultSlave, 7);
        QCOMPARE(map->device.defaultRegOrder, kBeSwap);
        QCOMPARE(map->device.defaultPollMs, 100);
        QCOMPARE(map->device.maxGapRegisters, 0);
        QCOMPARE(map->enums.value(QStringLiteral("onoff")), QStringLiteral("0=Off\n1=On"));
        QCOMPARE(map->enums.value(QStringLiteral("text")), QStringLiteral("0=停止"));
        const QJsonObject written = map->toJson();
        QVERIFY(!written.contains(QLatin1String("extra")));
        QCOMPARE(written.value(QLatin1String("enums")).toObject().value(QLatin1String("onoff")),
                 QJsonValue(QStringLiteral("0=Off\n1=On")));
        QCOMPARE(written.value(QLatin1String("device")).toObject().value(QLatin1String("defaultRegOrder")),
                 QJsonValue(QStringLiteral("BA DC")));
    }

    void readDefaultOrderEmptyOrMissing()
    {
        QList<ModbusMapIssue> issues;
        const auto empty = ModbusMap::fromJson(
            objectFromJson(R"({"schema":"tamsel.modbus-map/v1","points":[],"device":{"defaultRegOrder":""}})"), nullptr, &issues);
        QVERIFY(empty);
        QCOMPARE(empty->device.defaultRegOrder, QString());
        QString error;
        QVERIFY(!empty->validate(&error));
        QCOMPARE(error, QStringLiteral("未知的 Modbus 寄存器序: "));
        const auto missing = ModbusMap::fromJson(objectFromJson(R"({"schema":"tamsel.modbus-map/v1","points":[]})"));
        QVERIFY(missing);
        QCOMPARE(missing->device.defaultRegOrder, kBe);
        QCOMPARE(missing->toJson().value(QLatin1String("device")).toObject().value(QLatin1String("defaultRegOrder")),
                 QJsonValue(QStringLiteral("AB CD")));
    }

    // ---- files

    void emptyMapBytes()
    {
        QCOMPARE(ModbusMap().toJsonBytes(), QByteArray("{\n"
                                                       "    \"device\": {\n"
                                                       "        \"defaultPollMs\": 0,\n"
                                                       "        \"defaultRegOrder\": \"AB CD\",\n"
                                                       "        \"defaultSlave\": 1,\n"
                                                       "        \"maxGapRegisters\": 8,\n"
                                                       "        \"name\": \"\",\n"
                                                       "        \"vendor\": \"\"\n"
                                                       "    },\n"
                                                       "    \"enums\": {\n"
                                                       "    },\n"
                                                       "    \"points\": [\n"
                                                       "    ],\n"
                                                       "    \"schema\": \"tamsel.modbus-map/v1\"\n"
                                                       "}\n"));
    }

    void sampleLoadsAndSavesByteForByte()
    {
        QString error;
        const auto map = ModbusMap::load(samplePath(), &error);
        QVERIFY2(map, qPrintable(error));
        QCOMPARE(map->points.size(), 4);
        QCOMPARE(map->device.defaultRegOrder, kLe);
        QCOMPARE(map->points.at(3).regOrder, kBe);
        QCOMPARE(map->points.at(0).scale, 0.1);
        QCOMPARE(map->points.at(0).min, std::optional<double>(-50));
        QCOMPARE(map->enums.value(QStringLiteral("pump")), QStringLiteral("0=停止\n1=运行|#00FF00"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy.mbmap.json"));
        QVERIFY2(map->save(path, &error), qPrintable(error));
        QCOMPARE(fileBytes(path), fileBytes(samplePath()));
        QCOMPARE(ModbusMap::load(path), map);
    }

    void saveRefusesInvalidMapAndKeepsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.mbmap.json"));
        const QByteArray old("old bytes\n");
        QVERIFY(writeBytes(path, old));
        ModbusMap map = mapOf({point(QStringLiteral("a"), QStringLiteral("hr"), 1)});
        map.points[0].name = QStringLiteral("Pump");
        map.points[0].scale = 0;
        QString error;
        QVERIFY(!map.save(path, &error));
        QCOMPARE(error, QStringLiteral("数据点 Pump · 缩放系数必须为有限非零数值"));
        QCOMPARE(fileBytes(path), old);
        QVERIFY(!map.saveCsv(path, &error));
        QCOMPARE(fileBytes(path), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("m.mbmap.json")});
    }

    void saveReportsAnUnwritablePlace()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!ModbusMap().save(dir.filePath(QStringLiteral("missing/m.mbmap.json")), &error));
        QVERIFY(!error.isEmpty());
    }

    void loadReportsFileAndJsonErrors()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!ModbusMap::load(dir.filePath(QStringLiteral("none.mbmap.json")), &error));
        QVERIFY(!error.isEmpty());
        const QString broken = dir.filePath(QStringLiteral("broken.mbmap.json"));
        QVERIFY(writeBytes(broken, "{\"schema\":"));
        error.clear();
        QVERIFY(!ModbusMap::load(broken, &error));
        QVERIFY(!error.isEmpty());
        const QString array = dir.filePath(QStringLiteral("array.mbmap.json"));
        QVERIFY(writeBytes(array, "[{\"schema\":\"tamsel.modbus-map/v1\",\"points\":[]}]"));
        QVERIFY(!ModbusMap::load(array, &error));
        QCOMPARE(error, kMapFormatMessage);
    }

    void loadAttachmentResolvesSilently()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("maps")));
        const QString relative = QStringLiteral("maps/a.mbmap.json");
        QVERIFY(ModbusMap().save(dir.filePath(relative)));
        QCOMPARE(ModbusMap::loadAttachment(dir.path(), QStringLiteral("  ") + relative + QStringLiteral(" ")), ModbusMap());
        QCOMPARE(ModbusMap::loadAttachment(QStringLiteral("/nonexistent"), dir.filePath(relative)), ModbusMap());
        QVERIFY(!ModbusMap::loadAttachment(dir.path(), QStringLiteral("   ")));
        QVERIFY(!ModbusMap::loadAttachment(dir.path(), QStringLiteral("maps/none.mbmap.json")));
        // Nothing is cached: a changed file reads anew, a broken one gives nothing.
        ModbusMap changed;
        changed.device.name = QStringLiteral("changed");
        QVERIFY(changed.save(dir.filePath(relative)));
        QCOMPARE(ModbusMap::loadAttachment(dir.path(), relative), changed);
        QVERIFY(writeBytes(dir.filePath(relative), "{\"schema\":\"tamsel.modbus-map/v1\",\"points\":[],\"device\":{\"defaultSlave\":0}}"));
        QVERIFY(!ModbusMap::loadAttachment(dir.path(), relative));
    }
};

TMSL_TEST_APPLESS_MAIN(TstModbusMap)
#include "tst_modbus_map.moc"

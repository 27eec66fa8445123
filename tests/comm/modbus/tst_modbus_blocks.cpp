#include "comm/modbus/modbus_blocks.h"

#include "core/logic/binding.h"
#include "tests/support/test_main.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <random>

namespace tmsl {
// Failure output names the blocks instead of printing bytes.
char *toString(const ModbusBlock &b)
{
    return qstrdup(qPrintable(QStringLiteral("slave %1 fc %2 start %3 quantity %4 period %5")
                                  .arg(b.slave).arg(b.function).arg(b.start).arg(b.quantity).arg(b.periodMs)));
}
} // namespace tmsl

using namespace tmsl;

namespace {

ModbusNeed need(const QString &area, int address, int count = 1, int periodMs = 0, int slave = 1)
{
    ModbusNeed made;
    made.slave = slave;
    made.area = area;
    made.address = address;
    made.count = count;
    made.periodMs = periodMs;
    return made;
}

ModbusBlock block(int function, int start, int quantity, int periodMs = 1000, int slave = 1)
{
    return ModbusBlock{slave, function, start, quantity, periodMs};
}

BindingEntry modbusBinding()
{
    BindingEntry binding;
    binding.parseMode = ParseMode::Modbus;
    binding.widgetId = QStringLiteral("w1");
    binding.sourceCardId = QStringLiteral("tcp1");
    binding.sourceEndpoint = QStringLiteral("10.0.0.5:502");
    binding.mbArea = QStringLiteral("保持寄存器");
    binding.mbAccess = QStringLiteral("R");
    binding.mbRegIndex = 40;
    binding.mbSlaveFilter = 3;
    binding.mbPeriod = 250;
    binding.mbPollEnableParameter = QStringLiteral("pollOn");
    binding.mbPollPeriodParameter = QStringLiteral("pollPeriod");
    return binding;
}

// Needs that fall into a few groups and crowd each other, so merging, bridging and cutting all
// happen.
QList<ModbusNeed> randomNeeds(QRandomGenerator &random, int size)
{
    static const QStringList areas = {"co", "di", "hr", "ir", "xx"};
    QList<ModbusNeed> needs;
    for (int i = 0; i < size; ++i) {
        const int periods[] = {0, 100, 500, 1000};
        needs.append(need(areas.at(random.bounded(areas.size())), random.bounded(3000), 1 + random.bounded(4),
                          periods[random.bounded(4)], random.bounded(-1, 3)));
        if (random.bounded(50) == 0)
            needs.last().count = 100 + random.bounded(2000);
    }
    return needs;
}

} // namespace

class TstModbusBlocks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void needsOfBindings_data()
    {
        QTest::addColumn<QString>("parseMode");
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("areaLabel");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("count"); // -1: no need

        QTest::newRow("uint16") << "Modbus" << "R" << "保持寄存器" << "uint16" << -1 << 1;
        QTest::newRow("float32") << "Modbus" << "RW" << "保持寄存器" << "float32" << -1 << 2;
        QTest::newRow("float64 input") << "Modbus" << "R" << "输入寄存器" << "float64" << -1 << 4;
        QTest::newRow("float32 bit 5") << "Modbus" << "R" << "保持寄存器" << "float32" << 5 << 1;
        QTest::newRow("coil float32") << "Modbus" << "R" << "线圈" << "float32" << -1 << 1;
        QTest::newRow("discrete int64") << "Modbus" << "R" << "离散输入" << "int64" << -1 << 1;
        QTest::newRow("unknown type") << "Modbus" << "R" << "保持寄存器" << "decimal" << -1 << 1;
        QTest::newRow("empty access") << "Modbus" << "" << "保持寄存器" << "uint32" << -1 << 2;
        QTest::newRow("lower-case w reads") << "Modbus" << "w" << "保持寄存器" << "uint16" << -1 << 1;
        QTest::newRow("write only") << "Modbus" << "W" << "保持寄存器" << "uint16" << -1 << -1;
        QTest::newRow("text mode") << "Text" << "R" << "保持寄存器" << "uint16" << -1 << -1;
        QTest::newRow("key mode") << "键值匹配" << "R" << "保持寄存器" << "uint16" << -1 << -1;
        QTest::newRow("lower-case mode") << "modbus" << "R" << "保持寄存器" << "uint16" << -1 << -1;
        QTest::newRow("register-bit label") << "Modbus" << "R" << "保持寄存器位" << "uint16" << -1 << -1;
        QTest::newRow("code as label") << "Modbus" << "R" << "hr" << "uint16" << -1 << -1;
    }
    void needsOfBindings()
    {
        QFETCH(QString, parseMode);
        QFETCH(QString, access);
        QFETCH(QString, areaLabel);
        QFETCH(QString, dataType);
        QFETCH(int, bit);
        QFETCH(int, count);

        BindingEntry binding = modbusBinding();
        binding.parseMode = parseMode;
        binding.mbAccess = access;
        binding.mbArea = areaLabel;
        binding.mbDataType = dataType;
        binding.mbBit = bit;
        const std::optional<ModbusNeed> made = modbusNeed(binding);
        QCOMPARE(made.has_value(), count > 0);
        if (made)
            QCOMPARE(made->count, count);
    }

    void needCarriesTheBindingsFields()
    {
        BindingEntry binding = modbusBinding();
        binding.mbArea = QStringLiteral("离散输入");
        ModbusNeed expected;
        expected.widgetId = "w1";
        expected.slave = 3;
        expected.area = "di";
        expected.address = 40;
        expected.count = 1;
        expected.periodMs = 250;
        expected.visible = true;
        expected.route = DataRoute{"tcp1", "10.0.0.5:502"};
        expected.pollEnableParameter = "pollOn";
        expected.pollPeriodParameter = "pollPeriod";
        QCOMPARE(modbusNeed(binding), std::optional<ModbusNeed>(expected));

        // A binding without a slave filter keeps -1.
        binding.mbSlaveFilter = -1;
        QCOMPARE(modbusNeed(binding)->slave, -1);
    }

    void readFunctions_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("function");
        QTest::newRow("co") << "co" << 1;
        QTest::newRow("di") << "di" << 2;
        QTest::newRow("hr") << "hr" << 3;
        QTest::newRow("ir") << "ir" << 4;
        QTest::newRow("upper case") << "HR" << 0;
        QTest::newRow("blank around") << " hr" << 0;
        QTest::newRow("longer") << "hr1" << 0;
        QTest::newRow("label") << "保持寄存器" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void readFunctions()
    {
        QFETCH(QString, area);
        QFETCH(int, function);
        QCOMPARE(modbusReadFunction(area), function);
    }

    void plans_data()
    {
        QTest::addColumn<QList<ModbusNeed>>("needs");
        QTest::addColumn<int>("defaultPeriod");
        QTest::addColumn<std::optional<int>>("maxGap");
        QTest::addColumn<QList<ModbusBlock>>("blocks");
        const std::optional<int> noGap;

        QTest::newRow("gap of 9 splits") << QList{need("hr", 0, 2), need("hr", 10), need("hr", 20)} << 1000 << noGap
                                          << QList{block(3, 0, 11), block(3, 20, 1)};
        QTest::newRow("gap of 8 bridges") << QList{need("hr", 0, 2), need("hr", 10), need("hr", 19)} << 1000 << noGap
                                           << QList{block(3, 0, 20)};
        QTest::newRow("size 120 fits") << QList{need("hr", 0), need("hr", 119)} << 1000 << std::optional<int>(200)
                                        << QList{block(3, 0, 120)};
        QTest::newRow("size 121 splits") << QList{need("hr", 0), need("hr", 120)} << 1000 << std::optional<int>(200)
                                          << QList{block(3, 0, 1), block(3, 120, 1)};
        QTest::newRow("input registers alike") << QList{need("ir", 0), need("ir", 9), need("ir", 18)} << 1000 << noGap
                                                << QList{block(4, 0, 19)};
        QTest::newRow("coils bridge 64") << QList{need("co", 0), need("co", 65)} << 1000 << noGap
                                          << QList{block(1, 0, 66)};
        QTest::newRow("coils split at 65") << QList{need("co", 0), need("co", 66)} << 1000 << noGap
                                            << QList{block(1, 0, 1), block(1, 66, 1)};
        QTest::newRow("bits up to 1000") << QList{need("di", 0), need("di", 60), need("di", 120), need("di", 999)}
                                          << 1000 << std::optional<int>(1000)
                                          << QList{block(2, 0, 1000)};
        QTest::newRow("bits past 1000") << QList{need("di", 0), need("di", 1000)} << 1000 << std::optional<int>(1000)
                                         << QList{block(2, 0, 1), block(2, 1000, 1)};
        QTest::newRow("gap 0 merges neighbours only")
            << QList{need("hr", 0, 2), need("hr", 2), need("hr", 4), need("hr", 4, 2)} << 1000 << std::optional<int>(0)
            << QList{block(3, 0, 3), block(3, 4, 2)};
        QTest::newRow("negative gap as 0")
            << QList{need("hr", 0, 2), need("hr", 2), need("hr", 4), need("hr", 4, 2)} << 1000 << std::optional<int>(-5)
            << QList{block(3, 0, 3), block(3, 4, 2)};
        QTest::newRow("gap replaces the bit gap too") << QList{need("co", 0), need("co", 3)} << 1000
                                                       << std::optional<int>(1) << QList{block(1, 0, 1), block(1, 3, 1)};
        QTest::newRow("overlaps merge") << QList{need("hr", 10, 4), need("hr", 12, 4), need("hr", 11)} << 1000 << noGap
                                         << QList{block(3, 10, 6)};
        QTest::newRow("contained need keeps the end") << QList{need("hr", 0, 4), need("hr", 1), need("hr", 12)} << 1000
                                                       << noGap << QList{block(3, 0, 13)};
        QTest::newRow("oversized need alone") << QList{need("hr", 0, 300), need("hr", 305)} << 1000 << noGap
                                               << QList{block(3, 0, 300), block(3, 305, 1)};
        QTest::newRow("straddling need opens an overlapping block")
            << QList{need("hr", 0, 4), need("hr", 114, 4), need("hr", 117, 4)} << 1000 << std::optional<int>(200)
            << QList{block(3, 0, 118), block(3, 117, 4)};
        QTest::newRow("shortest period") << QList{need("hr", 0, 1, 0), need("hr", 1, 1, 500), need("hr", 2, 1, 2000)}
                                          << 1000 << noGap << QList{block(3, 0, 3, 500)};
        QTest::newRow("default period when none") << QList{need("hr", 0, 1, 0), need("hr", 1, 1, 2000)} << 1000 << noGap
                                                   << QList{block(3, 0, 2, 1000)};
        QTest::newRow("same address twice") << QList{need("hr", 7, 2), need("hr", 7, 2)} << 1000 << noGap
                                             << QList{block(3, 7, 2)};
        QTest::newRow("slaves apart, -1 first") << QList{need("hr", 0, 1, 0, 1), need("hr", 1, 1, 0, -1)} << 1000
                                                 << noGap << QList{block(3, 1, 1, 1000, -1), block(3, 0, 1, 1000, 1)};
        QTest::newRow("functions apart") << QList{need("ir", 0), need("hr", 1), need("co", 2), need("di", 3)} << 1000
                                          << noGap
                                          << QList{block(1, 2, 1), block(2, 3, 1), block(3, 1, 1), block(4, 0, 1)};
        QTest::newRow("blocks by start") << QList{need("hr", 50), need("hr", 0), need("hr", 25)} << 1000 << noGap
                                          << QList{block(3, 0, 1), block(3, 25, 1), block(3, 50, 1)};
        QTest::newRow("unknown areas") << QList{need("HR", 0), need("", 1), need("xx", 2)} << 1000 << noGap
                                        << QList<ModbusBlock>{};
        QTest::newRow("nothing") << QList<ModbusNeed>{} << 1000 << noGap << QList<ModbusBlock>{};
        QTest::newRow("no int overflow at the top")
            << QList{need("hr", 2147483646, 4), need("hr", 2147483647)} << 1000 << noGap
            << QList{block(3, 2147483646, 4)};
        QTest::newRow("count below 1 reads one") << QList{need("hr", 5, 0), need("hr", 9, -3)} << 1000 << noGap
                                                  << QList{block(3, 5, 5)};
    }
    void plans()
    {
        QFETCH(QList<ModbusNeed>, needs);
        QFETCH(int, defaultPeriod);
        QFETCH(std::optional<int>, maxGap);
        QFETCH(QList<ModbusBlock>, blocks);
        QCOMPARE(planBlocks(needs, defaultPeriod, maxGap), blocks);
    }

    void planIgnoresTheOrderOfNeeds()
    {
        QRandomGenerator random(41);
        std::mt19937 shuffler(7);
        for (int round = 0; round < 200; ++round) {
            QList<ModbusNeed> needs = randomNeeds(random, 1 + random.bounded(60));
            const std::optional<int> maxGap = random.bounded(3) == 0 ? std::optional<int>(random.bounded(-2, 30))
                                                                     : std::nullopt;
            const QList<ModbusBlock> plan = planBlocks(needs, 1000, maxGap);
            std::shuffle(needs.begin(), needs.end(), shuffler);
            QCOMPARE(planBlocks(needs, 1000, maxGap), plan);
            // A second call with the same input gives the same plan: nothing is kept between calls.
            QCOMPARE(planBlocks(needs, 1000, maxGap), plan);
        }
    }

    void planCoversEveryNeedWithinTheLimits()
    {
        QRandomGenerator random(4101);
        for (int round = 0; round < 200; ++round) {
            const QList<ModbusNeed> needs = randomNeeds(random, 1 + random.bounded(80));
            const std::optional<int> maxGap = random.bounded(2) == 0 ? std::optional<int>(random.bounded(0, 200))
                                                                     : std::nullopt;
            const QList<ModbusBlock> plan = planBlocks(needs, 1000, maxGap);
            for (const ModbusNeed &made : needs) {
                const int function = modbusReadFunction(made.area);
                if (function == 0)
                    continue;
                const int period = made.periodMs == 0 ? 1000 : made.periodMs;
                // Blocks may overlap where a need straddles the size limit; one of them reads it
                // at least as often as it asks.
                const bool covered = std::any_of(plan.cbegin(), plan.cend(), [&](const ModbusBlock &b) {
                    return b.slave == made.slave && b.function == function && b.start <= made.address
                        && made.address + made.count <= b.start + b.quantity && b.periodMs <= period;
                });
                QVERIFY2(covered, qPrintable(QStringLiteral("%1%2").arg(made.area).arg(made.address)));
            }
            for (const ModbusBlock &b : plan) {
                const int limit = b.function <= 2 ? 1000 : 120;
                if (b.quantity <= limit)
                    continue;
                // Only one oversized need may stand alone in a block larger than the limit.
                const bool single = std::any_of(needs.cbegin(), needs.cend(), [&](const ModbusNeed &made) {
                    return made.slave == b.slave && modbusReadFunction(made.area) == b.function
                        && made.address == b.start && made.count == b.quantity;
                });
                QVERIFY(single);
            }
            for (qsizetype i = 1; i < plan.size(); ++i) {
                const ModbusBlock &a = plan.at(i - 1);
                const ModbusBlock &b = plan.at(i);
                QVERIFY(std::tie(a.slave, a.function, a.start) <= std::tie(b.slave, b.function, b.start));
            }
        }
    }
};

TMSL_TEST_APPLESS_MAIN(TstModbusBlocks)
#include "tst_modbus_blocks.moc"

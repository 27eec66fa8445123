/*
 * Pins the results of CanBitTiming with fixed values: timings computed from clock, bitrate and
 * sample point, the SJA1000 register value, sample point texts, custom timing texts and the range
 * check. Timings are compared as BRP/TSEG1/TSEG2/SJW text, so a failure shows all four numbers at
 * once. parseCustom judges only the form of a text, while check judges the ranges for an adapter.
 */
#include "core/can/can_timing.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;


namespace {

QString timingText(const CanTiming &timing)
{
    return QStringLiteral("%1/%2/%3/%4").arg(timing.brp).arg(timing.tseg1).arg(timing.tseg2).arg(timing.sjw);
}

} // namespace

class TstCanTiming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sja1000Golden_data()
    {
        QTest::addColumn<uint>("bitrate");
        QTest::addColumn<QString>("timing");
        QTest::addColumn<int>("btr");
        QTest::newRow("1M") << 1000000u << "1/6/1/1" << 0x0005;
        QTest::newRow("800k") << 800000u << "1/8/1/1" << 0x0007;
        // A bit lasts 1 + 13 + 2 = 16 quanta, and 8 MHz / 16 is 500k with the sample point at
        // 14/16 = 0.875. The register packs each field minus one: SJW 2 gives 0x40, TSEG2 2 with
        // TSEG1 13 gives 0x1C.
        QTest::newRow("500k") << 500000u << "1/13/2/2" << 0x401C;
        QTest::newRow("250k") << 250000u << "2/13/2/2" << 0x411C;
        QTest::newRow("125k") << 125000u << "4/13/2/2" << 0x431C;
        QTest::newRow("10k") << 10000u << "50/13/2/2" << 0x711C;
        // 8 MHz is not a whole multiple of 33333, so an all-zero timing is expected; -1 skips the
        // register comparison.
        QTest::newRow("33333 none") << 33333u << "0/0/0/0" << -1;
    }
    void sja1000Golden()
    {
        QFETCH(uint, bitrate);
        QFETCH(QString, timing);
        QFETCH(int, btr);
        const CanTiming result = CanBitTiming::compute(8000000, bitrate, 0.875, CanBitTiming::Sja1000, 16);
        QCOMPARE(timingText(result), timing);
        if (btr >= 0)
            QCOMPARE(int(CanBitTiming::sja1000Btr(result)), btr);
    }

    void pcanFdGolden()
    {
        // 8 * (1 + 15 + 4) = 160 clocks give 500k from 80 MHz, sampled at 16/20 = 0.8. The data
        // timing uses 2 * 20 = 40 clocks for 2M, sampled at 15/20 = 0.75.
        QCOMPARE(timingText(CanBitTiming::compute(80000000, 500000, 0.8, CanBitTiming::PcanFdNominal, 16)),
                 QStringLiteral("8/15/4/4"));
        QCOMPARE(timingText(CanBitTiming::compute(80000000, 2000000, 0.75, CanBitTiming::PcanFdData, 16)),
                 QStringLiteral("2/14/5/5"));
    }

    void noTimingForZeroOrNonsense()
    {
        QCOMPARE(CanBitTiming::compute(8000000, 0, 0.875, CanBitTiming::Sja1000, 16), CanTiming());
        QCOMPARE(CanBitTiming::compute(0, 500000, 0.875, CanBitTiming::Sja1000, 16), CanTiming());
        QCOMPARE(CanBitTiming::compute(8000000, 500000, std::nan(""), CanBitTiming::Sja1000, 16), CanTiming());
        QCOMPARE(CanBitTiming::compute(8000000, 500000, 2.0, CanBitTiming::Sja1000, 16), CanTiming());
        // Changes a copy, so the shared Sja1000 limits stay intact for the other tests. No
        // prescaler lies between 10 and 1.
        CanTimingLimits reversed = CanBitTiming::Sja1000;
        reversed.brpMin = 10;
        reversed.brpMax = 1;
        QCOMPARE(CanBitTiming::compute(8000000, 500000, 0.875, reversed, 16), CanTiming());
    }

    void samplePoints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("87.5") << "87.5" << 0.875;
        QTest::newRow("87.5%") << " 87.5% " << 0.875;
        // The text is read as a percentage with or without the sign, so 0.875 means 0.875 %, not
        // 87.5 %.
        QTest::newRow("0.875 is percent") << "0.875" << 0.00875;
        QTest::newRow("100") << "100" << 0.0;
        QTest::newRow("0") << "0" << 0.0;
        QTest::newRow("abc") << "abc" << 0.0;
        QTest::newRow("two percent signs") << "80%%" << 0.0;
    }
    void samplePoints()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at 0.0, so the
        // rows for unusable text need an exact zero.
        QCOMPARE(CanBitTiming::samplePointValue(text), value);
    }

    void parseCustomTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("nominal");
        QTest::addColumn<QString>("data");
        QTest::newRow("nominal") << "1,13,2,1" << "1/13/2/1" << "";
        QTest::newRow("blanks") << "1 , 13 , 2 , 1" << "1/13/2/1" << "";
        QTest::newRow("with data") << "4, 15, 4, 4; 2, 14, 5, 5" << "4/15/4/4" << "2/14/5/5";
        // Any integers in the right form are accepted; ranges are left to check. An empty nominal
        // column marks a text that must be refused.
        QTest::newRow("zero and negative pass") << "0,-1,0,0" << "0/-1/0/0" << "";
        QTest::newRow("empty second part") << "1,13,2,1;" << "" << "";
        QTest::newRow("five items") << "1,13,,2,1" << "" << "";
        QTest::newRow("three timings") << "1,1,1,1;1,1,1,1;1,1,1,1" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("not a number") << "1,13,2,x" << "" << "";
        QTest::newRow("too big") << "1,13,2,99999999999" << "" << "";
    }
    void parseCustomTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, nominal);
        QFETCH(QString, data);
        QString error;
        const auto custom = CanBitTiming::parseCustom(text, &error);
        QCOMPARE(custom.has_value(), !nominal.isEmpty());
        if (!custom) {
            QCOMPARE(error, QStringLiteral("自定义位时序格式错误: %1（应为 BRP,TSEG1,TSEG2,SJW）").arg(text.trimmed()));
            return;
        }
        QCOMPARE(timingText(custom->nominal), nominal);
        QCOMPARE(custom->data ? timingText(*custom->data) : QString(), data);
    }

    void checkTable_data()
    {
        QTest::addColumn<QString>("timing");
        QTest::addColumn<QString>("error");
        QTest::newRow("fits") << "1,13,2,2" << "";
        QTest::newRow("brp 65") << "65,13,2,1" << QStringLiteral("自定义位时序 BRP=65 超出此适配器的范围 1–64");
        QTest::newRow("tseg1 17") << "1,17,2,1" << QStringLiteral("自定义位时序 TSEG1=17 超出此适配器的范围 1–16");
        QTest::newRow("tseg2 0") << "1,13,0,1" << QStringLiteral("自定义位时序 TSEG2=0 超出此适配器的范围 1–8");
        // The upper limit for SJW is the timing's own TSEG2, here 2, not a fixed number.
        QTest::newRow("sjw above tseg2") << "1,13,2,3" << QStringLiteral("自定义位时序 SJW=3 超出此适配器的范围 1–2");
        QTest::newRow("sjw 0") << "1,13,2,0" << QStringLiteral("自定义位时序 SJW=0 超出此适配器的范围 1–2");
        // All four values are out of range, but only BRP is reported, which fixes the order of the
        // checks.
        QTest::newRow("brp first") << "0,0,0,0" << QStringLiteral("自定义位时序 BRP=0 超出此适配器的范围 1–64");
    }
    void checkTable()
    {
        QFETCH(QString, timing);
        QFETCH(QString, error);
        const auto custom = CanBitTiming::parseCustom(timing);
        QVERIFY(custom);
        QString message;
        QCOMPARE(CanBitTiming::check(custom->nominal, CanBitTiming::Sja1000, &message), error.isEmpty());
        QCOMPARE(message, error);
    }
};

TMSL_TEST_APPLESS_MAIN(TstCanTiming)
#include "tst_can_timing.moc"

/*
 * Pins what the CAN settings layer offers: the abilities of each adapter and model, bit rate texts
 * and their parsing, preset lists, default settings and default transport intervals. The
 * capability test folds ten booleans into a string of digits through flags(), so one column per
 * row covers them all. Printing and parsing of bit rates are checked against each other as well as
 * alone. The lists and texts are compared exactly, including their order.
 */
#include "core/can/can_settings.h"
#include "core/can/can_timing.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

namespace {

// The ten flags of a capability record in declaration order, as 0/1 digits.
QString flags(const CanAdapter::Caps &caps)
{
    QString text;
    // The order here is the order of the digits in capabilityTable_data. Moving or inserting a
    // flag shifts every expected string there.
    for (const bool flag : {caps.autoRecover, caps.available, caps.listsChannels, caps.setsBitrate, caps.samplePoint,
                            caps.fd, caps.dataSamplePoint, caps.listenOnly, caps.termination, caps.customTiming})
        text += flag ? u'1' : u'0';
    return text;
}

} // namespace

class TstCanSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Read the digit strings against the column heading below: "1001010111" for USBCANFD-200U
    // means recover, sets bit rate, FD, listen only, termination and custom timing. A channel
    // count of 0 and empty rate lists are expected where the adapter or model has no such figures.
    void capabilityTable_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("nominal");
        QTest::addColumn<QStringList>("data");
        const QStringList fdNominal = {"50k", "100k", "125k", "250k", "500k", "800k", "1M"};
        const QStringList fdData = {"100k", "125k", "250k", "500k", "800k", "1M", "2M", "4M", "5M"};
        const QStringList classic = {"10k", "20k", "50k", "100k", "125k", "250k", "500k", "800k", "1M"};
        //                                                        recover avail lists sets sp fd dsp listen term custom
        QTest::newRow("PCAN") << "PCAN" << "" << "1011111101" << 0 << QStringList() << QStringList();
        QTest::newRow("ZLG FD 200U") << "ZLG" << "USBCANFD-200U" << "1001010111" << 2 << fdNominal << fdData;
        // Differs from the 200U in two places: no termination and a channel count of 0.
        QTest::newRow("ZLG FD mini") << "ZLG" << "USBCANFD-100U-mini" << "1001010101" << 0 << fdNominal << fdData;
        QTest::newRow("ZLG kind 0") << "ZLG" << "USBCAN-II" << "1001100101" << 2 << classic << QStringList();
        QTest::newRow("ZLG kind 1") << "ZLG" << "USBCAN-8E-U" << "1001000101" << 8 << classic << QStringList();
        // A model that is not known still gets recover, bit rate, FD and listen only, but no
        // custom timing, channel count or rate lists.
        QTest::newRow("ZLG unknown") << "ZLG" << "USBCAN-X" << "1001010100" << 0 << QStringList() << QStringList();
        QTest::newRow("ZLG empty") << "ZLG" << "" << "1001010100" << 0 << QStringList() << QStringList();
        // Model names are matched with regard to case, so the lower-case spelling lands on the
        // same result as an unknown model.
        QTest::newRow("ZLG case") << "ZLG" << "usbcanfd-200u" << "1001010100" << 0 << QStringList() << QStringList();
        QTest::newRow("SocketCAN") << "SocketCAN" << "" << "1110010000" << 0 << QStringList() << QStringList();
        QTest::newRow("virtual") << QStringLiteral("虚拟 CAN") << "" << "0100010000" << 0 << QStringList() << QStringList();
        QTest::newRow("slcan") << "slcan" << "" << "0111000100" << 0 << QStringList() << QStringList();
        // Adapter names are case sensitive too: this spelling gets the flags of slcan and not
        // those of SocketCAN.
        QTest::newRow("socketcan lower case") << "socketcan" << "" << "0111000100" << 0 << QStringList() << QStringList();
    }
    void capabilityTable()
    {
        QFETCH(QString, adapter);
        QFETCH(QString, model);
        QFETCH(QString, flags);
        QFETCH(int, channels);
        QFETCH(QStringList, nominal);
        QFETCH(QStringList, data);
        const CanAdapter::Caps caps = CanAdapter::caps(adapter, model);
        // The fetched column flags hides the function of the same name, so the call needs the
        // leading ::.
        QCOMPARE(::flags(caps), flags);
        QCOMPARE(caps.channelCount, channels);
        QCOMPARE(caps.nominalBitrates, nominal);
        QCOMPARE(caps.dataBitrates, data);
    }

    // readBack has its own column because the text can lose digits: 1234567 prints as "1234.57k",
    // six significant digits, and reads back as 1234570.
    void bitrateTextRoundTrip_data()
    {
        QTest::addColumn<uint>("rate");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("readBack");
        QTest::newRow("0") << 0u << "0" << 0;
        QTest::newRow("500") << 500u << "500" << 500;
        QTest::newRow("999") << 999u << "999" << 999;
        QTest::newRow("1000") << 1000u << "1k" << 1000;
        QTest::newRow("83333") << 83333u << "83.333k" << 83333;
        QTest::newRow("125000") << 125000u << "125k" << 125000;
        QTest::newRow("1000000") << 1000000u << "1M" << 1000000;
        // Not every rate from a million up is written with M: 1250000 stays "1250k", while 1500000
        // becomes "1.5M".
        QTest::newRow("1250000") << 1250000u << "1250k" << 1250000;
        QTest::newRow("1500000") << 1500000u << "1.5M" << 1500000;
        QTest::newRow("2000000") << 2000000u << "2M" << 2000000;
        QTest::newRow("5000000") << 5000000u << "5M" << 5000000;
        QTest::newRow("1234567") << 1234567u << "1234.57k" << 1234570;
    }
    void bitrateTextRoundTrip()
    {
        QFETCH(uint, rate);
        QFETCH(QString, text);
        QFETCH(int, readBack);
        QCOMPARE(CanAdapter::bitrateText(rate), text);
        QCOMPARE(CanBitTiming::bitrateValue(text), readBack);
    }

    // The unit may be in either case and may follow a blank. Anything unusable gives 0, which is
    // also the result for a plain "0", so a caller cannot tell the two apart.
    void bitrateValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rate");
        QTest::newRow("500k") << "500k" << 500000;
        QTest::newRow("500 k") << "500 k" << 500000;
        QTest::newRow("plain") << " 500000 " << 500000;
        QTest::newRow("0.5M") << "0.5M" << 500000;
        // A lower-case m also means a million, not a thousandth.
        QTest::newRow("1.5m is mega") << "1.5m" << 1500000;
        QTest::newRow("upper K") << "83.333K" << 83333;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("abc") << "abc" << 0;
        QTest::newRow("-1k") << "-1k" << 0;
        QTest::newRow("0") << "0" << 0;
        // 1e30 is a valid number but does not fit an int, so it has to end as 0 and not as an
        // overflowed value.
        QTest::newRow("too big") << "1e30" << 0;
    }
    void bitrateValues()
    {
        QFETCH(QString, text);
        QFETCH(int, rate);
        QCOMPARE(CanBitTiming::bitrateValue(text), rate);
    }

    void presets()
    {
        QCOMPARE(CanAdapter::nominalBitratePresets(),
                 (QStringList{"10k", "20k", "50k", "100k", "125k", "250k", "500k", "800k", "1M"}));
        // These general data rates are separate from the per-model lists in capabilityTable_data:
        // they reach 8M, whereas the ZLG FD lists stop at 5M.
        QCOMPARE(CanAdapter::dataBitratePresets(), (QStringList{"1M", "2M", "4M", "5M", "8M"}));
    }

    void settingsDefaults()
    {
        const CanSettings settings;
        QVERIFY(settings.adapter.isEmpty());
        QCOMPARE(settings.bitrate, 500000u);
        QCOMPARE(settings.samplePoint, 0.875);
        QCOMPARE(settings.dataBitrate, 2000000u);
        QCOMPARE(settings.dataSamplePoint, 0.75);
        // Bit rate switching is on by default although FD itself is off, so switching on fd alone
        // gives a frame setup with switching.
        QVERIFY(settings.bitrateSwitch);
        QVERIFY(!settings.fd && !settings.autoRecover && !settings.listenOnly && !settings.termination);
        QCOMPARE(settings.initialStateMaxAgeMs, 2000);
        QVERIFY(!settings.tpIntervalMs);
        // One entry per line: an ID with its partner, an ID with a range of partners, and a single
        // value without a colon. The line breaks are part of the compared text.
        QCOMPARE(settings.isoTpPairs, QStringLiteral("7E0:7E8\n7DF:7E8-7EF\n18DA"));
        QCOMPARE(settings.isoTpRole, QStringLiteral("诊断仪 (Tester)"));
        QCOMPARE(settings.isoTpPadding, QStringLiteral("0xCC"));
    }

    // Gb27930 and IsoTp have intervals of their own; the other modes checked here share 50.
    // IsoTp's 0 is a real default and must not be mistaken for a missing one.
    void defaultIntervals()
    {
        QCOMPARE(CanTransportMode::defaultIntervalMs(CanTransportMode::Gb27930), 10);
        QCOMPARE(CanTransportMode::defaultIntervalMs(CanTransportMode::IsoTp), 0);
        QCOMPARE(CanTransportMode::defaultIntervalMs(CanTransportMode::J1939), 50);
        QCOMPARE(CanTransportMode::defaultIntervalMs(CanTransportMode::Off), 50);
        QCOMPARE(CanTransportMode::defaultIntervalMs(u""), 50);
    }
};

TMSL_TEST_APPLESS_MAIN(TstCanSettings)
#include "tst_can_settings.moc"

/*
 * Checks how CAN settings become a channel timing for each adapter model: a BTR register pair for
 * timing kind 0, device properties for the other kinds, or an error sentence. Table rows pass
 * through zlg::channelTiming and are compared field by field, and a second sweep runs the
 * supported rates of every model through the same call. Further cases test the search for SJA1000
 * timings, whose candidates must be exact or within a tolerance and sorted best first. The last
 * ones cover the input placeholder and the English translations. Expected texts are the Chinese
 * source strings, so a translator may be installed only while the English ones are fetched.
 */
#include "comm/can/zlg_timing.h"

#include "core/text/translation.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>

#include <QTest>

#include <cmath>
#include <limits>

using namespace tmsl;

namespace {

// Fields not set here keep the defaults of CanSettings; callers overwrite those that matter to
// their case.
CanSettings zlgModelSettings(const QString &model)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("ZLG");
    settings.zlgModel = model;
    return settings;
}

// Flattens the properties to "key=value" in their given order, so comparing two lists also checks
// the order and that no property is extra or absent.
QStringList propertyTexts(const zlg::ChannelTiming &timing)
{
    QStringList texts;
    for (const zlg::TimingProperty &property : timing.properties)
        texts.append(QString::fromLatin1(property.key) + u'=' + property.value);
    return texts;
}

// Three refusals shared by many rows: text that is unacceptable for any calculator model, a bad
// decimal rate, and a rate or sample point out of range. A mismatch() text instead means readable
// input of the wrong shape for the model.
const QString kFormatInvalid = QStringLiteral("ZLG 自定义位时序格式无效，请粘贴此型号的 ZCANPRO 完整计算结果");
const QString kUsbcan4eu = QStringLiteral("USBCAN-4E-U 自定义位时序须为 1–1000000 的十进制波特率（bps）");
const QString kRateOrSample = QStringLiteral("ZLG 波特率或采样点无效");

QString mismatch(const QString &model)
{
    return QStringLiteral("ZLG 自定义位时序格式与 %1 不符，请粘贴此型号的 ZCANPRO 完整计算结果").arg(model);
}

// A calculator result for a CAN FD model, padded inside the parentheses to the given length.
QString paddedFdResult(int length)
{
    // The fixed part has 32 characters and the closing parenthesis is one more, so 512 needs 512 -
    // 32 - 1 = 479 spaces. Lengths below 33 cannot be met, as no padding is left to remove.
    QString text = QStringLiteral("500Kbps(80%),2.0Mbps(80%),(1,2,3");
    text += QString(length - text.size() - 1, u' ');
    text += u')';
    return text;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestZlgTiming : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void channelTimingFollowsTheModel_data();
    void channelTimingFollowsTheModel();
    void everyTableRateGivesTheFormOfItsTimingKind();
    void candidatesAreExactBestFirst();
    void candidatesRefuseArgumentsOutOfRange_data();
    void candidatesRefuseArgumentsOutOfRange();
    void candidatesStayWithinTheTolerance_data();
    void candidatesStayWithinTheTolerance();
    void placeholderFollowsTheModel();
    void textsHaveEnglishEntries();
};

void TestZlgTiming::channelTimingFollowsTheModel_data()
{
    // The values of a row follow the order of these columns, and their types must match exactly,
    // hence the u suffix on the rates. Rows that expect an error carry -1, none and an empty
    // label, which the test does not look at.
    QTest::addColumn<QString>("model");
    QTest::addColumn<uint>("bitrate");
    QTest::addColumn<double>("samplePoint");
    QTest::addColumn<bool>("standard");
    QTest::addColumn<bool>("fd");
    QTest::addColumn<uint>("dataBitrate");
    QTest::addColumn<QString>("custom");
    // -1: no register pair.
    QTest::addColumn<int>("registerPair");
    QTest::addColumn<QStringList>("properties");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("error");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString ii = QStringLiteral("USBCAN-II");
    const QString fd200 = QStringLiteral("USBCANFD-200U");
    const QString fd800 = QStringLiteral("USBCANFD-800U");
    const QString e2 = QStringLiteral("USBCAN-2E-U");
    const QString e4 = QStringLiteral("USBCAN-4E-U");
    const QString e8 = QStringLiteral("USBCAN-8E-U");
    const QStringList none;
    // The explicit reference is needed: plain deduction would return QTestData by value, and the
    // values streamed in must reach the row stored in the table.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    // FD is a matter of the timing kind, whatever the custom text says.
    row("fd on kind 0") << ii << 500000u << 0.875 << false << true << 2000000u << QString() << -1 << none
                        << QString() << QStringLiteral("USBCAN-II 不支持 CAN FD");
    // "00,1C" is accepted further down, so this refusal comes from the FD flag and not from the
    // text.
    row("fd on kind 0 with custom") << ii << 500000u << 0.875 << false << true << 2000000u << QStringLiteral("00,1C")
                                    << -1 << none << QString() << QStringLiteral("USBCAN-II 不支持 CAN FD");
    row("fd on kind 1") << e2 << 500000u << 0.875 << false << true << 2000000u << QString() << -1 << none
                        << QString() << QStringLiteral("USBCAN-2E-U 不支持 CAN FD");
    row("fd on the mini") << QStringLiteral("USBCANFD-100U-mini") << 500000u << 0.875 << false << true << 2000000u
                          << QString() << -1
                          << QStringList{QStringLiteral("canfd_abit_baud_rate=500000"),
                                         QStringLiteral("canfd_dbit_baud_rate=2000000")}
                          << QStringLiteral("500k/2M") << QString();

    // Kind 0, the vendor's standard pairs.
    row("standard 500k") << ii << 500000u << 0.5 << true << false << 0u << QString() << 0x001C << none
                         << QStringLiteral("500k · 87.5% · BTR 00,1C") << QString();
    // The high byte is BTR0 and the low byte BTR1. 0x31 gives BRP 50 and SJW 1, 0x1C gives TSEG1
    // 13 and TSEG2 2, so 8000000 / (50 * 16) = 10000 bit/s, sampled at 14/16 = 87.5%. The
    // requested sample point of 0.5 has no effect with the standard flag.
    row("standard 10k") << ii << 10000u << 0.5 << true << false << 0u << QString() << 0x311C << none
                        << QStringLiteral("10k · 87.5% · BTR 31,1C") << QString();
    // 0x16 stands for TSEG1 7 and TSEG2 2: 10 quanta at BRP 1 give 800000 bit/s, sampled at 8/10.
    row("standard 800k") << ii << 800000u << 0.5 << true << false << 0u << QString() << 0x0016 << none
                         << QStringLiteral("800k · 80% · BTR 00,16") << QString();
    // 0x14 stands for TSEG1 5 and TSEG2 2: 8 quanta give 1000000 bit/s, sampled at 6/8. The
    // standard sample point thus varies with the rate.
    row("standard 1M") << ii << 1000000u << 0.5 << true << false << 0u << QString() << 0x0014 << none
                       << QStringLiteral("1M · 75% · BTR 00,14") << QString();
    // With the standard flag a rate without a standard pair is refused; no pair is computed
    // instead.
    row("standard 83.333k") << ii << 83333u << 0.875 << true << false << 0u << QString() << -1 << none << QString()
                            << QStringLiteral("USBCAN-II 不支持波特率 83.333k");

    // Kind 0, computed from the sample point.
    row("computed 500k") << ii << 500000u << 0.875 << false << false << 0u << QString() << 0x001C << none
                         << QStringLiteral("500k · 87.5% · BTR 00,1C") << QString();
    // 0x01 is BRP 2 and 0x3A is TSEG1 11 with TSEG2 4: 8000000 / (2 * 16) = 250000 bit/s, sampled
    // at 12/16 = 75%.
    row("computed 250k 75%") << ii << 250000u << 0.75 << false << false << 0u << QString() << 0x013A << none
                             << QStringLiteral("250k · 75% · BTR 01,3A") << QString();
    row("sample point 0") << ii << 500000u << 0.0 << false << false << 0u << QString() << -1 << none << QString()
                          << kRateOrSample;
    row("sample point 1") << ii << 500000u << 1.0 << false << false << 0u << QString() << -1 << none << QString()
                          << kRateOrSample;
    // NaN makes every ordered comparison false, so a range check has to be written such that it
    // does not slip through.
    row("sample point NaN") << ii << 500000u << nan << false << false << 0u << QString() << -1 << none << QString()
                            << kRateOrSample;
    row("rate 0") << ii << 0u << 0.875 << false << false << 0u << QString() << -1 << none << QString()
                  << kRateOrSample;
    row("rate 1000001") << ii << 1000001u << 0.875 << false << false << 0u << QString() << -1 << none << QString()
                        << kRateOrSample;
    // The nearest reachable rate, 8000000 / 240 = 33333.33 bit/s, is about 10 ppm off, and that is
    // already too far here.
    row("rate 33.333k") << ii << 33333u << 0.875 << false << false << 0u << QString() << -1 << none << QString()
                        << QStringLiteral("此适配器无法实现波特率 33.333k");

    // Kind 0, custom text; the standard flag and the rate no longer matter.
    const QString label001C = QStringLiteral("500k · 87.5% · BTR 00,1C");
    // Two fields are hexadecimal registers, four are decimal BRP,TSEG1,TSEG2,SJW. 1,13,2,1 packs
    // to BTR0 = 0 and BTR1 = (2 - 1) << 4 | (13 - 1) = 0x1C, the same pair as the others.
    for (const char *custom : {"00,1C", "0x00, 0x1C", "(00,1C)", "1,13,2,1", " 1, 13, 2, 1 ", "500Kbps(87.5%),(00,1C)",
                               "500 Kbps ( 87.5% ) , ( 0x00 , 0x1c )"}) {
        // 83333 with the standard flag is refused without custom text, as a row above shows, so
        // success here proves that the text takes over.
        row(custom) << ii << 83333u << 0.5 << true << false << 0u << QString::fromLatin1(custom) << 0x001C << none
                    << label001C << QString();
    }
    // 0x9C is 0x1C with bit 7 set. That bit changes neither rate nor sample point, so it would be
    // lost if the pair were rebuilt from the decoded timing.
    row("triple sampling bit kept") << ii << 500000u << 0.875 << false << false << 0u << QStringLiteral("00,9C")
                                    << 0x009C << none << QStringLiteral("500k · 87.5% · BTR 00,9C") << QString();
    // Each field is within its range, but 8000000 / 3 is about 2.67 Mbit/s, so the limit on the
    // rate has to catch it.
    row("3 quanta") << ii << 500000u << 0.875 << false << false << 0u << QStringLiteral("1,1,1,1") << -1 << none
                    << QString() << QStringLiteral("ZLG 经典 CAN 自定义波特率不能超过 1M");
    // 0xC0 means SJW 4 and BRP 1, and BTR1 0 means both segments are 1. SJW may not exceed TSEG2,
    // hence the range 1–1. These 3 quanta are also too fast, so the range is reported ahead of the
    // rate.
    row("sjw above tseg2") << ii << 500000u << 0.875 << false << false << 0u << QStringLiteral("C0,00") << -1 << none
                           << QString() << QStringLiteral("自定义位时序 SJW=4 超出此适配器的范围 1–1");
    // BTR0 has six bits for BRP - 1, so 64 is the largest prescaler.
    row("brp above 64") << ii << 500000u << 0.875 << false << false << 0u << QStringLiteral("65,13,2,1") << -1
                        << none << QString() << QStringLiteral("自定义位时序 BRP=65 超出此适配器的范围 1–64");
    // The pair of an out-of-range timing is made before the check: a huge field must not overflow.
    row("sjw far above 4") << ii << 500000u << 0.875 << false << false << 0u << QStringLiteral("1,1,8,99999999") << -1
                           << none << QString() << QStringLiteral("自定义位时序 SJW=99999999 超出此适配器的范围 1–4");
    row("data phase") << ii << 500000u << 0.875 << false << false << 0u << QStringLiteral("1,13,2,1;1,13,2,1") << -1
                      << none << QString() << QStringLiteral("此 ZLG 型号只有经典 CAN 位时序，不能填写数据域");
    // In turn: no known form, parentheses around four values, a first register that does not fit a
    // byte, and three registers in a calculator result. Parentheses around a register pair are
    // accepted above.
    for (const char *custom : {"x", "(1,13,2,1)", "100,1C", "500Kbps(87.5%),(00,1C,00)"}) {
        row(qPrintable(QStringLiteral("format %1").arg(QLatin1StringView(custom))))
            << ii << 500000u << 0.875 << false << false << 0u << QString::fromLatin1(custom) << -1 << none << QString()
            << QStringLiteral("ZLG 位时序格式无效：请填 BTR0,BTR1、BRP,TSEG1,TSEG2,SJW 或 ZCANPRO 结果");
    }

    // Kind 2 from the rate tables; both properties are always written.
    row("fd model, fd off") << fd200 << 500000u << 0.875 << false << false << 2000000u << QString() << -1
                            << QStringList{QStringLiteral("canfd_abit_baud_rate=500000"),
                                           QStringLiteral("canfd_dbit_baud_rate=2000000")}
                            << QStringLiteral("500k") << QString();
    // 3M is missing from the data rate table, as a row below shows, but with FD off it is written
    // to the property unchecked and left out of the label.
    row("fd off, stored data rate unchecked") << fd200 << 250000u << 0.875 << false << false << 3000000u << QString()
                                              << -1
                                              << QStringList{QStringLiteral("canfd_abit_baud_rate=250000"),
                                                             QStringLiteral("canfd_dbit_baud_rate=3000000")}
                                              << QStringLiteral("250k") << QString();
    row("fd on") << fd200 << 500000u << 0.875 << false << true << 2000000u << QString() << -1
                 << QStringList{QStringLiteral("canfd_abit_baud_rate=500000"),
                                QStringLiteral("canfd_dbit_baud_rate=2000000")}
                 << QStringLiteral("500k/2M") << QString();
    row("fd arbitration 83.333k") << fd200 << 83333u << 0.875 << false << true << 2000000u << QString() << -1 << none
                                  << QString() << QStringLiteral("USBCANFD-200U 不支持波特率 83.333k");
    // FD is off here, so the arbitration rate is checked against the table in both modes.
    row("fd arbitration 20k") << fd200 << 20000u << 0.875 << false << false << 2000000u << QString() << -1 << none
                              << QString() << QStringLiteral("USBCANFD-200U 不支持波特率 20k");
    // The same 3M that passed with FD off is refused once the data phase is in use.
    row("fd data 3M") << fd200 << 500000u << 0.875 << false << true << 3000000u << QString() << -1 << none
                      << QString() << QStringLiteral("USBCANFD-200U 不支持数据域波特率 3M");

    // Kind 1 from the rate table; sample points and the standard flag are ignored.
    row("kind 1 250k") << e2 << 250000u << nan << true << false << 0u << QString() << -1
                       << QStringList{QStringLiteral("baud_rate=250000")} << QStringLiteral("250k") << QString();
    row("kind 1 83.333k") << e2 << 83333u << 0.875 << false << false << 0u << QString() << -1 << none << QString()
                          << QStringLiteral("USBCAN-2E-U 不支持波特率 83.333k");

    // USBCAN-4E-U takes a decimal bit rate.
    row("4E-U 250000") << e4 << 500000u << 0.875 << false << false << 0u << QStringLiteral(" 250000 ") << -1
                       << QStringList{QStringLiteral("baud_rate_custom=250000")} << QStringLiteral("250k") << QString();
    // The upper limit is inclusive; 1000001 in the next group is the first value refused. The
    // custom text replaces the rate of 500000 and goes out under its own key.
    row("4E-U 1000000") << e4 << 500000u << 0.875 << false << false << 0u << QStringLiteral("1000000") << -1
                        << QStringList{QStringLiteral("baud_rate_custom=1000000")} << QStringLiteral("1M") << QString();
    // Covers both sides of the range, a unit suffix, signs that a plain number parser would take,
    // and a number too large for 64 bits. All get the same sentence.
    for (const char *custom : {"0", "1000001", "250k", "+250000", "-1", "99999999999999999999999"}) {
        row(qPrintable(QStringLiteral("4E-U %1").arg(QLatin1StringView(custom))))
            << e4 << 500000u << 0.875 << false << false << 0u << QString::fromLatin1(custom) << -1 << none << QString()
            << kUsbcan4eu;
    }

    // Calculator results: the word count and the data phase follow the model.
    row("8E-U two words") << e8 << 500000u << 0.875 << false << false << 0u << QStringLiteral("500Kbps(80%),(1C,00)")
                          << -1 << QStringList{QStringLiteral("baud_rate_custom=500Kbps(80%),(1C,00)")}
                          << QStringLiteral("500Kbps(80%)") << QString();
    // This model needs exactly two words in the last parentheses, whereas the model of the next
    // rows needs exactly one.
    row("8E-U one word") << e8 << 500000u << 0.875 << false << false << 0u << QStringLiteral("500Kbps(80%),(1C)")
                         << -1 << none << QString() << mismatch(e8);
    // The text reaches the property as typed, inner spaces included. The label is the part before
    // the comma of the word list, so it keeps its trailing space.
    row("2E-U one word") << e2 << 500000u << 0.875 << false << false << 0u
                         << QStringLiteral("500 Kbps (80%) , (0x0060007C)") << -1
                         << QStringList{QStringLiteral("baud_rate_custom=500 Kbps (80%) , (0x0060007C)")}
                         << QStringLiteral("500 Kbps (80%) ") << QString();
    row("2E-U two words") << e2 << 500000u << 0.875 << false << false << 0u << QStringLiteral("500Kbps(80%),(1C,00)")
                          << -1 << none << QString() << mismatch(e2);
    // The single word would suit this kind; the data phase is what does not fit.
    row("kind 1 with data phase") << QStringLiteral("USBCAN-E-U") << 500000u << 0.875 << false << false << 0u
                                  << QStringLiteral("500Kbps(80%),2.0Mbps(80%),(1)") << -1 << none << QString()
                                  << mismatch(QStringLiteral("USBCAN-E-U"));
    // A data rate of 3000000 would be refused from the table, so this row also shows that custom
    // text bypasses it. Words may have a 0x prefix and spaces between them.
    row("fd three words") << fd200 << 500000u << 0.875 << false << true << 3000000u
                          << QStringLiteral("500Kbps(80%),2.0Mbps(80%),(0x1, 0x2, 0x3)") << -1
                          << QStringList{QStringLiteral("baud_rate_custom=500Kbps(80%),2.0Mbps(80%),(0x1, 0x2, 0x3)")}
                          << QStringLiteral("500Kbps(80%),2.0Mbps(80%)") << QString();
    // The data phase is required even with FD off, since the shape depends on the model and not on
    // the flag.
    row("fd without data phase") << fd200 << 500000u << 0.875 << false << false << 0u
                                 << QStringLiteral("500Kbps(80%),(1,2,3)") << -1 << none << QString() << mismatch(fd200);
    // An empty place between commas does not count as a word, although the commas alone would
    // suggest three.
    row("fd empty word") << fd200 << 500000u << 0.875 << false << false << 0u
                         << QStringLiteral("500Kbps(80%),2.0Mbps(80%),(1,,3)") << -1 << none << QString()
                         << mismatch(fd200);
    // FD models differ among themselves: this one takes eight words where the other takes three,
    // and the next row shows that three are refused.
    row("800U eight words") << fd800 << 500000u << 0.875 << false << false << 0u
                            << QStringLiteral("1Mbps(75%),5Mbps(75%),(1,2,3,4,5,6,7,8)") << -1
                            << QStringList{QStringLiteral("baud_rate_custom=1Mbps(75%),5Mbps(75%),(1,2,3,4,5,6,7,8)")}
                            << QStringLiteral("1Mbps(75%),5Mbps(75%)") << QString();
    row("800U three words") << fd800 << 500000u << 0.875 << false << false << 0u
                            << QStringLiteral("500Kbps(80%),2.0Mbps(80%),(1,2,3)") << -1 << none << QString()
                            << mismatch(fd800);
    // A newline is not printable ASCII, so the general format error is expected and not the
    // mismatch for this model.
    row("newline on kind 1") << e2 << 500000u << 0.875 << false << false << 0u
                                   << QStringLiteral("500Kbps(80%),(1)\n)") << -1 << none << QString() << kFormatInvalid;

    // Only short printable ASCII reaches the device.
    row("512 characters") << fd200 << 500000u << 0.875 << false << false << 0u << paddedFdResult(512) << -1
                          << QStringList{QStringLiteral("baud_rate_custom=") + paddedFdResult(512)}
                          << QStringLiteral("500Kbps(80%),2.0Mbps(80%)") << QString();
    // One character more than the accepted row before it, with the same content otherwise, so only
    // the length can cause the refusal.
    row("513 characters") << fd200 << 500000u << 0.875 << false << false << 0u << paddedFdResult(513) << -1 << none
                          << QString() << kFormatInvalid;
    // These digits do not have the shape of a calculator result either; the general error shows
    // that the length is judged first.
    row("513 characters on kind 1") << e2 << 500000u << 0.875 << false << false << 0u << QString(513, u'1') << -1
                                    << none << QString() << kFormatInvalid;
    // The word count is right for this model, which leaves the character outside ASCII as the
    // reason.
    row("chinese on kind 2") << fd200 << 500000u << 0.875 << false << false << 0u
                             << QStringLiteral("500Kbps(80%),2.0Mbps(80%),(1,2,中)") << -1 << none << QString()
                             << kFormatInvalid;
    // Spaces are allowed between the parts, but a tab is a control character.
    row("tab on kind 1") << e2 << 500000u << 0.875 << false << false << 0u << QStringLiteral("500Kbps(80%),\t(1)") << -1
                         << none << QString() << kFormatInvalid;
    // Fullwidth digits are digits to Unicode. They fail the ASCII check first, so the general
    // error appears and not the one about decimal rates.
    row("chinese on 4E-U") << e4 << 500000u << 0.875 << false << false << 0u << QStringLiteral("２５０000") << -1 << none
                           << QString() << kFormatInvalid;
}

void TestZlgTiming::channelTimingFollowsTheModel()
{
    QFETCH(QString, model);
    QFETCH(uint, bitrate);
    QFETCH(double, samplePoint);
    QFETCH(bool, standard);
    QFETCH(bool, fd);
    QFETCH(uint, dataBitrate);
    QFETCH(QString, custom);
    QFETCH(int, registerPair);
    QFETCH(QStringList, properties);
    QFETCH(QString, label);
    QFETCH(QString, error);

    // A misspelled model name in a row stops here, before the pointer is dereferenced.
    const zlg::Model *found = zlg::findModel(model);
    QVERIFY(found);
    CanSettings settings = zlgModelSettings(model);
    settings.bitrate = bitrate;
    settings.samplePoint = samplePoint;
    settings.zlgStandardTiming = standard;
    settings.fd = fd;
    settings.dataBitrate = dataBitrate;
    settings.customTiming = custom;

    // A marker that shows whether channelTiming writes the message: it must be replaced on failure
    // and left alone on success.
    QString message = QStringLiteral("untouched");
    const auto timing = zlg::channelTiming(*found, settings, &message);
    if (!error.isEmpty()) {
        QVERIFY(!timing);
        QCOMPARE(message, error);
        // Called again without a place for the message, since the error argument is optional and a
        // refusal must work without it.
        QVERIFY(!zlg::channelTiming(*found, settings));
        return;
    }
    QVERIFY2(timing, qPrintable(message));
    QCOMPARE(message, QStringLiteral("untouched"));
    // QCOMPARE leaves the function on a mismatch, so the optional is dereferenced below only when
    // it holds a value.
    QCOMPARE(timing->registerPair.has_value(), registerPair >= 0);
    if (registerPair >= 0)
        QCOMPARE(int(*timing->registerPair), registerPair);
    QCOMPARE(propertyTexts(*timing), properties);
    QCOMPARE(timing->label, label);
}

// Runs the table rates of every model with both FD and standard flags. Whatever the tables offer
// must yield a timing, except FD on a model whose kind is not 2.
void TestZlgTiming::everyTableRateGivesTheFormOfItsTimingKind()
{
    for (const zlg::Model &model : zlg::kModels) {
        const QString name = QString::fromLatin1(model.name);
        QList<quint32> rates;
        // Kinds 0 and 1 do not vary the data rate, but the innermost loop needs one value to run
        // at all.
        QList<quint32> dataRates{2000000};
        if (model.timingKind == 2) {
            rates = QList<quint32>(std::begin(zlg::kFdArbitrationRates), std::end(zlg::kFdArbitrationRates));
            dataRates = QList<quint32>(std::begin(zlg::kFdDataRates), std::end(zlg::kFdDataRates));
        } else {
            rates = QList<quint32>(std::begin(zlg::kClassicRates), std::end(zlg::kClassicRates));
        }
        for (const bool fd : {false, true}) {
            for (const bool standard : {false, true}) {
                for (const quint32 rate : rates) {
                    for (const quint32 dataRate : dataRates) {
                        CanSettings settings = zlgModelSettings(name);
                        settings.bitrate = rate;
                        settings.dataBitrate = dataRate;
                        settings.fd = fd;
                        settings.zlgStandardTiming = standard;
                        QString error;
                        const auto timing = zlg::channelTiming(model, settings, &error);
                        // Names the combination in failure output, because these loops have no
                        // data tags to tell them apart.
                        const QByteArray where = QStringLiteral("%1 %2 fd=%3 standard=%4")
                                                     .arg(name, QString::number(rate), QString::number(fd),
                                                          QString::number(standard))
                                                     .toUtf8();
                        // The refusal must hold for every rate and with either standard flag, so
                        // the remaining checks are skipped for this combination.
                        if (fd && model.timingKind != 2) {
                            QVERIFY2(!timing, where.constData());
                            QCOMPARE(error, QStringLiteral("%1 不支持 CAN FD").arg(name));
                            continue;
                        }
                        QVERIFY2(timing, qPrintable(error + u' ' + QString::fromUtf8(where)));
                        // Register pair and properties exclude each other: kind 0 has only the
                        // pair, the other kinds only properties.
                        QCOMPARE(timing->registerPair.has_value(), model.timingKind == 0);
                        QCOMPARE(timing->properties.isEmpty(), model.timingKind == 0);
                        if (model.timingKind == 0) {
                            // The pair gives back the wanted rate within the controller's limits.
                            const CanTiming decoded = zlg::sja1000Timing(*timing->registerPair);
                            QVERIFY2(CanBitTiming::check(decoded, CanBitTiming::Sja1000), where.constData());
                            // The bit lasts BRP times the quanta, the leading 1 being the sync
                            // segment. For 0x001C that is 1 * (1 + 13 + 2) = 16 clocks, and
                            // 8000000 / 16 = 500000.
                            const int clocks = decoded.brp * (1 + decoded.tseg1 + decoded.tseg2);
                            QCOMPARE(quint32(8000000 / clocks), rate);
                            // The separator belongs to the prefix, so a longer rate text that
                            // merely starts with the same characters does not pass.
                            QVERIFY2(timing->label.startsWith(CanAdapter::bitrateText(rate) + QStringLiteral(" · ")),
                                     qPrintable(timing->label));
                        }
                    }
                }
            }
        }
    }
}

void TestZlgTiming::candidatesAreExactBestFirst()
{
    // The arguments are bit rate, sample point, SJW and tolerance in ppm. Zero tolerance admits
    // exact rates only, here the splits of 16 clocks per bit.
    const QList<zlg::SjaTimingCandidate> candidates = zlg::sjaTimingCandidates(500000, 0.875, 1, 0);
    QVERIFY(!candidates.isEmpty());
    const zlg::SjaTimingCandidate &best = candidates.constFirst();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    QCOMPARE(best.timing, (CanTiming{1, 13, 2, 1}));
    QCOMPARE(best.registerPair, quint16(0x001C));
    QCOMPARE(best.bitRate, 500000.0);
    QCOMPARE(best.deviation, 0.0);
    // The same sample point on 8 quanta comes next: farther from 16 quanta.
    QCOMPARE(candidates.at(1).timing, (CanTiming{2, 6, 1, 1}));
    for (const zlg::SjaTimingCandidate &candidate : candidates)
        QCOMPARE(candidate.bitRate, 500000.0);
}

// Each row puts one argument out of range and keeps the others valid, so an empty list can be
// traced to that argument.
void TestZlgTiming::candidatesRefuseArgumentsOutOfRange_data()
{
    QTest::addColumn<double>("bitRate");
    QTest::addColumn<double>("samplePoint");
    QTest::addColumn<int>("sjw");
    QTest::addColumn<int>("tolerance");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // SJW is stored in two bits as SJW - 1, so 1 to 4 are the possible values.
    QTest::newRow("sjw 0") << 500000.0 << 0.875 << 0 << 100;
    QTest::newRow("sjw 5") << 500000.0 << 0.875 << 5 << 100;
    QTest::newRow("tolerance -1") << 500000.0 << 0.875 << 1 << -1;
    // 10000 ppm, or 1%, is the largest tolerance and is used by the rows of the next test.
    QTest::newRow("tolerance 10001") << 500000.0 << 0.875 << 1 << 10001;
    QTest::newRow("rate 0") << 0.0 << 0.875 << 1 << 100;
    // Only 1 ppm above 1000000, which 8 clocks reach exactly, so the tolerance of 100 ppm would
    // admit candidates. The list is empty because of the limit on the rate itself.
    QTest::newRow("rate 1000001") << 1000001.0 << 0.875 << 1 << 100;
    QTest::newRow("rate NaN") << nan << 0.875 << 1 << 100;
    QTest::newRow("rate infinite") << infinity << 0.875 << 1 << 100;
    QTest::newRow("sample point 0") << 500000.0 << 0.0 << 1 << 100;
    QTest::newRow("sample point 1") << 500000.0 << 1.0 << 1 << 100;
    QTest::newRow("sample point NaN") << 500000.0 << nan << 1 << 100;
}

void TestZlgTiming::candidatesRefuseArgumentsOutOfRange()
{
    QFETCH(double, bitRate);
    QFETCH(double, samplePoint);
    QFETCH(int, sjw);
    QFETCH(int, tolerance);
    QVERIFY(zlg::sjaTimingCandidates(bitRate, samplePoint, sjw, tolerance).isEmpty());
}

// Tolerances are in ppm, so 10000 is 1%. 83333 needs 8000000 / 96 = 83333.33, about 4 ppm off,
// which zero tolerance would exclude.
void TestZlgTiming::candidatesStayWithinTheTolerance_data()
{
    QTest::addColumn<double>("bitRate");
    QTest::addColumn<double>("samplePoint");
    QTest::addColumn<int>("sjw");
    QTest::addColumn<int>("tolerance");

    QTest::newRow("83.333k 1%") << 83333.0 << 0.8 << 1 << 10000;
    QTest::newRow("33.333k 0.5%") << 33333.0 << 0.75 << 2 << 5000;
    QTest::newRow("1M exact") << 1000000.0 << 0.75 << 1 << 0;
    // Out of reach: the longest bit is 64 * (1 + 16 + 8) = 1600 clocks, or 5000 bit/s. The
    // arguments themselves are valid, so the list is empty for lack of a match.
    QTest::newRow("1 bit/s") << 1.0 << 0.5 << 4 << 10000;
}

void TestZlgTiming::candidatesStayWithinTheTolerance()
{
    QFETCH(double, bitRate);
    QFETCH(double, samplePoint);
    QFETCH(int, sjw);
    QFETCH(int, tolerance);

    const QList<zlg::SjaTimingCandidate> candidates = zlg::sjaTimingCandidates(bitRate, samplePoint, sjw, tolerance);
    // Below any deviation, so that the first candidate passes the order check.
    double previous = -1;
    for (const zlg::SjaTimingCandidate &candidate : candidates) {
        const CanTiming &timing = candidate.timing;
        QCOMPARE(timing.sjw, sjw);
        QVERIFY(CanBitTiming::check(timing, CanBitTiming::Sja1000));
        // Packing and unpacking must agree in both directions, so a candidate's pair and timing
        // describe the same setting.
        QCOMPARE(candidate.registerPair, CanBitTiming::sja1000Btr(timing));
        QCOMPARE(zlg::sja1000Timing(candidate.registerPair), timing);
        // This counts controller clocks, not quanta: 8 clocks at 8 MHz are 1 Mbit/s, the fastest
        // rate allowed.
        QVERIFY(timing.brp * (1 + timing.tseg1 + timing.tseg2) >= 8);
        // The reported deviation and one recomputed from the rate are both held to the limit. The
        // 1e-9 absorbs floating-point rounding, which matters when the tolerance is 0.
        QVERIFY(candidate.deviation <= tolerance + 1e-9);
        QVERIFY(std::fabs(candidate.bitRate - bitRate) / bitRate * 1e6 <= tolerance + 1e-9);
        // Best first: the deviation never falls along the list (to the rounding of the order).
        QVERIFY(std::llround(candidate.deviation * 1e6) >= std::llround(previous * 1e6));
        // Set after the comparison, so each candidate is measured against its predecessor.
        previous = candidate.deviation;
    }
    // The loop checks nothing on an empty list, so whether candidates exist is tested separately.
    // The literal 1.0 passes through the table unchanged, which makes the exact comparison
    // reliable.
    if (bitRate == 1.0)
        QVERIFY(candidates.isEmpty());
    else
        QVERIFY(!candidates.isEmpty());
}

// The hint must match what channelTiming accepts for the model: a register pair or four numbers
// for kind 0, a decimal rate for the one model that takes it, and a pasted result for the rest.
void TestZlgTiming::placeholderFollowsTheModel()
{
    for (const zlg::Model &model : zlg::kModels) {
        const QString placeholder = zlg::customTimingPlaceholder(model);
        if (model.timingKind == 0)
            QCOMPARE(placeholder, QStringLiteral("00,1C / 1,13,2,1"));
        else if (QLatin1StringView(model.name) == QLatin1StringView("USBCAN-4E-U"))
            QCOMPARE(placeholder, QStringLiteral("200000"));
        else
            QCOMPARE(placeholder, QStringLiteral("粘贴此型号的 ZCANPRO 计算结果"));
    }
}

// Fetches one error with an argument and one placeholder in English, so a missing table entry
// shows up as Chinese text.
void TestZlgTiming::textsHaveEnglishEntries()
{
    TableTranslator english;
    QVERIFY(english.loadTable(QString::fromLatin1(kEnglishTable)));
    QCoreApplication::installTranslator(&english);
    // FD on a kind 0 model is a sure way to obtain an error sentence.
    CanSettings settings = zlgModelSettings(QStringLiteral("USBCAN-II"));
    settings.fd = true;
    QString error;
    QVERIFY(!zlg::channelTiming(*zlg::findModel(settings.zlgModel), settings, &error));
    const QString placeholder = zlg::customTimingPlaceholder(*zlg::findModel(u"USBCANFD-200U"));
    // Both strings are translated when they are produced, so the translator can go before they are
    // compared. It acts on the whole application, and the other cases expect the Chinese texts.
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(error, QStringLiteral("USBCAN-II does not support CAN FD"));
    QCOMPARE(placeholder, QStringLiteral("Paste the ZCANPRO calculation result for this model"));
}

// As Q_OBJECT is used in a .cpp file, the generated .moc has to be included after the class.
TMSL_TEST_GUILESS_MAIN(TestZlgTiming)

#include "tst_zlg_timing.moc"

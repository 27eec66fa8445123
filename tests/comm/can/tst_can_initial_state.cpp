/*
 * Checks how a text mapping from target CAN messages to feedback messages is parsed, fed with
 * received frames and used to fill the first payload sent. Tests build a signal set from a DBC
 * fixture plus inline lines, build a CanInitialState from mapping text, pass frames to observe,
 * then call initialize and compare bytes in hexadecimal. Feedback has to be observed before
 * initialize can succeed for a mapped target, and it counts only within a maximum age. Refusals
 * are compared with their full message text. The last test rewrites mapping text after a signal is
 * renamed and builds the result against the new signal set.
 */
#include "comm/can/can_initial_state.h"

#include "core/can/can_signal_set.h"
#include "core/can/dbc.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace tmsl;

// Lets the optional travel through QTest::addColumn and QFETCH, which store row values as meta
// types. The migration test needs it to tell "no change" from a new text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Inline signals beside the DBC: an extended pair long enough for CAN FD, a pair of ASCII texts
// and a one-bit signal no frame ever feeds.
const QString kInlineSignals = QStringLiteral(
    "0x18FF0202 PressureSet : 64|16@1+ (1,0) [0|65535] \"kPa\"\n"
    "0x18FF0101 Pressure : 64|16@1+ (1,0) [0|65535] \"kPa\"\n"
    "0x300 Label : 0|32@1a (1,0) [0|0] \"\"\n"
    "0x301 LabelFb : 16|32@1a (1,0) [0|0] \"\"\n"
    "0x303 Lamp : 0|1@1+ (1,0) [0|1] \"\"\n");

// These three identifiers serve as map keys too. The two standard ones equal their own key, while
// the extended one needs bit 32 set, as in quint64(1) << 32 | kFeedbackExt.
constexpr quint32 kHmi = 0x100;
constexpr quint32 kIo = 0x200;
constexpr quint32 kFeedbackExt = 0x18FF0101;

// The path is derived from this source file, so the fixture is found whatever the working
// directory is. A file that can't be opened gives an empty array here; no error is raised at this
// point.
QByteArray fixtureDbc()
{
    QFile file(test::testDataDir(__FILE__) + QStringLiteral("/fixtures/can/initial_state.dbc"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The fixture with the given text replacements, as one signal set with the inline lines.
CanSignalSet signalSet(const QList<QPair<QByteArray, QByteArray>> &replacements = {})
{
    // Replacements run in list order over the whole text and change every occurrence. A search
    // text that isn't found changes nothing and reports nothing, so it must match the fixture's
    // spacing exactly.
    QByteArray bytes = fixtureDbc();
    for (const auto &[from, to] : replacements)
        bytes.replace(from, to);
    QString error;
    // A broken fixture ends the whole run through qFatal instead of failing one test, which lets
    // callers use the returned set without checking it.
    auto database = Dbc::parse(bytes, &error);
    if (!database)
        qFatal("fixture DBC: %s", qPrintable(error));
    // The parsed database is moved into a shared const object, so the signal set can hold it
    // without a second copy. After this line the local database must not be read.
    auto set = CanSignalSet::build(std::make_shared<const CanDatabase>(std::move(*database)), kInlineSignals, &error);
    if (!set)
        qFatal("fixture signals: %s", qPrintable(error));
    return *set;
}

// For tests that need a valid mapping: it always uses the unmodified fixture and aborts on a
// mapping error. Rows that expect an error call CanInitialState::build themselves.
CanInitialState state(const QString &mapping)
{
    QString error;
    auto built = CanInitialState::build(signalSet(), mapping, &error);
    if (!built)
        qFatal("mapping: %s", qPrintable(error));
    return *built;
}

// "HMI: Mode<-Mode, Speed<-Speed", rules in identifier order, bindings in mapping order.
QString rulesText(const CanInitialState &built)
{
    // Sorting makes the text independent of the container's key order, so rows can list rules by
    // rising key: 0x300 comes before 0x18FF0202.
    QList<quint64> keys = built.rules().keys();
    std::sort(keys.begin(), keys.end());
    QStringList rules;
    for (quint64 key : keys) {
        const CanInitialState::Rule &rule = built.rules().value(key);
        QStringList bindings;
        for (const CanInitialState::Binding &binding : rule.bindings)
            bindings.append(binding.target.name + QStringLiteral("<-") + binding.feedback.name);
        rules.append(rule.name + QStringLiteral(": ") + bindings.join(QStringLiteral(", ")));
    }
    return rules.join(QStringLiteral("; "));
}

// Builds a single wire frame. Transport fields and the remote and error flags keep their defaults,
// so tests of those cases set them afterwards.
CanFrame dataFrame(quint32 id, const QByteArray &data, bool fd = false)
{
    CanFrame result;
    result.id = id;
    // 0x7FF is the largest 11-bit identifier, so anything above it must be extended. An extended
    // frame with a small identifier can't be made this way; the test that needs one sets the flag
    // by hand.
    result.extended = id > 0x7FF;
    result.fd = fd;
    result.data = data;
    return result;
}

QString lineError(int line, const QString &reason)
{
    // The line number goes in first and the reason last, so a percent sign inside the reason is
    // never taken for a placeholder.
    return QStringLiteral("发送初值映射第 %1 行无效：%2").arg(line).arg(reason);
}

// Expected messages are compared character by character, so a change of wording in the
// implementation has to be repeated here. The two texts that name IO and HMI fit only mappings
// between those messages.
const QString kFormText = QStringLiteral("应为 目标报文=反馈报文，例如 HMI=IO");
const QString kSameFormText = QStringLiteral("两侧都应为报文名，或都应为报文名.信号名");
const QString kNoCommonText = QStringLiteral("两个报文没有编码一致的同名信号");
const QString kNotReceivedText = QStringLiteral("尚未收到 IO 的完整状态，不能初始化 HMI，请先接收反馈");
const QString kExpiredText = QStringLiteral("IO 的反馈已过期，不能初始化 HMI，请等待新反馈");
const QString kLengthText = QStringLiteral("发送初值目标报文长度不匹配");

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. Every test builds its own state, so no feedback carries over between rows.
class TstCanInitialState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row with an error expects build to fail. A row with neither bindings nor error expects
    // success with an empty state, so blank or comment-only text is a valid mapping.
    void buildReadsTheMapping_data()
    {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("bindings");
        QTest::addColumn<QString>("error");

        // The message form pairs signals by equal name. Lamp is left out because it has no partner
        // in IO, and that is not an error as long as at least one pair remains.
        QTest::newRow("message form binds every common signal") << "HMI=IO" << "HMI: Mode<-Mode, Speed<-Speed" << "";
        QTest::newRow("signal form") << "HMI.Mode=IO.Mode\nHMI.Speed=IO.Speed"
                                     << "HMI: Mode<-Mode, Speed<-Speed" << "";
        QTest::newRow("spaces around names") << "  HMI . Speed = IO . Speed  " << "HMI: Speed<-Speed" << "";
        // The signal form pairs signals whose names differ. The rule keeps the message name as
        // written in the mapping, which is why the result says 0x300, and 0x100 in the next row
        // although the DBC calls that message HMI.
        QTest::newRow("identifiers with inline signals") << "0x300.Label=0x301.LabelFb\n0x18FF0202.PressureSet=0x18FF0101.Pressure"
                                                         << "0x300: Label<-LabelFb; 0x18FF0202: PressureSet<-Pressure"
                                                         << "";
        QTest::newRow("hexadecimal identifier of a DBC message") << "0x100.Mode=IO.Mode" << "0x100: Mode<-Mode" << "";
        QTest::newRow("empty text") << "" << "" << "";
        QTest::newRow("comments only") << "# a\n// b\n   \n\r\n" << "" << "";

        QTest::newRow("no common name") << "HMI=Climate" << "" << lineError(1, kNoCommonText);
        QTest::newRow("inline identifiers without common names") << "0x300=0x301" << "" << lineError(1, kNoCommonText);
        // A shared name with another encoding is an error of its own, not a missing partner.
        // Position and byte order may differ, as they do for Speed in HMI and IO, but factor and
        // length have to agree.
        QTest::newRow("common name with another factor")
            << "HMI=Gauge" << "" << lineError(1, QStringLiteral("映射信号 Speed 与 Speed 的编码不一致或超出报文长度"));
        QTest::newRow("common name with another length")
            << "Wide=IO" << "" << lineError(1, QStringLiteral("映射信号 Mode 与 Mode 的编码不一致或超出报文长度"));
        QTest::newRow("signal on one side only") << "HMI.Mode=IO" << "" << lineError(1, kSameFormText);
        QTest::newRow("dots without signals") << "HMI.=IO." << "" << lineError(1, kSameFormText);
        QTest::newRow("two equals signs") << "A=B=C" << "" << lineError(1, kFormText);
        QTest::newRow("empty target") << "=IO" << "" << lineError(1, kFormText);
        QTest::newRow("no equals sign") << "HMI" << "" << lineError(1, kFormText);
        QTest::newRow("unknown message")
            << "Nowhere=IO" << "" << lineError(1, QStringLiteral("DBC 中没有报文 Nowhere，它也不是有效的 CAN ID"));
        QTest::newRow("unknown feedback message")
            << "HMI=Nowhere" << "" << lineError(1, QStringLiteral("DBC 中没有报文 Nowhere，它也不是有效的 CAN ID"));
        QTest::newRow("message without signals")
            << "HMI=Bare" << "" << lineError(1, QStringLiteral("目标和来源均须有 DBC 或内联信号定义"));
        // 0x7FF is a valid identifier, so the lookup succeeds and the refusal is about absent
        // signals. Nowhere is neither a message name nor an identifier and gets the other text.
        QTest::newRow("identifier without signals")
            << "0x7FF=IO" << "" << lineError(1, QStringLiteral("目标和来源均须有 DBC 或内联信号定义"));
        QTest::newRow("missing signal")
            << "HMI.Nope=IO.Mode" << "" << lineError(1, QStringLiteral("映射的信号不存在，请核对报文名和信号名"));
        QTest::newRow("overlap on the second line")
            << "HMI.Mode=IO.Mode\nHMI=IO" << "" << lineError(2, QStringLiteral("目标信号 Mode 与其他映射信号重叠"));
        QTest::newRow("ascii overlap names the second signal")
            << "0x300.Label=0x301.LabelFb\n0x300.Label=0x301.LabelFb" << ""
            << lineError(2, QStringLiteral("目标信号 Label 与其他映射信号重叠"));
        QTest::newRow("skipped lines count")
            << "# first\n\n// third\nHMI.Mode=IO" << "" << lineError(4, kSameFormText);
        // Building is all or nothing: the valid first line is not returned as a partial result.
        QTest::newRow("a good line before a bad one gives nothing")
            << "HMI=IO\nA=B=C" << "" << lineError(2, kFormText);
    }

    void buildReadsTheMapping()
    {
        QFETCH(QString, mapping);
        QFETCH(QString, bindings);
        QFETCH(QString, error);
        // The marker proves that a failing build overwrites the error text; a build that forgot to
        // would fail the comparison with "untouched".
        QString actualError = QStringLiteral("untouched");
        const auto built = CanInitialState::build(signalSet(), mapping, &actualError);
        if (!error.isEmpty()) {
            QVERIFY(!built);
            QCOMPARE(actualError, error);
            return;
        }
        QVERIFY2(built, qPrintable(actualError));
        QCOMPARE(rulesText(*built), bindings);
        // A state counts as empty exactly when it has no rules, so this ties isEmpty to the rule
        // text compared above.
        QCOMPARE(built->isEmpty(), bindings.isEmpty());
    }

    // A source describes the feedback message and what a frame must satisfy to be stored. Each row
    // compares the key, the FD expectations and the minimum length, which is the number of bytes
    // needed to reach the end of the last bound feedback signal.
    void sourcesFollowTheFeedbackMessage_data()
    {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<quint64>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("checkFd");
        QTest::addColumn<bool>("expectedFd");
        QTest::addColumn<bool>("acceptMultiFrame");
        QTest::addColumn<int>("minimumLength");

        // IO's Motorola Speed ends in byte 3.
        QTest::newRow("classic DBC message") << "HMI=IO" << quint64(kIo) << "IO" << true << false << false << 4;
        QTest::newRow("FD DBC message") << "HMI.Mode=FastIO.Mode" << quint64(0x204) << "FastIO" << true << true << false
                                        << 1;
        // Pressure starts at bit 64 and is 16 bits long, so it ends at bit 79 in byte 9 and needs
        // 10 bytes. No classic frame holds that, so the source expects FD but also takes a
        // reassembled message.
        QTest::newRow("extended inline identifier reaching past 8 bytes")
            << "0x18FF0202.PressureSet=0x18FF0101.Pressure" << (quint64(1) << 32 | kFeedbackExt) << "0x18FF0101" << true << true << true << 10;
        // LabelFb covers bits 16 to 47, bytes 2 to 5, which gives a minimum of 6. That fits a
        // classic frame and there is no DBC entry to state the frame type, so FD is not checked.
        QTest::newRow("standard inline identifier") << "0x300.Label=0x301.LabelFb" << quint64(0x301) << "0x301" << false << false
                                                    << false << 6;
        // IO and 0x200 are the same message, so both lines share one source instead of making two.
        // Its display name is taken from the line read last.
        QTest::newRow("the last line names the source")
            << "HMI.Mode=IO.Mode\nHMI.Speed=0x200.Speed" << quint64(kIo) << "0x200" << true << false << false << 4;
    }

    void sourcesFollowTheFeedbackMessage()
    {
        QFETCH(QString, mapping);
        QFETCH(quint64, key);
        const CanInitialState built = state(mapping);
        QCOMPARE(built.sources().size(), 1);
        QVERIFY(built.sources().contains(key));
        const CanInitialState::Source source = built.sources().value(key);
        QTEST(source.name, "name");
        QTEST(source.checkFd, "checkFd");
        QTEST(source.expectedFd, "expectedFd");
        QTEST(source.acceptMultiFrame, "acceptMultiFrame");
        QTEST(int(source.minimumLength), "minimumLength");
        // Rebuilds the key from the stored identifier and the extended flag, with bit 32 marking
        // extended. This guards against a source filed under a key that its own fields contradict.
        QCOMPARE(quint64(source.identifier) | (source.extended ? quint64(1) << 32 : 0), key);
        QVERIFY(!source.received);
    }

    // The mask has one bit per payload bit of the target message, set where a bound signal lies.
    // It follows the target layout: Speed is at bytes 1 and 2 as in HMI, not at bytes 2 and 3 as
    // in IO.
    void usedBitsJoinTheBoundSignals()
    {
        // Mode in the low nibble of byte 0, Speed in bytes 1 and 2; Lamp stays free.
        QCOMPARE(state(QStringLiteral("HMI=IO")).rules().value(kHmi).usedBits.toHex(), QByteArray("0fffff0000000000"));
        // Text is reserved in whole bytes.
        QCOMPARE(state(QStringLiteral("0x300.Label=0x301.LabelFb")).rules().value(0x300).usedBits.toHex(),
                 QByteArray("ffffffff00000000"));
    }

    // A source that the receive filter blocks could never be fed, so the check names the blocked
    // message. The range 0x100-0x1FF excludes 0x200, which makes the last row fail on IO although
    // 0x301 passes.
    void filterMustLetEverySourceThrough_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty filter") << "" << "";
        QTest::newRow("filter with both sources") << "0x200, 0x301" << "";
        QTest::newRow("filter without IO")
            << "0x100-0x1FF, 0x301" << QStringLiteral("发送初值来源 IO 被接收过滤器排除，请先允许接收此报文");
    }

    void filterMustLetEverySourceThrough()
    {
        QFETCH(QString, filter);
        QFETCH(QString, error);
        const auto parsed = CanFilter::parse(filter);
        QVERIFY(parsed);
        const CanInitialState built = state(QStringLiteral("HMI=IO\n0x300.Label=0x301.LabelFb"));
        QString actualError;
        QCOMPARE(built.acceptsFilter(*parsed, &actualError), error.isEmpty());
        QCOMPARE(actualError, error);
        // A state without sources has nothing to block and accepts the filter. The call also shows
        // that the error pointer may be left out.
        QVERIFY(CanInitialState().acceptsFilter(*parsed));
    }

    // In these rows transportFrames 0 stands for a single wire frame and a larger value for a
    // message reassembled from that many frames. The length limits depend on that difference: 9
    // bytes are refused as a classic wire frame, while 100 bytes pass once reassembled.
    void observeKeepsOnlyQualifyingFeedback_data()
    {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<int>("transportFrames");
        QTest::addColumn<bool>("isoTp");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("error");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<bool>("kept");

        // IO: a classic DBC message with a minimum length of 4. 0x18FF0101: an extended inline
        // identifier whose signals make it CAN FD, with a minimum length of 10.
        QTest::newRow("classic frame") << kIo << 8 << false << 0 << false << false << false << qint64(500) << true;
        QTest::newRow("minimum length") << kIo << 4 << false << 0 << false << false << false << qint64(500) << true;
        QTest::newRow("classic frame of 9 bytes")
            << kIo << 9 << false << 0 << false << false << false << qint64(500) << false;
        QTest::newRow("remote frame") << kIo << 8 << false << 0 << false << true << false << qint64(500) << false;
        QTest::newRow("error frame") << kIo << 8 << false << 0 << false << false << true << qint64(500) << false;
        QTest::newRow("shorter than the minimum")
            << kIo << 3 << false << 0 << false << false << false << qint64(500) << false;
        QTest::newRow("negative time") << kIo << 8 << false << 0 << false << false << false << qint64(-1) << false;
        // Zero is the lowest valid time. It also lies before the earlier frame's time of 100 and
        // still replaces it, so observe keeps the frame that arrived last, not the one with the
        // highest time.
        QTest::newRow("time zero") << kIo << 8 << false << 0 << false << false << false << qint64(0) << true;
        QTest::newRow("DBC source with an FD mismatch")
            << kIo << 8 << true << 0 << false << false << false << qint64(500) << false;
        // For a source with a DBC frame type, reassembly does not lift the FD check: IO expects
        // classic frames, so the FD flag alone refuses this message.
        QTest::newRow("DBC source refuses a reassembled FD mismatch")
            << kIo << 8 << true << 3 << true << false << false << qint64(500) << false;
        // The ISO-TP flag with no transport frames marks a raw piece of a transfer. Its bytes
        // include protocol information, so they must not be read as signal data.
        QTest::newRow("ISO-TP wire frame") << kIo << 8 << false << 0 << true << false << false << qint64(500) << false;
        QTest::newRow("reassembled ISO-TP message")
            << kIo << 100 << false << 15 << true << false << false << qint64(500) << true;
        QTest::newRow("reassembled ISO-TP message of 16384 bytes")
            << kIo << 16384 << false << 2341 << true << false << false << qint64(500) << true;
        QTest::newRow("reassembled ISO-TP message over 16384 bytes")
            << kIo << 16385 << false << 2341 << true << false << false << qint64(500) << false;
        // The message is not FD although the source expects FD; it passes because this source
        // accepts multi-frame messages. Three packets of 7 bytes carry up to 21, enough for these
        // 20.
        QTest::newRow("reassembled J1939 message of 20 bytes")
            << kFeedbackExt << 20 << false << 3 << false << false << false << qint64(500) << true;
        // 1785 is 255 packets of 7 bytes, the most a J1939 transport message can carry, so the
        // next row fails with one byte more.
        QTest::newRow("reassembled J1939 message of 1785 bytes")
            << kFeedbackExt << 1785 << false << 255 << false << false << false << qint64(500) << true;
        QTest::newRow("reassembled classic message over 1785 bytes")
            << kFeedbackExt << 1786 << false << 255 << false << false << false << qint64(500) << false;
        QTest::newRow("classic wire frame on an FD source")
            << kFeedbackExt << 8 << false << 0 << false << false << false << qint64(500) << false;
        QTest::newRow("FD frame") << kFeedbackExt << 12 << true << 0 << false << false << false << qint64(500) << true;
        QTest::newRow("FD frame of 64 bytes")
            << kFeedbackExt << 64 << true << 0 << false << false << false << qint64(500) << true;
        // Ten bytes would satisfy the minimum length of 10, but CAN FD has no such frame size:
        // after 8 comes 12. The row shows that the size is checked separately from the minimum.
        QTest::newRow("FD frame of an invalid length")
            << kFeedbackExt << 10 << true << 0 << false << false << false << qint64(500) << false;
        QTest::newRow("FD frame over 64 bytes")
            << kFeedbackExt << 65 << true << 0 << false << false << false << qint64(500) << false;
    }

    // Stores one good frame first, then sends the row's frame and looks at which of the two is
    // left. A refused frame must neither replace nor clear the stored payload or its time.
    void observeKeepsOnlyQualifyingFeedback()
    {
        QFETCH(quint32, id);
        QFETCH(int, length);
        QFETCH(bool, fd);
        QFETCH(int, transportFrames);
        QFETCH(bool, isoTp);
        QFETCH(bool, remote);
        QFETCH(bool, error);
        QFETCH(qint64, time);
        QFETCH(bool, kept);

        CanInitialState built = state(QStringLiteral("HMI=IO\n0x18FF0202.PressureSet=0x18FF0101.Pressure"));
        const quint64 key = canIdKey(CanId{id, id > 0x7FF});
        // An earlier accepted frame that a refused one must leave in place.
        const QByteArray earlier(id == kIo ? 8 : 12, char(0x11));
        built.observe(dataFrame(id, earlier, id != kIo), 100);
        QVERIFY(built.sources().value(key).received);

        CanFrame received = dataFrame(id, QByteArray(length, char(0x5A)), fd);
        received.transportFrames = quint16(transportFrames);
        received.isoTp = isoTp;
        received.remote = remote;
        received.error = error;
        built.observe(received, time);

        const CanInitialState::Source source = built.sources().value(key);
        QVERIFY(source.received);
        QCOMPARE(source.payload, kept ? received.data : earlier);
        QCOMPARE(source.time, kept ? time : qint64(100));
    }

    // Only feedback messages are stored. HMI is mapped here but as a target, so its own frames are
    // ignored like those of 0x201, and no frame adds a source.
    void framesOfUnmappedMessagesChangeNothing()
    {
        CanInitialState built = state(QStringLiteral("HMI=IO"));
        built.observe(dataFrame(kHmi, QByteArray(8, char(1))), 100);
        built.observe(dataFrame(0x201, QByteArray(8, char(1))), 100);
        // The same value as an extended identifier is another message.
        CanFrame extended = dataFrame(kIo, QByteArray(8, char(1)));
        extended.extended = true;
        built.observe(extended, 100);
        QCOMPARE(built.sources().size(), 1);
        QVERIFY(!built.sources().value(kIo).received);
    }

    // The feedback is stored at time 10000. It is fresh when the maximum age is above 0 and the
    // age lies between 0 and that maximum, both included: 12000 - 10000 = 2000 passes and 2001
    // does not.
    void feedbackAgeIsBounded_data()
    {
        QTest::addColumn<qint64>("now");
        QTest::addColumn<qint64>("maxAge");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("at the maximum age") << qint64(12000) << qint64(2000) << true;
        QTest::newRow("one past the maximum age") << qint64(12001) << qint64(2000) << false;
        QTest::newRow("at the feedback time") << qint64(10000) << qint64(2000) << true;
        QTest::newRow("clock before the feedback") << qint64(9999) << qint64(2000) << false;
        // A maximum of 0 refuses even feedback of age 0, so it does not mean "no limit".
        QTest::newRow("maximum age 0") << qint64(10000) << qint64(0) << false;
        QTest::newRow("negative maximum age") << qint64(10000) << qint64(-5) << false;
        QTest::newRow("maximum age 1") << qint64(10001) << qint64(1) << true;
        // The largest possible clock value must still come out as expired; arithmetic that wrapped
        // around could make it look fresh.
        QTest::newRow("far future") << std::numeric_limits<qint64>::max() << qint64(60000) << false;
    }

    void feedbackAgeIsBounded()
    {
        QFETCH(qint64, now);
        QFETCH(qint64, maxAge);
        QFETCH(bool, fresh);
        CanInitialState built = state(QStringLiteral("HMI=IO"));
        // Mode is the high nibble of byte 0, 0xA, and Speed is 0x1234 with its high byte first. In
        // HMI they become 0a, then 34 12, because Speed is stored low byte first there.
        built.observe(dataFrame(kIo, QByteArray::fromHex("a000123400000000")), 10000);
        QByteArray payload(8, 0);
        QString error;
        QCOMPARE(built.initialize(CanId{kHmi, false}, payload, now, maxAge, &error), fresh);
        QCOMPARE(error, fresh ? QString() : kExpiredText);
        QCOMPARE(payload.toHex(), fresh ? QByteArray("0a34120000000000") : QByteArray("0000000000000000"));
    }

    // Filler bits in feedback and payload differ, so a bit copied from outside a signal or a
    // target bit changed by mistake shows in the result. In the first row 0x55 becomes 0x5a, as
    // only its low nibble belongs to Mode.
    void initializeFillsOnlyBoundSignals_data()
    {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<quint32>("feedbackId");
        QTest::addColumn<QByteArray>("feedback");
        QTest::addColumn<quint32>("targetId");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("expected");

        // IO: Mode in the high nibble of byte 0, Speed Motorola in bytes 2 and 3; HMI: Mode in the
        // low nibble of byte 0, Speed Intel in bytes 1 and 2, Lamp in bit 0 of byte 3.
        QTest::newRow("bits from the feedback, every other bit kept")
            << "HMI=IO" << kIo << QByteArray("a0ff1234ffffffff") << kHmi << QByteArray("5555555555555555")
            << QByteArray("5a34125555555555");
        QTest::newRow("one signal only") << "HMI.Speed=IO.Speed" << kIo << QByteArray("a0ff1234") << kHmi
                                         << QByteArray("5555555555555555") << QByteArray("5534125555555555");
        // Bytes beyond the 8 of the message are neither an error nor cut off: the ninth byte, 77,
        // comes back unchanged.
        QTest::newRow("payload longer than the message keeps its tail")
            << "HMI=IO" << kIo << QByteArray("a0ff1234") << kHmi << QByteArray("000000000000000077")
            << QByteArray("0a34120000000000" "77");
        QTest::newRow("ascii copies whole bytes") << "0x300.Label=0x301.LabelFb" << 0x301u << QByteArray("0000414243440000")
                                                  << 0x300u << QByteArray("eeeeeeeeeeeeeeee")
                                                  << QByteArray("41424344eeeeeeee");
        // The 20 feedback bytes hold 34 12 at bytes 8 and 9. Those two land at the same place in
        // the 12-byte payload, and the trailing ff bytes are not copied.
        QTest::newRow("extended FD pair from a reassembled message")
            << "0x18FF0202.PressureSet=0x18FF0101.Pressure" << kFeedbackExt << QByteArray("00000000000000003412000000000000ffffffff")
            << 0x18FF0202u << QByteArray("111111111111111111111111") << QByteArray("111111111111111134121111");
        // A target without a rule is a success with nothing to do, so callers need not check first
        // whether a message is mapped.
        QTest::newRow("target without rules") << "HMI=IO" << kIo << QByteArray("a0ff1234") << 0x201u
                                              << QByteArray("5555") << QByteArray("5555");
    }

    void initializeFillsOnlyBoundSignals()
    {
        QFETCH(QString, mapping);
        QFETCH(quint32, feedbackId);
        QFETCH(QByteArray, feedback);
        QFETCH(quint32, targetId);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, expected);
        CanInitialState built = state(mapping);
        CanFrame received = dataFrame(feedbackId, QByteArray::fromHex(feedback));
        // More than 8 bytes can't be one classic frame, and dataFrame leaves the FD flag off.
        // Without a frame count, observe would refuse the 20-byte feedback and initialize would
        // fail.
        received.transportFrames = received.data.size() > 8 ? 3 : 0;
        built.observe(received, 1000);
        QByteArray bytes = QByteArray::fromHex(payload);
        // On success the error text must stay as it was, which the comparison after the call
        // confirms. The feedback is 500 old here, well within the limit of 2000.
        QString error = QStringLiteral("untouched");
        QVERIFY(built.initialize(CanId{targetId, targetId > 0x7FF}, bytes, 1500, 2000, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(bytes.toHex(), expected);
    }

    // Each row fails for another reason: missing feedback, a short payload, or a second source
    // that was never fed. With 2 payload bytes Mode would fit, but Speed reaches into the third,
    // so the whole call is refused.
    void failedInitializeLeavesThePayload_data()
    {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<bool>("feedIo");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("error");
        QTest::newRow("no feedback yet") << "HMI=IO" << false << QByteArray("5555555555555555") << kNotReceivedText;
        QTest::newRow("payload shorter than a target signal")
            << "HMI=IO" << true << QByteArray("ffff") << kLengthText;
        // The first binding could be applied; the second fails, so neither is.
        QTest::newRow("a later binding fails")
            << "HMI.Mode=IO.Mode\nHMI.Lamp=0x303.Lamp" << true << QByteArray("5555555555555555")
            << QStringLiteral("尚未收到 0x303 的完整状态，不能初始化 HMI，请先接收反馈");
    }

    void failedInitializeLeavesThePayload()
    {
        QFETCH(QString, mapping);
        QFETCH(bool, feedIo);
        QFETCH(QByteArray, payload);
        QFETCH(QString, error);
        CanInitialState built = state(mapping);
        if (feedIo)
            built.observe(dataFrame(kIo, QByteArray::fromHex("a0ff1234ffffffff")), 1000);
        QByteArray bytes = QByteArray::fromHex(payload);
        QString actualError;
        QVERIFY(!built.initialize(CanId{kHmi, false}, bytes, 1500, 2000, &actualError));
        QCOMPARE(actualError, error);
        // The caller's buffer must be identical after a failure, so bindings can't be written
        // straight into it before all of them are known to succeed.
        QCOMPARE(bytes.toHex(), payload);
    }

    // Clearing drops the received flag and the payload but not the time of the last frame. The
    // later initialize would be within the age limit at 500, yet it fails as "not received" and
    // not as "expired".
    void clearReceivedForgetsPayloadsButKeepsTimes()
    {
        CanInitialState built = state(QStringLiteral("HMI=IO"));
        built.observe(dataFrame(kIo, QByteArray::fromHex("a0ff1234")), 10000);
        built.clearReceived();
        const CanInitialState::Source source = built.sources().value(kIo);
        QVERIFY(!source.received);
        QVERIFY(source.payload.isEmpty());
        QCOMPARE(source.time, qint64(10000));
        QByteArray payload(8, 0);
        QString error;
        QVERIFY(!built.initialize(CanId{kHmi, false}, payload, 10500, 2000, &error));
        QCOMPARE(error, kNotReceivedText);
        QCOMPARE(payload, QByteArray(8, 0));
    }

    // The copy is made before the frame arrives. If both objects shared their sources, the frame
    // observed by the first would show up in the second.
    void copiesKeepTheirOwnFeedback()
    {
        CanInitialState first = state(QStringLiteral("HMI=IO"));
        CanInitialState second = first;
        first.observe(dataFrame(kIo, QByteArray::fromHex("a0ff1234")), 100);
        QVERIFY(first.sources().value(kIo).received);
        QVERIFY(!second.sources().value(kIo).received);
    }

    // An empty optional means the text needs no change, which lets a caller tell it apart from a
    // rewritten text. Rows name the rename to apply; the changes themselves are set up in the test
    // below.
    void migrationRewritesOnlyAffectedLines_data()
    {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<std::optional<QString>>("expected");

        // "IO": IO.Mode becomes IOMode; "HMI": HMI.Mode becomes Mode2; "inline": the ASCII
        // feedback 0x301.Label becomes Text.
        QTest::newRow("message form splits into signal lines")
            << "HMI=IO" << "IO" << std::optional<QString>(QStringLiteral("HMI.Mode=IO.IOMode\nHMI.Speed=IO.Speed"));
        // Line endings, indentation, trailing spaces and comments outside the rewritten line
        // survive, including the \r\n after the first line.
        QTest::newRow("other lines stay byte for byte")
            << "# keep this\r\nHMI=IO\n  0x300.Label=0x301.LabelFb  \n\n// end"
            << "IO"
            << std::optional<QString>(
                   QStringLiteral("# keep this\r\nHMI.Mode=IO.IOMode\nHMI.Speed=IO.Speed\n  0x300.Label=0x301.LabelFb  \n\n// end"));
        // A rewritten line is produced anew from its names, so the spaces around the equals sign
        // are lost.
        QTest::newRow("signal form with a renamed feedback")
            << "HMI.Mode = IO.Mode" << "IO" << std::optional<QString>(QStringLiteral("HMI.Mode=IO.IOMode"));
        QTest::newRow("renamed target signal")
            << "HMI.Mode=IO.Mode" << "HMI" << std::optional<QString>(QStringLiteral("HMI.Mode2=IO.Mode"));
        QTest::newRow("renamed inline signal")
            << "0x300.Label=0x301.LabelFb" << "inline" << std::optional<QString>(QStringLiteral("0x300.Label=0x301.Text"));
        // IO has a renamed signal, but this line uses only Speed, so its text is left alone and
        // the result is empty.
        QTest::newRow("affected message but unchanged pairs") << "HMI.Speed=IO.Speed" << "IO" << std::optional<QString>();
        QTest::newRow("no affected line") << "0x300.Label=0x301.LabelFb\n# HMI=IO" << "IO" << std::optional<QString>();
        // Lines that don't build even with the old signals are not repaired or dropped; they stay
        // for the user to correct.
        QTest::newRow("bad lines stay") << "HMI=Climate\nA=B=C" << "IO" << std::optional<QString>();
        QTest::newRow("empty text") << "" << "IO" << std::optional<QString>();
    }

    void migrationRewritesOnlyAffectedLines()
    {
        QFETCH(QString, mapping);
        QFETCH(QString, renamed);
        QFETCH(std::optional<QString>, expected);
        QHash<QString, QString> changes;
        QList<QPair<QByteArray, QByteArray>> replacements;
        QString inlineText = kInlineSignals;
        if (renamed == QStringLiteral("IO")) {
            // Changes are keyed by the hexadecimal identifier and the old signal name, and the
            // value is the new name alone. The DBC text is edited to match, because migration
            // compares the old set with a new one that really has the renamed signal.
            changes.insert(QStringLiteral("0x200.Mode"), QStringLiteral("IOMode"));
            replacements.append(qMakePair(QByteArray(" SG_ Mode : 4|4@1+"), QByteArray(" SG_ IOMode : 4|4@1+")));
        } else if (renamed == QStringLiteral("HMI")) {
            changes.insert(QStringLiteral("0x100.Mode"), QStringLiteral("Mode2"));
            replacements.append(qMakePair(QByteArray(" SG_ Mode : 0|4@1+ (1,0) [0|15] \"\" Device"),
                                           QByteArray(" SG_ Mode2 : 0|4@1+ (1,0) [0|15] \"\" Device")));
        } else {
            changes.insert(QStringLiteral("0x301.LabelFb"), QStringLiteral("Text"));
            inlineText.replace(QStringLiteral("0x301 LabelFb"), QStringLiteral("0x301 Text"));
        }
        const CanSignalSet oldSet = signalSet();
        CanSignalSet newSet = signalSet(replacements);
        // signalSet uses the standard inline lines, so an inline rename needs a second build with
        // the edited text on the same database.
        if (inlineText != kInlineSignals)
            newSet = *CanSignalSet::build(newSet.database(), inlineText);
        const auto migrated = CanInitialState::migrateSignalMapping(oldSet, newSet, mapping, changes);
        QCOMPARE(migrated, expected);
        // The rewritten text must also be a valid mapping for the new set; matching the expected
        // string alone would not show that.
        if (migrated)
            QVERIFY(CanInitialState::build(newSet, *migrated));
    }
};

// The class is declared in a source file, so its generated meta-object code has to be included at
// the end, after the class definition. Without that include the Q_OBJECT members would have no
// definitions at link time.
TMSL_TEST_APPLESS_MAIN(TstCanInitialState)
#include "tst_can_initial_state.moc"

/*
 * Checks the ISO-TP helpers at two levels. Rules turns a text of channel pairs into answers about
 * identifiers: which one replies to a request, where flow control goes, and whether a frame
 * belongs to ISO-TP at all. The frame functions encode, decode and pad single, first, consecutive
 * and flow control frames. Golden tables fix the limits of each frame type, and a round trip then
 * sends random messages through encoding, padding and decoding together. The cases are stateless:
 * each builds its own rules or bytes and can run alone.
 */
#include "core/can/isotp.h"
#include "tests/support/test_main.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tmsl;
using IsoTp::Rules;

namespace {

CanId std11(quint32 value)
{
    return {value, false};
}

CanId ext(quint32 value)
{
    return {value, true};
}

// For rule texts that a test takes as valid. A refusal ends the run with the parser's message, as
// later checks would have no rules to work on; refusals that are expected go through Rules::parse
// directly in parseTable().
Rules parsedRules(const QString &text)
{
    QString error;
    const auto rules = Rules::parse(text, &error);
    if (!rules)
        qFatal("rules refused: %s", qPrintable(error));
    return *rules;
}

// Turns an optional identifier into text, so one QCOMPARE covers both a missing answer and the
// frame format: standard identifiers print with three digits, extended ones with eight.
QString idOrNone(const std::optional<CanId> &id)
{
    return id ? Can::idText(id->value, id->extended) : QStringLiteral("none");
}

// Sets the payload and the FD flag and leaves the identifier at its default, since the decoding
// cases here depend on the bytes and the flag.
CanFrame frameOf(const QByteArray &bytes, bool fd = false)
{
    CanFrame frame;
    frame.data = bytes;
    frame.fd = fd;
    return frame;
}

} // namespace

class TstIsoTp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultRules()
    {
        const Rules rules = parsedRules(IsoTp::DefaultPairs);
        QVERIFY(rules.normalFixed);
        QCOMPARE(idOrNone(rules.responseForRequest(std11(0x7E0))), QStringLiteral("0x7E8"));
        // Requests 0x7E0 to 0x7E7 and replies 0x7E8 to 0x7EF lie 8 apart, so 0x7E3 is answered by
        // 0x7EB. The lookup has a direction: two lines below, 0x7E8 taken as a request finds
        // nothing, because it is a reply.
        QCOMPARE(idOrNone(rules.responseForRequest(std11(0x7E3))), QStringLiteral("0x7EB"));
        QCOMPARE(idOrNone(rules.requestForResponse(std11(0x7EF))), QStringLiteral("0x7E7"));
        QCOMPARE(idOrNone(rules.requestForResponse(std11(0x7E8))), QStringLiteral("0x7E0"));
        QCOMPARE(idOrNone(rules.responseForRequest(std11(0x7E8))), QStringLiteral("none"));
        QVERIFY(rules.isFunctionalId(std11(0x7DF)));
        QVERIFY(!rules.isFunctionalId(std11(0x7E0)));
        QVERIFY(rules.isFunctionalId(ext(0x18DB33F1)));

        QList<CanId> obd;
        for (quint32 id = 0x7E8; id <= 0x7EF; ++id)
            obd.append(std11(id));
        QCOMPARE(rules.expectedReplyIds(std11(0x7DF)), obd);

        const QList<CanId> fanOut = rules.expectedReplyIds(ext(0x18DB33F1));
        // The functional request 0x18DB33F1 comes from address F1, so replies have F1 as target
        // and the sender in the last byte. Senders 00 to FD are 254 addresses, and leaving out F1
        // itself makes 253.
        QCOMPARE(fanOut.size(), 253);
        QCOMPARE(fanOut.constFirst(), ext(0x18DAF100));
        QCOMPARE(fanOut.constLast(), ext(0x18DAF1FD));
        QVERIFY(!fanOut.contains(ext(0x18DAF1F1)));

        // With the 18DA rule the addresses don't matter, so 0x18DA1234 counts as ISO-TP traffic
        // without a pair of its own. For standard frames the functional request 0x7DF is included
        // too, while 0x123 and the extended 0x18FEF100 are left to others.
        QVERIFY(rules.managesFrame(ext(0x18DA1234)));
        QVERIFY(rules.managesFrame(std11(0x7E5)));
        QVERIFY(rules.managesFrame(std11(0x7DF)));
        QVERIFY(!rules.managesFrame(std11(0x123)));
        QVERIFY(!rules.managesFrame(ext(0x18FEF100)));
        QVERIFY(rules.configurationProblem(IsoTpRole::Tester, std::nullopt, false).isEmpty());
    }

    void implicitPairsNeedAReplyRange()
    {
        // With this single pair, 0x7E3 has no partner. The pairs at distance 8 are derived when a
        // functional range such as 7DF:7E8-7EF shows that those replies are in use, as the second
        // half of this case does.
        const Rules rules = parsedRules(QStringLiteral("7E0:7E8"));
        QCOMPARE(idOrNone(rules.responseForRequest(std11(0x7E3))), QStringLiteral("none"));
        QCOMPARE(idOrNone(rules.requestForResponse(std11(0x7EB))), QStringLiteral("none"));
        QCOMPARE(idOrNone(rules.responseForRequest(std11(0x7E0))), QStringLiteral("0x7E8"));
        // An explicit pair that already answers with the candidate blocks the implicit one.
        const Rules taken = parsedRules(QStringLiteral("7DF:7E8-7EF 700:7E9"));
        QCOMPARE(idOrNone(taken.responseForRequest(std11(0x7E1))), QStringLiteral("none"));
        QCOMPARE(idOrNone(taken.requestForResponse(std11(0x7E9))), QStringLiteral("0x700"));
        QCOMPARE(idOrNone(taken.requestForResponse(std11(0x7EA))), QStringLiteral("0x7E2"));
    }

    // Rows for parseTable(): a rule text and the complete error, empty where the text is valid.
    // Malformed rules are quoted as written, whereas a clash over a functional request names the
    // identifier in 0x form.
    void parseTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString refused = QStringLiteral("ISO-TP 通道配对规则无效：%1");
        QTest::newRow("blanks and comment") << "7E0 : 7E8 ; 7DF = 7E8 - 7EF # c" << "";
        QTest::newRow("arrow and slash form") << "7E0 -> 7E8, 18da/18DB // note\n" << "";
        // An empty text is valid for the parser and gives rules without any channel. Refusing to
        // run with them is left to configurationProblem(), tested below.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comments only") << "# a\n// b" << "";
        // Blanks are allowed around the separator, as in the first row, but a blank on its own
        // ends a rule. This text is therefore two rules, and the first, 7E0, is incomplete.
        QTest::newRow("blank inside pair") << "7E0 7E8" << refused.arg("7E0");
        QTest::newRow("dash is no pair") << "7E0-7E8" << refused.arg("7E0-7E8");
        QTest::newRow("equal ids") << "7E0:7E0" << refused.arg("7E0:7E0");
        QTest::newRow("mixed formats") << "7E0:18DA00F1" << refused.arg("7E0:18DA00F1");
        QTest::newRow("last below first") << "7DF:7EF-7E8" << refused.arg("7DF:7EF-7E8");
        QTest::newRow("bad id") << "7E0:7G8" << refused.arg("7E0:7G8");
        // The end of a range must have the same frame format as its start. Here the start is
        // extended and 7FF is a standard identifier.
        QTest::newRow("range flags differ") << "18DB33F1:18DAF100-7FF" << refused.arg("18DB33F1:18DAF100-7FF");
        // Explicit pairs must be one to one, or the lookup in one direction would be ambiguous.
        // This row repeats a request, the next a response, and the error quotes the later pair.
        // Repeating the very same pair two rows on is harmless and accepted.
        QTest::newRow("one request two responses") << "7E0:7E8, 7E0:7E9" << refused.arg("7E0:7E9");
        QTest::newRow("two requests one response") << "7E0:7E8, 7E1:7E8" << refused.arg("7E1:7E8");
        QTest::newRow("pair twice") << "7E0:7E8 7E0:7E8" << "";
        // Being inside a reply range does not stop 0x7E8 from being the request of a pair.
        // Conflicts arise when the functional request itself is the request of a pair or lies in
        // its own range, as the next two rows show.
        QTest::newRow("pair request in a range") << "7DF:7E8-7EF, 7E8:7E0" << "";
        QTest::newRow("functional request is a pair") << "7E8:7E0, 7E8:7E9-7EF" << refused.arg("0x7E8");
        QTest::newRow("functional request in a range") << "7DF:7D0-7EF" << refused.arg("0x7DF");
        // The 18DA rule gives 0x18DB33F1 a functional meaning, with many possible replies, so a
        // one-to-one pair for it is refused. Without that rule, in the next row, it is an
        // identifier like any other and may be paired.
        QTest::newRow("DB pair under 18DA") << "18DA 18DB33F1:18DAF133" << refused.arg("0x18DB33F1");
        QTest::newRow("DB pair without 18DA") << "18DB33F1:18DAF133" << "";
        // Spans the whole 29-bit space, 536870912 identifiers. Its ends are valid and in order, so
        // the refusal is about the size of the range, which expectedReplyIds() would have to list
        // one by one.
        QTest::newRow("huge range") << "18DB33F1:00000000-1FFFFFFF" << refused.arg("18DB33F1:00000000-1FFFFFFF");
    }
    void parseTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QString message;
        const auto rules = Rules::parse(text, &message);
        // Also checks that the message stays empty on success, since valid rows have an empty
        // error column.
        QCOMPARE(message, error);
        QCOMPARE(rules.has_value(), error.isEmpty());
    }

    void parsedFormsMatchTheDefaults()
    {
        const Rules rules = parsedRules(QStringLiteral("7E0 : 7E8 ; 7DF = 7E8 - 7EF # c"));
        QVERIFY(!rules.normalFixed);
        QCOMPARE(rules.responses.size(), 1);
        QCOMPARE(rules.functionalRanges.size(), 1);
        QCOMPARE(rules.functionalRanges.constFirst().request, std11(0x7DF));
        QCOMPARE(rules.functionalRanges.constFirst().first, std11(0x7E8));
        // The end of the range is a bare number. Its frame format is that of first, which is why
        // the parser insists on matching formats.
        QCOMPARE(rules.functionalRanges.constFirst().last, 0x7EFu);
    }

    // Finds settings that parse but can't work. No rules at all is a problem, and so is the Ecu
    // role on 18DA channels without a local address; either an address or true as the last
    // argument resolves the second. A tester needs no address.
    void configurationProblems()
    {
        const Rules empty = parsedRules(QString());
        QCOMPARE(empty.configurationProblem(IsoTpRole::Tester, std::nullopt, false),
                 QStringLiteral("启用 ISO-TP 时请配置至少一条通道配对规则（如 7E0:7E8 或 18DA）"));
        const Rules fixedOnly = parsedRules(QStringLiteral("18DA"));
        QCOMPARE(fixedOnly.configurationProblem(IsoTpRole::Ecu, std::nullopt, false),
                 QStringLiteral("ISO-TP 模拟节点使用 18DA 通道时请配置本地节点地址"));
        QVERIFY(fixedOnly.configurationProblem(IsoTpRole::Ecu, quint8(0x10), false).isEmpty());
        QVERIFY(fixedOnly.configurationProblem(IsoTpRole::Ecu, std::nullopt, true).isEmpty());
        QVERIFY(fixedOnly.configurationProblem(IsoTpRole::Tester, std::nullopt, false).isEmpty());
    }

    // The peer is found by swapping the two address bytes: 10 F1 becomes F1 10. The priority is
    // kept, so 0x0CDA10F1 leads to 0x0CDAF110.
    void normalFixedPeers()
    {
        const Rules rules = parsedRules(IsoTp::DefaultPairs);
        QCOMPARE(idOrNone(rules.normalFixedPeer(ext(0x18DA10F1))), QStringLiteral("0x18DAF110"));
        QCOMPARE(idOrNone(rules.normalFixedPeer(ext(0x0CDA10F1))), QStringLiteral("0x0CDAF110"));
        // Cases without a peer: swapping equal addresses would give the same identifier back,
        // target FE is outside the 00 to FD used for replies above, and 18DB is functional. The
        // last check has valid addresses but rules without 18DA.
        QCOMPARE(idOrNone(rules.normalFixedPeer(ext(0x18DAF1F1))), QStringLiteral("none"));
        QCOMPARE(idOrNone(rules.normalFixedPeer(ext(0x18DAFE10))), QStringLiteral("none"));
        QCOMPARE(idOrNone(rules.normalFixedPeer(ext(0x18DB10F1))), QStringLiteral("none"));
        QCOMPARE(idOrNone(parsedRules(QStringLiteral("7E0:7E8")).normalFixedPeer(ext(0x18DA10F1))), QStringLiteral("none"));
    }

    void flowControlIds()
    {
        const Rules rules = parsedRules(IsoTp::DefaultPairs);
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(ext(0x18DAF110), IsoTpRole::Tester, std::nullopt)),
                 QStringLiteral("0x18DA10F1"));
        // Flow control is sent with priority 6 even if the received frame had another: data on
        // 0x0CDAF110 is answered on 0x18DA10F1. This differs from normalFixedPeer(), which would
        // keep 0x0C.
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(ext(0x0CDAF110), IsoTpRole::Tester, std::nullopt)),
                 QStringLiteral("0x18DA10F1"));
        // An Ecu answers when the target byte of the received frame is its own address. Target 10
        // matches local address 0x10; with no address, or with target 11, it must stay silent, or
        // it would answer for another node.
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(ext(0x18DA10F1), IsoTpRole::Ecu, quint8(0x10))),
                 QStringLiteral("0x18DAF110"));
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(ext(0x18DA10F1), IsoTpRole::Ecu, std::nullopt)),
                 QStringLiteral("none"));
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(ext(0x18DA11F1), IsoTpRole::Ecu, quint8(0x10))),
                 QStringLiteral("none"));
        // A passive listener sends nothing even though the channel is known. The role is a plain
        // string, so a word that matches none of the roles has to give no identifier as well,
        // checked at the end of this group.
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(ext(0x18DAF110), IsoTpRole::Passive, std::nullopt)),
                 QStringLiteral("none"));
        // For explicit pairs the role picks the direction: a tester receives replies and an Ecu
        // receives requests. No local address is needed, and a functional request gets no flow
        // control, as it has no single partner.
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(std11(0x7E8), IsoTpRole::Tester, std::nullopt)),
                 QStringLiteral("0x7E0"));
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(std11(0x7E0), IsoTpRole::Ecu, std::nullopt)),
                 QStringLiteral("0x7E8"));
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(std11(0x7DF), IsoTpRole::Ecu, std::nullopt)),
                 QStringLiteral("none"));
        QCOMPARE(idOrNone(rules.flowControlTxIdForRx(std11(0x7E8), QStringLiteral("other"), std::nullopt)),
                 QStringLiteral("none"));

        // These two lookups take no role, so both ends of a pair have to work.
        // flowControlRxIdForTx() tells where to expect flow control for data being sent, and
        // unlike the transmit side above it keeps the priority, giving 0x0CDAF110 for 0x0CDA10F1.
        QCOMPARE(idOrNone(rules.flowControlRxIdForTx(std11(0x7E0))), QStringLiteral("0x7E8"));
        QCOMPARE(idOrNone(rules.flowControlRxIdForTx(std11(0x7E8))), QStringLiteral("0x7E0"));
        QCOMPARE(idOrNone(rules.flowControlRxIdForTx(ext(0x0CDA10F1))), QStringLiteral("0x0CDAF110"));
        QCOMPARE(idOrNone(rules.flowControlRxIdForTx(std11(0x7DF))), QStringLiteral("none"));
        QCOMPARE(idOrNone(rules.peerDataIdForFc(std11(0x7E8))), QStringLiteral("0x7E0"));
        QCOMPARE(idOrNone(rules.peerDataIdForFc(std11(0x7E0))), QStringLiteral("0x7E8"));
        QCOMPARE(idOrNone(rules.peerDataIdForFc(ext(0x18DA10F1))), QStringLiteral("0x18DAF110"));
        QCOMPARE(idOrNone(rules.peerDataIdForFc(std11(0x7DF))), QStringLiteral("none"));
    }

    void flowControlKeys()
    {
        const Rules rules = parsedRules(IsoTp::DefaultPairs);
        QCOMPARE(rules.flowControlKey(ext(0x18DA10F1)), rules.flowControlKey(ext(0x0CDA10F1)));
        // Bit 63 marks a normal fixed address, bit 32 an extended frame, and the priority bits are
        // cleared: 0x18DA10F1 contributes 0x00DA10F1. Flow control that arrives with another
        // priority thus finds the same key. Bit 32 also keeps a standard and an extended 0x7E0
        // apart.
        QCOMPARE(rules.flowControlKey(ext(0x18DA10F1)), (quint64(1) << 63) | (quint64(1) << 32) | 0x00DA10F1u);
        QCOMPARE(rules.flowControlKey(std11(0x7E0)), quint64(0x7E0));
        QCOMPARE(rules.flowControlKey(ext(0x7E0)), (quint64(1) << 32) | 0x7E0u);
        // An explicit pair names one exact identifier, so it takes precedence over the 18DA rule
        // and the priority stays significant in the key.
        const Rules paired = parsedRules(QStringLiteral("18DA 18DA10F1:18DAF110"));
        QVERIFY(paired.flowControlKey(ext(0x18DA10F1)) != paired.flowControlKey(ext(0x0CDA10F1)));
    }

    void expectedReplyMatches()
    {
        const Rules rules = parsedRules(IsoTp::DefaultPairs);
        // The answer has three states: true for an expected reply, false for a wrong one to a
        // known request, and empty when no rule covers the request, as for 0x123. A caller must
        // not treat empty as false.
        QCOMPARE(rules.matchesExpectedReplyId(std11(0x7E0), std11(0x7E8)), std::optional<bool>(true));
        QCOMPARE(rules.matchesExpectedReplyId(std11(0x7E0), std11(0x7E9)), std::optional<bool>(false));
        QCOMPARE(rules.matchesExpectedReplyId(std11(0x123), std11(0x7E8)), std::optional<bool>());
        QCOMPARE(rules.matchesExpectedReplyId(std11(0x7DF), std11(0x7EA)), std::optional<bool>(true));
        QCOMPARE(rules.matchesExpectedReplyId(std11(0x7DF), ext(0x7EA)), std::optional<bool>(false));
        QCOMPARE(rules.matchesExpectedReplyId(ext(0x18DB33F1), ext(0x18DAF155)), std::optional<bool>(true));
        // F1 is in the last byte here, so this frame was sent by F1 and not to it. A reply to
        // 0x18DB33F1 has F1 as target, as in 0x18DAF155 above.
        QCOMPARE(rules.matchesExpectedReplyId(ext(0x18DB33F1), ext(0x18DA55F1)), std::optional<bool>(false));
        QCOMPARE(rules.expectedReplyIds(std11(0x7E3)), QList<CanId>{std11(0x7EB)});
        QVERIFY(rules.expectedReplyIds(std11(0x123)).isEmpty());

        // Two ranges of one request list every identifier once, in rule order.
        const Rules twice = parsedRules(QStringLiteral("7DF:7EA-7EB 7DF:7E9-7EA"));
        // 0x7EA belongs to both ranges and appears once, at its first position. 0x7E9 comes last
        // although it is the smallest, so the list must not be sorted.
        QCOMPARE(twice.expectedReplyIds(std11(0x7DF)), (QList<CanId>{std11(0x7EA), std11(0x7EB), std11(0x7E9)}));
    }

    void decodeGolden_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<uint>("length");
        // Stands for a frame that decodePci() must refuse. decodeGolden() tests for type >= 0, so
        // the enum values must not be negative.
        const int none = -1;
        // The low half of the first byte is the length, so 05 takes five bytes and the AA padding
        // is dropped. fromHex() skips the blank in the text.
        QTest::newRow("sf 5 padded") << QByteArray::fromHex("0501020304 05AAAA") << false << int(IsoTp::PciType::SingleFrame)
                                     << QByteArray::fromHex("0102030405") << 0u;
        QTest::newRow("sf 8 classic") << QByteArray::fromHex("0801020304050607") << false << none << QByteArray() << 0u;
        QTest::newRow("sf 0") << QByteArray::fromHex("0001020304050607") << false << none << QByteArray() << 0u;
        QTest::newRow("sf longer than payload") << QByteArray::fromHex("0501") << false << none << QByteArray() << 0u;
        // In an FD frame a first byte of 00 moves the length to the second byte, here 0A for ten
        // bytes. The next row uses the same form for 7, which fits the short form, and is refused.
        QTest::newRow("fd escape 10") << QByteArray::fromHex("000A0102030405060708090A") << true
                                      << int(IsoTp::PciType::SingleFrame) << QByteArray::fromHex("0102030405060708090A")
                                      << 0u;
        QTest::newRow("fd escape 7") << QByteArray::fromHex("00070102030405060708090A") << true << none << QByteArray()
                                     << 0u;
        // Ten bytes is no valid CAN FD frame size, as sizes go from 8 to 12, and the frame holds
        // eight data bytes where it announces ten.
        QTest::newRow("fd invalid length") << QByteArray::fromHex("000A0102030405060708") << true << none
                                           << QByteArray() << 0u;
        QTest::newRow("classic over 8") << QByteArray::fromHex("000A0102030405060708090A") << false << none << QByteArray()
                                        << 0u;
        // A first frame is refused if its message would fit a single frame: 7 bytes in a classic
        // frame, 10 in a 12-byte FD frame. The smallest lengths accepted are 8 in the next row and
        // 11 in the FD row further down.
        QTest::newRow("ff 7 fits sf") << QByteArray::fromHex("1007010203040506") << false << none << QByteArray() << 0u;
        QTest::newRow("ff 8") << QByteArray::fromHex("1008010203040506") << false << int(IsoTp::PciType::FirstFrame)
                              << QByteArray::fromHex("010203040506") << 8u;
        QTest::newRow("ff short frame") << QByteArray::fromHex("10080102030405") << false << none << QByteArray() << 0u;
        // A 12-bit length of 0 means that four length bytes follow, here 00001000 for 4096. The
        // header then takes six bytes and leaves two for data. 4095 still fits 12 bits, so the
        // long form is refused for it in the next row.
        QTest::newRow("ff escape 4096") << QByteArray::fromHex("1000000010000102") << false
                                        << int(IsoTp::PciType::FirstFrame) << QByteArray::fromHex("0102") << 4096u;
        QTest::newRow("ff escape 4095") << QByteArray::fromHex("100000000FFF0102")
                                        << false << none << QByteArray() << 0u;
        // 0x4001 is 16385, one more than the 16384 bytes supported. The frame is well formed, so
        // it gets its own type with the announced length and no data, and the caller can tell it
        // from garbage.
        QTest::newRow("ff escape 16385") << QByteArray::fromHex("1000000040010102") << false
                                         << int(IsoTp::PciType::FirstFrameTooLong) << QByteArray() << 16385u;
        QTest::newRow("ff fd 12 fits sf") << QByteArray::fromHex("100A0102030405060708090A") << true << none << QByteArray()
                                          << 0u;
        QTest::newRow("ff fd 12") << QByteArray::fromHex("100B0102030405060708090A") << true
                                  << int(IsoTp::PciType::FirstFrame) << QByteArray::fromHex("0102030405060708090A") << 11u;
        // Consecutive frames may be short: one data byte is enough. Flow control, in the rows
        // below, needs all three of its bytes and a status from 0 to 2.
        QTest::newRow("cf short") << QByteArray::fromHex("2FAB") << false << int(IsoTp::PciType::ConsecutiveFrame)
                                  << QByteArray::fromHex("AB") << 0u;
        QTest::newRow("fc status 3") << QByteArray::fromHex("330000") << false << none << QByteArray() << 0u;
        QTest::newRow("fc 2 bytes") << QByteArray::fromHex("3000") << false << none << QByteArray() << 0u;
        QTest::newRow("fc wait") << QByteArray::fromHex("31080A") << false << int(IsoTp::PciType::FlowControl)
                                 << QByteArray() << 0u;
        QTest::newRow("nibble 4") << QByteArray::fromHex("4000") << false << none << QByteArray() << 0u;
        QTest::newRow("empty") << QByteArray() << false << none << QByteArray() << 0u;
    }
    void decodeGolden()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fd);
        QFETCH(int, type);
        QFETCH(QByteArray, data);
        QFETCH(uint, length);
        const auto pci = IsoTp::decodePci(frameOf(bytes, fd));
        QCOMPARE(pci.has_value(), type >= 0);
        if (!pci)
            return;
        QCOMPARE(int(pci->type), type);
        QCOMPARE(pci->data, data);
        QCOMPARE(pci->length, length);
    }

    void decodeFlowControlFields()
    {
        // 31 is flow control with status 1, wait. 08 is the block size, and F3 is handed on as the
        // raw code; turning it into milliseconds is the job of stMinMs().
        const auto pci = IsoTp::decodePci(frameOf(QByteArray::fromHex("3108F3AAAAAAAAAA")));
        QVERIFY(pci);
        QCOMPARE(pci->status, IsoTp::FlowStatus::Wait);
        QCOMPARE(pci->blockSize, quint8(8));
        QCOMPARE(pci->stMin, quint8(0xF3));
        const auto cf = IsoTp::decodePci(frameOf(QByteArray::fromHex("2A01")));
        QVERIFY(cf);
        QCOMPARE(cf->sequence, quint8(0xA));
    }

    void encodeGolden()
    {
        QByteArray big(5000, '\0');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        // 5000 is 0x1388 and more than 4095, so the header has six bytes and an 8-byte frame has
        // room for two. The varying content would expose a wrong slice, which a constant fill
        // could not.
        QCOMPARE(IsoTp::encodeFf(big, 8), QByteArray::fromHex("100000001388") + big.left(2));
        // An empty result stands for a refusal: a message over 16384 bytes, one that fits a single
        // frame, or a frame size that is invalid (9) or below 8. 10 bytes in a 12-byte frame are
        // refused too, while 11 need a first frame.
        QCOMPARE(IsoTp::encodeFf(QByteArray(16385, 'x'), 8), QByteArray());
        QCOMPARE(IsoTp::encodeFf(QByteArray(7, 'x'), 8), QByteArray());
        QCOMPARE(IsoTp::encodeFf(QByteArray(100, 'x'), 9), QByteArray());
        QCOMPARE(IsoTp::encodeFf(QByteArray(100, 'x'), 7), QByteArray());
        QCOMPARE(IsoTp::encodeFf(QByteArray(10, 'x'), 12), QByteArray());
        QCOMPARE(IsoTp::encodeFf(QByteArray(11, 'x'), 12), QByteArray::fromHex("100B") + QByteArray(10, 'x'));
        QCOMPARE(IsoTp::encodeFf(QByteArray(300, 'x'), 8), QByteArray::fromHex("112C") + QByteArray(6, 'x'));

        const QByteArray eight = QByteArray::fromHex("0102030405060708");
        // A classic single frame holds 7 bytes at most, so 8 need FD and its two-byte header.
        // Three bytes keep the one-byte header even with FD, and 62 is the largest message, since
        // 62 + 2 fills the 64-byte frame.
        QCOMPARE(IsoTp::encodeSf(eight, false), QByteArray());
        QCOMPARE(IsoTp::encodeSf(eight, true), QByteArray::fromHex("0008") + eight);
        QCOMPARE(IsoTp::encodeSf(eight.left(3), true), QByteArray::fromHex("03010203"));
        QCOMPARE(IsoTp::encodeSf(QByteArray(), true), QByteArray());
        QCOMPARE(IsoTp::encodeSf(QByteArray(63, 'x'), true), QByteArray());
        QCOMPARE(IsoTp::encodeSf(QByteArray(62, 'x'), true).size(), 64);

        // The sequence number is reduced to four bits: 17 becomes 1, hence 21. Callers can count
        // upwards without wrapping it themselves.
        QCOMPARE(IsoTp::encodeCf(17, QByteArray::fromHex("AABB")), QByteArray::fromHex("21AABB"));
        QCOMPARE(IsoTp::encodeFc(IsoTp::FlowStatus::Overflow, 0, 0x14), QByteArray::fromHex("320014"));
    }

    // Random messages segmented with every frame size come back whole through decodePci.
    void segmentationRoundTrip()
    {
        QRandomGenerator random(4242);
        const QList<int> sizes = {8, 12, 16, 20, 24, 32, 48, 64};
        for (int round = 0; round < 300; ++round) {
            // The first 20 rounds use lengths 1, 8, 15 up to 134, close to the border between one
            // frame and several; the others are random up to the maximum of 16384.
            const int length = round < 20 ? 1 + round * 7 : 1 + int(random.bounded(16384));
            QByteArray message(length, Qt::Uninitialized);
            for (char &byte : message)
                byte = char(random.bounded(256));
            const int frameSize = sizes.at(round % sizes.size());
            const bool fd = frameSize > 8 || round % 2 == 0;
            QList<QByteArray> frames;
            const QByteArray single = IsoTp::encodeSf(message, fd);
            // encodeSf() doesn't know the frame size of this round and may return more than fits,
            // such as 22 bytes for a 20-byte message when frames hold 12. Such a message has to be
            // segmented.
            if (!single.isEmpty() && single.size() <= frameSize) {
                frames.append(single);
            } else {
                const QByteArray first = IsoTp::encodeFf(message, frameSize);
                QVERIFY(!first.isEmpty());
                QCOMPARE(first.size(), frameSize);
                frames.append(first);
                // Has to agree with encodeFf(): six header bytes once the length no longer fits 12
                // bits. A wrong value would make the first consecutive frame repeat or skip bytes.
                const int header = length > 4095 ? 6 : 2;
                int offset = frameSize - header;
                int sequence = 1;
                while (offset < length) {
                    const QByteArray chunk = message.mid(offset, frameSize - 1);
                    frames.append(IsoTp::encodeCf(sequence++, chunk));
                    offset += chunk.size();
                }
            }
            QByteArray assembled;
            quint32 expected = 0;
            int sequence = 1;
            // Iterates by value because padFrame() changes the bytes in place.
            for (QByteArray bytes : frames) {
                IsoTp::padFrame(bytes, fd, std::optional<quint8>(0xAA));
                QVERIFY(bytes.size() <= frameSize || !fd);
                const auto pci = IsoTp::decodePci(frameOf(bytes, fd));
                QVERIFY2(pci, qPrintable(QStringLiteral("length %1 size %2").arg(length).arg(frameSize)));
                switch (pci->type) {
                case IsoTp::PciType::SingleFrame:
                    assembled = pci->data;
                    expected = quint32(pci->data.size());
                    break;
                case IsoTp::PciType::FirstFrame:
                    expected = pci->length;
                    assembled = pci->data;
                    break;
                case IsoTp::PciType::ConsecutiveFrame:
                    // Counting starts at 1 after the first frame and wraps from 15 to 0, so the
                    // comparison uses the low four bits.
                    QCOMPARE(int(pci->sequence), sequence++ & 0x0F);
                    assembled += pci->data;
                    break;
                default:
                    QFAIL("unexpected frame type");
                }
            }
            // The decoder can't tell padding from data in a consecutive frame, so the last one may
            // add AA bytes. The length from the first frame cuts them off; a message that came out
            // short would still fail the comparison.
            assembled.truncate(expected);
            QCOMPARE(assembled, message);
        }
    }

    // Values up to 7F are milliseconds. F1 to F9 stand for 100 to 900 microseconds and are rounded
    // up to 1 ms, so that a sender never goes faster than asked. Reserved codes on either side of
    // them give the longest time, 127 ms.
    void stMinTable()
    {
        QCOMPARE(IsoTp::stMinMs(0x00), 0);
        QCOMPARE(IsoTp::stMinMs(0x7F), 127);
        QCOMPARE(IsoTp::stMinMs(0x80), 127);
        QCOMPARE(IsoTp::stMinMs(0xF0), 127);
        QCOMPARE(IsoTp::stMinMs(0xF1), 1);
        QCOMPARE(IsoTp::stMinMs(0xF9), 1);
        QCOMPARE(IsoTp::stMinMs(0xFA), 127);
    }

    void padFrameTable()
    {
        QByteArray three = QByteArray::fromHex("010203");
        IsoTp::padFrame(three, false, quint8(0x55));
        // A classic frame with a pad byte is filled up to 8 bytes. Without one, the 3-byte frame
        // below stays as it is, since 3 is a valid length on its own.
        QCOMPARE(three, QByteArray::fromHex("0102035555555555"));
        QByteArray unpadded = QByteArray::fromHex("010203");
        IsoTp::padFrame(unpadded, true, std::nullopt);
        QCOMPARE(unpadded, QByteArray::fromHex("010203"));
        QByteArray fd(13, '\x11');
        IsoTp::padFrame(fd, true, std::nullopt);
        // 13 is no CAN FD size, so the frame must grow to 16 even when padding is off, and CC is
        // the filler in that case.
        QCOMPARE(fd, QByteArray(13, '\x11') + QByteArray::fromHex("CCCCCC"));
        QByteArray classic(13, '\x11');
        IsoTp::padFrame(classic, false, quint8(0x00));
        // More than 8 bytes can't be a classic frame; padding leaves it alone and doesn't cut it.
        QCOMPARE(classic.size(), 13);
        QByteArray valid(12, '\x11');
        IsoTp::padFrame(valid, true, quint8(0x00));
        // 12 is already a valid FD size, so the pad byte adds nothing: frames grow to the next
        // valid size, not to 64. The 21 bytes below become 24 with three zeros.
        QCOMPARE(valid.size(), 12);
        QByteArray fdPadded(20 + 1, '\x11');
        IsoTp::padFrame(fdPadded, true, quint8(0x00));
        QCOMPARE(fdPadded, QByteArray(21, '\x11') + QByteArray(3, '\0'));
    }

    void paddingWords()
    {
        QCOMPARE(IsoTpPadding::padByte(IsoTpPadding::PadCC), std::optional<quint8>(0xCC));
        QCOMPARE(IsoTpPadding::padByte(IsoTpPadding::PadFF), std::optional<quint8>(0xFF));
        QCOMPARE(IsoTpPadding::padByte(IsoTpPadding::Pad00), std::optional<quint8>(0x00));
        QCOMPARE(IsoTpPadding::padByte(IsoTpPadding::PadAA), std::optional<quint8>(0xAA));
        // No padding is an empty optional and differs from the pad byte 0x00 above. A word that is
        // none of the constants, such as 0xcc in small letters, gives the same empty result.
        QCOMPARE(IsoTpPadding::padByte(IsoTpPadding::None), std::optional<quint8>());
        QCOMPARE(IsoTpPadding::padByte(u"0xcc"), std::optional<quint8>());
    }
};

TMSL_TEST_APPLESS_MAIN(TstIsoTp)
#include "tst_isotp.moc"

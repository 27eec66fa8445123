/*
 * Checks how a card's list of CAN sub-channels is read, normalized and merged with the settings of
 * the card. The first half goes from JSON text through the parser to a list and back to JSON,
 * comparing the error message and the normalized text. The second half takes one entry with its
 * row index and resolves it against the card: a value set in the entry wins, an unset one falls
 * back to the card or to a default, and the adapter can still limit the result. The tests share no
 * state and can run in any order.
 */
#include "core/can/can_channels.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The card member "canChannels" of the JSON card text, as it arrives (undefined when absent).
QJsonValue channelsOf(const QJsonObject &card)
{
    // An absent member gives Undefined, which differs from a stored null. The table relies on it:
    // absent is an empty list without an error, null is refused as not being a list.
    return card.value(QLatin1String("canChannels"));
}

// QJsonObject keeps its keys sorted, so the expected texts have to list members alphabetically
// ("bitrate" before "id"), whatever order the input used.
QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Sets nothing but the id; the other members stay unset, which the resolving functions treat
// differently from 0 or false.
CanChannelTarget target(const QString &id)
{
    CanChannelTarget entry;
    entry.id = id;
    return entry;
}

} // namespace

class TstCanChannels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The check is exact: upper case, one digit, 0 to 7. It is stricter than the list parser,
    // which also takes " can2 " and turns it into CAN2.
    void channelIds()
    {
        for (int i = 0; i < 8; ++i)
            QVERIFY(isCanChannelId(QStringLiteral("CAN%1").arg(i)));
        QVERIFY(!isCanChannelId(u"CAN8"));
        QVERIFY(!isCanChannelId(u"can1"));
        QVERIFY(!isCanChannelId(u"CAN10"));
        QVERIFY(!isCanChannelId(u""));
    }

    // An empty error means the list is accepted. The refused rows expect "[]", so one bad entry
    // discards the whole list, including valid entries before it.
    void channelListTable_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("absent") << QByteArray("{}") << "" << "[]";
        QTest::newRow("null") << QByteArray(R"j({"canChannels":null})j") << QStringLiteral("CAN 通道必须是列表") << "[]";
        QTest::newRow("object") << QByteArray(R"j({"canChannels":{}})j") << QStringLiteral("CAN 通道必须是列表") << "[]";
        QTest::newRow("nine") << QByteArray(R"j({"canChannels":[{},{},{},{},{},{},{},{},{}]})j")
                              << QStringLiteral("每张 CAN 连接卡最多配置 8 个通道") << "[]";
        // Messages count rows from 1: the 3 stands at index 1 and is reported as row 2.
        QTest::newRow("not an object") << QByteArray(R"j({"canChannels":[{},3]})j")
                                       << QStringLiteral("第 2 行必须是 CAN 通道对象") << "[]";
        // An entry without an id gets one from its position, the name is trimmed, and unset
        // members are left out of the output.
        QTest::newRow("auto ids") << QByteArray(R"j({"canChannels":[{},{"name":" Motor "}]})j") << ""
                                  << R"j([{"id":"CAN0"},{"id":"CAN1","name":"Motor"}])j";
        QTest::newRow("lower-case id") << QByteArray(R"j({"canChannels":[{"id":" can2 "}]})j") << ""
                                       << R"j([{"id":"CAN2"}])j";
        QTest::newRow("CAN8") << QByteArray(R"j({"canChannels":[{"id":"CAN8"}]})j") << QStringLiteral("第 1 行的 id 无效")
                              << "[]";
        QTest::newRow("duplicate id") << QByteArray(R"j({"canChannels":[{"id":"CAN1"},{"id":"CAN1"}]})j")
                                      << QStringLiteral("重复的 CAN 子通道 CAN1") << "[]";
        // An entry without zlgChannel claims its own position as index. The first entry therefore
        // holds 0 implicitly and collides with the explicit 0 of the second.
        QTest::newRow("implicit index taken") << QByteArray(R"j({"canChannels":[{},{"zlgChannel":0}]})j")
                                              << QStringLiteral("重复的 ZLG 通道索引 0") << "[]";
        // The upper bound comes from the model: this one has two channels, so 2 is already out of
        // range. The message names the channel id here instead of the row.
        QTest::newRow("index beyond model") << QByteArray(R"j({"defaultAdapter":"ZLG","zlgModel":"USBCANFD-200U",
                                                   "canChannels":[{"id":"CAN0","zlgChannel":2}]})j")
                                            << QStringLiteral("CAN0 的 ZLG 通道索引必须在 0–1 之间") << "[]";
        // The channel count of a ZLG model doesn't limit other adapters, so three entries pass.
        QTest::newRow("no channel count off ZLG")
            << QByteArray(R"j({"defaultAdapter":"SocketCAN","canChannels":[{},{},{}]})j") << ""
            << R"j([{"id":"CAN0"},{"id":"CAN1"},{"id":"CAN2"}])j";
        // Explicit indexes must be unique even where the adapter is not ZLG; the same holds for
        // the range, as the next row shows with 8.
        QTest::newRow("duplicate index off ZLG")
            << QByteArray(R"j({"defaultAdapter":"SocketCAN","canChannels":[{"zlgChannel":3},{"zlgChannel":3}]})j")
            << QStringLiteral("重复的 ZLG 通道索引 3") << "[]";
        QTest::newRow("index 8") << QByteArray(R"j({"defaultAdapter":"slcan","canChannels":[{"zlgChannel":8}]})j")
                                 << QStringLiteral("第 1 行的 zlgChannel 无效") << "[]";
        // A fraction is refused, not cut down to 1. The rows below are just as strict about types:
        // "1" is no number, 1 is no boolean, and a null name is not the same as a missing one.
        QTest::newRow("index 1.5") << QByteArray(R"j({"canChannels":[{"zlgChannel":1.5}]})j")
                                   << QStringLiteral("第 1 行的 zlgChannel 无效") << "[]";
        QTest::newRow("index string") << QByteArray(R"j({"canChannels":[{"zlgChannel":"1"}]})j")
                                      << QStringLiteral("第 1 行的 zlgChannel 无效") << "[]";
        QTest::newRow("canFd 1") << QByteArray(R"j({"canChannels":[{"canFd":1}]})j") << QStringLiteral("第 1 行的 canFd 无效")
                                 << "[]";
        QTest::newRow("name null") << QByteArray(R"j({"canChannels":[{"name":null}]})j")
                                   << QStringLiteral("第 1 行的 name 无效") << "[]";
        // Rates are stored in one spelling, with a small k for kilo and a capital M for mega:
        // "500K" becomes "500k", and "2m" in the last row becomes "2M".
        QTest::newRow("500K") << QByteArray(R"j({"canChannels":[{"bitrate":"500K","dataBitrate":"800K"}]})j") << ""
                              << R"j([{"bitrate":"500k","dataBitrate":"800k","id":"CAN0"}])j";
        // A well-formed rate can still be refused. Bitrate and data bitrate are reported under
        // their own member names.
        QTest::newRow("83.333k") << QByteArray(R"j({"canChannels":[{"bitrate":"83.333k"}]})j")
                                 << QStringLiteral("第 1 行的 bitrate 无效") << "[]";
        QTest::newRow("data 3M") << QByteArray(R"j({"canChannels":[{"dataBitrate":"3M"}]})j")
                                 << QStringLiteral("第 1 行的 dataBitrate 无效") << "[]";
        QTest::newRow("transport") << QByteArray(R"j({"canChannels":[{"canTransport":"j1939"}]})j")
                                   << QStringLiteral("第 1 行的 canTransport 无效") << "[]";
        QTest::newRow("role") << QByteArray(R"j({"canChannels":[{"canIsoTpRole":"Tester"}]})j")
                              << QStringLiteral("第 1 行的 canIsoTpRole 无效") << "[]";
        // Sets every member the other rows use, so a member lost while parsing or writing shows up
        // here.
        QTest::newRow("all fields")
            << QByteArray(R"j({"canChannels":[{"id":"CAN3","name":"Motor","channel":"can0","zlgChannel":1,
                 "bitrate":"250k","canFd":true,"dataBitrate":"2m","dbcFile":"a.dbc","canTransport":"ISO-TP",
                 "canLocalAddress":"F1","canIsoTpRole":"模拟节点 (ECU)"}]})j")
            << ""
            << QStringLiteral(R"j([{"bitrate":"250k","canFd":true,"canIsoTpRole":"模拟节点 (ECU)","canLocalAddress":"F1",)j"
                              R"j("canTransport":"ISO-TP","channel":"can0","dataBitrate":"2M","dbcFile":"a.dbc","id":"CAN3",)j"
                              R"j("name":"Motor","zlgChannel":1}])j");
    }
    // Runs each row through parseCanChannels and then through configuredCanChannels, which must
    // agree on the list, including the empty list of a refused row.
    void channelListTable()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, error);
        QFETCH(QString, normalized);
        const QJsonObject cardObject = QJsonDocument::fromJson(card).object();
        // A typing error in a row's JSON would give an empty object and could pass for an absent
        // list. Only the row that really is "{}" may be empty.
        QVERIFY(!cardObject.isEmpty() || card == "{}");
        // Starts with old text, so the accepted rows also prove that success clears the message.
        QString message = QStringLiteral("stale");
        // The whole card goes in besides the list, because the adapter and model it names decide
        // which indexes are valid.
        const QList<CanChannelTarget> list = parseCanChannels(channelsOf(cardObject), &message, cardObject);
        QCOMPARE(message, error);
        QCOMPARE(compact(toJson(list)), normalized);
        QCOMPARE(configuredCanChannels(cardObject), list);
        // What was written reads back the same.
        QJsonObject again = cardObject;
        // Replaces only the list and keeps the other members, so the second reading applies the
        // same adapter and model limits.
        again.insert(QLatin1String("canChannels"), toJson(list));
        QCOMPARE(configuredCanChannels(again), list);
    }

    // Here the entries are built directly, without JSON, and changed in place; the returned text
    // is the error.
    void normalizeInPlace()
    {
        QList<CanChannelTarget> list(9);
        QCOMPARE(normalizeCanChannels(list, QJsonObject()), QStringLiteral("每张 CAN 连接卡最多配置 8 个通道"));
        QList<CanChannelTarget> two = {target(QStringLiteral(" can1 ")), target(QStringLiteral("CAN9"))};
        // The list is not rolled back on an error. The second entry fails, yet the first has
        // already changed from " can1 " to "CAN1", so a caller must not expect its input
        // untouched.
        QCOMPARE(normalizeCanChannels(two, QJsonObject()), QStringLiteral("第 2 行的 id 无效"));
        QCOMPARE(two.at(0).id, QStringLiteral("CAN1"));
    }

    // Unset is a value of its own: an index of 0 differs from no index, and canFd false differs
    // from no canFd. Setting the index on both sides first leaves canFd as the only difference in
    // the last check.
    void targetEquality()
    {
        CanChannelTarget a = target(QStringLiteral("CAN0"));
        CanChannelTarget b = a;
        QVERIFY(a == b);
        b.zlgChannel = 0;
        QVERIFY(!(a == b));
        a.zlgChannel = 0;
        a.canFd = false;
        QVERIFY(!(a == b));
    }

    // Each adapter has its own fallback when the entry names no channel. The number passed after
    // the entry is its row index, and the last argument is the list of detected channels.
    void resolveChannel()
    {
        CanSettings socketCard;
        socketCard.adapter = CanAdapter::SocketCan;
        // SocketCAN falls back to an interface name: CAN1 at index 1 gives "can1". A name in the
        // entry wins and is trimmed.
        const CanSettings socket = resolveCanChannelSettings(socketCard, QJsonObject(), target("CAN1"), 1, {});
        QCOMPARE(socket.channel, QStringLiteral("can1"));
        CanChannelTarget named = target("CAN1");
        named.channel = QStringLiteral(" vcan0 ");
        QCOMPARE(resolveCanChannelSettings(socketCard, QJsonObject(), named, 1, {}).channel, QStringLiteral("vcan0"));

        CanSettings virtualCard;
        virtualCard.adapter = CanAdapter::Virtual;
        // The virtual adapter has no such fallback, so the channel stays empty.
        QVERIFY(resolveCanChannelSettings(virtualCard, QJsonObject(), target("CAN1"), 1, {}).channel.isEmpty());

        CanSettings pcanCard;
        pcanCard.adapter = CanAdapter::Pcan;
        // For PCAN the row index picks from the detected channels: index 1 is the second one,
        // PCAN_USBBUS2. Index 2 lies past the end of the two and gives an empty channel, not a
        // repeated one.
        const QList<CanChannel> found = {{QStringLiteral("PCAN_USBBUS1"), QStringLiteral("USB 1")},
                                         {QStringLiteral("PCAN_USBBUS2"), QStringLiteral("USB 2")}};
        QCOMPARE(resolveCanChannelSettings(pcanCard, QJsonObject(), target("CAN1"), 1, found).channel,
                 QStringLiteral("PCAN_USBBUS2"));
        QVERIFY(resolveCanChannelSettings(pcanCard, QJsonObject(), target("CAN2"), 2, found).channel.isEmpty());

        CanSettings zlgCard;
        zlgCard.adapter = CanAdapter::Zlg;
        zlgCard.zlgModel = QStringLiteral("USBCANFD-200U");
        // The card's own index 5 must not leak into the entries, or they would all open the same
        // channel. The entry at row 1 gets 1, while an explicit 0 is kept and not mistaken for
        // unset.
        zlgCard.zlgChannel = 5;
        QCOMPARE(resolveCanChannelSettings(zlgCard, QJsonObject(), target("CAN1"), 1, {}).zlgChannel, 1);
        CanChannelTarget indexed = target("CAN1");
        indexed.zlgChannel = 0;
        QCOMPARE(resolveCanChannelSettings(zlgCard, QJsonObject(), indexed, 1, {}).zlgChannel, 0);
    }

    // Rates turn from text into numbers, "250k" into 250000 and "5M" into 5000000. The FD flag
    // comes from the card while the entry leaves it unset, and an explicit false switches it off.
    void resolveRatesAndFd()
    {
        CanSettings card;
        card.adapter = CanAdapter::Pcan;
        card.fd = true;
        CanChannelTarget entry = target("CAN0");
        entry.bitrate = QStringLiteral("250k");
        entry.dataBitrate = QStringLiteral("5M");
        const CanSettings pcan = resolveCanChannelSettings(card, QJsonObject(), entry, 0, {});
        QCOMPARE(pcan.bitrate, 250000u);
        QCOMPARE(pcan.dataBitrate, 5000000u);
        QVERIFY(pcan.fd);
        entry.canFd = false;
        QVERIFY(!resolveCanChannelSettings(card, QJsonObject(), entry, 0, {}).fd);

        CanSettings slcan;
        slcan.adapter = CanAdapter::Slcan;
        CanChannelTarget fdEntry = target("CAN0");
        fdEntry.canFd = true;
        // The adapter has the last word: slcan resolves without FD even though the entry asks for
        // it.
        QVERIFY(!resolveCanChannelSettings(slcan, QJsonObject(), fdEntry, 0, {}).fd);
    }

    // When an entry changes the transport, an interval that is just the default of the card's
    // transport changes with it, while a chosen one is kept. The rows show the defaults as 50 for
    // J1939, 10 for GB27930 and 0 for ISO-TP.
    void resolveTransport_data()
    {
        QTest::addColumn<QString>("cardTransport");
        QTest::addColumn<int>("settingsInterval");
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("entryTransport");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<int>("interval");
        const QString j1939 = CanTransportMode::J1939;
        const QString isoTp = CanTransportMode::IsoTp;
        const QString gbt = CanTransportMode::Gb27930;
        // -1 stands for an unset interval.
        QTest::newRow("default interval follows") << j1939 << -1 << QByteArray(R"j({"canTransport":"J1939"})j") << isoTp
                                                  << isoTp << 0;
        // The stored 50 equals the J1939 default and so counts as not chosen, giving 10 for the
        // new transport. The 30 in a later row differs from the default and survives the same kind
        // of change.
        QTest::newRow("default stored interval follows") << j1939 << 50 << QByteArray("{}") << gbt << gbt << 10;
        // The settings hold no interval here; the 80 comes from the card's JSON member.
        QTest::newRow("card interval 80 kept") << j1939 << -1
                                               << QByteArray(R"j({"canTransport":"J1939","canTpIntervalMs":80})j") << isoTp
                                               << isoTp << 80;
        QTest::newRow("settings interval kept") << j1939 << 80
                                                << QByteArray(R"j({"canTransport":"J1939","canTpIntervalMs":80})j")
                                                << isoTp << isoTp << 80;
        QTest::newRow("same transport") << j1939 << 30 << QByteArray(R"j({"canTransport":"J1939"})j") << j1939 << j1939
                                        << 30;
        QTest::newRow("custom settings interval kept") << j1939 << 30 << QByteArray(R"j({"canTransport":"J1939"})j")
                                                       << isoTp << isoTp << 30;
        // An empty transport in the entry means no override, so both the transport and the
        // interval stay the card's.
        QTest::newRow("no override") << j1939 << 30 << QByteArray("{}") << "" << j1939 << 30;
    }
    void resolveTransport()
    {
        QFETCH(QString, cardTransport);
        QFETCH(int, settingsInterval);
        QFETCH(QByteArray, card);
        QFETCH(QString, entryTransport);
        QFETCH(QString, transport);
        QFETCH(int, interval);
        CanSettings settings;
        settings.adapter = CanAdapter::SocketCan;
        settings.transport = cardTransport;
        // For -1 the optional is left empty, which is not the same as an interval of 0. The
        // value_or(-1) below would reveal a result left unset; no row expects that.
        if (settingsInterval >= 0)
            settings.tpIntervalMs = settingsInterval;
        CanChannelTarget entry = target("CAN0");
        entry.canTransport = entryTransport;
        const CanSettings resolved =
            resolveCanChannelSettings(settings, QJsonDocument::fromJson(card).object(), entry, 0, {});
        QCOMPARE(resolved.transport, transport);
        QCOMPARE(resolved.tpIntervalMs.value_or(-1), interval);
    }

    // Three sources compete: the entry's address, F1 in the settings and " 20 " in the card's
    // JSON. The entry comes first; F1 serves when the card has a transport itself, and the JSON
    // member, trimmed to 20, when the card's is off.
    void resolveLocalAddress_data()
    {
        QTest::addColumn<QString>("cardTransport");
        QTest::addColumn<QString>("entryTransport");
        QTest::addColumn<QString>("entryAddress");
        QTest::addColumn<QString>("address");
        const QString off = CanTransportMode::Off;
        QTest::newRow("entry address") << off << QString(CanTransportMode::IsoTp) << "10" << "10";
        QTest::newRow("card transport keeps settings address") << QString(CanTransportMode::J1939)
                                                               << QString(CanTransportMode::IsoTp) << "" << "F1";
        QTest::newRow("card member when card is off") << off << QString(CanTransportMode::J1939) << "" << "20";
        // Turning the transport off clears the address, even one given in the entry itself.
        QTest::newRow("no transport clears") << QString(CanTransportMode::J1939) << off << "33" << "";
        QTest::newRow("entry without transport keeps card's") << QString(CanTransportMode::J1939) << "" << "33" << "33";
    }
    void resolveLocalAddress()
    {
        QFETCH(QString, cardTransport);
        QFETCH(QString, entryTransport);
        QFETCH(QString, entryAddress);
        QFETCH(QString, address);
        CanSettings settings;
        settings.adapter = CanAdapter::SocketCan;
        settings.transport = cardTransport;
        settings.localAddress = QStringLiteral("F1");
        CanChannelTarget entry = target("CAN0");
        entry.canTransport = entryTransport;
        entry.canLocalAddress = entryAddress;
        entry.canIsoTpRole = IsoTpRole::Ecu;
        const CanSettings resolved =
            resolveCanChannelSettings(settings, objectFromJson(R"j({"canLocalAddress":" 20 "})j"), entry, 0, {});
        QCOMPARE(resolved.localAddress, address);
        // The role is taken from the entry in every row, also where the transport is off and the
        // address is cleared.
        QCOMPARE(resolved.isoTpRole, QStringLiteral("模拟节点 (ECU)"));
    }

    // These helpers work from the card's JSON alone, without resolved settings, but follow the
    // same order: the entry first, then the card.
    void effectiveValues()
    {
        const QJsonObject pcanFd = objectFromJson(R"j({"canFd":true,"dbcFile":" card.dbc "})j");
        CanChannelTarget entry = target("CAN1");
        QVERIFY(effectiveCanChannelFd(pcanFd, entry));
        entry.canFd = false;
        QVERIFY(!effectiveCanChannelFd(pcanFd, entry));
        // Asking for FD is not enough. The slcan adapter and the USBCAN-II model refuse it, while
        // a ZLG card that names no model allows it.
        entry.canFd = true;
        QVERIFY(!effectiveCanChannelFd(objectFromJson(R"j({"defaultAdapter":"slcan"})j"), entry));
        QVERIFY(!effectiveCanChannelFd(objectFromJson(R"j({"defaultAdapter":"ZLG","zlgModel":"USBCAN-II"})j"), entry));
        QVERIFY(effectiveCanChannelFd(objectFromJson(R"j({"defaultAdapter":"ZLG"})j"), entry));

        // Without a file of its own the entry uses the card's, trimmed from " card.dbc ".
        QCOMPARE(effectiveCanChannelDbc(pcanFd, entry), QStringLiteral("card.dbc"));
        entry.dbcFile = QStringLiteral("own.dbc");
        QCOMPARE(effectiveCanChannelDbc(pcanFd, entry), QStringLiteral("own.dbc"));

        entry.name = QStringLiteral("Motor");
        // The label joins id and name; without a name it is the bare id, with no separator left
        // over.
        QCOMPARE(canChannelLabel(entry), QStringLiteral("CAN1 · Motor"));
        QCOMPARE(canChannelLabel(target("CAN2")), QStringLiteral("CAN2"));
    }
};

// Nothing here waits for events or timers, so no application object is needed.
TMSL_TEST_APPLESS_MAIN(TstCanChannels)
#include "tst_can_channels.moc"

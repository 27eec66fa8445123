// The connection chooser over small projects of real cards: the leading entries of every purpose
// and transport, the answers about the selection, the entry kept for a ruled-out id, fills that
// never announce a change, and the design scene as the source of the widget tree.
#include "designer/properties/connection_source_edit.h"

#include "core/document/project.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/write_point_choice.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/widgets/support/language_scope.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Purpose = ConnectionSourceEdit::Purpose;
using Endpoint = ConnectionSourceEdit::Endpoint;

// Only the transport is set here; every other criterion keeps its default. Tests that need Modbus
// criteria set them on the returned copy, because the chooser compares filters to decide whether
// it has to rebuild.
RouteFilter transportFilter(RouteTransport transport)
{
    RouteFilter filter;
    filter.transport = transport;
    return filter;
}

// Walks all entries by index, so leading entries, cards and a disabled last entry all show up.
// Comparing the result with a whole list therefore checks order and completeness as well as
// wording.
QStringList sourceTexts(const ConnectionSourceEdit &edit)
{
    QStringList texts;
    for (int i = 0; i < edit.count(); ++i)
        texts.append(edit.itemText(i));
    return texts;
}

// Goes through the entries in the same order as sourceTexts, so the two lists can be read side by
// side. An entry without data and one with an empty id both come out as an empty string.
QStringList entryData(const ConnectionSourceEdit &edit)
{
    QStringList data;
    for (int i = 0; i < edit.count(); ++i)
        data.append(edit.itemData(i).toString());
    return data;
}

QHash<QString, QStringList> seenFrom(const QJsonObject &object)
{
    QHash<QString, QStringList> seen;
    for (auto it = object.begin(); it != object.end(); ++it)
        seen.insert(it.key(), it.value().toVariant().toStringList());
    return seen;
}

// Cards that parse Modbus: a Modbus TCP client and a local slave table.
QJsonObject modbusTcp(const QString &id)
{
    // The card is still a TCP client, so it also matches the byte transport and takes a network
    // peer as its endpoint. The default parser is what brings it into the Modbus list.
    return tcpClient(id, R"({"defaultParser": "modbus_tcp"})");
}

QJsonObject slaveTable(const QString &id)
{
    // This card matches both the Modbus and the ModbusSlave transport. It is a TCP client too, yet
    // under the ModbusSlave transport it gets no endpoint kind, which the query rows rely on.
    return tcpClient(id, R"({"defaultParser": "modbus", "modbusRole": "从站"})");
}

// The stored id for every matching connection. It differs from the empty id, whose meaning depends
// on purpose and transport: the one matching connection in most cases, but every connection for a
// receive source on bytes.
const QString kAll = QStringLiteral("@all");
// This text and the ones below are the wording outside any LanguageScope; englishTexts checks the
// translated wording separately.
const QString kAuto = QStringLiteral("自动匹配唯一连接");
const QString kEvery = QStringLiteral("全部匹配连接");
const QString kChooseS7 = QStringLiteral("请选择 S7 连接");
const QString kModbusProblem = QStringLiteral("请选择启用 Modbus RTU、ASCII 或 TCP 的连接");
// The general hint, expected whenever the endpoint kind is None or Mixed, since no single example
// would fit then.
const QString kAnyPlaceholder = QStringLiteral("地址:端口或 MQTT Topic");

// A form with the three choosers as the property editor shows them: a command target with its
// endpoint editor, a ruled-out source and a write point list.
QWidget *chooserPicturePage()
{
    // Static because the choosers are given its address and the page is returned to the caller. A
    // local project would be destroyed while the widgets on the page still exist.
    static const Project project = projectOf(
        QJsonArray{tcpWithTargets(QStringLiteral("tcp1"), {QStringLiteral("192.168.1.20:502")}),
                   canCard(QStringLiteral("can1"), {QStringLiteral("CAN0=Motor"), QStringLiteral("CAN1")}),
                   cardNode(QStringLiteral("mq"), QStringLiteral("MqttConfigCard"))});
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(520, 220);
    auto *form = new QFormLayout(page);
    // The page is the parent of every control, so deleting the page deletes them all.
    auto *target = new ConnectionSourceEdit(page, Purpose::CommandTarget);
    target->setSources(&project, nullptr, transportFilter(RouteTransport::Messages), QStringLiteral("tcp1"));
    auto *endpoint = new LumoraQt::LineEdit(page);
    target->bindEndpointEditor(endpoint);
    // Read after setSources has selected tcp1, so the hint is the network peer example and not the
    // general one.
    endpoint->setPlaceholderText(target->endpointPlaceholder());
    auto *source = new ConnectionSourceEdit(page, Purpose::PointSource);
    // A point source has no entry for all connections, so "@all" is kept as a disabled last entry.
    // That puts the ruled-out look into the picture.
    source->setSources(&project, nullptr, transportFilter(RouteTransport::Can), QStringLiteral("@all"));
    auto *points = new PointChoiceBox(page);
    points->addItem(QStringLiteral("手动填写地址"), QIcon(), QString());
    points->addItem(QStringLiteral("temp  ·  Boiler (°C)"), QIcon(), QStringLiteral("temp"));
    points->setCurrentIndex(1);
    form->addRow(QStringLiteral("目标连接"), target);
    form->addRow(QStringLiteral("子通道"), endpoint);
    form->addRow(QStringLiteral("来源连接"), source);
    form->addRow(QStringLiteral("写入数据点"), points);
    return page;
}

} // namespace

class TestConnectionSourceEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void leadingEntriesFollowPurposeAndTransport_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("transport");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("data");

        // One entry with an empty id, not an empty list: even without any card the chooser has a
        // first entry to select.
        const QStringList none{QString()};
        const QStringList autoAndAll{QString(), kAll};
        const int s7 = int(RouteTransport::S7);
        const int slave = int(RouteTransport::ModbusSlave);
        const int bytes = int(RouteTransport::Bytes);
        // S7 and the slave table ignore the purpose, so each gets one row per purpose. The values
        // 0 to 3 are cast to Purpose in the test, so a purpose added later needs a higher bound
        // here.
        for (int purpose = 0; purpose < 4; ++purpose) {
            QTest::addRow("S7, purpose %d", purpose) << purpose << s7 << QStringList{kChooseS7} << none;
            QTest::addRow("slave table, purpose %d", purpose) << purpose << slave << QStringList{kAuto} << none;
        }
        // With bytes the purpose decides. A binding offers automatic and all, a point source
        // automatic only, and a command target words the second entry as a broadcast while keeping
        // the same id "@all".
        QTest::newRow("binding, bytes") << int(Purpose::Binding) << bytes << QStringList{kAuto, kEvery} << autoAndAll;
        QTest::newRow("point source, bytes") << int(Purpose::PointSource) << bytes << QStringList{kAuto} << none;
        QTest::newRow("command target, bytes")
            << int(Purpose::CommandTarget) << bytes << QStringList{kAuto, QStringLiteral("广播到全部匹配连接")}
            << autoAndAll;
        // The only entry has the same empty id as the automatic one of a point source but means
        // the opposite, every connection. Code that reads the id has to know the purpose as well.
        QTest::newRow("receive source, bytes") << int(Purpose::ReceiveSource) << bytes << QStringList{kEvery} << none;
        QTest::newRow("binding, CAN") << int(Purpose::Binding) << int(RouteTransport::Can) << QStringList{kAuto, kEvery}
                                      << autoAndAll;
    }
    void leadingEntriesFollowPurposeAndTransport()
    {
        QFETCH(int, purpose);
        QFETCH(int, transport);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, data);
        // A project without cards leaves nothing in the list but the leading entries, so the full
        // lists can be compared.
        const Project project;
        ConnectionSourceEdit edit(nullptr, Purpose(purpose));
        edit.setSources(&project, nullptr, transportFilter(RouteTransport(transport)), QString());
        QCOMPARE(sourceTexts(edit), texts);
        QCOMPARE(entryData(edit), data);
        QCOMPARE(edit.currentIndex(), 0);
        // Leading entries are not matches: the count stays 0 even where the list has two entries.
        QCOMPARE(edit.matchCount(), 0);
    }

    void cardEntriesNameTheCardAndItsType()
    {
        // can1 sits inside a group box, so the test also shows that nested cards are found, that
        // the box itself gets no entry, and that cards follow the order of the widget tree.
        const Project project = projectOf(QJsonArray{tcpServer(QStringLiteral("tcp1")),
                                                     withChildren(cardNode(QStringLiteral("page"), QStringLiteral("GroupBox")),
                                                                  QJsonArray{canCard(QStringLiteral("can1"))})});
        ConnectionSourceEdit edit(nullptr, Purpose::Binding);
        edit.setSources(&project, nullptr, transportFilter(RouteTransport::Messages), QStringLiteral("can1"));
        QCOMPARE(sourceTexts(edit), (QStringList{kAuto, kEvery, QStringLiteral("tcp1 · TCP 配置卡片"),
                                                QStringLiteral("can1 · CAN 配置卡片")}));
        QCOMPARE(entryData(edit), (QStringList{QString(), kAll, QStringLiteral("tcp1"), QStringLiteral("can1")}));
        QCOMPARE(selectedValue(&edit), QStringLiteral("can1"));
        // The list has four entries, two leading ones and two cards, and only the cards count as
        // matches.
        QCOMPARE(edit.matchCount(), 2);
        QVERIFY(edit.unavailableId().isEmpty());
    }

    void modbusEntriesCarryTheRoleAndPollingOnlyForReadingPurposes_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QStringList>("cards");

        // Only the Modbus TCP client gains the polling note. The slave table reads the same for
        // every purpose, so a change to the note must not touch its text.
        const QStringList polled{QStringLiteral("mb1 · Modbus TCP · 可轮询"), QStringLiteral("slave1 · 本机 Modbus 从站表")};
        const QStringList plain{QStringLiteral("mb1 · Modbus TCP"), QStringLiteral("slave1 · 本机 Modbus 从站表")};
        QTest::newRow("binding") << int(Purpose::Binding) << polled;
        QTest::newRow("point source") << int(Purpose::PointSource) << polled;
        QTest::newRow("command target") << int(Purpose::CommandTarget) << plain;
        QTest::newRow("receive source") << int(Purpose::ReceiveSource) << plain;
    }
    void modbusEntriesCarryTheRoleAndPollingOnlyForReadingPurposes()
    {
        QFETCH(int, purpose);
        QFETCH(QStringList, cards);
        // The CAN card comes last in the project on purpose: if the Modbus filter let it through,
        // it would take one of the last two places compared below.
        const Project project = projectOf(QJsonArray{modbusTcp(QStringLiteral("mb1")), slaveTable(QStringLiteral("slave1")),
                                                     cardNode(QStringLiteral("can1"), QStringLiteral("CanConfigCard"))});
        ConnectionSourceEdit edit(nullptr, Purpose(purpose));
        edit.setSources(&project, nullptr, transportFilter(RouteTransport::Modbus), QString());
        // The number of leading entries depends on the purpose, so the cards are taken from the
        // end of the list.
        QCOMPARE(sourceTexts(edit).mid(edit.count() - 2), cards);
        // Two cards match while the first entry is selected, and still no problem is reported.
        // Several matches alone do not make the selection invalid.
        QVERIFY(edit.selectionProblem().isEmpty());
    }

    // Each row states a small project, a stored id and the five answers expected for it.
    // Neighbouring rows often differ in one input only, so the pair shows which input changes the
    // answer.
    void queriesAnswerForTheSelection_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("transport");
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QJsonObject>("seen");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("offers");
        QTest::addColumn<bool>("ambiguous");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("problem");

        const int messages = int(RouteTransport::Messages);
        const QJsonArray twoClients{tcpClient(QStringLiteral("a")), tcpClient(QStringLiteral("b"))};
        const QString peer = QStringLiteral("如 192.168.1.20:502");
        const QString can0 = QStringLiteral("如 CAN0");
        const QJsonObject noSeen;

        // For Modbus, having no matching card is itself a problem, and the message asks for a
        // connection with a Modbus parser.
        QTest::newRow("no card, Modbus")
            << int(Purpose::Binding) << int(RouteTransport::Modbus) << QJsonArray() << noSeen << QString()
            << int(Endpoint::None) << false << false << kAnyPlaceholder << kModbusProblem;
        // Ambiguous means that the empty id stands for one connection while more than one matches.
        // The problem text stays empty, so the two answers must be read separately.
        for (const Purpose purpose : {Purpose::Binding, Purpose::PointSource, Purpose::CommandTarget}) {
            QTest::addRow("two TCP clients on auto, purpose %d", int(purpose))
                << int(purpose) << messages << twoClients << noSeen << QString() << int(Endpoint::NetworkPeer) << false
                << true << peer << QString();
        }
        // The cards and the empty id are those of the rows above, but here the empty id means
        // every connection, so two matches leave nothing to decide.
        QTest::newRow("two TCP clients, receive source means every one")
            << int(Purpose::ReceiveSource) << messages << twoClients << noSeen << QString()
            << int(Endpoint::NetworkPeer) << false << false << peer << QString();
        // The slave table transport makes the empty id automatic even for a receive source, so two
        // tables are ambiguous although two TCP clients in the row above are not.
        QTest::newRow("two slave tables, receive source is automatic")
            << int(Purpose::ReceiveSource) << int(RouteTransport::ModbusSlave)
            << QJsonArray{slaveTable(QStringLiteral("s1")), slaveTable(QStringLiteral("s2"))} << noSeen << QString()
            << int(Endpoint::None) << false << true << kAnyPlaceholder << QString();
        // The card takes an endpoint but has none to propose, so the kind is set while the offer
        // is false. The next two rows turn the offer on, one with a seen peer and one with a
        // configured target.
        QTest::newRow("TCP client without targets, nothing seen")
            << int(Purpose::Binding) << messages << QJsonArray{tcpClient(QStringLiteral("a"))} << noSeen
            << QStringLiteral("a") << int(Endpoint::NetworkPeer) << false << false << peer << QString();
        QTest::newRow("TCP client without targets, a peer seen")
            << int(Purpose::Binding) << messages << QJsonArray{tcpClient(QStringLiteral("a"))}
            << QJsonObject{{QStringLiteral("a"), QJsonArray{QStringLiteral("10.0.0.2:502")}}} << QStringLiteral("a")
            << int(Endpoint::NetworkPeer) << true << false << peer << QString();
        QTest::newRow("TCP client with targets always offers")
            << int(Purpose::Binding) << messages
            << QJsonArray{tcpWithTargets(QStringLiteral("a"), {QStringLiteral("10.0.0.2:502")})} << noSeen
            << QStringLiteral("a") << int(Endpoint::NetworkPeer) << true << false << peer << QString();
        // The empty id with a single match answers for that card, so the kind is known even though
        // the card has no sub-channel to propose.
        QTest::newRow("CAN card without sub-channels offers nothing")
            << int(Purpose::Binding) << int(RouteTransport::Can) << QJsonArray{canCard(QStringLiteral("can1"))}
            << noSeen << QString() << int(Endpoint::CanSubChannel) << false << false << can0 << QString();
        // Both cards offer endpoints of different kinds, which combine to Mixed, and the hint
        // falls back to the general text. The server offers without any configured target, unlike
        // a TCP client.
        QTest::newRow("TCP server and CAN card both offering")
            << int(Purpose::Binding) << messages
            << QJsonArray{tcpServer(QStringLiteral("srv")), canCard(QStringLiteral("can1"), {QStringLiteral("CAN0")})}
            << noSeen << QString() << int(Endpoint::Mixed) << true << true << kAnyPlaceholder << QString();
        // Client "a" has nothing to offer, so it does not take part in the kind: the result is
        // CanSubChannel, not Mixed. Where no card offers at all, as with the two clients further
        // up, the kind still comes from the matches.
        QTest::newRow("only the CAN card offers, automatic binding is ambiguous")
            << int(Purpose::Binding) << messages
            << QJsonArray{tcpClient(QStringLiteral("a")),
                          canCard(QStringLiteral("can1"), {QStringLiteral("CAN0"), QStringLiteral("CAN1")})}
            << noSeen << QString() << int(Endpoint::CanSubChannel) << true << true << can0
            << QStringLiteral("有多个匹配的来源连接，请明确选择");
        // With the same cards as the row before, only the purpose changes. Receiving from every
        // source needs no single choice, so both the ambiguity and the problem disappear.
        QTest::newRow("only the CAN card offers, every source without an endpoint is fine")
            << int(Purpose::ReceiveSource) << messages
            << QJsonArray{tcpClient(QStringLiteral("a")),
                          canCard(QStringLiteral("can1"), {QStringLiteral("CAN0"), QStringLiteral("CAN1")})}
            << noSeen << QString() << int(Endpoint::CanSubChannel) << true << false << can0 << QString();
        // Choosing the card explicitly settles the connection but not the channel: with CAN0 and
        // CAN1 configured, the problem names the card and asks for one of them.
        QTest::newRow("a CAN card with two sub-channels needs one")
            << int(Purpose::Binding) << messages
            << QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0"), QStringLiteral("CAN1")})} << noSeen
            << QStringLiteral("can1") << int(Endpoint::CanSubChannel) << true << false << can0
            << QStringLiteral("CAN 连接 can1 配置了多个通道，请选择子通道");
        // The same card reached through "@all" raises no problem, because a broadcast does not
        // have to settle on one channel.
        QTest::newRow("CAN broadcast needs no sub-channel")
            << int(Purpose::Binding) << messages
            << QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0"), QStringLiteral("CAN1")})} << noSeen
            << kAll << int(Endpoint::CanSubChannel) << true << false << can0 << QString();
        // The TCP server would offer a peer, but com1 is chosen explicitly, so only the serial
        // card counts and the kind is None.
        QTest::newRow("a serial card takes no endpoint")
            << int(Purpose::CommandTarget) << messages
            << QJsonArray{cardNode(QStringLiteral("com1"), QStringLiteral("SerialConfigCard")),
                          tcpServer(QStringLiteral("srv"))}
            << noSeen << QStringLiteral("com1") << int(Endpoint::None) << false << false << kAnyPlaceholder << QString();
        // A UDP card offers with no target configured and no peer seen, where a TCP client in the
        // same state does not.
        QTest::newRow("UDP card")
            << int(Purpose::Binding) << messages << QJsonArray{cardNode(QStringLiteral("u"), QStringLiteral("UdpConfigCard"))}
            << noSeen << QStringLiteral("u") << int(Endpoint::NetworkPeer) << true << false << peer << QString();
        QTest::newRow("MQTT card")
            << int(Purpose::CommandTarget) << messages << QJsonArray{cardNode(QStringLiteral("mq"), QStringLiteral("MqttConfigCard"))}
            << noSeen << QStringLiteral("mq") << int(Endpoint::MqttTopic) << true << false
            << QStringLiteral("如 device/data") << QString();
        // The card is found and selected, but the transport rules out an endpoint. The next row
        // shows the same for a slave table, whose TCP card has a peer kind under other transports.
        QTest::newRow("S7 transport gives no card a kind")
            << int(Purpose::Binding) << int(RouteTransport::S7)
            << QJsonArray{cardNode(QStringLiteral("plc"), QStringLiteral("S7ConfigCard"))} << noSeen
            << QStringLiteral("plc") << int(Endpoint::None) << false << false << kAnyPlaceholder << QString();
        QTest::newRow("slave table transport gives no card a kind")
            << int(Purpose::Binding) << int(RouteTransport::ModbusSlave) << QJsonArray{slaveTable(QStringLiteral("s1"))}
            << noSeen << QStringLiteral("s1") << int(Endpoint::None) << false << false << kAnyPlaceholder << QString();
        // A matching Modbus card exists, yet the stored id "com9" is not among the matches. The
        // problem is the same as with no card at all, and the chooser does not fall back to mb1.
        QTest::newRow("Modbus card the mode rules out")
            << int(Purpose::Binding) << int(RouteTransport::Modbus) << QJsonArray{modbusTcp(QStringLiteral("mb1"))}
            << noSeen << QStringLiteral("com9") << int(Endpoint::None) << false << false << kAnyPlaceholder
            << kModbusProblem;
        QTest::newRow("Modbus card chosen")
            << int(Purpose::Binding) << int(RouteTransport::Modbus) << QJsonArray{modbusTcp(QStringLiteral("mb1"))}
            << noSeen << QStringLiteral("mb1") << int(Endpoint::NetworkPeer) << false << false << peer << QString();
    }
    void queriesAnswerForTheSelection()
    {
        QFETCH(int, purpose);
        QFETCH(int, transport);
        QFETCH(QJsonArray, widgets);
        QFETCH(QJsonObject, seen);
        QFETCH(QString, current);
        const Project project = projectOf(widgets, seenFrom(seen));
        ConnectionSourceEdit edit(nullptr, Purpose(purpose));
        edit.setSources(&project, nullptr, transportFilter(RouteTransport(transport)), current);
        // Checked first, since the answers below describe the selected entry. It holds for ids
        // that are ruled out as well, such as "com9".
        QCOMPARE(selectedValue(&edit), current);
        QTEST(int(edit.endpointKind()), "kind");
        // Follows from the kind and needs no column. Supporting an endpoint is weaker than
        // offering one: a TCP client without targets supports it but offers nothing.
        QCOMPARE(edit.supportsEndpoint(), edit.endpointKind() != Endpoint::None);
        QTEST(edit.offersEndpoint(), "offers");
        QTEST(edit.ambiguous(), "ambiguous");
        QTEST(edit.endpointPlaceholder(), "placeholder");
        QTEST(edit.selectionProblem(), "problem");
    }

    void queriesBeforeTheFirstFillAnswerAsForAnEmptyProject()
    {
        // No setSources call has been made, so the queries have neither a filter nor a project to
        // work with and must still give neutral answers.
        ConnectionSourceEdit edit(nullptr, Purpose::Binding);
        QCOMPARE(edit.endpointKind(), Endpoint::None);
        QVERIFY(!edit.offersEndpoint());
        QVERIFY(!edit.ambiguous());
        QVERIFY(edit.selectionProblem().isEmpty());
        QCOMPARE(edit.endpointPlaceholder(), kAnyPlaceholder);
        QVERIFY(edit.endpointSuggestions().isEmpty());

        ConnectionSourceEdit withoutProject(nullptr, Purpose::CommandTarget);
        // A null project is accepted: the leading entries are built as usual, there are no cards,
        // and the queries stay empty.
        withoutProject.setSources(nullptr, nullptr, transportFilter(RouteTransport::Can), QString());
        QCOMPARE(entryData(withoutProject), (QStringList{QString(), kAll}));
        QVERIFY(withoutProject.selectionProblem().isEmpty());
        QVERIFY(withoutProject.endpointSuggestions().isEmpty());
    }

    // In each row the stored id has no selectable entry, for one of three reasons: "@all" is not
    // offered for that purpose or transport, the card exists but belongs to another transport, or
    // there is no such card.
    void aRuledOutIdStaysSelectedAsADisabledEntry_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<int>("transport");
        QTest::addColumn<QString>("current");
        QTest::newRow("broadcast stored for a data point") << int(Purpose::PointSource) << int(RouteTransport::Bytes) << kAll;
        QTest::newRow("broadcast stored for S7") << int(Purpose::Binding) << int(RouteTransport::S7) << kAll;
        QTest::newRow("broadcast stored for a slave table") << int(Purpose::CommandTarget)
                                                            << int(RouteTransport::ModbusSlave) << kAll;
        QTest::newRow("a card of another transport") << int(Purpose::Binding) << int(RouteTransport::Can)
                                                     << QStringLiteral("tcp1");
        QTest::newRow("a deleted card") << int(Purpose::ReceiveSource) << int(RouteTransport::Bytes)
                                        << QStringLiteral("gone");
    }
    void aRuledOutIdStaysSelectedAsADisabledEntry()
    {
        QFETCH(int, purpose);
        QFETCH(int, transport);
        QFETCH(QString, current);
        const Project project = projectOf(QJsonArray{tcpServer(QStringLiteral("tcp1"))});
        ConnectionSourceEdit edit(nullptr, Purpose(purpose));
        edit.setSources(&project, nullptr, transportFilter(RouteTransport(transport)), current);
        // The kept entry comes after the leading entries and all matching cards, so its index
        // depends on the row and is taken from the count.
        const int last = edit.count() - 1;
        QCOMPARE(edit.itemText(last), current + QStringLiteral("（当前模式不可用）"));
        // The suffix is in the text only. For "gone" the data stays "gone", so reading the
        // selection back returns the stored id unchanged.
        QCOMPARE(edit.itemData(last).toString(), current);
        // Disabled and current at once: the entry shows what is stored but cannot be picked again
        // after another one has been chosen.
        QVERIFY(!edit.items().at(last).isEnabled);
        QCOMPARE(edit.currentIndex(), last);
        QCOMPARE(edit.unavailableId(), current);
    }

    void anEqualFilterLeavesEntriesAndSelectionAlone()
    {
        // The projects have different cards, so a rebuild that should not happen would show up as
        // an entry for "c".
        const Project first = projectOf(QJsonArray{tcpServer(QStringLiteral("a")), tcpServer(QStringLiteral("b"))});
        const Project second = projectOf(QJsonArray{tcpServer(QStringLiteral("c"))});
        ConnectionSourceEdit edit(nullptr, Purpose::Binding);
        RouteFilter filter = transportFilter(RouteTransport::Bytes);
        edit.setSources(&first, nullptr, filter, QStringLiteral("a"));
        const QStringList entries = sourceTexts(edit);

        // Both the project and the wanted id change, but an equal filter ends the call before
        // either is used: the list keeps "a" and "b", and the selection stays on "a".
        edit.setSources(&second, nullptr, filter, QStringLiteral("b"));
        QCOMPARE(sourceTexts(edit), entries);
        QCOMPARE(selectedValue(&edit), QStringLiteral("a"));

        // Without Modbus criteria the slave address and function are not part of the filter.
        filter.modbusSlave = 9;
        filter.modbusFunction = 16;
        edit.setSources(&second, nullptr, filter, QStringLiteral("b"));
        QCOMPARE(sourceTexts(edit), entries);

        // A different transport makes the filter unequal, so now the second project is read and
        // the new id is applied.
        edit.setSources(&second, nullptr, transportFilter(RouteTransport::Messages), QStringLiteral("c"));
        QCOMPARE(entryData(edit), (QStringList{QString(), kAll, QStringLiteral("c")}));
        QCOMPARE(selectedValue(&edit), QStringLiteral("c"));
    }

    // The counterpart of the test above: once the Modbus criteria are on, the slave address
    // belongs to the comparison.
    void withModbusCriteriaTheSlaveAddressRebuilds()
    {
        const Project first = projectOf(QJsonArray{modbusTcp(QStringLiteral("a"))});
        const Project second = projectOf(QJsonArray{modbusTcp(QStringLiteral("b"))});
        ConnectionSourceEdit edit(nullptr, Purpose::CommandTarget);
        RouteFilter filter = transportFilter(RouteTransport::Modbus);
        filter.modbusCriteria = true;
        edit.setSources(&first, nullptr, filter, QString());
        QCOMPARE(entryData(edit).last(), QStringLiteral("a"));
        // Nothing in the filter has changed yet, so the second project is not read and the last
        // entry is still "a". This makes the later switch to "b" the effect of the slave address
        // alone.
        edit.setSources(&second, nullptr, filter, QString());
        QCOMPARE(entryData(edit).last(), QStringLiteral("a"));
        filter.modbusSlave = 2;
        edit.setSources(&second, nullptr, filter, QString());
        QCOMPARE(entryData(edit).last(), QStringLiteral("b"));
    }

    void noFillAnnouncesAChange()
    {
        const Project project = projectOf(QJsonArray{tcpServer(QStringLiteral("a")), canCard(QStringLiteral("can1"))});
        ConnectionSourceEdit edit(nullptr, Purpose::Binding);
        // The spies are attached before the first fill, so the step from an empty box to its first
        // entries is covered too.
        QSignalSpy changes(&edit, &LumoraQt::ComboBox::currentIndexChanged);
        QSignalSpy texts(&edit, &LumoraQt::ComboBox::currentTextChanged);
        edit.setSources(&project, nullptr, transportFilter(RouteTransport::Messages), QStringLiteral("a"));
        edit.setSources(&project, nullptr, transportFilter(RouteTransport::Can), QStringLiteral("can1"));
        // Brings in the disabled entry for an unknown id, which must be added and selected as
        // silently as a card.
        edit.setSources(&project, nullptr, transportFilter(RouteTransport::S7), QStringLiteral("gone"));
        edit.setSources(&project, nullptr, transportFilter(RouteTransport::Bytes), QString());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(texts.count(), 0);
        // A fill has to leave the box unblocked if it was so before; otherwise later choices of
        // the user would go unheard.
        QVERIFY(!edit.signalsBlocked());

        // A box its owner had blocked stays blocked.
        edit.blockSignals(true);
        edit.setSources(&project, nullptr, transportFilter(RouteTransport::Messages), QStringLiteral("a"));
        QVERIFY(edit.signalsBlocked());
        edit.blockSignals(false);

        // Picking an entry afterwards is announced as usual.
        edit.setCurrentIndex(0);
        // The last fill selected "a" at index 2, after the two leading entries, so going to 0 is a
        // real change. The count is exactly 1 because none of the fills above added to it.
        QCOMPARE(changes.count(), 1);
    }

    void theSceneIsTheSourceOfTheWidgetTree()
    {
        DesignScene scene;
        // Scene and project hold one card each under different ids, because equal sizes alone
        // would not tell which of them was read.
        QVERIFY(scene.loadWidgets(QJsonArray{tcpServer(QStringLiteral("onCanvas"))}));
        const Project project = projectOf(QJsonArray{tcpServer(QStringLiteral("saved"))});
        QCOMPARE(currentWidgets(&project, &scene).size(), 1);
        QCOMPARE(currentWidgets(&project, &scene).at(0).toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("onCanvas"));
        // Without a scene the saved widgets are the source, and without either the result is an
        // empty array, so callers need no null check of their own.
        QCOMPARE(currentWidgets(&project, nullptr), project.widgets);
        QCOMPARE(currentWidgets(nullptr, nullptr), QJsonArray());

        ConnectionSourceEdit edit(nullptr, Purpose::Binding);
        edit.setSources(&project, &scene, transportFilter(RouteTransport::Bytes), QString());
        QCOMPARE(entryData(edit), (QStringList{QString(), kAll, QStringLiteral("onCanvas")}));
    }

    void englishTexts()
    {
        // Declared before the choosers so that the language is already in effect when their
        // entries and hints are made.
        const LanguageScope english(QStringLiteral("en_US"));
        const Project project = projectOf(QJsonArray{modbusTcp(QStringLiteral("mb1"))});
        ConnectionSourceEdit edit(nullptr, Purpose::CommandTarget);
        edit.setSources(&project, nullptr, transportFilter(RouteTransport::Bytes), QStringLiteral("gone"));
        QCOMPARE(edit.itemText(0), QStringLiteral("Only matching connection"));
        QCOMPARE(edit.itemText(1), QStringLiteral("Broadcast to all matching connections"));
        // Index 3 follows from the two leading entries and mb1, which matches the byte transport
        // as a TCP client; the unavailable id comes last.
        QCOMPARE(edit.itemText(3), QStringLiteral("gone (unavailable in this mode)"));
        QCOMPARE(edit.endpointPlaceholder(), QStringLiteral("Address:port or MQTT topic"));

        ConnectionSourceEdit binding(nullptr, Purpose::Binding);
        binding.setSources(&project, nullptr, transportFilter(RouteTransport::Modbus), QString());
        QCOMPARE(binding.itemText(1), QStringLiteral("All matching connections"));
        QCOMPARE(binding.itemText(2), QStringLiteral("mb1 · Modbus TCP · polling available"));
        // The hint follows the selection without another fill: picking mb1 changes it to the
        // network peer example.
        binding.setCurrentIndex(2);
        QCOMPARE(binding.endpointPlaceholder(), QStringLiteral("e.g. 192.168.1.20:502"));
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        const int problems = LumoraQt::test::writeGalleryPictures(
            "connection_source_edit", folder, {{QStringLiteral("connection_source_edit"), &chooserPicturePage}});
        // The theme is shared by the whole program. It is set to Light before the checks because a
        // failing QCOMPARE leaves the function at once.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("connection_source_edit-dark.png"))));
    }

    // The rows fix the rules for folding the kinds of several cards into one: None is the neutral
    // start and Mixed is final. Peer, CAN, peer gives peer, then Mixed, and stays Mixed.
    void kindsCombine_data()
    {
        QTest::addColumn<int>("common");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("none takes the kind") << int(Endpoint::None) << int(Endpoint::MqttTopic) << int(Endpoint::MqttTopic);
        QTest::newRow("equal kinds stay") << int(Endpoint::CanSubChannel) << int(Endpoint::CanSubChannel)
                                          << int(Endpoint::CanSubChannel);
        QTest::newRow("different kinds mix") << int(Endpoint::NetworkPeer) << int(Endpoint::MqttTopic)
                                             << int(Endpoint::Mixed);
        QTest::newRow("mixed stays mixed") << int(Endpoint::Mixed) << int(Endpoint::NetworkPeer) << int(Endpoint::Mixed);
    }
    void kindsCombine()
    {
        QFETCH(int, common);
        QFETCH(int, kind);
        // Called on the class, so the rule is tested without a chooser or a project.
        QTEST(int(ConnectionSourceEdit::combine(Endpoint(common), Endpoint(kind))), "result");
    }
};

TMSL_TEST_MAIN(TestConnectionSourceEdit)
#include "tst_connection_source_edit.moc"

// The endpoint editor beside the connection chooser: the candidates each card offers, the
// sub-channel menu with its automatic entry, checks and hint, editors bound and destroyed, and the
// text of a network peer.
#include "designer/properties/connection_source_edit.h"

#include "core/document/project.h"
#include "kit/edit/line_edit.h"
#include "kit/menu/checkable_menu.h"
#include "kit/theme.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Purpose = ConnectionSourceEdit::Purpose;

QStringList suggestionTexts(const QList<ConnectionSourceEdit::Suggestion> &list)
{
    QStringList texts;
    for (const auto &suggestion : list)
        texts.append(suggestion.value + u'|' + suggestion.label);
    return texts;
}

QJsonObject udpCard(const QString &id, const QByteArray &properties = "{}")
{
    return cardNode(id, QStringLiteral("UdpConfigCard"), objectFromJson(properties));
}

// Topics with wildcards are written as plain literals: a "#" inside a raw string trips moc.
QJsonObject mqttCard(const QString &id, const char *key = nullptr, const QString &topics = {})
{
    QJsonObject properties;
    if (key)
        properties.insert(QString::fromLatin1(key), topics);
    return cardNode(id, QStringLiteral("MqttConfigCard"), properties);
}

RouteFilter messages()
{
    return RouteFilter{};
}

QAction *chooseAction(LumoraQt::LineEdit *edit)
{
    return edit->findChild<QAction *>(QStringLiteral("chooseRouteEndpoint"));
}

// Opens the menu through the editor's button and returns it; the caller closes it.
LumoraQt::CheckableMenu *openMenu(LumoraQt::LineEdit *edit)
{
    QAction *action = chooseAction(edit);
    if (!action)
        return nullptr;
    action->trigger();
    return edit->findChild<LumoraQt::CheckableMenu *>(QStringLiteral("routeEndpointMenu"));
}

QStringList describeRows(const LumoraQt::RoundMenu *menu)
{
    QStringList rows;
    for (QAction *action : menu->menuActions()) {
        if (action->isSeparator())
            continue;
        QString row = action->text();
        if (action->isCheckable())
            row += action->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        if (!action->isEnabled())
            row += QStringLiteral(" (disabled)");
        rows.append(row);
    }
    return rows;
}

void closeMenu(QMenu *menu)
{
    const QPointer<QMenu> guarded(menu);
    menu->close();
    QTRY_VERIFY(!guarded);
}

} // namespace

class TestEndpointSuggestions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cardsOfferTheirEndpoints_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QJsonObject>("seen");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("expected");

        const int binding = int(Purpose::Binding);
        const int command = int(Purpose::CommandTarget);
        const QJsonObject none;
        QTest::newRow("MQTT subscriptions without wildcards")
            << binding << QJsonArray{mqttCard(QStringLiteral("mq"), "defaultSubscribe", QStringLiteral("a/b, c/# ; d/+/e"))}
            << none << QString() << QStringList{QStringLiteral("a/b|a/b")};
        QTest::newRow("MQTT publish topic for a command, trimmed")
            << command << QJsonArray{mqttCard(QStringLiteral("mq"), "defaultPublish", QStringLiteral("  out/x  "))} << none
            << QString() << QStringList{QStringLiteral("out/x|out/x")};
        QTest::newRow("MQTT publish topic from the catalogue")
            << command << QJsonArray{mqttCard(QStringLiteral("mq"))} << none << QString()
            << QStringList{QStringLiteral("device/cmd|device/cmd")};
        QTest::newRow("MQTT seen topics follow")
            << binding << QJsonArray{mqttCard(QStringLiteral("mq"), "defaultSubscribe", QStringLiteral("x/#"))}
            << QJsonObject{{QStringLiteral("mq"), QJsonArray{QStringLiteral("x/1")}}} << QString()
            << QStringList{QStringLiteral("x/1|x/1")};
        QTest::newRow("UDP defaults") << binding << QJsonArray{udpCard(QStringLiteral("u"))} << none << QString()
                                      << QStringList{QStringLiteral("127.0.0.1:8080|127.0.0.1:8080")};
        QTest::newRow("UDP IPv6 in brackets")
            << binding << QJsonArray{udpCard(QStringLiteral("u"), R"({"defaultHost": "::1", "defaultPort": 9000})")}
            << none << QString() << QStringList{QStringLiteral("[::1]:9000|[::1]:9000")};
        QTest::newRow("UDP host name") << binding
                                       << QJsonArray{udpCard(QStringLiteral("u"), R"({"defaultHost": "localhost"})")}
                                       << none << QString() << QStringList();
        QTest::newRow("UDP port 0") << binding << QJsonArray{udpCard(QStringLiteral("u"), R"({"defaultPort": 0})")}
                                    << none << QString() << QStringList();
        QTest::newRow("UDP port beyond 16 bits") << binding
                                                 << QJsonArray{udpCard(QStringLiteral("u"), R"({"defaultPort": 65546})")}
                                                 << none << QString() << QStringList();
        const QJsonObject seenPeer{{QStringLiteral("srv"), QJsonArray{QStringLiteral("192.168.1.7:5000")}}};
        QTest::newRow("TCP server, binding: host then peer")
            << binding << QJsonArray{tcpServer(QStringLiteral("srv"))} << seenPeer << QString()
            << QStringList{QStringLiteral("192.168.1.7|192.168.1.7"), QStringLiteral("192.168.1.7:5000|192.168.1.7:5000")};
        QTest::newRow("TCP server, receive source: host then peer")
            << int(Purpose::ReceiveSource) << QJsonArray{tcpServer(QStringLiteral("srv"))} << seenPeer << QString()
            << QStringList{QStringLiteral("192.168.1.7|192.168.1.7"), QStringLiteral("192.168.1.7:5000|192.168.1.7:5000")};
        QTest::newRow("TCP server, command: the peer alone")
            << command << QJsonArray{tcpServer(QStringLiteral("srv"))} << seenPeer << QString()
            << QStringList{QStringLiteral("192.168.1.7:5000|192.168.1.7:5000")};
        QTest::newRow("TCP server, IPv6 peer host decoded")
            << binding << QJsonArray{tcpServer(QStringLiteral("srv"))}
            << QJsonObject{{QStringLiteral("srv"), QJsonArray{QStringLiteral("[fe80::2]:70")}}} << QString()
            << QStringList{QStringLiteral("fe80::2|fe80::2"), QStringLiteral("[fe80::2]:70|[fe80::2]:70")};
        QTest::newRow("CAN sub-channels with their names")
            << binding << QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0=Motor"), QStringLiteral("CAN1")})}
            << none << QString() << QStringList{QStringLiteral("CAN0|CAN0 · Motor"), QStringLiteral("CAN1|CAN1")};
        QTest::newRow("a target shared by two cards appears once")
            << command
            << QJsonArray{tcpWithTargets(QStringLiteral("t1"), {QStringLiteral("10.0.0.5:502"), QStringLiteral("10.0.0.6:502")}),
                          tcpWithTargets(QStringLiteral("t2"), {QStringLiteral("10.0.0.5:502")})}
            << none << QString() << QStringList{QStringLiteral("10.0.0.5:502|10.0.0.5:502"), QStringLiteral("10.0.0.6:502|10.0.0.6:502")};
        QTest::newRow("targets leave out the seen peers")
            << binding << QJsonArray{tcpWithTargets(QStringLiteral("t1"), {QStringLiteral("10.0.0.5:502")})}
            << QJsonObject{{QStringLiteral("t1"), QJsonArray{QStringLiteral("10.0.0.9:1")}}} << QString()
            << QStringList{QStringLiteral("10.0.0.5:502|10.0.0.5:502")};
        const QJsonArray tree{udpCard(QStringLiteral("u")),
                              withChildren(cardNode(QStringLiteral("g"), QStringLiteral("GroupBox")),
                                           QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN2")})}),
                              cardNode(QStringLiteral("com1"), QStringLiteral("SerialConfigCard"))};
        QTest::newRow("every card in tree order for the automatic entry")
            << binding << tree << none << QString()
            << QStringList{QStringLiteral("127.0.0.1:8080|127.0.0.1:8080"), QStringLiteral("CAN2|CAN2")};
        QTest::newRow("every card for a broadcast")
            << binding << tree << none << QStringLiteral("@all")
            << QStringList{QStringLiteral("127.0.0.1:8080|127.0.0.1:8080"), QStringLiteral("CAN2|CAN2")};
        QTest::newRow("a chosen card alone") << binding << tree << none << QStringLiteral("can1")
                                             << QStringList{QStringLiteral("CAN2|CAN2")};
        QTest::newRow("a serial card offers nothing") << binding << tree << none << QStringLiteral("com1") << QStringList();
    }
    void cardsOfferTheirEndpoints()
    {
        QFETCH(int, purpose);
        QFETCH(QJsonArray, widgets);
        QFETCH(QJsonObject, seen);
        QFETCH(QString, selected);
        QHash<QString, QStringList> seenTable;
        for (auto it = seen.begin(); it != seen.end(); ++it)
            seenTable.insert(it.key(), it.value().toVariant().toStringList());
        const Project project = projectOf(widgets, seenTable);
        ConnectionSourceEdit edit(nullptr, Purpose(purpose));
        edit.setSources(&project, nullptr, messages(), selected);
        QTEST(suggestionTexts(edit.endpointSuggestions()), "expected");
    }

    void theMenuOffersTheAutomaticEntryAndTheCandidates_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("empty editor checks the automatic entry")
            << int(Purpose::Binding) << QString()
            << QStringList{QStringLiteral("自动匹配子通道 [x]"), QStringLiteral("CAN0 · Motor [ ]"), QStringLiteral("CAN1 [ ]")};
        QTest::newRow("receive source reads all sub-channels")
            << int(Purpose::ReceiveSource) << QString()
            << QStringList{QStringLiteral("全部子通道 [x]"), QStringLiteral("CAN0 · Motor [ ]"), QStringLiteral("CAN1 [ ]")};
        QTest::newRow("an exact value checks its candidate")
            << int(Purpose::Binding) << QStringLiteral("CAN1")
            << QStringList{QStringLiteral("自动匹配子通道 [ ]"), QStringLiteral("CAN0 · Motor [ ]"), QStringLiteral("CAN1 [x]")};
        QTest::newRow("a trailing blank checks nothing")
            << int(Purpose::Binding) << QStringLiteral("CAN1 ")
            << QStringList{QStringLiteral("自动匹配子通道 [ ]"), QStringLiteral("CAN0 · Motor [ ]"), QStringLiteral("CAN1 [ ]")};
    }
    void theMenuOffersTheAutomaticEntryAndTheCandidates()
    {
        QFETCH(int, purpose);
        QFETCH(QString, text);
        const Project project = projectOf(
            QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0=Motor"), QStringLiteral("CAN1")})});
        QWidget window;
        auto *chooser = new ConnectionSourceEdit(&window, Purpose(purpose));
        auto *edit = new LumoraQt::LineEdit(&window);
        window.show();
        chooser->setSources(&project, nullptr, messages(), QStringLiteral("can1"));
        chooser->bindEndpointEditor(edit);
        edit->setText(text);

        LumoraQt::CheckableMenu *menu = openMenu(edit);
        QVERIFY(menu);
        QTEST(describeRows(menu), "rows");
        QVERIFY(menu->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(menu->maxVisibleItems(), 12);
        closeMenu(menu);
    }

    void pickingAnEntryFillsOrClearsTheEditor()
    {
        const Project project = projectOf(QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0=Motor")})});
        QWidget window;
        auto *chooser = new ConnectionSourceEdit(&window, Purpose::Binding);
        auto *edit = new LumoraQt::LineEdit(&window);
        window.show();
        chooser->setSources(&project, nullptr, messages(), QString());
        chooser->bindEndpointEditor(edit);

        LumoraQt::CheckableMenu *menu = openMenu(edit);
        QVERIFY(menu);
        const QList<QAction *> actions = menu->menuActions();
        QAction *candidate = actions.last();
        QCOMPARE(candidate->text(), QStringLiteral("CAN0 · Motor"));
        candidate->trigger();
        QCOMPARE(edit->text(), QStringLiteral("CAN0"));
        closeMenu(menu);

        menu = openMenu(edit);
        QVERIFY(menu);
        menu->menuActions().first()->trigger();
        QVERIFY(edit->text().isEmpty());
        closeMenu(menu);
    }

    void withoutCandidatesTheMenuShowsTheHint()
    {
        const Project project = projectOf(QJsonArray{cardNode(QStringLiteral("com1"), QStringLiteral("SerialConfigCard"))});
        QWidget window;
        auto *chooser = new ConnectionSourceEdit(&window, Purpose::CommandTarget);
        auto *edit = new LumoraQt::LineEdit(&window);
        window.show();
        chooser->setSources(&project, nullptr, messages(), QStringLiteral("com1"));
        chooser->bindEndpointEditor(edit);
        LumoraQt::CheckableMenu *menu = openMenu(edit);
        QVERIFY(menu);
        QCOMPARE(describeRows(menu), (QStringList{QStringLiteral("自动匹配子通道 [x]"),
                                                  QStringLiteral("暂无候选，可手动填写或先运行预览 (disabled)")}));
        closeMenu(menu);
    }

    void bindingTwiceAddsOneButtonAndEachButtonKeepsItsEditor()
    {
        const Project project = projectOf(QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN3")})});
        QWidget window;
        auto *chooser = new ConnectionSourceEdit(&window, Purpose::Binding);
        auto *first = new LumoraQt::LineEdit(&window);
        auto *second = new LumoraQt::LineEdit(&window);
        window.show();
        chooser->setSources(&project, nullptr, messages(), QString());
        chooser->bindEndpointEditor(first);
        chooser->bindEndpointEditor(first);
        chooser->bindEndpointEditor(nullptr);
        QCOMPARE(first->findChildren<QAction *>(QStringLiteral("chooseRouteEndpoint")).size(), 1);
        QCOMPARE(chooseAction(first)->text(), QStringLiteral("选择子通道"));
        QCOMPARE(chooser->endpointEditor(), first);

        chooser->bindEndpointEditor(second);
        QCOMPARE(chooser->endpointEditor(), second);
        LumoraQt::CheckableMenu *menu = openMenu(first);
        QVERIFY(menu);
        QCOMPARE(menu->parent(), first);
        menu->menuActions().last()->trigger();
        QCOMPARE(first->text(), QStringLiteral("CAN3"));
        QVERIFY(second->text().isEmpty());
        closeMenu(menu);
    }

    void aDestroyedEditorIsNeverReadAgain()
    {
        const Project project = projectOf(
            QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0"), QStringLiteral("CAN1")})});
        ConnectionSourceEdit chooser(nullptr, Purpose::Binding);
        chooser.setSources(&project, nullptr, messages(), QStringLiteral("can1"));
        auto edit = std::make_unique<LumoraQt::LineEdit>();
        chooser.bindEndpointEditor(edit.get());
        edit->setText(QStringLiteral("CAN1"));
        QVERIFY(chooser.selectionProblem().isEmpty());
        edit.reset();
        QVERIFY(!chooser.endpointEditor());
        // Without an editor the endpoint counts as empty, and two sub-channels need one.
        QCOMPARE(chooser.selectionProblem(), QStringLiteral("CAN 连接 can1 配置了多个通道，请选择子通道"));
    }

    void aButtonOutlivingItsChooserDoesNothing()
    {
        const Project project = projectOf(QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0")})});
        LumoraQt::LineEdit edit;
        {
            ConnectionSourceEdit chooser(nullptr, Purpose::Binding);
            chooser.setSources(&project, nullptr, messages(), QString());
            chooser.bindEndpointEditor(&edit);
        }
        QAction *action = chooseAction(&edit);
        QVERIFY(action);
        action->trigger();
        QVERIFY(!edit.findChild<LumoraQt::CheckableMenu *>());
    }

    void menuPicturesInBothThemes()
    {
        const Project project = projectOf(
            QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0=Motor"), QStringLiteral("CAN1")}),
                       tcpServer(QStringLiteral("srv"))},
            {{QStringLiteral("srv"), {QStringLiteral("192.168.1.7:5000")}}});
        const QDir folder(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        for (const LumoraQt::Theme theme : {LumoraQt::Theme::Light, LumoraQt::Theme::Dark}) {
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            QWidget window;
            window.resize(420, 360);
            auto *chooser = new ConnectionSourceEdit(&window, Purpose::Binding);
            auto *edit = new LumoraQt::LineEdit(&window);
            edit->setGeometry(10, 10, 300, 33);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            chooser->setSources(&project, nullptr, messages(), QString());
            chooser->bindEndpointEditor(edit);
            edit->setText(QStringLiteral("CAN1"));
            LumoraQt::CheckableMenu *menu = openMenu(edit);
            QVERIFY(menu);
            QTRY_VERIFY(menu->isVisible());
            QTest::qWait(400);
            const QString name = theme == LumoraQt::Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(menu->grab().save(folder.filePath(QStringLiteral("endpoint_menu-%1.png").arg(name))));
            closeMenu(menu);
        }
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }

    void handTypedEndpointsAreJudgedByTheSelectionProblem()
    {
        const Project project = projectOf(QJsonArray{canCard(QStringLiteral("can1"), {QStringLiteral("CAN0")})});
        ConnectionSourceEdit chooser(nullptr, Purpose::CommandTarget);
        chooser.setSources(&project, nullptr, messages(), QStringLiteral("can1"));
        LumoraQt::LineEdit edit;
        chooser.bindEndpointEditor(&edit);
        edit.setText(QStringLiteral("  CAN5 "));
        QCOMPARE(edit.text(), QStringLiteral("  CAN5 "));
        QCOMPARE(chooser.selectionProblem(), QStringLiteral("CAN 连接 can1 中没有子通道 CAN5"));
        edit.setText(QStringLiteral(" CAN0 "));
        QVERIFY(chooser.selectionProblem().isEmpty());
    }

    void networkEndpointsBracketIpv6Hosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("expected");
        QTest::newRow("IPv4") << QStringLiteral("192.168.1.20") << 502 << QStringLiteral("192.168.1.20:502");
        QTest::newRow("IPv6") << QStringLiteral("::1") << 9000 << QStringLiteral("[::1]:9000");
        QTest::newRow("host name") << QStringLiteral("plc.local") << 65535 << QStringLiteral("plc.local:65535");
        QTest::newRow("port 0") << QStringLiteral("10.0.0.1") << 0 << QStringLiteral("10.0.0.1:0");
    }
    void networkEndpointsBracketIpv6Hosts()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QTEST(networkEndpoint(host, quint16(port)), "expected");
    }
};

TMSL_TEST_MAIN(TestEndpointSuggestions)
#include "tst_endpoint_suggestions.moc"

// The MQTT card against mosquitto on loopback, with mosquitto_pub and mosquitto_sub as the device.
#include "widgets/cards/link_cards.h"

#include "comm/links/mqtt_link.h"
#include "core/protocol/message.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/cards/card_fixture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// An upper bound in milliseconds: the waits that use it return as soon as their condition holds,
// so a passing test pays only for the time the broker really takes.
constexpr int kBrokerWaitMs = 10000;

// Builds the properties of a card that points at a broker on loopback. The object is taken by
// value, so the caller's copy stays as it was. Host and port are written over whatever the caller
// passed, while every other key is kept.
QJsonObject brokerCard(quint16 port, QJsonObject properties = {})
{
    properties.insert("defaultHost", "127.0.0.1");
    properties.insert("defaultPort", int(port));
    // Only a default: a caller that names its own parser keeps it. The line parser is what lets a
    // payload such as "temp=21" arrive as field temp with value 21.
    if (!properties.contains("defaultParser"))
        properties.insert("defaultParser", "line");
    return properties;
}

// Publishes one message as the device does; empty on success, else why not.
QString publish(quint16 port, const QString &topic, const QString &payload)
{
    // The publisher is a separate process, and waiting for it blocks without turning this thread's
    // event loop. A caller must therefore wait for the card's reaction afterwards.
    QProcess publisher;
    publisher.start(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                                                       QStringLiteral("-p"), QString::number(port),
                                                       QStringLiteral("-t"), topic, QStringLiteral("-m"), payload});
    if (!publisher.waitForFinished(5000)) {
        publisher.kill();
        // Collects the killed process, so the QProcess is not destroyed while its program still
        // runs.
        publisher.waitForFinished();
        return QStringLiteral("mosquitto_pub hangs");
    }
    return publisher.exitCode() == 0 ? QString() : QString::fromLocal8Bit(publisher.readAllStandardError());
}

// True once the card's link is connected and the broker has taken its subscription of topic.
bool subscribed(MqttConfigCardWidget *card, MosquittoBroker &broker, const QString &topic)
{
    // Both conditions are needed: a connected link may not have its subscription in place yet, and
    // a message published in that gap would be lost. For topic "life/t" the log must hold "life/t
    // (QoS ", whatever the granted level. Tests on the shared broker each wait for a topic of
    // their own, so an entry from another test cannot end the wait early.
    return QTest::qWaitFor(
        [&] { return card->isConnectedUi() && broker.log().contains(topic + QStringLiteral(" (QoS ")); }, kBrokerWaitMs);
}

// Every text the card shows or tells, for the check that the password is in none of them.
QStringList shownTexts(const CardRun &run, const MqttConfigCardWidget *card)
{
    QStringList texts;
    // The notices gather over the whole run, so each call returns the earlier ones again along
    // with the new.
    for (const RecordedNotice &notice : run.notices)
        texts << notice.title << notice.text;
    texts << card->shownStatusText() << card->statusLabelWidget()->text() << card->statusLabelWidget()->toolTip()
          << card->stripStatusLabelWidget()->text() << card->stripStatusLabelWidget()->toolTip()
          << card->connectButtonWidget()->text() << card->toolTip();
    // The link is asked for its description only when the card has one.
    if (card->mqttLink())
        texts << card->mqttLink()->description();
    return texts;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase(). A slot
// whose name ends in _data fills the table for the test of the same name, which then runs once per
// row.
class TstMqttCard : public QObject {
    Q_OBJECT

private:
    // Shared by the tests and offers an open, a password and a TLS port. It must stay up for the
    // tests that follow, so a test that stops a broker starts one of its own.
    MosquittoBroker broker{MosquittoBroker::Listeners::WithTls};

private Q_SLOTS:
    void initTestCase();

    void theDesignFaceShowsTheFieldsInOrder_data();
    void theDesignFaceShowsTheFieldsInOrder();
    void sessionTopicsAreExpandedForTheRun_data();
    void sessionTopicsAreExpandedForTheRun();
    void everyCardOfARunSharesOneToken();

    void messagesAndCommandsPassThroughTheBroker();
    void aLostBrokerIsReconnectedAndTheButtonCancels();
    void aMissingBrokerEndsInOneNotice();
    void aCompactCardSendsItsHiddenCredentials();
    void aWrongPasswordIsTheBrokersRefusal();
    void thePasswordIsNeverShown();
    void tlsConnectsOnlyToATrustedBroker();
    void invalidSettingsAreRefusedBeforeConnecting();
};

// When this check fails, Qt Test skips the test functions, so a missing broker shows up as one
// clear error and not as a row of timeouts.
void TstMqttCard::initTestCase()
{
    QString error;
    QVERIFY2(broker.start(&error), qPrintable(error));
}

void TstMqttCard::theDesignFaceShowsTheFieldsInOrder_data()
{
    QTest::addColumn<QString>("displayMode");
    QTest::addColumn<QStringList>("captions");
    // The captions are listed from top to bottom, since the test compares order as well as
    // content. The compact row leaves out client ID, user name, QoS and parser.
    QTest::newRow("full") << "完整" << QStringList{"服务器", "客户端ID", "用户名", "订阅主题", "发布主题", "QoS", "解析模式"};
    QTest::newRow("compact") << "简洁" << QStringList{"服务器", "订阅主题", "发布主题"};
}

// Builds the card on its own, outside any run, and checks captions, placeholders, defaults and row
// geometry. The editors are checked in both modes, because a compact card still has the ones it
// does not show.
void TstMqttCard::theDesignFaceShowsTheFieldsInOrder()
{
    QFETCH(QString, displayMode);
    QFETCH(QStringList, captions);
    WidgetFactoryScope factory;
    std::unique_ptr<HmiWidget> widget(buildHmiWidget(
        "MqttConfigCard", {{"displayMode", displayMode}, {"defaultQos", "2"}, {"defaultTls", true}}, nullptr, {}));
    auto *card = qobject_cast<MqttConfigCardWidget *>(widget.get());
    QVERIFY(card);
    QStringList shown;
    QGridLayout *grid = card->fieldLayout();
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Column 0 holds the captions. A grid cell may be empty or hold a layout, so both the item
        // and its widget are checked before the text is read.
        if (QLayoutItem *item = grid->itemAtPosition(row, 0); item && item->widget())
            shown << static_cast<QLabel *>(item->widget())->text();
    }
    QCOMPARE(shown, captions);

    QCOMPARE(card->brokerHostEditor()->placeholderText(), QStringLiteral("broker 地址"));
    QCOMPARE(card->clientIdEditor()->placeholderText(), QStringLiteral("留空自动生成"));
    QCOMPARE(card->userNameEditor()->placeholderText(), QStringLiteral("可选"));
    QCOMPARE(card->passwordEditor()->placeholderText(), QStringLiteral("可选"));
    QCOMPARE(card->subscribeEditor()->placeholderText(), QStringLiteral("多个主题用逗号分隔，支持 + 和 #"));
    QCOMPARE(card->publishEditor()->placeholderText(), QStringLiteral("命令发往的主题"));
    QCOMPARE(card->passwordEditor()->echoMode(), QLineEdit::Password);
    QCOMPARE(card->brokerPortEditor()->minimum(), 1);
    QCOMPARE(card->brokerPortEditor()->maximum(), 65535);
    QCOMPARE(selectedValue(card->qosChoice()), QStringLiteral("2"));
    QVERIFY(card->tlsChoice()->isChecked());
    QCOMPARE(card->tlsChoice()->text(), QStringLiteral("TLS"));
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    // Neither host nor subscription was passed to the factory, so these two values are the card's
    // own defaults.
    QCOMPARE(card->brokerHostEditor()->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(card->subscribeEditor()->text(), QStringLiteral("device/data"));

    // Each row is a plain widget of zero margins and spacing 6 with its stretches.
    const struct {
        QWidget *row;
        QList<QWidget *> widgets;
        QList<int> stretches;
    } rows[] = {
        {card->brokerRowWidget(), {card->brokerHostEditor(), card->brokerPortEditor()}, {3, 1}},
        {card->credentialsRowWidget(), {card->userNameEditor(), nullptr, card->passwordEditor()}, {1, 0, 1}},
        {card->qosRowWidget(), {card->qosChoice(), card->tlsChoice()}, {1, 0}},
    };
    for (const auto &expected : rows) {
        auto *layout = qobject_cast<QHBoxLayout *>(expected.row->layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), QMargins());
        QCOMPARE(layout->spacing(), 6);
        QCOMPARE(layout->count(), expected.widgets.size());
        for (int i = 0; i < layout->count(); ++i) {
            if (expected.widgets.at(i))
                QCOMPARE(layout->itemAt(i)->widget(), expected.widgets.at(i));
            QCOMPARE(layout->stretch(i), expected.stretches.at(i));
        }
    }
    auto *caption = qobject_cast<QLabel *>(card->credentialsRowWidget()->layout()->itemAt(1)->widget());
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("密码"));
    const bool compact = displayMode == QStringLiteral("简洁");
    // The card is never shown, so isVisible() would be false in both modes. isVisibleTo(card)
    // tells whether the widget would appear if the card did.
    QCOMPARE(card->credentialsRowWidget()->isVisibleTo(card), !compact);
    QCOMPARE(card->qosRowWidget()->isVisibleTo(card), !compact);
    QCOMPARE(card->clientIdEditor()->isVisibleTo(card), !compact);
}

// In the expected columns "<tok>" stands for the token, which is known only once a run has
// started. The rows fix the rule: {session} is replaced only where it fills a whole topic level.
void TstMqttCard::sessionTopicsAreExpandedForTheRun_data()
{
    QTest::addColumn<QString>("subscribe");
    QTest::addColumn<QString>("publish");
    QTest::addColumn<QString>("expandedSubscribe");
    QTest::addColumn<QString>("expandedPublish");
    QTest::newRow("level and second topic") << "a/{session}/x;b" << "dev/{session}/cmd" << "a/<tok>/x, b"
                                            << "dev/<tok>/cmd";
    // The list is split at the comma. In "x{session}/y" the mark is just part of a level and
    // stays, while the second topic is nothing but the mark and becomes the token.
    QTest::newRow("part of a level") << "x{session}/y, {session}" << "cmd/x{session}" << "x{session}/y, <tok>"
                                     << "cmd/x{session}";
    // With nothing to expand, the text is kept to the letter, including spaces, empty entries and
    // the repeated topic. When something is expanded, the list is written anew with ", " between
    // topics, as "a/{session}/x;b" becoming "a/<tok>/x, b" shows.
    QTest::newRow("no session as typed") << " a/b ;; c/# ;a/b" << "plain" << " a/b ;; c/# ;a/b" << "plain";
    QTest::newRow("only the session") << "{session};{session}/+" << "{session}" << "<tok>, <tok>/+" << "<tok>";
}

// Starts a run, reads the token from its hub and compares the editors with the expected text after
// putting the token in place of "<tok>".
void TstMqttCard::sessionTopicsAreExpandedForTheRun()
{
    QFETCH(QString, subscribe);
    QFETCH(QString, publish);
    QFETCH(QString, expandedSubscribe);
    QFETCH(QString, expandedPublish);
    CardRun run;
    run.start(QJsonArray{cardNode("card", "MqttConfigCard", {{"defaultSubscribe", subscribe}, {"defaultPublish", publish}})});
    auto *card = run.card<MqttConfigCardWidget>("card");
    QVERIFY(card);
    const QString token = run.hub()->mqttTopicSession();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(token).hasMatch(), qPrintable(token));
    QCOMPARE(card->subscribeEditor()->text(), QString(expandedSubscribe).replace("<tok>", token));
    QCOMPARE(card->publishEditor()->text(), QString(expandedPublish).replace("<tok>", token));

    // The expansion touches only the editors. The properties still hold the text as typed, so
    // writing them back brings {session} into view again and no token of a finished run can be
    // stored with the card.
    card->setProperties(card->properties());
    QCOMPARE(card->subscribeEditor()->text(), subscribe);
    QCOMPARE(card->publishEditor()->text(), publish);
}

// Two cards in one run must show the same token, and a later run must show another one.
void TstMqttCard::everyCardOfARunSharesOneToken()
{
    QString first;
    {
        // The inner scope ends the first run before the next one starts. Its token outlives it as
        // a plain string.
        CardRun run;
        run.start(QJsonArray{cardNode("a", "MqttConfigCard", {{"defaultPublish", "{session}"}}),
                             cardNode("b", "MqttConfigCard", {{"defaultPublish", "{session}"}})});
        auto *a = run.card<MqttConfigCardWidget>("a");
        auto *b = run.card<MqttConfigCardWidget>("b");
        QVERIFY(a && b);
        first = a->publishEditor()->text();
        QCOMPARE(first.size(), 16);
        QCOMPARE(b->publishEditor()->text(), first);
    }
    CardRun next;
    next.start(QJsonArray{cardNode("a", "MqttConfigCard", {{"defaultPublish", "{session}"}})});
    auto *again = next.card<MqttConfigCardWidget>("a");
    QVERIFY(again);
    QCOMPARE(again->publishEditor()->text().size(), 16);
    QVERIFY(again->publishEditor()->text() != first);
}

// Follows one full session: connect, receive a message from the device, send a command to it,
// disconnect. The editors are locked between the first click and the last.
void TstMqttCard::messagesAndCommandsPassThroughTheBroker()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "MqttConfigCard",
                                  brokerCard(broker.openPort, {{"defaultSubscribe", "plant/{session}/temp"},
                                                               {"defaultPublish", "plant/{session}/cmd"},
                                                               {"defaultClientId", "card-e2e"}}))});
    auto *card = run.card<MqttConfigCardWidget>("card");
    QVERIFY(card);
    const QString token = run.hub()->mqttTopicSession();
    const QString dataTopic = QStringLiteral("plant/%1/temp").arg(token);
    const QString commandTopic = QStringLiteral("plant/%1/cmd").arg(token);
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));

    // The checks below follow the click without turning the event loop, so they see the card while
    // the attempt is still under way.
    card->connectButtonWidget()->click();
    // Locked from the first attempt on; the topics stay readable.
    QVERIFY(card->subscribeEditor()->isReadOnly());
    QVERIFY(card->publishEditor()->isReadOnly());
    QVERIFY(card->subscribeEditor()->isEnabled());
    for (QWidget *editor : std::initializer_list<QWidget *>{card->brokerHostEditor(), card->brokerPortEditor(),
                                                            card->clientIdEditor(), card->userNameEditor(),
                                                            card->passwordEditor(), card->qosChoice(),
                                                            card->tlsChoice(), card->parserChoice()})
        QVERIFY(!editor->isEnabled());
    // The message published below is not retained, so the broker drops it if the card has not
    // subscribed by then.
    QVERIFY(subscribed(card, broker, dataTopic));
    QCOMPARE(card->shownStatusText(), card->mqttLink()->description());
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("断开"));

    QSignalSpy messages(run.hub(), &CommHub::messageReceived);
    QCOMPARE(publish(broker.openPort, dataTopic, QStringLiteral("temp=21")), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), kBrokerWaitMs);
    QCOMPARE(messages.first().at(0).value<Message>().value("temp").toString(), QStringLiteral("21"));
    // The source of a message carries the id of the card's node, which is also the name the
    // command is routed by further down.
    QCOMPARE(messages.first().at(1).value<DataSource>().linkId, QStringLiteral("card"));

    QProcess device;
    // With "-C 1" mosquitto_sub exits after its first message, so the end of the process is the
    // sign that the command has arrived.
    device.start(QStringLiteral("mosquitto_sub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                                   QString::number(broker.openPort), QStringLiteral("-t"), commandTopic,
                                                   QStringLiteral("-C"), QStringLiteral("1")});
    QVERIFY(device.waitForStarted());
    // A started process has not necessarily subscribed. Sending before the broker has logged the
    // command topic could lose the command and leave the device waiting.
    QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains(commandTopic + QStringLiteral(" (QoS 0)")), kBrokerWaitMs);
    QCOMPARE(run.hub()->send(QByteArray("set=1"), nullptr, DataRoute{"card", {}}), 1);
    // The card writes from the event loop, so the wait must keep it turning.
    QTRY_COMPARE_WITH_TIMEOUT(device.state(), QProcess::NotRunning, kBrokerWaitMs);
    // mosquitto_sub ends each printed message with a newline, which is trimmed before the
    // comparison.
    QCOMPARE(device.readAllStandardOutput().trimmed(), QByteArray("set=1"));

    card->connectButtonWidget()->click();
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    QVERIFY(!card->subscribeEditor()->isReadOnly());
    QVERIFY(card->brokerHostEditor()->isEnabled());
    QVERIFY(run.notices.isEmpty());
}

// A connection that was once up is retried when it drops, with the button offering to cancel. The
// test goes through the loss twice: once to let the card reconnect, once to cancel.
void TstMqttCard::aLostBrokerIsReconnectedAndTheButtonCancels()
{
    MosquittoBroker own;
    QString error;
    QVERIFY2(own.start(&error), qPrintable(error));
    CardRun run;
    run.start(QJsonArray{cardNode("card", "MqttConfigCard", brokerCard(own.openPort, {{"defaultSubscribe", "life/t"}}))});
    auto *card = run.card<MqttConfigCardWidget>("card");
    QVERIFY(card);
    card->connectButtonWidget()->click();
    QVERIFY(subscribed(card, own, QStringLiteral("life/t")));

    own.stop();
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("重连中..."), kBrokerWaitMs);
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("取消"));
    QVERIFY(!card->brokerHostEditor()->isEnabled());

    // The card keeps the port it was given, so the reconnect depends on the broker coming back on
    // that same port.
    QVERIFY2(own.start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(card->isConnectedUi(), 30000);
    QCOMPARE(card->shownStatusText(), card->mqttLink()->description());

    own.stop();
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("重连中..."), kBrokerWaitMs);
    card->connectButtonWidget()->click();
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    QVERIFY(!card->mqttLink()->isActive());
    // Cancelled for good: a broker that comes back is not reached again.
    QVERIFY2(own.start(&error), qPrintable(error));
    // That nothing happens can only be seen by waiting. qWait() keeps the event loop turning, so a
    // retry timer left running would get its chance to fire.
    QTest::qWait(2500);
    QVERIFY(!card->isConnectedUi());
    QCOMPARE(card->shownStatusText(), QStringLiteral("未连接"));
}

// A first attempt that fails is not retried, unlike a connection that is lost later: the card goes
// back to its idle state and reports the failure once.
void TstMqttCard::aMissingBrokerEndsInOneNotice()
{
    const ClosedTcpPort closed;
    QVERIFY(closed.port() != 0);
    CardRun run;
    run.start(QJsonArray{cardNode("card", "MqttConfigCard", brokerCard(closed.port()))});
    auto *card = run.card<MqttConfigCardWidget>("card");
    QVERIFY(card);
    card->connectButtonWidget()->click();
    // A refusal on loopback can come so fast that the attempt is over when click() returns, so the
    // state in between is checked only while the link is still active.
    if (card->mqttLink()->isActive()) {
        QCOMPARE(card->shownStatusText(), QStringLiteral("连接中..."));
        QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("取消"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("未连接"), kBrokerWaitMs);
    // Leaves time for a second notice or a late retry to show up before the notices are counted.
    QTest::qWait(1500);
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("MQTT"));
    QCOMPARE(run.notices.first().level, QStringLiteral("错误"));
    QCOMPARE(run.notices.first().durationMs, 4000);
    QVERIFY(!run.notices.first().text.isEmpty());
    QCOMPARE(card->connectButtonWidget()->text(), QStringLiteral("连接"));
    QVERIFY(card->brokerHostEditor()->isEnabled());
}

// The compact card has no visible credentials row, yet the values from its properties must reach
// the broker. The password port makes that visible, since it refuses a wrong password.
void TstMqttCard::aCompactCardSendsItsHiddenCredentials()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "MqttConfigCard",
                                  brokerCard(broker.passwordPort, {{"displayMode", "简洁"},
                                                                   {"defaultUsername", MosquittoBroker::kUser},
                                                                   {"defaultPassword", MosquittoBroker::kPassword},
                                                                   {"defaultSubscribe", "compact/t"}}))});
    auto *card = run.card<MqttConfigCardWidget>("card");
    QVERIFY(card);
    QVERIFY(!card->credentialsRowWidget()->isVisibleTo(card));
    card->connectButtonWidget()->click();
    QVERIFY(subscribed(card, broker, QStringLiteral("compact/t")));
    QVERIFY(run.notices.isEmpty());
}

void TstMqttCard::aWrongPasswordIsTheBrokersRefusal()
{
    CardRun run;
    run.start(QJsonArray{cardNode("card", "MqttConfigCard",
                                  brokerCard(broker.passwordPort, {{"defaultUsername", MosquittoBroker::kUser},
                                                                   {"defaultPassword", "not-the-password"}}))});
    auto *card = run.card<MqttConfigCardWidget>("card");
    QVERIFY(card);
    card->connectButtonWidget()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!run.notices.isEmpty(), kBrokerWaitMs);
    QCOMPARE(run.notices.first().title, QStringLiteral("MQTT"));
    // The text must name the credentials as the cause, so a general connection error would not
    // pass.
    QCOMPARE(run.notices.first().text, QStringLiteral("MQTT 连接失败: 未授权，请检查用户名和密码"));
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("未连接"), kBrokerWaitMs);
    QVERIFY(!card->isConnectedUi());
}

// Uses a marker as the password and takes the card through refusal, connection, loss and
// reconnection. The texts are gathered at each stage, because a later status replaces an earlier
// one, and are searched for the marker at the end.
void TstMqttCard::thePasswordIsNeverShown()
{
    const QString marker = QStringLiteral("Pw-marker-5b1e9c");
    MosquittoBroker own;
    QString error;
    QVERIFY2(own.start(&error), qPrintable(error));
    CardRun run;
    QStringList hubTexts;
    const auto record = [&hubTexts](const QString &text) { hubTexts.append(text); };
    // The signals share one member pointer type, which the braced list needs in order to be
    // deduced. They are connected before the run starts, so texts sent during start are recorded
    // too.
    for (auto signal : {&CommHub::linkConnected, &CommHub::linkDisconnected, &CommHub::linkError,
                        &CommHub::linkWarning, &CommHub::linkInfo})
        QObject::connect(run.hub(), signal, run.hub(), record);
    run.start(QJsonArray{cardNode("card", "MqttConfigCard",
                                  brokerCard(own.passwordPort, {{"defaultUsername", MosquittoBroker::kUser},
                                                                {"defaultPassword", marker},
                                                                {"defaultSubscribe", "secret/t"}}))});
    auto *card = run.card<MqttConfigCardWidget>("card");
    QVERIFY(card);
    QStringList texts;

    // Refused by the password listener.
    card->connectButtonWidget()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!run.notices.isEmpty(), kBrokerWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("未连接"), kBrokerWaitMs);
    texts << shownTexts(run, card);

    // Taken by the anonymous listener, which ignores the credentials; then lost and found again.
    card->brokerPortEditor()->setValue(own.openPort);
    card->connectButtonWidget()->click();
    QVERIFY(subscribed(card, own, QStringLiteral("secret/t")));
    texts << shownTexts(run, card);
    own.stop(MosquittoBroker::Stop::Kill);
    QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("重连中..."), kBrokerWaitMs);
    texts << shownTexts(run, card);
    QVERIFY2(own.start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(card->isConnectedUi(), 30000);
    texts << shownTexts(run, card);

    // Stopping first lets texts sent while the run shuts down reach the lists before they are
    // searched.
    run.stop();
    for (const RecordedNotice &notice : run.notices)
        texts << notice.title << notice.text;
    texts << hubTexts;
    // Without these two lower bounds the search could pass simply because nothing was recorded.
    QVERIFY(run.notices.size() >= 1);
    QVERIFY(hubTexts.size() >= 2);
    for (const QString &text : std::as_const(texts))
        QVERIFY2(!text.contains(marker), qPrintable(text));
}

// The same properties are used twice: first with the test CA unknown, where the connection must
// fail, then with the CA added, where it must succeed.
void TstMqttCard::tlsConnectsOnlyToATrustedBroker()
{
    const QJsonObject properties =
        brokerCard(broker.tlsPort, {{"defaultTls", true}, {"defaultSubscribe", "tls/card"}});
    {
        CardRun run;
        // Counts connections from before the start, so even a link that came up briefly before
        // failing would be noticed.
        QSignalSpy connections(run.hub(), &CommHub::linkConnected);
        run.start(QJsonArray{cardNode("card", "MqttConfigCard", properties)});
        auto *card = run.card<MqttConfigCardWidget>("card");
        QVERIFY(card);
        card->connectButtonWidget()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!run.notices.isEmpty(), kBrokerWaitMs);
        QCOMPARE(run.notices.first().title, QStringLiteral("MQTT"));
        QTRY_COMPARE_WITH_TIMEOUT(card->shownStatusText(), QStringLiteral("未连接"), kBrokerWaitMs);
        QVERIFY(connections.isEmpty());
    }

    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(broker.caFile);
    // An empty list would mean that the CA file was not loaded, and the second half would then
    // fail for the wrong reason.
    QCOMPARE(ca.size(), 1);
    trusting.addCaCertificates(ca);
    // Sockets take the default configuration when they are created, so this has to come before the
    // second run builds its card.
    QSslConfiguration::setDefaultConfiguration(trusting);
    // The default applies to the whole process and would otherwise leak into other tests. The
    // guard also acts when a check returns early, and because it is declared before the run, it
    // restores the default after the run is gone.
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });
    CardRun run;
    run.start(QJsonArray{cardNode("card", "MqttConfigCard", properties)});
    auto *card = run.card<MqttConfigCardWidget>("card");
    QVERIFY(card);
    card->connectButtonWidget()->click();
    QVERIFY(subscribed(card, broker, QStringLiteral("tls/card")));
    QVERIFY(run.notices.isEmpty());
}

void TstMqttCard::invalidSettingsAreRefusedBeforeConnecting()
{
    CardRun run;
    run.start(QJsonArray{cardNode("empty", "MqttConfigCard", brokerCard(broker.openPort, {{"defaultHost", ""}})),
                         cardNode("qos", "MqttConfigCard", brokerCard(broker.openPort, {{"defaultSubscribe", "qos/odd"}}))});
    auto *empty = run.card<MqttConfigCardWidget>("empty");
    auto *odd = run.card<MqttConfigCardWidget>("qos");
    QVERIFY(empty && odd);
    // brokerCard() has put the loopback host into the editor, so the empty host is made here by
    // hand.
    empty->brokerHostEditor()->clear();
    empty->connectButtonWidget()->click();
    // The refusal comes within the click, so no wait is needed. It is counted before the second
    // card is used, since both cards report into the same list.
    QCOMPARE(run.notices.size(), 1);
    QCOMPARE(run.notices.first().title, QStringLiteral("MQTT"));
    QVERIFY2(run.notices.first().text.startsWith(QStringLiteral("MQTT 参数无效: ")), qPrintable(run.notices.first().text));
    QCOMPARE(empty->shownStatusText(), QStringLiteral("未连接"));
    QVERIFY(!empty->mqttLink()->isActive());

    // A choice that is no number subscribes at QoS 0.
    odd->qosChoice()->addItem(QStringLiteral("x"), QIcon(), QStringLiteral("x"));
    // The new item was appended, so its index is count() - 1.
    odd->qosChoice()->setCurrentIndex(odd->qosChoice()->count() - 1);
    odd->connectButtonWidget()->click();
    // Here the level matters, so the whole "(QoS 0)" is looked for. The broker may log the
    // subscription before the card has handled the reply, so the connected state is awaited
    // separately.
    QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains(QStringLiteral("qos/odd (QoS 0)")), kBrokerWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(odd->isConnectedUi(), kBrokerWaitMs);
}

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included after
// it.
TMSL_TEST_MAIN(TstMqttCard)
#include "tst_mqtt_card.moc"

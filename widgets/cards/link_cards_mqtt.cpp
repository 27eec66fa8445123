/*
 * Fills the broker editors from the widget's properties and, while attached to a runtime context,
 * runs one MQTT link from them. apply lays the rows out for the display mode, and toggleConnection
 * copies the editors into an MqttSettings at each connect, so what was typed while idle counts at
 * the next press. The link lives from onAttached to onDetached. Its signals and the button handler
 * lead to refreshState, which derives the status text and the locking of the editors from the
 * link's state instead of keeping a state of its own.
 */
#include "widgets/cards/link_cards.h"

#include "comm/comm_hub.h"
#include "comm/links/mqtt_link.h"
#include "core/protocol/mqtt_codec.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "runtime/runtime_context.h"

#include <QHBoxLayout>

#include <utility>

namespace tmsl {

namespace {

constexpr QStringView kSessionLevel = u"{session}";

} // namespace

MqttConfigCardWidget::MqttConfigCardWidget(const WidgetMeta &meta, QWidget *parent) : LinkCardBase(meta, parent)
{
    brokerHostEdit = new LumoraQt::LineEdit(this);
    brokerHostEdit->setPlaceholderText(translated("broker 地址"));
    brokerPortSpin = new LumoraQt::SpinBox(this);
    // Port 0 cannot name a broker's port, so the range starts at 1.
    brokerPortSpin->setRange(1, 65535);
    clientIdEdit = new LumoraQt::LineEdit(this);
    clientIdEdit->setPlaceholderText(translated("留空自动生成"));
    usernameEdit = new LumoraQt::LineEdit(this);
    usernameEdit->setPlaceholderText(translated("可选"));
    passwordEdit = new LumoraQt::PasswordLineEdit(this);
    passwordEdit->setPlaceholderText(translated("可选"));
    subscribeEdit = new LumoraQt::LineEdit(this);
    subscribeEdit->setPlaceholderText(translated("多个主题用逗号分隔，支持 + 和 #"));
    publishEdit = new LumoraQt::LineEdit(this);
    publishEdit->setPlaceholderText(translated("命令发往的主题"));
    qosCombo = new LumoraQt::ComboBox(this);
    addValueItems(qosCombo, enumOptions(meta, u"defaultQos"));
    tlsCheck = new LumoraQt::CheckBox(QStringLiteral("TLS"), this);
    // Editors outside a row wait hidden until apply places them.
    for (QWidget *editor : std::initializer_list<QWidget *>{clientIdEdit, subscribeEdit, publishEdit})
        editor->hide();

    // The stretches share the free width 3 to 1: in a row of 406 px the 6 px gap leaves 400, which
    // gives the host 300 and the port 100 unless a minimum width is in the way.
    brokerRow = row({{brokerHostEdit, 3}, {brokerPortSpin, 1}});
    auto *passwordCaption = new LumoraQt::CaptionLabel(translated("密码"), this);
    credentialsRow = row({{usernameEdit, 1}, {passwordCaption, 0}, {passwordEdit, 1}});
    qosRow = row({{qosCombo, 1}, {tlsCheck, 0}});
}

MqttConfigCardWidget::~MqttConfigCardWidget()
{
    // Called here while this class's part still exists: once its destructor has ended, virtual
    // calls no longer reach this onDetached, which deletes the link.
    detach();
}

Link *MqttConfigCardWidget::currentLink() const
{
    return link;
}

QWidget *MqttConfigCardWidget::row(const QList<QPair<QWidget *, int>> &widgets)
{
    // With an empty list the container has no parent, so the caller must own it.
    QWidget *owner = widgets.isEmpty() ? nullptr : widgets.first().first->parentWidget();
    auto *container = new QWidget(owner);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const auto &[widget, stretch] : widgets) {
        // setParent hides a widget, so each one is shown again below; it stays unseen until its
        // container is shown.
        widget->setParent(container);
        layout->addWidget(widget, stretch);
        widget->show();
    }
    container->hide();
    return container;
}

void MqttConfigCardWidget::apply()
{
    titleLabel->setText(text("title"));
    brokerHostEdit->setText(text("defaultHost"));
    brokerPortSpin->setValue(integer("defaultPort"));
    clientIdEdit->setText(text("defaultClientId"));
    usernameEdit->setText(text("defaultUsername"));
    passwordEdit->setText(text("defaultPassword"));
    subscribeEdit->setText(text("defaultSubscribe"));
    publishEdit->setText(text("defaultPublish"));
    selectValue(qosCombo, text("defaultQos"));
    tlsCheck->setChecked(prop("defaultTls").toBool());

    resetParserSelection();
    updatePolling();
    // A widget that is in no layout would stay a visible child at its old place, so the rows the
    // compact face leaves out are hidden before the grid is filled again. The broker and topic
    // rows appear in both faces and need no hiding.
    clearFields();
    clientIdEdit->hide();
    credentialsRow->hide();
    qosRow->hide();
    parserCombo->hide();

    // "QoS" is a protocol word and stays as it is in every language.
    const bool compact = text("displayMode") == QStringView(u"简洁");
    addField(translated("服务器"), brokerRow);
    if (!compact) {
        addField(translated("客户端ID"), clientIdEdit);
        addField(translated("用户名"), credentialsRow);
    }
    addField(translated("订阅主题"), subscribeEdit);
    addField(translated("发布主题"), publishEdit);
    if (!compact) {
        addField(QStringLiteral("QoS"), qosRow);
        addField(translated("解析模式"), parserCombo);
    }
    finishFields();
}

void MqttConfigCardWidget::toggleConnection()
{
    // The method is public and may be called on the design canvas, where there is neither link nor
    // context; then nothing happens.
    RuntimeContext *ctx = context();
    if (!link || !ctx)
        return;
    // The button also cancels an attempt or a pending reconnection.
    if (link->isActive()) {
        link->close();
        // Refreshed at once, so the editors unlock without waiting for a signal from the link.
        refreshState();
        return;
    }
    if (!configureParser(link))
        return;
    MqttSettings settings;
    settings.host = brokerHostEdit->text();
    settings.port = brokerPortSpin->value();
    settings.clientId = clientIdEdit->text();
    settings.userName = usernameEdit->text();
    // The password goes into the settings only; no text of the card ever holds it.
    settings.password = passwordEdit->text();
    settings.topics = Mqtt::topics(subscribeEdit->text());
    settings.publishTopic = publishEdit->text();
    bool isNumber = false;
    // The text "2" gives 2; an empty or non-numeric text fails the conversion and means QoS 0.
    const int qos = selectedValue(qosCombo).toInt(&isNumber, 10);
    settings.qos = isNumber ? qos : 0;
    settings.tls = tlsCheck->isChecked();
    // Read from the hub by the same call that onAttached expands the topic editors with.
    settings.session = ctx->hub()->mqttTopicSession();
    QString error;
    if (!link->connectTo(settings, &error))
        notifyError(QStringLiteral("MQTT"), error, 4000);
    // Needed after both outcomes: a started attempt shows as connecting and locks the editors, a
    // refused one leaves them open.
    refreshState();
}

void MqttConfigCardWidget::refreshState()
{
    // Without a link both flags are false, so this also works on the canvas and after detaching.
    // The last branch below needs active to be true and may therefore use link unchecked.
    const bool active = link && link->isActive();
    const bool isConnected = link && link->isConnected();
    // Read-only instead of disabled, so long topic lists can still be scrolled and copied while
    // the link is active.
    subscribeEdit->setReadOnly(active);
    publishEdit->setReadOnly(active);
    for (QWidget *editor : std::initializer_list<QWidget *>{brokerHostEdit, brokerPortSpin, clientIdEdit, usernameEdit,
                                                            passwordEdit, qosCombo, tlsCheck, parserCombo})
        editor->setEnabled(!active);
    if (isConnected) {
        setConnectedUi(true, link->description(), QString());
    } else if (!active) {
        setConnectedUi(false, translated("未连接"), QString());
    } else {
        setConnectedUi(false, translated(link->hasConnectedOnce() ? "重连中..." : "连接中..."), QString());
        // Must follow setConnectedUi, which sets the button's text itself.
        connectButton->setText(translated("取消"));
    }
}

void MqttConfigCardWidget::onAttached()
{
    RuntimeContext *ctx = context();
    if (!ctx)
        return;
    link = new MqttLink(this);
    ctx->hub()->addLink(link, property("tmslWidgetId").toString());
    const QString token = ctx->hub()->mqttTopicSession();
    // A text without the level stays exactly as typed; it is split only when connecting.
    if (subscribeEdit->text().contains(kSessionLevel)) {
        // With the token "ab1", "plant/{session}/t,alarm" becomes "plant/ab1/t, alarm". The editor
        // then shows the real topics, and toggleConnection reads them from there.
        QStringList expanded;
        for (const QString &topic : Mqtt::topics(subscribeEdit->text()))
            expanded.append(Mqtt::expandTopicSession(topic, token));
        subscribeEdit->setText(expanded.join(QStringLiteral(", ")));
    }
    // This text is a single topic, so it is expanded whole and not split at commas.
    publishEdit->setText(Mqtt::expandTopicSession(publishEdit->text(), token));
    keepConnection(connect(connectButton, &QAbstractButton::clicked, this, &MqttConfigCardWidget::toggleConnection));
    keepConnection(connect(link, &Link::connectedChanged, this, &MqttConfigCardWidget::refreshState));
    keepConnection(connect(link, &Link::errorOccurred, this, [this](const QString &message) {
        notifyError(QStringLiteral("MQTT"), message, 4000);
        refreshState();
    }));
    // The base comes last because its polling works on currentLink, which is null until the link
    // above is made.
    LinkCardBase::onAttached();
}

void MqttConfigCardWidget::onDetached()
{
    if (link) {
        // The member is cleared before closing, so a signal sent by close finds no link and
        // refreshState shows the idle state.
        MqttLink *closing = std::exchange(link, nullptr);
        closing->close();
        if (RuntimeContext *ctx = context())
            ctx->hub()->removeLink(closing);
        // Deleted only after it has left the hub, which would otherwise keep a dangling pointer.
        delete closing;
    }
    LinkCardBase::onDetached();
    refreshState();
}

} // namespace tmsl

// The endpoint editor of a connection chooser: its sub-channel button, the menu it opens and the
// candidates that menu offers.
#include "designer/properties/connection_source_edit.h"

#include "core/can/can_channels.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/mqtt_codec.h"
#include "core/protocol/tcp_targets.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/properties/catalogue_defaults.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/menu/checkable_menu.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QHostAddress>
#include <QUrl>

namespace tmsl {

void ConnectionSourceEdit::bindEndpointEditor(LumoraQt::LineEdit *lineEdit)
{
    if (!lineEdit || m_endpointEditor == lineEdit)
        return;
    m_endpointEditor = lineEdit;
    auto *action = new QAction(LumoraQt::icon(LumoraQt::LumoraIcon::ChevronDownMed, LumoraQt::Theme::Auto),
                               translated("选择子通道"), lineEdit);
    action->setObjectName(QStringLiteral("chooseRouteEndpoint"));
    lineEdit->addAction(action, QLineEdit::TrailingPosition);
    // The action keeps opening the menu for its own editor, even after another one is bound.
    const QPointer<LumoraQt::LineEdit> guarded(lineEdit);
    connect(action, &QAction::triggered, this, [this, guarded] {
        if (guarded)
            openEndpointMenu(guarded);
    });
}

void ConnectionSourceEdit::openEndpointMenu(LumoraQt::LineEdit *lineEdit)
{
    auto *menu = new LumoraQt::CheckableMenu(lineEdit);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("routeEndpointMenu"));
    menu->setMaxVisibleItems(12);

    const QPointer<LumoraQt::LineEdit> guarded(lineEdit);
    const QString text = lineEdit->text();
    QAction *automatic = menu->addCheckableAction(
        m_purpose == Purpose::ReceiveSource ? translated("全部子通道") : translated("自动匹配子通道"), text.isEmpty());
    connect(automatic, &QAction::triggered, lineEdit, [guarded] {
        if (guarded)
            guarded->clear();
    });

    const QList<Suggestion> candidates = endpointSuggestions();
    menu->addSeparator();
    if (candidates.isEmpty()) {
        QAction *hint = menu->addAction(translated("暂无候选，可手动填写或先运行预览"));
        hint->setEnabled(false);
    }
    for (const Suggestion &candidate : candidates) {
        QAction *action = menu->addCheckableAction(candidate.label, text == candidate.value);
        const QString value = candidate.value;
        connect(action, &QAction::triggered, lineEdit, [guarded, value] {
            if (guarded)
                guarded->setText(value);
        });
    }
    menu->exec(lineEdit->mapToGlobal(QPoint(0, lineEdit->height())), true, LumoraQt::MenuAnimationType::DropDown);
}

QList<ConnectionSourceEdit::Suggestion> ConnectionSourceEdit::endpointSuggestions() const
{
    QList<Suggestion> list;
    const QString selected = selectedValue(this);
    const bool anyCard = selected.isEmpty() || selected == DataRoute::Broadcast;
    const QJsonArray widgets = currentWidgets(m_project, m_scene);

    const auto addSeen = [&](const QString &id, const QString &type) {
        if (!m_project)
            return;
        const auto found = m_project->seenEndpoints.constFind(id);
        if (found == m_project->seenEndpoints.constEnd())
            return;
        if (type == WidgetType::TcpConfigCard && m_purpose != Purpose::CommandTarget) {
            for (const QString &endpoint : *found) {
                const QString host = QUrl(QStringLiteral("tcp://") + endpoint).host(QUrl::FullyDecoded);
                if (!host.isEmpty())
                    appendSuggestionTo(list, host, host);
            }
        }
        for (const QString &endpoint : *found)
            appendSuggestionTo(list, endpoint, endpoint);
    };

    visitWidgets(widgets, [&](const QJsonObject &widget) {
        const QString id = widget.value(QLatin1String("id")).toString();
        const Endpoint kind = m_endpointKinds.value(id, Endpoint::None);
        if (kind == Endpoint::None || (!anyCard && selected != id))
            return true;
        const QString type = widget.value(QLatin1String("type")).toString();
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        if (kind == Endpoint::CanSubChannel) {
            for (const CanChannelTarget &channel : configuredCanChannels(properties))
                appendSuggestionTo(list, channel.id, canChannelLabel(channel));
            return true;
        }
        if (type == WidgetType::TcpConfigCard) {
            const QList<TcpTarget> targets = clientTcpTargets(properties);
            if (!targets.isEmpty()) {
                for (const TcpTarget &target : targets)
                    appendSuggestionTo(list, target.endpoint(), target.endpoint());
                return true;
            }
        }
        if (kind == Endpoint::MqttTopic) {
            const QString key = m_purpose == Purpose::CommandTarget ? QStringLiteral("defaultPublish")
                                                                    : QStringLiteral("defaultSubscribe");
            const QString topicText = propertyTextOrDefault(properties, WidgetType::MqttConfigCard, key).trimmed();
            const QStringList topics
                = m_purpose == Purpose::CommandTarget ? QStringList{topicText} : Mqtt::topics(topicText);
            for (const QString &topic : topics) {
                if (!topic.isEmpty() && !topic.contains(u'#') && !topic.contains(u'+'))
                    appendSuggestionTo(list, topic, topic);
            }
        } else if (type == WidgetType::UdpConfigCard) {
            const QString host = CommandEncoder::prop(properties, QStringLiteral("defaultHost"),
                                                      QStringLiteral("127.0.0.1"));
            const qint64 port
                = CommandEncoder::integerProp(properties, QStringLiteral("defaultPort"), 8080).value_or(0);
            QHostAddress address;
            // A port beyond 16 bits is no port at all: wrapping it would suggest another peer.
            if (port > 0 && port <= 65535 && address.setAddress(host)) {
                const QString endpoint = networkEndpoint(address.toString(), quint16(port));
                appendSuggestionTo(list, endpoint, endpoint);
            }
        }
        addSeen(id, type);
        return true;
    });
    return list;
}

void ConnectionSourceEdit::appendSuggestionTo(QList<Suggestion> &list, const QString &value, QString label)
{
    if (label.isEmpty())
        label = value;
    const Suggestion suggestion{value, label};
    if (!list.contains(suggestion))
        list.append(suggestion);
}

} // namespace tmsl

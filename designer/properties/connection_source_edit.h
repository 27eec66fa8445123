#pragma once

// The chooser of the connection card that a binding, a chart curve, a data point, a receiving
// widget or a command uses, with the endpoint (sub-channel) editor bound beside it.

#include "core/protocol/data_route.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

namespace tmsl {

class DesignScene;
class Project;

// The widget tree the property rows read: the scene's widgets when there is a scene, else the
// project's "widgets", else an empty array.
QJsonArray currentWidgets(const Project *project, const DesignScene *scene);
// The same with the scene's revision of the tree (DesignScene::widgetsJson) in revision, or 0
// when the tree is not the scene's and so has no revision.
QJsonArray currentWidgets(const Project *project, const DesignScene *scene, quint64 *revision);

// "host:port", the host in square brackets when it holds a colon (IPv6).
QString networkEndpoint(const QString &host, quint16 port);

// A combo box of the cards that can carry a route filter, headed by the automatic or all-matching
// entry. Its entries carry what the owner stores as data: "" (automatic), "@all" or a card id.
class ConnectionSourceEdit : public LumoraQt::ComboBox {
    Q_OBJECT
public:
    enum class Purpose : qint32 { Binding = 0, PointSource = 1, CommandTarget = 2, ReceiveSource = 3 };
    // The kind of sub-channel a card takes.
    enum class Endpoint : qint32 { None = 0, NetworkPeer = 1, MqttTopic = 2, CanSubChannel = 3, Mixed = 4 };

    // A suggestion for the endpoint editor: what the editor receives, and what the menu shows.
    struct Suggestion {
        QString value;
        QString label;

        friend bool operator==(const Suggestion &, const Suggestion &) = default;
    };

    explicit ConnectionSourceEdit(QWidget *parent, Purpose purpose);

    Purpose purpose() const { return m_purpose; }

    // Refills the entries; a call whose filter equals the held one returns before touching
    // anything, since the form's visibility pass calls this on every refresh. Never emits a
    // change signal. project and scene are borrowed and may be null.
    void setSources(const Project *project, const DesignScene *scene, const RouteFilter &filter,
                    const QString &currentId);

    Endpoint endpointKind() const;
    bool supportsEndpoint() const { return endpointKind() != Endpoint::None; }
    // Whether the endpoint row is worth showing for the current selection.
    bool offersEndpoint() const;
    // The automatic entry is selected although several connections match.
    bool ambiguous() const;
    QString endpointPlaceholder() const;
    // Translated; empty when there is nothing to say.
    QString selectionProblem() const;

    // Gives the editor a trailing button that opens the sub-channel menu. The editor is held
    // weakly; binding the same editor again does nothing.
    void bindEndpointEditor(LumoraQt::LineEdit *lineEdit);
    LumoraQt::LineEdit *endpointEditor() const { return m_endpointEditor; }
    // The candidates for the current selection, without repeated pairs.
    QList<Suggestion> endpointSuggestions() const;

    int matchCount() const { return m_matchCount; }
    // The filter of the last fill; none before the first.
    std::optional<RouteFilter> routeFilter() const { return m_filter; }
    // The current id that the last fill did not list, else empty.
    QString unavailableId() const { return m_unavailableId; }

    // The combining rule of kinds: None takes the other kind, equal kinds stay, else Mixed.
    static Endpoint combine(Endpoint common, Endpoint kind);

private:
    void openEndpointMenu(LumoraQt::LineEdit *lineEdit);
    bool sameFilter(const RouteFilter &filter) const;
    // Appends the pair unless an equal one is listed; an empty label shows the value.
    static void appendSuggestionTo(QList<Suggestion> &list, const QString &value, QString label);

    Purpose m_purpose;
    const Project *m_project = nullptr;
    const DesignScene *m_scene = nullptr;
    QPointer<LumoraQt::LineEdit> m_endpointEditor;
    int m_matchCount = 0;
    QString m_unavailableId;
    std::optional<RouteFilter> m_filter;
    QHash<QString, Endpoint> m_endpointKinds;
    QSet<QString> m_offeringCards;
    Endpoint m_matchingKind = Endpoint::None;
    Endpoint m_offeringKind = Endpoint::None;
};

} // namespace tmsl

#pragma once

// What becomes of the places that read fields of a receive format when that format changes (a
// template edited, a card switching templates, pasted widgets bringing templates along): which
// fields a format publishes, how the fields before and after are matched, and the walk over a
// project that migrates every reference it can and lists the places the user should check.
// Everything works on JSON values; nothing is shown.

#include "core/protocol/data_route.h"
#include "core/protocol/parser.h"
#include "designer/points/reference_impact_dialog.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>

namespace tmsl {

class Project;

// The fields a receive format offers to references. A reference stores the plain field name for a
// single HEX template and the template field key ("<encoded id>.<field>") inside a template group.
struct PublishedFields {
    struct Field {
        QString key;   // the field's template field key; empty when the format is no project template
        QString label; // "template · field", or the bare field name
    };
    QMap<QString, Field> fields;     // reference key -> field
    QHash<QString, QString> aliases; // template field key -> reference key
};

// What became of one referenced value.
struct FieldChange {
    QString key;   // the value a reference is rewritten to; empty keeps the value
    QString label; // what the review rows show for the field
    bool unavailable = false;

    friend bool operator==(const FieldChange &, const FieldChange &) = default;
};

struct FieldChanges {
    QHash<QString, FieldChange> changes; // old reference value -> its change
    bool formatChanged = false;          // the byte framing changed as well

    // Rewrites object[key] when its value has a new name and returns the text of the review row;
    // empty when the value is not affected.
    QString updateReference(QJsonObject &object, const QString &key) const;
};

// The fields of format; templateId names the project template of a single "hex" format (empty
// when the format is none). Formats other than "hex" and "hex_group", and configurations that do
// not parse, publish nothing.
PublishedFields publishedFields(const LinkParser::Format &format, const QString &templateId,
                                const QJsonObject &frameTemplates);

// Matches the fields before and after a change. explicitChanges (keyed by template field key) are
// known renames or removals that win over matching by key.
FieldChanges receiveFieldChanges(const PublishedFields &before, const PublishedFields &after,
                                 const QHash<QString, FieldChange> &explicitChanges, bool formatChanged);

struct ReferenceRouteCache;

// The context of one review. The pointers must outlive it.
struct ReceiveReferences {
    const Project *project = nullptr;                       // the project before the change
    const FieldChanges *defaultChanges = nullptr;           // of the project's default receive format
    const QHash<QString, FieldChanges> *cardChanges = nullptr; // card id -> changes, affected cards only
    QString projectParser;
    bool defaultAffected = false;

    // Reviews object[key], read through route in parseMode; may migrate it. The row text, or empty.
    QString reviewField(QJsonObject &object, const QString &key, const DataRoute &route, bool severalSources,
                        const QString &parseMode) const;
    // Reviews one receive binding object ("键值匹配", "JSON路径" and "HEX字节提取" only).
    QString reviewBinding(QJsonObject &binding, bool allowBroadcast) const;

private:
    const ReferenceRouteCache &routes() const;
    // The project's cards, read once on first use: fill the members before the first review.
    mutable std::shared_ptr<const ReferenceRouteCache> m_routes;
};

// The receive side of one widget: display binding, chart curves, data table columns.
void reviewWidgetReceive(QJsonObject &widget, QJsonObject &properties, const ReceiveReferences &refs,
                         const QSet<QString> &affectedPoints, QList<ReferenceRow> &rows);

// widgets with their references migrated; rows appended depth first. templateId and sendChanges
// review the send frames that use that send template (an empty id reviews none).
QJsonArray reviewWidgetReferences(QJsonArray widgets, const ReceiveReferences &refs,
                                  const QSet<QString> &affectedPoints, QList<ReferenceRow> &rows,
                                  const QString &templateId, const FieldChanges &sendChanges);

// The texts a review of the widget reads in its own places, its children aside: the top-level
// texts of its binding, of a chart's properties and of a data table's columns (a superset of the
// references it reviews).
void addReviewedTexts(const QJsonObject &widget, QStringView type, QSet<QString> &texts);
// addReviewedTexts of every widget and of their children at any depth.
void addReviewedTextsOfTree(const QJsonArray &widgets, QSet<QString> &texts);

// reviewWidgetReferences with no affected points and no send template, without its rows. Only a
// reference holding a value that some change renames can change, so widgets whose reviewed texts
// hold no such value come back as they are, without resolving a route.
QJsonArray reviewChangedCardReferences(const QJsonArray &widgets, const ReceiveReferences &refs);
// The same with the reviewed texts of widgets gathered already by the caller.
QJsonArray reviewChangedCardReferences(const QJsonArray &widgets, const ReceiveReferences &refs,
                                       const QSet<QString> &reviewedTexts);

// The whole project: points, the points and alarms depending on them, then the widget tree. The
// migrated points and widgets are written into project.
void reviewReferences(Project &project, const ReceiveReferences &refs, QList<ReferenceRow> &rows,
                      const QString &templateId, const FieldChanges &sendChanges);

} // namespace tmsl

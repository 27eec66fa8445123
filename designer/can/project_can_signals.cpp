/*
 * Stages an edit of a CAN card's inline signals: it compares the old signal list with the new one,
 * carries the differences into whatever in the project refers to those signals, and returns one
 * row per finding. signalChanges reduces the two lists to a map from old key to change, and
 * ReferenceEdits applies that map to bindings, curves, columns and send commands while appending
 * rows. The card's own new properties travel through the same widget walk, which therefore runs
 * even when no signal changed. reviewCanSignalEdit works on its own copy of the project and hands
 * it back once the rows are confirmed or there are none.
 */
#include "designer/can/project_can_signals.h"

#include "comm/can/can_initial_state.h"
#include "core/can/can_signal.h"
#include "core/can/can_signal_set.h"
#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_tree.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/data_route.h"
#include "core/text/translation.h"
#include "designer/can/can_sources.h"
#include "kit/dialog/message_box.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>


namespace tmsl {

namespace {

// What became of one old inline signal.
struct SignalChange {
    QString name;
    // The matched new signal's name and key when the key differs from the old one.
    QString newName;
    QString newKey;
    // With an empty newKey this flag tells two cases apart: true means the key survived with
    // another layout, false means the signal is gone. With a newKey it says whether the layout
    // changed along with the key.
    bool definitionChanged = false;

    // The text is what the reference holds now and the replacement is what is written in its
    // place: a key for bindings and columns, a plain name for assignments. The case is chosen by
    // newKey, not by the replacement.
    QString description(const QString &text, const QString &replacement) const
    {
        if (newKey.isEmpty()) {
            return definitionChanged ? translated("%1 · 信号定义已更改").arg(text)
                                     : translated("%1 · 信号已移除，需核对").arg(text);
        }
        const QString renamed = QStringLiteral("%1 → %2").arg(text, replacement);
        return definitionChanged ? translated("%1 · 信号定义已更改").arg(renamed) : renamed;
    }
};

using SignalChanges = QHash<QString, SignalChange>;

// Everything but the name, so equal layouts mean the same bits read the same way.
QString stagingLayoutText(const InlineSignal &inlineSignal)
{
    InlineSignal anonymous = inlineSignal;
    anonymous.signal.name = QStringLiteral("_");
    return formatInlineSignal(anonymous);
}

// Old signals in text order (each key once, where it first stood; a later line of the same key
// wins its definition), so the outcome never depends on hash order.
struct KeyedSignals {
    QStringList order;
    QHash<QString, InlineSignal> byKey;

    explicit KeyedSignals(const QList<InlineSignal> &list)
    {
        for (const InlineSignal &inlineSignal : list) {
            const QString key = inlineSignalKey(inlineSignal.id, inlineSignal.signal.name);
            // For lines with keys A, B, A the order stays A, B, while byKey ends up holding the
            // third line under A.
            if (!byKey.contains(key))
                order << key;
            byKey.insert(key, inlineSignal);
        }
    }
};

// Matches old to new signals: the same key, else the key change the dialog recorded, else a layout
// that only this old signal lost and only one new signal gained.
SignalChanges signalChanges(const QList<InlineSignal> &oldList, const QList<InlineSignal> &newList,
                            const QHash<QString, QString> &keyChanges)
{
    const KeyedSignals olds(oldList);
    const KeyedSignals news(newList);
    // New keys already claimed by a recorded change are kept out of the layout candidates, so the
    // guess by layout cannot give the same new signal to a second old one.
    QSet<QString> targets;
    for (const QString &target : keyChanges)
        targets.insert(target);

    QHash<QString, QStringList> added;
    for (const QString &key : news.order) {
        if (!olds.byKey.contains(key) && !targets.contains(key))
            added[stagingLayoutText(news.byKey.value(key))] << key;
    }
    QHash<QString, QStringList> removed;
    for (const QString &key : olds.order) {
        if (!news.byKey.contains(key) && !keyChanges.contains(key))
            removed[stagingLayoutText(olds.byKey.value(key))] << key;
    }

    SignalChanges changes;
    for (const QString &key : olds.order) {
        // The hash is const, so operator[] returns a copy rather than inserting, and binding it to
        // a const reference keeps that copy alive for this pass of the loop.
        const InlineSignal &old = olds.byKey[key];
        const QString oldLayout = stagingLayoutText(old);
        // A key without a recorded change maps to itself, so the one lookup below covers both the
        // unchanged key and the recorded change.
        const QString target = keyChanges.value(key, key);
        QString match;
        if (news.byKey.contains(target)) {
            match = target;
        } else {
            // Only the signal itself may have lost this layout: with a recorded key change that
            // went nowhere, another removed signal of the same layout must not lend it a match.
            const QStringList lost = removed.value(oldLayout);
            const QStringList gained = added.value(oldLayout);
            // If only A lost a layout and only C gained it, A becomes C. If A and B both lost it,
            // lost is {A, B}, the test fails for each of them, and both are reported as removed
            // rather than paired by chance.
            if (lost == QStringList{key} && gained.size() == 1)
                match = gained.first();
        }
        if (match.isEmpty()) {
            changes.insert(key, SignalChange{old.signal.name, QString(), QString(), false});
            continue;
        }
        const InlineSignal &matched = news.byKey[match];
        const bool definitionChanged = oldLayout != stagingLayoutText(matched);
        // A signal with the same key and the same layout gets no entry. An empty result therefore
        // means that no reference needs attention, and the callers test for that to skip work.
        if (match != key)
            changes.insert(key, SignalChange{old.signal.name, matched.signal.name, match, definitionChanged});
        else if (definitionChanged)
            changes.insert(key, SignalChange{old.signal.name, QString(), QString(), true});
    }
    return changes;
}

DataRoute sourceRoute(const QJsonObject &object)
{
    return DataRoute{object.value(QLatin1String("sourceCardId")).toString(),
                     object.value(QLatin1String("sourceEndpoint")).toString()};
}

QString stagingText(const QJsonValue &value)
{
    // Identifiers and keys may be stored as JSON numbers. Seventeen significant digits are enough
    // to tell any two doubles apart, and whole numbers of that length stay free of an exponent:
    // 291 gives "291". A value that is neither number nor string gives an empty text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

// A signal name written as an assignment: the name, optional blanks, "=".
const QRegularExpression &assignmentPattern()
{
    // A name counts only at the start of the text or after a comma, semicolon or line break.
    // "speed = 3, mode=1" yields speed and mode, while "a b=1" yields nothing, because b follows a
    // blank and a is not followed by "=". Being static, the pattern is compiled once.
    static const QRegularExpression pattern(QStringLiteral(R"((?:^|[,;\n])\s*([A-Za-z_][A-Za-z0-9_]*)\s*=)"));
    return pattern;
}

// One staging run's view of the project and what the edit changed; collects the rows.
class ReferenceEdits {
public:
    ReferenceEdits(const Project &project, const QString &cardId, const CanSignalSet *oldSignals,
                   const SignalChanges &changes, const QSet<QString> &dbcSignalNames, QList<ReferenceRow> &rows)
        : m_project(project), m_cardId(cardId), m_oldSignals(oldSignals), m_changes(changes),
          m_dbcSignalNames(dbcSignalNames), m_rows(rows)
    {
        // Bindings may hold a bare name instead of a key, so the changes are also indexed by old
        // name. One name can stand under several identifiers, hence a list. The index is built
        // here once, so the changes must be complete before this object is made.
        for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it)
            m_keysByName[it->name] << it.key();
    }

    // 0: the route does not reach the card; 1: only the card; 2: the card among others.
    int scope(const DataRoute &route, RouteTransport transport)
    {
        const bool endpointGiven = !route.endpoint.isEmpty();
        // The card types never change during a run, so one listing per kind of route serves all.
        const int slot = int(transport) * 2 + (endpointGiven ? 1 : 0);
        // The slot number packs the transport and whether an endpoint is given, so transport value
        // 1 uses slots 2 and 3. The listing depends on nothing else from the route; the endpoint's
        // own text is not compared.
        auto listed = m_connections.find(slot);
        if (listed == m_connections.end())
            listed = m_connections.insert(slot, routeConnections(m_project.widgets, RouteFilter{transport, 1, 3, false},
                                                                 endpointGiven, m_project.parserType()));
        const QList<QPair<QString, QString>> &connections = *listed;
        const bool everyLink = route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast;
        int selected = 0;
        bool reachesCard = false;
        // Connections are counted as pairs. With the pairs (A, x) and (B, y) and this card being
        // A, an empty link selects both and gives 2, link A gives 1, and link B gives 0.
        for (const QPair<QString, QString> &connection : connections) {
            if (!everyLink && connection.first != route.linkId)
                continue;
            ++selected;
            reachesCard = reachesCard || connection.first == m_cardId;
        }
        if (!reachesCard)
            return 0;
        return selected == 1 ? 1 : 2;
    }

    // The change text of the signal reference object[key]; a reference that can be located
    // without doubt gets the new key.
    QString reviewField(QJsonObject &object, const QString &key, const DataRoute &route, RouteTransport transport)
    {
        // An empty return means there is nothing to report. A text alone does not mean the object
        // was changed: ambiguous references and those to removed or redefined signals are reported
        // but left as stored.
        if (m_changes.isEmpty())
            return QString();
        const QString text = stagingText(object.value(key));
        if (text.isEmpty())
            return QString();
        // The text is tried as a full key first and as a bare name only when no changed key equals
        // it. The route is resolved after both lookups, so texts that name no changed signal cost
        // no listing of connections.
        auto found = m_changes.constFind(text);
        const bool bareName = found == m_changes.cend();
        const QStringList sameName = bareName ? m_keysByName.value(text) : QStringList();
        if (bareName && sameName.isEmpty())
            return QString();
        const int reach = scope(route, transport);
        if (reach == 0)
            return QString();
        if (reach == 2)
            return translated("%1 · 多连接，需核对").arg(text);
        // A bare name carries no identifier, so it could equally mean the database's signal, which
        // this edit does not touch. A full key skips this test.
        if (bareName && m_dbcSignalNames.contains(text))
            return translated("%1 · 存在同名 DBC 信号，需核对").arg(text);
        // The same name changed on several identifiers: which one is meant cannot be told.
        if (bareName && sameName.size() > 1)
            return translated("%1 · 多个同名信号，需核对").arg(text);
        // The iterator is dereferenced only when the key lookup succeeded; otherwise the tests
        // above have left exactly one key under this name.
        const SignalChange &change = bareName ? m_changes[sameName.first()] : *found;
        // A signal that was removed, or that kept its key with another layout, has no new key. Its
        // reference stays as it is and just gets a row.
        if (!change.newKey.isEmpty())
            object.insert(key, change.newKey);
        return change.description(text, change.newKey);
    }

    QString reviewBinding(QJsonObject &binding)
    {
        QString mode = binding.value(QLatin1String("parseMode")).toString();
        // A binding without a parse mode is treated as key-value matching. An empty object thus
        // goes on to look for "key", finds no text and reports nothing.
        if (mode.isEmpty())
            mode = QStringLiteral("键值匹配");
        const DataRoute route = sourceRoute(binding);
        if (mode == u"键值匹配")
            return reviewField(binding, QStringLiteral("key"), route, RouteTransport::Messages);
        if (mode == u"CAN 信号名称")
            return reviewField(binding, QStringLiteral("key"), route, RouteTransport::Can);
        if (mode != u"JSON路径")
            return QString();
        const QString path = stagingText(binding.value(QLatin1String("jsonPath")));
        // A path with a dot reaches into nested data and is not a plain signal key, so it is
        // neither rewritten nor reported.
        if (path.contains(u'.'))
            return QString();
        const QString change = reviewField(binding, QStringLiteral("jsonPath"), route, RouteTransport::Messages);
        const QString rewritten = stagingText(binding.value(QLatin1String("jsonPath")));
        // reviewField edits the binding in place, so a rewrite shows as a difference from the path
        // read before. The new key then moves to "key" and the path is emptied; a path that was
        // merely reported keeps its mode.
        if (rewritten != path) {
            // A path naming a key is a key-value binding; keep it readable as one.
            binding.insert(QStringLiteral("parseMode"), QStringLiteral("键值匹配"));
            binding.insert(QStringLiteral("key"), rewritten);
            binding.insert(QStringLiteral("jsonPath"), QString());
        }
        return change;
    }

    // Goes through the tree parent first, which sets the row order, and returns the updated array.
    // m_cardPlaced lives in the object rather than in a parameter so that the first widget with
    // the card's id claims the new properties across all levels of the recursion.
    QJsonArray reviewWidgets(QJsonArray widgets, const QJsonObject &cardProperties, int depth = 0)
    {
        for (qsizetype i = 0; i < widgets.size(); ++i) {
            const QJsonObject widget = widgets.at(i).toObject();
            QJsonObject updated = widget;
            const QJsonObject stored = widget.value(QLatin1String("properties")).toObject();
            // Only the card the edit was staged on: a later widget that happens to share its id
            // keeps its own properties.
            const bool isCard = !m_cardPlaced && widget.value(QLatin1String("id")).toString() == m_cardId;
            m_cardPlaced = m_cardPlaced || isCard;
            QJsonObject properties = isCard ? cardProperties : stored;
            // Without changes the walk still goes on, because it is what puts the card's new
            // properties in place.
            if (!m_changes.isEmpty())
                reviewWidget(updated, properties);
            if (properties != stored)
                updated.insert(QStringLiteral("properties"), properties);
            // Children at or below the depth limit are kept as stored and are not searched, which
            // bounds the recursion for deeply nested projects.
            if (updated.value(QLatin1String("children")).isArray() && depth + 1 < kMaxWidgetDepth) {
                const QJsonArray children = updated.value(QLatin1String("children")).toArray();
                const QJsonArray reviewed = reviewWidgets(children, cardProperties, depth + 1);
                if (reviewed != children)
                    updated.insert(QStringLiteral("children"), reviewed);
            }
            if (updated != widget)
                widgets.replace(i, updated);
        }
        return widgets;
    }

private:
    // Whether a stored text names a changed key or the name of a changed signal.
    bool mayReference(const QJsonValue &value) const
    {
        // A cheap filter before a curve's binding is assembled. It ignores routes and ambiguity,
        // which reviewField settles afterwards.
        if (!value.isString())
            return false;
        const QString text = value.toString();
        return m_changes.contains(text) || m_keysByName.contains(text);
    }

    void addRow(const char *category, const QString &reference, const QString &change)
    {
        m_rows << ReferenceRow{translated(category), reference, change};
    }

    void reviewWidget(QJsonObject &widget, QJsonObject &properties)
    {
        const QString type = widget.value(QLatin1String("type")).toString();
        // Labels are only needed for rows, which few widgets get.
        const auto label = [&widget] { return widgetLabel(widget); };
        if (widget.value(QLatin1String("binding")).isObject()) {
            QJsonObject binding = widget.value(QLatin1String("binding")).toObject();
            const QString change = reviewBinding(binding);
            if (!change.isEmpty()) {
                addRow("显示控件", label(), change);
                widget.insert(QStringLiteral("binding"), binding);
            }
        }
        reviewCurves(type, label, properties);
        if (type == u"DataTable")
            reviewColumns(label, properties);
        reviewSend(type, label, properties);
    }

    template<typename Label>
    void reviewCurves(const QString &type, const Label &label, QJsonObject &properties)
    {
        const int slots = chartCurveSlots(type);
        const char *category = type == u"DigitalTimingChart" ? "数字时序图" : "实时曲线";
        for (int curve = 0; curve < slots; ++curve) {
            // Only the key or the path can name a signal; most curves name none that changed.
            const QString prefix = QStringLiteral("_curve_%1_").arg(curve);
            if (!mayReference(properties.value(prefix + QLatin1String("key")))
                && !mayReference(properties.value(prefix + QLatin1String("jsonPath"))))
                continue;
            // A curve's binding is spread over flat properties, so it is gathered into an object
            // that reviewBinding can work on like any other.
            const QJsonObject before = chartCurveBinding(properties, curve);
            QJsonObject binding = before;
            const QString change = reviewBinding(binding);
            if (change.isEmpty())
                continue;
            // These are the members reviewBinding can alter. Each one that differs goes back under
            // the curve's prefix, so for curve 2 the key returns to "_curve_2_key"; equal ones are
            // not written, which avoids adding properties the chart did not have.
            for (const char *member : {"key", "parseMode", "jsonPath"}) {
                const QString name = QString::fromLatin1(member);
                if (binding.value(name) != before.value(name))
                    properties.insert(prefix + name, binding.value(name));
            }
            addRow(category, QStringLiteral("%1 · %2").arg(label(), chartCurveName(properties, curve)), change);
        }
    }

    template<typename Label>
    void reviewColumns(const Label &label, QJsonObject &properties)
    {
        if (properties.value(QLatin1String("recordSource")).toString() == u"points")
            return;
        // The columns hold no route of their own here; the table's source applies to all of them.
        const DataRoute route = sourceRoute(properties);
        QJsonArray columns = properties.value(QLatin1String("recordColumns")).toArray();
        bool changed = false;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (!columns.at(i).isObject())
                continue;
            QJsonObject column = columns.at(i).toObject();
            const QString change = reviewField(column, QStringLiteral("field"), route, RouteTransport::Messages);
            if (change.isEmpty())
                continue;
            // A row is added for every finding, but the column is replaced only when its field was
            // rewritten. A reference through several connections, for instance, gets a row and
            // keeps its text.
            if (column != columns.at(i).toObject()) {
                columns.replace(i, column);
                changed = true;
            }
            addRow("数据表格", label(), change);
        }
        if (changed)
            properties.insert(QStringLiteral("recordColumns"), columns);
    }

    // A CAN send's commands and options: signal names written as assignments follow their
    // signal's new name; separators and values stay as typed.
    template<typename Label>
    void reviewSend(const QString &type, const Label &label, QJsonObject &properties)
    {
        if (!m_oldSignals || CommandEncoder::sendRouteFilter(properties, type).transport != RouteTransport::Can)
            return;
        const DataRoute route{stagingText(properties.value(QLatin1String("commandTargetId"))),
                              stagingText(properties.value(QLatin1String("commandEndpoint")))};
        // The identifier is looked up in the old set because the stored commands were written
        // against it; the edited set may no longer know it.
        const std::optional<CanSignalSet::Target> target =
            m_oldSignals->target(stagingText(properties.value(QLatin1String("canId"))));
        if (!target || !target->hasSignals)
            return;
        const int reach = scope(route, RouteTransport::Can);
        if (reach == 0)
            return;
        // Findings from all commands and options of the widget are collected here and joined into
        // one row. Duplicates are dropped later, so a signal used alike in the on and off commands
        // is named once.
        QStringList texts;
        for (const char *name : {"commandTemplate", "command", "onCommand", "offCommand"}) {
            const QString key = QString::fromLatin1(name);
            if (!properties.contains(key))
                continue;
            const QString before = stagingText(properties.value(key));
            const QString after = rewriteAssignments(before, target->definitionId, reach, texts);
            if (after != before)
                properties.insert(key, after);
        }
        QJsonArray options = properties.value(QLatin1String("options")).toArray();
        bool optionsChanged = false;
        for (qsizetype i = 0; i < options.size(); ++i) {
            if (!options.at(i).isObject())
                continue;
            QJsonObject option = options.at(i).toObject();
            const QString value = stagingText(option.value(QLatin1String("value")));
            // An option with a blank value is read through its label, and a rewritten text is
            // stored as the value while the label stays as shown. A label "ab=1" with no value,
            // after ab became speed, gives the value "speed=1".
            const QString before =
                value.trimmed().isEmpty() ? stagingText(option.value(QLatin1String("label"))) : value;
            const QString after = rewriteAssignments(before, target->definitionId, reach, texts);
            if (after != before) {
                option.insert(QStringLiteral("value"), after);
                options.replace(i, option);
                optionsChanged = true;
            }
        }
        if (optionsChanged)
            properties.insert(QStringLiteral("options"), options);
        if (!texts.isEmpty()) {
            texts.removeDuplicates();
            addRow("发送控件", label(), texts.join(QStringLiteral(" · ")));
        }
    }

    QString rewriteAssignments(const QString &text, const CanId &identifier, int reach, QStringList &texts) const
    {
        QString result = text;
        // Match positions refer to the original text, while replacements change the length of the
        // result. In "ab=1,cd=2" with ab becoming speed, the shift grows by 3, so cd, matched at
        // 5, is replaced at 8.
        qsizetype shift = 0;
        QRegularExpressionMatchIterator matches = assignmentPattern().globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QString name = match.captured(1);
            // An assignment holds just a name; the command's identifier completes it to a key, so
            // a signal of the same name on another identifier is not mistaken for this one.
            const auto found = m_changes.constFind(inlineSignalKey(identifier, name));
            if (found == m_changes.cend())
                continue;
            if (reach == 2) {
                texts << translated("%1 · 多连接，需核对").arg(found->name);
                continue;
            }
            texts << found->description(name, found->newName);
            // Without a new name the signal was removed or redefined under its old key: it has
            // been noted for the row and the text stays as typed.
            if (found->newName.isEmpty())
                continue;
            result.replace(match.capturedStart(1) + shift, name.size(), found->newName);
            shift += found->newName.size() - name.size();
        }
        return result;
    }

    const Project &m_project;
    QString m_cardId;
    // Null when the old text did not build; sends are then skipped. The pointer and the references
    // here belong to the caller and must outlive this object.
    const CanSignalSet *m_oldSignals = nullptr;
    const SignalChanges &m_changes;
    const QSet<QString> &m_dbcSignalNames;
    QList<ReferenceRow> &m_rows;
    QHash<QString, QStringList> m_keysByName;
    // Connection listings by slot, filled on first use and valid for one staging run.
    QHash<int, QList<QPair<QString, QString>>> m_connections;
    bool m_cardPlaced = false;
};

QSet<QString> dbcSignalNames(const CanDatabasePtr &database)
{
    QSet<QString> names;
    if (!database)
        return names;
    // Names from all messages go into one set, since a bare name in a reference does not say which
    // message it belongs to.
    for (const CanMessageDef &message : database->messages)
        for (const CanSignalDef &signal : message.signalDefs)
            names.insert(signal.name);
    return names;
}

} // namespace

QList<ReferenceRow> stageCanSignalEdit(Project &project, const QString &cardId, const CanSignalEdit &edit,
                                       QString *error)
{
    // The project is written to only after the card was found and the new text built, so both
    // error returns leave it untouched.
    QJsonObject card;
    bool found = false;
    visitWidgets(project.widgets, [&](const QJsonObject &widget) {
        if (widget.value(QLatin1String("id")).toString() != cardId)
            return true;
        card = widget;
        found = true;
        return false;
    });
    // The empty id needs its own test: a widget without an id reads as an empty string and would
    // match it.
    if (!found || cardId.isEmpty()) {
        if (error)
            *error = translated("找不到连接卡 %1").arg(cardId);
        return {};
    }

    QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    const QString oldText = stagingText(properties.value(QLatin1String("canSignals")));
    const CanDatabasePtr database =
        designerCanDatabase(&project, stagingText(properties.value(QLatin1String("dbcFile"))), nullptr);
    // An old text that does not build is no error. The changes then stay empty, and the new text
    // is stored without following any references.
    const std::optional<CanSignalSet> oldSet = CanSignalSet::build(database, oldText);
    QString buildError;
    const std::optional<CanSignalSet> newSet = CanSignalSet::build(database, edit.inlineSignals, &buildError);
    if (!newSet) {
        if (error)
            *error = buildError;
        return {};
    }

    SignalChanges changes;
    if (oldSet) {
        const std::optional<QList<InlineSignal>> oldList = parseInlineSignals(oldText);
        const std::optional<QList<InlineSignal>> newList = parseInlineSignals(edit.inlineSignals);
        if (oldList && newList)
            changes = signalChanges(*oldList, *newList, edit.keyChanges);
    }
    // This changes the local properties; they reach the project through the widget walk at the
    // end. The old text had to be read before this point.
    properties.insert(QStringLiteral("canSignals"), edit.inlineSignals);

    QList<ReferenceRow> rows;
    QSet<QString> dbcNames;
    if (!changes.isEmpty())
        dbcNames = dbcSignalNames(database);
    ReferenceEdits edits(project, cardId, oldSet ? &*oldSet : nullptr, changes, dbcNames, rows);

    if (!changes.isEmpty()) {
        // Maps each changed old key to the name its signal now goes by. A removed or redefined
        // signal has no new name and keeps its old one.
        QHash<QString, QString> renames;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            renames.insert(it.key(), it->newName.isEmpty() ? it->name : it->newName);
        // Dereferencing oldSet needs no test here, since changes are computed only when it holds a
        // value.
        const std::optional<QString> migrated = CanInitialState::migrateSignalMapping(
            *oldSet, *newSet, stagingText(properties.value(QLatin1String("canTxInitialState"))), renames);
        if (migrated) {
            properties.insert(QStringLiteral("canTxInitialState"), *migrated);
            QString mappingError;
            // The migrated state is stored even when it does not build with the new signals. The
            // reason then becomes the text of the card's row, so the user sees it before
            // confirming.
            const bool builds = CanInitialState::build(*newSet, *migrated, &mappingError).has_value();
            rows << ReferenceRow{translated("连接卡"), widgetLabel(card),
                                 builds ? translated("发送初值保留原配对") : mappingError};
        }

        // Data points come before the widgets so that their rows follow the card's and precede
        // those of the widgets.
        const QJsonArray points = project.logic.value(QLatin1String("points")).toArray();
        QJsonArray reviewed = points;
        for (qsizetype i = 0; i < reviewed.size(); ++i) {
            QJsonObject point = reviewed.at(i).toObject();
            QJsonObject binding = point.value(QLatin1String("binding")).toObject();
            const QString change = edits.reviewBinding(binding);
            if (change.isEmpty())
                continue;
            point.insert(QStringLiteral("binding"), binding);
            reviewed.replace(i, point);
            rows << ReferenceRow{translated("数据点"), stagingText(point.value(QLatin1String("name"))), change};
        }
        if (reviewed != points)
            project.logic.insert(QStringLiteral("points"), reviewed);
    }

    // The array is passed by value, so the walk edits its own copy while scope goes on reading the
    // project's old widgets for its connection listings. The project gets the result once the walk
    // is done.
    project.widgets = edits.reviewWidgets(project.widgets, properties);
    return rows;
}

CanStagingFailureNotice &canStagingFailureNotice()
{
    // Created on the first call and returned by reference, so assigning to the result replaces the
    // notice for later failures.
    static CanStagingFailureNotice notice = [](QWidget *dialog, const QString &message) {
        LumoraQt::MessageBox box(translated("无法保存 CAN 信号"), message, dialog);
        box.setObjectName(QStringLiteral("canSignalStagingFailure"));
        box.hideCancelButton();
        box.exec();
    };
    return notice;
}

std::optional<Project> reviewCanSignalEdit(Project copy, const QString &cardId, const CanSignalEdit &edit,
                                           QWidget *dialog)
{
    // Failure is told by the error text, not by the rows: an empty list is also what a successful
    // edit without affected references gives.
    QString error;
    const QList<ReferenceRow> rows = stageCanSignalEdit(copy, cardId, edit, &error);
    if (!error.isEmpty()) {
        // The notice may have been replaced by an empty function, and calling that would throw.
        if (canStagingFailureNotice())
            canStagingFailureNotice()(dialog, error);
        return std::nullopt;
    }
    // Without rows no question is asked. On refusal the staged copy is dropped, and since it was
    // taken by value the caller's project is as before.
    if (!rows.isEmpty()
        && !confirmReferences(dialog, translated("CAN 信号变更影响范围"), translated("确认后会更新可唯一定位的引用。"),
                              rows, translated("继续保存"), translated("返回编辑"), QStringLiteral("canSignalImpact")))
        return std::nullopt;
    return copy;
}

} // namespace tmsl

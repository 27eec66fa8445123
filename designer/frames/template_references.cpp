#include "designer/frames/template_references.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/widget_tree.h"
#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/encoder/input_ids.h"
#include "core/expression/expression.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/protocol/frame_templates.h"
#include "core/text/translation.h"

#include <QJsonValue>
#include <QStringList>

namespace tmsl {

// The connection cards of the project under review, walked once: every reference of a review
// resolves against the same tree.
struct ReferenceRouteCache {
    ReferenceRouteCache(const QJsonArray &widgets, const QString &parser)
        : resolver(widgets, parser)
    {
        visitWidgets(widgets, [&](const QJsonObject &widget) {
            if (isConnectionCard(widget.value(QLatin1String("type")).toString()))
                cards.append(RouteCard(widget, parser));
            return true;
        });
    }

    QStringList candidates(const RouteFilter &filter, bool endpointGiven) const
    {
        QStringList ids;
        for (const RouteCard &card : cards) {
            if (!card.id.isEmpty() && card.supports(filter, endpointGiven))
                ids.append(card.id);
        }
        return ids;
    }

    RouteResolver resolver;
    QList<RouteCard> cards;
};

namespace {

const QString kKeyMatch = QStringLiteral("键值匹配");
const QString kJsonPathMode = QStringLiteral("JSON路径");
const QString kHexBytes = QStringLiteral("HEX字节提取");
const QString kPointMode = QStringLiteral("工程数据点");

RouteTransport reviewTransport(const QString &parseMode)
{
    if (parseMode == QLatin1String("CAN信号") || parseMode == QLatin1String("CAN 信号名称"))
        return RouteTransport::Can;
    if (parseMode == QLatin1String("S7"))
        return RouteTransport::S7;
    if (parseMode == QLatin1String("Modbus"))
        return RouteTransport::Modbus;
    if (parseMode == kHexBytes)
        return RouteTransport::Bytes;
    return RouteTransport::Messages;
}

QString severalSourcesText(const QString &value)
{
    return translated("读取字段 %1 · 多来源，需核对").arg(value);
}

} // namespace

const ReferenceRouteCache &ReceiveReferences::routes() const
{
    if (!m_routes)
        m_routes = std::make_shared<const ReferenceRouteCache>(project ? project->widgets : QJsonArray(), projectParser);
    return *m_routes;
}

QString ReceiveReferences::reviewField(QJsonObject &object, const QString &key, const DataRoute &route,
                                       bool severalSources, const QString &parseMode) const
{
    const QString value = object.value(key).toString();
    if (value.isEmpty() && parseMode != kHexBytes)
        return QString();
    const bool byName = parseMode == kKeyMatch || (parseMode == kJsonPathMode && !value.contains(u'.'));
    RouteFilter filter;
    filter.transport = reviewTransport(parseMode);

    const FieldChanges *changes = nullptr;
    if (!severalSources) {
        const auto resolved = routes().resolver.resolve(filter, route, RoutePurpose::DataPoint, nullptr,
                                                        ModbusParserChoice::Configured);
        if (!resolved)
            return QString();
        if (!resolved->linkId.isEmpty()) {
            const auto it = cardChanges ? cardChanges->constFind(resolved->linkId) : QHash<QString, FieldChanges>::const_iterator();
            if (!cardChanges || it == cardChanges->cend())
                return QString();
            changes = &*it;
        } else if (defaultAffected && defaultChanges) {
            changes = defaultChanges;
        } else {
            return QString();
        }
    } else {
        const QStringList candidates = routes().candidates(filter, !route.endpoint.isEmpty());
        if (candidates.isEmpty())
            return QString();
        qsizetype taking = 0;
        for (const QString &cardId : candidates) {
            const auto it = cardChanges ? cardChanges->constFind(cardId) : QHash<QString, FieldChanges>::const_iterator();
            if (!cardChanges || it == cardChanges->cend())
                continue;
            if (!it->formatChanged && !(byName && it->changes.contains(value)))
                continue;
            if (byName && changes && changes->changes.value(value) != it->changes.value(value))
                return severalSourcesText(value);
            changes = &*it;
            ++taking;
        }
        if (!changes)
            return QString();
        if (taking < candidates.size())
            return byName ? severalSourcesText(value) : translated("接收帧格式将变更，请核对取值");
    }

    const QString text = byName ? changes->updateReference(object, key) : QString();
    if (parseMode == kJsonPathMode && byName) {
        const QString now = object.value(key).toString();
        if (now.contains(u'.')) {
            object.insert(QStringLiteral("parseMode"), kKeyMatch);
            object.remove(key);
            object.insert(QStringLiteral("key"), now);
        }
    }
    if (!text.isEmpty())
        return translated("读取字段 %1").arg(text);
    if (changes->formatChanged)
        return translated("接收帧格式将变更，请核对取值");
    return QString();
}

QString ReceiveReferences::reviewBinding(QJsonObject &binding, bool allowBroadcast) const
{
    const QJsonValue modeValue = binding.value(QLatin1String("parseMode"));
    const QString mode = modeValue.isUndefined() ? kKeyMatch : modeValue.toString();
    if (mode != kKeyMatch && mode != kJsonPathMode && mode != kHexBytes)
        return QString();
    const DataRoute route{binding.value(QLatin1String("sourceCardId")).toString(),
                          binding.value(QLatin1String("sourceEndpoint")).toString()};
    const QString key = mode == kJsonPathMode ? QStringLiteral("jsonPath") : QStringLiteral("key");
    const bool severalSources = allowBroadcast && route.linkId == DataRoute::Broadcast;
    return reviewField(binding, key, route, severalSources, mode);
}

namespace {

QString reviewBindingStep(QJsonObject &binding, const ReceiveReferences &refs, const QSet<QString> &affectedPoints)
{
    if (binding.value(QLatin1String("parseMode")).toString() == kPointMode) {
        const QString point = binding.value(QLatin1String("key")).toString();
        if (affectedPoints.contains(point))
            return translated("使用数据点 %1").arg(point);
    }
    return refs.reviewBinding(binding, true);
}

// The affected names an expression reads, in the order it reads them, each once.
QStringList affectedReads(const QString &expression, const QSet<QString> &affectedPoints)
{
    QStringList names;
    for (const QString &name : Expression::references(expression)) {
        if (affectedPoints.contains(name) && !names.contains(name))
            names.append(name);
    }
    return names;
}

void reviewDataTable(const QJsonObject &widget, QJsonObject &props, const ReceiveReferences &refs,
                     const QSet<QString> &affectedPoints, QList<ReferenceRow> &rows)
{
    const QString cardId = props.value(QLatin1String("sourceCardId")).toString();
    const DataRoute route{cardId, props.value(QLatin1String("sourceEndpoint")).toString()};
    QJsonArray columns = props.value(QLatin1String("recordColumns")).toArray();
    const bool pointsMode = props.value(QLatin1String("recordSource")).toString() == QLatin1String("points");
    QStringList notes;
    const auto addNote = [&notes](const QString &note) {
        if (!notes.contains(note))
            notes.append(note);
    };
    if (pointsMode) {
        const QString trigger = props.value(QLatin1String("recordTriggerPoint")).toString();
        if (affectedPoints.contains(trigger))
            addNote(translated("使用数据点 %1").arg(trigger));
    }
    const bool severalSources = cardId.isEmpty() || cardId == DataRoute::Broadcast;
    bool changed = false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QJsonObject column = columns.at(i).toObject();
        const QString field = column.value(QLatin1String("field")).toString();
        if (pointsMode) {
            if (affectedPoints.contains(field))
                addNote(translated("使用数据点 %1").arg(field));
            continue;
        }
        if (field == QLatin1String("@time"))
            continue;
        const QString text = refs.reviewField(column, QStringLiteral("field"), route, severalSources, kKeyMatch);
        if (text.isEmpty())
            continue;
        addNote(text);
        if (column != columns.at(i).toObject()) {
            columns.replace(i, column);
            changed = true;
        }
    }
    if (!notes.isEmpty())
        rows.append({translated("数据表格"), widgetLabel(widget), notes.join(QStringLiteral(" · "))});
    if (changed)
        props.insert(QStringLiteral("recordColumns"), columns);
}

void reviewSend(const QJsonObject &widget, const QString &type, QJsonObject &props, const ReceiveReferences &refs,
                const QSet<QString> &affectedPoints, QList<ReferenceRow> &rows, const QString &templateId,
                const FieldChanges &sendChanges)
{
    const bool sends = widgetSendsCommands(type, props);
    QStringList notes;
    if (!templateId.isEmpty() && FrameTemplates::sendIds(props).contains(templateId)) {
        QStringList texts;
        const auto collect = [&texts](const QString &text) {
            if (!text.isEmpty() && !texts.contains(text))
                texts.append(text);
        };
        FrameTemplates::mapSendFrames(props, [&](QJsonObject &frame) {
            if (frame.value(QLatin1String("sendFrameTemplateId")).toString() != templateId)
                return;
            QJsonArray bindings = frame.value(QLatin1String("sendFrameFieldBindings")).toArray();
            bool changed = false;
            for (qsizetype i = 0; i < bindings.size(); ++i) {
                if (!bindings.at(i).isObject())
                    continue;
                QJsonObject binding = bindings.at(i).toObject();
                collect(sendChanges.updateReference(binding, QStringLiteral("field")));
                if (binding != bindings.at(i).toObject()) {
                    bindings.replace(i, binding);
                    changed = true;
                }
            }
            if (changed)
                frame.insert(QStringLiteral("sendFrameFieldBindings"), bindings);
            collect(sendChanges.updateReference(frame, QStringLiteral("sendFrameField")));
        });
        if (!texts.isEmpty()) {
            notes.append(translated("写入字段 %1").arg(texts.join(QStringLiteral(", "))));
        } else if (sends && (CommandEncoder::usesFrameSequence(props)
                             || FrameTemplates::sendSettings(refs.project ? refs.project->frameTemplates : QJsonObject(),
                                                             props))) {
            notes.append(translated("使用此发送模板"));
        }
    }
    if (sends && type == QLatin1String("PushButton")) {
        QStringList names;
        for (const QString &id : CommandEncoder::commandInputIds(props)) {
            const QString name = pointNameForInput(id);
            if (affectedPoints.contains(name) && !names.contains(name))
                names.append(name);
        }
        if (!names.isEmpty())
            notes.append(translated("使用数据点 %1").arg(names.join(QStringLiteral(", "))));
    }
    if (!notes.isEmpty())
        rows.append({translated("发送控件"), widgetLabel(widget), notes.join(QStringLiteral(" · "))});
}

} // namespace

void reviewWidgetReceive(QJsonObject &widget, QJsonObject &properties, const ReceiveReferences &refs,
                         const QSet<QString> &affectedPoints, QList<ReferenceRow> &rows)
{
    const QString type = widget.value(QLatin1String("type")).toString();
    if (const WidgetMeta *meta = WidgetRegistry::instance().find(type); meta && widgetReadsStoredBinding(*meta, properties)) {
        QJsonObject binding = widget.value(QLatin1String("binding")).toObject();
        const QString text = reviewBindingStep(binding, refs, affectedPoints);
        if (!text.isEmpty())
            rows.append({translated("显示控件"), widgetLabel(widget), text});
        if (binding != widget.value(QLatin1String("binding")).toObject())
            widget.insert(QStringLiteral("binding"), binding);
    }

    const bool timing = type == QLatin1String("DigitalTimingChart");
    if (timing || type == QLatin1String("RealtimeChart")) {
        const int curves = timing ? 32 : 8;
        for (int c = 0; c < curves; ++c) {
            const QJsonObject curve = chartCurveBinding(properties, c);
            QJsonObject reviewed = curve;
            const QString text = reviewBindingStep(reviewed, refs, affectedPoints);
            if (text.isEmpty())
                continue;
            const QString prefix = QStringLiteral("_curve_%1_").arg(c);
            const QString name = properties.value(prefix + QLatin1String("name")).toString().trimmed();
            const QString label = name.isEmpty() ? chartCurveName(properties, c) : QStringLiteral("%1 (%2)").arg(name).arg(c + 1);
            rows.append({timing ? translated("数字时序图") : translated("实时曲线"),
                         QStringLiteral("%1 · %2").arg(widgetLabel(widget), label), text});
            for (const char *suffix : {"parseMode", "key", "jsonPath"}) {
                const QString key = QLatin1String(suffix);
                if (reviewed.value(key) == curve.value(key))
                    continue;
                if (reviewed.contains(key))
                    properties.insert(prefix + key, reviewed.value(key));
                else
                    properties.remove(prefix + key);
            }
        }
    }

    if (type == QLatin1String("DataTable"))
        reviewDataTable(widget, properties, refs, affectedPoints, rows);
}

QJsonArray reviewWidgetReferences(QJsonArray widgets, const ReceiveReferences &refs,
                                  const QSet<QString> &affectedPoints, QList<ReferenceRow> &rows,
                                  const QString &templateId, const FieldChanges &sendChanges)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QJsonObject element = widgets.at(i).toObject();
        QJsonObject w = element;
        const QString type = w.value(QLatin1String("type")).toString();
        const QJsonObject original = w.value(QLatin1String("properties")).toObject();
        QJsonObject props = original;
        reviewWidgetReceive(w, props, refs, affectedPoints, rows);
        reviewSend(w, type, props, refs, affectedPoints, rows, templateId, sendChanges);
        if (props != original)
            w.insert(QStringLiteral("properties"), props);
        const QJsonArray children = w.value(QLatin1String("children")).toArray();
        if (!children.isEmpty()) {
            const QJsonArray reviewed = reviewWidgetReferences(children, refs, affectedPoints, rows, templateId, sendChanges);
            if (reviewed != children)
                w.insert(QStringLiteral("children"), reviewed);
        }
        if (w != element)
            widgets.replace(i, w);
    }
    return widgets;
}

namespace {

// The reference values that a review through refs may rewrite: those a change gives a new name.
QSet<QString> renamedValues(const ReceiveReferences &refs)
{
    QSet<QString> values;
    const auto add = [&values](const FieldChanges &changes) {
        for (auto it = changes.changes.cbegin(); it != changes.changes.cend(); ++it) {
            if (!it->key.isEmpty())
                values.insert(it.key());
        }
    };
    if (refs.cardChanges) {
        for (const FieldChanges &changes : *refs.cardChanges)
            add(changes);
    }
    if (refs.defaultAffected && refs.defaultChanges)
        add(*refs.defaultChanges);
    return values;
}

// The top-level texts of the object.
void addTopLevelTexts(const QJsonObject &object, QSet<QString> &texts)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it->isString())
            texts.insert(it->toString());
    }
}

} // namespace

void addReviewedTexts(const QJsonObject &widget, QStringView type, QSet<QString> &texts)
{
    addTopLevelTexts(widget.value(QLatin1String("binding")).toObject(), texts);
    if (type == u"RealtimeChart" || type == u"DigitalTimingChart") {
        addTopLevelTexts(widget.value(QLatin1String("properties")).toObject(), texts);
    } else if (type == u"DataTable") {
        const QJsonArray columns =
            widget.value(QLatin1String("properties")).toObject().value(QLatin1String("recordColumns")).toArray();
        for (const QJsonValue &column : columns)
            addTopLevelTexts(column.toObject(), texts);
    }
}

void addReviewedTextsOfTree(const QJsonArray &widgets, QSet<QString> &texts)
{
    QList<QJsonArray> pending{widgets};
    while (!pending.isEmpty()) {
        const QJsonArray level = pending.takeLast();
        for (const QJsonValue &element : level) {
            const QJsonObject widget = element.toObject();
            addReviewedTexts(widget, widget.value(QLatin1String("type")).toString(), texts);
            const QJsonArray children = widget.value(QLatin1String("children")).toArray();
            if (!children.isEmpty())
                pending.append(children);
        }
    }
}

QJsonArray reviewChangedCardReferences(const QJsonArray &widgets, const ReceiveReferences &refs,
                                       const QSet<QString> &reviewedTexts)
{
    const QSet<QString> renamed = renamedValues(refs);
    // An absent key reads as an empty text, which no walk over the stored texts would meet.
    if (renamed.isEmpty() || (!renamed.contains(QString()) && !renamed.intersects(reviewedTexts)))
        return widgets;
    QList<ReferenceRow> rows;
    return reviewWidgetReferences(widgets, refs, {}, rows, QString(), FieldChanges());
}

QJsonArray reviewChangedCardReferences(const QJsonArray &widgets, const ReceiveReferences &refs)
{
    QSet<QString> reviewed;
    addReviewedTextsOfTree(widgets, reviewed);
    return reviewChangedCardReferences(widgets, refs, reviewed);
}

void reviewReferences(Project &project, const ReceiveReferences &refs, QList<ReferenceRow> &rows,
                      const QString &templateId, const FieldChanges &sendChanges)
{
    // Read from the copy being kept, so that what the caller already changed there (a card's new
    // templates) survives; routes still resolve against the project before the change.
    const QJsonObject logic = project.logic;
    QSet<QString> affectedPoints;
    QJsonArray points = logic.value(QLatin1String("points")).toArray();
    bool pointsChanged = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        QJsonObject point = points.at(i).toObject();
        QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        const QString text = refs.reviewBinding(binding, false);
        if (text.isEmpty())
            continue;
        const QString name = point.value(QLatin1String("name")).toString();
        rows.append({translated("数据点"), name, text});
        affectedPoints.insert(name);
        if (binding != point.value(QLatin1String("binding")).toObject()) {
            point.insert(QStringLiteral("binding"), binding);
            points.replace(i, point);
            pointsChanged = true;
        }
    }
    if (pointsChanged)
        project.logic.insert(QStringLiteral("points"), points);

    if (!affectedPoints.isEmpty()) {
        const DataPointIndex pointIndex(logic);
        for (const QString &name : dataPointOrder(logic)) {
            const QString expression = pointIndex.find(name).value(QLatin1String("expression")).toString();
            if (expression.isEmpty())
                continue;
            const QStringList reads = affectedReads(expression, affectedPoints);
            if (reads.isEmpty())
                continue;
            affectedPoints.insert(name);
            rows.append({translated("数据点"), name, translated("依赖数据点 %1").arg(reads.join(QStringLiteral(", ")))});
        }
        for (const QJsonValue &value : logic.value(QLatin1String("alarms")).toArray()) {
            const QJsonObject alarm = value.toObject();
            const QStringList reads = affectedReads(alarm.value(QLatin1String("condition")).toString(), affectedPoints);
            if (!reads.isEmpty())
                rows.append({translated("报警"), alarm.value(QLatin1String("id")).toString(),
                             translated("依赖数据点 %1").arg(reads.join(QStringLiteral(", ")))});
        }
    }

    project.widgets = reviewWidgetReferences(project.widgets, refs, affectedPoints, rows, templateId, sendChanges);
}

} // namespace tmsl

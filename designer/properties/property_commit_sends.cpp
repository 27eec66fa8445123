// What a commit of a CAN send setting keeps consistent in the rest of the send: the frame-template
// fields that a send by signal does not use.
#include "designer/properties/property_editor.h"

#include "core/can/can_signal_set.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/protocol/data_route.h"
#include "designer/can/can_sources.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/can_preview_source.h"
#include "designer/properties/connection_source_edit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tmsl {

namespace {

// The CAN cards and sub-channels the shown widget's send reaches, with their signal sets.
QList<CanPreviewSource> commitSendCanSources(const Project *project, const QJsonArray &widgets,
                                             const QJsonObject &properties)
{
    DataRoute route;
    route.linkId = properties.value(QStringLiteral("commandTargetId")).toString();
    route.endpoint = properties.value(QStringLiteral("commandEndpoint")).toString();
    QList<CanPreviewSource> sources;
    for (const CanSignalSource &card : designerCanSources(widgets, route)) {
        CanPreviewSource source;
        source.cardId = card.cardId;
        source.channel = card.channel;
        source.transport = card.properties.value(QStringLiteral("canTransport")).toString();
        source.canFd = card.properties.value(QStringLiteral("canFd")).toBool();
        QString error;
        CanDatabasePtr database;
        const QString dbcFile = card.properties.value(QStringLiteral("dbcFile")).toString();
        if (!dbcFile.trimmed().isEmpty())
            database = designerCanDatabase(project, dbcFile, &error);
        if (error.isEmpty())
            source.signalSet =
                CanSignalSet::build(database, card.properties.value(QStringLiteral("canSignals")).toString(), &error);
        source.signalProblem = error;
        sources.append(source);
    }
    return sources;
}

// Whether every source that knows the identifier defines signals for it (and at least one knows
// it): the send then assigns signals instead of filling a raw frame.
bool commitSendsBySignal(const QList<CanPreviewSource> &sources, const QString &identifier)
{
    bool known = false;
    for (const CanPreviewSource &source : sources) {
        if (!source.signalSet)
            continue;
        const std::optional<CanSignalSet::Target> target = source.signalSet->target(identifier);
        if (!target)
            continue;
        if (!target->hasSignals || target->signals.isEmpty())
            return false;
        known = true;
    }
    return known;
}

} // namespace

void PropertyEditor::clearCanSignalSendFields()
{
    if (!item || !item->meta || !item->meta->prop(QStringLiteral("canId"))
        || item->properties.value(QStringLiteral("commandMode")).toString() != QLatin1String("CAN"))
        return;
    const QJsonObject properties = item->properties;
    if (!CommandEncoder::usesFrameFields(properties)
        && properties.value(QStringLiteral("sendFrameField")).toString().isEmpty())
        return;
    const QList<CanPreviewSource> sources = commitSendCanSources(project, currentWidgets(project, scene), properties);
    if (!commitSendsBySignal(sources, properties.value(QStringLiteral("canId")).toString()))
        return;
    if (properties.contains(QStringLiteral("sendUseTemplateFields")))
        item->setPropertyValue(QStringLiteral("sendUseTemplateFields"), false);
    if (properties.contains(QStringLiteral("sendFrameField"))) {
        item->setPropertyValue(QStringLiteral("sendFrameField"), QString());
        if (auto *edit = qobject_cast<QLineEdit *>(rows.value(QStringLiteral("sendFrameField")).second)) {
            const QSignalBlocker blocker(edit);
            edit->clear();
        }
    }
}

} // namespace tmsl

// Copy and paste of canvas widgets. A copy carries what the widgets name outside themselves (frame
// templates, enumeration tables, the folder of their relative paths); a paste merges those into
// this project and places the widgets as one undo step.

#include "studio/designer_page.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/commands/clipboard_document.h"
#include "designer/frames/template_merge.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMimeData>

#include <optional>

namespace tmsl {

namespace {

// The document held by bytes, taken from the last read when it held the same bytes: the parse is
// a pure function of the bytes and of how they came.
std::optional<QJsonObject> documentOf(const QByteArray &bytes, bool plainText, ClipboardRead &last)
{
    if (!last.filled || last.plainText != plainText || last.bytes != bytes) {
        last.document = clipboardDocument(bytes, plainText);
        last.bytes = bytes;
        last.plainText = plainText;
        last.filled = true;
    }
    return last.document;
}

// The clipboard's widget document and the bytes it was read from: the private record first, then
// plain text, which may also hold a bare widget array or a single widget.
std::optional<QJsonObject> readClipboard(QByteArray *content, ClipboardRead &last)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return std::nullopt;
    std::optional<QJsonObject> document;
    if (data->hasFormat(QLatin1String(kWidgetsMimeType))) {
        *content = data->data(QLatin1String(kWidgetsMimeType));
        document = documentOf(*content, false, last);
    }
    if (!document && data->hasText()) {
        *content = data->text().toUtf8();
        document = documentOf(*content, true, last);
    }
    return document;
}

// The entries of source under names that carried does not hold.
QJsonObject withoutKeysOf(QJsonObject source, const QJsonObject &carried)
{
    for (auto it = carried.constBegin(); it != carried.constEnd() && !source.isEmpty(); ++it)
        source.remove(it.key());
    return source;
}

// Adds what the pasted widgets name in this project but the document does not carry, so the
// fragment check sees them and they arrive as they were; the document's own entries win.
void completeDocument(QJsonObject &document, const Project &project)
{
    const QJsonArray widgets = document.value(QLatin1String(kClipboardWidgets)).toArray();

    const QLatin1String tablesKey(kClipboardEnumTables);
    const QJsonValue carriedTables = document.value(tablesKey);
    if (carriedTables.isUndefined() || carriedTables.isObject()) {
        QJsonObject tables = carriedTables.toObject();
        const QJsonObject uncarried = withoutKeysOf(project.enumTables, tables);
        // None of these names is carried, so they join the carried tables rather than the other
        // way round: a copy usually carries every table it names.
        const QJsonObject referenced = uncarried.isEmpty() ? QJsonObject() : referencedEnums(uncarried, widgets);
        for (auto it = referenced.constBegin(); it != referenced.constEnd(); ++it)
            tables.insert(it.key(), it.value());
        if (!tables.isEmpty())
            document.insert(tablesKey, tables);
    }

    // Checked against this project's receive defaults, whatever the source used.
    document.insert(QStringLiteral("serial"),
                    QJsonObject{{QStringLiteral("parser"), project.parserType()},
                                {QStringLiteral("parserConfig"), project.parserConfig()}});

    const QLatin1String templatesKey(kClipboardFrameTemplates);
    const QJsonValue carriedTemplates = document.value(templatesKey);
    if (carriedTemplates.isUndefined() || carriedTemplates.isObject()) {
        QJsonObject templates = carriedTemplates.toObject();
        const QJsonObject uncarried = withoutKeysOf(project.frameTemplates, templates);
        if (!uncarried.isEmpty())
            mergeFrameTemplateLibrary(templates, referencedFrameTemplates(uncarried, widgets));
        if (!templates.isEmpty())
            document.insert(templatesKey, templates);
    }
}

} // namespace

void DesignerPage::copy()
{
    const QJsonArray widgets = copyTemplateReferences(project, scene->selectionJson());
    if (widgets.isEmpty())
        return;
    QJsonObject document{
        {QLatin1String(kClipboardVersion), Project::formatVersion(widgets, {}, {}, {})},
        {QLatin1String(kClipboardWidgets), widgets},
        {QLatin1String(kClipboardAssetBaseDir), project.assetBaseDir()},
    };
    const QJsonObject templates = referencedFrameTemplates(project.frameTemplates, widgets);
    if (!templates.isEmpty())
        document.insert(QLatin1String(kClipboardFrameTemplates), templates);
    const QJsonObject tables = referencedEnums(project.enumTables, widgets);
    if (!tables.isEmpty())
        document.insert(QLatin1String(kClipboardEnumTables), tables);

    auto *data = new QMimeData;
    data->setData(QLatin1String(kWidgetsMimeType), QJsonDocument(document).toJson(QJsonDocument::Compact));
    // Any program may read the text; the MQTT password stays in the designer's own record.
    QJsonObject readable = document;
    readable.insert(QLatin1String(kClipboardWidgets), withoutMqttPasswords(widgets));
    data->setText(QString::fromUtf8(QJsonDocument(readable).toJson(QJsonDocument::Compact)));
    QGuiApplication::clipboard()->setMimeData(data);
}

void DesignerPage::paste()
{
    QByteArray content;
    std::optional<QJsonObject> document = readClipboard(&content, lastClipboardRead);
    Project fragment;
    QString error;
    if (document) {
        completeDocument(*document, project);
        if (!Project::fromJson(*document, &fragment, &error, DocumentScope::Pasted))
            document.reset();
    }
    if (!document || fragment.widgets.isEmpty()) {
        Q_EMIT warning(tr("剪贴板里没有可粘贴的控件"), error);
        return;
    }

    const QList<CanvasItem *> selected = scene->selectedCanvasItems();
    CanvasItem *target = nullptr;
    if (selected.size() == 1 && selected.constFirst()->meta && selected.constFirst()->meta->container)
        target = selected.constFirst();
    const QString targetId = target ? target->id : QString();
    // Pasting the same content into the same place again steps one grid further each time.
    pasteCount = content == lastPasteData && targetId == lastPasteTarget ? pasteCount + 1 : 1;
    lastPasteData = content;
    lastPasteTarget = targetId;

    const QJsonObject libraryBefore = project.frameTemplates;
    const QJsonObject tablesBefore = project.enumTables;

    const QString sourceFolder = document->value(QLatin1String(kClipboardAssetBaseDir)).toString();
    if (!sourceFolder.isEmpty() && QDir::isAbsolutePath(sourceFolder))
        fragment.widgets = rebasedAssets(fragment.widgets, QDir(sourceFolder), QDir(project.assetBaseDir()));
    fragment.widgets = importEnumReferences(fragment.widgets, fragment.enumTables, project.enumTables);
    scene->setEnumTables(project.enumTables);
    project.frameTemplates = importClipboardFrameTemplates(fragment, project.frameTemplates);

    // The scene records the step itself, with the templates and tables already in the project.
    if (scene->paste(fragment.widgets, target, pasteCount).isEmpty()) {
        project.frameTemplates = libraryBefore;
        project.enumTables = tablesBefore;
        scene->setEnumTables(project.enumTables);
    }
}

} // namespace tmsl

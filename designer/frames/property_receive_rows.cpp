// The value and frame format rows of a binding, chart curve or observing widget, the visual
// receive editor run on the owner of the format (project default, card or shared template), and
// the sample frame row with its parse preview.
#include "designer/properties/property_editor.h"
#include "designer/properties/property_rows.h"

#include "core/catalog/chart_curves.h"
#include "core/document/project.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/receive_frame_editor.h"
#include "designer/frames/receive_template_choice.h"
#include "designer/frames/template_edit.h"
#include "designer/properties/connection_source_edit.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/layout/flow_layout.h"
#include "widgets/frames/receive_preview_dialogs.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QPointer>

namespace tmsl {

// Binding and Curve targets get a field picker above the edit button, since they read one value
// out of the frame; other targets edit the format alone. The picker gets no entries here.
void PropertyEditor::addReceiveEditorRow(QFormLayout *layout, const QString &key, ReceiveTarget target)
{
    const bool valueRows = target == ReceiveTarget::Binding || target == ReceiveTarget::Curve;
    if (valueRows) {
        auto *picker = new LumoraQt::ComboBox(content);
        picker->setObjectName(target == ReceiveTarget::Binding ? QStringLiteral("bindingTemplateField")
                                                               : QStringLiteral("curveTemplateField"));
        // The Ignored policy keeps a long field name from widening the whole panel.
        picker->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(picker, &LumoraQt::ComboBox::currentIndexChanged, this, [this, picker, target] {
            const QString value = selectedValue(picker);
            // Filling the box during a form rebuild also changes its index. Without this check the
            // rebuild itself would rebind the widget and queue another rebuild.
            if (value.isEmpty() || rebuilding)
                return;
            // The source is looked up at the moment of the pick, so a connection changed since the
            // row was built is respected.
            const FrameSource source = receiveSource(target);
            bindReceiveField(target, ReceivedField{value, false}, source.cardId);
            Q_EMIT modified(QString());
            // Queued, because the picker that is sending this signal belongs to the form being
            // replaced.
            queueRebuildKeepingScroll();
        });
        addRow(layout, key + QLatin1String(".field"), translated("模板字段"), picker);
    }

    auto *editButton = new LumoraQt::PushButton(valueRows ? translated("可视化取值…") : translated("可视化编辑帧格式…"),
                                                content);
    editButton->setObjectName(QStringLiteral("editReceiveFrameFormat"));
    connect(editButton, &QAbstractButton::clicked, this,
            [this, target, editButton] { openReceiveEditor(target, editButton); });
    addRow(layout, key, valueRows ? translated("取值与帧格式") : translated("接收帧格式"), editButton);

    if (project) {
        auto *templates = new LumoraQt::PushButton(translated("更改来源连接模板…"), content);
        templates->setObjectName(QStringLiteral("editSourceReceiveTemplates"));
        connect(templates, &QAbstractButton::clicked, this, [this, target] { editSourceReceiveTemplates(target); });
        addRow(layout, key + QLatin1String(".template"), translated("连接帧模板"), templates);
    }
}

// Finds who owns the format, lets the user edit it, then stores two separate results: the format
// with its owner (template, card or project default) and the value settings with the widget.
// Format edits are collected in a draft and applied once; value settings are written to the live
// item afterwards. Every return before applyProjectDraft() leaves project and item unchanged,
// except for the card fallback, which writes to the item directly.
void PropertyEditor::openReceiveEditor(ReceiveTarget target, QWidget *anchor)
{
    if (!project)
        return;
    // The dialogs below run while the rest of the program stays alive, so the item can be deleted
    // or another one selected meanwhile. This pointer remembers which one the editor was opened
    // for.
    const QPointer<CanvasItem> shown = item;
    std::optional<ReceiveValueSettings> values;
    int curve = 0;
    // Values stay unset for Card and ProjectDefault, and also without an item; the editor then
    // handles the format alone.
    if ((target == ReceiveTarget::Binding || target == ReceiveTarget::Curve) && item) {
        ReceiveValueSettings settings;
        if (target == ReceiveTarget::Curve) {
            curve = editorCurve(item.data());
            settings.binding = chartCurveBinding(item->properties, curve);
        } else {
            settings.binding = item->binding;
        }
        settings.widgetType = item->meta ? item->meta->type : QString();
        settings.dataPoint = bindingOnly;
        values = settings;
    }
    Project draft = *project;
    // The draft takes the scene's current widgets, so that applying it does not bring back an
    // older tree.
    draft.widgets = currentWidgets(project, scene);

    FrameSource source = receiveSource(target);
    if (!source.problem.isEmpty()) {
        Q_EMIT message(translated("接收帧格式"), source.problem, true);
        return;
    }
    const bool group = source.format.parser == LinkParser::HexGroup;
    QString groupId;
    // A group holds several templates, so one member has to be chosen before there is a single
    // format to edit. From then on source describes that member, and the edit goes to its
    // template. An empty id means no choice was made.
    if (group) {
        const QString currentKey = values ? values->binding.value(QLatin1String("key")).toString() : QString();
        {
            const InteractionScope scope(this);
            groupId = chooseReceiveTemplate(source.format.config, currentKey, anchor);
        }
        if (groupId.isEmpty())
            return;
        source.templateId = groupId;
        if (const auto chosen = FrameTemplates::find(draft.frameTemplates, groupId))
            source.format = {chosen->parser, chosen->parserConfig};
        // Keys bound through a group carry the template's prefix, while the editor works with
        // plain field names. If the prefix is "t1.", the key "t1.temp" is passed on as "temp". A
        // key of another member does not match and stays whole.
        const QString prefix = hexTemplateFieldKey(groupId, QString());
        if (values && currentKey.startsWith(prefix))
            values->binding.insert(QStringLiteral("key"), currentKey.mid(prefix.size()));
    }
    // The visual editor handles line and hex formats only; for other parsers the click has no
    // effect.
    if (source.format.parser != QLatin1String("line") && source.format.parser != QLatin1String("hex"))
        return;

    // A template found here takes precedence over card and project as the owner. The caption tells
    // the user who else shares the format about to be edited.
    const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(draft.frameTemplates, source.templateId);
    QString caption;
    if (entry)
        caption = translated("模板 %1 · 引用它的接收和发送共用").arg(entry->name);
    else if (!source.cardId.isEmpty())
        caption = translated("编辑连接 %1 的帧格式 · 该连接上的数据点、控件和曲线共用").arg(source.cardId);
    else
        caption = translated("编辑工程默认帧格式 · 使用项目设置的连接共用");

    std::optional<ReceiveFrameEdit> edit;
    {
        const InteractionScope scope(this);
        // The template branch hands over the draft itself, and nothing further down writes a
        // template back, so storing the edited template is left to this call.
        if (entry)
            edit = editProjectFrameTemplate(draft, source.templateId, source.format, caption, values, window());
        else
            edit = editReceiveFrameFormat(source.format, caption, values, window());
    }
    if (!edit)
        return;

    bool formatChanged = edit->format.parser != source.format.parser || edit->format.config != source.format.config;
    // A template also owns its name and sample, so a mere rename has to count as a change or it
    // would be dropped below.
    if (entry)
        formatChanged = formatChanged || edit->sample != entry->sample || edit->templateName != entry->name;
    QJsonObject changes = edit->valueChanges;
    // Reverses the prefix removal above: "temp" becomes "t1.temp" again, so the binding still
    // names its member of the group.
    if (group && changes.contains(QLatin1String("key")))
        changes.insert(QStringLiteral("key"), hexTemplateFieldKey(groupId, changes.value(QLatin1String("key")).toString()));

    // Without a template the format is stored with the card, or in the project's serial settings
    // when there is no source card.
    if (formatChanged && !entry) {
        if (!source.cardId.isEmpty()) {
            const QJsonObject own{{QStringLiteral("defaultParser"), edit->format.parser},
                                  {QStringLiteral("parserConfig"), edit->format.config}};
            // If the draft's widget tree does not take the change and the card itself is being
            // edited, the properties are set on the open item instead.
            if (!updateFrameProperties(draft.widgets, source.cardId, own) && target == ReceiveTarget::Card && shown) {
                shown->setPropertyValue(QStringLiteral("defaultParser"), edit->format.parser);
                shown->setPropertyValue(QStringLiteral("parserConfig"), edit->format.config);
            }
        } else {
            draft.serial.insert(QStringLiteral("parser"), edit->format.parser);
            draft.serial.insert(QStringLiteral("parserConfig"), edit->format.config);
        }
    }
    if (!formatChanged && changes.isEmpty())
        return;

    // The draft still carries the widget's old binding, so it has to be applied first; binding
    // changes written earlier could be overwritten by it.
    applyProjectDraft(draft);
    // A binding edit belongs to the item the editor was opened for.
    if (shown && shown == item && !changes.isEmpty()) {
        // The mode in force is the edited one, else the stored one, else KeyValue. It decides
        // which key names the value: jsonPath for JsonPath, key otherwise.
        QString mode = changes.value(QLatin1String("parseMode")).toString();
        if (mode.isEmpty() && values)
            mode = values->binding.value(QLatin1String("parseMode")).toString();
        if (mode.isEmpty())
            mode = ParseMode::KeyValue;
        const QString keyName = mode == ParseMode::JsonPath ? QStringLiteral("jsonPath") : QStringLiteral("key");
        // The source card is pinned only when the edit changes what is read: a new parse mode, or
        // a new key in a mode other than HexBytes. Changing some other setting leaves sourceCardId
        // as it was.
        if (!source.cardId.isEmpty()
            && (changes.contains(QLatin1String("parseMode"))
                || (mode != ParseMode::HexBytes && changes.contains(keyName))))
            changes.insert(QStringLiteral("sourceCardId"), source.cardId);
        if (target == ReceiveTarget::Curve) {
            // Curve settings are flat properties of the chart: for curve 2 the change "key" is
            // written to "_curve_2_key".
            const QString prefix = QStringLiteral("_curve_%1_").arg(curve);
            for (auto it = changes.begin(); it != changes.end(); ++it)
                shown->setPropertyValue(prefix + it.key(), it.value());
        } else {
            // Merged into a copy and assigned back whole, so binding entries the editor did not
            // change are kept.
            QJsonObject binding = shown->binding;
            for (auto it = changes.begin(); it != changes.end(); ++it)
                binding.insert(it.key(), it.value());
            shown->binding = binding;
        }
    }
    Q_EMIT projectSettingsChanged(QString());
    queueRebuildKeepingScroll();
}

void PropertyEditor::addReceivePreviewRow(QFormLayout *layout, const QString &key)
{
    auto *container = new QWidget(layout->parentWidget() ? layout->parentWidget() : content);
    // The second button goes under the first when the panel is too narrow for both.
    auto *buttons = new LumoraQt::FlowLayout(0, 6, 6, container, false, true);
    auto *edit = new LumoraQt::PushButton(translated("编辑帧格式…"), container);
    edit->setObjectName(QStringLiteral("editReceiveFrameFormat"));
    auto *preview = new LumoraQt::PushButton(translated("解析预览…"), container);
    preview->setObjectName(QStringLiteral("previewReceiveFrame"));
    buttons->addWidget(edit);
    buttons->addWidget(preview);
    // The target is decided at the click: the selected item's card format, or the project default
    // when nothing is selected.
    connect(edit, &QAbstractButton::clicked, this, [this, edit] {
        openReceiveEditor(item ? ReceiveTarget::Card : ReceiveTarget::ProjectDefault, edit);
    });
    connect(preview, &QAbstractButton::clicked, this, &PropertyEditor::previewReceiveFormat);
    addRow(layout, key, translated("示例报文"), container);
}

// Opens the preview that suits the parser. With a project, the preview also receives a callback
// that turns a picked field into a data point; without one the callback stays empty and the format
// comes from the item's properties alone.
void PropertyEditor::previewReceiveFormat()
{
    FrameSource source;
    if (project)
        source = receiveSource(item ? ReceiveTarget::Card : ReceiveTarget::ProjectDefault);
    else
        source.format = frameFormat(nullptr, item ? QJsonObject(item->properties) : QJsonObject());
    const bool group = source.format.parser == LinkParser::HexGroup;

    FieldSaveCallback onField;
    std::optional<FrameTemplates::Entry> entry;
    if (project) {
        const QPointer<PropertyEditor> self = this;
        const QString cardId = source.cardId;
        // The callback may be called after the panel is gone, so it holds a guarded pointer and
        // its own copies of the card id and group flag.
        onField = [self, cardId, group](const QString &fieldKey, bool jsonPath) {
            if (!self)
                return;
            const QJsonObject binding{
                {QStringLiteral("parseMode"), jsonPath ? ParseMode::JsonPath.toString() : ParseMode::KeyValue.toString()},
                {QStringLiteral("sourceCardId"), cardId},
                {jsonPath ? QStringLiteral("jsonPath") : QStringLiteral("key"), fieldKey}};
            // In a group the part before the first dot is dropped from the data point's name,
            // while the binding keeps the full key: "t1.temp" is bound as such and named "temp".
            // Outside a group a dot is part of the name.
            const qsizetype dot = fieldKey.indexOf(u'.');
            const QString name = group && dot >= 0 ? fieldKey.mid(dot + 1) : fieldKey;
            self->addDataPoint(binding, name, nullptr);
        };
        entry = FrameTemplates::find(project->frameTemplates, source.templateId);
    }

    if (group) {
        openReceiveGroupPreview(source.format.config, window(), onField, {});
    } else if (source.format.parser == QLatin1String("hex")) {
        QByteArray bytes;
        // A sample that does not parse as hex, or a missing template, opens the preview with no
        // bytes.
        if (entry) {
            if (const auto parsed = parseHex(entry->sample))
                bytes = *parsed;
        }
        openReceiveFramePreview(source.format.config, window(), bytes, onField, entry ? entry->name : QString());
    } else {
        openReceiveTextPreview(source.format.config, window(), entry ? entry->sample : QString(), onField);
    }
}

} // namespace tmsl

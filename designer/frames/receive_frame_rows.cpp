// The property editor's receive frame rows: the template choice of the project's default format
// and the framing fields with their preview row, fed by a getter and written through a setter.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/protocol/frame_templates.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/receive_frame_fields.h"
#include "designer/frames/receive_template_choice.h"
#include "kit/combo/combo_box.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QJsonObject>
#include <QMetaObject>

namespace tmsl {

void PropertyEditor::addReceiveTemplateRow(QFormLayout *layout, const QString &key, ReceiveTarget target)
{
    // Only the project's default format chooses here; the other targets choose in their own rows.
    if (target != ReceiveTarget::Project || !project)
        return;
    auto *choice = new LumoraQt::ComboBox(content);
    choice->setObjectName(QStringLiteral("projectReceiveTemplate"));
    fillFrameTemplates(choice, project->frameTemplates, project->serial.value(FrameTemplates::ReceiveId).toString(),
                       translated("独立配置"), {});
    connect(choice, &LumoraQt::ComboBox::currentIndexChanged, this, [this, choice] {
        if (rebuilding || !project)
            return;
        const QString id = selectedValue(choice);
        if (id.isEmpty())
            project->serial.remove(FrameTemplates::ReceiveId);
        else
            project->serial.insert(FrameTemplates::ReceiveId, id);
        updateVisibility();
        Q_EMIT projectSettingsChanged(FrameTemplates::ReceiveId.toString());
        // The frame rows show the template's format now.
        queueRebuild();
    });
    addRow(layout, key, translated("接收帧模板"), choice);
}

void PropertyEditor::addFrameRows(QFormLayout *layout, const QString &key, const std::function<QJsonObject()> &getter,
                                  const std::function<void(const QJsonObject &, const QString &)> &setter)
{
    if (!getter || !setter)
        return;
    addReceiveFrameFields(
        content, getter,
        [this, setter](const QJsonObject &config, const QString &rowKey) {
            if (!rebuilding)
                setter(config, rowKey);
        },
        [this, layout, key](const QString &rowKey, const QString &label, QWidget *editor, const QString &helpTopic) {
            addRow(layout, key + rowKey, label, editor, helpTopic);
        },
        true, {});
    addReceivePreviewRow(layout, key + QLatin1String("preview"));
}

void PropertyEditor::setFrameRowsVisible(const QString &prefix, const QString &parser)
{
    LinkParser::Format format{parser, {}};
    if (prefix.isEmpty() && project)
        format.config = project->parserConfig();
    else
        format.config = cardFrameConfig();
    updateReceiveFrameFields(format, [this, &prefix](const QString &rowKey, bool visible) {
        setRowVisible(prefix + rowKey, visible);
    });
    setRowVisible(prefix + QLatin1String("preview"), parser == QLatin1String("hex") || parser == QLatin1String("line"));
}

} // namespace tmsl

// The first forms of the property editor: the item form lists the type's properties with their
// generic editors. The project, binding and full item forms, the visibility rules and the commit
// rules grow here and in their own files.
#include "designer/properties/property_editor.h"

#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"

#include <QFormLayout>
#include <QJsonObject>

namespace tmsl {

void PropertyEditor::buildProjectForm()
{
}

void PropertyEditor::buildItemForm()
{
    if (!item || !item->meta)
        return;
    const WidgetMeta &meta = *item->meta;
    QFormLayout *layout = addSection(translated(meta.displayName));
    for (const PropDef &def : meta.props) {
        const QString key = def.key;
        QWidget *field = createEditor(def, itemValue(def), [this, key](const QJsonValue &value) {
            commitProperty(key, value);
        });
        addRow(layout, key, translated(def.label), field, def.help);
    }
}

void PropertyEditor::buildBindingForm(QFormLayout *layout)
{
    Q_UNUSED(layout);
}

void PropertyEditor::updateVisibility()
{
}

void PropertyEditor::focusBindingField(const QString &key)
{
    QWidget *field = bindingFields.value(key);
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    ensureWidgetVisible(field);
}

void PropertyEditor::editModbusConnection(const QString &preferredConnection)
{
    Q_UNUSED(preferredConnection);
}

void PropertyEditor::commitProperty(const QString &key, const QJsonValue &value, const QString &detail)
{
    if (rebuilding || !item)
        return;
    const QString stored = storageKey(key);
    if (value.isUndefined()) {
        item->properties.remove(stored);
        item->applyWidgetProperties();
    } else {
        item->setPropertyValue(stored, value);
    }
    Q_EMIT modified(QStringLiteral("property:%1:%2:%3").arg(item->id, stored, detail));
}

} // namespace tmsl

// The first forms and rows of the property editor that later work completes: the project and
// binding forms, the data-source and command rows, the item form's dialog actions and the
// visibility groups of the send, receive, card, curve and binding rows.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_tree.h"
#include "core/text/translation.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_commit_rules.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVariant>

namespace tmsl {

void PropertyEditor::buildBindingForm(QFormLayout *layout)
{
    Q_UNUSED(layout);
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
    const QString type = item->meta ? item->meta->type : QString();
    // An S7 send or curve starts from the type's own S7 settings.
    if ((key == QLatin1String("commandMode") || key == QLatin1String("curveParseMode"))
        && value.toString() == QLatin1String("S7") && item->meta) {
        const QString companion = key == QLatin1String("commandMode") ? QStringLiteral("s7Command") : QStringLiteral("curveS7");
        for (const PropDef &def : item->meta->props) {
            if (def.key == companion && !item->properties.contains(storageKey(companion)))
                item->setPropertyValue(storageKey(companion), def.defaultValue);
        }
    }
    const QString stored = storageKey(key);
    const QString oldTransport = item->properties.value(QStringLiteral("canTransport")).toString();
    const int oldCurveCount = chartCurveCount(type, item->properties);
    // Another card's sub-channels are not this card's: the old one goes.
    const QString endpoint = cardEndpointKey(key);
    if (!endpoint.isEmpty() && rows.contains(endpoint)
        && value.toVariant().toString() != item->properties.value(stored).toVariant().toString()) {
        item->properties.remove(storageKey(endpoint));
        item->applyWidgetProperties();
        if (auto *edit = qobject_cast<QLineEdit *>(rows.value(endpoint).second)) {
            const QSignalBlocker blocker(edit);
            edit->clear();
        }
    }
    if (value.isUndefined()) {
        item->properties.remove(stored);
        item->applyWidgetProperties();
    } else {
        item->setPropertyValue(stored, value);
    }
    bool hasModbusValue = false;
    if (item->meta) {
        for (const PropDef &def : item->meta->props)
            hasModbusValue = hasModbusValue || def.key == QLatin1String("mbValue");
    }
    if (key == QLatin1String("mbFunc")) {
        const QJsonObject repairs = modbusFunctionRepairs(item->properties, hasModbusValue);
        for (auto it = repairs.begin(); it != repairs.end(); ++it)
            item->setPropertyValue(it.key(), it.value());
    }
    const QJsonObject release = releaseCommandRepairs(type, key, item->properties);
    for (auto it = release.begin(); it != release.end(); ++it) {
        item->setPropertyValue(it.key(), it.value());
        if (auto *edit = qobject_cast<QLineEdit *>(rows.value(it.key()).second)) {
            const QSignalBlocker blocker(edit);
            edit->setText(it.value().toString());
        }
    }
    if (key == QLatin1String("bitProfile") && scene && project)
        scene->setBitProfiles(project->bitProfiles);
    if (key == QLatin1String("canTransport")) {
        const QJsonObject repairs = transportIntervalRepairs(item->properties, oldTransport);
        for (auto it = repairs.begin(); it != repairs.end(); ++it) {
            item->setPropertyValue(it.key(), it.value());
            if (auto *spin = qobject_cast<QSpinBox *>(rows.value(it.key()).second)) {
                const QSignalBlocker blocker(spin);
                spin->setValue(it.value().toInt());
            }
        }
    }
    if (key == QLatin1String("curveCount")) {
        const QJsonObject repairs = curveCountRepairs(type, oldCurveCount, item->properties);
        for (auto it = repairs.begin(); it != repairs.end(); ++it)
            item->setPropertyValue(it.key(), it.value());
    }
    const QString label = QStringLiteral("property:%1:%2:%3").arg(item->id, stored, detail);
    if (!isStructuralCommit(type, key, hasModbusValue)) {
        refreshGeometry();
        refreshNumericRows();
        updateVisibility();
        Q_EMIT modified(label);
        return;
    }
    // The rows that changed the form may still be in the middle of their own signal: rebuild later.
    const QPointer<CanvasItem> shown = item;
    const int scroll = verticalScrollBar()->value();
    QMetaObject::invokeMethod(
        this,
        [this, shown, scroll] {
            if (!shown || shown != item)
                return;
            rebuild();
            verticalScrollBar()->setValue(scroll);
        },
        Qt::QueuedConnection);
    Q_EMIT modified(label);
}

void PropertyEditor::refreshNumericRows() {}
void PropertyEditor::editPropertyRows(const PropDef &def) { Q_UNUSED(def); }
void PropertyEditor::runItemFormAction(const QString &action) { Q_UNUSED(action); }

// The choices themselves are filled by the send and receive row rules, which know the format.
void PropertyEditor::addTemplateChoiceRow(QFormLayout *layout, const QString &key, const QString &label,
                                          const std::function<void(const QString &)> &choose,
                                          const std::function<void()> &manage, const std::function<void()> &multiSelect)
{
    auto *container = new QWidget(content);
    auto *box = new QHBoxLayout(container);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(4);
    auto *templates = new LumoraQt::ComboBox(container);
    templates->setObjectName(key + QLatin1String("Choice"));
    box->addWidget(templates, 1);
    connect(templates, &LumoraQt::ComboBox::currentIndexChanged, this, [templates, choose] {
        if (choose)
            choose(selectedValue(templates));
    });
    auto *manageButton = new LumoraQt::TransparentPushButton(translated("管理…"), container);
    manageButton->setObjectName(key + QLatin1String("Manage"));
    connect(manageButton, &QAbstractButton::clicked, this, [manage] {
        if (manage)
            manage();
    });
    box->addWidget(manageButton, 0);
    if (multiSelect) {
        auto *multiButton = new LumoraQt::TransparentPushButton(translated("多选…"), container);
        multiButton->setObjectName(key + QLatin1String("MultiSelect"));
        connect(multiButton, &QAbstractButton::clicked, this, [multiSelect] { multiSelect(); });
        box->addWidget(multiButton, 0);
    }
    addRow(layout, key, label, container);
}

void PropertyEditor::addReceiveEditorRow(QFormLayout *layout, const QString &key, ReceiveTarget target)
{
    Q_UNUSED(layout);
    Q_UNUSED(key);
    Q_UNUSED(target);
}

void PropertyEditor::addReceivePreviewRow(QFormLayout *layout, const QString &key)
{
    Q_UNUSED(layout);
    Q_UNUSED(key);
}

QJsonObject PropertyEditor::cardFrameConfig() const
{
    return item ? item->properties.value(QStringLiteral("parserConfig")).toObject() : QJsonObject();
}

void PropertyEditor::addCanBindingRow(QFormLayout *layout, bool chartCurve)
{
    Q_UNUSED(layout);
    Q_UNUSED(chartCurve);
}

void PropertyEditor::addCanChannelsRow(QFormLayout *layout, const PropDef &def)
{
    Q_UNUSED(layout);
    Q_UNUSED(def);
}

void PropertyEditor::addS7Rows(QFormLayout *layout, const PropDef &def)
{
    Q_UNUSED(layout);
    Q_UNUSED(def);
}

void PropertyEditor::editFrameTemplate() {}
void PropertyEditor::editTransmitFormat() {}
void PropertyEditor::showSendPreview() {}

void PropertyEditor::updateRouteEndpoint(const QString &cardKey, const QString &endpointKey, bool enabled)
{
    Q_UNUSED(cardKey);
    const bool endpointSet = item && !item->propertyValue(endpointKey).toString().isEmpty();
    setRowVisible(endpointKey, enabled && endpointSet);
}

bool PropertyEditor::updateReceiveTemplateRow(const QString &key, ReceiveTarget target, bool enabled)
{
    Q_UNUSED(key);
    Q_UNUSED(target);
    Q_UNUSED(enabled);
    return false;
}

void PropertyEditor::updateCommandHelpButton() {}
void PropertyEditor::updateCardRows() {}
void PropertyEditor::updateSendRows() {}
void PropertyEditor::updateCommandRouteEndpoint() {}
void PropertyEditor::updateSourceEndpoint() {}
void PropertyEditor::updateCanConfigRows() {}
void PropertyEditor::updateCurveRows() {}
void PropertyEditor::updateOwnReceiveFormat() {}
void PropertyEditor::updateBindingRows() {}

} // namespace tmsl

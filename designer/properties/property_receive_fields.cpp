// The template field picker of a binding or chart curve, the field it writes, and the sub-channel
// row of every connection chooser with its problem text and Modbus configure button.
#include "designer/properties/property_editor.h"
#include "designer/properties/property_rows.h"

#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/protocol/hex_frame_parser.h"
#include "core/text/kept_translation.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QSignalBlocker>
#include <QVariant>

namespace tmsl {

namespace {

// The value is the key stored in the binding, the text is what the user sees. For a template group
// the two differ.
struct PickerEntry {
    QString value;
    QString text;
};

// A mode missing from the box is skipped, and an unchanged text is not set again, so frequent
// refreshes do not touch the box needlessly.
void relabelModeEntry(LumoraQt::ComboBox *modeBox, const QString &value, const QString &text)
{
    const int index = modeBox->findData(value);
    if (index >= 0 && modeBox->itemText(index) != text)
        modeBox->setItemText(index, text);
}

// The picker entries of a template group, or of one HEX template; none when the config does not parse.
QList<PickerEntry> templateFieldEntries(const LinkParser::Format &format, const QString &currentKey)
{
    QList<PickerEntry> entries;
    // In a group, several templates may use the same field name, so the stored key combines the
    // template id with the name and the text shows both names.
    if (format.parser == LinkParser::HexGroup) {
        const auto variants = hexFrameVariants(format.config);
        if (!variants)
            return entries;
        for (const HexFrameVariant &variant : *variants) {
            for (const HexField &field : variant.config.fields) {
                const QString text = QStringLiteral("%1 · %2").arg(variant.name, field.name);
                entries.append({hexTemplateFieldKey(variant.id, field.name), text});
                // A binding may hold the bare field name instead of the combined key. Such a name
                // gets an entry of its own, but only while it is the current key, so the picker
                // can show it as selected without offering bare names for new choices.
                if (field.name == currentKey && variant.plainKeys.contains(field.name))
                    entries.append({field.name, text});
            }
        }
        return entries;
    }
    if (const auto config = hexFrameConfig(format.config)) {
        for (const HexField &field : config->fields) {
            if (!field.name.isEmpty())
                entries.append({field.name, field.name});
        }
    }
    return entries;
}

} // namespace

// Shows or hides the picker row, refills it and renames two modes to suit the source. The result
// is true only when the picker stands for the key itself, that is, in key-value mode with the row
// shown. In byte mode the picker can be visible and the result is still false.
bool PropertyEditor::updateTemplateFieldPicker(const QString &key, ReceiveTarget target, LumoraQt::ComboBox *modeBox,
                                               const QString &mode, const QString &currentKey)
{
    // Modes that do not read free frames skip the search for a connection altogether.
    const FrameSource source = usesFreeFrame(mode) ? receiveSource(target) : FrameSource();
    const bool group = source.format.parser == LinkParser::HexGroup;
    // A single HEX format counts only when it comes from a template; a hand-made HEX configuration
    // keeps the ordinary mode names and no picker. A group needs no such test.
    const bool singleHex = !source.templateId.isEmpty() && source.format.parser == QLatin1String("hex");
    static KeptTranslation keyValueEntry([] { return translated("键值匹配"); });
    static KeptTranslation hexBytesEntry([] { return translated("HEX字节提取"); });
    if (!group && !singleHex) {
        if (modeBox) {
            // Blocked signals keep the renaming from being taken for a mode change by the user.
            const QSignalBlocker blocker(modeBox);
            relabelModeEntry(modeBox, ParseMode::KeyValue, keyValueEntry.text());
            relabelModeEntry(modeBox, ParseMode::HexBytes, hexBytesEntry.text());
        }
        setRowVisible(key, false);
        return false;
    }
    if (modeBox) {
        const QSignalBlocker blocker(modeBox);
        relabelModeEntry(modeBox, ParseMode::KeyValue, translated("按模板字段取值"));
        relabelModeEntry(modeBox, ParseMode::HexBytes, translated("手动按字节取值"));
    }
    const bool keyValue = mode == ParseMode::KeyValue;
    if (!keyValue && mode != ParseMode::HexBytes) {
        setRowVisible(key, false);
        return false;
    }
    const QList<PickerEntry> entries = templateFieldEntries(source.format, currentKey);
    auto *picker = qobject_cast<LumoraQt::ComboBox *>(rows.value(key).second);
    // In key-value mode the row stays visible without any fields, so that the placeholder can say
    // so. In byte mode an empty picker has no use and is hidden.
    if (!picker || (!keyValue && entries.isEmpty())) {
        setRowVisible(key, false);
        return false;
    }
    setRowVisible(key, true);
    {
        // Clearing and refilling would otherwise announce selections that nobody made and could
        // overwrite the stored key.
        const QSignalBlocker blocker(picker);
        picker->clear();
        picker->addItem(entries.isEmpty() ? translated("模板尚未定义字段") : translated("选择模板字段"), QIcon(), QString());
        // The placeholder is a prompt and cannot be chosen.
        picker->setItemEnabled(0, false);
        for (const PickerEntry &entry : entries) {
            // The first entry with a given value wins. If templates A and B both offer the bare
            // key temp, only the text A · temp is listed for it.
            if (picker->findData(entry.value) < 0)
                picker->addItem(entry.text, QIcon(), entry.value);
        }
        picker->setCurrentIndex(0);
        if (keyValue && !currentKey.isEmpty()) {
            int index = picker->findData(currentKey);
            // A stored key that the template lacks is still shown, marked as unavailable and not
            // selectable, instead of being silently dropped. With the key temp and no such field,
            // the last entry reads temp（字段不可用） and becomes the current one.
            if (index < 0) {
                picker->addItem(translated("%1（字段不可用）").arg(currentKey), QIcon(), currentKey);
                index = picker->count() - 1;
                picker->setItemEnabled(index, false);
            }
            picker->setCurrentIndex(index);
        }
        picker->setEnabled(!entries.isEmpty());
    }
    return keyValue;
}

// Writes mode, field and, if given, the source card to the item. An empty card id leaves the
// stored source alone, and the member of the other mode is kept: choosing a JSON path does not
// erase key.
void PropertyEditor::bindReceiveField(ReceiveTarget target, const ReceivedField &field, const QString &cardId)
{
    if (!item)
        return;
    const QString mode = field.isJsonPath ? ParseMode::JsonPath.toString() : ParseMode::KeyValue.toString();
    const QString keyName = field.isJsonPath ? QStringLiteral("jsonPath") : QStringLiteral("key");
    if (target == ReceiveTarget::Curve) {
        // Curves keep their settings as flat properties of the item, so curve 2 gets
        // _curve_2_parseMode and _curve_2_key or _curve_2_jsonPath.
        const QString prefix = QStringLiteral("_curve_%1_").arg(editorCurve(item.data()));
        item->setPropertyValue(prefix + QLatin1String("parseMode"), mode);
        item->setPropertyValue(prefix + keyName, field.key);
        if (!cardId.isEmpty())
            item->setPropertyValue(prefix + QLatin1String("sourceCardId"), cardId);
        return;
    }
    // The binding is changed in a copy and assigned once, so mode and field arrive together.
    QJsonObject binding = item->binding;
    binding.insert(QStringLiteral("parseMode"), mode);
    binding.insert(keyName, field.key);
    if (!cardId.isEmpty())
        binding.insert(QStringLiteral("sourceCardId"), cardId);
    item->binding = binding;
}

// Refreshes the sub-channel row and the two rows named after it: for the key sourceEndpoint these
// are sourceEndpointProblem and sourceEndpointConfigure. An inactive row shows no problem, and a
// form without the endpoint row is left untouched.
void PropertyEditor::updateRouteEndpoint(const QString &sourceKey, const QString &endpointKey, bool active)
{
    auto *endpoint = qobject_cast<LumoraQt::LineEdit *>(rows.value(endpointKey).second);
    if (!endpoint)
        return;
    auto *chooser = qobject_cast<ConnectionSourceEdit *>(rows.value(sourceKey).second);
    if (chooser)
        chooser->bindEndpointEditor(endpoint);
    const bool hasText = !endpoint->text().isEmpty();
    // An empty sub-channel is never an error; only typed text that the chosen connection cannot
    // use is.
    const bool unsupported = active && chooser && hasText && !chooser->supportsEndpoint();
    const bool ambiguous = active && chooser && chooser->ambiguous();
    const QString selectionProblem = chooser ? chooser->selectionProblem() : QString();
    const QString problem = active ? selectionProblem : QString();

    const QString problemKey = endpointKey + QLatin1String("Problem");
    // One message is shown at a time: unsupported text comes first, then ambiguity, then the
    // problem reported by the chooser.
    QString text = problem;
    if (unsupported)
        text = translated("当前连接或模式不支持子通道。清空此项，或重新选择连接。");
    else if (ambiguous)
        text = translated("有多个匹配的连接，请明确选择。");
    QWidget *problemField = rows.value(problemKey).second;
    if (auto *label = qobject_cast<ProblemLabel *>(problemField)) {
        label->setText(text);
        label->fitHeight();
    } else if (auto *plain = qobject_cast<QLabel *>(problemField)) {
        plain->setText(text);
    }

    endpoint->setError(unsupported);
    if (chooser)
        endpoint->setPlaceholderText(chooser->endpointPlaceholder());
    // A row that still holds text stays visible even if the connection offers no sub-channels,
    // since the user must be able to clear it.
    setRowVisible(endpointKey, active && ((chooser && chooser->offersEndpoint()) || hasText));
    setRowVisible(problemKey, ambiguous || unsupported || !problem.isEmpty());

    const QString configureKey = endpointKey + QLatin1String("Configure");
    QWidget *configure = rows.value(configureKey).second;
    if (!configure)
        return;
    // A dynamic property set sends its change event even for the same value.
    const QString preferred = chooser ? selectedValue(chooser) : QString();
    const auto handed = configurePreferences.constFind(configure);
    // The last value handed to each button is remembered, and the property is set only when it
    // differs. A button not seen before gets its value even if that is empty.
    if (handed == configurePreferences.cend() || *handed != preferred) {
        configure->setProperty("preferredConnection", preferred);
        configurePreferences.insert(configure, preferred);
    }
    // The button is offered only for a Modbus row whose selection has a problem. The order of the
    // tests matters, as the filter is checked before it is read.
    bool offer = project && chooser && !selectionProblem.isEmpty() && chooser->routeFilter()
        && chooser->routeFilter()->transport == RouteTransport::Modbus;
    if (offer) {
        // Configuring needs a connection that carries raw bytes; if the canvas has none, the
        // button stays hidden.
        RouteFilter bytes;
        bytes.transport = RouteTransport::Bytes;
        offer = !routeConnections(currentWidgets(project, scene), bytes, false, QStringLiteral("line")).isEmpty();
    }
    setRowVisible(configureKey, offer);
}

} // namespace tmsl

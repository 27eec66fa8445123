/*
 * Converts widgets' send settings between the in-memory form and the save form. Saving moves a
 * fixed set of keys into a nested object and leaves a marker as the command mode; loading
 * recognises the marker and moves the keys back. convert handles an array and convertWidget one
 * widget, each calling the other to go down through the children. Both report whether anything
 * changed, and only changed parts are written back.
 */
#include "core/document/send_configuration.h"

#include "core/catalog/widget_properties.h"
#include "core/catalog/widget_tree.h"
#include "core/document/format_version.h"
#include "core/encoder/command_encoder.h"
#include "core/text/json_number.h"
#include "core/text/vocabulary.h"

namespace tmsl {

namespace {

// Both directions run over this list, so a key added here is gathered on save and restored on
// load.
constexpr Word kMovedKeys[] = {ProjectSendKeys::CommandMode, u"commandTargetId", u"commandEndpoint", u"onCommand",
                               u"offCommand"};

bool needsSendConfiguration(QStringView type, const QJsonObject &properties)
{
    if (!widgetSendsCommands(type, properties))
        return false;
    if (CommandEncoder::usesFrameSequence(properties) || usesModbusBitWrite(type, properties))
        return true;
    // writePointKey gives a key only for the S7 and Modbus modes; in any other mode a stored write
    // point does not qualify the widget.
    const QString pointKey = writePointKey(properties.value(ProjectSendKeys::CommandMode).toString());
    return !pointKey.isEmpty() && !properties.value(pointKey).toString().isEmpty();
}

void toSaveForm(QStringView type, QJsonObject &properties)
{
    QJsonObject configuration;
    for (const Word key : kMovedKeys) {
        const auto it = properties.find(key);
        if (it == properties.end())
            continue;
        // The value is copied before the erase, which invalidates the iterator. Absent keys are
        // left out of the configuration, and that absence tells toMemoryForm to remove them.
        configuration.insert(key, *it);
        properties.erase(it);
    }
    const QString marker = ProjectSendKeys::RequiresNewSender;
    // The marker must go in after the move, or it would itself be gathered in place of the real
    // mode.
    properties.insert(ProjectSendKeys::CommandMode, marker);
    if (type == WidgetType::ToggleSwitch) {
        properties.insert(QStringLiteral("onCommand"), marker);
        properties.insert(QStringLiteral("offCommand"), marker);
    }
    properties.insert(ProjectSendKeys::SendConfiguration, configuration);
}

void toMemoryForm(QJsonObject &properties, const QJsonObject &configuration)
{
    properties.remove(ProjectSendKeys::SendConfiguration);
    for (const Word key : kMovedKeys) {
        const auto it = configuration.constFind(key);
        if (it != configuration.constEnd())
            properties.insert(key, *it);
        else if (QStringView(key) != QStringView(ProjectSendKeys::CommandMode))
            properties.remove(key);
    }
}

bool convert(QJsonArray &widgets, bool save, int depth);

// Converts one widget in place; true when anything changed.
bool convertWidget(QJsonObject &widget, bool save, int depth)
{
    QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
    bool changed = false;
    if (save) {
        const QString type = widget.value(QLatin1String("type")).toString();
        if (needsSendConfiguration(type, properties)) {
            toSaveForm(type, properties);
            changed = true;
        }
    } else if (properties.value(ProjectSendKeys::CommandMode).toString() == ProjectSendKeys::RequiresNewSender) {
        const QJsonValue configuration = properties.value(ProjectSendKeys::SendConfiguration);
        // A marker without a configuration object has nothing to restore, so the widget is left
        // unchanged.
        if (configuration.isObject()) {
            toMemoryForm(properties, configuration.toObject());
            changed = true;
        }
    }
    if (changed)
        widget.insert(QStringLiteral("properties"), properties);
    // Deeper trees are refused by validation; stopping here keeps the stack bounded.
    QJsonArray children = widget.value(QLatin1String("children")).toArray();
    // The depth test comes before the call, and a child's change makes this widget count as
    // changed too, so that every level above writes its new copy back.
    if (!children.isEmpty() && depth + 1 < kMaxWidgetDepth && convert(children, save, depth + 1)) {
        widget.insert(QStringLiteral("children"), children);
        changed = true;
    }
    return changed;
}

// Converts in place; true when anything changed. Elements are written back only when they
// changed, so an untouched tree shares its data with the caller's.
bool convert(QJsonArray &widgets, bool save, int depth)
{
    bool anyChanged = false;
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        QJsonObject widget = widgets.at(index).toObject();
        if (convertWidget(widget, save, depth)) {
            widgets.replace(index, widget);
            anyChanged = true;
        }
    }
    return anyChanged;
}

} // namespace

// The array is taken by value, and Qt's implicit sharing copies its data only on the first write,
// so the caller's array never changes.
QJsonArray projectSendConfiguration(QJsonArray widgets, bool save)
{
    convert(widgets, save, 0);
    return widgets;
}

QJsonValue widgetSendConfiguration(const QJsonValue &widget, bool save)
{
    QJsonObject object = widget.toObject();
    // An unchanged widget is returned as the original value, so an element that is not an object
    // is not turned into an empty one.
    return convertWidget(object, save, 0) ? QJsonValue(object) : widget;
}

} // namespace tmsl

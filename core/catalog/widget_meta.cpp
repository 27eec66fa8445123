/*
 * Turns the built-in widget descriptions into a fixed registry and derives from each description
 * the property object a new widget starts with. The registry builds the defaults of its entries in
 * its constructor and hands out pointers into its own list, so those pointers last as long as the
 * registry does. The properties of a new widget start from these defaults and replace only texts
 * meant for reading. Lookups scan the list in order, so the first match wins.
 */
#include "core/catalog/widget_meta.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <algorithm>

namespace tmsl {

QString categoryTitle(WidgetCategory category)
{
    switch (category) {
    case WidgetCategory::Basic: return translated("基础控件");
    case WidgetCategory::Layout: return translated("布局容器");
    case WidgetCategory::Display: return translated("显示控件");
    case WidgetCategory::Chart: return translated("图表控件");
    case WidgetCategory::Communication: return translated("通信控件");
    case WidgetCategory::IndustrialEquipment: return translated("工业设备");
    case WidgetCategory::IndustrialInstrument: return translated("工业仪表");
    case WidgetCategory::Automotive: return translated("汽车电子");
    case WidgetCategory::ElectronicsDiy: return translated("电子 DIY");
    case WidgetCategory::Embedded: return translated("嵌入式");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}

PropDef PropDef::withHelp(const char *topic) const
{
    PropDef copy = *this;
    copy.help = topic ? QString::fromLatin1(topic) : QString();
    return copy;
}

// Equal data pointers show that props still shares the list the defaults were built from, so no
// definition has to be compared. Changing the props of a copy detaches them, and the loop then
// builds fresh defaults. Empty lists are left out because their data pointers may be equal without
// sharing anything.
QJsonObject WidgetMeta::defaultProperties() const
{
    // Every widget is built from its type's defaults, and a project holds thousands of widgets:
    // built key by key, the defaults of one type cost more than building a small widget.
    if (!props.isEmpty() && props.constData() == m_defaultsBuiltFrom.constData())
        return m_builtDefaults;
    QJsonObject properties;
    for (const PropDef &def : props)
        properties.insert(def.key, def.defaultValue);
    return properties;
}

QJsonObject WidgetMeta::newWidgetProperties() const
{
    QJsonObject properties = defaultProperties();
    for (const PropDef &def : props) {
        if ((def.kind == PropKind::String || def.kind == PropKind::Text) && def.defaultValue.isString()) {
            properties.insert(def.key, translated(def.defaultValue.toString()));
            continue;
        }
        const bool labelled = std::any_of(def.columns.cbegin(), def.columns.cend(),
                                          [](const auto &column) { return column.first == u"label"; });
        // Only a table with a column keyed "label" is rebuilt; any other default stays as
        // defaultProperties() gave it.
        if (!def.defaultValue.isArray() || !labelled)
            continue;
        QJsonArray rows;
        for (const QJsonValue &cell : def.defaultValue.toArray()) {
            QJsonObject row = cell.toObject();
            row.insert(QStringLiteral("label"), translated(row.value(QStringLiteral("label")).toString()));
            rows.append(row);
        }
        properties.insert(def.key, rows);
    }
    // The key counts curves from 0 but the visible name counts from 1, so curve 0 is named with
    // the number 1.
    if (type == WidgetType::RealtimeChart)
        properties.insert(QStringLiteral("_curve_0_name"), translated("曲线%1").arg(1));
    return properties;
}

const PropDef *WidgetMeta::prop(QStringView key) const
{
    for (const PropDef &def : props) {
        if (def.key.size() == key.size() && def.key == key)
            return &def;
    }
    return nullptr;
}

const WidgetRegistry &WidgetRegistry::instance()
{
    // C++ runs this initialisation once even if several threads arrive together.
    static const WidgetRegistry registry(builtinWidgets());
    return registry;
}

WidgetRegistry::WidgetRegistry(QList<WidgetMeta> metas) : m_metas(std::move(metas))
{
    // Filled here, while nobody else can see the entries: they never change afterwards.
    for (WidgetMeta &meta : m_metas) {
        // In a fresh description m_defaultsBuiltFrom is still empty, so this call goes through the
        // loop. Recording the list afterwards is what lets later calls return the stored object.
        meta.m_builtDefaults = meta.defaultProperties();
        meta.m_defaultsBuiltFrom = meta.props;
    }
}

const WidgetMeta *WidgetRegistry::find(QStringView typeName) const
{
    if (typeName.isEmpty())
        return nullptr;
    for (const WidgetMeta &meta : m_metas) {
        if (meta.type.size() == typeName.size() && meta.type == typeName)
            return &meta;
    }
    return nullptr;
}

QList<const WidgetMeta *> WidgetRegistry::byCategory(WidgetCategory category) const
{
    QList<const WidgetMeta *> result;
    for (const WidgetMeta &meta : m_metas) {
        if (meta.category == category)
            result.append(&meta);
    }
    return result;
}

QList<WidgetCategory> WidgetRegistry::categories() const
{
    QList<WidgetCategory> result;
    for (const WidgetMeta &meta : m_metas) {
        if (!result.contains(meta.category))
            result.append(meta.category);
    }
    return result;
}

} // namespace tmsl

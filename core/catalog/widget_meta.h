#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tmsl {

// Palette category; 5 to 9 are the industrial categories.
enum class WidgetCategory : qint32 {
    Basic = 0,
    Layout = 1,
    Display = 2,
    Chart = 3,
    Communication = 4,
    IndustrialEquipment = 5,
    IndustrialInstrument = 6,
    Automotive = 7,
    ElectronicsDiy = 8,
    Embedded = 9,
};

// The translated title of a category; empty outside 0 to 9.
QString categoryTitle(WidgetCategory category);

enum class PropKind : qint32 {
    String = 0,
    Integer = 1,
    Real = 2,
    Boolean = 3,
    Color = 4,
    Choice = 5,
    Text = 6,
    Command = 7,
    Rows = 8,
};

// One editable property of a widget type.
struct PropDef {
    QString key;
    QString label;
    PropKind kind = PropKind::String;
    QJsonValue defaultValue;
    QStringList options;
    std::optional<double> minimum;
    std::optional<double> maximum;
    bool liveValue = false;
    QString help;
    QList<QPair<QString, QString>> columns;
    QString visibleKey;
    QJsonArray visibleValues;
    bool hideOnMatch = false;

    // A copy with help set to the Latin-1 topic (empty for a null or empty topic).
    PropDef withHelp(const char *topic) const;

    friend bool operator==(const PropDef &, const PropDef &) = default;
};

// The description of one widget type.
struct WidgetMeta {
    QString type;
    QString displayName;
    WidgetCategory category = WidgetCategory::Basic;
    QString icon;
    qint32 width = 120;
    qint32 height = 40;
    QList<PropDef> props;
    bool resizable = true;
    qint32 minWidth = 30;
    qint32 minHeight = 20;
    bool container = false;

    // Every definition's default under its key, in list order (a later key replaces an earlier).
    // For the registry's own entries this is a shared copy built once.
    QJsonObject defaultProperties() const;
    // The properties of a newly placed widget: the defaults, with string and multi-line text
    // defaults and the "label" cells of table defaults translated into the interface language;
    // a "RealtimeChart" also names its first curve. Choices, colours and numbers stay as defined.
    QJsonObject newWidgetProperties() const;
    // The property that shows a bound value: "value" for industrial types, else from a fixed table;
    // empty when the type has none.
    QString bindProperty() const;
    // The first definition with exactly this key, or null. Valid as long as this description.
    const PropDef *prop(QStringView key) const;

private:
    friend class WidgetRegistry;
    // The defaults the registry built, with the list of definitions they were built from. That
    // list shares the data of props, so a change to the props of a copy detaches them and the
    // defaults no longer count for it.
    QList<PropDef> m_defaultsBuiltFrom;
    QJsonObject m_builtDefaults;
};

// Every built-in widget type in palette order (basic to communication, then industrial).
QList<WidgetMeta> builtinWidgets();

// The process-wide, read-only list of widget types.
class WidgetRegistry {
public:
    // Filled once from builtinWidgets() on first use.
    static const WidgetRegistry &instance();

    explicit WidgetRegistry(QList<WidgetMeta> metas);

    // The first entry with exactly this type name, or null (also for an empty name).
    const WidgetMeta *find(QStringView typeName) const;
    QList<const WidgetMeta *> byCategory(WidgetCategory category) const;
    // Distinct categories in order of first appearance.
    QList<WidgetCategory> categories() const;
    const QList<WidgetMeta> &all() const { return m_metas; }

private:
    QList<WidgetMeta> m_metas;
};

} // namespace tmsl

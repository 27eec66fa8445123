#pragma once

// The visual editor of a display widget's value-to-text mapping: rows of value, text, colour and,
// for an LED lamp, its effect, stored in the widget's own "textList" or in a named project enum
// table, with a live preview of the widget.

#include <QJsonObject>
#include <QString>

#include <optional>

class QWidget;

namespace tmsl {

// What an accepted dialog returns; the caller writes what differs from its current values.
struct EnumMappingEdit {
    QString textList;       // the widget's own list; changed only while the mapping lives there
    QString enumTable;      // the chosen project table; empty: the widget's own list
    QJsonObject enumTables; // every project table, with those created or changed in the dialog
    QJsonObject ledEffects; // value key → "off" | "slow" | "fast" ("LEDIndicator" only)

    friend bool operator==(const EnumMappingEdit &, const EnumMappingEdit &) = default;
};

// Runs the modal dialog "可视化枚举" on copies of the widget's properties and the project's enum
// tables; nothing when the user cancels. showProjectTables shows the table chooser and the
// "save as project enum" controls. Texts the user did not change come back exactly as stored. A
// type the widget registry does not list gets no preview but is edited all the same.
std::optional<EnumMappingEdit> editEnumMapping(const QString &type, const QJsonObject &properties,
                                               const QJsonObject &enumTables, bool showProjectTables,
                                               QWidget *parent);

} // namespace tmsl

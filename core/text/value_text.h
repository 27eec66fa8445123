#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

namespace tmsl {

// One row of a value-text mapping "数值=文字|#RRGGBB".
struct EnumEntry {
    QString value; // as written, trimmed
    QString text;
    QString color; // empty, or "#" and six hex digits

    friend bool operator==(const EnumEntry &, const EnumEntry &) = default;
};

struct ValueText {
    QString text;
    QString color;

    friend bool operator==(const ValueText &, const ValueText &) = default;
};

// Canonical text under which values are compared: exact integer digits, else %.17g; empty when the
// value is not a finite number.
QString valueTextKey(const QVariant &value);

// The rows in text order. The first invalid line stops the parse: empty result and error set.
QList<EnumEntry> orderedEnumEntries(const QString &mapping, QString *error = nullptr);

// Rows by value key; empty with the same error as orderedEnumEntries.
QHash<QString, ValueText> parseValueText(const QString &mapping, QString *error = nullptr);

// The mapping text a widget uses: its shared "enumTable" when named (empty when missing), else its
// own "textList".
QString enumMapping(const QJsonObject &properties, const QJsonObject &enumTables);

// Copies the named table from source into target under the first free or identical name
// ("name", "name (2)", …) and returns that name.
QString importEnumTable(const QString &name, const QJsonObject &source, QJsonObject &target);

// LED lamps: multi-state when "stateMode" is exactly "多状态".
bool usesMultiStateLed(const QJsonObject &properties);

// "ledEffects" as value key → "off" | "steady" | "slow" | "fast". Absent gives an empty set; any
// bad member gives an empty set and the error.
QHash<QString, QString> parseLedEffects(const QJsonValue &effects, QString *error = nullptr);

struct ColorRange {
    double min = 0; // minus infinity for an open first row
    QString color;

    friend bool operator==(const ColorRange &, const ColorRange &) = default;
};

// "colorRanges" rows with strictly increasing lower bounds; empty with the error on the first bad row.
QList<ColorRange> parseColorRanges(const QJsonValue &ranges, QString *error = nullptr);

// Colour of the row with the greatest lower bound not above value; empty when none (or NaN).
QString rangeColor(const QList<ColorRange> &ranges, double value);

} // namespace tmsl

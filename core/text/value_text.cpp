/*
 * Parses the value-to-text, lamp effect and colour range settings of widgets. valueTextKey is the
 * common ground: configured values and lookup values are both reduced to its canonical text, so
 * numbers match whatever type or spelling they arrive in. The parsers are all or nothing,
 * returning an empty result on the first bad entry. They write the error only on failure and do
 * not clear it on success, so a caller that tells "empty" from "invalid" by the error must pass in
 * an empty string.
 */
#include "core/text/value_text.h"

#include "core/text/translation.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace tmsl {

namespace {

const QRegularExpression &colorPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return pattern;
}

bool isColor(const QString &text)
{
    return colorPattern().match(text).hasMatch();
}

// Whole numbers take the integer spelling, so 5.0 shares the key "5" with the integer 5, and
// negative zero becomes "0".
QString doubleKey(double number)
{
    if (!std::isfinite(number))
        return {};
    if (number == std::trunc(number)) {
        // Converting a double outside the target type's range is undefined, hence the bounds. 2^63
        // itself does not fit qint64 and goes to the unsigned branch; from 2^64 on the %.17g form
        // is used.
        constexpr double two63 = 9223372036854775808.0;
        if (number >= -two63 && number < two63)
            return QString::number(qint64(number));
        if (number >= two63 && number < 2 * two63)
            return QString::number(quint64(number));
    }
    // Seventeen significant digits tell any two different doubles apart; 0.1 becomes
    // "0.10000000000000001".
    return QString::number(number, 'g', 17);
}

QString enumLineError(int line)
{
    return translated("枚举映射第 %1 行无效：使用 数值=文字|#RRGGBB，数值不能重复").arg(line);
}

} // namespace

QString valueTextKey(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::QString: {
        const QString trimmed = value.toString().trimmed();
        bool ok = false;
        // Integer text is reparsed to drop its spelling: " 007 " gives "7". "5.0" fails here,
        // continues to the double conversion and gives "5".
        const qint64 signedValue = trimmed.toLongLong(&ok);
        if (ok)
            return QString::number(signedValue);
        // Reached when the signed parse fails; it keeps exact digits for 9223372036854775808 up to
        // 18446744073709551615.
        if (!trimmed.startsWith(QLatin1Char('-'))) {
            const quint64 unsignedValue = trimmed.toULongLong(&ok);
            if (ok)
                return QString::number(unsignedValue);
        }
        break;
    }
    default:
        break;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? doubleKey(number) : QString();
}

QList<EnumEntry> orderedEnumEntries(const QString &mapping, QString *error)
{
    QList<EnumEntry> entries;
    QSet<QString> seen;
    const QStringList lines = mapping.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty())
            continue;
        // Only the first "=" separates, so the text itself may contain more of them.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString valuePart = (equals < 0 ? line : line.left(equals)).trimmed();
        const QString key = valueTextKey(valuePart);
        const QStringList parts = equals < 0 ? QStringList() : line.mid(equals + 1).split(QLatin1Char('|'));
        const QString text = parts.value(0).trimmed();
        const QString color = parts.size() > 1 ? parts.at(1).trimmed() : QString();
        // Zero for equals means the value is missing. Duplicates are judged by key, so "1=Run"
        // followed by "1.0=Stop" is refused. A second "|" is refused too, while "1=Run|" passes
        // with no colour.
        const bool invalid = equals <= 0 || key.isEmpty() || seen.contains(key) || parts.size() > 2 || text.isEmpty()
            || (!color.isEmpty() && !isColor(color));
        if (invalid) {
            if (error)
                *error = enumLineError(index + 1);
            return {};
        }
        seen.insert(key);
        entries.append({valuePart, text, color});
    }
    return entries;
}

QHash<QString, ValueText> parseValueText(const QString &mapping, QString *error)
{
    QHash<QString, ValueText> table;
    const QList<EnumEntry> entries = orderedEnumEntries(mapping, error);
    // Keys are already unique here, so no insert overwrites an earlier row; after a parse error
    // the list is empty and so is the table.
    for (const EnumEntry &entry : entries)
        table.insert(valueTextKey(entry.value), {entry.text, entry.color});
    return table;
}

QString enumMapping(const QJsonObject &properties, const QJsonObject &enumTables)
{
    const QString table = properties.value(QLatin1String("enumTable")).toString();
    if (!table.isEmpty())
        return enumTables.value(table).toString();
    return properties.value(QLatin1String("textList")).toString();
}

QString importEnumTable(const QString &name, const QJsonObject &source, QJsonObject &target)
{
    const QJsonValue table = source.value(name);
    // A name fits if it is unused or holds the same content in target, and does not belong to a
    // different table in source. With another "A" in target and a different "A (2)" in source, "A"
    // is stored as "A (3)", leaving "A (2)" for its own import. Importing the same table again
    // finds the identical copy and reuses its name.
    const auto fits = [&](const QString &candidate) {
        const bool targetFree = !target.contains(candidate) || target.value(candidate) == table;
        const bool sourceFree = candidate == name || !source.contains(candidate) || source.value(candidate) == table;
        return targetFree && sourceFree;
    };
    QString candidate = name;
    for (int suffix = 2; !fits(candidate); ++suffix)
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(suffix);
    target.insert(candidate, table);
    return candidate;
}

bool usesMultiStateLed(const QJsonObject &properties)
{
    return properties.value(QLatin1String("stateMode")).toString() == u"多状态";
}

QHash<QString, QString> parseLedEffects(const QJsonValue &effects, QString *error)
{
    if (effects.isUndefined())
        return {};
    const auto fail = [&]() {
        if (error)
            *error = translated("灯效需要唯一数值键，取值为 off、steady、slow 或 fast");
        return QHash<QString, QString>();
    };
    static const QStringList words{QStringLiteral("off"), QStringLiteral("steady"), QStringLiteral("slow"),
                                   QStringLiteral("fast")};
    QHash<QString, QString> parsed;
    const QJsonObject object = effects.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = valueTextKey(it.key());
        // JSON keys that differ as text can still name one value: "1" and "1.0" both become "1",
        // and the second one is refused.
        if (key.isEmpty() || parsed.contains(key) || !it.value().isString() || !words.contains(it.value().toString()))
            return fail();
        parsed.insert(key, it.value().toString());
    }
    // toObject gives an empty object for any other JSON type, so the loop above did nothing and
    // the wrong type, null included, is caught here.
    if (!effects.isObject())
        return fail();
    return parsed;
}

QList<ColorRange> parseColorRanges(const QJsonValue &ranges, QString *error)
{
    if (!ranges.isUndefined() && !ranges.isArray()) {
        if (error)
            *error = translated("颜色区间必须是列表");
        return {};
    }
    QList<ColorRange> parsed;
    const QJsonArray rows = ranges.toArray();
    for (int index = 0; index < rows.size(); ++index) {
        // A row that is not an object becomes an empty one and fails below for lack of a colour.
        const QJsonObject row = rows.at(index).toObject();
        const QJsonValue minValue = row.value(QLatin1String("min"));
        double bound = -std::numeric_limits<double>::infinity();
        bool valid = true;
        // A missing or blank bound keeps minus infinity, which makes the row open downwards.
        if (!(minValue.isUndefined() || (minValue.isString() && minValue.toString().trimmed().isEmpty()))) {
            if (minValue.isDouble()) {
                bound = minValue.toDouble();
            } else if (minValue.isString()) {
                bound = minValue.toString().trimmed().toDouble(&valid);
            } else {
                valid = false;
            }
            // Applies only to bounds that were given, so text such as "inf" cannot stand in for a
            // blank one.
            valid = valid && std::isfinite(bound);
        }
        if (valid && !parsed.isEmpty())
            valid = parsed.constLast().min < bound;
        const QJsonValue color = row.value(QLatin1String("color"));
        valid = valid && color.isString() && isColor(color.toString());
        if (!valid) {
            if (error)
                *error = translated("颜色区间第 %1 行无效：下限须递增，仅首行可留空，颜色格式为 #RRGGBB").arg(index + 1);
            return {};
        }
        parsed.append({bound, color.toString()});
    }
    return parsed;
}

QString rangeColor(const QList<ColorRange> &ranges, double value)
{
    if (std::isnan(value))
        return {};
    // Bounds ascend, so the first hit from the end has the greatest one. With rows at minus
    // infinity, 50 and 80, the value 80 takes the third colour and 79.9 the second. A value below
    // a closed first row matches nothing.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        if (it->min <= value)
            return it->color;
    }
    return {};
}

} // namespace tmsl

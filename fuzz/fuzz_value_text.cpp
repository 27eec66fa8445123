// The display mappings of a widget from a project: value texts ("数值=文字|#RRGGBB" lines), LED
// effects and colour ranges.
#include "core/text/value_text.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "fuzz_check.h"

#include <cmath>
#include <cstdint>

using namespace tmsl;

// Reads the same bytes twice, as mapping text and as a JSON object of widget properties. A parser
// may return entries or an error but not both, and the entries must be well formed. The last two
// calls only have to return, as their results go unused.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString mapping = QString::fromUtf8(bytes);
    QString error;
    const QList<EnumEntry> entries = orderedEnumEntries(mapping, &error);
    check(entries.isEmpty() || error.isEmpty());
    QString hashError;
    const QHash<QString, ValueText> table = parseValueText(mapping, &hashError);
    // A hash holds each key once, so the table may be smaller than the list but not larger.
    check(hashError == error && table.size() <= entries.size());
    for (const EnumEntry &entry : entries)
        check(entry.color.isEmpty() || entry.color.size() == 7);

    const QJsonObject properties = QJsonDocument::fromJson(bytes).object();
    QString effectsError;
    const QHash<QString, QString> effects = parseLedEffects(properties.value(QLatin1String("ledEffects")), &effectsError);
    check(effects.isEmpty() || effectsError.isEmpty());
    for (const QString &effect : effects)
        check(effect == u"off" || effect == u"steady" || effect == u"slow" || effect == u"fast");

    QString rangesError;
    const QList<ColorRange> ranges = parseColorRanges(properties.value(QLatin1String("colorRanges")), &rangesError);
    check(ranges.isEmpty() || rangesError.isEmpty());
    // Minimums must rise strictly: 0, 10, 10 fails at the last pair. Empty and single-entry lists
    // skip the loop.
    for (qsizetype i = 1; i < ranges.size(); ++i)
        check(ranges.at(i - 1).min < ranges.at(i).min);
    // The infinities and huge values only have to return; NaN has no place in an ordering, so it
    // must get no colour.
    for (const double value : {-HUGE_VAL, -1e300, 0.0, 1.5, 1e300, HUGE_VAL, std::nan("")}) {
        const QString color = rangeColor(ranges, value);
        if (std::isnan(value))
            check(color.isEmpty());
    }
    usesMultiStateLed(properties);
    enumMapping(properties, properties.value(QLatin1String("enumTables")).toObject());
    return 0;
}

/*
 * Loads the bundled industrial catalogue and works out from an entry what kind of reading its
 * widget shows. The catalogue is parsed on first use and then kept, and lookups by type go through
 * an index built from it once. capabilitiesOf does the interpretation and depends only on the
 * entry, the feedback mode and the current language, so it also serves entries that do not come
 * from the bundle.
 */
#include "core/catalog/industrial_catalog.h"

#include "core/text/json_number.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>

// The bundle's initialiser is declared by the macro in the enclosing namespace, so the call has to
// be made from the global one.
static void registerIndustrialBundle()
{
    Q_INIT_RESOURCE(industrial);
}

namespace tmsl {

namespace {

QJsonArray loadCatalog()
{
    // Has to run before the file is opened: when the resources sit in a static library, the linker
    // may drop their automatic registration, and the path would then not exist.
    registerIndustrialBundle();
    QFile file(QString::fromLatin1(kIndustrialCatalogPath));
    // A catalogue that cannot be opened ends the program. One that opens but does not parse yields
    // an empty array instead.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Industrial widget catalog is missing");
    return parseIndustrialCatalog(file.readAll());
}

// Drivers whose value follows the reading's place between minimum and maximum.
bool isRangeDriver(const QString &driver)
{
    return driver == QLatin1String("level") || driver == QLatin1String("meniscus")
        || driver == QLatin1String("partial") || driver == QLatin1String("magnitude")
        || driver == QLatin1String("lowMark") || driver == QLatin1String("highMark")
        || driver.startsWith(QLatin1String("seg"));
}

// Any one of three signs is enough: signed motion, a minimum or maximum label placeholder in the
// drawing, or a slot with a range driver.
bool drawingUsesRange(const QJsonObject &entry)
{
    if (entry.value(QLatin1String("motion")).toString() == QLatin1String("signed"))
        return true;
    const QString svg = entry.value(QLatin1String("svg")).toString();
    if (svg.contains(QLatin1String("{{minLabel}}")) || svg.contains(QLatin1String("{{maxLabel}}")))
        return true;
    const QJsonObject slotTable = entry.value(QLatin1String("slots")).toObject();
    for (const QJsonValue &slot : slotTable) {
        const QJsonArray parameters = slot.toArray();
        // The driver is the first element of a slot's array; later elements are not looked at. A
        // slot that is not an array converts to an empty one and is passed over.
        if (!parameters.isEmpty() && isRangeDriver(parameters.first().toString()))
            return true;
    }
    return false;
}

} // namespace

const QJsonArray &industrialCatalog()
{
    // Initialised once, even with concurrent first calls, so the returned reference stays valid
    // while the program runs.
    static const QJsonArray catalog = loadCatalog();
    return catalog;
}

// Accepts a bare array or an object holding the array under "widgets". Malformed JSON, or an
// object without that member, gives an empty array and no error.
QJsonArray parseIndustrialCatalog(const QByteArray &document)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(document);
    if (parsed.isArray())
        return parsed.array();
    return parsed.object().value(QLatin1String("widgets")).toArray();
}

QHash<QString, QJsonObject> indexIndustrialCatalog(const QJsonArray &catalog)
{
    QHash<QString, QJsonObject> table;
    table.reserve(catalog.size());
    for (const QJsonValue &element : catalog) {
        const QJsonObject entry = element.toObject();
        // When two entries share a type, the later one replaces the earlier.
        table.insert(entry.value(QLatin1String("type")).toString(), entry);
    }
    return table;
}

// An unknown type yields an empty object, which capabilitiesOf reads as a non-numeric reading
// without labels and with sample value 0.
QJsonObject industrialDefinition(const QString &type)
{
    static const QHash<QString, QJsonObject> lookup = indexIndustrialCatalog(industrialCatalog());
    return lookup.value(type);
}

// The order of steps matters: the labels are settled first, because both the largest state and the
// numeric flag depend on them. The feedback mode counts only for Motor and Cylinder.
IndustrialCapabilities capabilitiesOf(const QJsonObject &entry, QStringView feedbackMode)
{
    IndustrialCapabilities capabilities;
    const QString type = entry.value(QLatin1String("type")).toString();
    const QString mode = entry.value(QLatin1String("mode")).toString();
    capabilities.sampleValue = entry.value(QLatin1String("value")).toDouble();

    if (type == QLatin1String("Motor") && feedbackMode == u"运行位") {
        capabilities.stateLabels = {translated("停止"), translated("运行")};
        // The catalogue's sample belongs to the entry's own reading, so the state reading starts
        // at its first label instead.
        capabilities.sampleValue = 0;
    } else if (type == QLatin1String("Cylinder") && feedbackMode == u"端位状态") {
        capabilities.stateLabels = {translated("两端未到位"), translated("缩回"), translated("伸出")};
        capabilities.sampleValue = 0;
    } else if (mode == QLatin1String("state") || mode == QLatin1String("bits")) {
        // The catalogue carries both languages, so these labels bypass the translator.
        const bool english = language() == kLanguageEnglish;
        const QJsonArray labels = entry.value(QLatin1String(english ? "statesEn" : "states")).toArray();
        capabilities.stateLabels.reserve(labels.size());
        for (const QJsonValue &label : labels)
            capabilities.stateLabels.append(label.toString());
    }

    constexpr qsizetype kLargestState = std::numeric_limits<qint32>::max();
    // States count from 0, so three labels give a largest state of 2. Labels win over the mode;
    // without them a byte or flags reading takes its maximum from the entry, and a word or timing
    // reading spans 16 bits.
    if (!capabilities.stateLabels.isEmpty())
        capabilities.maxState = qint32(qMin(capabilities.stateLabels.size() - 1, kLargestState));
    else if (mode == QLatin1String("byte") || mode == QLatin1String("flags"))
        capabilities.maxState = wholeNumberOr<qint32>(entry.value(QLatin1String("maximum")), 0);
    else if (mode == QLatin1String("word") || mode == QLatin1String("timing"))
        capabilities.maxState = 65535;

    if (mode == QLatin1String("cells")) {
        capabilities.structured = true;
        capabilities.samplePayload = QStringLiteral(R"({"cell_voltages":[3.692,3.701,3.687]})");
    } else if (mode == QLatin1String("supply")) {
        capabilities.structured = true;
        capabilities.samplePayload = QStringLiteral(R"({"bench_supply":{"voltage":11.7,"current":1.0,"mode":"CC"}})");
    }

    // A Motor entry with mode "number" stops being numeric once its run-state labels are set, and
    // then its range is not examined either.
    capabilities.numeric = mode == QLatin1String("number") && capabilities.stateLabels.isEmpty();
    if (capabilities.numeric)
        capabilities.usesRange = drawingUsesRange(entry);
    return capabilities;
}

IndustrialCapabilities industrialCapabilities(const QString &type, QStringView feedbackMode)
{
    return capabilitiesOf(industrialDefinition(type), feedbackMode);
}

// Relies on the industrial categories standing next to each other in the enumeration; a category
// declared between the two ends would count as industrial too.
bool isIndustrialCategory(WidgetCategory category)
{
    return category >= WidgetCategory::IndustrialEquipment && category <= WidgetCategory::Embedded;
}

bool industrialLimitsValid(double low, double high)
{
    // NaN and infinities are rejected, and so are equal limits: 10 and 80 pass, 10 and 10 do not.
    return std::isfinite(low) && std::isfinite(high) && low < high;
}

} // namespace tmsl

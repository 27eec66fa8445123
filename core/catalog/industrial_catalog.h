#pragma once

#include "core/catalog/widget_meta.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tmsl {

// The compiled catalogue of industrial symbols (bundle "industrial").
inline constexpr char kIndustrialCatalogPath[] = ":/tamsel/industrial/catalog.json";

// What an industrial type can show under one feedback mode. The default record stands for a type
// without a catalogue entry.
struct IndustrialCapabilities {
    // The reading is a JSON structure (battery cells, bench supply), not a number.
    bool structured = false;
    // The drawing depends on the configured minimum and maximum.
    bool usesRange = false;
    // The reading is a plain number without state labels.
    bool numeric = false;
    // One label per state value, index = value.
    QStringList stateLabels;
    // Largest valid integer reading (0 to maxState), or -1 for no enumerated or bit value.
    qint32 maxState = -1;
    double sampleValue = 0;
    // Example of a received structured payload; empty for every other reading.
    QString samplePayload;

    friend bool operator==(const IndustrialCapabilities &, const IndustrialCapabilities &) = default;
};

// The process-wide catalogue, loaded once (thread-safe) from the compiled resource. A resource
// that cannot be opened stops the process with "Industrial widget catalog is missing"; one that
// does not parse gives an empty catalogue.
const QJsonArray &industrialCatalog();

// The entries of a catalogue document: a top-level array, or the "widgets" array of a top-level
// object. Anything else, invalid JSON included, gives an empty array.
QJsonArray parseIndustrialCatalog(const QByteArray &document);

// The entries of a catalogue by their "type" text; a later entry replaces an earlier one with the
// same type, and an element that is not an object counts as an empty entry.
QHash<QString, QJsonObject> indexIndustrialCatalog(const QJsonArray &catalog);

// A copy of the entry whose "type" is exactly this name (a later duplicate wins); an empty object
// when the catalogue has none.
QJsonObject industrialDefinition(const QString &type);

// The capability record of an entry under a feedback mode (empty for the type in general). Wrong
// JSON types read as absent; never fails.
IndustrialCapabilities capabilitiesOf(const QJsonObject &entry, QStringView feedbackMode);

// capabilitiesOf the type's entry; the default record for a type without one.
IndustrialCapabilities industrialCapabilities(const QString &type, QStringView feedbackMode);

// True for the five industrial palette categories (industrial equipment to embedded).
bool isIndustrialCategory(WidgetCategory category);

// True when both limits are finite and low is strictly below high.
bool industrialLimitsValid(double low, double high);

} // namespace tmsl

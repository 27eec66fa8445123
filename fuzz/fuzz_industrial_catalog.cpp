// Industrial catalogue documents: the loader's parse, the type index and the capability records.
#include "core/catalog/industrial_catalog.h"

#include <cstdint>

// Parses a catalogue, indexes it and derives the capabilities of every entry under three feedback
// modes, checking that the capability flags do not contradict each other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonArray catalog = tmsl::parseIndustrialCatalog(document);
    const QHash<QString, QJsonObject> index = tmsl::indexIndustrialCatalog(catalog);
    // The index may be smaller than the catalogue but can't hold more entries than it.
    if (index.size() > catalog.size())
        __builtin_trap();
    for (const QJsonValue &element : catalog) {
        const QJsonObject entry = element.toObject();
        for (const QStringView feedbackMode : {QStringView(), QStringView(u"运行位"), QStringView(u"端位状态")}) {
            const tmsl::IndustrialCapabilities capabilities = tmsl::capabilitiesOf(entry, feedbackMode);
            const bool labelled = !capabilities.stateLabels.isEmpty();
            // A range needs a numeric entry, and a numeric one has neither labels nor structure.
            // States count from 0, so three labels require maxState 2; without labels maxState is
            // not checked.
            if ((capabilities.usesRange && !capabilities.numeric) || (capabilities.numeric && labelled)
                || (capabilities.structured && capabilities.numeric)
                || (labelled && capabilities.maxState != capabilities.stateLabels.size() - 1))
                __builtin_trap();
        }
    }
    return 0;
}

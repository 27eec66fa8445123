// The CAN names a route offers the property form: signal keys, DBC message names and one preview
// source per CAN card and sub-channel, and what those sources make of a CAN command's target.
#include "designer/properties/property_rows.h"

#include "core/can/isotp.h"
#include "core/can/j1939.h"
#include "core/text/vocabulary.h"
#include "designer/can/can_sources.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <algorithm>

namespace tmsl {

namespace {

struct BuiltCanSet {
    CanDatabasePtr database;
    QString inlineText;
    std::optional<CanSignalSet> set;
    QString problem;
};

void appendCanNamesOnce(QStringList &list, QSet<QString> &seen, const QStringList &names)
{
    for (const QString &name : names) {
        if (!seen.contains(name)) {
            seen.insert(name);
            list.append(name);
        }
    }
}

// Signal sets of the latest files and signal lines, most recent first. The form asks for the names
// of a route on every refresh, and building the set of a large DBC file takes longer than a frame.
// An entry holds its database, so a file read again (a new database) never meets an old entry.
struct CachedCanSet {
    CanDatabasePtr database;
    QString inlineText;
    std::optional<CanSignalSet> set;
    QString problem;
    QStringList signalKeys;
    QStringList messageNames;
};

constexpr qsizetype kCachedCanSets = 8;

CachedCanSet cachedCanSet(const CanDatabasePtr &database, const QString &inlineText)
{
    static QList<CachedCanSet> cache;
    for (qsizetype i = 0; i < cache.size(); ++i) {
        if (cache.at(i).database == database && cache.at(i).inlineText == inlineText) {
            cache.move(i, 0);
            return cache.first();
        }
    }
    CachedCanSet entry{database, inlineText, std::nullopt, QString(), {}, {}};
    entry.set = CanSignalSet::build(database, inlineText, &entry.problem);
    if (entry.set) {
        entry.signalKeys = entry.set->signalKeys();
        entry.messageNames = entry.set->messageNames();
    }
    cache.prepend(entry);
    if (cache.size() > kCachedCanSets)
        cache.removeLast();
    return entry;
}

} // namespace

CanNames canNames(const Project *project, const QJsonArray &widgets, const DataRoute &route)
{
    CanNames names;
    QSet<QString> seenKeys;
    QSet<QString> seenMessages;
    QList<BuiltCanSet> built;
    const QList<CanSignalSource> sources = designerCanSources(widgets, route);
    for (const CanSignalSource &source : sources) {
        const QJsonObject &settings = source.properties;
        QString problem;
        const CanDatabasePtr database =
            designerCanDatabase(project, settings.value(QStringLiteral("dbcFile")).toString(), &problem);
        std::optional<CanSignalSet> set;
        if (problem.isEmpty()) {
            // Sub-channels and cards sharing a file and signal lines share one build of the set.
            const QString inlineText = settings.value(QStringLiteral("canSignals")).toString();
            const auto same = std::find_if(built.cbegin(), built.cend(), [&](const BuiltCanSet &entry) {
                return entry.database == database && entry.inlineText == inlineText;
            });
            if (same != built.cend()) {
                set = same->set;
                problem = same->problem;
            } else {
                const CachedCanSet cached = cachedCanSet(database, inlineText);
                set = cached.set;
                problem = cached.problem;
                built.append(BuiltCanSet{database, inlineText, set, problem});
                if (set) {
                    appendCanNamesOnce(names.signalKeys, seenKeys, cached.signalKeys);
                    appendCanNamesOnce(names.messageNames, seenMessages, cached.messageNames);
                }
            }
        }
        const QString transport = settings.value(QStringLiteral("canTransport")).toString();
        std::optional<IsoTp::Rules> rules;
        if (set && transport == CanTransportMode::IsoTp) {
            const QJsonValue pairs = settings.value(QStringLiteral("canIsoTpPairs"));
            const QString text = pairs.isString() ? pairs.toString() : QString(IsoTp::DefaultPairs);
            rules = IsoTp::Rules::parse(text, &problem);
            // Pairs that do not parse leave the names listed but nothing to encode with.
            if (!rules)
                set.reset();
        }
        CanPreviewSource preview;
        preview.cardId = source.cardId;
        preview.signalSet = std::move(set);
        preview.signalProblem = problem;
        preview.initialState = settings.value(QStringLiteral("canTxInitialState")).toString();
        preview.transport = transport;
        preview.isoTpRules = std::move(rules);
        preview.channel = source.channel;
        preview.canFd = settings.value(QStringLiteral("canFd")).toBool(false);
        names.sources.append(std::move(preview));
    }
    return names;
}

quint16 canTargetKind(const CanNames &names, const QString &target)
{
    if (names.sources.isEmpty())
        return 0x0101;
    bool resolved = false;
    bool raw = true;
    bool freeFormat = true;
    for (const CanPreviewSource &source : names.sources) {
        if (!source.signalSet)
            continue;
        const std::optional<CanSignalSet::Target> found = source.signalSet->target(target);
        if (!found)
            continue;
        const bool hasSignals = !found->signals.isEmpty();
        const bool named = !found->name.isEmpty();
        const bool rawPart = !hasSignals;
        const bool freePart = !hasSignals || !named;
        if (!resolved) {
            raw = rawPart;
            freeFormat = freePart;
            resolved = true;
        } else {
            raw = raw || rawPart;
            freeFormat = freeFormat || freePart;
        }
    }
    return quint16((freeFormat ? 0x0100 : 0) | (raw ? 0x0001 : 0));
}

bool hasCanCard(const QJsonArray &widgets)
{
    for (const QJsonValue &entry : widgets) {
        const QJsonObject widget = entry.toObject();
        if (widget.value(QStringLiteral("type")).toString() == WidgetType::CanConfigCard)
            return true;
        if (hasCanCard(widget.value(QStringLiteral("children")).toArray()))
            return true;
    }
    return false;
}

namespace CanTransportMode {

bool enabled(QStringView mode)
{
    return enablesTransport(mode);
}

} // namespace CanTransportMode

} // namespace tmsl

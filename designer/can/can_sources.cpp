#include "designer/can/can_sources.h"

#include "core/can/can_channels.h"
#include "core/can/can_signal_set.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/logic/can_binding.h"
#include "core/text/translation.h"
#include "designer/can/can_signal_editor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QThread>

#include <memory>

namespace tmsl {

namespace {

QString canSourceKeyText(const char *key)
{
    return QString::fromLatin1(key);
}

// One loaded (or failed) DBC file, valid while its time and size stay the same.
struct CachedCanDatabase {
    QDateTime modified;
    qint64 size = 0;
    CanDatabasePtr database;
    QString error;
};

// A channel's signal set, built from an immutable database and the inline text. Holding the
// database keeps its address from being reused by another while the entry lives.
struct CachedCanSignalSet {
    CanDatabasePtr database;
    QString inlineText;
    std::shared_ptr<const CanSignalSet> set;
    QString error;
};

// Building the frame plans of a large DBC file costs far more than a row refresh may take, so
// the few sets in use lately are kept, the latest first.
const CachedCanSignalSet &recentCanSignalSet(const CanDatabasePtr &database, const QString &inlineText)
{
    static QList<CachedCanSignalSet> recent;
    for (qsizetype i = 0; i < recent.size(); ++i) {
        if (recent[i].database == database && recent[i].inlineText == inlineText) {
            if (i > 0)
                recent.move(i, 0);
            return recent.constFirst();
        }
    }
    CachedCanSignalSet entry{database, inlineText, nullptr, QString()};
    if (std::optional<CanSignalSet> set = CanSignalSet::build(database, inlineText, &entry.error))
        entry.set = std::make_shared<const CanSignalSet>(std::move(*set));
    if (recent.size() >= 8)
        recent.removeLast();
    recent.prepend(std::move(entry));
    return recent.constFirst();
}

} // namespace

QList<CanSignalSource> designerCanSources(const QJsonArray &widgets, const DataRoute &route)
{
    QList<CanSignalSource> sources;
    const bool everyCard = route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        if (widget.value(QLatin1String("type")).toString() != QLatin1String("CanConfigCard"))
            return true;
        const QString cardId = widget.value(QLatin1String("id")).toString();
        if (!everyCard && cardId != route.linkId)
            return true;
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        const QList<CanChannelTarget> channels = configuredCanChannels(properties);
        if (channels.isEmpty()) {
            if (!route.endpoint.isEmpty())
                return true;
            QJsonObject merged = properties;
            merged.insert(canSourceKeyText("canFd"), effectiveCanChannelFd(properties, CanChannelTarget{}));
            sources.append(CanSignalSource{cardId, QString(), merged, QString()});
            return true;
        }
        for (const CanChannelTarget &channel : channels) {
            if (!route.endpoint.isEmpty() && route.endpoint != channel.id)
                continue;
            QJsonObject merged = properties;
            merged.insert(canSourceKeyText("dbcFile"), effectiveCanChannelDbc(properties, channel));
            merged.insert(canSourceKeyText("canFd"), effectiveCanChannelFd(properties, channel));
            if (!channel.canTransport.isEmpty())
                merged.insert(canSourceKeyText("canTransport"), channel.canTransport);
            sources.append(CanSignalSource{cardId, channel.id, merged, canChannelLabel(channel)});
        }
        return true;
    });
    return sources;
}

CanDatabasePtr designerCanDatabase(const Project *project, const QString &dbcFile, QString *error)
{
    // The cache has no lock.
    Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
    const QString path = dbcFile.trimmed();
    if (path.isEmpty())
        return nullptr;
    const QDir base(project ? project->assetBaseDir() : QDir::currentPath());
    const QString key = QFileInfo(base, path).absoluteFilePath();

    // Lives for the process; entries are only ever replaced, never removed.
    static QHash<QString, CachedCanDatabase> cache;
    const QFileInfo file(key);
    const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
    const qint64 size = file.exists() ? file.size() : 0;
    auto found = cache.find(key);
    if (found == cache.end() || found->modified != modified || found->size != size) {
        CachedCanDatabase entry{modified, size, nullptr, QString()};
        // Only regular files are opened: a FIFO would block the GUI thread and a device would be
        // read up to the parser's cap.
        if (file.exists() && !file.isFile())
            entry.error = translated("无法读取 DBC 文件: %1").arg(key);
        else
            entry.database = Dbc::loadShared(key, &entry.error);
        found = cache.insert(key, entry);
    }
    if (error)
        *error = found->error;
    return found->database;
}

QString canSignalProblem(const Project *project, const QJsonArray &widgets, const QJsonObject &binding)
{
    const QString own = canSignalProblem(binding);
    if (!own.isEmpty())
        return own;
    const DataRoute route{binding.value(QLatin1String("sourceCardId")).toString(),
                          binding.value(QLatin1String("sourceEndpoint")).toString()};
    const QList<CanSignalSource> sources = designerCanSources(widgets, route);
    if (sources.size() != 1 || sources.constFirst().channel.isEmpty())
        return QString();
    const CanSignalSource &source = sources.constFirst();
    QString error;
    const CanDatabasePtr database =
        designerCanDatabase(project, source.properties.value(QLatin1String("dbcFile")).toString(), &error);
    if (!error.isEmpty())
        return error;
    const CachedCanSignalSet &built =
        recentCanSignalSet(database, source.properties.value(QLatin1String("canSignals")).toString());
    if (!built.set)
        return built.error;
    return channelBitFieldProblem(binding, source, built.set.get());
}

} // namespace tmsl

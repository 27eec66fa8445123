// Alarm history files as another process or a damaged disk may leave them, merged with a queue of
// entries: what the writer keeps is bounded, free of repeated entryIds, sorted and writable again.
#include "fuzz/fuzz_check.h"
#include "runtime/alarm_history.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdint>

using namespace tmsl;

namespace {

// The general parser's reading of a time, against which the writer's own fast reading is checked.
bool timeBefore(const QJsonValue &later, const QJsonValue &earlier)
{
    const QDateTime a = QDateTime::fromString(later.toObject().value("time").toString(), Qt::ISODateWithMs);
    const QDateTime b = QDateTime::fromString(earlier.toObject().value("time").toString(), Qt::ISODateWithMs);
    if (!a.isValid())
        return b.isValid();
    return b.isValid() && a.toMSecsSinceEpoch() < b.toMSecsSinceEpoch();
}

void checkMerged(const QJsonArray &merged, qsizetype inputs)
{
    check(merged.size() <= kAlarmHistoryLimit);
    check(merged.size() <= inputs);
    QSet<QString> ids;
    for (qsizetype i = 0; i < merged.size(); ++i) {
        const QString id = merged.at(i).toObject().value("entryId").toString();
        if (!id.isEmpty()) {
            check(!ids.contains(id));
            ids.insert(id);
        }
        if (i > 0)
            check(!timeBefore(merged.at(i), merged.at(i - 1)));
    }
    // The writer's own bytes say what QJsonDocument's would, only in the entries' key order.
    QString error;
    const QJsonArray written = parseHistory(historyBytes(merged), &error);
    check(error.isEmpty());
    check(written == parseHistory(QJsonDocument(merged).toJson(QJsonDocument::Compact)));
    // A merged history is merged already.
    check(mergeHistory(merged, QJsonArray()) == merged);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte cuts the rest into the file's bytes and the queue's.
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype cut = rest.size() * data[0] / 255;
    const QByteArray fileBytes = rest.left(cut);
    const QByteArray queueBytes = rest.mid(cut);

    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_alarm_history_%1.json")
                                                       .arg(QCoreApplication::applicationPid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(fileBytes);
    }
    QString error;
    const QJsonArray stored = readHistory(path, &error);
    QFile::remove(path);
    check(error.isEmpty() == (fileBytes.isEmpty() || QJsonDocument::fromJson(fileBytes).isArray()));
    check(error.isEmpty() || stored.isEmpty());
    const QJsonArray queue = parseHistory(queueBytes);

    checkMerged(mergeHistory(stored, queue), stored.size() + queue.size());
    checkMerged(mergeHistory(queue, stored), stored.size() + queue.size());
    return 0;
}

#pragma once

// The alarm history file of a project and the one writer per process that saves it on a thread of
// its own, so that no save ever blocks the GUI thread.
//
// A history file is one compact JSON array of entries, oldest first, at most kAlarmHistoryLimit of
// them. Beside it lives a lock file (the path plus ".lock") that serialises saves between processes;
// every save re-reads the file under the lock and merges, so two players of one project end up with
// the entries of both.

#include "core/text/word.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QTimer;

namespace tmsl {

// The keys of one history entry, in the order the writer puts them into the file.
namespace AlarmHistoryKey {
inline constexpr Word EntryId = u"entryId";
inline constexpr Word Time = u"time";
inline constexpr Word Id = u"id";
inline constexpr Word Text = u"text";
inline constexpr Word Level = u"level";
inline constexpr Word Event = u"event";
} // namespace AlarmHistoryKey

// The events a history entry records.
namespace AlarmEvent {
inline constexpr Word Raised = u"raised";
inline constexpr Word Cleared = u"cleared";
inline constexpr Word Acknowledged = u"acknowledged";
inline constexpr Word Silenced = u"silenced";
} // namespace AlarmEvent

// Entries kept in memory, queued for one file and stored in it. At about 150 bytes an entry the
// file stays near 300 KB, small enough to be rewritten whole at every save.
inline constexpr qsizetype kAlarmHistoryLimit = 2000;

// Reads a history file whole. A missing or zero-length file is an empty history without error. A
// file that cannot be read gives an empty array and the file's error text; one that is not a JSON
// array (also an unparsable one, or one over 64 MiB, which no writer of the limit makes) gives an
// empty array and "报警历史文件格式无效" (isHistoryFormatError tells that error apart).
QJsonArray readHistory(const QString &path, QString *error = nullptr);
// The same for bytes already read: empty bytes are an empty history.
QJsonArray parseHistory(const QByteArray &bytes, QString *error = nullptr);
// Whether an error of readHistory says that the file is not a history (as opposed to unreadable).
bool isHistoryFormatError(const QString &error);

// The entries of first, then those of second, without repeated entryIds (the first one wins;
// entries without an entryId are always kept), sorted stably by their "time" (ISO 8601 with
// milliseconds; one that does not parse sorts before every valid time), the last
// kAlarmHistoryLimit of them. Non-object elements count as entries without an entryId.
QJsonArray mergeHistory(const QJsonArray &first, const QJsonArray &second);

// The file's bytes for a history: compact, each entry's own keys in the order of AlarmHistoryKey
// and any other keys after them in sorted order (QJsonDocument would sort them all).
QByteArray historyBytes(const QJsonArray &history);

// Queues entries per history file and saves them: 250 ms after the first queued entry, at once when
// a file's queue reaches 256 entries, and every 500 ms again while a save fails or the lock is held
// by someone else. Lives on the history thread; every call reaches it as a queued invocation,
// except the blocking flush at shutdown. Results come back through ready and failed.
class AlarmHistoryWriter : public QObject {
    Q_OBJECT
public:
    explicit AlarmHistoryWriter(QObject *parent = nullptr);

    // Queues one entry for path; the oldest queued entry is dropped past the limit.
    void append(const QString &path, const QJsonObject &entry);
    // Reads the file and reports it: failed with "报警历史读取失败：%1", or ready with the file
    // merged with what is still queued for it.
    void load(const QString &path);
    // Saves every queued file within budgetMs: 0 makes one attempt each and retries the rest after
    // 500 ms; a positive budget (shutdown) waits that long for busy locks and warns on the console
    // when entries are left. Each distinct error of a file is reported once, until a save succeeds.
    void flush(int budgetMs);

    // One locked, merged, durable write of entries into path, waiting at most lockTimeoutMs for the
    // lock (0: one attempt). False with an empty error when someone else holds the lock; false with
    // the reason otherwise, the file unchanged. A file that is not a history is renamed aside first
    // (path + ".bad-" + UTC time) and movedTo gets the new name. merged gets what the file now holds.
    static bool save(const QString &path, const QJsonArray &entries, int lockTimeoutMs, QJsonArray *merged,
                     QString *error, QString *movedTo = nullptr);
    // The saves committed by this process so far, so tests can count writes.
    static quint64 committedSaves();

Q_SIGNALS:
    void ready(const QString &path, const QJsonArray &history);
    void failed(const QString &path, const QString &message);

private:
    QTimer *m_flushTimer = nullptr;
    QHash<QString, QJsonArray> m_pendingEntries;
    QHash<QString, QString> m_lastErrors;
};

// The writer of this process, created with its thread on first use and stopped when the application
// object is destroyed (after a last flush of up to 2000 ms). Null without an application object.
// GUI thread only.
AlarmHistoryWriter *historyWriter();

} // namespace tmsl

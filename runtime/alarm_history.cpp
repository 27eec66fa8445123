#include "runtime/alarm_history.h"

#include "core/io/save_file.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLockFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tmsl {

namespace {

// Off by default; a test program turns it on to see whether it was killed in the middle of a save.
Q_LOGGING_CATEGORY(alarmHistorySaves, "tmsl.runtime.alarmhistory", QtInfoMsg)

constexpr int kHistoryFirstSaveMs = 250;
constexpr int kHistoryRetryMs = 500;
// At 10,000 entries a second the 250 ms window would collect 2,500, and the queue limit would drop
// the oldest before they were ever written; a queue this long is saved at once instead.
constexpr qsizetype kHistoryImmediateSave = 256;
// 2000 entries of a few hundred bytes each make well under a megabyte; a file far beyond that was
// not written by a writer of this limit and is not read into memory.
constexpr qint64 kHistoryMaximumFileBytes = 64 * 1024 * 1024;
// A live holder creates its lock file and locks it in two calls one after the other; an empty lock
// file this old that nobody locks belongs to a holder that died between them.
constexpr qint64 kOwnerlessLockAgeMs = 2000;

std::atomic<quint64> historyCommittedSaves{0};

QString historyFormatError() { return translated("报警历史文件格式无效"); }

// The sort key of an entry's time: invalid times sort first and among themselves keep their order.
struct HistoryTimeKey {
    bool valid = false;
    qint64 msecs = 0;
    bool operator<(const HistoryTimeKey &other) const
    {
        if (valid != other.valid)
            return !valid;
        return valid && msecs < other.msecs;
    }
};

int historyDigits(QStringView text, qsizetype from, qsizetype count)
{
    int number = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c - u'0');
    }
    return number;
}

// The writer's own form "yyyy-MM-ddTHH:mm:ss.zzzZ" without the general parser, which takes far
// longer and runs for every entry at every save; other forms go through the general parser.
HistoryTimeKey historyTimeKey(const QJsonValue &value)
{
    const QString text = value.toString();
    if (text.size() == 24 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u'T' && text.at(13) == u':'
        && text.at(16) == u':' && text.at(19) == u'.' && text.at(23) == u'Z') {
        const int year = historyDigits(text, 0, 4), month = historyDigits(text, 5, 2), day = historyDigits(text, 8, 2);
        const int hour = historyDigits(text, 11, 2), minute = historyDigits(text, 14, 2);
        const int second = historyDigits(text, 17, 2), millisecond = historyDigits(text, 20, 3);
        const QDate date(year, month, day);
        if (date.isValid() && hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60
            && millisecond >= 0) {
            const qint64 seconds = (date.toJulianDay() - 2440588) * 86400 + hour * 3600 + minute * 60 + second;
            return {true, seconds * 1000 + millisecond};
        }
    }
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return {};
    return {true, time.toMSecsSinceEpoch()};
}

void appendHistoryString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += byte;
            }
        }
    }
    out += '"';
}

void appendHistoryValue(QByteArray &out, const QJsonValue &value);

void appendHistoryObject(QByteArray &out, const QJsonObject &object, bool entryOrder)
{
    static const Word entryKeys[] = {AlarmHistoryKey::EntryId, AlarmHistoryKey::Time,  AlarmHistoryKey::Id,
                                     AlarmHistoryKey::Text,    AlarmHistoryKey::Level, AlarmHistoryKey::Event};
    out += '{';
    bool first = true;
    auto member = [&](QStringView key, const QJsonValue &value) {
        if (!first)
            out += ',';
        first = false;
        appendHistoryString(out, key);
        out += ':';
        appendHistoryValue(out, value);
    };
    if (entryOrder) {
        for (const Word key : entryKeys) {
            const auto found = object.constFind(QStringView(key));
            if (found != object.constEnd())
                member(key, found.value());
        }
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        if (entryOrder && std::find(std::begin(entryKeys), std::end(entryKeys), key) != std::end(entryKeys))
            continue;
        member(key, it.value());
    }
    out += '}';
}

void appendHistoryValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers as integers, as QJsonDocument writes them; JSON holds no other kind.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9007199254740992.0)
            out += QByteArray::number(static_cast<qint64>(number));
        else if (std::isfinite(number))
            out += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        else
            out += "null";
        break;
    }
    case QJsonValue::String: appendHistoryString(out, value.toString()); break;
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            appendHistoryValue(out, array.at(i));
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: appendHistoryObject(out, value.toObject(), false); break;
    default: out += "null"; break;
    }
}

} // namespace

QJsonArray parseHistory(const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray()) {
        setError(error, historyFormatError());
        return {};
    }
    return document.array();
}

QJsonArray readHistory(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return {};
    }
    if (file.size() > kHistoryMaximumFileBytes) {
        setError(error, historyFormatError());
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return {};
    }
    return parseHistory(bytes, error);
}

bool isHistoryFormatError(const QString &error) { return error == historyFormatError(); }

QJsonArray mergeHistory(const QJsonArray &first, const QJsonArray &second)
{
    struct Kept {
        HistoryTimeKey time;
        QJsonValue value;
    };
    QList<Kept> kept;
    kept.reserve(first.size() + second.size());
    QSet<QString> seen;
    seen.reserve(first.size() + second.size());
    for (const QJsonArray *array : {&first, &second}) {
        for (const QJsonValue &value : *array) {
            const QJsonObject entry = value.toObject();
            const QString entryId = entry.value(AlarmHistoryKey::EntryId).toString();
            if (!entryId.isEmpty()) {
                if (seen.contains(entryId))
                    continue;
                seen.insert(entryId);
            }
            kept.append({historyTimeKey(entry.value(AlarmHistoryKey::Time)), value});
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.time < b.time; });
    QJsonArray result;
    for (qsizetype i = std::max<qsizetype>(0, kept.size() - kAlarmHistoryLimit); i < kept.size(); ++i)
        result.append(kept.at(i).value);
    return result;
}

QByteArray historyBytes(const QJsonArray &history)
{
    QByteArray out;
    out.reserve(history.size() * 160 + 2);
    out += '[';
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (i > 0)
            out += ',';
        const QJsonValue value = history.at(i);
        if (value.isObject())
            appendHistoryObject(out, value.toObject(), true);
        else
            appendHistoryValue(out, value);
    }
    out += ']';
    return out;
}

namespace {

// QLockFile creates its file before it writes its owner into it. A holder killed in between leaves
// an empty file, which the library takes for a live lock until its stale-lock time (30 s) is over,
// so every save after a restart would wait that long. While it owns the file the library also holds
// an flock on it, which the kernel drops when the holder dies: an empty file older than
// kOwnerlessLockAgeMs that can be flocked is such a leftover, and goes. The library's own guard
// against two removers at once is taken first, so neither this nor its own stale-lock removal can
// remove a lock that another process has just made.
bool removeOwnerlessLock(const QString &lockPath)
{
    QLockFile guard(lockPath + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0))
        return false;
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && opened.st_size == 0) {
        const qint64 ageMs = QDateTime::currentMSecsSinceEpoch() - (qint64(opened.st_mtim.tv_sec) * 1000
                                                                    + opened.st_mtim.tv_nsec / 1'000'000);
        struct stat named {};
        // Checked again once flocked: the holder may have written its owner meanwhile.
        removed = ageMs > kOwnerlessLockAgeMs && ::flock(fd, LOCK_EX | LOCK_NB) == 0
                  && ::stat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev
                  && named.st_ino == opened.st_ino && named.st_size == 0 && ::unlink(name.constData()) == 0;
    }
    ::close(fd);
    return removed;
}

// Renames a file that is not a history out of the way, so that it is kept for inspection and the
// entries of this and later runs go into a fresh file. Never replaces an existing file.
QString moveHistoryAside(const QString &path, QString *error)
{
    const QString base = path + QStringLiteral(".bad-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QFile file(path);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target = attempt == 0 ? base : base + QLatin1Char('-') + QString::number(attempt);
        if (QFileInfo::exists(target))
            continue;
        if (file.rename(target))
            return target;
        if (!QFileInfo::exists(target)) {
            setError(error, file.errorString());
            return {};
        }
    }
    setError(error, file.errorString());
    return {};
}

} // namespace

AlarmHistoryWriter::AlarmHistoryWriter(QObject *parent) : QObject(parent), m_flushTimer(new QTimer(this))
{
    m_flushTimer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, cutting the window that gathers entries into one write.
    m_flushTimer->setTimerType(Qt::PreciseTimer);
    connect(m_flushTimer, &QTimer::timeout, this, [this] { flush(0); });
}

void AlarmHistoryWriter::append(const QString &path, const QJsonObject &entry)
{
    QJsonArray &queue = m_pendingEntries[path];
    queue.append(entry);
    if (queue.size() > kAlarmHistoryLimit)
        queue.removeFirst();
    // Only when the queue grows past the mark: a queue held back by a busy lock or a failing file
    // waits for the retry instead of trying again at every entry.
    if (queue.size() == kHistoryImmediateSave) {
        flush(0);
        return;
    }
    if (!m_flushTimer->isActive())
        m_flushTimer->start(kHistoryFirstSaveMs);
}

void AlarmHistoryWriter::load(const QString &path)
{
    QString error;
    const QJsonArray stored = readHistory(path, &error);
    if (!error.isEmpty()) {
        Q_EMIT failed(path, translated("报警历史读取失败：%1").arg(error));
        return;
    }
    Q_EMIT ready(path, mergeHistory(stored, m_pendingEntries.value(path)));
}

void AlarmHistoryWriter::flush(int budgetMs)
{
    m_flushTimer->stop();
    const QDeadlineTimer deadline(std::max(0, budgetMs));
    const QStringList paths = m_pendingEntries.keys();
    for (const QString &path : paths) {
        QJsonArray merged;
        QString error;
        QString movedTo;
        const int remaining = static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
        const bool saved = save(path, m_pendingEntries.value(path), remaining, &merged, &error, &movedTo);
        if (!movedTo.isEmpty())
            Q_EMIT failed(path, translated("报警历史文件格式无效，已移至 %1").arg(movedTo));
        if (saved) {
            m_pendingEntries.remove(path);
            m_lastErrors.remove(path);
            Q_EMIT ready(path, merged);
        } else if (!error.isEmpty() && error != m_lastErrors.value(path)) {
            m_lastErrors.insert(path, error);
            Q_EMIT failed(path, translated("报警历史保存失败：%1").arg(error));
        }
    }
    if (m_pendingEntries.isEmpty())
        return;
    if (budgetMs == 0)
        m_flushTimer->start(kHistoryRetryMs);
    else
        qWarning("Could not finish saving all alarm history before shutdown");
}

bool AlarmHistoryWriter::save(const QString &path, const QJsonArray &entries, int lockTimeoutMs, QJsonArray *merged,
                              QString *error, QString *movedTo)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The library's stale-lock time: a lock left by a killed process is taken over once its
    // holder is gone, and a live holder is never robbed of it. Only a holder killed while making
    // its lock leaves one the library cannot tell from a live one.
    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    bool locked = lock.tryLock(lockTimeoutMs);
    if (!locked && lock.error() == QLockFile::LockFailedError && removeOwnerlessLock(lockPath))
        locked = lock.tryLock(0);
    if (!locked) {
        if (lock.error() != QLockFile::LockFailedError)
            setError(error, translated("无法锁定报警历史文件：%1").arg(path));
        return false;
    }
    qCDebug(alarmHistorySaves, "save begin");
    QString readError;
    QJsonArray stored = readHistory(path, &readError);
    if (!readError.isEmpty()) {
        // An unreadable file may hold good entries and is left alone; one that is not a history
        // would otherwise swallow every later entry, so it is kept under another name.
        if (!isHistoryFormatError(readError))
            return fail(error, readError);
        const QString aside = moveHistoryAside(path, error);
        if (aside.isEmpty())
            return false;
        setError(movedTo, aside);
        stored = QJsonArray();
    }
    const QJsonArray result = mergeHistory(stored, entries);
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, saveFailureReason(file, errno));
    if (!writeDurableSaveFile(file, historyBytes(result), error))
        return false;
    historyCommittedSaves.fetch_add(1, std::memory_order_relaxed);
    qCDebug(alarmHistorySaves, "save end");
    if (merged)
        *merged = result;
    return true;
}

quint64 AlarmHistoryWriter::committedSaves() { return historyCommittedSaves.load(std::memory_order_relaxed); }

namespace {

// Owns the writer and its thread for the life of the application object, whose destruction ends
// them with a last flush.
class AlarmHistoryService : public QObject {
public:
    explicit AlarmHistoryService(QObject *parent) : QObject(parent), m_writer(new AlarmHistoryWriter)
    {
        m_thread.setObjectName(QStringLiteral("alarm history"));
        m_writer->moveToThread(&m_thread);
        connect(&m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
        m_thread.start();
    }

    ~AlarmHistoryService() override
    {
        // The only time the GUI thread waits for the writer: what is queued gets its last chance.
        AlarmHistoryWriter *writer = m_writer.data();
        QMetaObject::invokeMethod(writer, [writer] { writer->flush(2000); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        // While the application object is destroyed Qt delivers no events, so the deferred delete
        // posted by the finished thread never runs; the thread is gone, so deleting here is safe.
        delete m_writer.data();
    }

    AlarmHistoryWriter *writer() const { return m_writer; }

private:
    QThread m_thread;
    QPointer<AlarmHistoryWriter> m_writer;
};

} // namespace

namespace {

QPointer<AlarmHistoryService> &historyService()
{
    static QPointer<AlarmHistoryService> service;
    return service;
}

// Runs while the application object is destroyed, before it lets go of its instance: after that Qt
// delivers no events to any thread, so the writer could neither take what is still queued for it
// nor run its last flush, as it would if the service were left to die with the other children.
void stopHistoryService() { delete historyService().data(); }

} // namespace

AlarmHistoryWriter *historyWriter()
{
    QPointer<AlarmHistoryService> &service = historyService();
    if (!service) {
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return nullptr;
        service = new AlarmHistoryService(application);
        qAddPostRoutine(stopHistoryService);
    }
    return service->writer();
}

} // namespace tmsl

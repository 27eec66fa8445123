#include "widgets/can_recorder.h"

#include "core/can/can_signal_set.h"
#include "core/text/translation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tmsl {

namespace {

const QString &canCsvChannelSeparator()
{
    static const QString separator = QStringLiteral(" \u00B7 ");
    return separator;
}

// "+hh:mm" or "-hh:mm"; the seconds of an old local mean time are dropped.
QString canCsvOffsetText(int offsetSeconds)
{
    const QChar sign = offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+');
    const int minutes = std::abs(offsetSeconds) / 60;
    return sign + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The local date and time up to the seconds ("yyyy-MM-ddTHH:mm:ss") and the offset; false when the
// instant has no local time.
bool canCsvLocalParts(qint64 msSinceEpoch, QString *dateTime, QString *offset)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime);
    if (!local.isValid())
        return false;
    *dateTime = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    *offset = canCsvOffsetText(local.offsetFromUtc());
    return true;
}

QString canCsvMilliseconds(qint64 msSinceEpoch)
{
    return QStringLiteral("%1").arg(int(msSinceEpoch % 1000), 3, 10, QLatin1Char('0'));
}


const QList<QString> &captureHeader()
{
    static const QList<QString> header{
        QStringLiteral("sequence"), QStringLiteral("time"),      QStringLiteral("id"),
        QStringLiteral("direction"), QStringLiteral("type"),     QStringLiteral("length"),
        QStringLiteral("data"),     QStringLiteral("name"),      QStringLiteral("timestamp_ms"),
        QStringLiteral("connection_id"), QStringLiteral("channel")};
    return header;
}

QString capturePartFileName(const QString &captureName, int partNumber)
{
    return QStringLiteral("%1-%2.csv").arg(captureName).arg(partNumber, 5, 10, QLatin1Char('0'));
}

QString newCaptureName()
{
    return QStringLiteral("can-%1-%2")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")),
             QUuid::createUuid().toString(QUuid::Id128));
}

} // namespace

QString canCsvTime(qint64 msSinceEpoch)
{
    if (msSinceEpoch <= 0)
        return {};
    QString dateTime;
    QString offset;
    if (!canCsvLocalParts(msSinceEpoch, &dateTime, &offset))
        return {};
    return dateTime + QLatin1Char('.') + canCsvMilliseconds(msSinceEpoch) + offset;
}

QString canCsvType(const CanFrame &frame)
{
    if (frame.transportFrames != 0)
        return QStringLiteral("TP (%1)").arg(frame.transportFrames);
    if (frame.remote)
        return QStringLiteral("RTR");
    if (frame.fd && frame.bitrateSwitch)
        return QStringLiteral("FD BRS");
    if (frame.fd)
        return QStringLiteral("FD");
    return QStringLiteral("Data");
}

QString canCsvChannel(const DataSource &source, const QString &channel)
{
    if (source.endpoint.isEmpty())
        return channel;
    return source.endpoint + canCsvChannelSeparator() + channel;
}

QByteArray canCsvLine(QList<QString> fields)
{
    qsizetype length = 2;
    for (const QString &field : fields)
        length += field.size() + 3;
    QString line;
    line.reserve(length);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char(',');
        line += QLatin1Char('"');
        QString &field = fields[i];
        if (field.contains(QLatin1Char('"')))
            field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        line += field;
        line += QLatin1Char('"');
    }
    line += QLatin1String("\r\n");
    return line.toUtf8();
}

namespace {

// QFile keeps writes up to this size in its buffer and hands larger ones to the system at once.
// The writer gathers rows into pieces of at most this size, so the file sees the same buffered
// writes as with one write per row and a disk error is reported the same way.
constexpr qsizetype kFileBufferBytes = 16384;

// A field's text as canCsvLine writes it between its quotes: quotes doubled, UTF-8.
QByteArray csvFieldBytes(const QString &text)
{
    if (!text.contains(QLatin1Char('"')))
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return quoted.toUtf8();
}

char *putBytes(char *out, const QByteArray &bytes)
{
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    return out + bytes.size();
}

template <std::size_t N>
char *putLiteral(char *out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + (N - 1);
}

// Decimal digits of value, as QString::number writes them.
char *putUnsigned(char *out, quint64 value)
{
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

char *putSigned(char *out, qint64 value)
{
    if (value >= 0)
        return putUnsigned(out, quint64(value));
    *out++ = '-';
    return putUnsigned(out, 0 - quint64(value));
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Can::idText written as bytes.
char *putIdText(char *out, quint32 id, bool extended)
{
    out = putLiteral(out, "0x");
    const int width = extended ? 8 : 3;
    int shown = 8;
    while (shown > width && ((id >> ((shown - 1) * 4)) & 0xF) == 0)
        --shown;
    for (int nibble = shown - 1; nibble >= 0; --nibble)
        *out++ = kHexDigits[(id >> (nibble * 4)) & 0xF];
    return out;
}

// canCsvType written as bytes.
char *putType(char *out, const CanFrame &frame)
{
    if (frame.transportFrames != 0) {
        out = putLiteral(out, "TP (");
        out = putUnsigned(out, frame.transportFrames);
        return putLiteral(out, ")");
    }
    if (frame.remote)
        return putLiteral(out, "RTR");
    if (frame.fd && frame.bitrateSwitch)
        return putLiteral(out, "FD BRS");
    if (frame.fd)
        return putLiteral(out, "FD");
    return putLiteral(out, "Data");
}

// The data field: upper-case hex bytes separated by blanks; nothing for a remote frame.
char *putPayload(char *out, const CanFrame &frame)
{
    if (frame.remote)
        return out;
    const auto *bytes = reinterpret_cast<const uchar *>(frame.data.constData());
    for (qsizetype i = 0; i < frame.data.size(); ++i) {
        if (i > 0)
            *out++ = ' ';
        *out++ = kHexDigits[bytes[i] >> 4];
        *out++ = kHexDigits[bytes[i] & 0xF];
    }
    return out;
}

} // namespace

// The writer turns one time per row into text; the zone conversion is the costly part and gives
// the same date, time and offset for every millisecond of one second (zone changes fall on whole
// seconds), so it is done once per second of the capture.
struct CaptureWriter::TimeCache {
    qint64 second = std::numeric_limits<qint64>::min();
    bool valid = false;
    // Up to and including the point before the milliseconds, and the offset; as field bytes.
    QByteArray dateTime;
    QByteArray offset;

    // Makes the texts of the instant's second current.
    void update(qint64 msSinceEpoch)
    {
        if (msSinceEpoch <= 0)
            return;
        const qint64 currentSecond = msSinceEpoch / 1000;
        if (currentSecond == second)
            return;
        second = currentSecond;
        QString dateTimeText;
        QString offsetText;
        valid = canCsvLocalParts(currentSecond * 1000, &dateTimeText, &offsetText);
        dateTime = csvFieldBytes(dateTimeText + QLatin1Char('.'));
        offset = csvFieldBytes(offsetText);
    }

    // canCsvTime's text of the instant, after update; nothing for an instant without one.
    char *put(char *out, qint64 msSinceEpoch) const
    {
        if (msSinceEpoch <= 0 || !valid)
            return out;
        out = putBytes(out, dateTime);
        const int ms = int(msSinceEpoch % 1000);
        *out++ = char('0' + ms / 100);
        *out++ = char('0' + ms / 10 % 10);
        *out++ = char('0' + ms % 10);
        return putBytes(out, offset);
    }
    qsizetype maxSize() const { return dateTime.size() + 3 + offset.size(); }
};

// The name field of each identifier in the signal set of the last batch, as field bytes.
struct CaptureWriter::NameCache {
    // A flood of distinct identifiers must not grow the cache without end.
    static constexpr qsizetype kMaxNames = 4096;

    // Held weakly: a set the link has replaced need not live on for the cache.
    std::weak_ptr<const CanSignalSet> set;
    const CanSignalSet *setAddress = nullptr;
    QHash<quint64, QByteArray> names;

    const QByteArray &name(const std::shared_ptr<const CanSignalSet> &signalSet, const CanFrame &frame)
    {
        // The address alone could be a new set's in the old one's memory.
        if (signalSet.get() != setAddress || set.expired()) {
            set = signalSet;
            setAddress = signalSet.get();
            names.clear();
        }
        const quint64 key = canIdKey(CanId{frame.id, frame.extended});
        auto found = names.constFind(key);
        if (found == names.constEnd()) {
            if (names.size() >= kMaxNames)
                names.clear();
            found = names.insert(key, csvFieldBytes(signalSet->messageName(CanId{frame.id, frame.extended})));
        }
        return *found;
    }
};

CaptureWriter::CaptureWriter(const QString &directory, int rowsPerFile, std::shared_ptr<CanCaptureCounter> pendingFrames,
                             const QString &captureName, QObject *parent)
    : QObject(parent),
      m_directory(directory),
      m_rowsPerFile(std::max(rowsPerFile, 1)),
      m_pendingFrames(std::move(pendingFrames)),
      m_captureName(captureName),
      m_timeCache(std::make_unique<TimeCache>()),
      m_nameCache(std::make_unique<NameCache>())
{
}

CaptureWriter::~CaptureWriter() = default;

bool CaptureWriter::openFile()
{
    if (m_broken)
        return false;
    if (!QDir().mkpath(m_directory)) {
        fail(translated("无法创建 CAN 自动保存目录"));
        return false;
    }
    ++m_partNumber;
    m_file.setFileName(QDir(m_directory).filePath(capturePartFileName(m_captureName, m_partNumber)));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(m_file.errorString());
        return false;
    }
    m_rowsInFile = 0;
    const QByteArray head = QByteArrayLiteral("\xEF\xBB\xBF") + canCsvLine(captureHeader());
    if (m_file.write(head) != head.size()) {
        fail(writeFailureText());
        return false;
    }
    return true;
}

void CaptureWriter::append(const QList<CanFrame> &frames, bool sent, const DataSource &source, const QString &channel,
                           const std::shared_ptr<const CanSignalSet> &signalSet)
{
    if (m_broken)
        return;
    // What follows the name field is the same for every row of the batch.
    const QByteArray tail = "\",\"" + csvFieldBytes(source.linkId) + "\",\"" + csvFieldBytes(canCsvChannel(source, channel))
                            + "\"\r\n";
    const char *const direction = sent ? "TX" : "RX";
    // Rows formatted and not yet handed to the file.
    QByteArray &chunk = m_chunk;
    chunk.resize(0);
    quint64 chunkRows = 0;
    const auto writeChunk = [&]() -> bool {
        if (chunkRows == 0)
            return true;
        if (m_file.write(chunk) != chunk.size()) {
            fail(writeFailureText());
            return false;
        }
        m_rowsInFile += chunkRows;
        m_pendingFrames->fetch_sub(chunkRows);
        chunk.resize(0);
        chunkRows = 0;
        return true;
    };
    for (const CanFrame &frame : frames) {
        if (!m_file.isOpen() && !openFile())
            return;
        const QByteArray *name = signalSet ? &m_nameCache->name(signalSet, frame) : nullptr;
        m_timeCache->update(frame.timestampMs);
        // The longest row this frame can give: every number at its widest.
        const qsizetype longest = 160 + 3 * frame.data.size() + m_timeCache->maxSize() + (name ? name->size() : 0)
                                  + tail.size();
        if (chunk.size() + longest > kFileBufferBytes && !writeChunk())
            return;
        ++m_sequence;
        const qsizetype start = chunk.size();
        chunk.resize(start + longest);
        char *out = chunk.data() + start;
        *out++ = '"';
        out = putUnsigned(out, m_sequence);
        out = putLiteral(out, "\",\"");
        out = m_timeCache->put(out, frame.timestampMs);
        out = putLiteral(out, "\",\"");
        out = putIdText(out, frame.id, frame.extended);
        out = putLiteral(out, "\",\"");
        *out++ = direction[0];
        *out++ = direction[1];
        out = putLiteral(out, "\",\"");
        out = putType(out, frame);
        out = putLiteral(out, "\",\"");
        out = putSigned(out, frame.data.size());
        out = putLiteral(out, "\",\"");
        out = putPayload(out, frame);
        out = putLiteral(out, "\",\"");
        if (name)
            out = putBytes(out, *name);
        out = putLiteral(out, "\",\"");
        out = putSigned(out, frame.timestampMs);
        out = putBytes(out, tail);
        chunk.resize(out - chunk.constData());
        ++chunkRows;
        if (m_rowsInFile + chunkRows >= quint64(m_rowsPerFile)) {
            if (!writeChunk())
                return;
            if (!m_file.flush()) {
                fail(writeFailureText());
                return;
            }
            m_file.close();
            m_rowsInFile = 0;
        }
    }
    if (!writeChunk())
        return;
    if (m_file.isOpen() && !m_file.flush())
        fail(writeFailureText());
}

QString CaptureWriter::writeFailureText()
{
    // Qt's file layer reports a write that the system cut short (a full disk, a file size limit)
    // with no reason when part of it went through; one more attempt fails at once with the reason.
    m_file.flush();
    return m_file.errorString();
}

void CaptureWriter::fail(const QString &message)
{
    if (m_broken)
        return;
    m_broken = true;
    // The rows of the open part join the counter, so that frames the recorder hands over before it
    // hears of this failure are counted in the same report.
    const quint64 unconfirmed = m_pendingFrames->fetch_add(m_rowsInFile) + m_rowsInFile;
    Q_EMIT failed(message, unconfirmed);
    m_file.close();
}

void CaptureWriter::closeCapture()
{
    if (m_broken || !m_file.isOpen())
        return;
    if (!m_file.flush()) {
        fail(writeFailureText());
        return;
    }
    m_file.close();
    m_rowsInFile = 0;
}

CanRecorder::CanRecorder(QObject *parent) : QObject(parent) {}

CanRecorder::~CanRecorder() { stop(); }

void CanRecorder::start(const QString &directory, int rowsPerFile)
{
    stop();
    m_pendingFrames = std::make_shared<CanCaptureCounter>(0);
    auto *writer = new CaptureWriter(directory, rowsPerFile, m_pendingFrames, newCaptureName());
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("CAN capture"));
    m_writer = writer;
    m_active = true;
    writer->moveToThread(thread);

    const QPointer<CaptureWriter> guard(writer);
    connect(writer, &CaptureWriter::failed, this,
            [this, guard](const QString &message, quint64 unconfirmedFrames) { writerFailed(guard, message, unconfirmedFrames); });
    connect(thread, &QThread::finished, this, &CanRecorder::finished);
    connect(thread, &QThread::finished, writer, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (QCoreApplication *application = QCoreApplication::instance()) {
        // Queued behind every batch, so nothing accepted is lost at quit; the wait has no limit on
        // purpose, for the same reason.
        connect(application, &QCoreApplication::aboutToQuit, writer, [writer] {
            writer->closeCapture();
            QThread::currentThread()->quit();
        });
        connect(application, &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    }
    thread->start();
}

void CanRecorder::stop()
{
    m_active = false;
    if (!m_writer)
        return;
    CaptureWriter *writer = m_writer.data();
    QThread *thread = writer->thread();
    m_writer.clear();
    QMetaObject::invokeMethod(
        writer,
        [writer, thread] {
            writer->closeCapture();
            thread->quit();
        },
        Qt::QueuedConnection);
}

void CanRecorder::append(const QList<CanFrame> &frames, bool sent, const DataSource &source, const QString &channel,
                         std::shared_ptr<const CanSignalSet> signalSet)
{
    CaptureWriter *writer = m_writer.data();
    if (!m_active || frames.isEmpty() || !writer)
        return;
    const quint64 pending = m_pendingFrames->fetch_add(quint64(frames.size())) + quint64(frames.size());
    if (pending > BacklogLimit) {
        m_active = false;
        QMetaObject::invokeMethod(
            writer, [writer, message = translated("磁盘写入跟不上 CAN 报文，自动保存已停止")] { writer->fail(message); },
            Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(
        writer,
        [writer, frames, sent, source, channel, signalSet = std::move(signalSet)] {
            writer->append(frames, sent, source, channel, signalSet);
        },
        Qt::QueuedConnection);
}

void CanRecorder::writerFailed(const QPointer<CaptureWriter> &failing, const QString &message, quint64 unconfirmedFrames)
{
    const bool current = failing && failing.data() == m_writer.data();
    if (current) {
        stop();
        // The writer added the rows of its open part to the counter; batches accepted after its
        // failure and before this stop are there as well and were never written.
        unconfirmedFrames = std::max(unconfirmedFrames, m_pendingFrames->load());
    }
    Q_EMIT failed(message, unconfirmedFrames, current);
}

} // namespace tmsl

#include "widgets/can_recorder.h"

#include "core/can/can_signal_set.h"
#include "core/text/translation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cstdlib>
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

QString canCsvPayload(const CanFrame &frame)
{
    if (frame.remote || frame.data.isEmpty())
        return {};
    return QString::fromLatin1(frame.data.toHex(' ').toUpper());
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

// The writer turns one time per row into text; the zone conversion is the costly part and gives
// the same date, time and offset for every millisecond of one second (zone changes fall on whole
// seconds), so it is done once per second of the capture.
struct CaptureWriter::TimeCache {
    qint64 second = std::numeric_limits<qint64>::min();
    bool valid = false;
    QString dateTime;
    QString offset;

    QString text(qint64 msSinceEpoch)
    {
        if (msSinceEpoch <= 0)
            return {};
        const qint64 currentSecond = msSinceEpoch / 1000;
        if (currentSecond != second) {
            second = currentSecond;
            valid = canCsvLocalParts(currentSecond * 1000, &dateTime, &offset);
        }
        if (!valid)
            return {};
        return dateTime + QLatin1Char('.') + canCsvMilliseconds(msSinceEpoch) + offset;
    }
};

CaptureWriter::CaptureWriter(const QString &directory, int rowsPerFile, std::shared_ptr<CanCaptureCounter> pendingFrames,
                             const QString &captureName, QObject *parent)
    : QObject(parent),
      m_directory(directory),
      m_rowsPerFile(std::max(rowsPerFile, 1)),
      m_pendingFrames(std::move(pendingFrames)),
      m_captureName(captureName),
      m_timeCache(std::make_unique<TimeCache>())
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
    const QString direction = sent ? QStringLiteral("TX") : QStringLiteral("RX");
    const QString channelText = canCsvChannel(source, channel);
    for (const CanFrame &frame : frames) {
        if (!m_file.isOpen() && !openFile())
            return;
        ++m_sequence;
        const QByteArray line = canCsvLine({QString::number(m_sequence),
                                            m_timeCache->text(frame.timestampMs),
                                            Can::idText(frame.id, frame.extended),
                                            direction,
                                            canCsvType(frame),
                                            QString::number(frame.data.size()),
                                            canCsvPayload(frame),
                                            signalSet ? signalSet->messageName(CanId{frame.id, frame.extended}) : QString(),
                                            QString::number(frame.timestampMs),
                                            source.linkId,
                                            channelText});
        if (m_file.write(line) != line.size()) {
            fail(writeFailureText());
            return;
        }
        ++m_rowsInFile;
        m_pendingFrames->fetch_sub(1);
        if (m_rowsInFile >= quint64(m_rowsPerFile)) {
            if (!m_file.flush()) {
                fail(writeFailureText());
                return;
            }
            m_file.close();
            m_rowsInFile = 0;
        }
    }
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

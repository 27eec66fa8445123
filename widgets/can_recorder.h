#pragma once

// Automatic CSV capture of CAN traffic: the recorder on the GUI thread hands every batch to a writer
// on a thread of its own, which writes numbered part files, so a slow disk never stalls the GUI.
// Also the cell and line formatters that every CAN CSV file of the program shares.

#include "core/can/can_frame.h"
#include "core/protocol/data_source.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

namespace tmsl {

class CanSignalSet;

// ISO 8601 in the system time zone with milliseconds and the offset as +hh:mm or -hh:mm
// ("2023-11-15T06:13:20.123+08:00"); empty for 0, a negative or an unrepresentable time.
QString canCsvTime(qint64 msSinceEpoch);
// "TP (<wire frames>)" for a reassembled transport message, else "RTR", "FD BRS", "FD" or "Data".
QString canCsvType(const CanFrame &frame);
// "<endpoint> · <channel>", or the channel alone when the source has no endpoint.
QString canCsvChannel(const DataSource &source, const QString &channel);
// Every field double-quoted with its quotes doubled, joined by "," and ended by CR LF, as UTF-8
// without a byte-order mark. An empty list gives CR LF alone.
QByteArray canCsvLine(QList<QString> fields);

// Frames handed to a writer and not yet written; shared by the recorder and one capture's writer.
using CanCaptureCounter = std::atomic<quint64>;

// Writes one capture: part files "<capture name>-<part>.csv" in the directory, each the UTF-8
// byte-order mark, the header and at most rowsPerFile frame rows. Lives on the capture's thread;
// every call into it is queued there. The first failure is reported once (failed) and leaves the
// writer broken: it writes and reports nothing afterwards.
class CaptureWriter : public QObject {
    Q_OBJECT
public:
    // No file is opened here: the folder and the first part are made by the first frame.
    // rowsPerFile below 1 counts as 1.
    CaptureWriter(const QString &directory, int rowsPerFile, std::shared_ptr<CanCaptureCounter> pendingFrames,
                  const QString &captureName, QObject *parent = nullptr);
    ~CaptureWriter() override;

    // Opens the next part (its number is used up even when this fails); false after a failure.
    bool openFile();
    // Writes one batch of one link, flushing once after it and at each full part; the counter
    // goes down by one per written row.
    void append(const QList<CanFrame> &frames, bool sent, const DataSource &source, const QString &channel,
                const std::shared_ptr<const CanSignalSet> &signalSet);
    // Reports the failure (unless already broken) and closes the file.
    void fail(const QString &message);
    // Flushes and closes the open part; the caller then ends the thread.
    void closeCapture();

    QString directory() const { return m_directory; }
    int rowsPerFile() const { return m_rowsPerFile; }
    QString captureName() const { return m_captureName; }
    int partNumber() const { return m_partNumber; }
    quint64 rowsInFile() const { return m_rowsInFile; }
    quint64 sequence() const { return m_sequence; }
    bool broken() const { return m_broken; }

Q_SIGNALS:
    // The frames not confirmed as saved: those still queued plus the rows of the open part.
    void failed(const QString &message, quint64 unconfirmedFrames);

private:
    QString writeFailureText();

    QString m_directory;
    int m_rowsPerFile = 1;
    std::shared_ptr<CanCaptureCounter> m_pendingFrames;
    QString m_captureName;
    QFile m_file;
    int m_partNumber = 0;
    quint64 m_rowsInFile = 0;
    quint64 m_sequence = 0;
    bool m_broken = false;
    // Writer-thread cache of the time text of the current second.
    struct TimeCache;
    std::unique_ptr<TimeCache> m_timeCache;
    // Writer-thread cache of the name field of each identifier.
    struct NameCache;
    std::unique_ptr<NameCache> m_nameCache;
    // The rows of a batch on their way to the file; kept for its capacity.
    QByteArray m_chunk;
};

// Starts and stops captures on the GUI thread. "Saved" means written and flushed to the operating
// system, not synced to the disk.
class CanRecorder : public QObject {
    Q_OBJECT
public:
    // More frames than this handed over and not yet written end the capture: it bounds the memory
    // that queued batches hold while the disk is slower than the buses.
    static constexpr quint64 BacklogLimit = 250000;

    explicit CanRecorder(QObject *parent = nullptr);
    // Stops; a writer still running finishes its queue and deletes itself afterwards.
    ~CanRecorder() override;

    // Stops the running capture and begins a new one named "can-<local start time>-<uuid>" that
    // writes into directory (made with its parents at the first frame). At application quit the
    // GUI thread waits, without a time limit, until the writer has written every queued batch.
    void start(const QString &directory, int rowsPerFile);
    // Ends recording; every batch accepted before is still written before the file closes.
    void stop();
    // Hands one batch of one link to the writer as copies; nothing while inactive. A batch that
    // takes the backlog above BacklogLimit is dropped, counted as unconfirmed and stops recording.
    void append(const QList<CanFrame> &frames, bool sent, const DataSource &source, const QString &channel,
                std::shared_ptr<const CanSignalSet> signalSet);

    bool active() const { return m_active; }
    // The current capture's writer (on its own thread); null when none runs.
    CaptureWriter *writer() const { return m_writer.data(); }
    // The current capture's counter of frames handed over and not yet written; null before start.
    std::shared_ptr<CanCaptureCounter> pendingFrames() const { return m_pendingFrames; }

Q_SIGNALS:
    // A capture's writer thread has finished.
    void finished();
    // A writer failed; stopped is true when it was the running capture's, which is then stopped.
    void failed(const QString &message, quint64 unconfirmedFrames, bool stopped);

private:
    void writerFailed(const QPointer<CaptureWriter> &failing, const QString &message, quint64 unconfirmedFrames);

    QPointer<CaptureWriter> m_writer;
    std::shared_ptr<CanCaptureCounter> m_pendingFrames;
    bool m_active = false;
};

} // namespace tmsl

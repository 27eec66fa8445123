#pragma once

// Serial-line CAN adapters ("slcan"): the ASCII line codec and the driver that speaks it over a
// serial port.

#include "comm/can/can_backend.h"
#include "comm/links/device_holder.h"
#include "core/can/can_channels.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSerialPort>
#include <QString>

#include <optional>

class QTimer;

namespace tmsl {

namespace Slcan {

// The digit of the "S" command: 10000, 20000, 50000, 100000, 125000, 250000, 500000, 800000 and
// 1000000 bit/s give 0 to 8; any other rate gives -1.
int bitrateCode(quint32 bitrate);

// The transmit line with its carriage return: "t"/"T" (data) or "r"/"R" (remote), the identifier
// in upper-case hex of 3 or 8 digits, the length digit and, for data frames, the payload in
// upper-case hex. None for FD and error frames, payloads over 8 bytes, and identifiers above 0x7FF
// (standard) or 0x1FFFFFFF (extended).
std::optional<QByteArray> encodeFrame(const CanFrame &frame);

// One received line without its terminator; hex digits of either case; an optional 4-digit time
// stamp after the data is checked and ignored. A remote frame gets its length in zero bytes. The
// result has no times (wall clock 0, monotonic -1). None for anything else.
std::optional<CanFrame> decodeFrame(QByteArrayView line);

// The flag byte of a status reply: exactly "F" and two hex digits; none for anything else.
std::optional<quint8> decodeStatus(QByteArrayView line);

// Longest line kept while reading; the rest of a longer line is dropped.
inline constexpr int kMaxLineLength = 256;

// What the adapter's answer can end.
enum class InFlight { None, Transmit, Status };

// What one scan of read bytes found. At most one request is in flight, so at most one of
// confirmed, refused and statusRefused is set, and only once.
struct Scan {
    // Decoded frames in arrival order, stamped with the read's wall-clock time and the monotonic
    // time of the scan.
    QList<CanFrame> received;
    // The transmit in flight was answered with a carriage return, "z" or "Z".
    bool confirmed = false;
    // The transmit in flight was answered with BEL.
    bool refused = false;
    // The status query in flight was answered with BEL.
    bool statusRefused = false;
    // A BEL with nothing in flight while the adapter does not answer frames.
    bool strayRefusal = false;
    // The flag byte of the status reply that answered the query in flight.
    std::optional<quint8> status;
};

// Scans the bytes of one read. lineBuffer carries a partial line from read to read and never holds
// more than kMaxLineLength bytes; inFlight becomes None when the request is answered.
// extendedRequest selects "Z" over "z" as the confirmation of a transmit; answers is the mode.
Scan scanBytes(QByteArrayView bytes, QByteArray &lineBuffer, InFlight &inFlight, bool extendedRequest,
               bool answers, qint64 wallClockMs);

} // namespace Slcan

// The driver of a serial-line CAN adapter on a serial port. Opening finds out whether the adapter
// answers; if it does, frames go one at a time, each waiting up to 500 ms for its answer, and the
// bus state is queried every second; if not, frames are written straight away and counted as sent.
class SlcanBackend : public CanBackend {
    Q_OBJECT
public:
    struct Request {
        // The line to write, with its carriage return.
        QByteArray bytes;
        // The frame given to send; none for the status query.
        std::optional<CanFrame> frame;
    };

    SlcanBackend();
    // Closes the channel.
    ~SlcanBackend() override;

    // Blocks the calling thread while the adapter is set up (about 1.2 s for a silent adapter).
    // FD, a rate without an "S" digit and a blank channel are refused before the port is touched.
    // Describes itself as "slcan <port> @ <rate>", with " 只听" for listen-only.
    bool open(const CanSettings &settings, QString *error = nullptr) override;
    // Writes "C\r" when the channel was open; queued frames are dropped without a signal. The
    // description stays.
    void close() override;
    bool isOpen() const override { return m_channelOpen; }
    // Queues the frame (at most 4096 waiting) when the adapter answers; otherwise writes it and
    // reports it sent at once, which is why a frame with the initial-state mark is refused then.
    bool send(const CanFrame &frame, QString *error = nullptr) override;
    QString description() const override { return m_descriptionText; }

    // The serial ports of the system in the platform's order, each name as name and label.
    static QList<CanChannel> channels();

private:
    enum class SetupResult { Accepted = 0, Refused = 1, NoReply = 2, WriteFailed = 3 };

    SetupResult setupCommand(const QByteArray &bytes);
    void flush(const QByteArray &bytes);
    void sendNext();
    void onReadyRead();
    void onPortError(QSerialPort::SerialPortError error);
    void finishReply();
    void failChannel(const QString &text);

    DeviceHolder<QSerialPort> m_port;
    QTimer *m_pollTimer = nullptr;
    QTimer *m_replyTimer = nullptr;
    QByteArray m_lineBuffer;
    QList<Request> m_queue;
    std::optional<Request> m_current;
    bool m_answers = false;
    bool m_pollPending = false;
    bool m_channelOpen = false;
    quint64 m_generation = 0;
    QString m_descriptionText;
    CanBusState m_busState = CanBusState::Normal;
};

} // namespace tmsl

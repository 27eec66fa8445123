#pragma once

// CAN and CAN FD frames, identifiers, receive filters and their text forms.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tmsl {

// One CAN identifier: at most 0x7FF standard, at most 0x1FFFFFFF extended.
struct CanId {
    quint32 value = 0;
    bool extended = false;

    friend bool operator==(const CanId &a, const CanId &b) = default;
};

// One number per identifier for hash keys: the extended flag above the 32 value bits, so a
// standard and an extended identifier of the same value never meet.
constexpr quint64 canIdKey(const CanId &id)
{
    return (id.extended ? quint64(1) << 32 : 0) | id.value;
}

// One classic CAN or CAN FD frame, or a message reassembled by a multi-frame transport.
struct CanFrame {
    quint32 id = 0;
    bool extended = false;
    bool fd = false;
    bool bitrateSwitch = false;
    bool remote = false;
    bool error = false;
    // At most 8 bytes classic and 64 bytes FD on the wire; longer for multi-frame messages.
    QByteArray data;
    qint64 timestampMs = 0;
    // The same instant on the clock of Can::monotonicMs; -1 when none was taken.
    qint64 monotonicMs = -1;
    quint64 submissionId = 0;
    bool initialStateMapped = false;
    // Wire frames of a reassembled transport message; 0 for an ordinary frame.
    quint16 transportFrames = 0;
    quint64 transportSequence = 0;
    bool isoTp = false;
};

// A receive filter; no ranges accepts every identifier.
struct CanFilter {
    struct Range {
        quint32 first = 0;
        quint32 last = 0;
        // The range applies to extended identifiers only, otherwise to standard ones only.
        bool extended = false;

        friend bool operator==(const Range &a, const Range &b) = default;
    };

    QList<Range> ranges;

    // Identifiers and first-last ranges separated by commas (also full-width), semicolons or
    // white space. Fails with the identifier message or "CAN 过滤范围无效: %1"; a blank text gives
    // an empty filter.
    static std::optional<CanFilter> parse(QStringView text, QString *error = nullptr);

    bool accepts(quint32 id, bool extended) const;
};

namespace Can {

// A pasted sample frame; when error is set, no other field may be used.
struct FrameSample {
    std::optional<CanId> id;
    QByteArray data;
    bool fd = false;
    QString error;
};

// Hexadecimal with optional "0x", 1 to 8 digits, at most 0x1FFFFFFF. Extended when above 0x7FF
// or written with exactly 8 digits.
std::optional<CanId> parseId(QStringView text, QString *error = nullptr);

// "0x" and upper-case hex, 8 digits for extended and 3 for standard identifiers.
QString idText(quint32 id, bool extended);

// "0x123 [FD] [BRS] [EXT] [2] 01 02": identifier, flags in fixed order, length, payload.
QString frameLine(const CanFrame &frame);

// "ID#data", "ID##<flag nibble><data>" (CAN FD) or "ID#R<length>" (remote). padFd pads FD
// payloads to a valid length; multiFrame allows payloads up to 4096 bytes. On failure no frame.
std::optional<CanFrame> parseSendText(QStringView text, QString *error = nullptr, bool padFd = false,
                                      bool multiFrame = false);

// A send text, a frame line or bare hex bytes; failures are reported only through error.
FrameSample parseFrameSample(QStringView text);

// 0 to 8, 12, 16, 20, 24, 32, 48 or 64.
bool isValidFdLength(int length);
// The smallest valid CAN FD length not below length; -1 when negative or above 64.
int fdPaddedLength(int length);
// Appends zero bytes up to the next valid CAN FD length; false (unchanged) above 64 bytes.
bool padFdPayload(QByteArray &payload);
// The DLC table; codes outside 0 to 15 are clamped.
int dlcToLength(int dlc);
// The smallest DLC that holds length bytes; 15 above 64.
int lengthToDlc(int length);

// Time the frame occupies the bus; 0 for error frames, transport messages and no nominal rate.
double estimatedFrameSeconds(const CanFrame &frame, double nominalBitrate, double dataBitrate);

// The steady clock in whole milliseconds: the time base of all CAN timing.
qint64 monotonicMs();

} // namespace Can

} // namespace tmsl

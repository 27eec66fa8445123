#pragma once

// The initial state of CAN messages that commands write only in part: a mapping from target
// messages (sent here) to feedback messages (sent by the device), the latest feedback payloads,
// and the filling of a target payload from them so the bits a command leaves alone keep the
// values the device is using.

#include "core/can/can_frame.h"
#include "core/can/can_signal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tmsl {

class CanSignalSet;

// A value type: copies are independent. Built once by build(); observe() and clearReceived()
// change only the feedback held, initialize() changes nothing.
class CanInitialState {
public:
    // One target signal filled from one feedback signal; both are copies, so the state outlives
    // the signal set it was built from.
    struct Binding {
        CanSignalDef target;
        CanSignalDef feedback;
        // canIdKey of the feedback message: the Source that holds the payload.
        quint64 feedbackKey = 0;
    };

    // Everything filled in one target message.
    struct Rule {
        // The target message as written in the first line that named it.
        QString name;
        // In mapping order.
        QList<Binding> bindings;
        // As long as the target message: every bit some binding fills.
        QByteArray usedBits;
    };

    // One feedback message and the latest payload accepted from it.
    struct Source {
        quint32 identifier = 0;
        bool extended = false;
        // The feedback message as written in the last line that named it.
        QString name;
        // Largest bytesNeeded of the feedback signals read from it.
        qint32 minimumLength = 0;
        bool expectedFd = false;
        bool checkFd = false;
        // A reassembled multi-frame message passes even with the other FD flag.
        bool acceptMultiFrame = false;
        bool received = false;
        QByteArray payload;
        // Monotonic milliseconds of payload.
        qint64 time = 0;
    };

    // Reads the mapping text: "target=feedback" or "target.signal=feedback.signal" lines; blank
    // lines and "#" or "//" comments are skipped. None, with "发送初值映射第 %1 行无效：%2" for the
    // first bad line (lines counted from 1, skipped ones included), when any line fails; never a
    // partial state. A text without mapping lines gives an empty state.
    static std::optional<CanInitialState> build(const CanSignalSet &signalSet, const QString &text,
                                                QString *error = nullptr);

    // No rule at all.
    bool isEmpty() const { return m_rules.isEmpty(); }

    // Whether the receive filter lets every feedback message through; false with
    // "发送初值来源 %1 被接收过滤器排除，请先允许接收此报文" for the first one it refuses.
    bool acceptsFilter(const CanFilter &filter, QString *error = nullptr) const;

    // Keeps the frame's payload as the feedback of its message when the frame qualifies (a data
    // frame of a plausible length, the expected FD flag, at least the minimum length, a time not
    // negative). Anything else is ignored and leaves the state as it was. One hash look-up for
    // frames of unmapped messages.
    void observe(const CanFrame &frame, qint64 timeMs);

    // Fills the bound signals of the target's payload from the latest feedback. Every binding is
    // checked before anything is written: false with one sentence and the payload unchanged when
    // a feedback is missing, older than maxAgeMs (or newer than nowMs; maxAgeMs below 1 always
    // fails) or a target signal does not fit the payload. Bits outside bound signals keep their
    // values. True with the payload unchanged for a target without rules.
    bool initialize(const CanId &target, QByteArray &payload, qint64 nowMs, qint64 maxAgeMs,
                    QString *error = nullptr) const;

    // Forgets every feedback payload (after the link dropped its tables); the times stay.
    void clearReceived();

    // Rewrites the mapping text after a signal edit. changes maps inlineSignalKey(message
    // identifier, old name) to the signal's name after the edit. Only lines whose meaning would
    // change are replaced, by one "target.signal=feedback.signal" line per binding; every other
    // line, comments and blank lines included, stays byte for byte. None when nothing changed.
    static std::optional<QString> migrateSignalMapping(const CanSignalSet &oldSet, const CanSignalSet &newSet,
                                                       const QString &text,
                                                       const QHash<QString, QString> &changes);

    // Keyed by canIdKey of the target and feedback messages.
    const QHash<quint64, Rule> &rules() const { return m_rules; }
    const QHash<quint64, Source> &sources() const { return m_sources; }

private:
    QHash<quint64, Rule> m_rules;
    QHash<quint64, Source> m_sources;
};

} // namespace tmsl

#pragma once

// The S7 PLC client of a running project: one connection per S7 card, each on a worker thread of
// its own, so no call into the S7 library ever blocks the GUI thread.

#include "core/s7/s7_address.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace tmsl {

namespace S7 {

// One read that a widget or chart curve needs from a card.
struct Need {
    QString card;
    Point point;
};

// One read result. value is invalid unless quality is "good"; epoch names the connection that made
// it (life << 32, plus one per connection of that life).
struct Sample {
    QString card;
    QString address;
    QString dataType;
    QVariant value;
    QString quality;
    QDateTime timestamp;
    quint64 epoch = 0;
};

} // namespace S7

// Lives on the GUI thread; every method returns at once. Cards are keyed by their widget id.
// Results of an earlier open, close or configure of a card never reach the signals.
class S7Client : public QObject {
    Q_OBJECT
public:
    explicit S7Client(QObject *parent = nullptr);
    ~S7Client() override;

    // (Re)creates the card's session from its settings object. Invalid settings leave the card
    // without a session and emit statusChanged(id, false, text) and errorOccurred(id, text).
    void configure(const QString &id, const QJsonObject &settings);
    // Starts (or restarts) connecting; nothing for an unknown card.
    void open(const QString &id);
    // Disconnects and keeps the session: one "disconnected" sample per point, then "S7 未连接".
    void close(const QString &id);
    // Drops the session; its thread ends by itself later, this never waits.
    void remove(const QString &id);
    void clear();

    // The complete list of current needs of all cards; a card's worker hears only of changes.
    void setNeeds(const QList<S7::Need> &needs);
    // Queues a write on a connected card. False, with the reason in error, when area I is named or
    // the card is not connected; no signal then. Otherwise exactly one writeFinished follows.
    bool write(const S7::Command &command, QString *error = nullptr);

    // True while writes queued under that connection are unanswered.
    bool hasPendingWrites(const QString &id, quint64 epoch) const;
    // The epoch of the card's connection; 0 when it has none.
    quint64 sendSession(const QString &id) const;
    bool connected(const QString &id) const;

Q_SIGNALS:
    void sampleReceived(const tmsl::S7::Sample &sample);
    void statusChanged(const QString &id, bool connected, const QString &status);
    void errorOccurred(const QString &id, const QString &message);
    void logMessage(const QString &message);
    void writeFinished(const QString &id, bool success, const QString &error);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::S7::Sample)

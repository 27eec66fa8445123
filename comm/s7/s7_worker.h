#pragma once

// The object on an S7 card's own thread that makes every call into the S7 library: one connect,
// write or read per step of its single-shot timer. Made, fed and torn down by S7Client.

#include "comm/s7/s7_client.h"
#include "comm/s7/snap7_api.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>

#include <atomic>
#include <memory>

namespace tmsl {

class S7Worker : public QObject {
    Q_OBJECT
public:
    struct Read {
        S7::Point point;
        qint64 due = 0; // nanoseconds of clock
        int lastError = 0;
    };

    // currentLife is the session's cell; the worker only loads it and drops its work when it no
    // longer holds the worker's life.
    S7Worker(const S7::Config &settings, std::shared_ptr<std::atomic<quint64>> currentLife);
    // Runs on the worker's thread when it finishes: the stop work.
    ~S7Worker() override;

    // Jobs, run on the worker's thread.
    void restart(const QString &card, const S7::Config &settings, quint64 life);
    void stop();
    // The stop work, then quit of the worker's thread.
    void teardown();
    void needs(const QList<S7::Point> &points);
    void write(const S7::Command &command, quint64 life, quint64 epoch);

    void step();

    // Workers alive in this process (made and not yet destroyed).
    static int alive();
    // needs jobs run in this process, so callers can see that unchanged lists are not sent again.
    static int needsJobs();

Q_SIGNALS:
    void state(quint64 life, quint64 epoch, bool connected, const QString &message, bool error = false);
    void sample(quint64 life, const tmsl::S7::Sample &sample);
    void written(quint64 life, quint64 epoch, bool success, const QString &error);
    void readProblem(quint64 life, const QString &message);

private:
    void stopWork();
    void lost(int code);
    void publish(const S7::Point &point, const QVariant &value, const QString &quality);
    bool current() const { return currentLife->load() == life; }
    void dropClient();
    void writeOne();
    void readOne();

    QString card;
    S7::Config settings;
    S7Object client = 0;
    QTimer stepTimer;
    QElapsedTimer clock;
    QHash<QString, Read> reads;
    QList<S7::Command> writes;
    std::shared_ptr<std::atomic<quint64>> currentLife;
    quint64 life = 0;
    quint64 epoch = 0;
    qint64 reconnectAt = 0; // nanoseconds of clock
    bool active = false;
    bool connected = false;
    bool attempted = false;
};

} // namespace tmsl

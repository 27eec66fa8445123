/*
 * Keeps one session per card id, each with a thread and a worker living on it. Calls become jobs
 * queued to that worker, and its answers return as queued signals, so the session map is used on
 * the client's own thread and has no lock. The life number ties both sides together: opening,
 * closing or removing a card changes the shared cell, which makes the worker abandon its work at
 * its next check, and answers carrying another life are dropped on arrival. The epoch narrows this
 * to one connection within a life. A card must be configured before open, close or write has any
 * effect.
 */
#include "comm/s7/s7_client.h"

#include "comm/s7/s7_worker.h"
#include "core/text/translation.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <map>

namespace tmsl {

namespace {

using LifeCell = std::shared_ptr<std::atomic<quint64>>;

// Runs job on the worker's thread; nothing happens when the worker is gone by then.
template<typename Job>
void postJob(const QPointer<S7Worker> &worker, Job job)
{
    if (!worker)
        return;
    // The worker is the context object, so the job runs in its thread, and jobs for one worker run
    // in the order they were posted.
    QMetaObject::invokeMethod(
        worker.data(),
        [guard = worker, job = std::move(job)]() {
            if (guard)
                job(guard.data());
        },
        Qt::QueuedConnection);
}

// Order counts: the same points in another sequence compare as different. Of the address and the
// type only the text and the name are compared.
bool samePoints(const QList<S7::Point> &a, const QList<S7::Point> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].address.text != b[i].address.text || a[i].dataType.name != b[i].dataType.name
            || a[i].period != b[i].period)
            return false;
    }
    return true;
}

} // namespace

struct S7Client::Impl {
    struct Session {
        S7::Config settings;
        QList<S7::Point> points;
        // Tells a list never sent from an empty one, so the first setNeeds after configure always
        // posts a job.
        bool pointsSet = false;
        int pendingWrites = 0;
        QPointer<QThread> thread;
        QPointer<S7Worker> worker;
        // Shared with the worker, which keeps the cell alive after the session is erased. It holds
        // the life whose work is wanted; 0 matches no life given out by nextLife.
        LifeCell currentLife = std::make_shared<std::atomic<quint64>>(0);
        quint64 life = 0;
        quint64 epoch = 0;
        bool connected = false;
    };

    std::map<QString, std::unique_ptr<Session>> sessions;
    // Counts across all cards and is never reset, so a card that is configured again cannot get a
    // life that an old signal still carries.
    quint64 lastLife = 0;

    // The sessions are held by pointer, so the result stays valid while other cards come and go,
    // until this card's own entry is erased.
    Session *find(const QString &id) const
    {
        const auto it = sessions.find(id);
        return it == sessions.end() ? nullptr : it->second.get();
    }

    // The session of a worker signal, or null when the card is gone or the signal is of another life.
    Session *current(const QString &id, quint64 life) const
    {
        Session *session = find(id);
        return session && session->life == life ? session : nullptr;
    }

    // Changing the cell takes effect at once, before any queued job runs: a worker busy in a
    // library call sees the new life as soon as that call returns.
    quint64 nextLife(Session &session)
    {
        const quint64 life = ++lastLife;
        session.life = life;
        session.currentLife->exchange(life);
        return life;
    }
};

S7Client::S7Client(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    // Samples cross threads in queued signals, which need the type known to Qt's meta-object
    // system.
    qRegisterMetaType<S7::Sample>();
}

S7Client::~S7Client()
{
    clear();
}

void S7Client::configure(const QString &id, const QJsonObject &settings)
{
    if (d->find(id))
        remove(id);
    QString error;
    const std::optional<S7::Config> config = S7::config(settings, &error);
    if (!config) {
        Q_EMIT statusChanged(id, false, error);
        Q_EMIT errorOccurred(id, error);
        return;
    }

    auto session = std::make_unique<Impl::Session>();
    session->settings = *config;
    auto *thread = new QThread;
    auto *worker = new S7Worker(*config, session->currentLife);
    worker->moveToThread(thread);
    session->thread = thread;
    session->worker = worker;

    if (QCoreApplication *app = QCoreApplication::instance()) {
        // The quit handler waits for the thread: the call in progress is bounded by the card's
        // time-out, and the worker must not outlive the library and the application.
        const LifeCell cell = session->currentLife;
        const QPointer<QThread> guardThread = thread;
        const QPointer<S7Worker> guardWorker = worker;
        // The thread object is the context, so the connection goes away with it. The cell is
        // zeroed first, so that a running step ends after its current call instead of starting
        // another.
        connect(app, &QCoreApplication::aboutToQuit, thread, [cell, guardThread, guardWorker]() {
            cell->exchange(0);
            if (!guardThread || !guardThread->isRunning())
                return;
            postJob(guardWorker, [](S7Worker *w) { w->stop(); });
            guardThread->quit();
            guardThread->wait();
        });
    }
    // The worker is deleted in its own thread, where its timer and its library client belong.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    // The worker lives in another thread by the time it emits, so these handlers run queued on the
    // client's thread and may use the sessions directly.
    connect(worker, &S7Worker::state, this,
            [this, id](quint64 life, quint64 epoch, bool connected, const QString &message, bool error) {
                Impl::Session *s = d->current(id, life);
                if (!s)
                    return;
                // The count belongs to one connection; a lost or replaced one leaves nothing to
                // wait for.
                if (!connected || epoch != s->epoch)
                    s->pendingWrites = 0;
                // The session is updated before the signals go out, so a slot that asks connected
                // or sendSession gets the new answer.
                s->connected = connected;
                s->epoch = epoch;
                Q_EMIT statusChanged(id, connected, message);
                Q_EMIT logMessage(id + QStringLiteral(": ") + message);
                if (error)
                    Q_EMIT errorOccurred(id, message);
            });
    connect(worker, &S7Worker::sample, this, [this, id](quint64 life, const S7::Sample &sample) {
        Impl::Session *s = d->current(id, life);
        if (s && sample.epoch == s->epoch)
            Q_EMIT sampleReceived(sample);
    });
    connect(worker, &S7Worker::written, this,
            [this, id](quint64 life, quint64 epoch, bool success, const QString &error) {
                Impl::Session *s = d->current(id, life);
                if (!s)
                    return;
                // A refused write comes back with the epoch it was queued under. If the card has
                // reconnected since, it is still reported but must not lower the new connection's
                // count.
                if (epoch == s->epoch && s->pendingWrites > 0)
                    --s->pendingWrites;
                Q_EMIT writeFinished(id, success, error);
            });
    connect(worker, &S7Worker::readProblem, this, [this, id](quint64 life, const QString &message) {
        if (d->current(id, life))
            Q_EMIT logMessage(id + QStringLiteral(": ") + message);
    });

    thread->start(QThread::InheritPriority);
    // Stored before open, which looks the session up by id.
    d->sessions[id] = std::move(session);
    if (config->autoConnect)
        open(id);
}

void S7Client::open(const QString &id)
{
    Impl::Session *s = d->find(id);
    if (!s || !s->worker)
        return;
    // The old connection's work becomes stale here, and the restart job then hands the worker the
    // new life. A write is refused until the new connection reports itself.
    const quint64 life = d->nextLife(*s);
    s->connected = false;
    const S7::Config settings = s->settings;
    postJob(s->worker, [id, settings, life](S7Worker *w) { w->restart(id, settings, life); });
}

void S7Client::close(const QString &id)
{
    Impl::Session *s = d->find(id);
    if (!s)
        return;
    const quint64 life = d->nextLife(*s);
    // Moves the epoch on to the new life's base value, so the samples below differ from those of
    // the ended connection. Life 3 gives 3 << 32 = 12884901888.
    s->epoch = life << 32;
    s->connected = false;
    postJob(s->worker, [](S7Worker *w) { w->stop(); });
    // Copies, because a slot may call back and change or remove the session while the samples are
    // being sent.
    const QList<S7::Point> points = s->points;
    const quint64 epoch = s->epoch;
    for (const S7::Point &point : points) {
        Q_EMIT sampleReceived(S7::Sample{id, point.address.text, point.dataType.name, QVariant(),
                                         QStringLiteral("disconnected"), QDateTime::currentDateTimeUtc(), epoch});
    }
    Q_EMIT statusChanged(id, false, translated("S7 未连接"));
}

void S7Client::remove(const QString &id)
{
    const auto it = d->sessions.find(id);
    if (it == d->sessions.end())
        return;
    std::unique_ptr<Impl::Session> session = std::move(it->second);
    // From here on id must not be used: clear passes the map's own key, which this erase destroys.
    d->sessions.erase(it);
    if (session->worker)
        disconnect(session->worker.data(), nullptr, this, nullptr);

    session->currentLife->exchange(0);
    if (session->worker && session->thread && session->thread->isRunning()) {
        // The thread ends through teardown's quit, and its finished signal then deletes the worker
        // and the thread. A thread that never started sends no such signal, so the branch below
        // deletes both directly.
        postJob(session->worker, [](S7Worker *w) { w->teardown(); });
    } else if (session->thread && !session->thread->isRunning() && !session->thread->isFinished()) {
        if (session->worker)
            session->worker->deleteLater();
        session->thread->deleteLater();
    }
}

void S7Client::clear()
{
    while (!d->sessions.empty())
        remove(d->sessions.begin()->first);
}

void S7Client::setNeeds(const QList<S7::Need> &needs)
{
    // Each card is visited, also one without needs: its empty list clears the reads its worker
    // still holds.
    for (auto &[id, session] : d->sessions) {
        QList<S7::Point> points;
        for (const S7::Need &need : needs) {
            if (need.card == id)
                points.append(need.point);
        }
        if (session->pointsSet && samePoints(points, session->points))
            continue;
        session->pointsSet = true;
        session->points = points;
        postJob(session->worker, [points](S7Worker *w) { w->needs(points); });
    }
}

bool S7Client::write(const S7::Command &command, QString *error)
{
    if (command.point.address.area == S7::Inputs) {
        if (error)
            *error = translated("S7 输入区 I 只读，请选择 DB、M 或 Q 写入");
        return false;
    }
    Impl::Session *s = d->find(command.card);
    if (s && s->connected && s->worker) {
        // Counted before the job is posted, so the result cannot arrive ahead of it. Life and
        // epoch travel along and let the worker refuse the write if the connection has changed by
        // then.
        ++s->pendingWrites;
        const quint64 life = s->life;
        const quint64 epoch = s->epoch;
        postJob(s->worker, [command, life, epoch](S7Worker *w) { w->write(command, life, epoch); });
        return true;
    }
    if (error)
        *error = translated("S7 未连接，写入未发送");
    return false;
}

bool S7Client::hasPendingWrites(const QString &id, quint64 epoch) const
{
    const Impl::Session *s = d->find(id);
    return s && s->connected && s->epoch == epoch && s->pendingWrites > 0;
}

// Lives start at 1, so a real epoch is never 0: the first connection of life 1 has 4294967297.
quint64 S7Client::sendSession(const QString &id) const
{
    const Impl::Session *s = d->find(id);
    return s && s->connected ? s->epoch : 0;
}

bool S7Client::connected(const QString &id) const
{
    return sendSession(id) != 0;
}

} // namespace tmsl

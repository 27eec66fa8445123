#include "comm/can/virtual_can_backend.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QDateTime>
#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace tmsl {

namespace {

class VirtualCanBackend;

// Bus name → members, each with the generation of its join. One table per process; every touch
// (join, leave, post) holds the mutex, so a member cannot leave while a frame is posted to it.
struct VirtualCanBus {
    std::mutex mutex;
    QHash<QString, QHash<VirtualCanBackend *, quint64>> buses;
};

VirtualCanBus &virtualBuses()
{
    static VirtualCanBus bus;
    return bus;
}

class VirtualCanBackend final : public CanBackend {
public:
    ~VirtualCanBackend() override { close(); }

    bool open(const CanSettings &settings, QString *) override
    {
        close();
        QString name = settings.channel.trimmed().toCaseFolded();
        if (name == QStringLiteral("loopback"))
            name.clear();
        m_open = true;
        if (name.isEmpty())
            return true;
        m_busName = name;
        VirtualCanBus &table = virtualBuses();
        const std::lock_guard lock(table.mutex);
        const quint64 generation = ++m_joinCounter;
        table.buses[m_busName].insert(this, generation);
        return true;
    }

    void close() override
    {
        m_open = false;
        if (m_busName.isEmpty())
            return;
        VirtualCanBus &table = virtualBuses();
        const std::lock_guard lock(table.mutex);
        const auto bus = table.buses.find(m_busName);
        if (bus != table.buses.end()) {
            bus->remove(this);
            if (bus->isEmpty())
                table.buses.erase(bus);
        }
        m_busName.clear();
    }

    bool isOpen() const override { return m_open; }

    bool send(const CanFrame &frame, QString *error) override
    {
        if (!m_open)
            return fail(error, translated("CAN 未连接"));
        CanFrame sent = frame;
        sent.timestampMs = QDateTime::currentMSecsSinceEpoch();
        sent.monotonicMs = Can::monotonicMs();
        const QPointer<CanBackend> self(this);
        const quint64 joinedAs = m_joinCounter;
        Q_EMIT framesSent({sent});
        // A framesSent handler may have closed, re-opened or deleted this driver; frames of the
        // old membership must not reach the bus then.
        if (!self || !m_open)
            return true;
        CanFrame received = sent;
        received.submissionId = 0;
        received.transportSequence = 0;
        if (m_busName.isEmpty()) {
            Q_EMIT framesReceived({received});
            return true;
        }
        if (m_joinCounter != joinedAs)
            return true;
        VirtualCanBus &table = virtualBuses();
        const std::lock_guard lock(table.mutex);
        const auto bus = table.buses.constFind(m_busName);
        if (bus == table.buses.cend())
            return true;
        for (auto member = bus->cbegin(); member != bus->cend(); ++member) {
            if (member.key() == this)
                continue;
            VirtualCanBackend *receiver = member.key();
            const quint64 generation = member.value();
            // Queued on the receiver's own thread; Qt drops the call if the receiver is deleted first.
            QMetaObject::invokeMethod(
                receiver, [receiver, received, generation] { receiver->deliver(received, generation); },
                Qt::QueuedConnection);
        }
        return true;
    }

    QString description() const override
    {
        if (m_busName.isEmpty())
            return translated("虚拟 CAN 回环");
        return translated("虚拟 CAN %1").arg(m_busName);
    }

private:
    // A frame posted to an earlier membership, or to a member that is closing, is dropped.
    void deliver(const CanFrame &frame, quint64 generation)
    {
        if (!m_open || m_joinCounter != generation || transmitState()->closing)
            return;
        Q_EMIT framesReceived({frame});
    }

    QString m_busName;
    std::atomic<quint64> m_joinCounter{0};
    std::atomic<bool> m_open{false};
};

} // namespace

std::unique_ptr<CanBackend> createVirtualCanBackend()
{
    return std::make_unique<VirtualCanBackend>();
}

QStringList virtualCanBusNames()
{
    VirtualCanBus &table = virtualBuses();
    const std::lock_guard lock(table.mutex);
    QStringList names = table.buses.keys();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tmsl

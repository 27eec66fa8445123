#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <type_traits>

namespace tmsl {

// The socket or serial port of a link, on the heap. A slot may delete the link from within one of
// the device's own signals (a message handed on from its readyRead, an error); Qt goes on using the
// device after such a signal returns, so the device then goes at the next turn of the event loop
// instead of with the link. Every reaction to a signal of the device is connected through react,
// which counts it.
template <typename Device>
class DeviceHolder {
public:
    // With the owner as parent, the device follows it to another thread.
    explicit DeviceHolder(QObject *parent = nullptr) : m_device(new Device(parent)) {}
    ~DeviceHolder()
    {
        if (m_signalDepth == 0) {
            delete m_device;
            return;
        }
        // Not deleted with its parent either, which goes right after this.
        m_device->setParent(nullptr);
        m_device->deleteLater();
    }
    DeviceHolder(const DeviceHolder &) = delete;
    DeviceHolder &operator=(const DeviceHolder &) = delete;

    Device *operator->() const { return m_device; }
    Device &operator*() const { return *m_device; }

    // Connects the device's signal to reaction: a member of owner (the link that holds this),
    // called with the signal's arguments or without any, or a function called with them.
    template <typename Owner, typename Base, typename... Args, typename Reaction>
    QMetaObject::Connection react(Owner *owner, void (Base::*signal)(Args...), Reaction reaction)
    {
        return QObject::connect(m_device, signal, owner, [this, owner, reaction](Args... args) {
            const QPointer<Owner> alive(owner);
            ++m_signalDepth;
            if constexpr (std::is_invocable_v<Reaction, Owner *, Args...>)
                std::invoke(reaction, owner, args...);
            else if constexpr (std::is_invocable_v<Reaction, Owner *>)
                std::invoke(reaction, owner);
            else
                reaction(args...);
            // Deleted by the reaction, the holder is gone with its owner.
            if (alive)
                --m_signalDepth;
        });
    }

private:
    Device *const m_device;
    int m_signalDepth = 0;
};

} // namespace tmsl

/*
 * Wraps a snap7 server whose four memory areas are byte arrays of the object, so a test can preset
 * data, let a client read or write it over TCP and look at the result. The constructor creates the
 * server and registers the areas and the event callback; start() then picks a port and listens.
 * Clients are served on the library's own threads, so read() and set() take the library's area
 * lock, while the recorded requests have a mutex of their own.
 */
#pragma once

// The snap7 server of the library under test, run inside the test process on a free loopback port.
// Its areas are plain memory of this object; read or change them only under lock().

#include "comm/s7/snap7_api.h"
#include "tests/support/test_support.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <ctime>

extern "C" {
#pragma pack(push, 1)
// Must match the library's struct byte for byte, since the callback gets a pointer to it. With an
// 8-byte time_t the fields take 8 + 4 + 4 + 5 * 2 = 26 bytes; without the packing, alignment would
// pad that to 32.
struct TSrvEvent {
    std::time_t EvtTime;
    int EvtSender;
    std::uint32_t EvtCode;
    std::uint16_t EvtRetCode;
    std::uint16_t EvtParam1;
    std::uint16_t EvtParam2;
    std::uint16_t EvtParam3;
    std::uint16_t EvtParam4;
};
#pragma pack(pop)
using pfn_SrvCallBack = void (*)(void *userData, TSrvEvent *event, int size);

S7Object Srv_Create();
void Srv_Destroy(S7Object *server);
// The width of the object behind value depends on the parameter number; for number 1, start()
// passes a 16-bit port.
int Srv_SetParam(S7Object server, int paramNumber, void *value);
int Srv_StartTo(S7Object server, const char *address);
int Srv_Stop(S7Object server);
// The library keeps the data pointer and does not copy the memory, so the buffer has to outlive
// the registration.
int Srv_RegisterArea(S7Object server, int areaCode, std::uint16_t index, void *data, int size);
int Srv_LockArea(S7Object server, int areaCode, std::uint16_t index);
int Srv_UnlockArea(S7Object server, int areaCode, std::uint16_t index);
int Srv_SetEventsCallback(S7Object server, pfn_SrvCallBack callback, void *userData);
}

namespace tmsl::test {

class Snap7Server {
public:
    // The server's own area codes (not the client's).
    enum AreaCode { Inputs = 0, Outputs = 1, Flags = 2, DataBlock = 5 };
    // The area is the number the library reports, stored without mapping it to AreaCode.
    struct Event {
        bool write = false;
        int area = 0;
        int index = 0;
        int start = 0;
        int size = 0;
    };

    Snap7Server()
        : db1(64, '\0')
        , flags(16, '\0')
        , inputs(16, '\0')
        , outputs(16, '\0')
    {
        server = Srv_Create();
        // The data block is registered as number 1 and the other areas with index 0; read() and
        // set() must lock with the same numbers.
        Srv_RegisterArea(server, DataBlock, 1, db1.data(), int(db1.size()));
        Srv_RegisterArea(server, Flags, 0, flags.data(), int(flags.size()));
        Srv_RegisterArea(server, Inputs, 0, inputs.data(), int(inputs.size()));
        Srv_RegisterArea(server, Outputs, 0, outputs.data(), int(outputs.size()));
        Srv_SetEventsCallback(server, &Snap7Server::onEvent, this);
    }
    // Stopping comes first so that no client is being served when the handle goes; the arrays and
    // the mutex are members and are destroyed after this body.
    ~Snap7Server()
    {
        Srv_Stop(server);
        Srv_Destroy(&server);
    }
    // Copying is ruled out because the library holds pointers to this object's buffers and to the
    // object itself.
    Snap7Server(const Snap7Server &) = delete;
    Snap7Server &operator=(const Snap7Server &) = delete;

    // Starts on 127.0.0.1 at a free port (kept for later restarts); true when listening.
    bool start()
    {
        // Zero means no port chosen yet. Later starts reuse the first one, so a client can
        // reconnect to the same port after stop().
        if (m_port == 0)
            m_port = freeTcpPort();
        std::uint16_t port = m_port;
        Srv_SetParam(server, 1, &port);
        return Srv_StartTo(server, "127.0.0.1") == 0;
    }
    void stop() { Srv_Stop(server); }
    quint16 port() const { return m_port; }

    QByteArray read(AreaCode area, int offset, int size)
    {
        Srv_LockArea(server, area, area == DataBlock ? 1 : 0);
        // mid() cuts at the end of the area: 8 bytes from offset 12 of the 16 flag bytes come back
        // as 4.
        const QByteArray bytes = memory(area).mid(offset, size);
        Srv_UnlockArea(server, area, area == DataBlock ? 1 : 0);
        return bytes;
    }
    void set(AreaCode area, int offset, const QByteArray &bytes)
    {
        Srv_LockArea(server, area, area == DataBlock ? 1 : 0);
        // Nothing is clipped here, so offset plus length must stay within the area: at offset 12
        // of the flags, 4 bytes at most.
        std::copy(bytes.cbegin(), bytes.cend(), memory(area).begin() + offset);
        Srv_UnlockArea(server, area, area == DataBlock ? 1 : 0);
    }

    // Data reads and writes the server has answered, in order.
    QList<Event> events()
    {
        QMutexLocker lock(&eventsLock);
        return m_events;
    }
    void clearEvents()
    {
        QMutexLocker lock(&eventsLock);
        m_events.clear();
    }

private:
    QByteArray &memory(AreaCode area)
    {
        switch (area) {
        case Inputs:
            return inputs;
        case Outputs:
            return outputs;
        case Flags:
            return flags;
        default:
            return db1;
        }
    }

    // Static because the library takes a plain function pointer; the object comes back through
    // userData.
    static void onEvent(void *userData, TSrvEvent *event, int)
    {
        constexpr std::uint32_t DataRead = 0x00020000;
        constexpr std::uint32_t DataWrite = 0x00040000;
        // Other server events are dropped before the mutex is taken, so they never appear in
        // events().
        if (event->EvtCode != DataRead && event->EvtCode != DataWrite)
            return;
        auto *self = static_cast<Snap7Server *>(userData);
        QMutexLocker lock(&self->eventsLock);
        self->m_events.append(Event{event->EvtCode == DataWrite, event->EvtParam1, event->EvtParam2,
                                    event->EvtParam3, event->EvtParam4});
    }

    S7Object server = 0;
    QByteArray db1;
    QByteArray flags;
    QByteArray inputs;
    QByteArray outputs;
    quint16 m_port = 0;
    // Guards m_events, which the server's threads append to while the test reads or clears it.
    QMutex eventsLock;
    QList<Event> m_events;
};

} // namespace tmsl::test

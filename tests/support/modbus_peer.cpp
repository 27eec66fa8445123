/*
 * Runs a Modbus slave on a background thread, over TCP or a serial device, recording what it is
 * asked and answering from register tables in memory. A start method prepares the context on the
 * calling thread, so that it can report errors, then hands it to the thread, which builds the
 * tables and loops in serve(). m_lock guards the request list and the published table pointer,
 * which the test reads through requests() and snapshot(). stop() raises m_stop, joins the thread
 * and only then releases the library.
 */
#include "tests/support/modbus_peer.h"


#include "tests/support/libmodbus_api.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace tmsl::test {

namespace {
// The bytes before the function code: the MBAP header of TCP, the slave address of RTU.
constexpr int kModbusPeerTcpHeader = 7;
// In RTU the received size also includes the two CRC bytes at the end, which stay in the part
// handed to parsedRequest().
constexpr int kModbusPeerRtuHeader = 1;
} // namespace

// The libmodbus functions, with the register tables the peer serves.
struct ModbusPeer::Library : LibModbus {
    // The caller frees the result with freeMapping(). The zero pairs mean there are no discrete
    // inputs, so libmodbus answers a read of them with an illegal address exception.
    modbus_mapping_t *mapping(int registerCount)
    {
        modbus_mapping_t *map = newMapping(kCoilStart, kCoilCount, 0, 0, kRegisterStart, registerCount, 0,
                                           kInputRegisterCount);
        // Table indexes count from 0 while requests carry Modbus addresses, so entry i holds the
        // value of address kCoilStart + i.
        for (int i = 0; i < kCoilCount; ++i)
            map->tab_bits[i] = coil(kCoilStart + i) ? 1 : 0;
        for (int i = 0; i < registerCount; ++i)
            map->tab_registers[i] = holdingRegister(kRegisterStart + i);
        for (int i = 0; i < kInputRegisterCount; ++i)
            map->tab_input_registers[i] = inputRegister(i);
        return map;
    }

    // Answers requests until stop is set or the peer goes away; false when the connection ended.
    // headerLength is the bytes before the function code (7 for TCP, 1 for RTU).
    bool serve(ModbusPeer &peer, modbus_t *context, modbus_mapping_t *map, int headerLength)
    {
        // 100000 us: receive() returns with ETIMEDOUT after 100 ms without a request, which lets
        // the loop look at m_stop.
        setIndicationTimeout(context, 0, 100000);
        uint8_t request[MODBUS_TCP_MAX_ADU_LENGTH];
        while (!peer.m_stop) {
            const int size = receive(context, request);
            if (size > 0) {
                // Held through the reply, because reply() also applies writes to the tables, and
                // snapshot() must not read them halfway. The request is recorded before it is
                // answered, so a client that has its answer finds it in requests(). A silent peer
                // records the request but neither answers nor applies it.
                QMutexLocker lock(&peer.m_lock);
                peer.m_requests.append(parsedRequest(request + headerLength, size - headerLength));
                if (!peer.m_silent)
                    reply(context, request, size, map);
            } else if (size < 0 && errno != ETIMEDOUT) {
                return false;
            }
        }
        return true;
    }

    static Request parsedRequest(const uint8_t *pdu, int size)
    {
        // Big-endian 16-bit field: bytes 0x01 0x2C give 300. A field that runs past the end reads
        // as 0.
        const auto word = [&](int at) { return at + 1 < size ? quint16(pdu[at] << 8 | pdu[at + 1]) : quint16(0); };
        Request request;
        request.function = size > 0 ? pdu[0] : 0;
        request.address = word(1);
        switch (request.function) {
        case 5:
            // On the wire a single coil is switched on with 0xFF00, recorded here as 1; any other
            // value is recorded as 0.
            request.values = {quint16(word(3) == 0xFF00 ? 1 : 0)};
            break;
        case 6:
            request.values = {word(3)};
            break;
        case 15:
            request.quantity = word(3);
            // Byte 5 is the byte count, so the data starts at 6, eight coils per byte with the
            // lowest bit first: coil 9 is bit 1 of byte 7. The size check ends the loop on a short
            // request.
            for (int i = 0; i < request.quantity && 6 + i / 8 < size; ++i)
                request.values.append(quint16(pdu[6 + i / 8] >> (i % 8) & 1));
            break;
        case 16:
            request.quantity = word(3);
            // Register i takes bytes 6 + 2i and 7 + 2i, so register 1 is in bytes 8 and 9. Both
            // must be present.
            for (int i = 0; i < request.quantity && 6 + 2 * i + 1 < size; ++i)
                request.values.append(word(6 + 2 * i));
            break;
        default:
            request.quantity = word(3);
            break;
        }
        return request;
    }
};

ModbusPeer::ModbusPeer() = default;

ModbusPeer::~ModbusPeer()
{
    stop();
}

bool ModbusPeer::startTcp(quint16 port, QString *error)
{
    stop();
    m_library = std::make_unique<Library>();
    if (!m_library->load(error))
        return false;
    modbus_t *context = m_library->newTcp("127.0.0.1", port);
    if (!context) {
        *error = QStringLiteral("modbus_new_tcp failed");
        return false;
    }
    // The port is already listening when this method returns, so a client may connect before the
    // thread reaches accept(). The backlog is 1.
    const int server = m_library->listen(context, 1);
    if (server < 0) {
        *error = QString::fromLocal8Bit(m_library->strerror(errno));
        m_library->free(context);
        return false;
    }
    // Reset before the thread starts, since the stop() above left it true and the thread would end
    // at once.
    m_stop = false;
    m_thread = std::thread([this, context, server, registerCount = m_registerCount] {
        Library &lib = *m_library;
        modbus_mapping_t *map = lib.mapping(registerCount);
        publishMap(map);
        int listening = server;
        while (!m_stop) {
            pollfd waiting{listening, POLLIN, 0};
            // Waits at most 100 ms, so that stop() is noticed even when no client connects.
            if (::poll(&waiting, 1, 100) <= 0)
                continue;
            if (lib.accept(context, &listening) < 0)
                continue;
            // Clients are served one at a time: serve() returns when this one leaves or on stop,
            // and its connection is closed before the next accept.
            lib.serve(*this, context, map, kModbusPeerTcpHeader);
            lib.close(context);
        }
        ::close(listening);
        // Withdrawn before it is freed, so snapshot() finds either live tables or null.
        publishMap(nullptr);
        lib.freeMapping(map);
        lib.free(context);
    });
    return true;
}

bool ModbusPeer::startRtu(const QString &device, int slave, QString *error)
{
    stop();
    m_library = std::make_unique<Library>();
    if (!m_library->load(error))
        return false;
    const QByteArray path = device.toLocal8Bit();
    modbus_t *context = m_library->newRtu(path.constData(), 115200, 'N', 8, 1);
    // The checks stop at the first failure, and errno is turned into text before free() could
    // change it.
    if (!context || m_library->setSlave(context, slave) < 0 || m_library->connect(context) < 0) {
        *error = QString::fromLocal8Bit(m_library->strerror(errno));
        if (context)
            m_library->free(context);
        return false;
    }
    m_stop = false;
    m_thread = std::thread([this, context, registerCount = m_registerCount] {
        Library &lib = *m_library;
        modbus_mapping_t *map = lib.mapping(registerCount);
        publishMap(map);
        while (!m_stop) {
            // After an error such as a bad checksum or a closed far end, the same context is tried
            // again after 10 ms, which keeps the loop from spinning.
            if (!lib.serve(*this, context, map, kModbusPeerRtuHeader))
                ::usleep(10000);
        }
        lib.close(context);
        publishMap(nullptr);
        lib.freeMapping(map);
        lib.free(context);
    });
    return true;
}

void ModbusPeer::publishMap(void *map)
{
    QMutexLocker lock(&m_lock);
    m_map = map;
}

QList<ModbusPeer::Request> ModbusPeer::requests() const
{
    QMutexLocker lock(&m_lock);
    return m_requests;
}

void ModbusPeer::clearRequests()
{
    QMutexLocker lock(&m_lock);
    m_requests.clear();
}

ModbusPeer::Tables ModbusPeer::snapshot() const
{
    // Copies the tables under the lock that serve() holds while replying. The result is empty
    // before the thread has published its map and after it has withdrawn it.
    QMutexLocker lock(&m_lock);
    Tables tables;
    const auto *map = static_cast<const modbus_mapping_t *>(m_map);
    if (!map)
        return tables;
    for (int i = 0; i < map->nb_bits; ++i)
        tables.coils.append(map->tab_bits[i] != 0);
    for (int i = 0; i < map->nb_registers; ++i)
        tables.holdingRegisters.append(map->tab_registers[i]);
    for (int i = 0; i < map->nb_input_registers; ++i)
        tables.inputRegisters.append(map->tab_input_registers[i]);
    return tables;
}

// Does no harm when nothing was started, and otherwise waits for the thread, which uses m_library
// until its end. Recorded requests are kept.
void ModbusPeer::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    m_library.reset();
}

} // namespace tmsl::test

/*
 * Sends Modbus requests as a blocking libmodbus client without freezing the event loop of the
 * calling thread. Opening loads the library and connects a context, which m_library then owns
 * until close() or the next open. The read and write methods each pack one libmodbus call into a
 * lambda and pass it to run(), which executes it on a worker thread and processes events until it
 * is done. Without an open connection run() returns the default Result, so a request fails with rc
 * -1 and error 0.
 */
#include "tests/support/modbus_client_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "tests/support/libmodbus_api.h"

#include <atomic>
#include <cerrno>
#include <thread>

namespace tmsl::test {

// The libmodbus functions and the client's context.
struct ModbusClientPeer::Library : LibModbus {
    // Owned here: null until an open method creates it, and freed with this struct.
    modbus_t *context = nullptr;

    // The function pointers belong to the base class, which is destroyed after this body, so they
    // can still be called here.
    ~Library()
    {
        if (context) {
            close(context);
            free(context);
        }
    }
};

ModbusClientPeer::ModbusClientPeer() = default;

ModbusClientPeer::~ModbusClientPeer()
{
    close();
}

bool ModbusClientPeer::openTcp(quint16 port, QString *error)
{
    // Drops an earlier connection first, so a failed open leaves the peer closed rather than on
    // its old connection.
    close();
    auto library = std::make_unique<Library>();
    if (!library->load(error))
        return false;
    library->context = library->newTcp("127.0.0.1", port);
    if (!library->context) {
        *error = QStringLiteral("modbus_new_tcp failed");
        return false;
    }
    // Must come before run(), which does nothing without m_library. The connect goes through run()
    // so that a server living in this thread's loop is not blocked meanwhile. Its braces evaluate
    // left to right, so errno is read after connect() has set it.
    m_library = std::move(library);
    // The connect completes in the kernel's backlog; the server accepts it once the loop runs.
    const Result connected = run([this] { return Result{m_library->connect(m_library->context), errno, {}}; });
    if (!connected.ok()) {
        *error = QString::fromLocal8Bit(m_library->strerror(connected.error));
        m_library.reset();
        return false;
    }
    return true;
}

bool ModbusClientPeer::openRtu(const QString &device, QString *error)
{
    close();
    auto library = std::make_unique<Library>();
    if (!library->load(error))
        return false;
    const QByteArray path = device.toLocal8Bit();
    library->context = library->newRtu(path.constData(), 115200, 'N', 8, 1);
    // Connecting here just opens and configures the serial device and waits for no answer, so it
    // runs directly on the calling thread. On failure the local library frees the context as it
    // goes out of scope.
    if (!library->context || library->connect(library->context) < 0) {
        *error = QString::fromLocal8Bit(library->strerror(errno));
        return false;
    }
    m_library = std::move(library);
    return true;
}

void ModbusClientPeer::close()
{
    m_library.reset();
}

void ModbusClientPeer::setSlave(int slave)
{
    if (m_library)
        m_library->setSlave(m_library->context, slave);
}

// libmodbus takes whole seconds and the remaining microseconds: 1500 ms becomes 1 s and 500000 us.
// It rejects a time-out of zero.
void ModbusClientPeer::setResponseTimeout(int milliseconds)
{
    if (m_library)
        m_library->setResponseTimeout(m_library->context, uint32_t(milliseconds / 1000),
                                      uint32_t(milliseconds % 1000) * 1000);
}

// The worker uses m_library and the caller's lambda by reference, so an event handler run by the
// loop must neither close this peer nor start another request on it: a libmodbus context serves
// one call at a time.
ModbusClientPeer::Result ModbusClientPeer::run(const std::function<Result()> &call)
{
    if (!m_library)
        return {};
    std::atomic<bool> done{false};
    Result result;
    std::thread worker([&] {
        result = call();
        done = true;
    });
    // libmodbus gives up after its own time-outs, so this loop ends.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    // The join also makes the worker's write to result visible here before it is returned.
    worker.join();
    return result;
}

ModbusClientPeer::Result ModbusClientPeer::readBits(int function, int address, int count)
{
    return run([=, this] {
        QList<uint8_t> bits(count);
        Result result;
        // Any function other than 1 is sent as a read of input bits. libmodbus stores one byte per
        // bit, so the buffer has count elements.
        result.rc = function == 1 ? m_library->readBits(m_library->context, address, count, bits.data())
                                  : m_library->readInputBits(m_library->context, address, count, bits.data());
        // errno belongs to the thread that made the call, so it is saved inside the lambda, before
        // the list below can allocate. It has a meaning only when rc is negative.
        result.error = errno;
        if (result.rc >= 0) {
            for (uint8_t bit : bits)
                result.values.append(bit);
        }
        return result;
    });
}

ModbusClientPeer::Result ModbusClientPeer::readRegisters(int function, int address, int count)
{
    return run([=, this] {
        QList<uint16_t> words(count);
        Result result;
        // Function 3 reads holding registers, any other value input registers.
        result.rc = function == 3 ? m_library->readRegisters(m_library->context, address, count, words.data())
                                  : m_library->readInputRegisters(m_library->context, address, count, words.data());
        result.error = errno;
        if (result.rc >= 0)
            result.values = QList<quint16>(words.begin(), words.end());
        return result;
    });
}

ModbusClientPeer::Result ModbusClientPeer::writeBit(int address, bool on)
{
    return run([=, this] {
        const int rc = m_library->writeBit(m_library->context, address, on ? 1 : 0);
        return Result{rc, errno, {}};
    });
}

ModbusClientPeer::Result ModbusClientPeer::writeBits(int address, const QList<quint16> &bits)
{
    return run([=, this] {
        QList<uint8_t> raw;
        // Any value other than 0 is sent as 1, one byte per bit, and libmodbus packs them for the
        // wire.
        for (quint16 bit : bits)
            raw.append(uint8_t(bit ? 1 : 0));
        const int rc = m_library->writeBits(m_library->context, address, int(raw.size()), raw.data());
        return Result{rc, errno, {}};
    });
}

ModbusClientPeer::Result ModbusClientPeer::writeRegister(int address, quint16 value)
{
    return run([=, this] {
        const int rc = m_library->writeRegister(m_library->context, address, value);
        return Result{rc, errno, {}};
    });
}

ModbusClientPeer::Result ModbusClientPeer::writeRegisters(int address, const QList<quint16> &values)
{
    return run([=, this] {
        const int rc = m_library->writeRegisters(m_library->context, address, int(values.size()), values.constData());
        return Result{rc, errno, {}};
    });
}

int ModbusClientPeer::exceptionErrno(int code)
{
    // libmodbus reports an exception answer as errno MODBUS_ENOBASE plus the code, so code 2
    // equals its EMBXILADD.
    return MODBUS_ENOBASE + code;
}

} // namespace tmsl::test

#pragma once

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace tmsl::test {

// A Modbus slave served by libmodbus on a thread of its own, over TCP on 127.0.0.1 or over RTU on
// a serial device (one end of a socat pty pair). libmodbus is loaded at run time, so the tests
// link nothing extra. The map is fixed: coils kCoilStart.. (every third one on), holding registers
// kRegisterStart.. (1000 + index), input registers 0.. (7 * index); reads past it are answered with
// exception 2.
class ModbusPeer {
public:
    static constexpr int kCoilStart = 0;
    static constexpr int kCoilCount = 20;
    static constexpr int kRegisterStart = 100;
    static constexpr int kRegisterCount = 10;
    static constexpr int kInputRegisterCount = 5;

    static bool coil(int address) { return (address - kCoilStart) % 3 == 0; }
    static quint16 holdingRegister(int address) { return quint16(1000 + address - kRegisterStart); }
    static quint16 inputRegister(int address) { return quint16(7 * address); }

    // One request as it arrived: function code, start address, and the quantity for reads and
    // multiple writes or the written values (0/1 per coil; the register values) for writes.
    struct Request {
        int function = 0;
        int address = 0;
        int quantity = 0;
        QList<quint16> values;
        friend bool operator==(const Request &, const Request &) = default;
    };
    // A copy of the served tables, in address order from their start addresses.
    struct Tables {
        QList<bool> coils;
        QList<quint16> holdingRegisters;
        QList<quint16> inputRegisters;
    };

    ModbusPeer();
    ~ModbusPeer();
    ModbusPeer(const ModbusPeer &) = delete;
    ModbusPeer &operator=(const ModbusPeer &) = delete;

    // Holding registers the next start serves from kRegisterStart (kRegisterCount by default), for
    // benchmarks that read whole 125-register blocks.
    void setRegisterCount(int count) { m_registerCount = count; }

    // Listens on 127.0.0.1:port; false with a reason when libmodbus or the port is not available.
    bool startTcp(quint16 port, QString *error);
    // Answers as slave on the serial device; false with a reason on failure.
    bool startRtu(const QString &device, int slave, QString *error);
    // Stops serving and frees everything; also done by the destructor.
    void stop();

    // Every request received since the start, in arrival order (answered or not).
    QList<Request> requests() const;
    void clearRequests();
    // A silent peer keeps its connection and reads every request but answers none: a dead device.
    void setSilent(bool silent) { m_silent = silent; }
    // The tables as they are now, taken under the lock the serving thread writes them under; empty
    // while the peer is not serving.
    Tables snapshot() const;

private:
    struct Library;
    void publishMap(void *map);
    std::unique_ptr<Library> m_library;
    int m_registerCount = kRegisterCount;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    mutable QMutex m_lock;
    // Under m_lock: the serving thread's tables and the request log.
    void *m_map = nullptr;
    QList<Request> m_requests;
    std::thread m_thread;
};

} // namespace tmsl::test

#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace tmsl::test {

// A Modbus master served by libmodbus, over TCP to 127.0.0.1 or over RTU on a serial device (one
// end of a socat pty pair). libmodbus is loaded at run time. Every call blocks libmodbus on a
// thread of its own while the calling (GUI) thread runs its event loop, so a slave served by that
// loop can answer.
class ModbusClientPeer {
public:
    // The outcome of one call: libmodbus's return value, and errno when it is negative.
    struct Result {
        int rc = -1;
        int error = 0;
        QList<quint16> values;

        bool ok() const { return rc >= 0; }
    };

    ModbusClientPeer();
    ~ModbusClientPeer();
    ModbusClientPeer(const ModbusClientPeer &) = delete;
    ModbusClientPeer &operator=(const ModbusClientPeer &) = delete;

    // Connects to 127.0.0.1:port; false with a reason.
    bool openTcp(quint16 port, QString *error);
    // Opens the device at 115200 8N1; false with a reason.
    bool openRtu(const QString &device, QString *error);
    void close();

    // The unit or slave address of the next requests (0: broadcast on RTU).
    void setSlave(int slave);
    void setResponseTimeout(int milliseconds);

    // Functions 1 and 2: one value (0 or 1) per bit.
    Result readBits(int function, int address, int count);
    // Functions 3 and 4.
    Result readRegisters(int function, int address, int count);
    Result writeBit(int address, bool on);
    Result writeBits(int address, const QList<quint16> &bits);
    Result writeRegister(int address, quint16 value);
    Result writeRegisters(int address, const QList<quint16> &values);

    // A libmodbus exception code as errno ("illegal data address" is 2).
    static int exceptionErrno(int code);

private:
    struct Library;
    Result run(const std::function<Result()> &call);

    std::unique_ptr<Library> m_library;
};

} // namespace tmsl::test

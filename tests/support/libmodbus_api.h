/*
 * Gives callers a table of function pointers that is empty until load() has run. load() opens the
 * shared library and fills the pointers by symbol name, and connectTcp() and release() then call
 * through them to make and dispose of a client context. Calling a pointer or either helper before
 * load() has returned true may jump through null. The library handle lives in the same object as
 * the pointers taken from it.
 */
#pragma once
// The libmodbus functions the test peers and benchmarks call, resolved once from libmodbus.so.5 at
// run time, so nothing links the library itself.

#include <QLibrary>
#include <QString>

#include <modbus/modbus.h>

#include <type_traits>

namespace tmsl::test {

class LibModbus {
public:
    // decltype takes the signature from modbus.h without using the function itself, so no
    // undefined symbol is left for the linker.
    decltype(&modbus_new_tcp) newTcp = nullptr;
    decltype(&modbus_new_rtu) newRtu = nullptr;
    decltype(&modbus_tcp_listen) listen = nullptr;
    decltype(&modbus_tcp_accept) accept = nullptr;
    decltype(&modbus_set_slave) setSlave = nullptr;
    decltype(&modbus_connect) connect = nullptr;
    decltype(&modbus_set_indication_timeout) setIndicationTimeout = nullptr;
    decltype(&modbus_set_response_timeout) setResponseTimeout = nullptr;
    decltype(&modbus_receive) receive = nullptr;
    decltype(&modbus_reply) reply = nullptr;
    decltype(&modbus_read_bits) readBits = nullptr;
    decltype(&modbus_read_input_bits) readInputBits = nullptr;
    decltype(&modbus_read_registers) readRegisters = nullptr;
    decltype(&modbus_read_input_registers) readInputRegisters = nullptr;
    decltype(&modbus_write_bit) writeBit = nullptr;
    decltype(&modbus_write_bits) writeBits = nullptr;
    decltype(&modbus_write_register) writeRegister = nullptr;
    decltype(&modbus_write_registers) writeRegisters = nullptr;
    decltype(&modbus_flush) flush = nullptr;
    decltype(&modbus_close) close = nullptr;
    decltype(&modbus_free) free = nullptr;
    decltype(&modbus_mapping_new_start_address) newMapping = nullptr;
    decltype(&modbus_mapping_free) freeMapping = nullptr;
    decltype(&modbus_strerror) strerror = nullptr;

    // False with the reason when the library or one of the functions is missing.
    bool load(QString *error = nullptr)
    {
        // When the library cannot be opened the pointers are left as they were, null on a first
        // call.
        if (!m_library.load()) {
            if (error)
                *error = m_library.errorString();
            return false;
        }
        bool complete = true;
        // decltype(function) is a reference to the pointer member, so the reference is stripped to
        // get the type to cast to. A missing symbol clears complete, but the remaining names are
        // still looked up.
        const auto resolve = [&](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(m_library.resolve(name));
            complete = complete && function != nullptr;
        };
        resolve(newTcp, "modbus_new_tcp");
        resolve(newRtu, "modbus_new_rtu");
        resolve(listen, "modbus_tcp_listen");
        resolve(accept, "modbus_tcp_accept");
        resolve(setSlave, "modbus_set_slave");
        resolve(connect, "modbus_connect");
        resolve(setIndicationTimeout, "modbus_set_indication_timeout");
        resolve(setResponseTimeout, "modbus_set_response_timeout");
        resolve(receive, "modbus_receive");
        resolve(reply, "modbus_reply");
        resolve(readBits, "modbus_read_bits");
        resolve(readInputBits, "modbus_read_input_bits");
        resolve(readRegisters, "modbus_read_registers");
        resolve(readInputRegisters, "modbus_read_input_registers");
        resolve(writeBit, "modbus_write_bit");
        resolve(writeBits, "modbus_write_bits");
        resolve(writeRegister, "modbus_write_register");
        resolve(writeRegisters, "modbus_write_registers");
        resolve(flush, "modbus_flush");
        resolve(close, "modbus_close");
        resolve(free, "modbus_free");
        resolve(newMapping, "modbus_mapping_new_start_address");
        resolve(freeMapping, "modbus_mapping_free");
        resolve(strerror, "modbus_strerror");
        if (!complete && error)
            *error = QStringLiteral("libmodbus lacks a function");
        return complete;
    }

    // A client connected to a loopback server on the port; null when it does not connect.
    modbus_t *connectTcp(quint16 port)
    {
        modbus_t *context = newTcp("127.0.0.1", port);
        // A context that failed to connect is freed here, so the caller owns something only when
        // the result is not null, and hands that to release().
        if (context && connect(context) != 0) {
            free(context);
            return nullptr;
        }
        return context;
    }
    // Closes the connection before freeing, because free() destroys the context that close()
    // needs.
    void release(modbus_t *context)
    {
        close(context);
        free(context);
    }

private:
    // Version 5 makes QLibrary look for that major version of the library. Destroying a QLibrary
    // does not unload it.
    QLibrary m_library{QStringLiteral("modbus"), 5};
};

} // namespace tmsl::test

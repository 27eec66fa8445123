// Bytes a Modbus master (or anyone on the line) sends to a simulated slave: cut by both request
// framers in chunks and answered against a small store.
#include "comm/modbus/modbus_request_framers.h"
#include "comm/modbus/modbus_slave.h"
#include "core/text/hex_text.h"

#include "fuzz_check.h"

#include <QJsonObject>

#include <cstdint>

using namespace tmsl;

namespace {

// Compares each area of a used store with the untouched layout it was copied from, then scans the
// bit areas address by address. It takes the store's state after the whole input, so it judges the
// sum of all requests and not a single one.
void checkStore(const ModbusSlaveStore &store, const ModbusSlaveStore &layout)
{
    for (const QString &code : ModbusSlaveStore::tables()) {
        // Requests change values, never the layout.
        check(store.area(code) == layout.area(code));
        // Coils and discrete inputs are single bits, so a stored 2 already fails; register areas
        // have no such limit and are left out.
        if (code == u"co" || code == u"di") {
            const ModbusSlaveStore::Area area = store.area(code);
            for (int offset = 0; offset < area.count; ++offset)
                check(store.value(code, area.start + offset) <= 1);
        }
    }
}

// Reads the frame at fixed positions, so the caller must have checked its minimum size first: byte
// 0 for RTU, the first four bytes for TCP.
void checkAnswer(const ModbusSlaveAnswer &answer, ModbusFraming framing, const QByteArray &frame)
{
    // An unhandled frame must leave no trace at all. A handled one always has a log line but may
    // still have no reply.
    if (!answer.handled) {
        check(answer.log.isEmpty() && answer.reply.isEmpty() && answer.changes.isEmpty() && !answer.exception);
        return;
    }
    check(!answer.log.isEmpty());
    check(answer.sentText.isEmpty() == answer.reply.isEmpty());
    if (answer.reply.isEmpty())
        return;
    if (framing == ModbusFraming::Rtu) {
        // A broadcast is never answered.
        check(frame.at(0) != 0);
        // The shortest RTU reply is an exception: address, function, exception code and two CRC
        // bytes make 5.
        check(answer.reply.size() >= 5 && answer.reply.size() <= 256);
        check(answer.reply.right(2) == modbusCrc(answer.reply.chopped(2)));
    } else {
        // The shortest TCP reply is the 7-byte header with function and exception code, which
        // makes 9.
        check(answer.reply.size() >= 9 && answer.reply.size() <= 260);
        // The length field is big-endian and counts what follows its own two bytes, so a 9-byte
        // reply carries 3. Without the quint8 casts a byte of 0x80 or more could be sign-extended
        // and spoil the sum.
        const int length = (quint8(answer.reply.at(4)) << 8) | quint8(answer.reply.at(5));
        check(length == answer.reply.size() - 6);
        // Transaction and protocol identifiers come back unchanged, which lets a master match the
        // reply to its request.
        check(answer.reply.left(4) == frame.left(4));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Byte 0: chunk size (1..64) and whether exceptions are answered; the rest is the line.
    if (size < 1)
        return 0;
    // The added 1 keeps the step above zero, or the loop below would never end. For example, 0x47
    // gives chunks of 8 bytes with exceptions on.
    const qsizetype chunk = (data[0] & 0x3F) + 1;
    const bool exceptions = (data[0] & 0x40) != 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // Small areas that do not all begin at 0, so that short inputs can hit addresses inside and
    // outside them: discrete inputs cover 4 to 11, input registers 100 to 102.
    const QJsonObject props{{"slaveCoStart", 0}, {"slaveCoCount", 16}, {"slaveDiStart", 4},  {"slaveDiCount", 8},
                            {"slaveHrStart", 0}, {"slaveHrCount", 10}, {"slaveIrStart", 100}, {"slaveIrCount", 3}};
    const ModbusSlaveStore layout = ModbusSlaveStore::fromProperties(props);
    // One store per framing, so writes decoded by one framer cannot influence the answers or
    // checks of the other.
    ModbusSlaveStore rtuStore = layout;
    ModbusSlaveStore tcpStore = layout;
    ModbusRtuRequestFramer rtu;
    ModbusTcpRequestFramer tcp;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const QByteArray piece = bytes.mid(at, chunk);
        QList<QByteArray> rtuFrames = rtu.frames(piece);
        check(rtu.bufferedSize() <= ModbusRtuRequestFramer::kWaitLimit);
        // Only the last piece is followed by a flush, which adds the frames the framer gives up at
        // the end of the line. The buffer limit is checked before it, while the bytes are still
        // held.
        if (at + chunk >= bytes.size())
            rtuFrames += rtu.flush();
        for (const QByteArray &frame : std::as_const(rtuFrames)) {
            check(frame.size() >= 4 && frame.size() <= ModbusRtuRequestFramer::kCutLimit);
            checkAnswer(answerModbusRequest(rtuStore, ModbusFraming::Rtu, 1, exceptions, frame), ModbusFraming::Rtu,
                        frame);
        }
        const QList<QByteArray> tcpFrames = tcp.frames(piece);
        // At most one full frame of 260 bytes may be left waiting besides the piece just fed.
        check(tcp.bufferedSize() <= 260 + piece.size());
        for (const QByteArray &frame : tcpFrames) {
            check(frame.size() >= 8 && frame.size() <= 260);
            checkAnswer(answerModbusRequest(tcpStore, ModbusFraming::Tcp, 1, exceptions, frame), ModbusFraming::Tcp,
                        frame);
        }
    }
    checkStore(rtuStore, layout);
    checkStore(tcpStore, layout);
    return 0;
}

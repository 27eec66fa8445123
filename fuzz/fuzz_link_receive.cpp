// Received chunks through a link's receive path: units, records and stream ends stay consistent.
#include "fuzz_check.h"
#include "tests/comm/support/script_link.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSet>

#include <cstdint>

using namespace tmsl;

namespace {

struct Mode {
    const char *name;
    const char *config;
};

// Byte 0 picks the mode; a HEX link gets one fixed format with a length field and a checksum.
constexpr Mode kModes[] = {
    {"line", R"({"separator":","})"},
    {"hex", R"({"header":"AA","footer":"","lengthOffset":1,"lengthCovers":"整帧","checksum":"和校验","fields":[["v",0,1,"uint8"]]})"},
    {"modbus", "{}"},
    {"modbus_tcp", "{}"},
};


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    if (size < 2)
        return 0;
    const Mode &mode = kModes[data[0] % std::size(kModes)];
    quint32 seed = data[1];
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    ScriptLink link;
    check(link.setParser(QString::fromLatin1(mode.name), QJsonDocument::fromJson(mode.config).object()));
    link.setConnected(true);
    const bool modbus = link.parsesModbus();
    const bool line = link.parserName() == u"line";

    QByteArray unit;     // the unit being published (rawReceived of a non-Modbus link)
    qsizetype offset = 0; // bytes of it already covered by unitReceived
    QByteArray record;   // the last record's bytes on a Modbus link
    QSet<quint64> closed;
    const auto unitEnds = [&] {
        if (line && !unit.isNull())
            check(offset == unit.size());
    };
    QObject::connect(&link, &Link::rawReceived, [&](const QByteArray &bytes, const DataSource &source) {
        check(source.parsesModbus == modbus);
        if (modbus) {
            record = bytes;
            return;
        }
        unitEnds();
        unit = bytes;
        offset = 0;
    });
    QObject::connect(&link, &Link::unitReceived, [&](const QByteArray &bytes, const Message &, const DataSource &) {
        if (modbus) {
            check(bytes == record);
            return;
        }
        check(!unit.isNull());
        if (line) {
            // Consecutive slices that join into the unit.
            check(QByteArrayView(unit).sliced(offset).startsWith(bytes));
            offset += bytes.size();
        } else {
            check(unit.contains(bytes));
        }
    });
    QObject::connect(&link, &Link::streamClosed, [&](const DataSource &source) {
        check(source.streamId != 0);
        check(!closed.contains(source.streamId));
        closed.insert(source.streamId);
    });

    for (qsizetype at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype length = std::min<qsizetype>(1 + (seed >> 16) % 64, stream.size() - at);
        const QByteArray chunk = stream.mid(at, length);
        at += length;
        switch ((seed >> 8) % 16) {
        case 0:
            // A reconnection ends every stream; the next chunk starts a new one.
            link.setConnected(false);
            link.setConnected(true);
            break;
        case 1:
            // A request written on a Modbus link lets the replies be decoded against it.
            link.send(chunk);
            continue;
        default:
            break;
        }
        link.feed(chunk, (seed >> 4) % 3 == 0 ? Link::Boundary::Packet : Link::Boundary::Chunk);
        unitEnds();
        unit = QByteArray();
        offset = 0;
    }
    return 0;
}

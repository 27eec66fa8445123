// Batches of received frames through a CAN link: its transports, filter, initial state and signal
// decoding. The first bytes choose the transport, the filter and the inline signals; the rest is
// cut into frames, and a length byte ends each batch.
#include "comm/can/can_link.h"

#include "fuzz_check.h"

#include <QList>

#include <cstdint>
#include <memory>

namespace {

using namespace tmsl;

// Opens at once and only relays what the target injects.
class FuzzCanDriver : public CanBackend {
public:
    bool open(const CanSettings &, QString *) override
    {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool send(const CanFrame &, QString *) override { return m_open; }
    QString description() const override { return QStringLiteral("fuzz"); }
    // Hands over the whole batch in one signal, in the order in which the frames were cut from the
    // input.
    void inject(const QList<CanFrame> &frames) { Q_EMIT framesReceived(frames); }

private:
    bool m_open = false;
};

// Puts the fuzz driver in the place of a real adapter and keeps a way to reach it, so that frames
// can be injected behind the link's back end.
class FuzzCanLink : public CanLink {
public:
    // Borrowed: ownership goes to the caller of createBackend(). It stays null until that call,
    // hence the test after open().
    FuzzCanDriver *driver = nullptr;

protected:
    std::unique_ptr<CanBackend> createBackend(const QString &, QString *) override
    {
        auto made = std::make_unique<FuzzCanDriver>();
        driver = made.get();
        return made;
    }
};

// The entry counts of these three tables are repeated as the moduli 4, 4 and 3 in the target; an
// added entry isn't reached until its modulus grows too.
const char *const kFuzzTransports[] = {"关闭", "J1939", "ISO-TP", "GB/T 27930"};
const char *const kFuzzFilters[] = {"", "100-1FF", "7E0-7EF, 18DA0000-18DAFFFF", "18EF2080, 1CEC0000-1CECFFFF"};
const char *const kFuzzSignals[] = {"", "7E8 Speed : 8|8@1+", "123 Level : 0|16@1+\n18EF2080 Value : 0|64@1+"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureApplication();
    if (size < 3)
        return 0;
    CanSettings settings;
    settings.adapter = QStringLiteral("fuzz");
    // The low two bits pick the transport and the high four are separate switches: 0x91 gives
    // J1939, local address 20 and the ECU role, without FD or listen-only.
    settings.transport = QString::fromUtf8(kFuzzTransports[data[0] % 4]);
    settings.localAddress = (data[0] & 0x10) ? QStringLiteral("20") : QString();
    settings.fd = data[0] & 0x20;
    settings.listenOnly = data[0] & 0x40;
    settings.tpIntervalMs = 0;
    if (data[0] & 0x80)
        settings.isoTpRole = QStringLiteral("模拟节点 (ECU)");
    const QString filterText = QString::fromUtf8(kFuzzFilters[data[1] % 4]);
    const QString signalLines = QString::fromUtf8(kFuzzSignals[data[2] % 3]);

    FuzzCanLink link;
    if (!link.open(settings, {}, signalLines, filterText) || !link.driver)
        return 0;
    // Dereferenced without a test, so each entry of kFuzzFilters has to be a filter that parses.
    const CanFilter filter = *CanFilter::parse(filterText);
    quint64 injected = 0;
    bool broken = false;
    // Only notes a violation; the check comes after the last batch. Frames reported as sent are
    // passed over, since the filter is held against received ones.
    QObject::connect(&link, &CanLink::canFrames, [&](const QList<CanFrame> &frames, bool sent) {
        if (sent)
            return;
        for (const CanFrame &frame : frames) {
            if (!filter.accepts(frame.id, frame.extended))
                broken = true;
            // A non-zero count marks a message put together from several frames. Outside ISO-TP
            // the limit is that of a J1939 transfer, 255 packets of 7 bytes, which is 1785.
            if (frame.transportFrames != 0 && frame.data.size() > (frame.isoTp ? 16384 : 1785))
                broken = true;
        }
    });

    // Each frame: flags (extended, FD, error, end of batch), 4 identifier bytes, a length byte.
    size_t at = 3;
    QList<CanFrame> batch;
    while (at + 6 <= size) {
        const uint8_t flags = data[at];
        CanFrame frame;
        frame.extended = flags & 0x01;
        frame.fd = flags & 0x02;
        // Needs both bits, so error frames stay rarer than data frames in random input.
        frame.error = (flags & 0x0C) == 0x0C;
        quint32 id = quint32(data[at + 1]) << 24 | quint32(data[at + 2]) << 16 | quint32(data[at + 3]) << 8 | data[at + 4];
        // Cuts the number to 29 or 11 bits: the bytes 18 EF 20 80 give 0x18EF2080 when extended
        // and 0x080 when not.
        frame.id = frame.extended ? id & 0x1FFFFFFF : id & 0x7FF;
        // At most 64 bytes for FD and 8 otherwise: a length byte of 200 gives 5 or 2. The rest of
        // the input caps it, so the last frame may be shorter.
        const int length = qMin<int>(data[at + 5] % (frame.fd ? 65 : 9), int(size - at - 6));
        frame.data = QByteArray(reinterpret_cast<const char *>(data + at + 6), length);
        // The input offset serves as the clock. It grows by at least 6 per frame, so times rise
        // strictly and a run repeats exactly.
        frame.monotonicMs = qint64(at);
        at += 6 + size_t(length);
        batch.append(frame);
        // Sixteen frames close a batch even without the end flag.
        if (flags & 0x80 || batch.size() >= 16) {
            injected += quint64(batch.size());
            link.driver->inject(batch);
            batch.clear();
        }
    }
    // Frames after the last end flag would otherwise never reach the link.
    if (!batch.isEmpty()) {
        injected += quint64(batch.size());
        link.driver->inject(batch);
    }
    check(!broken);
    // The link may count fewer frames than were injected, but not more.
    check(link.receivedFrames <= injected);
    return 0;
}

// A channel's signal set from inline lines a project gives, decoding received payloads and
// preparing command payloads from assignment texts. Input: flags byte, then the inline lines,
// the assignment text and the payload bytes, separated by NUL bytes.
#include "core/can/can_signal_set.h"
#include "core/can/isotp.h"
#include "core/encoder/command_encoder.h"

#include "fuzz_check.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tmsl;
    if (size == 0)
        return 0;
    const quint8 flags = data[0];
    const QByteArray input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QList<QByteArray> sections = input.split('\0');
    const QString inlineText = QString::fromUtf8(sections.value(0));
    const QString assignments = QString::fromUtf8(sections.value(1));
    const QByteArray payloadBytes = sections.value(2).left(4096);

    const auto set = CanSignalSet::build(nullptr, inlineText);
    if (!set)
        return 0;
    static const auto rules = IsoTp::Rules::parse(u"7E0:7E8, 7DF:7E8-7EF, 18DA");
    for (const CanId &id : set->inlineIds()) {
        CanFrame frame;
        frame.id = id.value;
        frame.extended = id.extended;
        frame.data = payloadBytes;
        frame.isoTp = flags & 4;
        frame.transportFrames = flags & 8 ? 2 : 0;
        const Message message = set->decode(frame);
        // The message built from the shared key table equals the one inserted key by key.
        const Message reference = set->decodeKeyByKey(frame);
        check(message.size() == reference.size());
        for (qsizetype i = 0; i < reference.size(); ++i) {
            check(message.keyAt(i) == reference.keyAt(i));
            check(message.index.value(reference.keyAt(i)) == reference.index.value(reference.keyAt(i)));
            check(message.pairs.at(i).second.typeId() == reference.pairs.at(i).second.typeId());
        }
        const QString summary = set->signalsText(frame);
        // Every published value comes from a signal that the summary lists too.
        check(message.isEmpty() || !summary.isEmpty());
        set->definesSignal(id, assignments);

        CanCommand command;
        command.canId = Can::idText(id.value, id.extended);
        command.fd = flags & 1;
        command.signalText = assignments;
        if (const auto payload = set->preparePayload(command, nullptr, flags & 2, flags & 16 ? &*rules : nullptr)) {
            const QByteArray &bytes = payload->frame.data;
            check(bytes.size() <= 16384);
            check(payload->mask.size() == bytes.size() && payload->initial.size() == bytes.size());
            for (qsizetype i = 0; i < bytes.size(); ++i)
                check((bytes.at(i) & ~payload->mask.at(i)) == 0);
            set->decode(payload->frame);
        }
    }
    set->signalKeys();
    return 0;
}
